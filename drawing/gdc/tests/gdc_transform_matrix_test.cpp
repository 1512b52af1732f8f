/*
 * Checks the transform matrix by itself: applying it to points, inverting, multiplying, printing
 * and setting it up from a relationship. Most matrices are written out row by row through a small
 * helper and chosen so that the results can be worked out by hand. Inverses are tested both by
 * mapping a point back and by multiplying with the original.
 */
#include "drawing/gdc/gdc_transform_matrix.h"

#include <gtest/gtest.h>

#include "transform/coordinate_relationship.h"

namespace {

using Orlo::Gdc::CGdcTransformMatrix;

// The list must hold nine values, since the iterator is advanced without a check against its end.
CGdcTransformMatrix Rows(std::initializer_list<double> v) {
    CGdcTransformMatrix m;
    auto it = v.begin();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(i, j) = *it++;
    return m;
}

TEST(GdcTransformMatrix, IdentityAndApplication) {
    CGdcTransformMatrix m;
    double x = 0, y = 0;
    m.XY(2, 3, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    const auto a = Rows({2, 0, 5, 0, -4, 1, 0, 0, 1});
    // x = 2 * 1 + 5 = 7, and in the next line y = -4 * 1 + 1 = -3.
    EXPECT_EQ(a.X(1, 1), 7);
    EXPECT_EQ(a.Y(1, 1), -3);
}

TEST(GdcTransformMatrix, InverseMapsBack) {
    const auto a = Rows({2, 0, 5, 0, -4, 1, 0, 0, 1});
    CGdcTransformMatrix inv;
    ASSERT_TRUE(a.GetInverseMatrix(inv));
    // Undoes the mapping of (1, 1) to (7, -3): (7 - 5) / 2 = 1 and (-3 - 1) / -4 = 1.
    EXPECT_DOUBLE_EQ(inv.X(7, -3), 1);
    EXPECT_DOUBLE_EQ(inv.Y(7, -3), 1);
    // A matrix that needs row exchanges and a general one: the product with the inverse is the identity.
    for (const auto& m : {Rows({0, 1, 3, 1, 0, -2, 0, 0, 1}), Rows({0.5, 2, 1, 3, -1, 4, 1, 1, 2})}) {
        ASSERT_TRUE(m.GetInverseMatrix(inv));
        const auto p = Orlo::Gdc::Multiply(m, inv);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(p(i, j), i == j ? 1.0 : 0.0, 1e-12);
    }
}

TEST(GdcTransformMatrix, SingularLeavesOutput) {
    // The first column has the pivot 1, but the second is zero from its middle row down, so
    // elimination stops there.
    const auto singular = Rows({1, 2, 3, 0, 0, 5, 0, 0, 1});
    auto out = Rows({9, 8, 7, 6, 5, 4, 3, 2, 1});
    EXPECT_FALSE(singular.GetInverseMatrix(out));
    EXPECT_EQ(out(0, 0), 9);
    EXPECT_EQ(out(2, 2), 1);
}

TEST(GdcTransformMatrix, Dump) {
    CGdcTransformMatrix m;
    EXPECT_EQ(m.Dump("T"), "T\n\t1\t0\t0\n\t0\t1\t0\n\t0\t0\t1\n[3,3]((1,0,0),(0,1,0),(0,0,1))\n");
    EXPECT_EQ(m.Dump(nullptr), "\t1\t0\t0\n\t0\t1\t0\n\t0\t0\t1\n[3,3]((1,0,0),(0,1,0),(0,0,1))\n");
    // The stream's default of six significant digits turns 1234567 into 1.23457e+06; the 19
    // characters cover just the first row.
    EXPECT_EQ(Rows({0.5, -2, 1234567, 0, 1, 0, 0, 0, 1}).Dump(nullptr).substr(0, 19),
              "\t0.5\t-2\t1.23457e+06");
}

TEST(GdcTransformMatrix, ProductAppliesRightFirst) {
    const auto shift = Rows({1, 0, 10, 0, 1, 0, 0, 0, 1});
    const auto scale = Rows({2, 0, 0, 0, 2, 0, 0, 0, 1});
    EXPECT_EQ(Orlo::Gdc::Multiply(shift, scale).X(1, 0), 12);  // scaled, then shifted
    // The other way round the shift comes first: (1 + 10) * 2 = 22.
    EXPECT_EQ(Orlo::Gdc::Multiply(scale, shift).X(1, 0), 22);
}

TEST(GdcTransformMatrix, FromRelationship) {
    // Source (0,0)->(100,200) and (10,0)->(110,200): a pure shift.
    Orlo::Transform::CCoordinateRelationship r(Orlo::S2DPoint(0, 0), Orlo::S2DPoint(100, 200),
                                               Orlo::S2DPoint(10, 0), Orlo::S2DPoint(110, 200), 0.0,
                                               Orlo::Transform::CCoordinateRelationship::EType(4));
    CGdcTransformMatrix m;
    ASSERT_TRUE(m.Transform(r));
    // The tolerance allows for rounding while the matrix is derived from the point pairs.
    EXPECT_NEAR(m.X(5, 5), 105, 1e-9);
    EXPECT_NEAR(m.Y(5, 5), 205, 1e-9);
}

}  // namespace
