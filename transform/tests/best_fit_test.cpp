/*
 * Checks the fitting of a rotation and shift between two point sets whose points are paired by
 * position. Known sets are generated by turning one scatter about its centroid and moving it, so
 * the expected angle, centroids and images follow from the input. The static functions over
 * iterator ranges are tested first, and the sets stored in an object must then give the same
 * answers. The last test covers the bookkeeping around the fit: sizes, cached centroids, extremes
 * and empty input.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/position.h"

namespace {

using Orlo::S2DPoint;
using Orlo::Transform::CTransformMatrix2D;
using Positions = std::vector<std::shared_ptr<Orlo::IPosition>>;
constexpr double kPi = std::numbers::pi;

// Keeps the order of the points, which matters because element i of one set is the partner of
// element i of the other.
Positions Make(const std::vector<S2DPoint>& points) {
    Positions out;
    for (const auto& p : points)
        out.push_back(std::make_shared<Orlo::Position<double>>(p.x, p.y, 0, Orlo::UNIT_TYPE::METER));
    return out;
}

/// A scattered survey-like set and its image rotated about its centroid by `degrees` and shifted.
std::pair<Positions, Positions> RotatedPair(double degrees, S2DPoint shift) {
    // The fixed seed repeats the same points on every run. The standard does not fix how the
    // distribution maps the engine's numbers, so another library may give other points, and
    // expectations should not quote coordinates.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    std::vector<S2DPoint> a(40);
    S2DPoint c;
    for (auto& p : a) {
        // x lies around 1000 and y around -300, far from the origin, so that a rotation about the
        // origin cannot pass for one about the centroid.
        p = {coordinate(rng) + 1000, coordinate(rng) - 300};
        c += p;
    }
    c = {c.x / a.size(), c.y / a.size()};
    const double r = degrees * kPi / 180;
    std::vector<S2DPoint> b;
    for (const auto& p : a) {
        const S2DPoint d = p - c;
        // Counter-clockwise for positive degrees. Turning about c leaves the centroid in place, so
        // the second set's centroid is c + shift.
        b.push_back(S2DPoint(std::cos(r) * d.x - std::sin(r) * d.y, std::sin(r) * d.x + std::cos(r) * d.y) +
                    c + shift);
    }
    return {Make(a), Make(b)};
}

TEST(BestFitRotation, FindsARotationAndShift) {
    const auto [a, b] = RotatedPair(30, {250, -75});
    const double best =
        CTransformMatrix2D::BestFitRotation(a.begin(), a.end(), b.begin(), b.end(), 0, 360, 5);
    // The scan takes steps of 5 degrees, but the answer has to be within 0.04, so the step must be
    // refined around the best candidate.
    EXPECT_NEAR(best, 30, 0.04);

    S2DPoint c1, c2;
    double angle = 0;
    CTransformMatrix2D::Get2DRelationship(c1, c2, angle, a.begin(), a.end(), b.begin(), b.end());
    // This angle is in radians and has the opposite sign to the rotation that carries the first
    // set onto the second: 30 degrees gives -pi / 6.
    EXPECT_NEAR(angle, -kPi / 6, 0.04 * kPi / 180);
    const S2DPoint mean_a = CTransformMatrix2D::Centroid(a.begin(), a.end());
    EXPECT_EQ(c1, mean_a);
    EXPECT_NEAR(c2.x, mean_a.x + 250, 1e-9);
    EXPECT_NEAR(c2.y, mean_a.y - 75, 1e-9);

    // The record carries the first set onto the second.
    const CTransformMatrix2D::STransform t =
        CTransformMatrix2D::Get2DRelationship(a.begin(), a.end(), b.begin(), b.end());
    EXPECT_EQ(t.scale_x, 1);
    const CTransformMatrix2D fit(&t);
    for (size_t i = 0; i < a.size(); ++i) {
        // An angle error of 0.04 degrees is about 0.0007 rad. At some 70 m from the centre, the
        // corner of the scatter, that moves a point by about 0.05 m, hence the tolerance below.
        const S2DPoint image = fit * S2DPoint(*a[i]);
        EXPECT_NEAR(image.x, b[i]->X(Orlo::UNIT_TYPE::METER), 0.05);
        EXPECT_NEAR(image.y, b[i]->Y(Orlo::UNIT_TYPE::METER), 0.05);
    }

    // The same through the object's own sets.
    CTransformMatrix2D sets;
    sets.AddToDataSet1(a.begin(), a.end());
    sets.AddToDataSet2(b.begin(), b.end());
    double member_angle = 0;
    S2DPoint m1, m2;
    sets.Get2DRelationship(m1, m2, member_angle);
    // Exact equality: the member form has to give the very same result as the static one, not
    // merely a close one.
    EXPECT_EQ(member_angle, angle);
    EXPECT_EQ(m1, c1);
    const CTransformMatrix2D::STransform member = sets.Get2DRelationship();
    EXPECT_EQ(member.translation_x, t.translation_x);
    EXPECT_EQ(sets.GetTransform()->rotation, 0);  // fitting leaves the transform record alone
}

TEST(BestFitRotation, TranslationOnly) {
    const auto [a, b] = RotatedPair(0, {-30, 12});
    const double best =
        CTransformMatrix2D::BestFitRotation(a.begin(), a.end(), b.begin(), b.end(), 0, 360, 5);
    // No rotation may be found just above 0 or just below 360. The remainder folds both towards 0,
    // for example 359.98 to -0.02.
    EXPECT_NEAR(std::remainder(best, 360), 0, 0.04);
    const CTransformMatrix2D::STransform t =
        CTransformMatrix2D::Get2DRelationship(a.begin(), a.end(), b.begin(), b.end());
    const CTransformMatrix2D fit(&t);
    const S2DPoint c1 = CTransformMatrix2D::Centroid(a.begin(), a.end());
    const S2DPoint c2 = CTransformMatrix2D::Centroid(b.begin(), b.end());
    const S2DPoint image = fit * c1;
    // Much tighter than the angle's tolerance, because the shift is chosen to carry centroid onto
    // centroid whatever small error the angle has.
    EXPECT_NEAR(image.x, c2.x, 1e-9);
    EXPECT_NEAR(image.y, c2.y, 1e-9);
    EXPECT_EQ(t.scale_x, 1);
    EXPECT_EQ(t.scale_y, 1);
    EXPECT_NEAR(std::remainder(t.rotation, 2 * kPi), 0, 0.04 * kPi / 180);
}

TEST(BestFitRotation, SetsSizesCentroidsAndExtremes) {
    // The mean of the five is x = 25 / 5 = 5 and y = 50 / 5 = 10.
    const Positions five = Make({{0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 30}});
    const Positions three = Make({{1, 1}, {2, 2}, {3, 3}});
    CTransformMatrix2D sets;
    EXPECT_EQ(sets.DataSetSize(), 0u);
    EXPECT_TRUE(std::isnan(sets.CentroidOfDataSet1().x));  // nothing added yet
    sets.AddToDataSet1(five.begin(), five.end());
    sets.AddToDataSet2(three.begin(), three.end());
    EXPECT_EQ(sets.DataSet1Size(), 5u);
    EXPECT_EQ(sets.DataSet2Size(), 3u);
    // The common size is the smaller of 5 and 3, the number of points that have a partner.
    EXPECT_EQ(sets.DataSetSize(), 3u);
    EXPECT_EQ(sets.CentroidOfDataSet1(), S2DPoint(5, 10));
    EXPECT_EQ(sets.CentroidOfDataSet2(), S2DPoint(2, 2));

    // A copy shares the cached centroid; a later addition replaces it only in the original.
    const CTransformMatrix2D copy(sets);
    const Positions more = Make({{0, 0}, {-5, 20}});
    sets.AddToDataSet1(more.begin(), more.end());
    // The centroid was read before this addition, so the cached value must be renewed: x = (25 + 0
    // - 5) / 7 and y = (50 + 0 + 20) / 7 = 10.
    EXPECT_NEAR(sets.CentroidOfDataSet1().x, 20.0 / 7, 1e-12);
    EXPECT_NEAR(sets.CentroidOfDataSet1().y, 10, 1e-12);
    EXPECT_EQ(const_cast<CTransformMatrix2D&>(copy).CentroidOfDataSet1(), S2DPoint(5, 10));

    CTransformMatrix2D two_twice;
    const Positions first = Make({{1, 2}, {3, 4}}), second = Make({{5, 6}, {7, 8}});
    // Here no centroid is read between the two additions. The second must extend the first batch,
    // giving x = 16 / 4 = 4 and y = 20 / 4 = 5.
    two_twice.AddToDataSet1(first.begin(), first.end());
    two_twice.AddToDataSet1(second.begin(), second.end());
    EXPECT_EQ(two_twice.CentroidOfDataSet1(), S2DPoint(4, 5));

    S2DPoint min, max;
    CTransformMatrix2D extremes;
    // Wholly negative coordinates expose a maximum that starts from 0 instead of from the lowest
    // value.
    const Positions corners = Make({{-5, -7}, {-1, -2}});
    extremes.AddToDataSet1(corners.begin(), corners.end());
    extremes.MinMaxOfDataSet1(min, max);
    EXPECT_EQ(min, S2DPoint(-5, -7));
    EXPECT_EQ(max, S2DPoint(-1, -2));
    // The variables still hold the first set's extremes. An empty set has to overwrite them with
    // inverted limits, min above max, which a caller can recognise.
    extremes.MinMaxOfDataSet2(min, max);
    EXPECT_EQ(min, S2DPoint(DBL_MAX, DBL_MAX));
    EXPECT_EQ(max, S2DPoint(-DBL_MAX, -DBL_MAX));

    // Empty ranges: NaN centroid, no pairs, and a scan without refinement keeps its start; a step of 0
    // would never end and keeps the start too.
    const Positions none;
    EXPECT_TRUE(std::isnan(CTransformMatrix2D::Centroid(none.begin(), none.end()).y));
    EXPECT_EQ(CTransformMatrix2D::BestFitRotation(none.begin(), none.end(), three.begin(), three.end(), 10,
                                                  20, 0.04),
              10);
    EXPECT_EQ(
        CTransformMatrix2D::BestFitRotation(five.begin(), five.end(), three.begin(), three.end(), 10, 20, 0),
        10);
}

}  // namespace
