// The bridge-deck report's arithmetic: the variogram, its fit and the kriged grid against an independent
// numpy and scipy reference; the automatic limit and the grid step; the cases that give no report; the
// relative attenuation of the report standard.

#include "apps/project_manager/core/bridge_deck.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/interp/report.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using BridgeDeck::PointList;

PointList MakePoints(const std::vector<std::array<double, 3>>& values) {
    PointList points;
    for (const auto& [x, y, v] : values) {
        auto point = std::make_shared<DB::SReportDataAtPoint>();
        point->x = x;
        point->y = y;
        point->amplitude = v;
        points.push_back(point);
    }
    return points;
}

/// A deck of 15 x 6 observations (more than one panel of the factorisation) about a metre apart, a little off
/// a regular grid, over a field of three bumps a metre or two wide.
PointList DeckPoints() {
    std::vector<std::array<double, 3>> values;
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 6; ++j) {
            const double x = i + 0.3 * std::sin(i * 7.0 + j * 3.0);
            const double y = j + 0.3 * std::cos(i * 5.0 + j * 11.0);
            const auto bump = [x, y](double cx, double cy, double width) {
                return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / width);
            };
            values.push_back({x, y,
                              10 + 3 * bump(2.5, 1.5, 1.5) - 2 * bump(6.5, 4, 2.0) + 1.5 * bump(8, 1, 1.0) +
                                  2 * bump(12, 3, 1.5)});
        }
    return MakePoints(values);
}

/// A square of 5 x 5 observations 0.5 m apart.
PointList HalfMetrePoints() {
    std::vector<std::array<double, 3>> values;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            values.push_back({i * 0.5, j * 0.5, 20 + std::sin(i * 0.9) + std::cos(j * 1.3)});
    return MakePoints(values);
}

