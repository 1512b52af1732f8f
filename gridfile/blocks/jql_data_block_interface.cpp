/*
 * Answers queries about the lines, extensions and file slots of a grid file's Data block, and
 * opens its site definition. CreateAndInit moves the cursor to the Data node and has Initialize
 * read the block; IndexLines then records where the lines of each type stand, so it must run on
 * finished lists. One group of queries counts the n-th matching line through line sets and the
 * lines outside them, using Walk or the quicker FindLine, and then counts file slots with
 * ForEachSlot. The other group takes a plain index into the main list of lines outside every set,
 * checked by TopLine. Answers go into the caller's record, but the pointers in them still refer to
 * data the block holds.
 */
#include "gridfile/blocks/jql_data_block_interface.h"

#include <algorithm>
#include <cctype>

#include "utils/core/chelper.h"
#include "utils/files/stored_path.h"

namespace Orlo {

namespace {

const char kDataBlockBanner[] = "JQLDataBlockInterfaceRM\t1.1.0.0\tVersion 1 Release 1\t2005-02-07";
const char kInterfaceBanner[] = "JQLInterfaceRM\t1.1.0.0\tVersion 1 Release 1\t2005-02-07";
// The text has no newline at its end because each message appended to it starts with its own.
const char kBoxText[] =
    "The following errors have occurred while attempting to load JQL:\n(creating a new JQL file and manually "
    "importing Lines in\nJQL_Edit may solve this problem)";

using CDataFile = CJqlDataBlock_V110::CDataFile;

// Type -1 matches every line, even one whose type lies outside 0 to 3.
bool TypeMatches(int type, const CJqlDataBlock_V110::CLine& line) {
    return type == -1 || line.m_LineType == type;
}

// The upper bound 3 goes with the four type slots of SLevelIndex. A new line type needs this
// bound, the tests in IndexLines and FindLine, and the array size changed together.
bool ValidType(int type) {
    return type >= -1 && type <= 3;
}

bool ValidOrder(int order) {
    return order == 1 || order == 2;
}

// Every file slot of a line, extensions in order; f(slot entry or null, slot index) returns true to stop.
template <typename F>
bool ForEachSlot(const CJqlDataBlock_V110::CLine& line, F f) {
    // The slot index starts again at 0 in each extension, so callers that number slots across a
    // whole line keep their own count. With extensions of 2 and 3 slots, the fourth visit is
    // running number 3 but slot index 1. Empty slots are visited as null and still take a number.
    for (const auto& ext : line.m_Extensions)
        for (size_t i = 0; i < ext->m_Files.size(); ++i)
            if (f(ext->m_Files[i].get(), static_cast<int>(i))) return true;
    return false;
}

// Empty slots are included, which keeps this total in step with the numbering that ForEachSlot's
// callers use.
int SlotCount(const CJqlDataBlock_V110::CLine& line) {
    int n = 0;
    for (const auto& ext : line.m_Extensions) n += static_cast<int>(ext->m_Files.size());
    return n;
}

void ShowMessages(CJQLXmlFile* file, const std::string& messages) {
    if (!messages.empty() && file->GetMessenger()) file->GetMessenger()->Message(kBoxText + messages);
}

// The index and set come from the search, since they describe where the line was found; the rest
// is copied from the line itself.
void FillLine(CJqlDataBlockInterface::SLineInfo& info, const CJqlDataBlock_V110::CLine& line, int index,
              int set) {
    info.name = line.m_Name;
    info.type = line.m_LineType;
    info.startX = line.m_StartX;
    info.endX = line.m_EndX;
    info.startY = line.m_StartY;
    info.endY = line.m_EndY;
    info.positionCount = line.m_PositionCount;
    info.direction = line.m_Direction;
    info.index = index;
    info.set = set;
}

}  // namespace

void JQLDataBlockInterfaceRM_GetVerStr(char* buffer, int size) {
    CopyVersionBanner(kDataBlockBanner, buffer, size);
}

void JQLInterface_GetVerStr(char* buffer, int size) {
    CopyVersionBanner(kInterfaceBanner, buffer, size);
}

std::unique_ptr<CJqlDataBlockInterface> CJqlDataBlockInterface::CreateAndInit(CJQLXmlFile* file,
                                                                              int showErrors,
                                                                              std::string* errors) {
    // Leaving here pushes no position and does not touch errors, so a caller must not pop the
    // cursor after a null file or a file without a handle.
    if (!file || !file->GetFileHnd()) return nullptr;
    std::string messages;
    std::unique_ptr<CJqlDataBlockInterface> result;
    file->PushPosition();
    file->GotoRootNode();
    if (file->GotoChildNode("Data") != 1) {
        messages += "\nError: No Datablock found!";
    } else {
        // Starting overall at 1 means a check that leaves it unchanged counts as unsupported; only
        // a return of 1 together with an overall of 0 passes. It is set back to 1 before the
        // second try so that the first result cannot carry over.
        int overall = 1, major = 0, minor = 0, revision = 0;
        std::string version = "1.2.0";
        bool supported =
            file->NodeVersionCompatibility(version, overall, major, minor, revision) == 1 && overall == 0;
        if (!supported) {
            version = "1.1.0";
            overall = 1;
            supported =
                file->NodeVersionCompatibility(version, overall, major, minor, revision) == 1 && overall == 0;
        }
        // An unsupported version only adds a warning. Reading goes on, and the result of
        // Initialize alone decides whether an interface is returned.
        if (!supported)
            messages +=
                "\nWarning: The JQL Data block you are attempting to open is not supportedby the current "
                "version of "
                "the software.\nInvalid Version.  We only support 1.10 to 1.20.";
        auto block = std::make_unique<CJqlDataBlockInterface_V110>();
        // Initialize is protected in the derived class, so this static member of the base can call
        // it only through a base reference.
        if (static_cast<CJqlDataBlockInterface&>(*block).Initialize(file, messages) == 1)
            result = std::move(block);
    }
    if (showErrors) ShowMessages(file, messages);
    // The caller's string is replaced, not appended to, and becomes empty when there was nothing
    // to report.
    if (errors) *errors = messages;
    return result;
}

// ---- V110 ----

std::unique_ptr<CJqlSettingsBlock_V110> CJqlDataBlockInterface_V110::CreateSettings(CJQLXmlFile* file,
                                                                                    std::string& messages) {
    // A zero from LoadSettings discards the new block; any other value hands it over to the
    // caller.
    auto block = std::make_unique<CJqlSettingsBlock_V110>();
    if (block->LoadSettings(file, messages) == 0) return nullptr;
    return block;
}

int CJqlDataBlockInterface_V110::Initialize(CJQLXmlFile* file, std::string& messages) {
    // The factory has to be in place before the read starts, because ReadJqlDataBlock is not
    // passed one.
    block_.m_pfnCreateSettings = &CJqlDataBlockInterface_V110::CreateSettings;
    const int result = block_.ReadJqlDataBlock(file, messages);
    // The index is built whatever the read returned. It holds list positions, not pointers, so
    // code that later adds, removes or reorders lines must build it again.
    IndexLines();
    return result;
}

void CJqlDataBlockInterface_V110::IndexLines() {
    index_.clear();
    auto add = [this](const std::vector<std::unique_ptr<CLine>>& owned, const std::vector<CLine*>& sorted) {
        // Slot 0 of byType serves the positional list and slot 1 the main list. For main-list
        // types 1, 0, 1 the entry for type 1 is {0, 2}. Lines of a type outside 0 to 3 are left
        // out, which is why a search for type -1 uses the full list and not these entries.
        SLevelIndex level;
        for (size_t i = 0; i < sorted.size(); ++i)
            if (sorted[i] && sorted[i]->m_LineType >= 0 && sorted[i]->m_LineType < 4)
                level.byType[0][sorted[i]->m_LineType].push_back(static_cast<int>(i));
        for (size_t i = 0; i < owned.size(); ++i)
            if (owned[i] && owned[i]->m_LineType >= 0 && owned[i]->m_LineType < 4)
                level.byType[1][owned[i]->m_LineType].push_back(static_cast<int>(i));
        index_.push_back(std::move(level));
    };
    // The sets come first and the lines outside them last, so index_[s] belongs to set s and the
    // final entry to the outside lines. FindLine depends on this order.
    for (const auto& set : block_.m_LineSets) add(set->m_Lines, set->m_SortedLines);
    add(block_.m_Lines, block_.m_SortedLines);
}

// The comparison is strict, so equal offsets give 0 both ways round, as a standard sort requires.
int CJqlDataBlockInterface_V110::CompareLines(const LineInfo& a, const LineInfo& b) {
    return a.lateralOffset < b.lateralOffset ? 1 : 0;
}

// The match may be anywhere in the name and in any letter case, so "line_dt1.bak" counts too.
bool CJqlDataBlockInterface_V110::IsGPRData(std::string name) {
    return CStr::ToUpper(name).find("DT1") != std::string::npos;
}

// Visits matching lines level by level, where a level is one line set or the group of lines
// outside all sets. A set of 0 or more starts there and runs on through the later sets unless
// onlyFirstSet is given, but never reaches the outside lines. Set -1 covers all sets and then the
// outside lines, and -2 the outside lines alone. Any other negative value visits nothing.
template <typename Visit>
void CJqlDataBlockInterface_V110::Walk(int set, int type, bool mainLists, bool onlyFirstSet,
                                       Visit visit) const {
    // One level: its main list or its positional list; visit returns true to stop the walk.
    auto level = [&](const std::vector<std::unique_ptr<CLine>>& owned, const std::vector<CLine*>& sorted,
                     int setNo) {
        const size_t n = mainLists ? owned.size() : sorted.size();
        for (size_t i = 0; i < n; ++i) {
            // The index passed to visit is the position in the chosen list, counting lines of
            // other types as well.
            const CLine& line = mainLists ? *owned[i] : *sorted[i];
            if (TypeMatches(type, line) && visit(line, static_cast<int>(i), setNo)) return true;
        }
        return false;
    };
    const auto& sets = block_.m_LineSets;
    if (set >= 0) {
        for (size_t s = static_cast<size_t>(set); s < sets.size(); ++s) {
            if (level(sets[s]->m_Lines, sets[s]->m_SortedLines, static_cast<int>(s)) || onlyFirstSet) return;
        }
    } else if (set == -1) {
        for (size_t s = 0; s < sets.size(); ++s)
            if (level(sets[s]->m_Lines, sets[s]->m_SortedLines, static_cast<int>(s))) return;
        level(block_.m_Lines, block_.m_SortedLines, -2);
    } else if (set == -2) {
        level(block_.m_Lines, block_.m_SortedLines, -2);
    }
}

const CJqlDataBlock_V110::CLine* CJqlDataBlockInterface_V110::FindLine(int line, int set, int type,
                                                                       bool mainLists, int* listIndex,
                                                                       int* lineSet,
                                                                       bool onlyFirstSet) const {
    const auto& sets = block_.m_LineSets;
    if (line < 0) return nullptr;
    // The size test makes sure there is an entry for every level, which is not so before
    // Initialize has run. That case, and types outside -1 to 3, use the slower walk below.
    if (type >= -1 && type < 4 && index_.size() == sets.size() + 1) {
        // The levels a walk passes, in its order; the n-th line of the type is counted off per level.
        const size_t top = sets.size();
        // The range is half open, and top stands for the lines outside every set. A set number
        // below -2 leaves both ends at 0, so nothing is searched.
        size_t first = 0, last = 0;
        if (set >= 0) {
            first = static_cast<size_t>(set);
            last = onlyFirstSet ? std::min(first + 1, top) : top;
        } else if (set == -1) {
            last = top + 1;
        } else if (set == -2) {
            first = top;
            last = top + 1;
        }
        size_t left = static_cast<size_t>(line);
        for (size_t s = first; s < last; ++s) {
            const auto& owned = s < top ? sets[s]->m_Lines : block_.m_Lines;
            const auto& sorted = s < top ? sets[s]->m_SortedLines : block_.m_SortedLines;
            const std::vector<int>* positions =
                type == -1 ? nullptr : &index_[s].byType[mainLists ? 1 : 0][type];
            const size_t count = positions ? positions->size() : mainLists ? owned.size() : sorted.size();
            if (left >= count) {
                left -= count;
                continue;
            }
            // With a type given, the count is among lines of that type and has to be turned into a
            // position in the full list.
            const size_t at = positions ? static_cast<size_t>((*positions)[left]) : left;
            if (listIndex) *listIndex = static_cast<int>(at);
            if (lineSet) *lineSet = s < top ? static_cast<int>(s) : -2;
            return mainLists ? owned[at].get() : sorted[at];
        }
        return nullptr;
    }
    const CLine* found = nullptr;
    int count = 0;
    Walk(set, type, mainLists, onlyFirstSet, [&](const CLine& l, int index, int setNo) {
        if (count++ != line) return false;
        found = &l;
        if (listIndex) *listIndex = index;
        if (lineSet) *lineSet = setNo;
        return true;
    });
    return found;
}

// Only the name and index come from the block. Offsets, scale and rotation are fixed at values
// that change nothing, and spare1 to spare3 keep what the caller had in them.
int CJqlDataBlockInterface_V110::GetLineSet(SLineSetInfo& info, int set) const {
    if (set < 0 || set >= GetSetCount()) return 0;
    info.name = block_.m_LineSets[static_cast<size_t>(set)]->m_Name;
    info.index = set;
    info.offsetX = info.offsetY = info.offsetZ = 0.0;
    info.scale = 1.0;
    info.rotation = 0.0;
    info.spare4 = 0.0;
    return 1;
}

// A set of 0 or more counts that set alone, while the line searches of GetLine and GetLineInfo
// continue into later sets. A line number at or above this count can therefore still find a line
// there.
int CJqlDataBlockInterface_V110::GetNumLines(int set, int type) const {
    int n = 0;
    Walk(set, type, true, true, [&n](const CLine&, int, int) {
        ++n;
        return false;
    });
    return n;
}

// Line -1 adds up the slots of every matching line, and a number below -1 gives 0. The search
// stays within the given set, whereas GetFileInfo carries on into the next ones: if set 0 has 4
// slots in all, file 4 with line -1 there is the first slot found after set 0.
int CJqlDataBlockInterface_V110::GetFileCount(int line, int set, int type, int order) const {
    if (line >= 0) {
        const CLine* l = FindLine(line, set, type, order == 2, nullptr, nullptr, true);
        return l ? SlotCount(*l) : 0;
    }
    int n = 0, count = 0;
    Walk(set, type, order == 2, true, [&](const CLine& l, int, int) {
        if (line == -1) {
            n += SlotCount(l);
            return false;
        }
        if (count++ != line) return false;
        n = SlotCount(l);
        return true;
    });
    return n;
}

int CJqlDataBlockInterface_V110::GetLineInfo(SLineInfo& info, int line, int type, int set, int order) const {
    if (line < 0 || !ValidType(type) || !ValidOrder(order) ||
        (set != -1 && set != -2 && (set < 0 || set > GetSetCount())))
        return -1;
    int index = 0, setNo = 0;
    const CLine* l = FindLine(line, set, type, order == 2, &index, &setNo);
    if (!l) return 0;
    FillLine(info, *l, index, setNo);
    return 1;
}

// Set comes before type here, but type before set in the matching GetLineInfo. Both are int, so
// the compiler accepts swapped arguments. The order value is reversed as well: 1 selects the main
// list here and 2 does so there.
int CJqlDataBlockInterface_V110::GetLine(SLineInfo& info, int line, int set, int type, int order) const {
    if (line < 0) return 0;
    int index = 0, setNo = 0;
    const CLine* l = FindLine(line, set, type, order == 1, &index, &setNo);
    if (!l) return 0;
    FillLine(info, *l, index, setNo);
    return 1;
}

int CJqlDataBlockInterface_V110::GetLineAddress(int* line, int* type, int* set, int order) const {
    if (!line) return -1;
    const int t = type ? *type : -1, s = set ? *set : -1;
    if (*line < 0 || !ValidType(t) || !ValidOrder(order) ||
        (s != -1 && s != -2 && (s < 0 || s > GetSetCount())))
        return -1;
    int index = 0, setNo = 0;
    const CLine* l = FindLine(*line, s, t, order == 2, &index, &setNo);
    if (!l) return 0;
    *line = index;
    if (type) *type = l->m_LineType;
    if (set) *set = setNo;
    return 1;
}

// With line -1 the file number runs on over all matching lines; otherwise it counts slots within
// one line, across its extensions. An empty slot uses up its number and gives 0, the same as a
// number past the end.
int CJqlDataBlockInterface_V110::GetFileInfo(SFileInfo& info, int file, int line, int type, int set,
                                             int order) const {
    if (file < 0 || line < -1 || !ValidType(type) || !ValidOrder(order) ||
        (set != -1 && set != -2 && (set < 0 || set > GetSetCount())))
        return -1;
    const CDataFile* found = nullptr;
    const CLine* owner = nullptr;
    bool reached = false;
    int count = 0;
    // The counter lives outside the lambda so that numbering continues from one line to the next.
    auto scan = [&](const CLine& l) {
        return ForEachSlot(l, [&](const CDataFile* f, int) {
            if (count++ != file) return false;
            reached = true;
            found = f;
            owner = &l;
            return true;
        });
    };
    if (line == -1) {
        Walk(set, type, order == 2, false, [&](const CLine& l, int, int) { return scan(l); });
    } else if (const CLine* l = FindLine(line, set, type, order == 2, nullptr, nullptr)) {
        scan(*l);
    }
    if (!reached || !found) return 0;
    info.path =
        found->m_FileDirPath.empty() ? found->m_Name : StoredJoin(found->m_FileDirPath, found->m_Name);
    // The array is not copied, so the pointer must not be used after this interface is gone. No
    // positions gives null with a count of 0.
    info.positions = found->m_Positions.empty() ? nullptr : found->m_Positions.data();
    info.positionCount = static_cast<std::int32_t>(found->m_Positions.size());
    info.extension = found->m_Ext;
    info.lineType = owner->m_LineType;
    info.odometerStart = found->m_OdoStart;
    info.odometerEnd = found->m_OdoEnd;
    info.odometerStep = found->m_OdoStep;
    info.dim0 = found->m_Dim0;
    info.dim1 = found->m_Dim1;
    info.dim2 = found->m_Dim2;
    info.settings = found->m_pSettings;
    return 1;
}

int CJqlDataBlockInterface_V110::GetFileAddress(int* file, int* line, int* type, int* set, int order) const {
    if (!file) return -1;
    const int skip = line ? *line : 0, t = type ? *type : -1, s = set ? *set : -1;
    if (*file < 0 || skip < 0 || !ValidType(t) || !ValidOrder(order) ||
        (s != -1 && s != -2 && (s < 0 || s > GetSetCount())))
        return -1;
    int count = 0, result = 0;
    int passed = 0, level = -3;
    Walk(s, t, order == 2, false, [&](const CLine& l, int index, int setNo) {
        if (setNo != level) {  // each level passes over the first lines anew
            level = setNo;
            passed = 0;
        }
        if (passed < skip) {
            ++passed;
            return false;
        }
        return ForEachSlot(l, [&](const CDataFile*, int slot) {
            // The file argument is overwritten just below, which does no harm because returning
            // true ends both the slot loop and the walk before it is compared again.
            if (count++ != *file) return false;
            *file = slot;
            if (line) *line = index;
            if (type) *type = l.m_LineType;
            if (set) *set = setNo;
            result = count;
            return true;
        });
    });
    return result;
}

// The file number counts slots across the line's extensions, empty ones included, and fidIndex
// then picks a comment of that file. On false the caller's record is left as it was.
bool CJqlDataBlockInterface_V110::GetFidComment(SFidComment& fid, int set, int line, int file, int fidIndex,
                                                int type, int order) const {
    if (file < 0 || line < 0) return false;
    const CLine* l = FindLine(line, set, type, order == 2, nullptr, nullptr);
    if (!l) return false;
    const CDataFile* found = nullptr;
    int count = 0;
    ForEachSlot(*l, [&](const CDataFile* f, int) {
        if (count++ != file) return false;
        found = f;
        return true;
    });
    if (!found || fidIndex < 0 || static_cast<size_t>(fidIndex) >= found->m_FidComments.size()) return false;
    const SFidComment& src = found->m_FidComments[static_cast<size_t>(fidIndex)];
    fid.m_Comment = src.m_Comment;
    fid.m_OdoDist = src.m_OdoDist;
    fid.m_FileFlag = src.m_FileFlag;
    return true;
}

// Lines inside a set cannot be reached by this index; they need the queries that take a set.
const CJqlDataBlock_V110::CLine* CJqlDataBlockInterface_V110::TopLine(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= block_.m_Lines.size()) return nullptr;
    return block_.m_Lines[static_cast<size_t>(index)].get();
}

