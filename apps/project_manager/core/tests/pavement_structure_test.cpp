// The pavement structure's arithmetic: merging the boundary orders of lines, and one line's layer
// thicknesses, with the cases that stop it. The same arithmetic on a project is tested through the
// document in the program's tests.

#include "apps/project_manager/core/pavement_structure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/interp/report.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {
namespace {

using Pavement::BoundaryOrder;
using Pavement::PointList;

/// A boundary's points: (position, depth) in metres.
PointList Points(const std::vector<std::pair<double, double>>& values) {
    PointList points;
    for (const auto& [position, depth] : values) {
        auto point = std::make_shared<DB::SReportDataAtPoint>();
        point->position = position;
        point->depth = depth;
        points.push_back(point);
    }
    return points;
}

BoundaryOrder Order(const std::vector<int>& boundaries) {
    BoundaryOrder order;
    for (const int b : boundaries) order.push_back({0, b});
    return order;
}

std::vector<int> Boundaries(const BoundaryOrder& order) {
    std::vector<int> boundaries;
    for (const auto& entry : order) boundaries.push_back(entry.boundary);
    return boundaries;
}

// A line's order joins the order so far: a new boundary where the line has it, deeper new ones after
// the last; two boundaries the other way round are the conflict named.
TEST(PavementOrder, LinesOrdersMergeOrNameTheConflict) {
    struct Case {
        const char* name;
        std::vector<int> combined, line, merged;
        int conflict;  // -1: merges
    };
    const Case cases[] = {
        {"first line", {}, {2, 0}, {2, 0}, -1},
        {"new between", {0, 1}, {0, 2, 1}, {0, 2, 1}, -1},
        {"new below the last", {0, 1}, {1, 2}, {0, 1, 2}, -1},
        {"new on top", {0, 1}, {2, 0}, {2, 0, 1}, -1},
        {"swapped", {0, 1}, {1, 0}, {}, 0},
        {"new above one already deeper", {0, 1, 2}, {2, 1}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundaryOrder combined = Order(c.combined);
        int conflict = -1;
        const bool merged = Pavement::MergeOrder(combined, Order(c.line), conflict);
        EXPECT_EQ(c.conflict < 0, merged);
        EXPECT_EQ(c.conflict, conflict);
        if (merged) {
            EXPECT_EQ(c.merged, Boundaries(combined));
        }
    }
}

// Two boundaries 0.1 m and 0.3 m deep every 0.5 m: layers 0.1 and 0.2 thick, in the display unit; a
// bottom boundary that starts later gives its layer no point before it.
TEST(PavementLayers, ThicknessesFollowTheBoundariesInTheDisplayUnit) {
    const std::vector<PointList> lists = {Points({{0, 0.1}, {0.5, 0.1}, {1, 0.1}}),
                                          Points({{0.5, 0.3}, {1, 0.3}})};
    const std::vector<std::string> names = {"top", "bottom"};
    BoundaryOrder order;
    std::string error;
    ASSERT_TRUE(Pavement::LineBoundaryOrder(lists, nullptr, names, "L", order, error)) << error;
    ASSERT_EQ((std::vector<int>{0, 1}), Boundaries(order));
    for (const int unit : {static_cast<int>(UNIT_TYPE::METER), static_cast<int>(UNIT_TYPE::FOOT)}) {
        SCOPED_TRACE(unit);
        const double k = unit == UNIT_TYPE::METER ? 1.0 : 1 / 0.3048;
        SPavementLine line;
        ASSERT_TRUE(Pavement::LineLayers(lists, order, names, 0.5, false, unit, "L", line, error)) << error;
        ASSERT_EQ(2u, line.boundaries.size());
        EXPECT_EQ("top", line.boundaries[0].name);
        ASSERT_EQ(3u, line.boundaries[0].points.size());
        ASSERT_EQ(2u, line.boundaries[1].points.size());
        EXPECT_NEAR(0.5 * k, line.boundaries[1].points[0].position, 1e-12);
        for (const auto& p : line.boundaries[0].points) EXPECT_NEAR(0.1 * k, p.thickness, 1e-12);
        for (const auto& p : line.boundaries[1].points) EXPECT_NEAR(0.2 * k, p.thickness, 1e-12);
    }
}

// A boundary above the one before it at a position stops the line with a message naming both
// neighbours; boundaries that never overlap cannot be put in order.
TEST(PavementLayers, CrossedOrDisjointBoundariesGiveTheirMessage) {
    const std::vector<std::string> names = {"top", "bottom"};
    std::string error;
    {
        const std::vector<PointList> lists = {Points({{0, 0.1}, {0.5, 0.4}}), Points({{0, 0.3}, {0.5, 0.3}})};
        BoundaryOrder order;
        ASSERT_TRUE(Pavement::LineBoundaryOrder(lists, nullptr, names, "L", order, error));
        SPavementLine line;
        EXPECT_FALSE(
            Pavement::LineLayers(lists, order, names, 0.5, false, UNIT_TYPE::METER, "L", line, error));
        EXPECT_EQ(
            "Line [L]\nThe boundary order for [bottom] is incorrect at 0.500m! It should be between [top] "
            "and [Bottom]\n",
            error);
    }
    {
        const std::vector<PointList> lists = {Points({{0, 0.1}}), Points({{1, 0.3}})};
        BoundaryOrder order;
        EXPECT_FALSE(Pavement::LineBoundaryOrder(lists, nullptr, names, "L", order, error));
        EXPECT_EQ(
            "Line [L]\nThe boundary order for [top] cannot be decided because there is no overlapped "
            "area between [top] and [bottom].",
            error);
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
