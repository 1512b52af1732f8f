/*
 * Checks a trace and sample rectangle whose bounds are inclusive and may run downward. Counts and
 * end indices are derived from the bounds, and intersection and containment take the running
 * direction into account.
 */
#include "utils/gpr/extent.h"

#include <gtest/gtest.h>

using Orlo::CExtent;
using Orlo::EStatus;

namespace {

void ExpectExtent(const CExtent& e, long long tb, long long tl, long long sb, long long sl) {
    EXPECT_EQ(e.TraceIdxBegin(), tb);
    EXPECT_EQ(e.TraceIdxLast(), tl);
    EXPECT_EQ(e.SampleIdxBegin(), sb);
    EXPECT_EQ(e.SampleIdxLast(), sl);
}

}  // namespace

TEST(Extent, DefaultHoldsMarkerAndCountsDeriveFromBounds) {
    CExtent e;
    // Begin and last are the same marker, so the count, last - begin + 1, is 1 and not 0.
    ExpectExtent(e, 0xBADBEEF, 0xBADBEEF, 0xBADBEEF, 0xBADBEEF);
    EXPECT_EQ(e.TraceCount(), 1);

    e.SetExtents(10, 29, 0, 511);
    EXPECT_EQ(e.TraceCount(), 20);
    EXPECT_EQ(e.SampleIdxEnd(), 512);
    // The end is one past the last index, so setting 50 moves the last trace to 49.
    e.TraceIdxEnd(50);
    EXPECT_EQ(e.TraceIdxLast(), 49);
    e = Orlo::SExtent<long long>{1, 2, 3, 4};
    ExpectExtent(e, 1, 2, 3, 4);

    const CExtent copy(static_cast<const Orlo::IExtent<long long>&>(e));
    ExpectExtent(copy, 1, 2, 3, 4);
}

TEST(Extent, IntersectCases) {
    // Direction is judged before overlap: in the last case the traces are disjoint, but samples
    // 0..5 and 9..8 run opposite ways, and that status wins.
    struct Case {
        const char* name;
        CExtent a, b;
        EStatus status;
        CExtent expected;  // what out holds afterwards (it starts as 7..7 x 7..7)
    };
    const CExtent untouched(7, 7, 7, 7);
    const Case cases[] = {
        {"overlap", {0, 99, 0, 511}, {50, 149, 100, 1023}, Orlo::NOT_EMPTY, {50, 99, 100, 511}},
        {"downward a keeps its direction",
         {100, 0, 0, 10},
         {40, 20, 0, 10},
         Orlo::NOT_EMPTY,
         {40, 20, 0, 10}},
        {"opposite directions", {0, 100, 0, 10}, {40, 20, 0, 10}, Orlo::OPPOSITE_DIRECTIONS, untouched},
        {"disjoint traces", {0, 10, 0, 511}, {20, 30, 0, 511}, Orlo::EMPTY_INTERSECTION, untouched},
        {"opposite wins over empty", {0, 10, 0, 5}, {20, 30, 9, 8}, Orlo::OPPOSITE_DIRECTIONS, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a value no case produces, so a failed intersection that wrote to out would
        // show.
        CExtent out = untouched;
        EXPECT_EQ(CExtent::Intersect(out, c.a, c.b), c.status);
        ExpectExtent(out, c.expected.TraceIdxBegin(), c.expected.TraceIdxLast(), c.expected.SampleIdxBegin(),
                     c.expected.SampleIdxLast());
    }
}

TEST(Extent, Contains) {
    const CExtent a(0, 99, 0, 511);
    EXPECT_TRUE(a.Contains(CExtent(10, 20, 0, 511)));
    EXPECT_TRUE(a.Contains(a));
    EXPECT_FALSE(a.Contains(CExtent(10, 120, 0, 511)));
    EXPECT_FALSE(a.Contains(CExtent(200, 300, 0, 511)));
    // A range running the other way is never inside.
    EXPECT_FALSE(a.Contains(CExtent(20, 10, 0, 511)));
}
