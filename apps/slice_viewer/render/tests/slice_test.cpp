// The plan slice builder: the area snapped to cells, the fading and the ramps between lines for limits
// that reach or miss the neighbour, the combined grid, extreme values, and the painting of the cells.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <string>
#include <vector>

#include "apps/slice_viewer/render/slice.h"
#include "apps/slice_viewer/render/tests/slice_lines.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "testing/numpy_compare.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"

namespace {

using Orlo::Kordel::CSlice;
using Orlo::Kordel::SDRNSettings;
using Orlo::Kordel::Testing::CFakeLines;
using Orlo::Kordel::Testing::SliceSettings;

std::string MapFolder() {
    return (Orlo::Testing::ProgramDir() / "COLMAP").string();
}

/// Ten traces 0.1 m apart whose values rise by `rise` from `base`.
std::vector<int16_t> Row(int base, int rise) {
    std::vector<int16_t> row;
    for (int t = 0; t < 10; ++t) row.push_back(static_cast<int16_t>(base + rise * t));
    return row;
}

TEST(KordelSliceTest, LinesWithinTheLimitAreJoinedByRampsAndFadeOutside) {
    struct SCase {
        double limit;
        int border;
        int fadeRows;  // rows of each fade, the line's own row not counted
        bool joined;
    };
    for (const SCase c : {SCase{1.0, 5, 5, true}, SCase{0.4, 2, 2, false}}) {
        SCOPED_TRACE(c.limit);
        CFakeLines lines;
        const std::vector<int16_t> a = Row(1000, 10), b = Row(3000, -30);
        lines.Add(2, 0.0, 0.6, 0.1, {a});
        lines.Add(2, 0.0, 1.1, 0.1, {b});
        const SDRNSettings settings = SliceSettings(0, 0, 1, 2, 0.1, c.limit);
        CSlice slice(&lines, &settings, MapFolder());
        ASSERT_TRUE(slice.CalculateSliceCDP());
        ASSERT_EQ(slice.Nx(), 10);
        ASSERT_EQ(slice.Ny(), 20);
        EXPECT_EQ(slice.Border(), c.border);
        const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
        for (int x = 0; x < 10; ++x) {
            const int va = a[std::size_t(x)], vb = b[std::size_t(x)];
            EXPECT_EQ(g.At(x, 6), va);
            EXPECT_EQ(g.At(x, 11), vb);
            for (int r = 1; r <= c.fadeRows; ++r) {
                // Outside the pair each line fades to 0 over the half limit.
                EXPECT_EQ(g.At(x, 6 - r), va - r * (va / c.fadeRows)) << x << " below " << r;
                EXPECT_EQ(g.At(x, 11 + r), vb - r * (vb / c.fadeRows)) << x << " above " << r;
            }
            EXPECT_EQ(g.At(x, 6 - c.fadeRows - 1), 0);
            for (int r = 1; r < 5; ++r) {
                const int between = c.joined              ? va + r * ((vb - va) / 5)
                                    : r <= c.fadeRows     ? va - r * (va / c.fadeRows)
                                    : 5 - r <= c.fadeRows ? vb - (5 - r) * (vb / c.fadeRows)
                                                          : 0;
                EXPECT_EQ(g.At(x, 6 + r), between) << x << " row " << 6 + r;
            }
        }
        if (!c.joined) {
            EXPECT_EQ(g.At(4, 8) | g.At(4, 9), 0);
        }
        EXPECT_GT(lines.ended, 0);
    }
}

// Two lines 0.5 m apart, along either axis, over an area that starts at (0, 0) or away from it (its x
// and y origins apart), with the limit in metres, centimetres or feet: the lines' own cells hold their
// values wherever the area starts, the cells between them ramp from one to the other when the limit
// reaches across the gap and stay empty in its middle when it does not, the limit read in its unit.
TEST(KordelSliceTest, LinesOfEitherAxisOverAnyAreaJoinWithinTheLimitInItsUnit) {
    using Orlo::UNIT_TYPE;
    struct SCase {
        const char* name;
        int type;  // 2 X lines, 3 Y lines
        double x0, y0;
        Orlo::SMeasure limit;
        bool joined;
    };
    const SCase cases[] = {
        {"X lines from (0, 0), 0.6 m", 2, 0, 0, {0.6, UNIT_TYPE::METER}, true},
        {"Y lines from (0, 0), 0.6 m", 3, 0, 0, {0.6, UNIT_TYPE::METER}, true},
        {"X lines from (12, -4), 0.6 m", 2, 12, -4, {0.6, UNIT_TYPE::METER}, true},
        {"Y lines from (12, -4), 0.6 m", 3, 12, -4, {0.6, UNIT_TYPE::METER}, true},
        {"X lines from (-3, 7), 0.4 m", 2, -3, 7, {0.4, UNIT_TYPE::METER}, false},
        {"Y lines from (-3, 7), 0.4 m", 3, -3, 7, {0.4, UNIT_TYPE::METER}, false},
        {"X lines, 60 cm", 2, 0, 0, {60, UNIT_TYPE::CENTIMETER}, true},
        {"Y lines, 40 cm", 3, 0, 0, {40, UNIT_TYPE::CENTIMETER}, false},
        {"X lines, 40 cm", 2, 12, -4, {40, UNIT_TYPE::CENTIMETER}, false},
        {"Y lines, 2 ft", 3, 12, -4, {2, UNIT_TYPE::FOOT}, true},
        {"X lines, 1.5 ft", 2, 0, 0, {1.5, UNIT_TYPE::FOOT}, false},
        {"Y lines, 1.5 ft", 3, -3, 7, {1.5, UNIT_TYPE::FOOT}, false},
    };
    constexpr int kCells = 20;  // 2 m in cells of 0.1 m, both ways
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool xLines = c.type == 2;
        const double along0 = xLines ? c.x0 : c.y0, across0 = xLines ? c.y0 : c.x0;
        std::vector<int16_t> a, b;
        for (int t = 0; t < kCells; ++t) {
            a.push_back(static_cast<int16_t>(1000 + 10 * t));
            b.push_back(static_cast<int16_t>(3000 - 30 * t));
        }
        CFakeLines lines;
        lines.Add(c.type, along0, across0 + 0.6, 0.1, {a});
        lines.Add(c.type, along0, across0 + 1.1, 0.1, {b});
        SDRNSettings settings = SliceSettings(c.x0, c.y0, c.x0 + 2, c.y0 + 2, 0.1, 1);
        settings.process.interpolationLimit = c.limit;
        settings.process.xySlice = xLines ? 0 : 1;
        CSlice slice(&lines, &settings, MapFolder());
        ASSERT_TRUE(slice.CalculateSliceCDP());
        ASSERT_EQ(slice.Nx(), kCells);
        ASSERT_EQ(slice.Ny(), kCells);
        const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
        // The cell `along` the lines and `across` them.
        const auto cell = [&](int along, int across) {
            return xLines ? g.At(along, across) : g.At(across, along);
        };
        for (int t = 0; t < kCells; ++t) {
            SCOPED_TRACE(t);
            const int va = a[std::size_t(t)], vb = b[std::size_t(t)];
            EXPECT_EQ(cell(t, 6), va);
            EXPECT_EQ(cell(t, 11), vb);
            if (c.joined) {
                for (int r = 7; r < 11; ++r) {
                    EXPECT_GT(cell(t, r), std::min(va, vb)) << "row " << r;
                    EXPECT_LT(cell(t, r), std::max(va, vb)) << "row " << r;
                    EXPECT_EQ(cell(t, r) > cell(t, r - 1), vb > va) << "row " << r;
                }
            } else {
                // Each line fades out within half the limit, short of the gap's middle.
                EXPECT_EQ(cell(t, 8), 0);
                EXPECT_EQ(cell(t, 9), 0);
                EXPECT_GT(cell(t, 7), 0);
                EXPECT_GT(cell(t, 10), 0);
            }
        }
    }
}

