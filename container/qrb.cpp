#include "container/qrb.h"
#include "container/held_project.h"
#include "container/work_folder_recovery.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <initializer_list>
#include <system_error>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/work_folder_note.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

const char* const kSource = "qrb";

/// The path's extension without its dot, in lower case.
std::string LowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return CStr::ToLower(ext);
}

bool ExtensionIn(const fs::path& path, std::initializer_list<const char*> extensions) {
    const std::string ext = LowerExtension(path);
    return std::any_of(extensions.begin(), extensions.end(), [&](const char* e) { return ext == e; });
}

/// Filesystem failures leave the container's calls as its own error, never as the standard library's.
[[noreturn]] void Rethrow(const fs::filesystem_error& e) {
    throw CError(-1600 - e.code().value(), e.what(), 6, kSource);
}

fs::path CurrentFolder() {
    try {
        return fs::current_path();
    } catch (const fs::filesystem_error& e) {
        Rethrow(e);
    }
}

/// Whether the folder directly holds a regular file that `wanted` accepts (the first one goes to
/// `found`); a folder that cannot be read holds none.
template <class Test>
bool FolderHolds(const fs::path& folder, Test wanted, fs::path* found = nullptr) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entry_ec;
        if (it->is_regular_file(entry_ec) && wanted(it->path())) {
            if (found) *found = it->path();
            return true;
        }
    }
    return false;
}

/// Notes the container file in the lock of its work folder, for `ProjectHeldElsewhere` of other programs.
/// Without the note they cannot warn about this project; the project itself is fine.
void NoteProjectFile(const CWorkFolder& folder, const QRB& container) noexcept {
    try {
        NoteWorkFolder(folder, container.ProjectPath().string());
    } catch (...) {
    }
}

/// Overwrites the characters of a secret before its storage goes back to the heap.
void Wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
    secret.clear();
}

}  // namespace

const char* const QRB::_qrb_base_dir = "orlo_qrb";
const char* const QRB::_collection_prefix[3] = {"colln", "grid", "linst"};

QRB::QRB() : start_dir_(CurrentFolder()) {}

QRB::QRB(const fs::path& project, const std::string& password)
    : project_path_(project), password_(password), start_dir_(CurrentFolder()) {
    try {
        Open(project, password, MessengerPtr());
    } catch (...) {
        // No destructor runs for an object whose construction failed: clean up here.
        Close();
        throw;
    }
}

QRB::~QRB() {
    Close();
}

void QRB::Close() noexcept {
    dir_switch_.reset();
    // A folder that cannot be removed stays, with its owner recorded, for the start-up recovery to find.
    work_folder_.Remove();
    Wipe(password_);
}

void QRB::MakeWorkDir() {
    try {
        work_folder_ = CWorkFolder::Make(_qrb_base_dir);
        work_dir_ = work_folder_.Path();
        dir_switch_.reset();
        dir_switch_ = std::make_unique<change_directory>(work_dir_);
    } catch (const fs::filesystem_error& e) {
        Rethrow(e);
    }
}

pid_t ProjectHeldElsewhere(const fs::path& project) {
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(fs::absolute(project, ec), ec);
    if (ec) return 0;
    for (const SHeldWorkFolder& held : ListHeldWorkFolders(QRB::BaseDir())) {
        if (held.owner == ::getpid() || held.note.empty()) continue;
        std::error_code note_error;
        const fs::path noted = fs::weakly_canonical(fs::path(held.note), note_error);
        if (!note_error && noted == wanted) return held.owner;
    }
    return 0;
}

void QRB::SetPassword(const std::string& pass) {
    if (&pass == &password_) return;
    Wipe(password_);
    password_ = pass;
}

bool QRB::Create(const fs::path& project, const std::string& pass) {
    project_path_ = project;
    SetPassword(pass);
    MakeWorkDir();
    NoteProjectFile(work_folder_, *this);
    is_new_ = true;
    return true;
}

bool QRB::Open(const fs::path& project, const std::string& pass, const MessengerPtr& messenger) {
    project_path_ = project;
    SetPassword(pass);
    MakeWorkDir();
    NoteProjectFile(work_folder_, *this);
    // A relative container name keeps meaning what the caller meant, not a name inside the work folder.
    const fs::path source =
        project_path_.is_absolute() ? project_path_ : dir_switch_->old_directory() / project_path_;
    try {
        if (!fs::exists(source)) return false;
    } catch (const fs::filesystem_error& e) {
        Rethrow(e);
    }
    // A save of this project that died left its temporary archive beside it; the next save would remove
    // it, but a project opened only to be read may never be saved again.
    RemoveStaleTemporaries(SaveTargetOf(source));
    // A file that cannot be unpacked is no empty project: opened as one, its next save would replace the
    // user's file with an empty archive.
    if (zip_.UnzipAll(source.c_str(), password_.empty() ? nullptr : password_.c_str(), messenger,
                      work_dir_.c_str()) != 0)
        throw CError(-1600, "Cannot unpack " + source.string() + ": " + zip_.ErrorMessage(), 5, kSource);
    return true;
}

