/*
 * Does the file work behind a project's collections: opening, renaming, filling and counting
 * folders of lines. Paths are resolved against the current folder, so the work folder has to be
 * current whenever these methods run. Construction first stores the folder and then calls `Open`,
 * after which the other methods reach the disk through the virtual `Folder` and `Filename`. Line
 * and file copying is handed to static helpers of `QRB`, while most filesystem work runs inside
 * `Guarded`, so that callers see a `CError` from this source.
 */
#include "container/qrb_collection.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "container/qrb.h"
#include "container/qrb_item.h"
#include "gridfile/qrb_jql120.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

const char* const kSource = "qrb_collection";

[[noreturn]] void Fail(const std::string& message) {
    throw CError(-1600, message, 3, kSource);
}

/// Filesystem and other foreign failures leave as the collection's own error.
template <typename Body>
decltype(auto) Guarded(Body&& body) {
    // The body's result passes straight through, so a body that returns nothing works as well as
    // one that returns a count or a path.
    return AsCErrorWithErrno(-1600, 3, kSource, std::forward<Body>(body));
}

/// A new collection name: one that stays inside the current folder (the work folder) and is not the
/// folder itself, so a rename can neither leave the project nor replace it.
fs::path ContainedName(const std::string& name, const char* what) {
    // The join serves only as a test and its result is dropped; the returned path stays relative
    // to the current folder.
    if (!CheckedJoin(fs::path("."), name)) Fail(std::string(what) + name);
    return StoredToNative(name);
}

}  // namespace

// QRBCollection.

QRBCollection::QRBCollection(QRB& owner, const fs::path& folder) : owner_(owner), folder_(folder) {}

void QRBCollection::Open(bool create) const {
    Guarded([&] {
        if (create && !fs::exists(folder_)) fs::create_directories(folder_);
    });
    // Existence is asked again after the creation step. The error code overload turns a failed
    // query into "not there", which ends in the message below.
    std::error_code ec;
    if (fs::exists(folder_, ec)) return;
    Fail("Error opening grid: " + folder_.string() + (create ? " could not create." : " does not exist"));
}

fs::path QRBCollection::Name() const {
    return folder_;
}

fs::path QRBCollection::Folder() const {
    // This goes through the virtual `Filename`, so a class whose `Filename` names a file inside
    // the folder must override `Folder` too.
    return Filename();
}

fs::path QRBCollection::Filename() const {
    return folder_;
}

int QRBCollection::AddLine(const fs::path& line, const std::string& name, std::list<fs::path>& files,
                           MessengerPtr, std::pair<int, char>*, const IPosition*, const IPosition*, bool,
                           bool, Enum<UNIT_TYPE>) const {
    const fs::path target = Folder() / name / line;
    return Guarded([&] {
        // A target folder that does not exist would make the first copy a file named like the line.
        fs::create_directories(target);
        int copied = 0;
        // Sources stay in place, and a file whose copy yields an empty path is not counted, so the
        // result can be smaller than the list.
        for (const fs::path& file : files)
            if (!QRB::ORLOCopyFile(file, target, CB_RENAME_NEW, false).empty()) ++copied;
        return copied;
    });
}

void QRBCollection::Rename(const std::string& new_name) {
    const fs::path old = Folder();
    std::error_code ec;
    if (!fs::exists(old, ec))
        Fail("Collection folder does not exist - internal consistency error: " + old.string());
    const fs::path renamed = ContainedName(new_name, "New collection name is not a folder of the project: ");
    // The link itself is examined, not its target, so a dangling link also counts as a taken name.
    if (fs::exists(fs::symlink_status(renamed, ec))) Fail("New collection name already eixts: " + new_name);
    Guarded([&] { fs::rename(old, renamed); });
    // Updated only after the rename succeeded; a failure leaves the object on its old folder.
    folder_ = renamed;
}

