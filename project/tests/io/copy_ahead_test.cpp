// The copy runner: jobs run in order on the worker, each is taken in order, a failed job's error comes
// at its own turn after its undo, and every job the caller did not take is undone when the runner goes.

#include "project/io/copy_ahead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

/// What the jobs did, in order; written by the worker (runs) and the caller (undos).
struct Log {
    std::mutex mutex;
    std::vector<std::string> events;
    void Add(const std::string& event) {
        const std::lock_guard lock(mutex);
        events.push_back(event);
    }
};

TEST(CopyAhead, JobsRunAndAreTakenInOrderAndWhatIsNotTakenIsUndone) {
    struct Case {
        const char* name;
        std::size_t depth;
        int failing;  // the job whose copy throws, or -1
        std::vector<std::string> events;
    };
    // Five jobs; the caller takes them one by one until one fails, and leaves the rest.
    const Case cases[] = {
        {"all taken", 2, -1, {"run 0", "run 1", "run 2", "run 3", "run 4"}},
        // The third job fails: the two before it are the caller's, the failed one and those queued
        // after it are undone; nothing beyond the look-ahead was started.
        {"third fails", 2, 2, {"run 0", "run 1", "run 2", "undo 2", "undo 3", "undo 4"}},
        {"third fails, nothing ahead", 0, 2, {"run 0", "run 1", "run 2", "undo 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        int taken = 0;
        {
            Orlo::CopyAhead ahead(c.depth);
            int next = 0;
            try {
                for (; taken < 5; ++taken) {
                    for (; next < 5 && ahead.HasRoom(); ++next)
                        ahead.Push(
                            [&log, n = next, failing = c.failing] {
                                log.Add("run " + std::to_string(n));
                                if (n == failing) throw std::runtime_error("job " + std::to_string(n));
                            },
                            [&log, n = next] { log.Add("undo " + std::to_string(n)); });
                    ahead.Take();
                }
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "job " + std::to_string(c.failing));
            }
            // Runs of jobs queued ahead may still be under way here; the runner's end waits for them.
        }
        EXPECT_EQ(taken, c.failing < 0 ? 5 : c.failing);
        std::vector<std::string> events = log.events;
        // Jobs queued ahead of a failure ran or not, depending on timing; their undo comes either way.
        std::erase_if(events, [&](const std::string& e) {
            return c.failing >= 0 && e.starts_with("run ") && std::stoi(e.substr(4)) > c.failing;
        });
        EXPECT_EQ(events, c.events);
    }
}

// The undo of a copy removes the files it lists and the folders they leave empty, never the base folder,
// a folder still holding something, or anything outside the base.
TEST(CopyAhead, RemoveCopiesTakesOnlyTheCopiesAndTheFoldersTheyLeaveEmpty) {
    const Orlo::Testing::ScratchDir dir("orlo-copy-ahead");
    const fs::path base = dir / "Survey";
    fs::create_directories(base / "LINE1" / "sub");
    fs::create_directories(base / "KEPT");
    fs::create_directories(dir / "outside");
    for (const fs::path& file :
         {dir / "outside" / "x", base / "LINE1" / "LINE1.HD", base / "LINE1" / "sub" / "notes.txt",
          base / "KEPT" / "copy.HD", base / "KEPT" / "other.HD", base / "top.txt"})
        std::ofstream(file) << "x";
    Orlo::RemoveCopies(
        base, {base / "LINE1" / "LINE1.HD", base / "LINE1" / "sub" / "notes.txt", base / "KEPT" / "copy.HD",
               base / "missing" / "gone.HD", dir / "outside" / "x"});
    EXPECT_FALSE(fs::exists(base / "LINE1"));
    EXPECT_FALSE(fs::exists(base / "KEPT" / "copy.HD"));
    EXPECT_TRUE(fs::exists(base / "KEPT" / "other.HD"));
    EXPECT_TRUE(fs::exists(base / "top.txt"));
    EXPECT_TRUE(fs::exists(dir / "outside" / "x"));
    Orlo::RemoveCopies(base, {base / "top.txt"});
    EXPECT_TRUE(fs::is_directory(base));
}

}  // namespace
