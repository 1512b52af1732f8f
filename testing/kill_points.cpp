/*
 * Forks a child to run a save and ends it with SIGKILL, either from inside the save or from the
 * parent after a delay. That signal cannot be caught, so the child runs no destructors and flushes
 * no buffers; the parent waits for its end before returning.
 */
#include "testing/kill_points.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "utils/files/saves/save_seams.h"

namespace Orlo::Testing {

bool KilledAtGroupRename(const std::function<void()>& save, std::size_t member) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        // The child is a copy of this thread alone, so the hook installed here is the one its save sees.
        const CScopedGroupRenameHook hook([member](std::size_t i) {
            if (i == member) ::raise(SIGKILL);
        });
        save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A save that never reaches `member` exits normally and gives false, as a failed fork does.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

void KilledAfter(const std::function<void()>& save, std::chrono::microseconds delay, bool repeat) {
    const pid_t child = ::fork();
    if (child < 0) return;
    if (child == 0) {
        // With `repeat` only the kill ends this loop; without it, a short save may finish before
        // the delay is over.
        do save();
        while (repeat);
        ::_exit(0);
    }
    std::this_thread::sleep_for(delay);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

std::chrono::microseconds TimeOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace Orlo::Testing
