/*
 * Reads the Data element of a grid document into linesets, lines, extension groups and data files,
 * then works out each line's type, extent and direction and a sorted view. One cursor walks the
 * document, so a step down to a child is undone before the walk goes on to a sibling. A stack of
 * borrowed settings blocks follows that walk and gives a data file the innermost block in force,
 * while m_Settings owns the blocks. Lines are summarised after the whole walk and sorted last,
 * because the order rests on their types and starts. A failure returns 0 and leaves the model
 * partly filled.
 */
#include "gridfile/blocks/jql_data_block.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gridfile/jql_xml_file.h"
#include "platform/xml/xml_dom.h"
#include "utils/core/chelper.h"
#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

namespace {

const char kBanner[] = "JQLDataBlock\t1.1.1.0\tVersion 1 Release 1\t2005-10-14";

// Attribute and text reads with the cursor's convention: a missing attribute reads as its own name.
std::string Attr(CJQLXmlFile* file, const char* name) {
    // The string takes the attribute's name in and brings its value out. Callers that must tell a
    // missing attribute from a present one test GetNodeAttribute themselves.
    std::string s = name;
    file->GetNodeAttribute(s);
    return s;
}

double Metres(double value, Enum<UNIT_TYPE> unit) {
    return CMeasure::ConvertTo(value, unit, UNIT_TYPE::METER);
}

Enum<UNIT_TYPE> Unit(const std::string& text) {
    return CMeasure::StringToUnit(text, false);
}

// Names from the grid file only reach below the grid file's folder: not absolute, no "..".
bool StaysInGridFolder(const std::string& stored) {
    if (IsStoredPathAbsolute(stored)) return false;
    // Whole parts are compared, so dots inside a longer name, as in "a..b", are allowed.
    for (const std::string& part : StoredPathParts(stored))
        if (part == "..") return false;
    return true;
}

std::string LowerAscii(std::string s) {
    // Only A to Z change, whatever the locale; other bytes, such as those of UTF-8 letters, pass
    // unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

namespace {
// Samples per trace and number of traces from a line's .hd header; false when it cannot be read.
bool ReadHeaderCounts(const std::filesystem::path& header, int& samples, int& traces) {
    GprParam hd;
    if (hd.Load(header.string()) != 0) return false;
    std::shared_ptr<const SGprParam> record = std::as_const(hd).GetGprParam();
    if (!record) return false;
    // The outputs are written only after both checks have passed, so a failed read leaves the
    // caller's values alone.
    samples = static_cast<int>(record->PtsPerTrace);
    traces = static_cast<int>(record->NumTraces);
    return true;
}
}  // namespace

void JQLDataBlock_GetVerStr(char* buffer, int size) {
    CopyVersionBanner(kBanner, buffer, size);
}

// ---- data file ----

int CJqlDataBlock_V110::CDataFile::ReadFileBlock(CJQLXmlFile* file, std::string& messages) {
    // Children are looked up by name and, apart from Odometer, may be missing. Odometer comes
    // last, so the other fields are already filled when its absence fails the read.
    m_Name = Attr(file, "name");
    m_Ext = Attr(file, "ext");
    std::string seq = "seq";
    // The result is tested because a missing attribute would leave the text "seq" to be parsed.
    // The 0 used instead is refused by CLine::AddFile, so a file without a number fails the load.
    m_Seq = file->GetNodeAttribute(seq) == 1 ? Orlo::NumberText::ToInt32(seq) : 0;

    if (file->GotoChildNode("SensorID") == 1) {
        // The cursor already stands on the first match, so the body runs before the first move to
        // a sibling. The other repeated elements are walked the same way.
        do {
            std::string text = "SensorID";
            file->GetNodeText(text);
            m_SensorIDs.push_back(Orlo::NumberText::ToInt32(text));
        } while (file->GotoNextSibling("SensorID") == 1);
        file->GotoParentNode();
    }

    m_FileType = 0;
    if (file->GotoChildNode("FileType") == 1) {
        std::string uid = "UID";
        if (file->GetNodeAttribute(uid) == 1) m_FileType = Str2UID(uid.c_str());
        file->GotoParentNode();
    }

    m_FileDirPath.clear();
    if (file->GotoChildNode("FileDirPath") == 1) {
        file->GetNodeText(m_FileDirPath);
        file->GotoParentNode();
    }

    if (file->GotoChildNode("DataSampleCnt") == 1) {
        std::string d = "dim0";
        m_Dim0 = file->GetNodeAttribute(d) == 1 ? Orlo::NumberText::ToInt32(d) : 0;
        d = "dim1";
        m_Dim1 = file->GetNodeAttribute(d) == 1 ? Orlo::NumberText::ToInt32(d) : 0;
        d = "dim2";
        m_Dim2 = file->GetNodeAttribute(d) == 1 ? Orlo::NumberText::ToInt32(d) : 0;
    } else {
        m_Dim0 = 2;
        // -1 marks a count that is not known, and it stays when the header is out of reach or
        // cannot be read.
        m_Dim1 = -1;
        m_Dim2 = -1;
        // The header lies beside the grid file, or in the file's folder below it.
        std::string header = StoredParent(file->GetFilePathName());
        if (!m_FileDirPath.empty()) header = StoredJoin(header, m_FileDirPath);
        const std::string stem = StoredJoin(header, m_Name);
        header = stem + ".hd";
        // The header as named, else as instruments write it ("LINE.HD"), else any case: a case-blind
        // lookup lists the folder, and doing that for every file of a large grid grows with the square
        // of its files.
        const auto locate = [&] {
            const auto exists = [](const std::filesystem::path& p) {
                // The error_code form reports trouble as "not there" instead of throwing, and
                // symlink_status accepts a link without following it.
                std::error_code ec;
                return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
            };
            const std::filesystem::path named = StoredToNative(header), upper = StoredToNative(stem + ".HD");
            return exists(named) ? named : exists(upper) ? upper : ResolveExistingPath(named);
        };
        int samples = -1, traces = -1;
        // The && stops at the first false, so locate does not touch the disk for a folder or name
        // that leads out of the grid file's folder.
        if (StaysInGridFolder(m_FileDirPath) && StaysInGridFolder(m_Name) &&
            ReadHeaderCounts(locate(), samples, traces)) {
            m_Dim1 = samples;
            m_Dim2 = traces;
        }
        // The counts go into the document even when they are -1, so a later read of it takes them
        // from there and does not look for the header again.
        file->AppendChildNode("DataSampleCnt");
        file->SetNodeAttribute("dim0", "2");
        file->SetNodeAttribute("dim1", Orlo::NumberText::Integer(m_Dim1));
        file->SetNodeAttribute("dim2", Orlo::NumberText::Integer(m_Dim2));
        file->SetNodeAttribute("dim3", "NA");
    }
    // Shared by both branches: it relies on AppendChildNode leaving the cursor on the new element,
    // just as GotoChildNode does.
    file->GotoParentNode();

    if (file->GotoChildNode("Position") == 1) {
        do {
            SPosition p;
            p.m_X = Orlo::NumberText::ToDouble(Attr(file, "X"));
            p.m_Y = Orlo::NumberText::ToDouble(Attr(file, "Y"));
            const std::string z = Attr(file, "Z");
            p.m_Z = z.find("NA") != std::string::npos ? 0.0 : Orlo::NumberText::ToDouble(z);
            p.m_NormalizedFilePos = Orlo::NumberText::ToDouble(Attr(file, "normalized_file_pos"));
            // Text not starting with a small m means feet, and so does a missing attribute, which
            // reads as "units". Coordinates stay in their own unit; SummariseLine converts the
            // tolerance to that unit instead.
            p.m_Units = Attr(file, "units").starts_with('m') ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
            m_Positions.push_back(p);
        } while (file->GotoNextSibling("Position") == 1);
        file->GotoParentNode();
        // SummariseLine takes element 0 as the first position and compares neighbours for
        // direction, so it needs this order. Equal file positions keep their document order.
        std::stable_sort(m_Positions.begin(), m_Positions.end(), [](const SPosition& a, const SPosition& b) {
            return a.m_NormalizedFilePos < b.m_NormalizedFilePos;
        });
    }

    if (file->GotoChildNode("FIDComment") == 1) {
        do {
            SFidComment f;
            const Enum<UNIT_TYPE> unit = Unit(Attr(file, "units"));
            // Converted before the sort below, so comments given in different units still fall in
            // the right order.
            f.m_OdoDist = Metres(Orlo::NumberText::ToDouble(Attr(file, "ododist")), unit);
            // An empty flag gives a null character, as indexing a string at its own length is
            // defined to do.
            f.m_FileFlag = Attr(file, "fileflag")[0];
            file->GetNodeText(f.m_Comment);
            m_FidComments.push_back(std::move(f));
        } while (file->GotoNextSibling("FIDComment") == 1);
        file->GotoParentNode();
        std::stable_sort(
            m_FidComments.begin(), m_FidComments.end(),
            [](const SFidComment& a, const SFidComment& b) { return a.m_OdoDist < b.m_OdoDist; });
    }

    if (file->GotoChildNode("Odometer") != 1) {
        messages += "\nError: Missing element: <Odometer>";
        return 0;
    }
    const Enum<UNIT_TYPE> unit = Unit(Attr(file, "units"));
    m_OdoStart = Metres(Orlo::NumberText::ToDouble(Attr(file, "start")), unit);
    m_OdoEnd = Metres(Orlo::NumberText::ToDouble(Attr(file, "end")), unit);
    m_OdoStep = Metres(Orlo::NumberText::ToDouble(Attr(file, "step")), unit);
    file->GotoParentNode();
    return 1;
}

// The extension is left out so that the .hd and .dt1 entries of one file compare equal, which
// CLine::AddFile needs to join them. Odometer values must match exactly, and settings are compared
// by address: two blocks with the same content still differ.
int CJqlDataBlock_V110::CDataFile::operator==(const CDataFile& o) const {
    return m_OdoEnd == o.m_OdoEnd && m_OdoStart == o.m_OdoStart && m_OdoStep == o.m_OdoStep &&
                   m_Seq == o.m_Seq && m_FileType == o.m_FileType && m_pSettings == o.m_pSettings &&
                   m_FileDirPath == o.m_FileDirPath && m_Name == o.m_Name
               ? 1
               : 0;
}

// ---- extension group ----

int CJqlDataBlock_V110::CExtension::AddFile(std::unique_ptr<CDataFile> file) {
    // The file is passed by value, so a refusal destroys it. The upper limit matters because the
    // number sets the size of the list.
    if (!file || file->m_Seq < 1 || file->m_Seq > kMaxFileSequence) return -1;
    const size_t slot = static_cast<size_t>(file->m_Seq - 1);
    if (slot < m_Files.size() && m_Files[slot]) return -1;
    // Gaps become null slots: if sequence 3 arrives first, slots 0 and 1 are empty until their
    // files come. Code that walks m_Files must skip nulls.
    if (m_Files.size() < slot + 1) m_Files.resize(slot + 1);
    m_Files[slot] = std::move(file);
    return static_cast<int>(slot);
}

int CJqlDataBlock_V110::CExtension::RemoveFile(int slot) {
    // An index out of range removes nothing, but trailing empty slots are still dropped. Removing
    // slot 1 from an empty slot and a file leaves one empty slot, which goes too, and the result
    // is -1.
    if (slot >= 0 && static_cast<size_t>(slot) < m_Files.size()) m_Files.erase(m_Files.begin() + slot);
    while (!m_Files.empty() && !m_Files.back()) m_Files.pop_back();
    return static_cast<int>(m_Files.size()) - 1;
}

// ---- line ----

int CJqlDataBlock_V110::CLine::ReadLineBlock(CJQLXmlFile* file, std::string&) {
    m_Name = Attr(file, "name");
    // Without linear references m_pRefConverter stays null, so users of the line must test it.
    if (file->GotoChildNode("LinearRef") != 1) return 1;
    m_pRefConverter = std::make_unique<CReferenceConverter>();
    std::vector<double> odo, ref;
    do {
        SLinearRef r;
        r.m_Units = Unit(Attr(file, "units"));
        r.m_OdoDist = Metres(Orlo::NumberText::ToDouble(Attr(file, "ododist")), r.m_Units);
        r.m_RefDist = Metres(Orlo::NumberText::ToDouble(Attr(file, "refdist")), r.m_Units);
        r.m_RefLateral = Metres(Orlo::NumberText::ToDouble(Attr(file, "reflateral")), r.m_Units);
        odo.push_back(r.m_OdoDist);
        ref.push_back(r.m_RefDist);
        m_LinearRefs.push_back(r);
    } while (file->GotoNextSibling("LinearRef") == 1);
    // Reference and odometer distances both run forwards along the line: each list is sorted on its own.
    std::sort(odo.begin(), odo.end());
    std::sort(ref.begin(), ref.end());
    // This list keeps each odometer and reference distance together, while the two lists above may
    // pair them anew. Records (0, 10) and (5, 0) stay as they are here, but the table gets 0 with
    // 0 and 5 with 10.
    std::stable_sort(m_LinearRefs.begin(), m_LinearRefs.end(),
                     [](const SLinearRef& a, const SLinearRef& b) { return a.m_OdoDist < b.m_OdoDist; });
    // Reference distances go first and odometer distances second; both are plain double pointers,
    // so the compiler would not notice a swap.
    m_pRefConverter->InitializeRef2OdoTable(ref.data(), odo.data(), static_cast<int>(odo.size()));
    const double zero = 0.0;
    m_pRefConverter->InitializeUser2RefTable(&zero, &zero, 1);
    file->GotoParentNode();
    return 1;
}

int CJqlDataBlock_V110::CLine::GetExtension(const std::string& name) const {
    for (size_t i = 0; i < m_Extensions.size(); ++i)
        if (EqualsIgnoringAsciiCase(m_Extensions[i]->m_Name, name)) return static_cast<int>(i);
    return -1;
}

int CJqlDataBlock_V110::CLine::AddFile(std::unique_ptr<CDataFile> file) {
    if (!file || file->m_Seq < 1) return -1;
    const std::string ext = LowerAscii(file->m_Ext);
    // The lowered copy only picks the partner, and the dot is part of the extension. Other
    // extensions have no partner and go straight to their group.
    const char* partner = ext == ".dt1" ? ".hd" : (ext == ".hd" ? ".dt1" : nullptr);
    if (partner) {
        const int g = GetExtension(partner);
        if (g >= 0) {
            auto& slots = m_Extensions[static_cast<size_t>(g)]->m_Files;
            // Every slot is searched, not just m_Seq - 1, because earlier removals move later
            // files down.
            for (size_t i = 0; i < slots.size(); ++i) {
                if (slots[i] && *slots[i] == *file) {
                    m_Extensions[static_cast<size_t>(g)]->RemoveFile(static_cast<int>(i));
                    // The entry that arrives second is the one kept. Its new extension sends the
                    // lookup below to the joined group.
                    file->m_Ext = "HD+DT1";
                    break;
                }
            }
        }
    }
    // Case is ignored, so ".DT1" and ".dt1" share a group, named after whichever came first.
    int g = GetExtension(file->m_Ext);
    if (g < 0) {
        m_Extensions.push_back(std::make_unique<CExtension>(file->m_Ext));
        g = static_cast<int>(m_Extensions.size()) - 1;
    }
    return m_Extensions[static_cast<size_t>(g)]->AddFile(std::move(file)) < 0 ? -1 : g;
}

void CJqlDataBlock_V110::CLine::ClearEmptyExtLists() {
    // Joining can empty a group, and SummariseLine looks at group 0. A .hd followed by its .dt1
    // leaves an empty .hd group in front of "HD+DT1", which would read as a line without
    // positions. Erasing shifts the group indexes, so it waits until the line's files are all in.
    std::erase_if(m_Extensions, [](const auto& e) { return e->m_Files.empty(); });
}

// ---- block ----

CJqlDataBlock_V110::~CJqlDataBlock_V110() {
    // Settings first, then the lines under Data, then the linesets, as their owners expect.
    m_SortedLines.clear();
    // Data files still hold m_pSettings at this point, so the destructors of lines and files must
    // not follow it.
    m_Settings.clear();
    m_Lines.clear();
    m_LineSets.clear();
}

int CJqlDataBlock_V110::ReadJqlDataBlock(CJQLXmlFile* file, std::string& messages) {
    std::string name;
    if (!file || file->GetNodeName(name) != 1 || name != "Data") return 0;
    std::string dir = "DataDirPath";
    if (file->GetSubNodeText(dir) == 1) {
        m_DataDir = dir;
    } else {
        // The grid file's own folder, with its separator.
        const std::string& path = file->GetFilePathName();
        const size_t cut = path.find_last_of("\\/");
        // Either kind of slash counts: "grids/a.xml" gives "grids/", and a bare file name gives an
        // empty folder.
        m_DataDir = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    }
    return LoadDataLines(file, messages);
}

// True means a block was pushed, and the caller must pop it when it leaves the element. With no
// creator function or an unreadable block nothing is pushed, and the enclosing block stays in
// force.
bool CJqlDataBlock_V110::LoadScopeSettings(CJQLXmlFile* file, std::string& messages,
                                           std::vector<const CJqlSettingsBlock_V110*>& stack) {
    if (file->GotoChildNode("Settings") != 1) return false;
    bool pushed = false;
    if (m_pfnCreateSettings) {
        std::unique_ptr<CJqlSettingsBlock_V110> block = m_pfnCreateSettings(file, messages);
        if (block) {
            // The pointer is taken before ownership moves to m_Settings. It stays good as that
            // vector grows, since only the owning pointers move.
            stack.push_back(block.get());
            m_Settings.push_back(std::move(block));
            pushed = true;
        } else {
            messages += "\nWarning: <Settings> could not be correctly loaded.";
        }
    }
    file->GotoParentNode();
    return pushed;
}

int CJqlDataBlock_V110::ReadLines(CJQLXmlFile* file, std::string& messages,
                                  std::vector<const CJqlSettingsBlock_V110*>& stack,
                                  std::vector<std::unique_ptr<CLine>>& into) {
    // No Line elements is not an error, so an empty lineset is accepted.
    if (file->GotoChildNode("Line") != 1) return 1;
    do {
        const bool linePushed = LoadScopeSettings(file, messages, stack);
        into.push_back(std::make_unique<CLine>());
        CLine& line = *into.back();
        line.ReadLineBlock(file, messages);
        if (file->GotoChildNode("DataFile") == 1) {
            do {
                const bool filePushed = LoadScopeSettings(file, messages, stack);
                auto entry = std::make_unique<CDataFile>();
                // A failed return leaves the cursor and the stack where they are. LoadDataLines
                // gives up in turn, so this read uses neither again.
                if (entry->ReadFileBlock(file, messages) != 1) return 0;
                // Reached only when neither Data, the line nor the file supplied a settings block.
                if (stack.empty()) {
                    messages += "\nError: Cannot find corresponding settings for file " + entry->m_Name;
                    return 0;
                }
                // Taken before the file's own block is popped, and before AddFile, whose search
                // for a partner compares m_pSettings.
                entry->m_pSettings = stack.back();
                if (filePushed) stack.pop_back();
                if (line.AddFile(std::move(entry)) < 0) {
                    messages += "\nError: Invalid file sequence in line: " + line.m_Name;
                    return 0;
                }
            } while (file->GotoNextSibling("DataFile") == 1);
            file->GotoParentNode();
        }
        if (linePushed) stack.pop_back();
        line.ClearEmptyExtLists();
    } while (file->GotoNextSibling("Line") == 1);
    file->GotoParentNode();
    return 1;
}

int CJqlDataBlock_V110::LoadDataLines(CJQLXmlFile* file, std::string& messages) {
    std::vector<const CJqlSettingsBlock_V110*> stack;
    // This block serves the whole walk and is not popped; the stack ends with the call. Settings
    // are looked for under Data, Line and DataFile, not under LineSet.
    LoadScopeSettings(file, messages, stack);
    // Linesets take precedence: once one is found, Line elements directly under Data are not read.
    if (file->GotoChildNode("LineSet") == 1) {
        do {
            auto set = std::make_unique<CSetLines>();
            set->m_Name = Attr(file, "name");
            if (ReadLines(file, messages, stack, set->m_Lines) != 1) return 0;
            m_LineSets.push_back(std::move(set));
        } while (file->GotoNextSibling("LineSet") == 1);
        file->GotoParentNode();
    } else if (ReadLines(file, messages, stack, m_Lines) != 1) {
        return 0;
    }
    if (PopulateLineStartandEnd(messages) != 1) return 0;
    OrderLines();
    return 1;
}

int CJqlDataBlock_V110::SummariseLine(CLine& line, std::string& messages) const {
    // The line's first position: slot 0 of its first group.
    const CDataFile* first = line.m_Extensions.empty() || line.m_Extensions[0]->m_Files.empty()
                                 ? nullptr
                                 : line.m_Extensions[0]->m_Files[0].get();
    // A line whose files start at sequence 2 has an empty slot 0 and fails here, even though later
    // slots hold positions.
    if (!first || first->m_Positions.empty()) {
        messages += "\nError: No positions found for line: " + line.m_Name;
        return 0;
    }
    const CDataFile::SPosition& p0 = first->m_Positions[0];
    double a = p0.m_X;
    // Type 3 stands until an X leaves the first X by the tolerance; that makes it 2 and turns the
    // reference to the first Y, and a Y leaving that makes it 0. For one file in metres, (0,0)
    // (0,5) gives 3, (0,0) (5,0) gives 2 and (0,0) (5,5) gives 0.
    int type = 3;
    double count = 0;
    double minX = p0.m_X, maxX = p0.m_X, minY = p0.m_Y, maxY = p0.m_Y;
    auto spreads = [this](double v, double ref, Enum<UNIT_TYPE> unit) {
        // The tolerance is held in metres: the default 0.01 is about 0.033 for positions in feet.
        // A difference of exactly the tolerance counts as spread, matching the strict test in
        // CheckStepSizeTolerance.
        return std::fabs(v - ref) >= CMeasure::ConvertTo(m_StepSizeTolerance, UNIT_TYPE::METER, unit);
    };
    for (const auto& group : line.m_Extensions) {
        for (const auto& entry : group->m_Files) {
            if (!entry) continue;  // a sequence number without a file
            count += static_cast<double>(entry->m_Positions.size());
            for (const auto& p : entry->m_Positions) {
                if (spreads(p.m_X, a, p.m_Units)) {
                    type = 2;
                    a = p0.m_Y;
                }
                minX = std::min(minX, p.m_X);
                maxX = std::max(maxX, p.m_X);
            }
            for (const auto& p : entry->m_Positions) {
                // The test for type 2 is needed because, while X has not spread, the reference is
                // still the first X and says nothing about Y.
                if (spreads(p.m_Y, a, p.m_Units) && type == 2) type = 0;
                minY = std::min(minY, p.m_Y);
                maxY = std::max(maxY, p.m_Y);
            }
        }
    }
    char direction = 'N';
    if (type == 2 || type == 3) {
        for (const auto& group : line.m_Extensions)
            for (const auto& entry : group->m_Files) {
                if (!entry) continue;
                const auto& ps = entry->m_Positions;
                for (size_t i = 1; i < ps.size(); ++i) {
                    const double prev = type == 2 ? ps[i - 1].m_X : ps[i - 1].m_Y;
                    const double cur = type == 2 ? ps[i].m_X : ps[i].m_Y;
                    if (cur < prev) direction = 'R';
                }
            }
    }
    // This overrides the result above, so 'R' remains only on lines of at most two positions: X
    // from 10 to 0 gives 'R', and a third position makes it 'Y'.
    if (count > 2) direction = 'Y';
    // Start and end are the smallest and largest values, not the first and last positions. A line
    // run from X 10 to 0 starts at 0 and ends at 10.
    line.m_StartX = minX;
    line.m_EndX = maxX;
    line.m_StartY = minY;
    line.m_EndY = maxY;
    line.m_LineType = type;
    line.m_PositionCount = count;
    line.m_Direction = direction;
    return 1;
}

// Goes on after a failure, so the messages name every line without a first position.
int CJqlDataBlock_V110::PopulateLineStartandEnd(std::string& messages) {
    int result = 1;
    for (size_t s = 0; s < m_LineSets.size(); ++s) {
        // Records the set's place in the document, before OrderLines sorts the sets by name.
        m_LineSets[s]->m_SetIndex = static_cast<int>(s);
        for (auto& line : m_LineSets[s]->m_Lines)
            if (SummariseLine(*line, messages) != 1) result = 0;
    }
    for (size_t i = 0; i < m_Lines.size(); ++i) {
        m_Lines[i]->m_LineIndex = static_cast<int>(i);
        if (SummariseLine(*m_Lines[i], messages) != 1) result = 0;
    }
    return result;
}

namespace {
// Type 0 lines first, then 1, 2, 3; lines along X by their Y, the others by their X.
void SortByPosition(const std::vector<std::unique_ptr<CJqlDataBlock_V110::CLine>>& lines,
                    std::vector<CJqlDataBlock_V110::CLine*>& sorted) {
    sorted.clear();
    for (ELineType type = 0; type <= 3; ++type) {
        // Marks where this type's lines begin, so the sort below leaves the types already placed
        // alone.
        const size_t from = sorted.size();
        for (const auto& l : lines)
            if (l->m_LineType == type) sorted.push_back(l.get());
        std::stable_sort(
            sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.end(),
            [type](const auto* a, const auto* b) {
                // Exact comparison keeps this a valid ordering for the sort; treating nearly equal
                // values as equal would not.
                if (type == 2)
                    return a->m_StartY != b->m_StartY ? a->m_StartY < b->m_StartY : a->m_StartX < b->m_StartX;
                return a->m_StartX != b->m_StartX ? a->m_StartX < b->m_StartX : a->m_StartY < b->m_StartY;
            });
    }
}
}  // namespace

void CJqlDataBlock_V110::OrderLines() {
    // Names compare character by character, so "L10" comes before "L2".
    auto byName = [](const auto& a, const auto& b) { return a->m_Name < b->m_Name; };
    std::stable_sort(m_LineSets.begin(), m_LineSets.end(), byName);
    for (auto& set : m_LineSets) {
        std::stable_sort(set->m_Lines.begin(), set->m_Lines.end(), byName);
        // Runs after the sort by name, so lines of one type and start keep name order. The sorted
        // list borrows its pointers and must not outlive the lines.
        SortByPosition(set->m_Lines, set->m_SortedLines);
    }
    // m_Lines itself keeps its document order, so m_LineIndex still matches each line's place in
    // it.
    SortByPosition(m_Lines, m_SortedLines);
}

bool CJqlDataBlock_V110::CheckStepSizeTolerance(double a, double b, Enum<UNIT_TYPE> unit) const {
    const double t = CMeasure::ConvertTo(m_StepSizeTolerance, UNIT_TYPE::METER, unit);
    // The equality test lets equal values pass when the tolerance is 0, where the strict
    // comparison alone would refuse them.
    return a == b || std::fabs(a - b) < t;
}

}  // namespace Orlo