bool QRBCollection::CreateFile(const std::string& name) {
    const std::optional<fs::path> file = CheckedJoin(Folder(), name);
    if (!file) Fail("Not a file name inside the collection: " + name);
    // Exclusive creation: an existing file (or link) is never truncated.
    std::FILE* created = std::fopen(file->c_str(), "wx");
    if (!created) {
        // A taken name is an ordinary answer, while other failures carry errno in the code: errno
        // 2 gives -1602.
        if (errno == EEXIST) return false;
        throw CError(-1600 - errno, "Could not create " + file->string(), 3, kSource);
    }
    std::fclose(created);
    return true;
}

std::size_t QRBCollection::ImportLines(const fs::path& folder, bool move) {
    // The headers are gathered first: copies land in the collection while the walk goes on, and the
    // walked folder may lie inside the collection.
    std::vector<fs::path> headers;
    Guarded([&] {
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file() && QRB::is_hd(e.path())) headers.push_back(e.path());
    });
    std::size_t count = 0;
    for (const fs::path& header : headers) {
        // An exception here ends the import, and lines already brought in stay in the collection.
        ImportLine(header, nullptr, CB_RENAME_NEW, true, move);
        ++count;
    }
    return count;
}

fs::path QRBCollection::ImportItem(const fs::path& path) {
    return Guarded([&] { return cfile::copy_file(path, Folder(), nullptr, CB_RENAME_NEW, true, false); });
}

fs::path QRBCollection::ImportLine(const fs::path& header, std::list<fs::path>* files,
                                   CopyBehaviour behaviour, bool all_files, bool move) {
    // Only this step is guarded; an exception from `CopyLine` leaves as it was thrown.
    const fs::path line = Guarded([&] { return fs::absolute(header); });
    return QRB::CopyLine(line, Folder(), files, behaviour, all_files, move);
}

std::size_t QRBCollection::LineCount() const {
    return Guarded([&] {
        std::size_t count = 0;
        for (const auto& e : fs::recursive_directory_iterator(Folder()))
            if (e.is_regular_file() && QRB::is_hd(e.path())) ++count;
        return count;
    });
}

bool QRBCollection::operator<(const std::string& name) const {
    return QRBItem::NameLess(Name().string(), name);
}

bool QRBCollection::operator<(const QRBCollection& other) const {
    return QRBItem::NameLess(Name().string(), other.Name().string());
}

// QRBLineset.

QRBLineset::QRBLineset(QRB& owner, const fs::path& folder, bool create) : QRBCollection(owner, folder) {
    Open(create);
}

void QRBLineset::Rename(const std::string& new_name) {
    // The base function is pure virtual yet has a body, which needs this qualified call.
    QRBCollection::Rename(new_name);
}

// QRBGrid.

QRBGrid::QRBGrid(QRB& owner, const fs::path& folder, bool create)
    : QRBCollection(owner, folder), grid_file_(fs::path(folder).replace_extension(".jql").filename()) {
    Open(create);
}

fs::path QRBGrid::Folder() const {
    return folder_;
}

fs::path QRBGrid::Filename() const {
    // The folder "a/North" gives "a/North/North.jql". An extension in the folder name is replaced,
    // so "North.2" also gives "North.jql".
    return folder_ / grid_file_;
}

void QRBGrid::Rename(const std::string& new_name) {
    // The extension is replaced here too: "B.1" makes the file "B.jql", while the lineset inside
    // is still given the full name "B.1".
    const fs::path target =
        ContainedName(new_name, "Not a grid name inside the project: ").replace_extension(".jql");
    std::error_code ec;
    if (fs::exists(fs::symlink_status(target, ec))) Fail("Grid name already exists: " + new_name);
    const bool written = Guarded([&] {
        return QrbJql120::CreateSingleLinesetJql(target, Filename(), Name().string(), new_name,
                                                 std::string());
    });
    // Both a false result and an exception reach the caller as an error. On success `folder_` and
    // `grid_file_` are unchanged, so this object still refers to the old grid.
    if (!written) Fail("Unable create new single grid jql\r\n " + new_name);
}

}  // namespace Orlo
