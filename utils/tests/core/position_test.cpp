/*
 * Checks a three-coordinate position that stores metres plus a trace number, in single and double
 * precision. The typed tests run the same body for both kinds, and the plain tests at the end
 * cover rounding and comparison between kinds. Values pass through a unit on the way in and again
 * on the way out, with NaN standing for anything unset or not convertible. Several tests go
 * through the IPosition interface, because copying, comparing and printing must work without
 * knowing the kind.
 */
#include <gtest/gtest.h>

#include <boost/shared_ptr.hpp>
#include <cmath>
#include <limits>
#include <sstream>
#include <typeinfo>

#include "utils/core/geometry/position.h"

namespace {

using Orlo::IPosition;
using Orlo::Position;
using U = Orlo::UNIT_TYPE;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// All nine cells are written, so nothing depends on what a new matrix holds.
Orlo::PositionMatrix Diagonal(double d) {
    Orlo::PositionMatrix m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m(r, c) = r == c ? d : 0.0;
    return m;
}

template <class P>
class PositionTest : public ::testing::Test {};
using Kinds = ::testing::Types<Position<float>, Position<double>>;
TYPED_TEST_SUITE(PositionTest, Kinds);

TYPED_TEST(PositionTest, DefaultIsInvalid) {
    const TypeParam p;
    EXPECT_FALSE(p.Valid());
    EXPECT_TRUE(std::isnan(p.X(U::METER)));
    EXPECT_TRUE(std::isnan(p.Trace()));
    const TypeParam copy(p);
    // The coordinates are NaN, and NaN never equals itself, so even an exact copy of a default
    // position compares unequal.
    EXPECT_FALSE(p == copy);
}

TYPED_TEST(PositionTest, StoresMetresAndConvertsOnAccess) {
    TypeParam p(100, 200, 300, U::CENTIMETER);
    EXPECT_DOUBLE_EQ(p.X(U::METER), 1);
    EXPECT_DOUBLE_EQ(p.Y(U::METER), 2);
    EXPECT_DOUBLE_EQ(p.Z(U::METER), 3);
    // Giving coordinates does not give a trace number; that stays NaN until it is set.
    EXPECT_TRUE(std::isnan(p.Trace()));
    EXPECT_DOUBLE_EQ(p.Y(U::CENTIMETER), 200);

    EXPECT_DOUBLE_EQ(p.X(100, U::CENTIMETER), 1);  // returns the stored metres
    EXPECT_DOUBLE_EQ(p.X(U::CENTIMETER), 100);

    // T and Z share one stored value: writing 5 through T is read back through Z.
    EXPECT_DOUBLE_EQ(p.T(5, U::METER), 5);
    EXPECT_DOUBLE_EQ(p.Z(U::METER), 5);
    // A time unit has no factor to metres, so the read yields NaN instead of a wrong number.
    EXPECT_TRUE(std::isnan(p.Z(U::NANOSECOND)));
    EXPECT_TRUE(std::isnan(p.T(U::NANOSECOND)));

    // The raw unit passes values through; the call operator always converts, so it yields NaN.
    EXPECT_DOUBLE_EQ(p.X(7, Orlo::kPositionRawUnit), 7);
    EXPECT_DOUBLE_EQ(p.X(Orlo::kPositionRawUnit), 7);
    p(7, 8, 9, Orlo::kPositionRawUnit);
    EXPECT_TRUE(std::isnan(p.X(U::METER)));
    EXPECT_TRUE(std::isnan(p.Y(U::METER)));
    EXPECT_TRUE(std::isnan(p.Z(U::METER)));
    EXPECT_FALSE(p.Valid());
    p(1, 2, 3, U::FOOT);
    // 2 feet are 0.6096 m. The cast rounds the expected value as the stored one is rounded;
    // without it the float kind would miss the tight double comparison.
    EXPECT_DOUBLE_EQ(p.Y(U::METER), static_cast<typename TypeParam::Vector::value_type>(0.6096));

    // Writing through a unit without a factor leaves NaN.
    p.Y(3, U::SECOND);
    EXPECT_TRUE(std::isnan(p.Y(U::METER)));
    EXPECT_TRUE(p.Valid());  // only x counts
}

TYPED_TEST(PositionTest, SetCopyAndConvert) {
    TypeParam a(1, 2, 3, U::METER);
    a.Trace(42);
    TypeParam b;
    b.Set(a, U::METER);
    EXPECT_TRUE(b == a);
    EXPECT_EQ(b.Trace(), 42);

    // Another unit: the other's metre values are read as values in that unit.
    TypeParam c;
    c.Set(a, U::CENTIMETER);
    // The 1 from a is taken as 1 cm, which is 0.01 m.
    EXPECT_FLOAT_EQ(c.X(U::METER), 0.01);
    EXPECT_EQ(c.Trace(), 42);

    const TypeParam big(100, 200, 300, U::METER);
    TypeParam tagged(big);
    tagged.Trace(7);
    // The stored 100 is read as centimetres: 100 / 100 = 1 m. The trace number comes along.
    const TypeParam down = tagged.Convert(U::CENTIMETER, U::METER);
    EXPECT_DOUBLE_EQ(down.X(U::METER), 1);
    EXPECT_DOUBLE_EQ(down.Z(U::METER), 3);
    EXPECT_EQ(down.Trace(), 7);
    // The opposite direction multiplies, 100 * 100 = 10000, and its result carries no trace
    // number.
    const TypeParam up = tagged.Convert(U::METER, U::CENTIMETER);
    EXPECT_DOUBLE_EQ(up.X(U::METER), 10000);
    EXPECT_TRUE(std::isnan(up.Trace()));

    TypeParam s;
    s.Set(1, 2, 3, U::KILOMETER);
    EXPECT_DOUBLE_EQ(s.Z(U::METER), 3000);
    EXPECT_TRUE(std::isnan(s.Trace()));

    // The cast selects the constructor that takes the interface; without it the copy constructor
    // would be tested again.
    const TypeParam from_interface(static_cast<const IPosition&>(tagged));
    EXPECT_TRUE(from_interface == tagged);
    EXPECT_EQ(from_interface.Trace(), 7);
    TypeParam assigned;
    assigned = tagged;
    EXPECT_TRUE(assigned == tagged);
    EXPECT_EQ(assigned.Trace(), 7);
}

TYPED_TEST(PositionTest, MatrixAccess) {
    const TypeParam p(1, 2, 3, U::METER);
    const Orlo::PositionMatrix id = Diagonal(1), twice = Diagonal(2);
    EXPECT_DOUBLE_EQ(p.X(id), 1);
    EXPECT_DOUBLE_EQ(p.Y(id), 2);
    EXPECT_DOUBLE_EQ(p.Z(id), 3);
    // Matrix access returns the product of matrix and position: 2 * 1 = 2 for x and 2 * 3 = 6 for
    // z.
    EXPECT_DOUBLE_EQ(p.X(twice), 2);
    EXPECT_DOUBLE_EQ(p.Z(twice), 6);
    Orlo::PositionMatrix m = Diagonal(0);
    m(0, 1) = 1;  // x' = y
    m(1, 0) = 1;  // y' = x
    m(2, 2) = 1;
    // The first row picks y, 0 * 1 + 1 * 2 + 0 * 3 = 2, so x and y change places while z stays.
    const auto v = p(m);
    EXPECT_EQ(v(0), 2);
    EXPECT_EQ(v(1), 1);
    EXPECT_EQ(v(2), 3);
    const auto raw = p();
    EXPECT_EQ(raw(0), 1);
    EXPECT_EQ(raw(2), 3);
}

TYPED_TEST(PositionTest, TextOutput) {
    std::ostringstream out;
    // These three numbers are exact in binary, so both precisions print the same text.
    out << static_cast<const IPosition&>(TypeParam(1.5, 2, -0.25, U::METER));
    EXPECT_EQ(out.str(), "(1.5, 2, -0.25)");
}

TEST(Position, FloatStoresSinglePrecision) {
    const Position<float> f(0.1, 0, 0, U::METER);
    // The nearest float to 0.1 lies slightly above it, which the next line shows after widening to
    // double.
    EXPECT_EQ(f.X(U::METER), static_cast<double>(0.1f));
    EXPECT_GT(f.X(U::METER), 0.1);
    const Position<double> d(0.1, 0, 0, U::METER);
    EXPECT_EQ(d.X(U::METER), 0.1);

    // Z and T of a float position are rounded to single precision after conversion; X is not.
    Position<float> g(1, 1, 1, U::METER);
    // The comparison is exact, so the expected value repeats the same steps: widen to double,
    // divide, then round to float.
    EXPECT_EQ(g.Z(U::FOOT), static_cast<double>(static_cast<float>(static_cast<double>(1.0f) / 0.3048)));
    EXPECT_EQ(g.T(U::FOOT), g.Z(U::FOOT));
    EXPECT_EQ(g.X(U::FOOT), 1.0 / 0.3048);
}

TEST(Position, EqualityAcrossKinds) {
    const Position<double> a(1, 2, 3, U::METER);
    Position<double> b(1, 2, 3, U::METER);
    b.Trace(99);
    EXPECT_TRUE(a == b);  // the trace number is not compared
    b.Z(3.5, U::METER);
    EXPECT_FALSE(a == b);
    const Position<float> f(1, 2, 3, U::METER);
    EXPECT_FALSE(a == static_cast<const IPosition&>(f));  // another kind is never equal, and never throws

    // Shared through the interface, destroyed through it.
    const boost::shared_ptr<IPosition> shared(new Position<double>(a));
    EXPECT_TRUE(*shared == a);
    // A float position can be built from a double one through the interface, although the two
    // never compare equal.
    const Position<float> copied(*shared);
    EXPECT_DOUBLE_EQ(copied.Y(U::METER), 2);
}

}  // namespace