QJsonObject RunReference(const PointList& points, int lags, double step, double limit, double length,
                         double scale, double nugget) {
    const Orlo::Testing::ScratchDir dir("bridge-deck-ref");
    const fs::path file = dir / "points.csv";
    {
        std::ofstream out(file);
        for (const auto& p : points)
            out << Orlo::NumberText::General(p->x, 17) << ',' << Orlo::NumberText::General(p->y, 17) << ','
                << Orlo::NumberText::General(p->amplitude, 17) << '\n';
    }
    QStringList arguments{
        QString::fromStdString((Orlo::Testing::TestData() / "bridge_deck_reference.py").string()),
        QString::fromStdString(file.string()), QString::number(lags)};
    for (const double value : {step, limit, length, scale, nugget})
        arguments << QString::number(value, 'g', 17);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    EXPECT_TRUE(python.waitForFinished(120000));
    EXPECT_EQ(0, python.exitCode()) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST(BridgeDeckKriging, VariogramFitAndGridEqualTheNumpyReference) {
    const PointList points = DeckPoints();
    int lags = 12;
    std::map<double, double> variogram;
    double scale = 1, length = 1, nugget = 0;
    ASSERT_TRUE(BridgeDeck::ProduceVariogram(variogram, &lags, points, &scale, &length, &nugget, {}));

    double step = 0.25, limit = 1.2;
    int rows = 0, columns = 0;
    std::vector<SReportPoint> grid;
    ASSERT_TRUE(
        BridgeDeck::KrigeGrid(points, &rows, grid, &step, &limit, &columns, length, scale, nugget, 1.0, {}));
    const QJsonObject reference = RunReference(points, lags, step, limit, length, scale, nugget);

    const QJsonArray lagsRef = reference["variogram"].toArray();
    ASSERT_EQ(static_cast<int>(variogram.size()), lagsRef.size());
    int i = 0;
    for (const auto& [h, value] : variogram) {
        EXPECT_NEAR(h, lagsRef[i].toArray()[0].toDouble(), 1e-12);
        EXPECT_NEAR(value, lagsRef[i].toArray()[1].toDouble(), 1e-9 * std::fabs(value));
        ++i;
    }
    // Two least-squares solvers stop at their own tolerances: the fit agrees loosely, and the grid is
    // compared for the same model parameters.
    const QJsonArray fit = reference["fit"].toArray();
    EXPECT_NEAR(scale, fit[0].toDouble(), 1e-3 * std::fabs(scale));
    EXPECT_NEAR(length, fit[1].toDouble(), 1e-3 * std::fabs(length));
    EXPECT_NEAR(nugget, fit[2].toDouble(), 1e-3 * std::max(1.0, std::fabs(nugget)));

    EXPECT_EQ(columns, reference["columns"].toInt());
    EXPECT_EQ(rows, reference["rows"].toInt());
    const QJsonArray nodes = reference["grid"].toArray();
    ASSERT_EQ(static_cast<int>(grid.size()), nodes.size());
    ASSERT_GT(grid.size(), 100u);
    for (std::size_t n = 0; n < grid.size(); ++n) {
        const QJsonArray node = nodes[static_cast<int>(n)].toArray();
        EXPECT_NEAR(grid[n].x, node[0].toDouble(), 1e-12);
        EXPECT_NEAR(grid[n].y, node[1].toDouble(), 1e-12);
        EXPECT_NEAR(grid[n].a, node[2].toDouble(), 1e-9) << "node " << n;
    }
}

// The kriging takes the fitted range as its length: a grid node right beside an observation gets close to
// its value, which a model with sill and range swapped does not give when they differ much.
TEST(BridgeDeckKriging, FittedRangeIsTheKrigingsLength) {
    const PointList points = DeckPoints();
    BridgeDeckReportData data;
    data.spacingAvg = 1.0;
    data.interpolationLimit = 1.2;
    ASSERT_TRUE(BridgeDeck::FromPoints(points, data, 1, 1, 12, UNIT_TYPE::METER, {}));
    int lags = 12;
    std::map<double, double> variogram;
    double scale = 1, length = 1, nugget = 0;
    ASSERT_TRUE(BridgeDeck::ProduceVariogram(variogram, &lags, points, &scale, &length, &nugget, {}));
    double step = 0.25, limit = 1.2;
    int rows = 0, columns = 0;
    std::vector<SReportPoint> grid;
    ASSERT_TRUE(
        BridgeDeck::KrigeGrid(points, &rows, grid, &step, &limit, &columns, length, scale, nugget, 1.0, {}));
    ASSERT_EQ(grid.size(), data.gridPoints.size());
    for (std::size_t n = 0; n < grid.size(); ++n) EXPECT_DOUBLE_EQ(grid[n].a, data.gridPoints[n].a);
}

// Limit 0 with an average spacing of 0.5 m: the limit becomes 2 m and the nodes lie 0.125 m apart, from one
// step inside the box to one step short of its far edges; in feet the positions and statistics are feet,
// the limit stays in metres.
TEST(BridgeDeckKriging, AutomaticLimitAndStepFollowTheAverageSpacing) {
    for (const int unit : {static_cast<int>(UNIT_TYPE::METER), static_cast<int>(UNIT_TYPE::FOOT)}) {
        SCOPED_TRACE(unit);
        const double toDisplay = unit == UNIT_TYPE::METER ? 1.0 : 1.0 / 0.3048;
        BridgeDeckReportData data;
        data.spacingAvg = 0.5;
        data.depthMax = 0.2;
        ASSERT_TRUE(BridgeDeck::FromPoints(HalfMetrePoints(), data, 1, 1, 8, unit, {}));
        EXPECT_EQ(2.0, data.interpolationLimit);
        EXPECT_NEAR(0.5 * toDisplay, data.spacingAvg, 1e-12);
        EXPECT_NEAR(0.2 * toDisplay, data.depthMax, 1e-12);
        EXPECT_NEAR(2.0 * toDisplay, data.measurementPoints.back().x, 1e-12);
        // 0.125 to 1.875 m: 15 nodes each way, all inside the square and within 2 m of a point.
        EXPECT_EQ(15, data.gridColumns);
        EXPECT_EQ(15, data.gridRows);
        ASSERT_EQ(225u, data.gridPoints.size());
        EXPECT_NEAR(0.125 * toDisplay, data.gridPoints.front().x, 1e-12);
        EXPECT_NEAR(0.125 * toDisplay, data.gridPoints.front().y, 1e-12);
        EXPECT_NEAR(0.25 * toDisplay, data.gridPoints[1].y, 1e-12);
        EXPECT_NEAR(1.875 * toDisplay, data.gridPoints.back().x, 1e-12);
    }
}

// A node inside the hull but farther than the limit from every point gets no value.
TEST(BridgeDeckKriging, NodesFartherThanTheLimitFromEveryPointAreLeftOut) {
    const PointList points = MakePoints({{0, 0, 1}, {4, 0, 2}, {4, 4, 3}, {0, 4, 4}, {0.2, 0.1, 1.5}});
    double step = 0.5, limit = 1.0;
    int rows = 0, columns = 0;
    std::vector<SReportPoint> grid;
    ASSERT_TRUE(BridgeDeck::KrigeGrid(points, &rows, grid, &step, &limit, &columns, 2.0, 1.0, 0.0, 1.0, {}));
    EXPECT_EQ(7, columns);
    EXPECT_EQ(7, rows);
    for (const SReportPoint& node : grid) {
        const double nearest = std::min({std::hypot(node.x, node.y), std::hypot(node.x - 4, node.y),
                                         std::hypot(node.x - 4, node.y - 4), std::hypot(node.x, node.y - 4),
                                         std::hypot(node.x - 0.2, node.y - 0.1)});
        EXPECT_LE(nearest, 1.0);
    }
    EXPECT_FALSE(grid.empty());
    EXPECT_LT(grid.size(), 49u);
}

// The data that make no report: one point, points on one line parallel to x, a zero step, and a cancel in
// either step.
TEST(BridgeDeckKriging, NoReportFromOnePointCollinearPointsOrACancel) {
    struct Case {
        const char* name;
        PointList points;
        const char* cancelIn;  // the step whose progress answers cancel at its fifth report
        double spacing;
    };
    const Case cases[] = {
        {"one point", MakePoints({{1, 1, 5}}), nullptr, 0.5},
        {"collinear", MakePoints({{0, 1, 1}, {1, 1, 2}, {2, 1, 4}, {3, 1, 3}, {4, 1, 5}}), nullptr, 1.0},
        {"zero spacing", DeckPoints(), nullptr, 0.0},
        {"cancel in the variogram", DeckPoints(), "Producing Variogram...", 1.0},
        {"cancel mid-grid", DeckPoints(), "Generating...", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reports = 0;
        const ProgressCallback progress = [&](const char* step, std::uint64_t, std::uint64_t) {
            return !(c.cancelIn && std::string(step) == c.cancelIn && ++reports >= 5);
        };
        BridgeDeckReportData data;
        data.spacingAvg = c.spacing;
        EXPECT_FALSE(BridgeDeck::FromPoints(c.points, data, 1, 1, 10, UNIT_TYPE::METER, progress));
        if (c.cancelIn) {
            EXPECT_EQ(5, reports);
        }
    }
}

// The reference amplitude of the report standard: the largest for fewer than 10 points (which becomes
// -0.000 dB), the mean of the 2nd and 3rd largest for 25 points, the 2nd largest for 35.
TEST(BridgeDeckAttenuation, ReferenceAmplitudeFollowsTheStandardsTable) {
    struct Case {
        int count;
        double reference;  // of amplitudes 1..count
    };
    for (const Case& c : {Case{9, 9.0}, Case{25, 23.5}, Case{35, 34.0}}) {
        SCOPED_TRACE(c.count);
        std::vector<std::array<double, 3>> values;
        for (int i = 1; i <= c.count; ++i) values.push_back({0, 0, static_cast<double>(i)});
        PointList points = MakePoints(values);
        BridgeDeck::ConvertToRelativeAttenuation(points);
        double expectedAmplitude = c.count;
        for (const auto& p : points) {
            EXPECT_DOUBLE_EQ(-20.0 * std::log10(expectedAmplitude / c.reference), p->amplitude);
            expectedAmplitude -= 1;
        }
        if (c.count < 10) {
            EXPECT_TRUE(std::signbit(points.front()->amplitude));
            EXPECT_STREQ("-0.000", DB::WrapReal(points.front()->amplitude, DB::CSV, 3));
        }
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
