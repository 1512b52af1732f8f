// The grid's local-to-world transform: a rotation recovered from GPS fixes of a rotated grid, control
// points held to their local distance, and the status bar's read-out when GPS is off; and the lines
// placed from the grid file's positions.
#include "apps/slice_viewer/render/gps_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/slice_viewer/grid/tests/grid_fixture.h"

namespace Orlo::Kordel {
namespace {

using Testing::AlongX;
using Testing::AlongY;
using Testing::FxLine;
using Testing::FxSet;

constexpr double kDegree = std::numbers::pi / 180.0;

/// Three X lines 2 m apart, 20 m long, 21 traces each, whose raw fixes are the local positions turned
/// by `angle` degrees into UTM about an arbitrary place.
void AddRotatedLines(CGPSData& gps, double angle) {
    const Transform::CTransformMatrix2D toLocal(-500000.0, -5000000.0, angle * kDegree, 1, 1);
    for (int line = 0; line < 3; ++line) {
        SGpsLine& l = gps.GetLineSamples(0, line, 21);
        l.localStartX = 0;
        l.localEndX = 20;
        l.localStartY = l.localEndY = 2.0 * line;
        for (int i = 0; i < 21; ++i) {
            SGpsSample& s = l.samples[size_t(i)];
            s.trace = i + 1;
            const S2DPoint w = toLocal / S2DPoint(i, 2.0 * line);
            s.blocks[2] = {w.x, w.y, 0, 2, 32, 'T'};
        }
    }
    gps.SetHasGPSData(true);
    gps.Refresh();
}

TEST(GPSOverlay, FitsTheRotationOfTheFixesAndPlacesTheGridOnThem) {
    CGPSData gps;
    AddRotatedLines(gps, 17.0);
    SLocalWorldSettings record;
    record.mode = 2;
    record.workingZone = 32;
    record.workingZoneLetter = 'T';
    gps.SetLocalWorldSettings(&record);
    CGPSOverlay overlay;
    overlay.SetGPSData(&gps);
    overlay.SetExtents(SRectMeasure(0, 4, 20, 0), SRectMeasure(0, 4, 20, 0), {}, {});
    overlay.UpdateTransform(true);

    EXPECT_EQ(record.mode, 1);
    EXPECT_NEAR(overlay.Rotation(), 17.0, 0.024);
    EXPECT_NEAR(record.rotation, overlay.Rotation(), 1e-12);
    EXPECT_FALSE(record.fitGrid);
    EXPECT_FALSE(gps.GetStatus());
    // Every trace lands within the residue of the angle's last step of its own fix.
    for (int line = 0; line < 3; ++line)
        for (int trace : {1, 11, 21}) {
            const SGpsBlock& fix = gps.GetSample(0, line, trace)->blocks[2];
            const S2DPoint w = overlay.GetMatrix() * S2DPoint(trace - 1, 2.0 * line);
            EXPECT_NEAR(w.x, fix.x, 0.01) << line << " " << trace;
            EXPECT_NEAR(w.y, fix.y, 0.01) << line << " " << trace;
        }
    // The far control point sits on the data extent's far corner.
    EXPECT_NEAR(record.points[1].localX, 20, 1e-12);
    EXPECT_NEAR(record.points[1].localY, 4, 1e-12);

    // The next rebuild keeps the stored angle rather than fitting again.
    record.rotation = 30;
    overlay.UpdateTransform(true);
    EXPECT_DOUBLE_EQ(overlay.Rotation(), 30.0);
}

TEST(GPSOverlay, SearchEndsOnTheFinestStep) {
    CGPSData gps;
    AddRotatedLines(gps, 243.31);
    CGPSOverlay overlay;
    overlay.SetGPSData(&gps);
    const double angle = overlay.FitRotation();
    EXPECT_NEAR(angle, 243.31, 0.024);
    EXPECT_LT(overlay.RotationMisfit(angle), overlay.RotationMisfit(243.31 + 0.1));
}

TEST(GPSOverlay, ScaleLockKeepsTheControlPointsAtTheirLocalDistance) {
    struct SCase {
        bool lock;
        double worldX;  // of the second point after the transform
    };
    for (const SCase c : {SCase{true, 500100.0}, SCase{false, 500101.0}}) {
        CGPSData gps;
        SLocalWorldSettings record;
        record.mode = 1;
        record.twoPointDefinition = true;
        record.coordinateKind = 1;
        record.workingZone = 32;
        record.ratioCheckBox = c.lock;
        record.points[0] = {0, 0, 5000000.0, 500000.0, 23, 32, 'T'};
        record.points[1] = {100, 0, 5000000.0, 500101.0, 23, 32, 'T'};
        gps.SetLocalWorldSettings(&record);
        CGPSOverlay overlay;
        overlay.SetGPSData(&gps);
        overlay.UpdateTransform(true);
        const S2DPoint w = overlay.GetMatrix() * S2DPoint(100, 0);
        EXPECT_NEAR(w.x, c.worldX, 1e-6) << c.lock;
        EXPECT_NEAR(w.y, 5000000.0, 1e-6) << c.lock;
        EXPECT_NEAR(overlay.Rotation(), 0.0, 1e-9);
        // The read-out gives the same place.
        const SGPSPosition p =
            overlay.GetGPSText(S2DMeasure(10000, 0, UNIT_TYPE::CENTIMETER), nullptr, nullptr);
        EXPECT_NEAR(p.utm.easting, c.worldX, 1e-6);
        EXPECT_NEAR(p.local.x, 100, 1e-12);
    }
}

TEST(GPSOverlay, ReadOutNamesWhyThereIsNoPosition) {
    struct SCase {
        int mode;
        bool hasGps;
        const char* text;
    };
    for (const SCase c :
         {SCase{0, true, "GPS: Disabled"}, SCase{0, false, "GPS: N/A"}, SCase{2, false, "GPS: N/A"}}) {
        CGPSData gps;
        gps.SetHasGPSData(c.hasGps);
        SLocalWorldSettings record;
        record.mode = c.mode;
        gps.SetLocalWorldSettings(&record);
        CGPSOverlay overlay;
        overlay.SetGPSData(&gps);
        overlay.UpdateTransform(false);
        std::string text;
        overlay.GetGPSText(S2DMeasure(1, 1), &text, "%N %E");
        EXPECT_EQ(text, c.text) << c.mode << " " << c.hasGps;
    }
}

TEST(GPSOverlay, ReadOutOfAPlaceOffTheEarthIsInvalid) {
    CGPSData gps;
    SLocalWorldSettings record;
    record.mode = 1;
    record.workingZone = 32;
    record.fitGrid = false;
    record.shiftX = -1e9;
    gps.SetLocalWorldSettings(&record);
    CGPSOverlay overlay;
    overlay.SetGPSData(&gps);
    overlay.UpdateTransform(true);
    std::string text;
    overlay.GetGPSText(S2DMeasure(0, 0), &text, "%N");
    EXPECT_EQ(text, "GPS: Invalid, Out of Bounds");
}

/// A grid file of the line sets opened with its data block, and GPS data listing every line of it as
/// the import does.
struct SOpenGrid {
    explicit SOpenGrid(const std::vector<FxSet>& sets) {
        const std::string path = Testing::WriteFxGrid(dir, sets).string();
        loaded = files.LoadJqlXmlFile(&path) == 1;
        for (size_t g = 0; g < sets.size(); ++g)
            for (size_t j = 0; j < sets[g].lines.size(); ++j)
                gps.AddGPSSample(int(g), int(j), sets[g].lines[j].files.front().traces, "L");
        overlay.SetGPSData(&gps);
    }
    Orlo::Testing::ScratchDir dir;
    CJqlGprDataFiles files;
    bool loaded = false;
    CGPSData gps;
    CGPSOverlay overlay;
};

FxLine WithTraces(FxLine line, int traces) {
    for (auto& f : line.files) f.traces = traces;
    return line;
}

TEST(GPSOverlay, LinesArePlacedFromTheirPositionsInTheGridFile) {
    FxSet first;
    first.lines = {WithTraces(AlongX(1.0, 0.0, 4.0), 41), WithTraces(AlongY(2.0, 0.5, 3.5), 31),
                   WithTraces(AlongX(3.0, 4.0, 0.0), 21)};
    FxSet second;
    second.name = "H";
    // A line of two files: the first file's first position starts it, the last file's last ends it.
    FxLine joined = AlongY(1.5, 0.0, 2.0);
    joined.files.push_back(AlongY(1.5, 2.0, 3.25).files.front());
    joined.files.back().traces = 17;
    second.lines = {joined};
    SOpenGrid g({first, second});
    ASSERT_TRUE(g.loaded);
    g.overlay.SetGrids({0, 1});
    ASSERT_TRUE(g.overlay.BuildLineRecords(g.files.Block(), SMeasure(20, UNIT_TYPE::METER)));

    struct SCase {
        int grid, line, direction, traces;
        double startX, startY, endX, endY;
        int minX, minY, maxX, maxY;
    };
    for (const SCase& c :
         {SCase{0, 0, 0, 41, 0, 1, 4, 1, 0, 20, 80, 20}, SCase{0, 1, 1, 31, 2, 0.5, 2, 3.5, 40, 10, 40, 70},
          SCase{0, 2, 0, 21, 4, 3, 0, 3, 0, 60, 80, 60},
          SCase{1, 0, 1, 17, 1.5, 0, 1.5, 3.25, 30, 0, 30, 65}}) {
        const SGpsLineGeometry* r = g.overlay.LineGeometry(c.grid, c.line);
        ASSERT_NE(r, nullptr) << c.grid << " " << c.line;
        EXPECT_EQ(r->direction, c.direction) << c.grid << " " << c.line;
        EXPECT_EQ(r->traceCount, c.traces) << c.grid << " " << c.line;
        EXPECT_EQ(r->sampleCount, 128) << c.grid << " " << c.line;
        EXPECT_EQ(r->unit, UNIT_TYPE::METER);
        EXPECT_DOUBLE_EQ(r->startX, c.startX) << c.grid << " " << c.line;
        EXPECT_DOUBLE_EQ(r->startY, c.startY) << c.grid << " " << c.line;
        EXPECT_DOUBLE_EQ(r->endX, c.endX) << c.grid << " " << c.line;
        EXPECT_DOUBLE_EQ(r->endY, c.endY) << c.grid << " " << c.line;
        EXPECT_EQ(r->minX, c.minX) << c.grid << " " << c.line;
        EXPECT_EQ(r->minY, c.minY) << c.grid << " " << c.line;
        EXPECT_EQ(r->maxX, c.maxX) << c.grid << " " << c.line;
        EXPECT_EQ(r->maxY, c.maxY) << c.grid << " " << c.line;
        // The GPS data's own line takes the ends and the trace count that the rotation fit reads.
        const SGpsLine& l = g.gps.GetLineSamples(c.grid, c.line);
        EXPECT_DOUBLE_EQ(l.localStartX, c.startX);
        EXPECT_DOUBLE_EQ(l.localStartY, c.startY);
        EXPECT_DOUBLE_EQ(l.localEndX, c.endX);
        EXPECT_DOUBLE_EQ(l.localEndY, c.endY);
        EXPECT_EQ(l.traceCount, c.traces);
    }

    // The cross-section view builds with no resolution: the bounds collapse, the ends stay in metres.
    ASSERT_TRUE(g.overlay.BuildLineRecords(g.files.Block(), SMeasure(0, UNIT_TYPE::METER)));
    const SGpsLineGeometry* r = g.overlay.LineGeometry(0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->maxY, 0);
    EXPECT_DOUBLE_EQ(r->endY, 3.5);
}

TEST(GPSOverlay, AGprFileWithASinglePositionCannotBePlaced) {
    FxSet set;
    FxLine single = AlongX(0.0);
    single.files.front().positions = {{1.0, 2.0, 0.0}};
    // The well-placed line after it does not make up for it.
    set.lines = {single, AlongX(1.0)};
    SOpenGrid g({set});
    ASSERT_TRUE(g.loaded);
    EXPECT_FALSE(g.overlay.BuildLineRecords(g.files.Block(), SMeasure(1, UNIT_TYPE::METER)));
    EXPECT_FALSE(g.overlay.BuildLineRecords(nullptr, SMeasure(1, UNIT_TYPE::METER)));
}

}  // namespace
}  // namespace Orlo::Kordel
