/*
 * Starts child processes for tests, passes them their descriptors and environment, and collects
 * what they print and how they end. RunProgram uses the other helpers in sequence: it spawns the
 * program with a pipe as standard output, reads that pipe to its end and only then waits for the
 * exit status. ForkHolding works differently: its child never execs, reports one line over a pipe
 * and stays paused until somebody kills it.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace Orlo::Testing {

pid_t SpawnProgram(const std::vector<std::string>& argv, int in, int out, int err,
                   const std::vector<std::string>& environment) {
    if (argv.empty()) return -1;
    // Everything the child needs is made here, before it exists.
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which must stay unchanged until posix_spawn
    // returns.
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The added entries come first: a name found twice reads as its first entry.
    std::vector<char*> env;
    for (const auto& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    int rc = 0;
    const int redirects[3][2] = {{in, STDIN_FILENO}, {out, STDOUT_FILENO}, {err, STDERR_FILENO}};
    // A negative descriptor is left out, so the child inherits that stream from this process. The
    // copy that dup2 makes does not carry O_CLOEXEC, so a pipe end made with that flag still
    // reaches the child.
    for (const auto& [from, to] : redirects)
        if (rc == 0 && from >= 0) rc = posix_spawn_file_actions_adddup2(&actions, from, to);
    pid_t pid = -1;
    if (rc == 0) rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return text;
    }
}

int WaitForExit(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child killed by a signal gives -1, not the signal's number.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SProgramRun RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& errFile) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const int err = errFile.empty() ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                                    : open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = SpawnProgram(argv, -1, fds[1], err);
    // This copy of the write end has to go before the read, otherwise ReadToEnd would never see
    // the end of the pipe.
    close(fds[1]);
    if (err >= 0) close(err);
    SProgramRun run;
    // Reading comes before waiting: a child with more output than the pipe holds blocks in write
    // and could not exit while we waited for it.
    if (pid >= 0) run.out = ReadToEnd(fds[0]);
    close(fds[0]);
    run.status = WaitForExit(pid);
    return run;
}

std::pair<pid_t, std::string> ForkHolding(const std::function<std::string()>& hold) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return {-1, {}};
    const pid_t child = fork();
    if (child == 0) {
        std::string line;
        try {
            line = hold();
        } catch (...) {
        }
        // Added even when hold threw, so that the parent's read ends with an empty line.
        line += '\n';
        (void)!write(report[1], line.data(), line.size());
        for (;;) pause();
    }
    close(report[1]);
    std::string line;
    // The child stays alive with its write end open, so the newline, not end of file, marks the
    // end of the report. If the child dies early, read returns 0 and the loop stops.
    for (char c = 0; child > 0 && read(report[0], &c, 1) == 1 && c != '\n';) line += c;
    close(report[0]);
    return {child, line};
}

}  // namespace Orlo::Testing
