#pragma once
// Programs started by tests. A test process often has other threads (the processing library's pool, for
// one), so the child must run none of our code between fork and exec: an allocation there can wait
// forever on a lock that another thread held at the fork. posix_spawn sets the child up itself.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Orlo::Testing {

/// Starts the program argv[0] with the arguments argv (no shell, no search of PATH) and returns its pid,
/// or -1 when it cannot be started. in, out and err, when not -1, become the child's standard input,
/// output and error; other descriptors reach it unless they carry O_CLOEXEC, so make pipes with pipe2.
/// The child's environment is this process's with the "NAME=value" entries of `environment` added.
pid_t SpawnProgram(const std::vector<std::string>& argv, int in = -1, int out = -1, int err = -1,
                   const std::vector<std::string>& environment = {});

/// Everything that can be read from fd until its end.
std::string ReadToEnd(int fd);

/// Waits for the child pid; its exit status, or -1 when it did not exit normally or pid is -1.
int WaitForExit(pid_t pid);

/// A program run to its end: its exit status (as `WaitForExit` gives it) and what it wrote on its standard
/// output.
struct SProgramRun {
    int status = -1;
    std::string out;
};

/// Runs argv (as `SpawnProgram`) to its end. Its standard error goes to `errFile` when one is named and is
/// dropped otherwise; status -1 when it cannot be started.
SProgramRun RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& errFile = {});

/// Forks a child that runs `hold` and then waits until it is killed, for tests that need another process
/// holding something of ours (a lock, an open project); what `hold` makes to keep, it keeps in a static.
/// Runs our code after fork, so only for test programs without other threads. The child's pid (-1 when
/// the fork failed) and the line `hold` returned (empty when it threw).
std::pair<pid_t, std::string> ForkHolding(const std::function<std::string()>& hold);

}  // namespace Orlo::Testing
