#pragma once
// The project buffer: the one registry through which a program creates, opens and shares its projects,
// keyed by the project's path, with the observers that watch each object. It also judges whether a
// project path is taken, for the naming of new projects.

#include <map>
#include <memory>
#include <string>

#include "utils/core/interfaces/i_messenger.h"
#include "utils/files/orlo_file.h"

namespace Orlo {

class Project;

/// The record an observer exposes; the buffer copies it whole and reads `id` and `kind`.
struct SAppInfo {
    /// Two observers are the same observer when their ids are equal.
    int id = 0;
    /// Copied, never read by the buffer.
    int data = 0;
    /// The notice `Pump` delivers for a watch (0 to 3).
    int kind = 0;
};

/// What every application that works on projects implements and passes to the buffer.
class IProjectObserver {
public:
    virtual ~IProjectObserver() = default;
    /// The application's name, checked against the project database.
    virtual std::string AppName() const = 0;
    virtual bool OnBufferMessageA(const char* object) = 0;
    virtual bool OnBufferMessageB(const char* object) = 0;
    virtual const SAppInfo* ObserverId() const = 0;
    /// Asks the application to wake its main window; the buffer never calls it.
    virtual void Wake() = 0;
};

/// The in-process registry of open projects and of who watches them. One thread; no files or locks of
/// its own.
class ProjectBuffer : public IExists {
public:
    ProjectBuffer() = default;
    ProjectBuffer(const ProjectBuffer&) = default;
    ProjectBuffer& operator=(const ProjectBuffer&) = default;
    ~ProjectBuffer() override;

    /// A new project at the path. CError -1600 "Could not create new project - already exists" (severity
    /// 3) when an observer watches the path, "Could not create new project." (severity 5) when the
    /// project could not be made.
    std::shared_ptr<Project> CreateProject(IProjectObserver& observer, const std::string& path,
                                           MessengerPtr messenger, const std::string& version, bool inMemory,
                                           const char* globalDefaults, const char* password);
    /// The opened project; empty when this observer already watches the path. A failed open (an error,
    /// or a project that could not be connected) is reported as CError -1600 "Could not open project: "
    /// and leaves neither a watch nor a buffered project, so the observer may try again.
    std::shared_ptr<Project> OpenProject(IProjectObserver& observer, const std::string& path,
                                         MessengerPtr messenger, const std::string& version, bool inMemory,
                                         const char* globalDefaults, const char* password);
    std::shared_ptr<Project> GetProject(IProjectObserver& observer, const std::string& path);
    /// True when no other observer still watches the project; the project stays buffered.
    bool DropProject(IProjectObserver& observer, const std::shared_ptr<Project>& project);
    void DeleteProject(IProjectObserver& observer, const std::shared_ptr<Project>& project);
    bool RenameObject(IProjectObserver& observer, const std::string& newName, const char* first,
                      const char* second, const char* third);
    const SAppInfo* FindObserverByObject(const std::string& object) const;
    bool Pump(IProjectObserver& observer);
    bool Get() { return true; }
    bool _exists(const std::filesystem::path& path) const override;

    /// Buffered projects, by path; an entry may be empty.
    const std::map<std::string, std::shared_ptr<Project>>& Projects() const { return projects_; }

protected:
    bool IsWatched(const std::string& object) const;

private:
    bool RegisterObserver(IProjectObserver& observer, const char* first, const char* second,
                          const char* third);
    bool UnregisterObserver(IProjectObserver& observer, const char* first, const char* second,
                            const char* third);
    static std::string BuildObjectString(const char* first, const char* second, const char* third);
    static std::string Normalised(const std::string& path);

    std::map<std::string, std::shared_ptr<Project>> projects_;
    std::multimap<std::string, SAppInfo> watches_;
};

}  // namespace Orlo
