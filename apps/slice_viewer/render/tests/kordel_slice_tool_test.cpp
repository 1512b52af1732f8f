// The slice tool over a generated grid: it builds a slice and writes each export, every file complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <fstream>

#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "testing/child_process.h"
#include "testing/test_paths.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun RunSlice(std::vector<std::string> args) {
    std::vector<std::string> argv = {(Orlo::Testing::ProgramDir() / "kordel_slice").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Orlo::Testing::SpawnProgram(argv, -1, fds[1], devnull);
    close(fds[1]);
    close(devnull);
    ToolRun r;
    r.out = Orlo::Testing::ReadToEnd(fds[0]);
    close(fds[0]);
    r.status = Orlo::Testing::WaitForExit(pid);
    return r;
}

TEST(KordelSliceTool, WritesEachExportOfASlice) {
    Orlo::Testing::ScratchDir dir("kordel-slice-tool");
    const fs::path grid = WriteGrid(dir.path(), CrossedGrid());
    const fs::path png = dir / "s.png", grd = dir / "s.grd", csv = dir / "s.csv", hdf = dir / "s.hdf";
    const ToolRun run =
        RunSlice({"--grid", grid.string(), "--slice", "3", "--resolution", "0.1", "--png", png.string(),
                  "--grd", grd.string(), "--csv", csv.string(), "--hdf", hdf.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    int nx = 0, ny = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "slice 3: %d x %d cells", &nx, &ny), 2) << run.out;
    EXPECT_GT(nx, 30);
    EXPECT_GT(ny, 30);
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(nx, ny));
    std::ifstream in(grd);
    std::string dsaa;
    int gx = 0, gy = 0;
    in >> dsaa >> gx >> gy;
    EXPECT_EQ(dsaa, "DSAA");
    EXPECT_EQ(gx, nx);
    EXPECT_EQ(gy, ny);
    EXPECT_GT(fs::file_size(csv), std::uintmax_t(nx) * std::uintmax_t(ny) * 20);
    EXPECT_GT(fs::file_size(hdf), std::uintmax_t(nx) * std::uintmax_t(ny) * 8);

    EXPECT_EQ(RunSlice({"--grid", (dir / "none.jql").string(), "--slice", "0"}).status, 2);
    EXPECT_EQ(RunSlice({"--grid", grid.string()}).status, 1);
    EXPECT_EQ(RunSlice({"--grid", grid.string(), "--slice", "-2"}).status, 3);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