bool QRB::Save(const MessengerPtr& messenger) {
    if (work_dir_.empty()) return false;
    // The archive writer stores every entry in clear. A project that came protected is not downgraded
    // without the user's word.
    if (!password_.empty()) {
        if (!messenger) return false;
        if (!messenger->YesNoDialog("The project was opened with a password. The saved project will not be "
                                    "password-protected. Save it anyway?")) {
            return false;
        }
    }
    // The archive is packed from the work folder wherever the current folder is; its names are those of
    // the walk of "." inside the work folder, as the archives have always held.
    const fs::path target = ProjectPath();
    // The project database's log and its index are left out once the log is folded into the database
    // (the project library checkpoints it before it packs); a log still holding commits goes along.
    const bool written =
        zip_.ZipAll(target.c_str(), ".", messenger, work_dir_.c_str(), FoldedLogFiles(work_dir_)) == 0;
    if (written) {
        changed_ = false;
        NoteProjectFile(work_folder_, *this);  // a save under a new name holds that file from now on
    }
    return written;
}

fs::path QRB::BaseDir() {
    return fs::temp_directory_path() / _qrb_base_dir;
}

fs::path QRB::ProjectPath() const {
    // While the project is open the work folder is current: a relative name with a folder must still mean
    // the folder the caller started from, or the archive would be written into the work folder and lost.
    const bool relative_with_folder = project_path_.is_relative() && project_path_.has_parent_path();
    return MakeProjectPath(relative_with_folder ? start_dir_ / project_path_ : project_path_, start_dir_);
}

fs::path QRB::MakeProjectPath(const fs::path& name, const fs::path& folder) {
    fs::path p = name;
    if (!name.has_parent_path()) p = (folder.empty() ? cfile::document_save_dir() : folder) / name;
    try {
        p = fs::absolute(p);
    } catch (const fs::filesystem_error& e) {
        Rethrow(e);
    }
    if (!p.has_extension()) p.replace_extension(".qrb");
    return p;
}

fs::path QRB::ProjectName() const {
    return project_path_.empty() ? fs::path() : project_path_.stem();
}

bool QRB::ProjectName(const fs::path& name) {
    fs::path folder;
    if (name.has_parent_path())
        folder = name.parent_path();
    else if (project_path_.has_parent_path())
        folder = project_path_.parent_path();
    else
        folder = cfile::document_save_dir();
    std::string file = name.filename().string();
    // A blank name would save the project as the hidden file ".qrb" in that folder.
    if (!cfile::SanitizeName(file, false) || file.empty()) return false;
    project_path_ = folder / file;
    changed_ = true;
    return true;
}

bool QRB::Exists(const fs::path& relative, const fs::path* second) const {
    fs::path p = work_dir_ / relative;
    if (second) p /= *second;
    std::error_code ec;
    return fs::exists(p, ec);
}

bool QRB::_exists(const fs::path& path) const {
    std::error_code ec;
    return fs::exists(path, ec);
}

void QRB::SetPath(std::string folder) {
    dir_switch_.reset();
    try {
        dir_switch_ = std::make_unique<change_directory>(fs::path(folder));
    } catch (const fs::filesystem_error& e) {
        Rethrow(e);
    }
}

std::string QRB::PopPath() {
    if (!dir_switch_) return {};
    std::string current = CurrentFolder().string();
    dir_switch_.reset();
    return current;
}

fs::path QRB::DeletePrefixDir(const fs::path& prefix, const fs::path& path) {
    auto p = prefix.begin();
    auto q = path.begin();
    while (p != prefix.end() && q != path.end() && *p == *q) {
        ++p;
        ++q;
    }
    fs::path rest;
    for (; q != path.end(); ++q) rest /= *q;
    return rest;
}

bool QRB::FixName(fs::path& path, CopyBehaviour behaviour) const {
    return cfile::FixName(path, this, behaviour);
}

fs::path QRB::ORLOCopyFile(const fs::path& source, const fs::path& target, CopyBehaviour behaviour,
                           bool move) {
    try {
        fs::path copy = cfile::copy_file(source, target, nullptr, behaviour, move, false);
        if (!copy.empty()) cfile::chmod(copy, 128);
        return copy;
    } catch (const fs::filesystem_error& e) {
        Rethrow(e);
    }
}

bool QRB::is_gps(const fs::path& path) {
    return ExtensionIn(path, {"gps", "gp2"});
}
bool QRB::is_qrb(const fs::path& path) {
    return ExtensionIn(path, {"qrb"});
}
bool QRB::is_dt(const fs::path& path) {
    return ExtensionIn(path, {"dt1", "dt2"});
}
bool QRB::is_hd(const fs::path& path) {
    return ExtensionIn(path, {"hd", "hd2"});
}
bool QRB::is_jql(const fs::path& path) {
    return ExtensionIn(path, {"jql"});
}

bool QRB::is_gpr(const fs::path& path) {
    return is_hd(path) || is_dt(path) || is_gps(path) || ExtensionIn(path, {"top", "xyz", "ini"});
}

bool QRB::is_lineset(const fs::path& path) {
    return FolderHolds(path, [](const fs::path& p) { return is_hd(p); });
}

bool QRB::IsLegacyGrid(fs::path folder, fs::path* grid_file) {
    return FolderHolds(
        folder, [](const fs::path& p) { return is_jql(p); }, grid_file);
}

CollectionType QRB::Type(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return COLLECTION_NONE;
    return IsLegacyGrid(path) ? COLLECTION_GRID : COLLECTION_LINESET;
}

}  // namespace Orlo
