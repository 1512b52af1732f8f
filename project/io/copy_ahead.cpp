// The copy runner: one worker thread, one mutex and one condition variable shared with the caller.

#include "project/io/copy_ahead.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace Orlo {

CopyAhead::CopyAhead(std::size_t depth) : depth_(depth) {}

CopyAhead::~CopyAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
    // The worker is gone: what its jobs wrote is seen here, and nothing else writes any more.
    for (const std::unique_ptr<Job>& job : jobs_) Undo(*job);
}

bool CopyAhead::HasRoom() const {
    const std::lock_guard lock(mutex_);
    return jobs_.size() <= depth_;
}

void CopyAhead::Push(Step copy, Step undo) {
    auto job = std::make_unique<Job>();
    job->copy = std::move(copy);
    job->undo = std::move(undo);
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
}

void CopyAhead::Take() {
    std::unique_ptr<Job> job;
    {
        std::unique_lock lock(mutex_);
        if (jobs_.empty()) throw std::logic_error("CopyAhead::Take without a job");
        changed_.wait(lock, [this] { return jobs_.front()->done; });
        job = std::move(jobs_.front());
        jobs_.pop_front();
        --next_;
    }
    if (job->error) {
        Undo(*job);
        std::rethrow_exception(job->error);
    }
}

void CopyAhead::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || next_ < jobs_.size(); });
        if (stopping_) return;
        // The caller takes only finished jobs, so this one stays where it is while it runs.
        Job& job = *jobs_[next_++];
        lock.unlock();
        std::exception_ptr error;
        try {
            if (job.copy) job.copy();
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        job.error = std::move(error);
        job.done = true;
        changed_.notify_all();
    }
}

void CopyAhead::Undo(Job& job) noexcept {
    try {
        if (job.undo) job.undo();
    } catch (...) {
        // Undoing is the last thing a failed or cancelled copy does: nothing is left to tell.
    }
}

void RemoveCopies(const fs::path& base, const std::vector<fs::path>& files) noexcept {
    try {
        const auto below = [&base](const fs::path& path) {
            const fs::path relative = path.lexically_relative(base);
            return !relative.empty() && relative != "." && *relative.begin() != "..";
        };
        for (const fs::path& file : files) {
            if (!below(file)) continue;
            std::error_code ec;
            fs::remove(file, ec);
            // Folders the copy made on the way, as long as nothing else is in them; never `base` itself.
            for (fs::path folder = file.parent_path(); below(folder); folder = folder.parent_path())
                if (!fs::remove(folder, ec) || ec) break;
        }
    } catch (...) {
        // Only allocation can throw here; what is left stays.
    }
}

}  // namespace Orlo
