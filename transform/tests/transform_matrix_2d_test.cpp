/*
 * Checks the 2D transform class from its parameter record through its matrices to the mapped
 * points. Most expectations follow from one convention: a point is translated first, then rotated,
 * then scaled. Forward results are compared with hand-computed images and undone again with the
 * reverse mapping, while the solver tests go the other way and recover a record from point pairs.
 * The remaining cases cover singular transforms, copies and the piecewise linear helper.
 */
#include "transform/transform_matrix_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <vector>

namespace {

using Orlo::S2DPoint;
using Orlo::Transform::CTransformMatrix2D;
using STransform = CTransformMatrix2D::STransform;
constexpr double kPi = std::numbers::pi;

// The tolerance applies to each coordinate separately, not to the distance.
void ExpectNear(const S2DPoint& got, const S2DPoint& want, double tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

TEST(TransformMatrix2D, IdentityAndItsText) {
    CTransformMatrix2D t;
    for (const S2DPoint p : {S2DPoint(0, 0), S2DPoint(-3.5, 1e6)}) {
        EXPECT_EQ(t * p, p);
        EXPECT_EQ(t / p, p);
    }
    std::ostringstream text;
    text << *t.GetTransform();
    EXPECT_EQ(text.str(), "STransform: Translation(0,0) Rotation(rad) 0 XYScale(1,1)\n");
    std::ostringstream point;
    // The point type lives in the outer namespace, so argument-dependent lookup does not find this
    // operator and it has to be named in full. The record's operator above is found because the
    // record is nested in a class of the same namespace.
    Orlo::Transform::operator<<(point, S2DPoint(1.5, -2));
    EXPECT_EQ(point.str(), "(1.5,-2)");
    EXPECT_EQ(t.GetDeterminant(), 1);
}

TEST(TransformMatrix2D, RecordsMapPointsBothWays) {
    struct Case {
        STransform t;
        S2DPoint from, to;
    };
    // The third case shows the order of the steps: (0, 0) is shifted to (1, 0), turned a quarter
    // to (0, 1), then scaled by (2, 3) to (0, 3). Scaling before the turn would give (0, 2).
    const std::vector<Case> cases = {
        {{10, 20, 0, 1, 1}, {0, 0}, {10, 20}},        {{0, 0, kPi / 2, 1, 1}, {1, 0}, {0, 1}},
        {{1, 0, kPi / 2, 2, 3}, {0, 0}, {0, 3}},      {{2.5, -2.5, kPi / 2, 2, 2}, {1, 0}, {5, 7}},
        {{-7, 3, 0.3, 0.5, 4}, {12, -8}, {NAN, NAN}},  // only the round trip is checked
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.t.rotation) + " " + testing::PrintToString(c.t.scale_y));
        CTransformMatrix2D t(&c.t);
        const S2DPoint image = t * c.from;
        if (!std::isnan(c.to.x)) ExpectNear(image, c.to, 1e-12);
        ExpectNear(t / image, c.from, 1e-12);
        double x = c.from.x, y = c.from.y;
        t.Transform(x, y);
        // Exact equality is meant here: the in-place form and the operator evaluate the same
        // formulas on the same matrix.
        EXPECT_EQ(S2DPoint(x, y), image);
        t.ReverseTransform(x, y);
        ExpectNear(S2DPoint(x, y), c.from, 1e-12);
        // A rotation has determinant 1 and a translation does not count, so only the product of
        // the scales remains.
        EXPECT_NEAR(t.GetDeterminant(), c.t.scale_x * c.t.scale_y, 1e-12);
    }
}

