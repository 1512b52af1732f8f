/*
 * Keeps project records in step with the files on disk. A scan or an import fills a record's line
 * list, which is sorted after both, and removal and export then work from an index into that list,
 * so an index holds only until the list changes. Names in the list are turned into native paths
 * below the record's root before files are touched, and each operation covers all files that share
 * the line's stem. The list's flags and error code are shared by all records.
 */
#include "apps/line_viewer/core/prj_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "container/qrb.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Trevan {

namespace {

// Longest name, in bytes, that PrjImportLine gives a new entry; a longer one is cut at its end.
constexpr std::size_t kMaxLineName = 259;

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           Orlo::EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

/// The stem of a file name: the text before its last ".".
std::string StemOf(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

/// A path's parts without "." parts, "\" between them: two spellings of one place compare equal.
std::string Normalised(const std::string& path) {
    std::string out;
    for (const std::string& part : Orlo::StoredPathParts(path)) {
        // ".\set1\LINE01" and "set1\LINE01" both become "set1\LINE01", so scanned and imported
        // names can be compared.
        if (part == ".") continue;
        if (!out.empty()) out += '\\';
        out += part;
    }
    return out;
}

/// The files of one line in `folder`: every regular file named `stem` + "." + anything, matched ignoring
/// case as the system the projects come from did; in name order.
std::vector<std::string> LineFiles(const fs::path& folder, const std::string& stem) {
    std::vector<std::string> names;
    const std::optional<fs::path> found = Orlo::FindExistingPath(folder);
    if (!found) return names;
    std::error_code ec;
    // An error ends the walk, and the caller gets the names found so far.
    for (fs::directory_iterator it(*found, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sc;
        if (!it->is_regular_file(sc)) continue;
        const std::string name = it->path().filename().string();
        // The dot right after the stem keeps "LINE1" from taking in "LINE10.DT1", and the size
        // test must come first so that the index stays inside the name. "LINE1.old.DT1" does
        // belong to "LINE1".
        if (name.size() > stem.size() && StartsWithNoCase(name, stem) && name[stem.size()] == '.')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

/// Gives the owner the right to write what `fd` names (the "normal" attributes of a file or folder),
/// when it is a regular file or a folder of this user.
void ResetAttributes(int fd) {
    struct stat st {};
    // -1 is accepted, so the result of a failed open can be passed straight in. Owner and kind are
    // read through the descriptor, so the check and the change below concern the same file even if
    // its name moves to another one meanwhile.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return;
    // Adds the owner's write bit and keeps the other mode bits: 0444 becomes 0644.
    if ((st.st_mode & S_IWUSR) == 0) ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
}

/// Opens `name` of the folder open at `dir` without following a link or waiting on a pipe; -1 when it
/// cannot.
int OpenEntry(int dir, const char* name, int flags) {
    return ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
}

std::string SystemText(const std::error_code& ec) {
    return ec.message();
}

// Without a box shower the answer is No to a question that offers Yes, otherwise OK. An export
// that would have to ask before overwriting thus stops.
EBoxButton Ask(const BoxShower& boxes, const SBox& box) {
    return boxes ? boxes(box) : ((box.buttons & kBoxYes) != 0 ? kBoxNo : kBoxOk);
}

}  // namespace

void CPrjLineItem::Reset() {
    exported = false;
    flag = false;
    useCount = 0;
    name.reset();
    extra.reset();
}

const char* CPrjList::ErrorText(int32_t code) {
    // The code is the position in this table, so the texts must keep their order: PrjOpen sets 4
    // and 6 by number.
    static const char* const kTexts[] = {
        "",
        "Unable to add GPR File to project.",
        "Unable to delete existing project. Make sure you have sufficient access to overwrite the file.",
        "Unable to Create project file.",
        "Unable to Extract Project information or no files in project.",
        "Unable to Create temporary directory.",
        "Project File not found.",
        "Unable to create Destination directory.",
        "Unable to get or make Temporary directory.",
    };
    if (code < 0 || code >= static_cast<int32_t>(std::size(kTexts))) return "";
    return kTexts[code];
}

// Follows links, as stat does, and judges read-only by the owner's write bit alone, not by what
// the current user may do. A read-only folder gives 0x10 | 0x1 = 0x11, while a file gets a single
// value.
uint32_t PrjPathAttributes(const fs::path& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return kAttrMissing;
    const bool readOnly = (st.st_mode & S_IWUSR) == 0;
    const uint32_t readOnlyBit = readOnly ? static_cast<uint32_t>(kAttrReadOnly) : 0u;
    if (S_ISDIR(st.st_mode)) return kAttrDirectory | readOnlyBit;
    return readOnly ? kAttrReadOnly : kAttrNormal;
}

// Finds or makes the record of a project folder. A record with key 0 and the same path is handed
// back as it is, without another scan. A missing folder still gets a record, with no lines and
// error 6, whereas a folder that exists but cannot be scanned gives null and error 4 and adds
// nothing to the list.
std::shared_ptr<CPrj> PrjOpen(const std::string& path, CPrjList& list) {
    list.error = 0;
    list.modified = false;
    list.scanned = false;
    for (const auto& record : list.records)
        if (record && record->key == 0 && record->path == path) return record;
    auto record = std::make_shared<CPrj>();
    record->path = path;
    record->root = path;
    record->attributes = PrjPathAttributes(path);
    std::error_code ec;
    if (path.empty() || !fs::exists(path, ec)) {
        list.error = 6;
    } else if (PrjScanFolder(*record, true)) {
        list.scanned = true;
    } else {
        list.error = 4;
    }
    if (list.error != 0 && list.error != 6) return nullptr;
    list.records.push_back(record);
    list.open = true;
    return record;
}

// Appends to the lines already in the record, so a second scan of the same record would list them
// twice. With `scan` false the folder is walked but nothing is added. After a failure, lines found
// before the error can remain in the record; PrjOpen drops such a record.
bool PrjScanFolder(CPrj& record, bool scan) {
    std::error_code ec;
    const fs::file_status status = fs::status(record.path, ec);
    if (ec || !fs::exists(status)) return false;
    try {
        // The walk names every entry relative to the project folder, as the names are kept.
        const Orlo::change_directory here(record.path);
        for (fs::recursive_directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
            // An entry that cannot be examined is skipped through its own code, while an error in
            // `ec` ends the walk and fails the scan.
            std::error_code sc;
            const fs::path& relative = it->path();
            const std::string name = Orlo::NativeToStored(relative, '\\');
            if (it->is_regular_file(sc) && name.size() > 3 && scan && Orlo::QRB::is_dt(relative)) {
                auto line = std::make_shared<CPrjLineItem>();
                line->name = std::make_shared<std::string>(name);
                record.lines.push_back(std::move(line));
            }
        }
    } catch (const Orlo::CError&) {
        return false;
    }
    if (ec) return false;
    PrjSortLines(record);
    return true;
}

// Puts names without a folder first and the others after them, each group in order ignoring case.
// Entries must not be null.
void PrjSortLines(CPrj& record) {
    auto& lines = record.lines;
    auto less = [](const std::shared_ptr<CPrjLineItem>& a, const std::shared_ptr<CPrjLineItem>& b) {
        return Orlo::CStr::CompareNoCase(a->Name(), b->Name()) < 0;
    };
    // Takes one entry out and inserts it at `to`; those in between shift by one place and keep
    // their order.
    auto moveTo = [&lines](std::size_t from, std::size_t to) {
        std::rotate(lines.begin() + static_cast<std::ptrdiff_t>(to),
                    lines.begin() + static_cast<std::ptrdiff_t>(from),
                    lines.begin() + static_cast<std::ptrdiff_t>(from) + 1);
    };
    // Each round brings the smallest remaining top-level name to place i. For "set1\B", "C", "A"
    // and i = 0, j = 1 gives "C", "set1\B", "A" and j = 2 gives "A", "C", "set1\B".
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            if (IsTopLevelLineName(lines[j]->Name()) &&
                (!IsTopLevelLineName(lines[i]->Name()) || less(lines[j], lines[i])))
                moveTo(j, i);
    // Only nested names follow the first nested one by now, so this pass sorts them without
    // disturbing the top-level block.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsTopLevelLineName(lines[i]->Name())) continue;
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            if (less(lines[j], lines[i])) moveTo(j, i);
    }
}

std::string PrjGetRootFolder(const CPrjList& list) {
    if (!list.open || list.records.empty() || !list.records.front()) return {};
    return list.records.front()->root;
}

std::string PathFolderPart(const std::string& path) {
    return Orlo::StoredParent(path);
}

std::string PrjGetFolder(const CPrj& record) {
    return PathFolderPart(record.path);
}

// A path without a separator gives an empty name, not the path itself.
std::string PrjGetName(const CPrj& record, bool keepExtension) {
    const std::size_t cut = record.path.find_last_of("\\/");
    if (cut == std::string::npos) return {};
    const std::string name = record.path.substr(cut + 1);
    return keepExtension ? name : StemOf(name);
}

std::string PrjLineStem(const std::vector<std::shared_ptr<CPrjLineItem>>& lines, int index) {
    if (index < 0 || index >= static_cast<int>(lines.size()) || !lines[static_cast<std::size_t>(index)])
        return {};
    return StemOf(lines[static_cast<std::size_t>(index)]->Name());
}

// `path` must lie below the root, whose length plus one separator is cut off without comparing the
// text. With root "/p/work", "/p/work/LINE01.DT1" leaves "LINE01.DT1" and the search is for
// "LINE01", which an entry ".\LINE01.DT1" matches.
int PrjFindLine(const std::string& path, const CPrjList& list,
                const std::vector<std::shared_ptr<CPrjLineItem>>& lines) {
    const std::string root = PrjGetRootFolder(list);
    std::string relative = path.size() > root.size() ? path.substr(root.size() + 1) : std::string();
    const std::string wanted = Normalised(StemOf(relative));
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (Orlo::EqualsIgnoringAsciiCase(Normalised(PrjLineStem(lines, i)), wanted)) return i;
    return -1;
}

bool IsTopLevelLineName(const std::string& name) {
    return name.find('\\') == std::string::npos;
}

// Maps a file in the project's parent folder to its place under the root and looks for it there.
// With the record's path "/p/A" and root "/w", "/p/set1/L.HD" becomes "/w/set1/L.HD". Only the
// length of `file` is checked, so the caller must pass a path below that folder.
bool PrjContainsFile(const std::string& file, const CPrj& record) {
    const std::string folder = PrjGetFolder(record);
    if (file.size() < folder.size()) return false;
    const std::string rest = file.substr(folder.size());
    return Orlo::ExistsIgnoringCase(Orlo::StoredToNative(record.root + rest));
}

// The first failure stops the copying, and files copied before it stay. `outPath` and the modified
// flag are set even then, but no entry is added. The two early returns leave both untouched.
bool PrjImportLine(std::string& outPath, const std::string& linePath, CPrjList& list, CPrj& record,
                   const BoxShower& boxes) {
    // Names are matched ignoring case but kept as they are: the files on disk keep their spelling.
    std::string upper = Orlo::CStr::ToUpper(linePath);
    if (upper.find(".DT1") == std::string::npos) return true;
    const std::string folder = PrjGetFolder(record);
    if (!StartsWithNoCase(linePath, folder)) {
        Ask(boxes, {"Unable to import " + upper + ".\nIt must be a subfolder from the project path.", "",
                    EBoxIcon::kInformation});
        return true;
    }
    const std::string lineFolder = PathFolderPart(linePath);
    // With the project's folder "/p", "/p/set1/LINE01.DT1" gives the sub "set1" and later the name
    // "set1\LINE01.DT1"; a line directly in "/p" keeps an empty sub.
    std::string sub;
    if (!Orlo::EqualsIgnoringAsciiCase(lineFolder, folder) && lineFolder.size() > folder.size() + 1)
        sub = lineFolder.substr(folder.size() + 1);
    const std::string fileName = Orlo::StoredFileName(linePath);

    bool failed = false;
    bool alreadyThere = false;
    std::string errorText;
    const fs::path rootPath = Orlo::StoredToNative(record.root);
    const fs::path destFolder = sub.empty() ? rootPath : rootPath / Orlo::StoredToNative(sub);
    bool first = true;
    for (const std::string& found : LineFiles(Orlo::StoredToNative(lineFolder), StemOf(fileName))) {
        if (first && !sub.empty()) {
            first = false;
            std::error_code ec;
            if (!fs::exists(destFolder, ec)) {
                fs::create_directories(destFolder, ec);
                if (ec && ec != std::errc::cross_device_link) {
                    errorText = "Unable to create Directory \n" + destFolder.string() + "\n" +
                                SystemText(ec) + "\nExiting...";
                    break;
                }
            }
        }
        const fs::path source = Orlo::StoredToNative(lineFolder) / found;
        const fs::path destination = destFolder / found;
        // Must be asked before the copy, which would itself put the file there. One file found is
        // enough to count the line as present, and then no second entry is added.
        if (PrjContainsFile(Orlo::NativeToStored(source, '/'), record)) alreadyThere = true;
        std::error_code ec;
        std::error_code same;
        // A line that already lies in its place is its own destination, which copy_file would
        // report as an error.
        if (fs::equivalent(source, destination, same)) continue;
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            errorText = "Unable to update/copy file \n" + destination.string() + "\n" + SystemText(ec) +
                        "\nExiting...";
            break;
        }
    }
    if (!errorText.empty()) {
        Ask(boxes, {errorText, "Error", EBoxIcon::kCritical});
        failed = true;
    }
    std::string name = sub.empty() ? fileName : sub + "\\" + fileName;
    if (name.size() > kMaxLineName) name.resize(kMaxLineName);
    outPath = (rootPath / Orlo::StoredToNative(name)).string();
    if (!failed && !alreadyThere) {
        auto line = std::make_shared<CPrjLineItem>();
        line->name = std::make_shared<std::string>(name);
        record.lines.push_back(std::move(line));
    }
    list.modified = true;
    PrjSortLines(record);
    return failed;
}

// Deletes the files, then the entry. A file that cannot be deleted is reported and the others
// still go; the entry is erased in any case, and the indexes behind it drop by one.
void PrjRemoveLine(int index, CPrjList& list, CPrj& record, const BoxShower& boxes) {
    if (index < 0 || index >= static_cast<int>(record.lines.size())) return;
    const std::string name = record.lines[static_cast<std::size_t>(index)]->Name();
    const fs::path folder = Orlo::StoredToNative(record.root) / Orlo::StoredToNative(PathFolderPart(name));
    for (const std::string& found : LineFiles(folder, StemOf(Orlo::StoredFileName(name)))) {
        const fs::path file = folder / found;
        std::error_code ec;
        // remove also returns false, without an error, when the file was already gone; that is
        // reported too.
        if (!fs::remove(file, ec) || ec)
            Ask(boxes, {"Unable to Delete file,\n" + file.string() + "\n", "Error", EBoxIcon::kInformation});
    }
    list.modified = true;
    record.lines.erase(record.lines.begin() + index);
}

namespace {

/// The sources of an export: the line's files, or the project's log.
std::vector<fs::path> ExportSources(int index, bool log, const CPrj& record) {
    const fs::path root = Orlo::StoredToNative(record.root);
    // The log belongs to the whole project, so `index` plays no part in finding it.
    if (log) {
        const auto found = Orlo::FindExistingPath(root / "exceptions.log");
        return found ? std::vector<fs::path>{*found} : std::vector<fs::path>{};
    }
    std::vector<fs::path> sources;
    if (index < 0 || index >= static_cast<int>(record.lines.size())) return sources;
    const std::string name = record.lines[static_cast<std::size_t>(index)]->Name();
    const fs::path folder = root / Orlo::StoredToNative(PathFolderPart(name));
    for (const std::string& found : LineFiles(folder, StemOf(Orlo::StoredFileName(name))))
        sources.push_back(folder / found);
    return sources;
}

}  // namespace

// `promptState` is carried between calls: 0 overwrites without asking, 2 asks with the text for
// several lines, and other values ask about one file. The first question sets it to 0 whatever the
// answer, so one Yes covers the later files and calls. After a No the caller must stop, or set the
// state again, to keep existing files from being replaced.
bool PrjExportLineFiles(int& promptState, bool log, int index, const std::string& destination, CPrj& record,
                        const BoxShower& boxes) {
    bool replace = false;
    for (const fs::path& source : ExportSources(index, log, record)) {
        const fs::path target = fs::path(destination) / source.filename();
        for (;;) {
            std::error_code ec;
            const bool exists = fs::exists(target, ec);
            if (exists && !replace) {
                if (promptState != 0) {
                    const std::string text =
                        promptState == 2 ? "GPR lines with the same name\nalready exist in the folder\n" +
                                               destination + ".\nWould you like to overwrite them?"
                                         : "A GPR line with the name " + source.filename().string() +
                                               "\nalready exists in the folder " + destination +
                                               "\nWould you like to overwrite it?";
                    if (Ask(boxes, {text, "", EBoxIcon::kWarning, kBoxYes | kBoxNo, kBoxNo}) != kBoxYes) {
                        promptState = 0;
                        return false;
                    }
                }
                promptState = 0;
                replace = true;
            }
            // Without `replace`, a target that appears after the check makes the copy fail instead
            // of being overwritten.
            fs::copy_file(source, target,
                          replace ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
            if (!ec) break;
            const std::string text = "Unable to copy file,\n" + SystemText(ec) + "\n" + source.string() +
                                     "\nContinue copying files?";
            // Yes leaves this file out and goes on with the next; No ends the export, and files
            // already copied stay.
            if (Ask(boxes, {text, "", EBoxIcon::kQuestion, kBoxYes | kBoxNo, kBoxYes}) != kBoxYes)
                return false;
            break;
        }
    }
    const int flagged = log ? 0 : index;
    if (flagged >= 0 && flagged < static_cast<int>(record.lines.size()))
        record.lines[static_cast<std::size_t>(flagged)]->exported = true;
    return true;
}

bool PrjLineFilesExist(int index, bool log, const std::string& destination, const CPrj& record) {
    for (const fs::path& source : ExportSources(index, log, record))
        if (Orlo::ExistsIgnoringCase(fs::path(destination) / source.filename())) return true;
    return false;
}

// With PROJECT1.QRB and PROJECT3.QRB present and `instances` 1, the first free number is 2, one
// more is 3, which is taken, so the result is "PROJECT4". Nothing is created here, so the name is
// free only as of this call.
std::string PrjMakeNewName(const std::string& folder, int instances) {
    auto taken = [&folder](int n) {
        return Orlo::ExistsIgnoringCase(fs::path(folder) / ("PROJECT" + std::to_string(n) + ".QRB"));
    };
    int n = 1;
    while (taken(n)) ++n;
    n += instances;
    while (taken(n)) ++n;
    return "PROJECT" + std::to_string(n);
}

void PrjResetLineAttributes(const std::string& linePath) {
    const fs::path line = Orlo::StoredToNative(linePath);
    const fs::path folder = line.has_parent_path() ? line.parent_path() : fs::path(".");
    const std::string stem = line.filename().string();
    // A path ending in a separator has no stem, and an empty stem would match names that start
    // with a dot.
    if (stem.empty()) return;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    ResetAttributes(dir);
    // The names are listed from the folder open here, and each is opened in it without following a link:
    // nothing outside the line's own files changes, whatever is renamed meanwhile.
    for (const std::string& name : LineFiles(folder, stem)) {
        const int fd = OpenEntry(dir, name.c_str(), 0);
        ResetAttributes(fd);
        if (fd >= 0) ::close(fd);
    }
    ::close(dir);
}

void PrjAddRecord(CPrjList& list, const std::string& path, const std::string& root) {
    auto record = std::make_shared<CPrj>();
    record->path = path;
    record->root = root;
    record->attributes = PrjPathAttributes(path);
    list.records.push_back(std::move(record));
    PrjCloseRecord(list, 0, path);
}

// Lowers the use count of each line in the matching records, not below zero, and drops the first
// match whose status is 0. The list's open and modified flags are cleared even when no record
// matches.
void PrjCloseRecord(CPrjList& list, int32_t key, const std::string& path) {
    for (auto it = list.records.begin(); it != list.records.end(); ++it) {
        CPrj& record = **it;
        if (record.key != key || record.path != path) continue;
        for (auto& line : record.lines)
            if (line && line->useCount > 0) --line->useCount;
        if (record.status == 0) {
            // Erasing invalidates the iterator, so the loop has to end here.
            list.records.erase(it);
            break;
        }
    }
    list.open = false;
    list.modified = false;
}

}  // namespace Trevan
