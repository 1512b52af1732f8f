/*
 * Counts file opens in the watched folders through inotify. The kernel queues the notices from
 * construction on, and they are read and added up only when the count is asked for.
 */
#include "testing/paint_probe.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace Orlo::Testing {

CPaintProbe::CPaintProbe(const std::vector<std::filesystem::path>& folders)
    : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (inotify_ < 0) throw std::runtime_error("inotify_init1 failed");
    for (const auto& folder : folders) {
        if (inotify_add_watch(inotify_, folder.c_str(), IN_OPEN) < 0) {
            // The destructor does not run when a constructor throws, so the descriptor is closed
            // here.
            close(inotify_);
            throw std::runtime_error("cannot watch " + folder.string());
        }
    }
}

CPaintProbe::~CPaintProbe() {
    if (inotify_ >= 0) close(inotify_);
}

int CPaintProbe::FileOpens() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(inotify_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue makes read fail and ends the loop
        // instead of waiting.
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The folder's own listing is not a file opened.
            if ((event->mask & IN_OPEN) && !(event->mask & IN_ISDIR)) ++opens_;
            // Records vary in length: `len` counts the padded name behind the fixed part.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // A running total since construction, not since the last call.
    return opens_;
}

}  // namespace Orlo::Testing
