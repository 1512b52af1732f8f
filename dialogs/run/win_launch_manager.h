#pragma once
// Starting the viewers and asking them to save or quit: the launch manager of the programs, over
// QProcess and the message channel between the programs (platform/ipc/message_channel.h).

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "utils/files/i_launch_manager.h"

class QProcess;

namespace Orlo {

/// Starts programs with argument vectors (never through a shell or a joined command line) and keeps a
/// register of the children started to be kept, one per program string. CloseAll and SaveAll ask every
/// registered child over its channel and wait for the answers in a local event loop (user input is
/// held back meanwhile); a child that dies or closes its connection before answering ends the wait as
/// no answer, and so does a child that stays silent for the answer time-out.
///
/// A child is asked on the channel of its program's file name and its process id; the answers are 0
/// (this child refuses), 1 (this child is done) or any other number (every child is done).
class CWinLaunchManager : public ILaunchManager {
public:
    /// The names of the four messages of the quit and save handshake.
    static constexpr const char* _uwm_parent_quitting = "UWM_PARENT_QUITTING";
    static constexpr const char* _uwm_parent_saving = "UWM_PARENT_SAVING";
    static constexpr const char* _uwm_quit_response = "UWM_QUIT_RESPONSE";
    static constexpr const char* _uwm_save_response = "UWM_SAVE_RESPONSE";

    CWinLaunchManager();
    /// Asks the children to quit as CloseAll does. Children that are still running then run on: they
    /// are neither killed nor left unreaped (each is reaped when it ends, while the event loop runs).
    ~CWinLaunchManager() override;
    /// The register owns running processes: a launch manager is not copied.
    CWinLaunchManager(const CWinLaunchManager&) = delete;
    CWinLaunchManager& operator=(const CWinLaunchManager&) = delete;

    /// Starts the program without keeping it and without waiting.
    bool LaunchApp(const std::string& program, const std::string& arguments) override;
    /// Starts the program without waiting; `keep` registers it under `program`.
    bool LaunchApp(const std::string& program, const std::string& arguments, bool keep);
    /// Starts the program and waits until it ends (the keep flag has no effect).
    bool SwitchToApp(const std::string& program, const std::string& arguments, bool keep);
    bool RegisterApp(IProjectObserver* observer, const std::string& name) override;
    /// Asks every registered child to quit. True when all answered 1 and ended, or one answered with
    /// a number other than 0 and 1, or none was registered.
    bool CloseAll() override;
    /// Asks every registered child to save. True when all answered 1, or one answered with a number
    /// other than 0 and 1, or none was registered.
    bool SaveAll() override;
    bool SwitchToWindow(const std::string& name) override;

    /// The process id of the running child registered under `program`. A registered child that has
    /// ended is removed from the register, and the answer is false.
    bool GetProcessInformation(const std::string& program, std::int64_t& pid) const;
    /// Sends one message to the registered child of `program` without waiting for an answer (wparam is
    /// always this process's id); false when there is no such child or it could not be reached.
    bool PostMessageToApp(const std::string& program, const std::string& message, std::int64_t lparam);

    /// How long a silent child is waited for (10 seconds unless set).
    void SetAnswerTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

protected:
    /// Program and arguments (see ILaunchManager::SplitArguments). A registered child running under
    /// this program string gets the command line over its channel instead, and the answer is false.
    /// False when the program cannot be started.
    bool launch_app(const std::string& program, const std::string& arguments, bool keep, bool wait) override;

private:
    bool AskChildren(const char* message, bool quitting);

    mutable std::map<std::string, std::unique_ptr<QProcess>> children_;
    std::chrono::milliseconds timeout_{10000};
};

}  // namespace Orlo