TEST(KordelSliceTest, CellsBetweenLinesFollowScipysLinearInterpolation) {
    // Ten lines 0.5 m apart with 100 traces 0.05 m apart; cells of 0.05 m put 10 rows between two lines,
    // and the integer steps across may leave a cell up to 9 below the exact ramp.
    constexpr int kLines = 10, kTraces = 100, kRows = 10;
    CFakeLines lines;
    std::vector<double> points;
    for (int l = 0; l < kLines; ++l) {
        std::vector<int16_t> row;
        for (int t = 0; t < kTraces; ++t) {
            row.push_back(
                static_cast<int16_t>(std::lround(9000 * std::sin(t * 0.07 + l) - 3000 * std::cos(l * 0.9))));
            points.insert(points.end(), {t * 0.05, l * 0.5, double(row.back())});
        }
        lines.Add(2, 0.0, l * 0.5, 0.05, {row});
    }
    const SDRNSettings settings = SliceSettings(0, 0, kTraces * 0.05, (kLines - 1) * 0.5, 0.05, 1.0);
    CSlice slice(&lines, &settings, MapFolder());
    ASSERT_TRUE(slice.CalculateSliceCDP());
    Orlo::Testing::ScratchDir dir("kordel-griddata");
    Orlo::Testing::WriteSamples(dir.path() / "points.f64", points.data(), points.size() * sizeof(double));
    const std::string params = "{\"nx\": " + std::to_string(slice.Nx()) +
                               ", \"ny\": " + std::to_string(slice.Ny()) +
                               ", \"x0\": 0, \"y0\": 0, \"res\": 0.05}";
    const auto exact = Orlo::Testing::ValuesOf<double>(
        Orlo::Testing::RunNumpyStep({"slice_griddata_linear", "float64", points.size() / 3, 3, params, 1},
                                    dir.path() / "points.f64", true)
            .bytes);
    ASSERT_EQ(exact.size(), std::size_t(slice.Nx()) * std::size_t(slice.Ny()));
    const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
    int compared = 0;
    for (int i = 0; i < slice.Nx(); ++i)
        for (int j = 0; j < slice.Ny(); ++j) {
            const double e = exact[std::size_t(i) * std::size_t(slice.Ny()) + std::size_t(j)];
            if (std::isnan(e)) continue;
            ++compared;
            ASSERT_LE(std::fabs(e - g.At(i, j)), kRows - 1) << i << "," << j;
        }
    EXPECT_GT(compared, slice.Nx() * (slice.Ny() - 1));
}

