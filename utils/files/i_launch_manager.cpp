// The shared part of the launch manager: starting programs with an argument vector and finding the
// program associated with a file type.

#include "utils/files/i_launch_manager.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/tokenizer.hpp>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "utils/core/orlo_error.h"

extern char** environ;

namespace Orlo {

namespace {

const char kSource[] = "i_launch_manager";

std::vector<char*> ArgvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return argv;
}

// The program as execvp would find it: a name with a slash as given, otherwise the first executable
// file of PATH ("/bin:/usr/bin" without one). 0, or ENOENT / EACCES as execvp would report.
int ResolveOnPath(const std::string& program, std::string& path) {
    if (program.empty()) return ENOENT;
    if (program.find('/') != std::string::npos) {
        path = program;
        return 0;
    }
    const char* variable = std::getenv("PATH");
    const std::string dirs = variable ? variable : "/bin:/usr/bin";
    int error = ENOENT;
    for (std::size_t begin = 0;;) {
        const std::size_t end = dirs.find(':', begin);
        std::string dir = dirs.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                path = std::move(candidate);
                return 0;
            }
            error = EACCES;
        }
        if (end == std::string::npos) return error;
        begin = end + 1;
    }
}

// Starts the program as a grandchild through a child that ends at once (a double fork): the program
// belongs to init from then on, so nothing of this process has to wait for it and it never lingers as
// a zombie, and no thread outlives the call. Everything is allocated before the fork; the children
// only fork, exec, write and exit. 0, or the errno of the fork or exec that failed.
int StartDetached(const std::string& path, const std::vector<char*>& argv) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            ::execve(path.c_str(), argv.data(), environ);
            const int error = errno;
            (void)!::write(fds[1], &error, sizeof error);
            ::_exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            (void)!::write(fds[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    const int forkError = child < 0 ? errno : 0;
    ::close(fds[1]);
    // The pipe closes unread when the program has been executed (close-on-exec) and holds the errno
    // when it could not be.
    int error = 0;
    ssize_t n = 0;
    if (child > 0) {
        while ((n = ::read(fds[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
    }
    ::close(fds[0]);
    if (child < 0) return forkError;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

// Runs a helper and returns the first line of its output; empty when it cannot run or fails.
std::string FirstLineOf(std::vector<std::string> args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = ArgvOf(args);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fds[0]);
    int status = 0;
    if (rc != 0 || ::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    out = out.substr(0, out.find('\n'));
    return out;
}

}  // namespace

std::string ILaunchManager::Quote(const std::string& text) {
    return std::string(1, '"').append(text).append(1, '"');
}

std::vector<std::string> ILaunchManager::SplitArguments(const std::string& arguments) {
    std::vector<std::string> out;
    if (arguments.empty()) return out;
    const boost::escaped_list_separator<char> separator('`', ' ', '"');
    const boost::tokenizer<boost::escaped_list_separator<char>> tokens(arguments, separator);
    try {
        for (const auto& t : tokens) out.push_back(t);
    } catch (const boost::escaped_list_error& e) {
        throw CError(-1, e.what(), 5, kSource);
    }
    return out;
}

std::string ILaunchManager::JoinArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) text += ' ';
        text += '"';
        for (const char c : arguments[i]) {
            if (c == '`' || c == '"') text += '`';
            if (c == '\n') {
                text += "`n";
                continue;
            }
            text += c;
        }
        text += '"';
    }
    return text;
}

bool ILaunchManager::LaunchApp(const std::string& program, const std::string& arguments) {
    return launch_app(program, arguments, false, false);
}

bool ILaunchManager::launch_app(const std::string& program, const std::string& arguments, bool, bool) {
    // Each argument reaches the program exactly as split: no quoting, no shell, nothing re-parsed.
    std::vector<std::string> args = SplitArguments(arguments);
    args.insert(args.begin(), program);
    std::vector<char*> argv = ArgvOf(args);
    std::string path;
    if (const int missing = ResolveOnPath(program, path))
        throw CError(missing - 1600, "Failed to launch child process: " + program, 5, kSource);
    if (const int failed = StartDetached(path, argv))
        throw CError(failed - 1600, "Failed to launch child process: " + program, 5, kSource);
    return true;
}

std::string ILaunchManager::AssociatedApp(const std::string& file) {
    const std::string type = FirstLineOf({"xdg-mime", "query", "filetype", file});
    if (type.empty()) return {};
    return FirstLineOf({"xdg-mime", "query", "default", type});
}

bool ILaunchManager::LaunchAssociatedApp(const std::string& file) {
    if (AssociatedApp(file).empty()) return false;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    return LaunchApp("xdg-open", JoinArguments({ec ? file : absolute.string()}));
}

}  // namespace Orlo
