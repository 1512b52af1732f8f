#include "testing/started_programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace Orlo::Testing {
namespace {

constexpr const char* kOwners = "ORLO_TEST_OWNERS";

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(fd);
    return text;
}

/// What /proc says of a process: its state letter, parent and start (clock ticks since boot).
struct SProcess {
    char state = '?';
    pid_t parent = 0;
    std::uint64_t start = 0;
};

std::optional<SProcess> ProcessOf(pid_t pid) {
    const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may hold anything, parentheses too.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    SProcess process;
    std::size_t at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        while (at < stat.size() && stat[at] == ' ') ++at;
        const std::size_t end = stat.find(' ', at);
        const std::string_view value(stat.data() + at, (end == std::string::npos ? stat.size() : end) - at);
        if (value.empty()) return std::nullopt;
        if (field == 3) process.state = value.front();
        if (field == 4)
            process.parent = static_cast<pid_t>(std::strtol(std::string(value).c_str(), nullptr, 10));
        if (field == 22) process.start = std::strtoull(std::string(value).c_str(), nullptr, 10);
        at = end == std::string::npos ? stat.size() : end;
    }
    return process;
}

/// True when the process's environment, as it was started, carries this process's mark.
bool CarriesOurMark(pid_t pid) {
    const std::string environment = ReadSmallFile("/proc/" + std::to_string(pid) + "/environ");
    const std::string prefix = std::string(kOwners) + "=";
    const std::string_view mark = OwnMark();
    for (std::size_t at = 0; at < environment.size();) {
        std::size_t end = environment.find('\0', at);
        if (end == std::string::npos) end = environment.size();
        const std::string_view entry(environment.data() + at, end - at);
        if (entry.substr(0, prefix.size()) == prefix) {
            std::string_view owners = entry.substr(prefix.size());
            while (!owners.empty()) {
                const std::size_t space = owners.find(' ');
                if (owners.substr(0, space) == mark) return true;
                if (space == std::string_view::npos) break;
                owners.remove_prefix(space + 1);
            }
        }
        at = end + 1;
    }
    return false;
}

std::uint64_t TicksSinceBoot() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const auto ticks = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    return static_cast<std::uint64_t>(now.tv_sec) * ticks +
           static_cast<std::uint64_t>(now.tv_nsec) * ticks / 1000000000u;
}

/// The processes started at `since` or later that are this process's children or carry its mark, with
/// what /proc says of each; zombies among them too when `zombies`.
std::vector<std::pair<pid_t, SProcess>> Started(std::uint64_t since, bool zombies) {
    std::vector<std::pair<pid_t, SProcess>> found;
    const pid_t self = ::getpid();
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (number <= 0 || *end != '\0' || number == self) continue;
        const auto pid = static_cast<pid_t>(number);
        const std::optional<SProcess> process = ProcessOf(pid);
        if (!process || process->start < since) continue;
        if (process->state == 'Z' && !(zombies && process->parent == self)) continue;
        if (process->parent == self || CarriesOurMark(pid)) found.emplace_back(pid, *process);
    }
    ::closedir(proc);
    return found;
}

// Every program this process starts carries the mark from the start, before any test runs.
const bool kMarked = [] {
    std::string owners;
    if (const char* inherited = std::getenv(kOwners)) owners = std::string(inherited) + " ";
    owners += OwnMark();
    return ::setenv(kOwners, owners.c_str(), 1) == 0;
}();

}  // namespace

const char* OwnMark() {
    static const std::string mark = [] {
        const std::optional<SProcess> self = ProcessOf(::getpid());
        return std::to_string(::getpid()) + "." + std::to_string(self ? self->start : 0);
    }();
    return mark.c_str();
}

CStartedPrograms::CStartedPrograms() {
    (void)kMarked;
    // One tick back: a process started in the same tick as the guard counts as started after it.
    const std::uint64_t now = TicksSinceBoot();
    since_ = now > 0 ? now - 1 : 0;
}

CStartedPrograms::~CStartedPrograms() {
    EndAll();
}

std::vector<pid_t> CStartedPrograms::Running() const {
    std::vector<pid_t> running;
    for (const auto& [pid, process] : Started(since_, false)) running.push_back(pid);
    return running;
}

int CStartedPrograms::EndAll() {
    int ended = 0;
    const pid_t self = ::getpid();
    // A program killed may have started another just before: a few rounds find those too.
    for (int round = 0; round < 5; ++round) {
        const auto started = Started(since_, true);
        if (started.empty()) break;
        for (const auto& [pid, process] : started) ::kill(pid, SIGKILL);
        for (const auto& [pid, process] : started) {
            if (process.state != 'Z') ++ended;
            if (process.parent == self) {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                continue;
            }
            // Another's child: gone once its parent, or init after the parent's death, has reaped it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (;;) {
                const std::optional<SProcess> now = ProcessOf(pid);
                if (!now || now->start != process.start) break;
                if (std::chrono::steady_clock::now() > deadline) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    return ended;
}

}  // namespace Orlo::Testing
