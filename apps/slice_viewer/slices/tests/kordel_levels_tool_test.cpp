// The level tool over a generated grid: two runs share the cache, a damaged or stale cache file is made
// again, caching off writes nothing, and a trace file named outside the grid folder is refused.
#include <gtest/gtest.h>

#include <set>

#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "testing/child_process.h"
#include "testing/test_paths.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

// Runs the tool as a separate process, so whatever one run passes to the next goes through the
// files on disk. Extra arguments follow the fixed ones.
Orlo::Testing::SProgramRun RunLevels(const fs::path& grid, std::vector<std::string> more = {}) {
    std::vector<std::string> argv = {(Orlo::Testing::ProgramDir() / "kordel_levels").string(), "--grid",
                                     grid.string(), "--level", "7"};
    argv.insert(argv.end(), more.begin(), more.end());
    return Orlo::Testing::RunProgram(argv);
}

// Trailing newlines are skipped first, so "a\nsteps 0\n" gives "steps 0"; text that is empty or
// only newlines gives an empty string.
std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The runs build on each other: each change is made to a cache that the run before it has filled,
// so a step count other than 0 can be put down to that change.
TEST(KordelLevelsTool, SecondRunComputesNothingUntilACacheFileOrTraceFileChanges) {
    Orlo::Testing::ScratchDir dir("kordel-tool");
    const fs::path grid = WriteGrid(dir.path(), CrossedGrid());
    const Orlo::Testing::SProgramRun first = RunLevels(grid);
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_NE(LastLine(first.out), "steps 0");
    const fs::path slice = dir / "temp" / "g-0-X-0[Slice].tmp";
    ASSERT_TRUE(fs::exists(slice));
    // X0 level 7 is its reduced traces by its slices, two bytes each.
    const size_t x = first.out.find("X0 level 7: ");
    // Must stop the test here, because x is used as an offset into the text below.
    ASSERT_NE(x, std::string::npos);
    int traces = 0, slices = 0;
    ASSERT_EQ(std::sscanf(first.out.c_str() + x, "X0 level 7: %d x %d", &traces, &slices), 2);
    EXPECT_EQ(fs::file_size(slice), uintmax_t(traces * slices * 2));
    EXPECT_EQ(fs::file_size(dir / "temp" / "g-0-Y-1[Migr].tmp"), uintmax_t(41 * 192 * 2));
    EXPECT_EQ(LastLine(RunLevels(grid).out), "steps 0");
    // One byte short is enough for the file not to be reused, and this run also makes the cache
    // whole again before the next change.
    fs::resize_file(slice, fs::file_size(slice) - 1);
    EXPECT_EQ(LastLine(RunLevels(grid).out), "steps 4");
    // Only the modification time moves, the contents stay the same, so this shows that the time
    // alone makes cached levels stale.
    fs::last_write_time(dir / "Y0F0.DT1", fs::last_write_time(dir / "Y0F0.DT1") + std::chrono::seconds(3));
    const Orlo::Testing::SProgramRun touched = RunLevels(grid);
    EXPECT_NE(LastLine(touched.out), "steps 0");
    EXPECT_EQ(LastLine(RunLevels(grid).out), "steps 0");
}

TEST(KordelLevelsTool, CachingOffWritesNothingAndAnOutsideNameIsRefused) {
    Orlo::Testing::ScratchDir dir("kordel-tool");
    const fs::path grid = WriteGrid(dir.path(), CrossedGrid());
    const Orlo::Testing::SProgramRun off = RunLevels(grid, {"--temp-files", "0"});
    ASSERT_EQ(off.status, 0);
    // The folder itself must be absent, which is stricter than finding it empty.
    EXPECT_FALSE(fs::exists(dir / "temp"));

    Orlo::Testing::ScratchDir other("kordel-tool");
    Grid g = CrossedGrid();
    // The name climbs out of the grid's folder, so the line's trace files would be looked for
    // beside it rather than in it.
    g.lines[1].name = "../x";
    const fs::path bad = WriteGrid(other.path(), g);
    const Orlo::Testing::SProgramRun refused = RunLevels(bad);
    // The exact exit status is checked, so a crash or another kind of failure does not pass for a
    // refusal.
    EXPECT_EQ(refused.status, 3);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
