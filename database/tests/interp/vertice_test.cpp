// Vertices: the screen conversions of a view, the plain vertex and its row.

#include "database/interp/shapes/vertice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "database/core/file.h"
#include "database/tests/project_fixture.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::POINT;
using Orlo::S3DPoint;
using Orlo::SScaleInfo;
using Orlo::UNIT_TYPE;

namespace {
const Orlo::Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(Vertice, TraceAndTimeToTheScreenAndBack) {
    const SScaleInfo view{100, 20, 4, 2};
    struct Case {
        double trace, time;
        POINT screen;
    } cases[] = {
        {0.5, 0, {100, 20}},   // the left edge of the first trace's column
        {3, 10, {110, 40}},    // the middle of the third column
        {1, 0.25, {102, 21}},  // 102.5 and 21.0 truncated
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        POINT p;
        GetScreenPointXandT(S3DPoint{c.trace, 0, c.time}, view, p);
        EXPECT_EQ(p, c.screen);
        SVertice v;
        v.X(c.trace, kM);
        v.Z(c.time, kM);
        POINT q;
        GetScreenPointXandT(v, view, q);
        EXPECT_EQ(q, c.screen);
    }
    S3DPoint back{9, 9, 9};
    GetTraceAndTimeXandT(POINT{110, 40}, view, back);
    EXPECT_DOUBLE_EQ(back.x, 3);
    EXPECT_DOUBLE_EQ(back.z, 10);
    EXPECT_EQ(back.y, 0);
    // Into a vertex: the trace is its X (and its Trace), the time its Z, Y is 0; no rounding.
    SVertice v;
    GetTraceAndTimeXandT(POINT{111, 41}, view, v);
    EXPECT_DOUBLE_EQ(v.Trace(), 3.25);
    EXPECT_DOUBLE_EQ(v.X(kM), 3.25);
    EXPECT_DOUBLE_EQ(v.Z(kM), 10.5);
    EXPECT_EQ(v.Y(kM), 0);
}

TEST(Vertice, RoundingOfTheThreeScreenConversions) {
    const SScaleInfo unit{0, 0, 1, 1};
    // Trace/time truncates toward zero: trace -2.2 lands at x = -2.2 - 0.5 + 0.5.
    POINT p;
    GetScreenPointXandT(S3DPoint{-2.2, 0, -2.7}, unit, p);
    EXPECT_EQ(p, (POINT{-2, -2}));
    // Plan x/y rounds half up by floor: -2.7 + 0.5 = -2.2 floors to -3.
    SVertice v;
    v.X(-2.7, kM);
    v.Y(1.6, kM);
    GetScreenPointXandY(v, unit, p);
    EXPECT_EQ(p, (POINT{-3, 2}));
    // The member form has no half pixel and truncates: 1.6 gives 1 where the free form gives 2.
    TestProject project;
    auto db = project.Open();
    CVertice member(*db, 1.6, 1.6, 0, 0);
    EXPECT_EQ(member.GetScreenPointXandY(p, unit), -1);
    EXPECT_EQ(p, (POINT{1, 1}));
    GetScreenPointXandY(member.Get(), unit, p);
    EXPECT_EQ(p, (POINT{2, 2}));
    // A zero scale or a NaN coordinate gives a far-off pixel, never an undefined conversion.
    GetScreenPointXandT(S3DPoint{kNaN, 0, 1e300}, unit, p);
    EXPECT_LT(p.x, -1000000000);
    EXPECT_GT(p.y, 1000000000);
}

TEST(Vertice, TheTraceOfAVertexIsItsX) {
    SVertice v;
    EXPECT_FALSE(v.Valid());
    v.Trace(7.5);
    EXPECT_DOUBLE_EQ(v.X(kM), 7.5);
    // Set from another position copies X, Y and Z; that position's own trace number does not overwrite X.
    Orlo::Position<double> gps(1, 2, 3, kM);
    gps.Trace(99);
    v.Set(gps, kM);
    EXPECT_DOUBLE_EQ(v.Trace(), 1);
    EXPECT_DOUBLE_EQ(v.Z(kM), 3);
}

TEST(Vertice, EqualityCopiesAndSelection) {
    TestProject project;
    auto db = project.Open();
    CVertice a(*db, 1, 2, 3, 0), b(*db, 1, 2, 3, 5);
    EXPECT_TRUE(CVertice::Equals(a, b));  // sequence takes no part
    a.Id(4);
    EXPECT_TRUE(CVertice::Equals(a, b));  // a vertex without a row equals any with its coordinates
    b.Id(5);
    EXPECT_FALSE(CVertice::Equals(a, b));  // two rows are two vertices
    CVertice unset(*db, 0);
    EXPECT_FALSE(unset.Valid());
    EXPECT_FALSE(CVertice::Equals(unset, unset));  // NaN equals nothing, itself included

    a.SetSelected(true);
    const CVertice copy(a);
    EXPECT_TRUE(copy.Selected());
    EXPECT_EQ(copy.Id(), 0);
    CVertice assigned(*db, 9, 9, 9, 9);
    assigned.Id(8);
    assigned = a;
    EXPECT_FALSE(assigned.Selected());  // keeps its own mark and row id
    EXPECT_EQ(assigned.Id(), 8);
    EXPECT_DOUBLE_EQ(assigned.X(kM), 1);
    EXPECT_EQ(assigned.Get().sequence, 0);

    // Across the position interface: another vertex or a plain position compare by coordinates; a
    // position of another kind is unequal, never a bad cast.
    // (Called as members: written as a == b, C++20 may pick the other side's comparison instead.)
    const Orlo::IPosition& asPosition = b;
    EXPECT_TRUE(a.operator==(static_cast<const Orlo::IPosition&>(copy)));
    EXPECT_TRUE(asPosition.operator==(Orlo::Position<double>(1, 2, 3, kM)));
    EXPECT_FALSE(asPosition.operator==(Orlo::Position<float>(1, 2, 3, kM)));
    // Across records: a record of another class is unequal.
    CFile file(*db, std::filesystem::path("LINE1.DT1"), FILE_OWNER_GPR_LINE, 1, nullptr);
    const IteratableRecord& record = a;
    EXPECT_FALSE(record == file);
    EXPECT_FALSE(static_cast<const IteratableRecord&>(file) == a);
}

TEST(Vertice, WriteInsertsOnceThenUpdatesAndReadsBack) {
    TestProject project;
    auto db = project.Open();
    CVertice v(*db, S3DPoint{12.5, 0, 33.25});
    EXPECT_EQ(v.Write(), DB_DONE);
    const int32_t id = v.Id();
    ASSERT_GT(id, 0);
    v.Set(13, 0, 34, 2);
    v.Write();
    EXPECT_EQ(v.Id(), id);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 1);
    EXPECT_EQ(Rows(*db, "SELECT x, y, z, sequence FROM vertice"), "13|0|34|2|\n");

    CVertice read(*db, id);
    EXPECT_EQ(read.Id(), id);
    EXPECT_TRUE(read == v);
    CVertice missing(*db, id + 100);
    EXPECT_EQ(missing.Id(), 0);
    EXPECT_FALSE(missing.Valid());
}

TEST(Vertice, IteratorWritesBackAChangedVertex) {
    TestProject project;
    auto db = project.Open();
    for (int i = 0; i < 3; ++i) {
        SVertice s;
        s.X(i + 1.0, kM);
        s.Y(0, kM);
        s.Z(10.0 * i, kM);
        s.shape_id = 7;
        s.sequence = i;
        CVertice(*db, s).Write();
    }
    {
        record_iter<CVertice> it(*db, 7), end(*db, 0);
        ++it;
        it->Z(99, kM);
    }
    EXPECT_EQ(Rows(*db, "SELECT z FROM vertice ORDER BY sequence"), "0|\n99|\n20|\n");
}