TEST(TransformMatrix2D, TwoPairSolution) {
    STransform out{};
    // The source pair is 1 long and points along x; the destination pair is 2 long and points
    // along y. That gives scale 2 and a quarter turn, and undoing both on (5, 5) gives (2.5, 2.5),
    // then (2.5, -2.5) as the translation.
    ASSERT_TRUE(CTransformMatrix2D::SolveTransform(out, {0, 0}, {5, 5}, {1, 0}, {5, 7}));
    EXPECT_NEAR(out.scale_x, 2, 1e-12);
    EXPECT_NEAR(out.scale_y, 2, 1e-12);
    EXPECT_NEAR(out.rotation, kPi / 2, 1e-12);
    EXPECT_NEAR(out.translation_x, 2.5, 1e-12);
    EXPECT_NEAR(out.translation_y, -2.5, 1e-12);
    const CTransformMatrix2D t(&out);
    ExpectNear(t * S2DPoint(0, 0), {5, 5}, 1e-12);
    ExpectNear(t * S2DPoint(1, 0), {5, 7}, 1e-12);
    ExpectNear(t / S2DPoint(5, 5), {0, 0}, 1e-12);
    ExpectNear(t / S2DPoint(5, 7), {1, 0}, 1e-12);

    // Arbitrary pairs: both pairs are met exactly.
    const S2DPoint ps(1234.5, -87.25), ss(1300, 12), pd(500123, 4649000), sd(500050, 4649120);
    // Doubles near 4.6 million are about 1e-9 apart, so the tolerance is wider here than for the
    // small coordinates.
    ASSERT_TRUE(CTransformMatrix2D::SolveTransform(out, ps, pd, ss, sd));
    const CTransformMatrix2D u(&out);
    ExpectNear(u * ps, pd, 1e-8);
    ExpectNear(u * ss, sd, 1e-8);

    // Coincident source points or destination points 1e-8 apart: refused, record and transform unchanged.
    STransform kept{1, 2, 3, 4, 5};
    EXPECT_FALSE(CTransformMatrix2D::SolveTransform(kept, {3, 3}, {0, 0}, {3, 3}, {1, 0}));
    EXPECT_FALSE(CTransformMatrix2D::SolveTransform(kept, {0, 0}, {5, 5}, {1, 0}, {5, 5 + 1e-8}));
    EXPECT_EQ(kept.translation_x, 1);
    EXPECT_EQ(kept.scale_y, 5);
    CTransformMatrix2D before(&kept);
    EXPECT_FALSE(before.SetTransform(S2DPoint(3, 3), S2DPoint(0, 0), S2DPoint(3, 3), S2DPoint(1, 0)));
    // The rotation of 3 comes from the record given to the constructor, so the refused call
    // changed nothing.
    EXPECT_EQ(before.GetTransform()->rotation, 3);
    EXPECT_TRUE(before.SetTransform(S2DPoint(0, 0), S2DPoint(5, 5), S2DPoint(1, 0), S2DPoint(5, 7)));
    EXPECT_NEAR(before.GetTransform()->scale_x, 2, 1e-12);
}

TEST(TransformMatrix2D, OnePairSolutionAndComposition) {
    STransform out{};
    // Without rotation the translation is simply destination minus source, (4 - 1, 5 - 1).
    CTransformMatrix2D::SolveTransform(out, {1, 1}, {4, 5}, 0);
    EXPECT_EQ(out.translation_x, 3);
    EXPECT_EQ(out.translation_y, 4);
    EXPECT_EQ(out.scale_x, 1);
    EXPECT_EQ(out.scale_y, 1);
    // With a rotation the translation is applied before the turn and is no longer that difference,
    // so the mapped point is checked instead.
    CTransformMatrix2D::SolveTransform(out, {1, 1}, {4, 5}, 0.7);
    ExpectNear(CTransformMatrix2D(&out) * S2DPoint(1, 1), {4, 5}, 1e-12);

    // The composition keeps rotation and translation but drops the scale.
    const CTransformMatrix2D a(1, 2, 0.25, 2, 2), b(-3, 0.5, 0.5, 2, 2);
    const CTransformMatrix2D ab = a * b;
    EXPECT_NEAR(ab.GetTransform()->scale_x, 1, 1e-12);
    EXPECT_NEAR(ab.GetTransform()->scale_y, 1, 1e-12);
    EXPECT_NEAR(ab.GetTransform()->rotation, 0.75, 1e-12);
    // With unit scales there is nothing to drop, so the composition must agree with applying b's
    // counterpart first and a's second.
    const CTransformMatrix2D rigid_a(1, 2, 0.25, 1, 1), rigid_b(-3, 0.5, 0.5, 1, 1);
    ExpectNear((rigid_a * rigid_b) * S2DPoint(7, -2), rigid_a * (rigid_b * S2DPoint(7, -2)), 1e-12);
}

