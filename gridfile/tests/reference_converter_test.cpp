/*
 * Checks position conversion through lookup tables, first on a bare CConverter and then on
 * CReferenceConverter, which passes a value through two such tables. The tests fill the tables
 * before converting, because a conversion through an empty table raises. Every test builds its own
 * converters, so no state passes between them.
 */
#include <gtest/gtest.h>

#include "gridfile/reference_converter.h"
#include "utils/core/orlo_error.h"

using Orlo::CConverter;
using Orlo::CReferenceConverter;

namespace {
CConverter Table(std::initializer_list<CConverter::hash> rows) {
    CConverter c;
    c.table.assign(rows.begin(), rows.end());
    return c;
}
}  // namespace

TEST(ReferenceConverter, LookupTable) {
    struct Case {
        std::initializer_list<CConverter::hash> rows;
        bool forward;
        double in, out;
    };
    // A single row is a pure shift: 10 to 12 adds 2, so 3 gives 5. With more rows each segment has
    // its own slope, and the end segments extend outwards: slope 2 takes -5 to -10. In the
    // three-row table 15 gives 20 + 5 * 0.5 = 22.5.
    const Case cases[] = {
        {{{0, 0}}, true, 7.5, 7.5},
        {{{10, 12}}, true, 3, 5},
        {{{10, 12}}, false, 5, 3},
        {{{0, 0}, {10, 20}}, true, 5, 10},
        {{{0, 0}, {10, 20}}, true, 15, 30},
        {{{0, 0}, {10, 20}}, true, -5, -10},
        {{{0, 0}, {10, 20}}, false, 30, 15},
        {{{0, 0}, {10, 20}, {20, 25}}, true, 10, 20},
        {{{0, 0}, {10, 20}, {20, 25}}, true, 15, 22.5},
        {{{0, 0}, {10, 20}, {20, 25}}, false, 22.5, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rows.size() << " rows, " << (c.forward ? "forward " : "backward ") << c.in);
        CConverter conv = Table(c.rows);
        EXPECT_DOUBLE_EQ(c.out, c.forward ? conv.Forward(c.in) : conv.Backward(c.in));
    }
}

TEST(ReferenceConverter, UserToIndexRoundingModes) {
    const double zero[] = {0}, refs[] = {0, 100};
    struct Case {
        int mode;
        double index, user;
    };
    // The unrounded index is 1.26 / 0.5 = 2.52. Rounding also moves user onto the chosen index, 3
    // * 0.5 = 1.5 for Nearest; the unlisted mode 17 acts like Exact.
    const Case cases[] = {{CReferenceConverter::Floor, 2, 1.0},
                          {CReferenceConverter::Ceiling, 3, 1.5},
                          {CReferenceConverter::Nearest, 3, 1.5},
                          {CReferenceConverter::Exact, 2.52, 1.26},
                          {17, 2.52, 1.26}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CReferenceConverter conv;
        conv.InitializeUser2RefTable(zero, zero, 1);
        conv.InitializeRef2OdoTable(refs, refs, 2);
        // Set afresh for each mode, because User2Idx writes back through it.
        double user = 1.26;
        EXPECT_NEAR(c.index, conv.User2Idx(user, 0, 0.5, c.mode), 1e-12);
        EXPECT_NEAR(c.user, user, 1e-12);
    }
    CReferenceConverter identity;
    identity.InitializeUser2RefTable(zero, zero, 1);
    identity.InitializeRef2OdoTable(zero, zero, 1);
    // Start 1 plus four steps of 0.25.
    EXPECT_DOUBLE_EQ(2.0, identity.Idx2User(4, 1, 0.25));
}

TEST(ReferenceConverter, LargestRatio) {
    struct Case {
        std::vector<double> ref, odo;
        double ratio;
    };
    // Of the segment ratios 10 / 5 and 10 / 15 the larger is 2. A single row has no segment and
    // gives 1; a falling segment, 10 / -5, leaves the result at 0.
    const Case cases[] = {{{0, 10, 20}, {0, 5, 20}, 2}, {{5}, {7}, 1}, {{0, 10}, {0, -5}, 0}};
    for (const Case& c : cases) {
        CReferenceConverter conv;
        conv.InitializeRef2OdoTable(c.ref.data(), c.odo.data(), static_cast<int>(c.ref.size()));
        EXPECT_DOUBLE_EQ(c.ratio, conv.GetLargestRef2OdoRatio());
    }
}

TEST(ReferenceConverter, InitialisersKeepOrEmptyTheTable) {
    const double a[] = {0, 10}, b[] = {0, 20};
    CReferenceConverter conv;
    conv.InitializeUser2RefTable(a, a, 2);
    conv.InitializeRef2OdoTable(a, b, 2);
    // A null array or a negative count keeps the earlier table, while the count of 0 further down
    // empties it.
    conv.InitializeRef2OdoTable(nullptr, b, 2);
    conv.InitializeRef2OdoTable(a, b, -1);
    EXPECT_DOUBLE_EQ(10.0, conv.User2Odo(5));
    EXPECT_DOUBLE_EQ(5.0, conv.Odo2User(10));
    CReferenceConverter copy;
    copy = conv;
    EXPECT_DOUBLE_EQ(10.0, copy.User2Odo(5));
    conv.InitializeRef2OdoTable(a, b, 0);
    try {
        conv.User2Odo(1);
        FAIL() << "converted through an empty table";
    } catch (const Orlo::CError& e) {  // the library's one error type, not a std one
        EXPECT_EQ(e.Code(), -1);
        EXPECT_STREQ(e.Source(), "reference_converter");
    }
    // The copy has its own rows, so emptying conv does not reach it.
    EXPECT_DOUBLE_EQ(10.0, copy.User2Odo(5));
}
