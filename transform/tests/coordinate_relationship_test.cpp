/*
 * Exercises a relationship made of two source and destination point pairs and an orientation
 * angle, one of which is derived from the rest. Relationships are built, replaced or edited, which
 * triggers the derivation, and the resulting record is read back and compared. Two rules run
 * through the tests: a change that cannot be derived returns false and leaves the record as it
 * was, and a positive orientation angle turns clockwise, opposite to the rotation of the solved
 * transform. The last test chains two relationships to obtain a third.
 */
#include "transform/coordinate_relationship.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using Orlo::S2DPoint;
using Orlo::Transform::CCoordinateRelationship;
using Orlo::Transform::CTransformMatrix2D;
using Orlo::Transform::SCoordinateRelationship;
using Rel = Orlo::ICoordinateRelationship;
using Orlo::UNIT_TYPE;
constexpr double kPi = std::numbers::pi;

// Compares each coordinate by absolute difference. The default tolerance suits values around 10;
// checks on larger coordinates pass a wider one.
void ExpectNear(const S2DPoint& got, const S2DPoint& want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

TEST(CoordinateRelationship, DefaultIsTheIdentityAndPrints) {
    const CCoordinateRelationship r;
    EXPECT_EQ(CCoordinateRelationship::ValidateError(r.Get()), 0);
    // A relationship counts as two-point when its angle is the derived part; here the secondary
    // destination is.
    EXPECT_FALSE(r.IsTwoPoint());
    EXPECT_EQ(r.DerivedParameter(), Rel::eSecondaryDestination);
    std::ostringstream text;
    text << r.Get();
    EXPECT_EQ(text.str(),
              "SCoordinateRelationship:\n"
              "   Primary   (0,0) -> (0,0)\n"
              "   Secondary (10,10) -> (10,10)\n"
              "   Orientation(deg) 0 TwoPoint=N\n"
              "   Derive secondary destination point\n");
    // A value without a text of its own must still print a complete record with a visible marker.
    SCoordinateRelationship odd;
    odd.derived_parameter = static_cast<Rel::EType>(9);
    std::ostringstream bad;
    bad << odd;
    EXPECT_NE(bad.str().find("   Derive *SWITCH ERROR!*\n"), std::string::npos);
}

TEST(CoordinateRelationship, DerivesTheAngleOrAPoint) {
    // Two pairs: the angle is derived, and the solved transform maps the pairs onto each other.
    const CCoordinateRelationship two({0, 0}, {100, 200}, {10, 0}, {100, 210}, 0,
                                      Rel::eDestinationOrientation);
    EXPECT_TRUE(two.IsTwoPoint());
    // The source segment is (10, 0) and the destination segment (0, 10), a quarter turn
    // counter-clockwise. The stored angle is therefore negative, while the rotation checked below
    // is positive.
    EXPECT_NEAR(two.DestinationOrientationAngleRad(), -kPi / 2, 1e-12);
    CTransformMatrix2D t;
    // Asserted rather than expected, since the checks that follow read the solved transform.
    ASSERT_TRUE(t.SetTransform(two));
    EXPECT_NEAR(t.GetTransform()->rotation, kPi / 2, 1e-12);
    EXPECT_NEAR(t.GetTransform()->scale_x, 1, 1e-12);
    ExpectNear(t * S2DPoint(10, 0), {100, 210}, 1e-9);

    // One pair and the angle: the secondary destination is derived.
    const CCoordinateRelationship one({0, 0}, {5, 5}, {10, 0}, {0, 0}, kPi / 2, Rel::eSecondaryDestination);
    // The (0, 0) passed in is replaced. A clockwise quarter turn takes (10, 0) to (0, -10), and
    // adding the primary destination (5, 5) gives (5, -5).
    ExpectNear(one.Get().secondary_destination, {5, -5});
    // Every point can be the derived one; deriving keeps the given points and the segments' lengths.
    for (Rel::EType which : {Rel::ePrimarySource, Rel::ePrimaryDestination, Rel::eSecondarySource}) {
        SCOPED_TRACE(which);
        SCoordinateRelationship r = one.Get();
        r.derived_parameter = which;
        // The constructor derives again, so the chosen point is recalculated from the other three
        // and the angle and has to come back to where it was.
        const CCoordinateRelationship derived(r);
        // The first flag leaves the derived parameter out of the comparison, as it differs here on
        // purpose.
        EXPECT_TRUE(
            SCoordinateRelationship::ApproximatlyEqual(derived.Get(), one.Get(), 1e-9, 1e-12, true, false));
    }

    // Coincident source points with a derived angle: the default relationship.
    const CCoordinateRelationship coincident({3, 3}, {0, 0}, {3, 3}, {1, 1}, 0, Rel::eDestinationOrientation);
    // A constructor has no return value to report the refusal, so it falls back to the default,
    // whereas Set returns false and keeps the old record.
    EXPECT_EQ(coincident.Get(), SCoordinateRelationship());
}

TEST(CoordinateRelationship, ValidateError) {
    struct Case {
        S2DPoint ps, pd, ss, sd;
        Rel::EType derived;
        int error;
    };
    // Code 1 means coincident source points, 2 coincident destination points and 3 both. A pair is
    // not tested when one of its own points is to be derived, which is why the fourth case passes
    // and the fifth reports 1 instead of 3. In the last case 1 + 1e-16 rounds to exactly 1 in
    // double, so the points coincide.
    const std::vector<Case> cases = {
        {{1, 1}, {0, 0}, {1, 1}, {5, 5}, Rel::eDestinationOrientation, 1},
        {{1, 1}, {0, 0}, {2, 1}, {0, 0}, Rel::eDestinationOrientation, 2},
        {{1, 1}, {0, 0}, {1, 1}, {0, 0}, Rel::eDestinationOrientation, 3},
        {{1, 1}, {0, 0}, {1, 1}, {5, 5}, Rel::eSecondarySource, 0},
        {{1, 1}, {0, 0}, {1, 1}, {0, 0}, Rel::eSecondaryDestination, 1},
        {{1, 1}, {0, 0}, {1 + 1e-16, 1}, {1, 0}, Rel::eDestinationOrientation, 1},
    };
    for (const auto& c : cases) {
        // Names the expected code in a failure message, since the cases share one check.
        SCOPED_TRACE(c.error);
        EXPECT_EQ(CCoordinateRelationship::ValidateError(
                      SCoordinateRelationship(c.ps, c.pd, c.ss, c.sd, 0, c.derived)),
                  c.error);
    }
}

TEST(CoordinateRelationship, SetRefusesUnderivableInputAndKeepsTheRelationship) {
    CCoordinateRelationship r({0, 0}, {100, 200}, {10, 0}, {100, 210}, 0, Rel::eDestinationOrientation);
    // A copy of the derived record, against which each refused call below is compared exactly.
    const SCoordinateRelationship before = r.Get();

    // Points form: coincident source points cannot be derived.
    EXPECT_FALSE(r.Set(S2DPoint(3, 3), S2DPoint(0, 0), S2DPoint(3, 3), S2DPoint(1, 1), 0,
                       Rel::eDestinationOrientation));
    EXPECT_EQ(r.Get(), before);
    // Positions form (the interface slot) and record form behave the same.
    const Orlo::Position<double> same(3, 3, 0, UNIT_TYPE::METER), other(1, 1, 0, UNIT_TYPE::METER);
    // Both pairs coincide here, so neither the source nor the destination segment has a direction
    // to take an angle from.
    EXPECT_FALSE(r.Set(same, other, same, other, 0, Rel::eDestinationOrientation));
    EXPECT_EQ(r.Get(), before);
    const SCoordinateRelationship bad({3, 3}, {0, 0}, {3, 3}, {1, 1}, 0, Rel::eDestinationOrientation);
    EXPECT_FALSE(r.Set(&bad));
    EXPECT_EQ(r.Get(), before);

    // Good input is taken and derived.
    EXPECT_TRUE(r.Set(S2DPoint(0, 0), S2DPoint(5, 5), S2DPoint(10, 0), S2DPoint(), kPi / 2,
                      Rel::eSecondaryDestination));
    ExpectNear(r.Get().secondary_destination, {5, -5});
    // A null record is a request to reset and succeeds. The cast picks the record overload of Set.
    EXPECT_TRUE(r.Set(static_cast<const SCoordinateRelationship*>(nullptr)));
    EXPECT_EQ(r.Get(), SCoordinateRelationship());

    // A transform and two points: the images become the destinations.
    const CTransformMatrix2D::STransform t{1, 2, 0.5, 3, 3};
    EXPECT_TRUE(r.Set(t, S2DPoint(0, 0), S2DPoint(4, 1)));
    EXPECT_TRUE(r.IsTwoPoint());
    ExpectNear(r.Get().secondary_destination, CTransformMatrix2D(&t) * S2DPoint(4, 1));
    // Zero scales send both points to (0, 0). The destinations coincide, so no angle can be
    // derived and the call is refused.
    EXPECT_FALSE(r.Set(CTransformMatrix2D::STransform{0, 0, 0, 0, 0}, S2DPoint(0, 0), S2DPoint(4, 1)));
}

TEST(CoordinateRelationship, GettersArePerObject) {
    const CCoordinateRelationship a({1, 2}, {3, 4}, {10, 0}, {0, 0}, 0.3, Rel::eSecondaryDestination);
    const CCoordinateRelationship b({5, 6}, {7, 8}, {20, 0}, {0, 0}, 0.1, Rel::eSecondaryDestination);
    // Both references are taken before either is read: getters sharing one buffer would make the
    // two objects look equal.
    const Orlo::IPosition& pa = a.PrimarySource();
    const Orlo::IPosition& pb = b.PrimarySource();
    EXPECT_NE(&pa, &pb);
    EXPECT_FALSE(pa == pb);
    EXPECT_EQ(pa.X(UNIT_TYPE::METER), 1);
    EXPECT_EQ(pb.Y(UNIT_TYPE::METER), 6);
    EXPECT_EQ(a.PrimaryDestination().X(UNIT_TYPE::METER), 3);
    EXPECT_EQ(a.SecondarySource().X(UNIT_TYPE::METER), 10);
    EXPECT_EQ(a.SecondaryDestination().Z(UNIT_TYPE::METER), 0);

    // Through the interface: comparison re-derives the other and compares bit for bit.
    const Orlo::ICoordinateRelationship& ia = a;
    const Orlo::ICoordinateRelationship& ib = b;
    // Comparing the object with itself through the interface must succeed although the other side
    // is derived afresh, so the derivation has to be repeatable to the last bit.
    EXPECT_TRUE(a == ia);
    EXPECT_FALSE(a == ib);
    CCoordinateRelationship c;
    EXPECT_TRUE(c.Set(ia));
    EXPECT_EQ(c.Get(), a.Get());

    // The setters store metres and derive nothing.
    c.PrimarySource(Orlo::Position<double>(150, 250, 0, UNIT_TYPE::CENTIMETER));
    // 150 cm and 250 cm arrive as 1.5 m and 2.5 m.
    EXPECT_EQ(c.Get().primary_source, S2DPoint(1.5, 2.5));
    // The primary source has moved but the derived point still belongs to the old one, so the
    // record is out of step with its angle until something derives it again.
    EXPECT_EQ(c.Get().secondary_destination, a.Get().secondary_destination);
}

TEST(CoordinateRelationship, PointAndAngleEditing) {
    CCoordinateRelationship r({0, 0}, {5, 5}, {10, 0}, {0, 0}, kPi / 2, Rel::eSecondaryDestination);
    // Giving the derived point turns the relationship into a two-point one.
    EXPECT_TRUE(r.Point(Rel::eSecondaryDestination, {5, -6}));
    // With all four points given, the angle is what remains to derive. The new destination segment
    // is (0, -11), which points the same way as before, so the angle stays pi / 2 and the length
    // alone changes.
    EXPECT_EQ(r.DerivedParameter(), Rel::eDestinationOrientation);
    EXPECT_NEAR(r.DestinationOrientationAngleRad(), kPi / 2, 1e-12);
    // The orientation is not a point, so it cannot be set through this call.
    EXPECT_FALSE(r.Point(Rel::eDestinationOrientation, {1, 1}));

    // A point that would make the source points coincide is refused; the relationship stays.
    const SCoordinateRelationship before = r.Get();
    // The angle is now the derived part, and it needs two distinct source points; the primary one
    // is already at (0, 0).
    EXPECT_FALSE(r.Point(Rel::eSecondarySource, {0, 0}));
    EXPECT_EQ(r.Get(), before);

    CCoordinateRelationship d;
    // Starts from the default pair (0, 0) and (10, 10). A clockwise quarter turn maps (x, y) to
    // (y, -x), which gives (10, -10).
    EXPECT_TRUE(d.DestOrientationAngle_deg(90, Rel::eSecondaryDestination));
    ExpectNear(d.Get().secondary_destination, {10, -10});
    // Naming the angle as the derived part while also supplying it is contradictory, so both unit
    // variants refuse it.
    EXPECT_FALSE(d.DestOrientationAngle_deg(90, Rel::eDestinationOrientation));
    EXPECT_FALSE(d.DestOrientationAngle_rad(1, Rel::eDestinationOrientation));

    // Destination coordinates of very different size from the sources make a loss of low bits
    // visible in the round trip below.
    CCoordinateRelationship s({1, -2}, {3e5, 4e6}, {7, 0.5}, {0, 0}, 0.25, Rel::eSecondaryDestination);
    const SCoordinateRelationship original = s.Get();
    s.SwitchSrcDst();
    EXPECT_EQ(s.Get().primary_source, original.primary_destination);
    // The reverse mapping turns the other way, so the angle changes sign.
    EXPECT_EQ(s.DestinationOrientationAngleRad(), -0.25);
    s.SwitchSrcDst();
    // Exact equality: switching twice has to restore every field, including the derived point,
    // without rounding.
    EXPECT_EQ(s.Get(), original);

    // The source segment (3, 4) has length 5 and the destination segment length 10. Normalizing
    // keeps the destination's direction and gives it the source's length, hence (0, 5).
    CCoordinateRelationship n({0, 0}, {0, 0}, {3, 4}, {0, 10}, 0, Rel::eDestinationOrientation);
    n.Normalize();
    ExpectNear(n.Get().secondary_destination, {0, 5});
}

TEST(CoordinateRelationship, RecordComparisonAndArithmetic) {
    SCoordinateRelationship a({1, 1}, {2, 2}, {3, 3}, {4, 4}, 0.1, Rel::eSecondaryDestination);
    SCoordinateRelationship b = a;
    // One full turn more is the same direction. The last flag decides whether the comparison
    // accepts that or takes the angles as plain numbers.
    b.destination_orientation_angle = 0.1 + 2 * kPi;
    EXPECT_TRUE(SCoordinateRelationship::ApproximatlyEqual(a, b, 1e-9, 1e-9, false, true));
    EXPECT_FALSE(SCoordinateRelationship::ApproximatlyEqual(a, b, 1e-9, 1e-9, false, false));
    b = a;
    b.derived_parameter = Rel::ePrimarySource;
    EXPECT_FALSE(SCoordinateRelationship::ApproximatlyEqual(a, b, 1e-9, 1e-9, false, false));
    // With the fourth flag off just above, a different derived parameter alone makes two records
    // unequal; with it on, the parameter is ignored.
    EXPECT_TRUE(SCoordinateRelationship::ApproximatlyEqual(a, b, 1e-9, 1e-9, true, false));

    b = a;
    // Zero and minus zero are equal as numbers but differ in their sign bit, and the exact
    // comparison looks at the bits.
    b.primary_source.x = -0.0;
    a.primary_source.x = 0.0;
    EXPECT_NE(a, b);

    const SCoordinateRelationship zero = a - a;
    EXPECT_EQ(zero.secondary_destination, S2DPoint(0, 0));
    EXPECT_EQ(zero.destination_orientation_angle, 0);
    // The difference is taken field by field, but the derived parameter is not a quantity and is
    // carried over.
    EXPECT_EQ(zero.derived_parameter, Rel::eSecondaryDestination);

    // One name serves both directions: with an argument it stores degrees as radians, without one
    // it returns degrees.
    a.destination_orientation_angle_deg(90);
    EXPECT_NEAR(a.destination_orientation_angle, kPi / 2, 1e-15);
    EXPECT_NEAR(a.destination_orientation_angle_deg(), 90, 1e-12);
}

TEST(CoordinateRelationship, SolveForPartialRelationship) {
    // A -> B: rotate by 30 degrees, scale 2, shift. C -> B given; the result relates C to A.
    const CTransformMatrix2D a_to_b(100, -50, kPi / 6, 2, 2);
    const S2DPoint a1(0, 0), a2(10, 5);
    // The destinations are images under a_to_b, so the relationship solves back to exactly that
    // transform, apart from rounding.
    const CCoordinateRelationship known(a1, a_to_b * a1, a2, a_to_b * a2, 0, Rel::eDestinationOrientation);
    const S2DPoint c1(7, 7), c2(9, 1), b1(130, 20), b2(160, -40);
    const CCoordinateRelationship partial(c1, b1, c2, b2, 0, Rel::eDestinationOrientation);

    // The starting values are placeholders, except for the derived parameter, which the call has
    // to preserve.
    CCoordinateRelationship out({0, 0}, {0, 0}, {1, 0}, {0, 0}, 0, Rel::eSecondaryDestination);
    Orlo::Transform::SolveForPartialRelationship(out, known, partial);
    EXPECT_EQ(out.DerivedParameter(), Rel::eSecondaryDestination);
    EXPECT_EQ(out.Get().primary_source, c1);
    EXPECT_EQ(out.Get().secondary_source, c2);
    // Sending the result on through a_to_b must reach the given B points, which checks the inverse
    // step without writing it out. The C points lie 6.3 apart and their places in A 67.1 / 2 =
    // 33.5, so the result also has to carry a scale of about 5.3.
    ExpectNear(a_to_b * out.Get().primary_destination, b1, 1e-9);
    ExpectNear(a_to_b * out.Get().secondary_destination, b2, 1e-9);
}

}  // namespace
