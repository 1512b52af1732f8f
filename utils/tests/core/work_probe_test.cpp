// The paint probe counts what a paint must not do: files opened in the folders it watches (not in
// others), statements and level computations noted on its thread, with an inner probe's steps seen by
// the outer one too and nothing counted once it is gone.

#include "utils/core/work_probe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "testing/paint_probe.h"
#include "testing/scratch_dir.h"

namespace Orlo {
namespace {

TEST(PaintProbeTest, CountsOpensInTheWatchedFolderAndTheStepsNotedOnItsThread) {
    Testing::ScratchDir watched;
    Testing::ScratchDir other;
    std::ofstream(watched.path() / "line.dzt") << "x";
    std::ofstream(other.path() / "elsewhere.txt") << "x";
    Testing::CPaintProbe probe({watched.path()});
    EXPECT_EQ(probe.FileOpens(), 0);
    { std::ifstream read(watched.path() / "line.dzt"); }
    { std::ifstream read(other.path() / "elsewhere.txt"); }
    EXPECT_EQ(probe.FileOpens(), 1);

    NoteWork(EWork::kStatement);
    {
        CScopedWorkProbe inner;
        NoteWork(EWork::kLevelComputation);
        EXPECT_EQ(inner.LevelComputations(), 1);
    }
    std::thread([] { NoteWork(EWork::kStatement); }).join();
    EXPECT_EQ(probe.Statements(), 1);
    EXPECT_EQ(probe.LevelComputations(), 1);
}

TEST(PaintProbeTest, NotesWithoutAProbeAreDropped) {
    NoteWork(EWork::kStatement);
    CScopedWorkProbe probe;
    EXPECT_EQ(probe.Statements(), 0);
}

}  // namespace
}  // namespace Orlo
