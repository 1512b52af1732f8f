/*
 * Creates, opens, hands out and renames projects through two maps. One files shared projects under
 * their path, the other holds a copied observer record for each watch on an object string, which
 * is a path with up to two further parts. Creating demands an unwatched path and adds the watch
 * last, while opening adds the watch first and takes it back if the open fails. Dropping removes
 * the watch, and deleting removes the project entry as well. Observers are told apart by id alone,
 * and their notices go out in Pump, to the observer passed in.
 */
#include "project/project_buffer.h"

#include <filesystem>
#include <system_error>

#include "project/project.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

constexpr const char* kSource = "project_buffer";

// A null pointer and an empty string both count as a part left out.
bool Given(const char* text) {
    return text && *text;
}

}  // namespace

// Clearing gives up the buffer's shares only; a project whose pointer is still held elsewhere
// lives on.
ProjectBuffer::~ProjectBuffer() {
    watches_.clear();
    projects_.clear();
}

// Joins the parts with slashes and stops at the first gap after the first part: "p", "m", "x"
// gives "p/m/x", but "p", "", "x" gives just "p".
std::string ProjectBuffer::BuildObjectString(const char* first, const char* second, const char* third) {
    std::string object = Given(first) ? first : "";
    if (Given(second)) {
        object += "/";
        object += second;
        if (Given(third)) {
            object += "/";
            object += third;
        }
    }
    return object;
}

std::string ProjectBuffer::Normalised(const std::string& path) {
    return QRB::MakeProjectPath(path, fs::path()).string();
}

// Adds a copy of the observer's record under the joined key, used as passed, so callers normalise
// the path themselves. Returns false, changing nothing, when the same id already watches that key.
// An observer without a record counts as id 0.
bool ProjectBuffer::RegisterObserver(IProjectObserver& observer, const char* first, const char* second,
                                     const char* third) {
    const std::string key = BuildObjectString(first, second, third);
    const SAppInfo* info = observer.ObserverId();
    const int id = info ? info->id : 0;
    const auto [begin, end] = watches_.equal_range(key);
    for (auto it = begin; it != end; ++it)
        if (it->second.id == id) return false;
    // The hint puts the new watch after those already under this key, so equal keys stay in order
    // of registration.
    watches_.emplace_hint(end, key, info ? *info : SAppInfo{});
    return true;
}

// Removes this observer's watch and tells whether the key is now unwatched. With ids 4 and 7 on
// one key, removing 4 returns false and removing 7 then returns true. It is also true when there
// was no watch at all.
bool ProjectBuffer::UnregisterObserver(IProjectObserver& observer, const char* first, const char* second,
                                       const char* third) {
    const std::string normalised = Given(first) ? Normalised(first) : std::string();
    const std::string key = BuildObjectString(normalised.c_str(), second, third);
    const SAppInfo* info = observer.ObserverId();
    const int id = info ? info->id : 0;
    bool alone = true;
    auto [it, end] = watches_.equal_range(key);
    while (it != end) {
        if (it->second.id == id) {
            it = watches_.erase(it);
        } else {
            alone = false;
            ++it;
        }
    }
    return alone;
}

std::shared_ptr<Project> ProjectBuffer::CreateProject(IProjectObserver& observer, const std::string& path,
                                                      MessengerPtr messenger, const std::string& version,
                                                      bool inMemory, const char* globalDefaults,
                                                      const char* password) {
    const std::string key = Normalised(path);
    // A watch by the calling observer itself blocks the creation too.
    if (FindObserverByObject(key))
        throw CError(-1600, "Could not create new project - already exists", 3, kSource);
    // Made before the map is touched, so a constructor that throws leaves the buffered project and
    // its folder as they were.
    auto project = std::make_shared<Project>(observer, inMemory, std::move(messenger));
    std::shared_ptr<Project>& entry = projects_[key];
    // A buffered project under the same name nobody watches gives up the current folder while the new
    // one is made, and gets it back if that fails.
    std::string heldFolder;
    // This copy keeps the earlier project alive to the end of the call, so its folder can still be
    // restored.
    const std::shared_ptr<Project> previous = entry;
    if (previous) heldFolder = previous->PopPath();
    bool created = false;
    try {
        created = project->Create(key, observer.AppName(), version, globalDefaults, password);
    } catch (...) {
        if (previous) previous->SetPath(heldFolder);
        throw;
    }
    if (!created) {
        if (previous) previous->SetPath(heldFolder);
        throw CError(-1600, "Could not create new project.", 5, kSource);
    }
    projects_[project->ProjectPath().string()] = project;
    // Registered only after success, so a failed creation leaves no watch.
    RegisterObserver(observer, key.c_str(), nullptr, nullptr);
    return project;
}