int CJqlDataBlockInterface_V110::GetLineInfo(int index, LineInfo& info) const {
    const CLine* l = TopLine(index);
    if (!l) return 0;
    info.index = index;
    info.name = l->m_Name;
    info.extensionCount = static_cast<std::int32_t>(l->m_Extensions.size());
    // This is a plain pointer to the line's own converter and does not keep it alive.
    info.converter = l->m_pRefConverter.get();
    // Only the first linear reference counts, and a line without any reports 0.0, which
    // CompareLines cannot tell from a real zero offset.
    info.lateralOffset = l->m_LinearRefs.empty() ? 0.0 : l->m_LinearRefs.front().m_RefLateral;
    return 1;
}

int CJqlDataBlockInterface_V110::GetExtensionInfo(int index, int extension, ExtensionInfo& info) const {
    const CLine* l = TopLine(index);
    if (!l || extension < 0 || static_cast<size_t>(extension) >= l->m_Extensions.size()) return 0;
    const auto& ext = *l->m_Extensions[static_cast<size_t>(extension)];
    info.index = extension;
    info.name = ext.m_Name;
    info.fileCount = static_cast<std::int32_t>(ext.m_Files.size());
    return 1;
}

// The name is turned into an index and passed on, so the range check in the other overload also
// covers a result from GetExtension that is out of range.
int CJqlDataBlockInterface_V110::GetExtensionInfo(int index, const std::string& extension,
                                                  ExtensionInfo& info) const {
    const CLine* l = TopLine(index);
    return l ? GetExtensionInfo(index, l->GetExtension(extension), info) : 0;
}

