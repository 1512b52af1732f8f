// The cross-section renderer over generated grids: the depth and time conversions, the skipped traces
// read once per line, the colour map and range chosen per level, pictures no larger than their area and
// a descending line mirrored.

#include "apps/slice_viewer/views/cross_section.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "apps/slice_viewer/slices/tests/open_grid.h"
#include "testing/test_paths.h"

namespace Orlo::Kordel {
namespace {

using Testing::Grid;
using Testing::GridLine;
using Testing::OpenGrid;
using Testing::With;

const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

TEST(CrossSectionDepthTime, ConvertsBetweenDepthAndTime) {
    SMeasure zero(0.0, UNIT_TYPE::METER);
    EXPECT_EQ(ConvertDepthTime(zero, SMeasure(0.1, kMetresPerNs), SMeasure(0.0)), 1);
    EXPECT_DOUBLE_EQ(zero.value, 0.0);
    EXPECT_EQ(zero.units, UNIT_TYPE::NANOSECOND);

    SMeasure ten(10.0, UNIT_TYPE::NANOSECOND);
    EXPECT_EQ(ConvertDepthTime(ten, SMeasure(0.1, kMetresPerNs), SMeasure(0.0)), 1);
    EXPECT_DOUBLE_EQ(ten.value, 0.5);
    EXPECT_EQ(ten.units, UNIT_TYPE::METER);

    // 1 ns after the air wave is still above depth zero for antennas 1 m apart.
    SMeasure early(1.0, UNIT_TYPE::NANOSECOND);
    EXPECT_EQ(ConvertDepthTime(early, SMeasure(0.1, kMetresPerNs), SMeasure(1.0)), 0);
    EXPECT_DOUBLE_EQ(early.value, 1.0);
    EXPECT_EQ(early.units, UNIT_TYPE::NANOSECOND);

    // A unit that is neither stays as it is.
    SMeasure plain(3.0, UNIT_TYPE::NONE);
    EXPECT_EQ(ConvertDepthTime(plain, SMeasure(0.1, kMetresPerNs), SMeasure(0.0)), 0);
    EXPECT_DOUBLE_EQ(plain.value, 3.0);

    EXPECT_EQ(TimeToDepth(-1, 0.1, 0), -DBL_MAX);
    // A depth and back, with the antennas apart, in centimetres and feet.
    SMeasure depth(150.0, UNIT_TYPE::CENTIMETER);
    ASSERT_EQ(ConvertDepthTime(depth, SMeasure(0.1, kMetresPerNs), SMeasure(0.5)), 1);
    EXPECT_NEAR(depth.value, DepthToTime(1.5, 0.1, 0.5) - 0.5 / kAirWaveSpeed, 1e-12);
    ASSERT_EQ(ConvertDepthTime(depth, SMeasure(0.1, kMetresPerNs), SMeasure(0.5)), 1);
    EXPECT_NEAR(depth.value, 1.5, 1e-12);
}

struct Renderer {
    explicit Renderer(const Grid& grid) : open(grid) {
        std::strcpy(open.doc.settings.view.xsColourMap.data(), "bone.cmp");
        std::strcpy(open.doc.settings.view.sliceColourMap.data(), "jet.cmp");
        open.doc.settings.view.xsSensitivity = 100;
        open.doc.settings.view.sliceSensitivity = 100;
        EXPECT_EQ(open.Load(), "");
        xs = std::make_unique<CCrossSection>(open.mng.get(), &open.doc,
                                             Orlo::Testing::ProgramDir() / "COLMAP");
    }
    OpenGrid open;
    std::unique_ptr<CCrossSection> xs;
};

Grid OneLine(const GridLine& line) {
    Grid g;
    g.lines = {line};
    return g;
}

TEST(CrossSectionRenderer, ReadsSkippedTracesOncePerLine) {
    Renderer r(OneLine(With([](GridLine& l) { l.skipped = {3, 7}; })));
    QImage image;
    std::vector<int> skipped = {99};
    const SCrossSectionWindow window{0, 41, 0, 128, 100, 100};
    ASSERT_TRUE(r.xs->DrawWindow(0, 2, CProcessedGridLine::eRaw, window, image, skipped));
    EXPECT_EQ(skipped, (std::vector<int>{3, 7}));
    ASSERT_TRUE(r.xs->DrawWindow(0, 2, CProcessedGridLine::eSecGain, window, image, skipped));
    EXPECT_EQ(skipped, (std::vector<int>{3, 7}));
    EXPECT_EQ(r.xs->SkipListReads(), 1);
    // The raw traces read for their flags alone do not stay in memory.
    r.open.X(0).DeleteData(CProcessedGridLine::eRaw);
    ASSERT_TRUE(r.xs->DrawWindow(0, 2, CProcessedGridLine::eSecGain, window, image, skipped));
    EXPECT_FALSE(r.open.X(0).IsInMemory(CProcessedGridLine::eRaw));

    // A line without flags gives an empty list in place of the last one.
    Renderer plain(OneLine(GridLine{}));
    ASSERT_TRUE(plain.xs->DrawWindow(0, 2, CProcessedGridLine::eRaw, window, image, skipped));
    EXPECT_TRUE(skipped.empty());

    // No such line: nothing drawn, the picture kept.
    const QImage before = image;
    EXPECT_FALSE(plain.xs->DrawWindow(5, 2, CProcessedGridLine::eRaw, window, image, skipped));
    EXPECT_EQ(image, before);
}

TEST(CrossSectionRenderer, ChoosesMapAndRangePerLevel) {
    struct Case {
        int level;
        bool envelope;
        const char* map;
        int minimum;
    };
    const Case cases[] = {
        {CProcessedGridLine::eReduc, false, "jet.cmp", -32767},
        {CProcessedGridLine::eReduc, true, "jet.cmp", 0},
        {CProcessedGridLine::eBgrSub, true, "bone.cmp", -32768},
        {CProcessedGridLine::eSecGain, false, "bone.cmp", -32768},
        {CProcessedGridLine::eEnvelo, true, "bone.cmp", 0},
        // Dewow data are bipolar whatever the envelope switch says.
        {CProcessedGridLine::eDewow, true, "bone.cmp", -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Renderer r(OneLine(GridLine{}));
        r.open.doc.settings.process.envelope = c.envelope;
        QImage image;
        std::vector<int> skipped;
        ASSERT_TRUE(r.xs->DrawWindow(0, 2, c.level, {0, 41, 0, 128, 50, 50}, image, skipped));
        EXPECT_EQ(std::filesystem::path(r.xs->GetColourMap().GetMapName()).filename(), c.map);
        EXPECT_EQ(r.xs->RangeMinimum(), c.minimum);
        EXPECT_EQ(r.xs->RangeMaximum(), 32767);
    }
}

TEST(CrossSectionRenderer, DrawingAgainReloadsAndRecomputesNothing) {
    Renderer r(OneLine(GridLine{}));
    QImage image;
    std::vector<int> skipped;
    const SCrossSectionWindow window{0, 41, 0, 128, 64, 64};
    ASSERT_TRUE(r.xs->DrawWindow(0, 2, CProcessedGridLine::eSecGain, window, image, skipped));
    const int loads = r.xs->MapLoads(), builds = r.xs->ColourTableBuilds();
    ASSERT_TRUE(r.xs->DrawWindow(0, 2, CProcessedGridLine::eSecGain, window, image, skipped));
    EXPECT_EQ(r.xs->MapLoads(), loads);
    EXPECT_EQ(r.xs->ColourTableBuilds(), builds);
    // A new sensitivity recomputes the colours but loads no map.
    r.open.doc.settings.view.xsSensitivity = 40;
    ASSERT_TRUE(r.xs->DrawWindow(0, 2, CProcessedGridLine::eSecGain, window, image, skipped));
    EXPECT_EQ(r.xs->MapLoads(), loads);
    EXPECT_EQ(r.xs->ColourTableBuilds(), builds + 1);
    EXPECT_EQ(r.xs->GetColourMap().Sensitivity(), 40);
    // The slice level takes the slice map.
    ASSERT_TRUE(r.xs->DrawWindow(0, 2, CProcessedGridLine::eReduc, window, image, skipped));
    EXPECT_EQ(r.xs->MapLoads(), loads + 1);
}

TEST(CrossSectionRenderer, PicturesKeepToTheAreaAndTheSamples) {
    Renderer r(OneLine(GridLine{}));
    int steps = 0;
    const ClvrDataPtr* raw = r.open.X(0).GetLevelCdp(CProcessedGridLine::eRaw, steps, 0);
    ASSERT_NE(raw, nullptr);
    const std::vector<QRgb>& colours = [] {
        static std::vector<QRgb> c(65536);
        for (int v = 0; v < 65536; ++v) c[size_t(v)] = qRgb(0, (v >> 8) & 0xFF, v & 0xFF);
        return c;
    }();
    const auto sampleColour = [&](int trace, int sample) {
        const int16_t v = Testing::GridSample(GridLine{}, 0, trace, sample);
        return colours[size_t(v + 32768)];
    };
    struct Case {
        const char* name;
        SCrossSectionWindow window;
        QSize size;
    };
    const Case cases[] = {
        // 41 traces of 128 samples in a large area: one pixel a sample, no enlargement.
        {"whole line, large area", {0, 41, 0, 128, 1200, 800}, {41, 128}},
        // A small area: no more pixels than it has.
        {"whole line, small area", {0, 41, 0, 128, 20, 30}, {20, 30}},
        {"part of the line", {10, 20, 32, 64, 1200, 800}, {10, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        CCrossSection::Paint(*raw, c.window, colours, image);
        EXPECT_EQ(image.size(), c.size);
    }
    QImage image;
    CCrossSection::Paint(*raw, {0, 41, 0, 128, 1200, 800}, colours, image);
    EXPECT_EQ(image.pixel(5, 70), sampleColour(5, 70));
    CCrossSection::Paint(*raw, {10, 20, 32, 64, 1200, 800}, colours, image);
    EXPECT_EQ(image.pixel(0, 0), sampleColour(10, 32));
    EXPECT_EQ(image.pixel(9, 31), sampleColour(19, 63));
    // Mirrored: the left edge beyond the right one.
    CCrossSection::Paint(*raw, {41, 0, 0, 128, 1200, 800}, colours, image);
    EXPECT_EQ(image.pixel(0, 70), sampleColour(40, 70));
    EXPECT_EQ(image.pixel(40, 70), sampleColour(0, 70));
    // Outside the data: white.
    CCrossSection::Paint(*raw, {-5, 5, 120, 140, 1200, 800}, colours, image);
    EXPECT_EQ(image.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(5, 0), sampleColour(0, 120));
    EXPECT_EQ(image.pixel(5, 19), 0xFFFFFFFFu);
}

TEST(CrossSectionRenderer, MapsTheRequestOntoTheLine) {
    Renderer r(OneLine(GridLine{}));
    const CProcessedGridLine& line = r.open.X(0);
    // Time zero is sample 24 (time zero 25, one-based) at 0.4 ns a sample.
    const SCrossSectionRequest whole{0, 4, 0, 40, 600, 400};
    const SCrossSectionWindow w = CCrossSection::WindowFor(whole, 0, 4, 41, line);
    EXPECT_DOUBLE_EQ(w.leftTrace, 0);
    EXPECT_DOUBLE_EQ(w.rightTrace, 41);
    EXPECT_DOUBLE_EQ(w.topSample, 24);
    EXPECT_DOUBLE_EQ(w.bottomSample, 124);
    // A descending line gives a mirrored window.
    const SCrossSectionWindow m = CCrossSection::WindowFor(whole, 4, 0, 41, line);
    EXPECT_DOUBLE_EQ(m.leftTrace, 41);
    EXPECT_DOUBLE_EQ(m.rightTrace, 0);

    QImage image;
    std::vector<int> skipped;
    ASSERT_TRUE(r.xs->DrawCrossSection(0, 2, CProcessedGridLine::eRaw, whole, image, skipped));
    EXPECT_EQ(image.size(), QSize(41, 100));
}

}  // namespace
}  // namespace Orlo::Kordel