std::shared_ptr<Project> ProjectBuffer::OpenProject(IProjectObserver& observer, const std::string& path,
                                                    MessengerPtr messenger, const std::string& version,
                                                    bool inMemory, const char* globalDefaults,
                                                    const char* password) {
    if (!RegisterObserver(observer, path.c_str(), nullptr, nullptr)) return {};
    // A failed open leaves no watch behind, or every later try of this observer would get an empty
    // pointer without a word.
    const SAppInfo* info = observer.ObserverId();
    const int id = info ? info->id : 0;
    auto dropWatch = [&] {
        // Looks under the path exactly as given, the same string the registration above used.
        auto [it, end] = watches_.equal_range(path);
        for (; it != end; ++it)
            if (it->second.id == id) {
                // Erasing invalidates the iterator, so the search ends here; an id has at most one
                // watch per key.
                watches_.erase(it);
                return;
            }
    };
    std::shared_ptr<Project> project;
    bool opened = false;
    try {
        project = std::make_shared<Project>(observer, inMemory, std::move(messenger));
        opened = project->Open(path, observer.AppName(), version, globalDefaults, password);
    } catch (const CError& e) {
        dropWatch();
        // The original code survives only in the text: an inner error 7 from "project" ends in
        // "Err No: 7 in file project", while the new error carries -1600.
        throw CError(-1600,
                     "Could not open project: " + std::string(e.what()) + " Err No: " +
                         std::to_string(e.Code()) + " in file " + (e.Source() ? e.Source() : ""),
                     5, kSource);
    } catch (...) {
        dropWatch();
        throw;
    }
    // A project that could not be connected is no open project: reporting it as one would hand the
    // program a half-made project.
    if (!opened) {
        dropWatch();
        throw CError(
            -1600, "Could not open project: " + path + " could not be opened. Err No: -1600 in file project",
            5, kSource);
    }
    projects_[project->ProjectPath().string()] = project;
    return project;
}

std::shared_ptr<Project> ProjectBuffer::GetProject(IProjectObserver& observer, const std::string& path) {
    const std::string key = Normalised(path);
    if (!RegisterObserver(observer, key.c_str(), nullptr, nullptr) || projects_.empty()) return {};
    const auto found = projects_.find(key);
    if (found == projects_.end()) return {};
    // The pointer is moved out and the key stays with an empty entry, so the buffer no longer
    // keeps this project alive.
    return std::exchange(found->second, nullptr);
}

bool ProjectBuffer::DropProject(IProjectObserver& observer, const std::shared_ptr<Project>& project) {
    if (!project) return true;
    const std::string key = project->ProjectPath().string();
    return UnregisterObserver(observer, key.c_str(), nullptr, nullptr);
}

// The entry goes even if others still watch the project; their watches stay.
void ProjectBuffer::DeleteProject(IProjectObserver& observer, const std::shared_ptr<Project>& project) {
    if (!project) return;
    const std::string key = Normalised(project->ProjectPath().string());
    UnregisterObserver(observer, key.c_str(), nullptr, nullptr);
    projects_.erase(key);
}

// The new name replaces the last part given: "p" and "m" renamed to "n" gives "p/n". It goes ahead
// only if no other observer watches the old key.
bool ProjectBuffer::RenameObject(IProjectObserver& observer, const std::string& newName, const char* first,
                                 const char* second, const char* third) {
    if (!UnregisterObserver(observer, first, second, third)) return false;
    if (third) return RegisterObserver(observer, first, second, newName.c_str());
    if (second) return RegisterObserver(observer, first, newName.c_str(), nullptr);
    if (!RegisterObserver(observer, newName.c_str(), nullptr, nullptr)) return false;
    // A project saved under a new name is filed under it too: an entry left under the old name would
    // keep the project, its work folder and the current folder it holds alive until the program ends.
    if (Given(first)) {
        const auto filed = projects_.find(Normalised(first));
        const std::string renamed = Normalised(newName);
        // A project already filed under the new name is never overwritten.
        if (filed != projects_.end() && filed->first != renamed && projects_.count(renamed) == 0) {
            std::shared_ptr<Project> project = std::move(filed->second);
            projects_.erase(filed);
            projects_.emplace(renamed, std::move(project));
        }
    }
    return true;
}

// Matches the whole key exactly. The pointer leads into the map and is valid until that watch is
// removed.
const SAppInfo* ProjectBuffer::FindObserverByObject(const std::string& object) const {
    const auto found = watches_.find(object);
    return found == watches_.end() ? nullptr : &found->second;
}

bool ProjectBuffer::IsWatched(const std::string& object) const {
    for (const auto& [key, info] : watches_) {
        if (object.compare(0, key.size(), key) != 0) continue;
        // The slash test keeps siblings apart: key "a/p" covers "a/p/x" but not "a/pq".
        if (object.size() == key.size() || object[key.size()] == '/') return true;
    }
    std::error_code ec;
    // Without a watch, anything on disk counts, even a link whose target is gone.
    return fs::exists(fs::symlink_status(object, ec)) && !ec;
}

// Walks the watches in key order and acts on the kind copied at registration. A callback must not
// remove the watch being delivered, as the loop still stands on it.
bool ProjectBuffer::Pump(IProjectObserver& observer) {
    const SAppInfo* info = observer.ObserverId();
    const int id = info ? info->id : 0;
    for (const auto& [key, watch] : watches_) {
        if (watch.id != id) continue;
        switch (watch.kind) {
            case 0:
                observer.OnBufferMessageB(nullptr);
                break;
            case 1:
                observer.OnBufferMessageA(nullptr);
                break;
            case 2:
                observer.OnBufferMessageA(key.c_str());
                break;
            case 3:
                observer.OnBufferMessageB(key.c_str());
                break;
            default:
                break;
        }
    }
    return false;
}

bool ProjectBuffer::_exists(const fs::path& path) const {
    return FindObserverByObject(path.string()) != nullptr;
}

}  // namespace Orlo