TEST(KordelSliceTest, EachLineFillsToItsNeighboursByPlaceWithinTheLimit) {
    const std::vector<int16_t> a = Row(1000, 10), b = Row(3000, -30), c = Row(-2000, 50);
    {
        SCOPED_TRACE("lines 2 m apart at a limit of 0.75 m");
        CFakeLines lines;
        for (const double y : {0.0, 0.5, 1.0}) lines.Add(2, 0.0, y, 0.1, {a});
        for (const double y : {3.0, 3.5}) lines.Add(2, 0.0, y, 0.1, {b});
        const SDRNSettings settings = SliceSettings(0, 0, 1, 3.5, 0.1, 0.75);
        CSlice slice(&lines, &settings, MapFolder());
        ASSERT_TRUE(slice.CalculateSliceCDP());
        const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
        for (int x = 0; x < 10; ++x) {
            // The fadings reach 0.375 m either side (rows 10 to 14 and 26 to 30, their last rows keeping
            // what the integer steps leave); nothing lies between.
            for (int y = 15; y <= 25; ++y) EXPECT_EQ(g.At(x, y), 0) << x << "," << y;
            // Lines 0.5 m apart are joined.
            for (int y = 0; y <= 10; ++y) EXPECT_EQ(g.At(x, y), a[std::size_t(x)]) << x << "," << y;
            for (int y = 30; y <= 35; ++y) EXPECT_EQ(g.At(x, y), b[std::size_t(x)]) << x << "," << y;
        }
    }
    {
        SCOPED_TRACE("a short line between two full ones");
        CFakeLines lines;
        lines.Add(2, 0.0, 0.0, 0.1, {a});
        lines.Add(2, 0.0, 0.5, 0.1, {std::vector<int16_t>(b.begin(), b.begin() + 5)});
        lines.Add(2, 0.0, 1.0, 0.1, {c});
        const SDRNSettings settings = SliceSettings(0, 0, 1, 1, 0.1, 1.2);
        CSlice slice(&lines, &settings, MapFolder());
        ASSERT_TRUE(slice.CalculateSliceCDP());
        const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y <= 10; ++y) {
                const int va = a[std::size_t(x)], vb = b[std::size_t(x)], vc = c[std::size_t(x)];
                // Where the short line has no data, the outer lines are joined across it.
                const int expected = x >= 5   ? va + y * ((vc - va) / 10)
                                     : y <= 5 ? va + y * ((vb - va) / 5)
                                              : vb + (y - 5) * ((vc - vb) / 5);
                EXPECT_EQ(g.At(x, y), expected) << x << "," << y;
            }
    }
    {
        SCOPED_TRACE("a line recorded five times at one place");
        CFakeLines once, five;
        for (CFakeLines* lines : {&once, &five}) {
            lines->Add(2, 0.0, 0.5, 0.1, {a});
            for (int k = 0; k < (lines == &five ? 5 : 1); ++k) lines->Add(2, 0.0, 1.0, 0.1, {b});
            lines->Add(2, 0.0, 1.5, 0.1, {c});
        }
        const SDRNSettings settings = SliceSettings(0, 0, 1, 2, 0.1, 0.75);
        CSlice one(&once, &settings, MapFolder()), repeated(&five, &settings, MapFolder());
        ASSERT_TRUE(one.CalculateSliceCDP());
        ASSERT_TRUE(repeated.CalculateSliceCDP());
        EXPECT_EQ(one.ShownGrid()->cells, repeated.ShownGrid()->cells);
        EXPECT_EQ(one.ShownGrid()->At(3, 8), a[3] + 3 * ((b[3] - a[3]) / 5));
    }
    {
        SCOPED_TRACE("a full and a short line at one place");
        // Along the short line's stretch its values hold the place's row and start the ramp beyond it;
        // the ramp below comes from the first line listed there, which has data all along.
        CFakeLines lines;
        const std::vector<int16_t> d = Row(500, 20), shortLine(c.begin(), c.begin() + 5);
        lines.Add(2, 0.0, 0.5, 0.1, {a});
        lines.Add(2, 0.0, 1.0, 0.1, {b});
        lines.Add(2, 0.0, 1.0, 0.1, {shortLine});
        lines.Add(2, 0.0, 1.5, 0.1, {d});
        const SDRNSettings settings = SliceSettings(0, 0, 1, 2, 0.1, 0.75);
        CSlice slice(&lines, &settings, MapFolder());
        ASSERT_TRUE(slice.CalculateSliceCDP());
        const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
        for (int x = 0; x < 10; ++x) {
            const int va = a[std::size_t(x)], vb = b[std::size_t(x)], vd = d[std::size_t(x)];
            const int place = x < 5 ? c[std::size_t(x)] : vb;
            for (int y = 6; y < 10; ++y)
                EXPECT_EQ(g.At(x, y), va + (y - 5) * ((vb - va) / 5)) << x << "," << y;
            EXPECT_EQ(g.At(x, 10), place) << x;
            for (int y = 11; y < 15; ++y)
                EXPECT_EQ(g.At(x, y), place + (y - 10) * ((vd - place) / 5)) << x << "," << y;
        }
    }
}

