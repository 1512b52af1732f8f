// The processed line against its generated grid: the layout of a level buffer, the raw level read back
// through numpy, load failures, reversal, several files, the copies and nulls of the levels, the slice
// values against numpy, and the conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "apps/slice_viewer/slices/tests/open_grid.h"
#include "testing/numpy_compare.h"

namespace Orlo::Kordel::Testing {
namespace {

using Line = CProcessedGridLine;

TEST(KordelLevelLayout, TracesRunAlongAxisZeroWithTheirHeaders) {
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    int steps = 0;
    const ClvrDataPtr* raw = g.X(0).GetLevelCdp(Line::eRaw, steps, 0);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->view.elementSize, 2);
    EXPECT_EQ(raw->view.axes[0].first, 0);
    EXPECT_EQ(raw->view.axes[0].last, 40);
    EXPECT_EQ(raw->view.axes[0].stride, (128 + 64) * 2);
    EXPECT_EQ(raw->view.axes[1].first, -64);
    EXPECT_EQ(raw->view.axes[1].last, 127);
    EXPECT_EQ(raw->view.axes[1].stride, 2);
    // Trace 5 is one row: its header words, then its samples.
    const auto* row = static_cast<const int16_t*>(raw->view.data) + 5 * (128 + 64);
    EXPECT_EQ(row[0], 5 * 64);
    EXPECT_EQ(row[64 + 61], GridSample(GridLine{}, 0, 5, 61));
    // Levels without headers: the reduced traces along axis 0, samples (or slices) along axis 1.
    const ClvrDataPtr* reduced = g.X(0).GetLevelCdp(Line::eReduc, steps, 0);
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(reduced->view.axes[0].last + 1, g.X(0).ReducedTraceCount());
    EXPECT_EQ(reduced->view.axes[1].first, 0);
    EXPECT_EQ(reduced->view.axes[0].stride, 128 * 2);
    EXPECT_EQ(reduced->view.axes[1].stride, 2);
}

TEST(KordelProcessedLine, RawLevelIsTheDt1ReadByNumpyAndTheReversedLineRunsBackwards) {
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    ASSERT_EQ(g.mng->GetLineCount(2), 2);
    ASSERT_EQ(g.mng->GetLineCount(3), 2);
    EXPECT_FALSE(g.X(0).IsReversed());
    EXPECT_TRUE(g.Y(1).IsReversed());
    for (Line* line : {&g.X(0), &g.X(1), &g.Y(0), &g.Y(1)}) {
        SCOPED_TRACE(line->LineIndex());
        const std::string stem =
            std::string(line->LineType() == 2 ? "X" : "Y") + std::to_string(line->LineIndex());
        Orlo::Testing::NumpyStep step{"copy", "int16", 41, 128 + 64, "{}", 1};
        const auto numpy = Orlo::Testing::RunNumpyStep(step, g.dir / (stem + "F0.DT1"), true);
        int steps = 0;
        const std::string level = Bytes(line->GetLevelCdp(Line::eRaw, steps, 0));
        ASSERT_EQ(level.size(), numpy.bytes.size());
        if (!line->IsReversed()) {
            EXPECT_EQ(level, numpy.bytes);
            continue;
        }
        const size_t row = (128 + 64) * 2;
        for (size_t t = 0; t < 41; ++t)
            EXPECT_EQ(level.substr(t * row, row), numpy.bytes.substr((40 - t) * row, row)) << "trace " << t;
    }
    // The reversed line's marks are mirrored in place, trace and coordinate: the line now starts at its
    // low end (one step before it) and runs up.
    const auto& marks = g.Y(1).Positions();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_DOUBLE_EQ(marks.front().trace, 40.0);
    EXPECT_DOUBLE_EQ(marks.back().trace, 0.0);
    EXPECT_NEAR(marks.front().position.y, -0.1, 1e-9);
    EXPECT_NEAR(marks.back().position.y, 3.9, 1e-9);
    double start = 0, end = 0, cross = 0;
    g.Y(1).GetStartEndPositions(start, end, cross, false);
    EXPECT_LT(start, end);
    EXPECT_DOUBLE_EQ(cross, 4.0);
}

TEST(KordelProcessedLine, BrokenLinesGiveTheirLoadCodes) {
    struct Case {
        GridLine line;
        int code;
    };
    const Case cases[] = {
        // The second file's sequence number leaves a gap: the line lists a file it does not have.
        {With([](GridLine& l) {
             l.files = 2;
             l.sequenceGap = 1;
         }),
         2},
        {With([](GridLine& l) { l.antennaHalf = 0.0; }), 3},
        {With([](GridLine& l) { l.samples = 0; }), 4},
        {With([](GridLine& l) { l.frequency = 0.0; }), 5},
        {With([](GridLine& l) { l.interval = 0.0; }), 6},
        {With([](GridLine& l) { l.timeZero = -1.0; }), 7},
        {With([](GridLine& l) {
             l.files = 2;
             l.secondFileSamples = 64;
         }),
         8},
        {With([](GridLine& l) { l.positionsPerFile = 1; }), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Grid grid;
        grid.lines = {c.line};
        OpenGrid g(grid);
        EXPECT_EQ(g.Load(), Line::LoadErrorText(c.code));
    }
    EXPECT_EQ(Line::LoadErrorText(2), "Error Retrieving XML File Information");
    EXPECT_EQ(Line::LoadErrorText(3), "Invalid Antenna separation");
    EXPECT_EQ(Line::LoadErrorText(8),
              "Collected GPR Parameters does not match with the other File parameters");
    EXPECT_EQ(Line::LoadErrorText(9), "Error Loading Data Set");
    // A line the grid file does not have.
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    Line missing(&g.doc, g.mng.get(), g.block.get(), 0, 7, 2);
    EXPECT_EQ(missing.LoadLineInfo(g.path), 1);
    EXPECT_EQ(Line::LoadErrorText(1), "Error Retrieving XML Line Information");
}

/// The rows of a level with headers whose flags carry the skip bit, in the order the level holds them.
std::vector<int> SkipFlagged(const ClvrDataPtr* level) {
    std::vector<int> rows;
    if (!level) return rows;
    const auto* base = static_cast<const unsigned char*>(level->view.data);
    for (int t = level->view.axes[0].first; t <= level->view.axes[0].last; ++t) {
        uint32_t flags = 0;
        std::memcpy(&flags, base + ptrdiff_t(t) * level->view.axes[0].stride + kFlagsByte, sizeof flags);
        if (flags & kSkipFlag) rows.push_back(t);
    }
    return rows;
}

TEST(KordelProcessedLine, SkippedTracesStayInTheirPlaceWithTheirFlagAndAreProcessedLikeTheOthers) {
    Grid flagged = CrossedGrid();
    flagged.lines[0].skipped = {3, 7};
    flagged.lines[3].skipped = {3, 7};  // recorded backwards
    OpenGrid g(flagged);
    OpenGrid plain(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    ASSERT_EQ(plain.Load(), "");
    int steps = 0;
    // The raw level keeps every trace; the flags stand where the renderer reads them, and a reversed
    // line carries them with its rows.
    EXPECT_EQ(SkipFlagged(g.X(0).GetLevelCdp(Line::eRaw, steps, 0)), (std::vector<int>{3, 7}));
    EXPECT_EQ(SkipFlagged(g.Y(1).GetLevelCdp(Line::eRaw, steps, 0)), (std::vector<int>{33, 37}));
    EXPECT_EQ(SkipFlagged(g.X(1).GetLevelCdp(Line::eRaw, steps, 0)), std::vector<int>{});
    EXPECT_EQ(g.X(0).TraceCount(), 41);
    for (int level : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(SkipFlagged(g.X(0).GetLevelCdp(level, steps, 0)), (std::vector<int>{3, 7}));
    }
    // Nothing is left out of the reduction or the slices for the flag.
    for (auto pick : {&OpenGrid::X, &OpenGrid::Y}) {
        Line& line = (g.*pick)(pick == &OpenGrid::X ? 0 : 1);
        Line& same = (plain.*pick)(pick == &OpenGrid::X ? 0 : 1);
        EXPECT_EQ(line.ReducedTraceCount(), same.ReducedTraceCount());
        for (int level : {int(Line::eReduc), int(Line::eSlice)}) {
            SCOPED_TRACE(level);
            const std::string bytes = Bytes(line.GetLevelCdp(level, steps, 0));
            EXPECT_FALSE(bytes.empty());
            EXPECT_EQ(bytes, Bytes(same.GetLevelCdp(level, steps, 0)));
        }
    }
}

TEST(KordelProcessedLine, ShortDt1RefusesTheGridWithAMessageAndGoesOn) {
    Grid grid = CrossedGrid();
    grid.lines[2].writtenTraces = 40;
    OpenGrid g(grid);
    ASSERT_EQ(g.Load(), "");
    EXPECT_TRUE(g.mng->ReportLoadErrors());
    ASSERT_EQ(g.doc.messages.size(), 1u);
    EXPECT_EQ(
        g.doc.messages[0],
        "The number of traces [40] in DT1 file [Y0F0.DT1] does not match the number[41] in HD file. \nPlease "
        "check your HD file and try again.");
    int steps = 0;
    EXPECT_EQ(g.Y(0).GetLevelCdp(Line::eDewow, steps, 0), nullptr);
    // Asking again says nothing more: each file is reported once.
    EXPECT_TRUE(g.mng->ReportLoadErrors());
    EXPECT_EQ(g.doc.messages.size(), 1u);
    // The lines read for the check were released again.
    EXPECT_FALSE(g.X(0).IsInMemory(Line::eRaw));
    EXPECT_FALSE(g.X(1).IsInMemory(Line::eRaw));

    // Several unreadable lines (a grid whose files are all elsewhere, say) make one box for the grid,
    // however many lines are processed after the first.
    grid.lines[0].writtenTraces = 40;
    OpenGrid several(grid);
    ASSERT_EQ(several.Load(), "");
    EXPECT_TRUE(several.mng->ReportLoadErrors());
    for (Line* line : {&several.X(0), &several.X(1), &several.Y(0), &several.Y(1)})
        line->GetLevelCdp(Line::eDewow, steps, 0);
    ASSERT_EQ(several.doc.messages.size(), 1u);
    EXPECT_NE(several.doc.messages[0].find("[X0F0.DT1]"), std::string::npos) << several.doc.messages[0];
}

TEST(KordelProcessedLine, DataFileNamesStayInsideTheGridFolder) {
    Grid grid = CrossedGrid();
    grid.lines[0].name = "../x";
    OpenGrid g(grid, "grid");
    // A file of that name beside the grid folder is never read.
    Orlo::Testing::WriteFileBytes(g.dir / "x.DT1", std::string(41 * 192 * 2, '\1'));
    ASSERT_EQ(g.Load(), "");
    int steps = 0;
    EXPECT_EQ(g.X(0).GetLevelCdp(Line::eRaw, steps, 0), nullptr);
    EXPECT_TRUE(g.mng->ReportLoadErrors());
    ASSERT_FALSE(g.doc.messages.empty());
    EXPECT_NE(g.doc.messages[0].find("../x"), std::string::npos);
    EXPECT_EQ(g.X(0).GetDataFilePath(), "");
}

// The project's import puts each line's files in a folder of its own, which the grid file names with a
// backslash: the lines are read from there.
TEST(KordelProcessedLine, DataFilesInTheirLinesFoldersAreRead) {
    Grid grid = CrossedGrid();
    for (size_t k = 0; k < grid.lines.size(); ++k)
        grid.lines[k].folder = "lines\\Line" + std::to_string(k + 1);
    OpenGrid g(grid);
    ASSERT_EQ(g.Load(), "");
    int steps = 0;
    for (Line* line : {&g.X(0), &g.X(1), &g.Y(0), &g.Y(1)}) {
        const ClvrDataPtr* raw = line->GetLevelCdp(Line::eRaw, steps, 0);
        ASSERT_NE(raw, nullptr) << (g.doc.messages.empty() ? "" : g.doc.messages.front());
        const auto* row = static_cast<const int16_t*>(raw->view.data) + 5 * (128 + 64);
        EXPECT_EQ(row[0], (line->IsReversed() ? 35 : 5) * 64);
    }
    const std::filesystem::path file = g.X(1).GetDataFilePath();
    EXPECT_EQ(file.filename(), "X1F0");
    EXPECT_EQ(file.parent_path().filename(), "Line2");
    EXPECT_TRUE(g.doc.messages.empty());
}

// Data copied from Windows spells the folders and files in another case than the grid file: the line is
// read from them, and the stem its pair is named by (the PCD header, the cross-section's title) is the
// one on disk.
TEST(KordelProcessedLine, StemFollowsTheSpellingOnDisk) {
    Grid grid = CrossedGrid();
    for (size_t k = 0; k < grid.lines.size(); ++k)
        grid.lines[k].folder = "lines\\Line" + std::to_string(k + 1);
    OpenGrid g(grid);
    std::filesystem::rename(g.dir / "lines" / "Line2", g.dir / "lines" / "LINE2");
    std::filesystem::rename(g.dir / "lines" / "LINE2" / "X1F0.DT1", g.dir / "lines" / "LINE2" / "x1f0.dt1");
    ASSERT_EQ(g.Load(), "");
    int steps = 0;
    ASSERT_NE(g.X(1).GetLevelCdp(Line::eRaw, steps, 0), nullptr);
    EXPECT_EQ(std::filesystem::path(g.X(1).GetDataFilePath()), g.dir / "lines" / "LINE2" / "x1f0");
}

TEST(KordelProcessedLine, TwoFileLineKeepsTheMarksOfBothFiles) {
    Grid grid;
    grid.lines = {With([](GridLine& l) {
        l.files = 2;
        l.traces = 21;
    })};
    OpenGrid g(grid);
    ASSERT_EQ(g.Load(), "");
    Line& line = g.X(0);
    EXPECT_EQ(line.TraceCount(), 42);
    ASSERT_EQ(line.Positions().size(), 4u);
    EXPECT_DOUBLE_EQ(line.Positions()[0].trace, 0.0);
    EXPECT_DOUBLE_EQ(line.Positions()[1].trace, 20.0);
    EXPECT_DOUBLE_EQ(line.Positions()[2].trace, 21.0);
    EXPECT_DOUBLE_EQ(line.Positions()[3].trace, 41.0);
    int steps = 0;
    const std::string raw = Bytes(line.GetLevelCdp(Line::eRaw, steps, 0));
    const std::string first = Orlo::Testing::ReadFileBytes(g.dir / "X0F0.DT1");
    const std::string second = Orlo::Testing::ReadFileBytes(g.dir / "X0F1.DT1");
    EXPECT_EQ(raw, first + second);
}

TEST(KordelProcessedLine, StepsOffCopyTheRawLevelAndVelocityZeroGivesNoDepthLevels) {
    OpenGrid g(CrossedGrid());
    g.doc.ini["General/TempFiles"] = 0;
    ASSERT_EQ(g.Load(), "");
    Line& line = g.X(1);
    int steps = 0;
    const std::string raw = Bytes(line.GetLevelCdp(Line::eRaw, steps, 0));
    for (int level : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(Bytes(line.GetLevelCdp(level, steps, 0)), raw);
    }
    EXPECT_GT(steps, 0);
    g.doc.settings.process.gprVelocity = SMeasure(0.0, kMetresPerNs);
    g.mng->UpdateParameters();
    for (int level : {3, 4, 5, 6, 7}) EXPECT_EQ(line.GetLevelCdp(level, steps, 0), nullptr) << level;
    for (int level : {1, 2, 8}) EXPECT_NE(line.GetLevelCdp(level, steps, 0), nullptr) << level;
    // No resolution: no reduced levels (and nothing divided by it).
    g.doc.settings.process.gprVelocity = SMeasure(0.1, kMetresPerNs);
    g.doc.settings.process.sliceResolution = SMeasure(0.0, UNIT_TYPE::METER);
    g.mng->UpdateParameters();
    EXPECT_EQ(line.ReducedTraceCount(), 0);
    EXPECT_EQ(line.GetLevelCdp(Line::eReduc, steps, 0), nullptr);
    EXPECT_EQ(line.GetLevelCdp(Line::eSlice, steps, 0), nullptr);
}

TEST(KordelProcessedLine, SliceValuesEqualNumpyOverTheReducedLevel) {
    Grid grid;
    grid.lines = {With([](GridLine& l) { l.diffractor = true; })};
    OpenGrid g(grid);
    g.doc.settings.process.sliceOverlap = 50;
    ASSERT_EQ(g.Load(), "");
    Line& line = g.X(0);
    int steps = 0;
    const ClvrDataPtr* reducedLevel = line.GetLevelCdp(Line::eReduc, steps, 0);
    ASSERT_NE(reducedLevel, nullptr);
    const std::string reduced = Bytes(reducedLevel);
    const int traces = line.ReducedTraceCount();
    std::vector<Line::SSliceInfo> table;
    const int slices = line.GetAvailableSlices(&table);
    ASSERT_EQ(slices, 7);
    std::string windows = "[";
    for (const auto& s : table)
        windows += (windows.size() > 1 ? "," : "") + std::string("[") + GridNumber(s.time.x) + "," +
                   GridNumber(s.time.y) + "]";
    windows += "]";
    Orlo::Testing::ScratchDir scratch("kordel-numpy");
    Orlo::Testing::WriteSamples(scratch / "l6.i16", reduced.data(), reduced.size());
    const std::string params = "{\"times\": " + windows + ", \"t0\": 25, \"dt\": 0.4}";
    Orlo::Testing::NumpyStep step{"slice_means", "int16", size_t(traces), 128, params, 1};
    const auto numpy = Orlo::Testing::RunNumpyStep(step, scratch / "l6.i16", true);
    const std::string values = Bytes(line.GetLevelCdp(Line::eSlice, steps, 0));
    EXPECT_EQ(values.size(), size_t(traces * slices * 2));
    EXPECT_EQ(values, numpy.bytes);
}

TEST(KordelProcessedLine, SliceMeansTruncateTowardZero) {
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    Line& line = g.X(0);
    ASSERT_EQ(line.GetAvailableSlices(nullptr), 4);
    // Two reduced traces: 3, 4, 3, 4, ... and -3, -4, -3, -4, ...: every mean lies strictly between.
    ClvrDataPtr source{}, target{};
    ASSERT_TRUE(CdpAllocate(&source, 2, 0, 127, 0, 1, 0, 0, 1));
    CdpSwapAxes(&source, 0, 1);
    ASSERT_TRUE(CdpAllocate(&target, 2, 0, 3, 0, 1, 0, 0, 1));
    CdpSwapAxes(&target, 0, 1);
    auto* s = static_cast<int16_t*>(source.view.data);
    for (int i = 0; i < 128; ++i) {
        s[i] = int16_t(3 + i % 2);
        s[128 + i] = int16_t(-3 - i % 2);
    }
    ASSERT_TRUE(line.Slice(&source, &target));
    const auto* t = static_cast<const int16_t*>(target.view.data);
    EXPECT_EQ(std::vector<int16_t>(t, t + 8), (std::vector<int16_t>{3, 3, 3, 3, -3, -3, -3, -3}));
    CdpRelease(&source);
    CdpRelease(&target);
}

TEST(KordelProcessedLine, SliceTables) {
    struct Case {
        double thickness, end, overlap, velocity;
        int count;
    };
    const Case cases[] = {
        {0.25, 1.0, 0, 0.1, 4}, {0.025, 0.5, 0, 0.1, 19}, {0.25, 1.0, 50, 0.1, 7},
        {0.25, 1.0, 0, 0.0, 0}, {0.0, 1.0, 0, 0.1, 0},    {0.25, 1.0, 100, 0.1, 0},
    };
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.thickness) + " " + std::to_string(c.overlap));
        SProcessParams& p = g.doc.settings.process;
        p.sliceThickness = SMeasure(c.thickness, UNIT_TYPE::METER);
        p.maxSliceDepth = SMeasure(c.end, UNIT_TYPE::METER);
        p.sliceOverlap = c.overlap;
        p.gprVelocity = SMeasure(c.velocity, kMetresPerNs);
        std::vector<Line::SSliceInfo> table;
        EXPECT_EQ(g.X(0).GetAvailableSlices(&table), c.count);
        if (c.count == 4) {
            EXPECT_DOUBLE_EQ(table[3].depth.x, 0.75);
            EXPECT_DOUBLE_EQ(table[3].depth.y, 1.0);
        }
        for (const auto& s : table) EXPECT_LE(s.depth.y, c.end + 1e-12);
    }
}

TEST(KordelProcessedLine, Conversions) {
    OpenGrid g(CrossedGrid());
    ASSERT_EQ(g.Load(), "");
    const Line& line = g.X(0);
    EXPECT_DOUBLE_EQ(line.SampleIdx2Time(24.0), 0.0);
    EXPECT_DOUBLE_EQ(line.Time2SampleIdx(0.0), 24.0);
    // Depth 0 arrives after the antenna separation at the ground velocity, counted from the air wave.
    EXPECT_NEAR(line.Depth2Time(0.0, 0.1), 0.1 / 0.1 - 0.1 / 0.2997925, 1e-12);
    EXPECT_NEAR(line.Time2Depth(line.Depth2Time(0.7, 0.1), 0.1), 0.7, 1e-9);
    EXPECT_EQ(line.SampleIdx2Depth(0.0, 0.1), -1.7976931348623157e308);
    EXPECT_NEAR(line.GetMaxResolution().Meters(), 0.1, 1e-9);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