// The slot is numbered within the one extension here, unlike the running file number of the query
// that fills SFileInfo. Name and directory are returned separately and not joined into a path.
int CJqlDataBlockInterface_V110::GetFileInfo(int index, int extension, int slot, FileInfo& info) const {
    const CLine* l = TopLine(index);
    if (!l || extension < 0 || static_cast<size_t>(extension) >= l->m_Extensions.size()) return 0;
    const auto& files = l->m_Extensions[static_cast<size_t>(extension)]->m_Files;
    if (slot < 0 || static_cast<size_t>(slot) >= files.size() || !files[static_cast<size_t>(slot)]) return 0;
    const CDataFile& f = *files[static_cast<size_t>(slot)];
    info.name = f.m_Name;
    info.directory = f.m_FileDirPath;
    info.extension = f.m_Ext;
    info.odometerStart = f.m_OdoStart;
    info.odometerEnd = f.m_OdoEnd;
    info.odometerStep = f.m_OdoStep;
    info.settings = f.m_pSettings;
    info.dim0 = f.m_Dim0;
    info.dim1 = f.m_Dim1;
    info.dim2 = f.m_Dim2;
    return 1;
}

int CJqlDataBlockInterface_V110::GetFileInfo(int index, const std::string& extension, int slot,
                                             FileInfo& info) const {
    const CLine* l = TopLine(index);
    return l ? GetFileInfo(index, l->GetExtension(extension), slot, info) : 0;
}