TEST(KordelSliceTest, TheAreaIsWidenedToWholeCellsAndNeedsOne) {
    CFakeLines lines;
    lines.Add(2, 0.0, 0.5, 0.1, {Row(100, 0)});
    SDRNSettings settings = SliceSettings(0.05, 0.05, 0.95, 0.95, 0.1, 0.05);
    CSlice slice(&lines, &settings, MapFolder());
    ASSERT_TRUE(slice.CalculateSliceCDP());
    EXPECT_EQ(slice.Nx(), 10);
    EXPECT_EQ(slice.Ny(), 10);
    EXPECT_DOUBLE_EQ(slice.XMinimum(), 0.0);
    EXPECT_NEAR(slice.XMaximum(), 1.0, 1e-12);
    EXPECT_EQ(slice.Border(), 1);  // a limit below one cell still leaves a border

    settings.process.sliceResolution = Orlo::SMeasure(0.0, Orlo::UNIT_TYPE::METER);
    EXPECT_FALSE(slice.CalculateSliceCDP());
    settings = SliceSettings(1, 1, 1, 1, 0.1, 1);
    EXPECT_FALSE(slice.CalculateSliceCDP());
    Orlo::ORLOCBitmap bitmap;
    EXPECT_FALSE(slice.DrawSlice(-2, &bitmap, nullptr));
    EXPECT_EQ(bitmap.GetBitmap(), nullptr);
}

