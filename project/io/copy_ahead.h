#pragma once
// Copies that run ahead of the registration: while the caller records one line, the next lines' files are
// already being copied on a thread of their own, so the disk and the database work at the same time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Orlo {

/// Runs copy jobs one at a time, in the order they were given, on one worker thread; the caller takes
/// each job in the same order. A job's copy touches files only: every path it uses is absolute, since the
/// caller may change the current folder meanwhile, and it never reaches the database or a messenger.
/// Whatever a job made and the caller did not take is removed again by the job's own undo: when its copy
/// failed, and for every job still queued when the runner goes (a cancel, an error of a line before).
class CopyAhead {
public:
    using Step = std::function<void()>;

    /// `depth`: how many jobs may wait beyond the one the caller takes next (0: none runs ahead).
    explicit CopyAhead(std::size_t depth);
    /// Jobs not started yet are not run; the running one ends; then the undo of every job not taken runs.
    ~CopyAhead();
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    /// True while one more job fits the look-ahead.
    bool HasRoom() const;
    /// Queues a job: `copy` runs on the worker, `undo` on the caller's thread for a job not taken.
    void Push(Step copy, Step undo);
    /// Waits for the oldest job to end. When its copy threw, its undo runs and the exception leaves here;
    /// otherwise what it made is the caller's from now on.
    void Take();

private:
    struct Job {
        Step copy;
        Step undo;
        bool done = false;
        std::exception_ptr error;
    };

    void Work();
    static void Undo(Job& job) noexcept;

    const std::size_t depth_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Job>> jobs_;  // oldest first, until the caller takes it
    std::size_t next_ = 0;                   // index in jobs_ of the next job the worker starts
    bool stopping_ = false;
    std::thread worker_;  // started with the first job
};

/// Removes copied files (absolute paths), then each folder they leave empty, up to `base` (kept). Never
/// fails: a copy that cannot be removed is left.
void RemoveCopies(const std::filesystem::path& base,
                  const std::vector<std::filesystem::path>& files) noexcept;

}  // namespace Orlo