// ---- site definition access ----

std::unique_ptr<CJqlInterface> CJqlInterface::CreateAndInit(CJQLXmlFile* file) {
    if (!file || !file->GetFileHnd()) return nullptr;
    file->GotoRootNode();
    // The cursor is left at the root, with no position pushed. LoadSiteDefinition depends on that,
    // as it looks for its child from wherever the cursor stands.
    if (!file->GetFileHnd()->HasCurrentNode()) return nullptr;
    std::string messages;
    std::string version = "1.1.0";
    int overall = 0, major = 0, minor = 0, revision = 0;
    if (file->NodeVersionCompatibility(version, overall, major, minor, revision) != 1 || overall != 0)
        messages +=
            "\nWarning: You are attempting to open a JQL file that is not support by the current version of "
            "the software. ";
    // The interface keeps this cursor as a plain pointer, so the cursor must outlive it. A version
    // warning does not prevent the interface from being made.
    auto iface = std::make_unique<CJqlInterface_V110>(file);
    iface->LoadSiteDefinition(messages);
    ShowMessages(file, messages);
    return iface;
}

// Starting from the root makes the result independent of where the cursor was. What comes back is
// the shared cursor itself, so any later move of it also moves the caller's position.
CJQLXmlFile* CJqlInterface_V110::GotoBlock(const std::string& name) {
    file_->GotoRootNode();
    return file_->GotoChildNode(name) == 1 ? file_ : nullptr;
}

int CJqlInterface_V110::LoadSiteDefinition(std::string& messages) {
    // Load runs even when there is no such child, with the cursor where GotoChildNode left it. The
    // step back to the parent is taken only after a real descent, as it would otherwise climb
    // above the starting node.
    const bool moved = file_->GotoChildNode("SiteDefinition") == 1;
    site_.Load(file_, &messages);
    if (moved) file_->GotoParentNode();
    return 1;
}

}  // namespace Orlo