TEST(KordelSliceTest, BothDirectionsShowTheLargerValue) {
    CFakeLines lines;
    lines.Add(2, 0.0, 0.5, 0.1, {std::vector<int16_t>(10, -20)});
    lines.Add(3, 0.0, 0.5, 0.1, {std::vector<int16_t>(10, 5)});
    SDRNSettings settings = SliceSettings(0, 0, 1, 1, 0.1, 0.2);
    settings.process.xySlice = 2;
    CSlice slice(&lines, &settings, MapFolder());
    ASSERT_TRUE(slice.CalculateSliceCDP());
    const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
    EXPECT_EQ(g.At(5, 5), 5);
    EXPECT_EQ(g.At(2, 5), 0);  // X alone: -20 against the Y grid's 0
    EXPECT_EQ(g.At(5, 2), 5);
}

TEST(KordelSliceTest, ExtremeValuesRampWithoutOverflow) {
    CFakeLines lines;
    std::vector<int16_t> low(10), high(10);
    for (int t = 0; t < 10; ++t) {
        low[std::size_t(t)] = t % 2 ? -32768 : 32767;
        high[std::size_t(t)] = t % 2 ? 32767 : -32768;
    }
    lines.Add(2, 0.0, 0.2, 0.1, {low});
    lines.Add(2, 0.0, 0.7, 0.1, {high});
    const SDRNSettings settings = SliceSettings(0, 0, 1, 1, 0.1, 1);
    CSlice slice(&lines, &settings, MapFolder());
    ASSERT_TRUE(slice.CalculateSliceCDP());
    const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(g.At(x, 2), low[std::size_t(x)]);
        EXPECT_EQ(g.At(x, 7), high[std::size_t(x)]);
        for (int y = 2; y < 7; ++y) {
            EXPECT_GE(g.At(x, y + 1) - g.At(x, y), x % 2 ? 0 : -65535);
            EXPECT_LE(g.At(x, y + 1) - g.At(x, y), x % 2 ? 65535 : 0);
        }
    }
}

TEST(KordelSliceTest, CellsArePaintedThroughTheColourMap) {
    CFakeLines lines;
    lines.Add(2, 0.0, 0.5, 0.1, {Row(-20000, 4000)});
    SDRNSettings settings = SliceSettings(0, 0, 1, 1, 0.1, 0.4);
    CSlice slice(&lines, &settings, MapFolder());
    Orlo::ORLOCBitmap bitmap;
    ASSERT_TRUE(slice.DrawSlice(0, &bitmap, nullptr));
    ASSERT_NE(bitmap.GetBitmap(), nullptr);
    const QImage& image = *bitmap.GetBitmap();
    ASSERT_EQ(image.size(), QSize(10, 10));
    EXPECT_EQ(slice.ColourMap().GetMapName(), MapFolder() + "/jet.cmp");  // no name set: the fallback
    const Orlo::Kordel::SCellGrid& g = *slice.ShownGrid();
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            const QRgb p = image.pixel(x, y);
            const uint32_t colour =
                uint32_t(qRed(p)) | (uint32_t(qGreen(p)) << 8) | (uint32_t(qBlue(p)) << 16);
            EXPECT_EQ(colour, slice.ColourMap().MapColour(g.At(x, y))) << x << "," << y;
        }
    EXPECT_NE(image.pixel(0, 5), image.pixel(9, 5));
}

}  // namespace