TEST(TransformMatrix2D, SingularTransformHasNoInverse) {
    CTransformMatrix2D t(10, 20, 0.5, 2, 2);
    testing::internal::CaptureStdout();
    t.SetTransform(10, 20, 0.5, 0, 2);  // zero scale: singular
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(t.GetDeterminant(), 0);
    // No stale inverse of the earlier transform: reverse mappings are NaN, visibly unusable.
    const S2DPoint back = t / S2DPoint(1, 1);
    EXPECT_TRUE(std::isnan(back.x));
    EXPECT_TRUE(std::isnan(back.y));
    // A later regular transform must replace the NaN inverse completely.
    t.SetTransform(10, 20, 0.5, 2, 2);
    ExpectNear(t / (t * S2DPoint(1, 1)), {1, 1}, 1e-12);

    const STransform nan_rotation{0, 0, NAN, 1, 1};
    const CTransformMatrix2D constructed(&nan_rotation);
    EXPECT_TRUE(std::isnan((constructed / S2DPoint(1, 1)).x));
}

TEST(TransformMatrix2D, CopiesAreIndependent) {
    CTransformMatrix2D a(1, 2, 0.3, 1, 1);
    CTransformMatrix2D b(a);
    CTransformMatrix2D c;
    c = a;
    // A null record resets a to the identity. Had b or c shared its matrices or parameters, the
    // checks below would see the reset.
    a.SetTransform(nullptr);
    EXPECT_EQ(b.GetTransform()->translation_x, 1);
    EXPECT_EQ(c.GetTransform()->rotation, 0.3);
    EXPECT_EQ(a * S2DPoint(4, 4), S2DPoint(4, 4));
    NRmatrix<double> m;
    b.GetMatrix(m);
    EXPECT_EQ(m[0][2], b.GetMatrix()[0][2]);
    b.GetInvMatrix(m);
    EXPECT_EQ(m[1][2], b.GetInvMatrix()[1][2]);
}

TEST(TransformMatrix2D, LinearFncOfX) {
    std::vector<S2DPoint> none;
    EXPECT_EQ(Orlo::Transform::LinearFncOfX(7, none, false), 7);
    // A single point defines a line through the origin: 6/2 * 5 = 15.
    std::vector<S2DPoint> one = {{2, 6}};
    EXPECT_EQ(Orlo::Transform::LinearFncOfX(5, one, false), 15);
    std::vector<S2DPoint> same_x = {{3, 1}, {3, 9}};
    EXPECT_EQ(Orlo::Transform::LinearFncOfX(5, same_x, false), 1);

    // Sorted, the slopes are 10 up to x = 10 and 30 after it. Outside the points the end segments
    // are extended: 25 gives 400 + 5*30 = 550 and -5 gives -50.
    std::vector<S2DPoint> shuffled = {{20, 400}, {0, 0}, {10, 100}};
    for (const auto& [x, y] :
         std::vector<std::pair<double, double>>{{5, 50}, {15, 250}, {25, 550}, {-5, -50}}) {
        SCOPED_TRACE(x);
        EXPECT_DOUBLE_EQ(Orlo::Transform::LinearFncOfX(x, shuffled, true), y);
    }
    EXPECT_EQ(shuffled.front(), S2DPoint(0, 0));  // sorted in place
}

}  // namespace
