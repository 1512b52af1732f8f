/*
 * Checks the small dense matrix type and the helpers that fill, multiply, apply and invert it. The
 * tests build matrices from row-major lists, run one operation and compare against hand-computed
 * values, or multiply a matrix by its inverse and expect the identity. The refusal cases also
 * verify that a failed call leaves its output argument as it was, which lets callers keep a
 * previous result.
 */
#include "transform/matrix_ops_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Orlo::Transform::CrossMult;
using Orlo::Transform::Detail::InvertMatrix;

// Values are read row by row, so {1, 2, 3, 4, 5, 6} as 2 by 3 gives a second row of 4, 5, 6. The
// list must hold rows * cols entries.
NRmatrix<double> Make(int32_t rows, int32_t cols, std::vector<double> values) {
    return NRmatrix<double>(rows, cols, values.data());
}

TEST(NRmatrix, LayoutAndCopies) {
    NRmatrix<double> empty;
    EXPECT_EQ(empty.nrows(), 0);
    EXPECT_EQ(empty.ncols(), 0);

    NRmatrix<double> m(2, 3, 7.0);
    EXPECT_EQ(&m[1][0], &m[0][0] + 3);  // one contiguous row-major block
    m[1][2] = 5;
    NRmatrix<double> copy(m);
    copy[0][0] = 1;
    EXPECT_EQ(m[0][0], 7);
    EXPECT_EQ(copy[1][2], 5);

    // Assignment keeps the storage when the sizes match, and reallocates when they differ.
    NRmatrix<double> target(2, 3, 0.0);
    const double* storage = &target[0][0];
    target = m;
    EXPECT_EQ(&target[0][0], storage);
    EXPECT_EQ(target[1][2], 5);
    NRmatrix<double> other(4, 4, 1.0);
    target = other;
    EXPECT_EQ(target.nrows(), 4);
    EXPECT_EQ(target[3][3], 1);
    target = target;  // self-assignment does nothing
    EXPECT_EQ(target[3][3], 1);

    // A resize to the same size keeps the storage and the values.
    const double* kept = &target[0][0];
    target.resize(4, 4);
    EXPECT_EQ(&target[0][0], kept);
    EXPECT_EQ(target[3][3], 1);
    // After a change of size only the new dimensions are checked; the contents are not to be
    // relied on.
    target.resize(2, 5);
    EXPECT_EQ(target.nrows(), 2);
    EXPECT_EQ(target.ncols(), 5);
}

TEST(MatrixOps, CrossMultAndMappings) {
    const NRmatrix<double> a = Make(2, 3, {1, 2, 3, 4, 5, 6});
    const NRmatrix<double> b = Make(3, 2, {7, 8, 9, 10, 11, 12});
    NRmatrix<double> out;
    // The output starts empty and takes its size from the operands. Its first element is 1*7 + 2*9
    // + 3*11 = 58, row 0 of a times column 0 of b.
    ASSERT_TRUE(CrossMult(out, a, b));
    ASSERT_EQ(out.nrows(), 2);
    ASSERT_EQ(out.ncols(), 2);
    EXPECT_EQ(out[0][0], 58);
    EXPECT_EQ(out[0][1], 64);
    EXPECT_EQ(out[1][0], 139);
    EXPECT_EQ(out[1][1], 154);

    NRmatrix<double> untouched(1, 1, 42.0);
    // A 3 by 2 times a 3 by 3 does not fit, since 2 columns meet 3 rows.
    EXPECT_FALSE(CrossMult(untouched, NRmatrix<double>(3, 2, 1.0), NRmatrix<double>(3, 3, 1.0)));
    EXPECT_EQ(untouched.nrows(), 1);
    EXPECT_EQ(untouched[0][0], 42);

    NRmatrix<double> m;
    // The source rectangle is 10 by 20 and the destination 10 by 40, so x keeps its scale and y
    // doubles: (5, 10) goes to (100 + 5, 200 + 2*10).
    Orlo::Transform::SrcToDestRect(m, 0, 0, 10, 20, 100, 200, 110, 240);
    double x = 0, y = 0;
    Orlo::Transform::PointTransform(x, y, m, 10, 20);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 240);
    Orlo::Transform::PointTransform(x, y, m, 5, 10);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 220);
    // In place: both coordinates come from the point as given.
    x = 5, y = 10;
    Orlo::Transform::PointTransform(x, y, m, x, y);
    EXPECT_EQ(x, 105);
    EXPECT_EQ(y, 220);

    // Slope and shift come in pairs per axis: x = 2*1 + 1 = 3 and y = 3*1 - 1 = 2.
    Orlo::Transform::SlopeAndShift(m, 2, 1, 3, -1);
    EXPECT_EQ(m[2][2], 1);
    EXPECT_EQ(m[0][1], 0);
    Orlo::Transform::PointTransform(x, y, m, 1, 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);
}

TEST(MatrixOps, InverseOfRandomMatrices) {
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-1000, 1000);
    for (int trial = 0; trial < 200; ++trial) {
        const int32_t n = 1 + trial % 5;
        NRmatrix<double> m(n, n);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) m[i][j] = value(rng);
        if (n > 1 && trial % 3 == 0) m[0][0] = 0.0;  // a zero on the diagonal forces a row swap
        NRmatrix<double> inverse, product;
        ASSERT_TRUE(InvertMatrix(inverse, m));
        ASSERT_TRUE(CrossMult(product, m, inverse));
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) ASSERT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-9) << trial;
    }
}

TEST(MatrixOps, SingularMatrixLeavesInverseAndPrintsNothing) {
    const NRmatrix<double> before = Make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10});
    // In turn: a zero row, a row of NaN, a matrix that is not square and an empty one.
    for (const auto& bad :
         {Make(3, 3, {1, 2, 3, 0, 0, 0, 0, 0, 1}), Make(3, 3, {NAN, NAN, NAN, 0, 1, 0, 0, 0, 1}),
          NRmatrix<double>(2, 3, 1.0), NRmatrix<double>()}) {
        NRmatrix<double> inverse(before);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(InvertMatrix(inverse, bad));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(inverse[i][j], before[i][j]);
    }
    // Rank-deficient without a zero row: the tiny pivot keeps the decomposition going.
    NRmatrix<double> inverse;
    // The second row is twice the first, so a true result does not prove that the matrix has full
    // rank.
    EXPECT_TRUE(InvertMatrix(inverse, Make(2, 2, {1, 2, 2, 4})));
}

}  // namespace
