/*
 * Pins the behaviour of the unit codes, the unit parser and the measure types built on them. Base
 * units are small integers, and a speed packs its distance unit in the high 16 bits and its time
 * unit in the low 16. The early tests fix the codes, symbols and names; the later ones pass the
 * same codes to conversion factors and to single, pair, rectangle and device-point values. An
 * impossible conversion ends differently by route: GetConversionFactor returns false, ConvertTo
 * yields 0 and Orlo::Convert yields NaN.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "utils/core/units/measure.h"

namespace {

using Orlo::CMeasure;
using Orlo::S2DMeasure;
using Orlo::SMeasure;
using Orlo::SRectMeasure;
using U = Orlo::UNIT_TYPE;
using Unit = Orlo::Enum<Orlo::UNIT_TYPE>;

// Written as literals, these make the tests fail if the packing or a base unit's number changes.
// Metres are 1 and seconds 7, so 1 * 65536 + 7 = 65543.
constexpr int32_t kMetersPerSecond = 65543;
constexpr int32_t kMetersPerNanosecond = 65544;
constexpr int32_t kFeetPerNanosecond = 327688;
constexpr int32_t kKilometersPerHour = 262155;
constexpr int32_t kMilesPerHour = 589835;

TEST(UnitEnum, WrapsAnInteger) {
    EXPECT_EQ(Unit().Value(), 0);
    EXPECT_EQ(Unit(U::FOOT).Value(), 5);
    // Shifting by 16 moves the distance unit into the high half, 5 * 65536 = 327680; adding the
    // time unit 8 then gives 327688.
    EXPECT_EQ((Unit(U::FOOT) << 16).Value(), 327680);
    EXPECT_EQ(((Unit(U::FOOT) << 16) + U::NANOSECOND).Value(), kFeetPerNanosecond);
    EXPECT_EQ((Unit(-65536) >> 16).Value(), -1);  // arithmetic shift
    EXPECT_TRUE(Unit(1) == U::METER);
    EXPECT_TRUE(U::METER == Unit(1));
    EXPECT_TRUE(Unit(2) != U::METER);
}

TEST(UnitTable, ClassificationAndSymbols) {
    // One expected answer per classifier for a unit code. A speed counts as neither a distance nor
    // a time, and ft/ns isn't imperial although feet alone are.
    struct Row {
        int32_t unit;
        const char* symbol;
        bool distance, time, imperial, speed, valid;
    };
    // Code 0 is valid yet has no symbol, so an empty string from UnitToString doesn't by itself
    // mean an invalid unit. 12 and -1 lie just outside the base range of 0 to 11.
    const Row rows[] = {
        {0, "", false, false, false, false, true},
        {1, "m", true, false, false, false, true},
        {2, "cm", true, false, false, false, true},
        {3, "mm", true, false, false, false, true},
        {4, "km", true, false, false, false, true},
        {5, "ft", true, false, true, false, true},
        {6, "in", true, false, true, false, true},
        {7, "s", false, true, false, false, true},
        {8, "ns", false, true, false, false, true},
        {9, "mi", true, false, true, false, true},
        {10, "ps", false, true, false, false, true},
        {11, "h", false, true, false, false, true},
        {12, "", false, false, false, false, false},
        {-1, "", false, false, false, false, false},
        {kMetersPerNanosecond, "m/ns", false, false, false, true, true},
        {kFeetPerNanosecond, "ft/ns", false, false, false, true, true},
        {kMilesPerHour, "mi/h", false, false, false, true, true},
        {(7 << 16) | 8, "", false, false, false, false, false},  // a time over a time
        {(1 << 16) | 1, "", false, false, false, false, false},  // a distance over a distance
        {(1 << 16) | 0xFFFF, "", false, false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.unit);
        EXPECT_EQ(CMeasure::UnitToString(r.unit), r.symbol);
        EXPECT_EQ(CMeasure::IsDistanceUnit(r.unit), r.distance);
        EXPECT_EQ(CMeasure::IsTimeUnit(r.unit), r.time);
        EXPECT_EQ(CMeasure::IsImperialUnit(r.unit), r.imperial);
        EXPECT_EQ(CMeasure::IsSpeedUnit(r.unit), r.speed);
        EXPECT_EQ(CMeasure::IsValidUnit(r.unit), r.valid);
    }
}

TEST(UnitNames, StrictAndLenientParsing) {
    // One text with the unit expected from each parsing mode. Strict mode takes a symbol such as
    // ft or ft/ns, in either case; lenient mode searches for substrings, so it also accepts feet,
    // mph and a number before the unit.
    struct Case {
        const char* text;
        int32_t lenient;
        int32_t strict;
    };
    // A malformed speed gives NONE instead of the part that was recognised: ns/m has its halves
    // swapped, m/ lacks a time and m/ns/x has a part too many.
    const Case cases[] = {
        {"", U::NONE, U::NONE},
        {"M", U::METER, U::METER},
        {"m", U::METER, U::METER},
        {"meters", U::METER, U::NONE},
        {"Metres", U::METER, U::NONE},
        {"cm", U::CENTIMETER, U::CENTIMETER},
        {"centimeters", U::CENTIMETER, U::NONE},
        {"Millimetre", U::MILLIMETER, U::NONE},
        {"km", U::KILOMETER, U::KILOMETER},
        {"kilometres", U::KILOMETER, U::NONE},
        {"ft", U::FOOT, U::FOOT},
        {"feet", U::FOOT, U::NONE},
        {"FEET", U::FOOT, U::NONE},
        {"in", U::INCH, U::INCH},
        {"inches", U::INCH, U::NONE},
        {"mi", U::MILE, U::MILE},
        {"miles", U::MILE, U::NONE},
        {"s", U::SECOND, U::SECOND},
        {"seconds", U::SECOND, U::NONE},
        {"ns", U::NANOSECOND, U::NANOSECOND},
        {"nanoseconds", U::NANOSECOND, U::NONE},
        {"ps", U::PICOSECOND, U::PICOSECOND},
        {"picoseconds", U::PICOSECOND, U::NONE},
        {"h", U::HOUR, U::HOUR},
        {"hours", U::HOUR, U::NONE},
        // The order of the substring tests gives these, and line headers in the field rely on the order.
        {"minutes", U::MILE, U::NONE},
        {"millisecond", U::MILE, U::NONE},
        {"ms", U::METER, U::NONE},
        {"kph", U::HOUR, U::NONE},
        {"xyz", U::NONE, U::NONE},
        {"12.5 ft", U::FOOT, U::NONE},
        // Speeds.
        {"m/ns", kMetersPerNanosecond, kMetersPerNanosecond},
        {"M/NS", kMetersPerNanosecond, kMetersPerNanosecond},
        {"ft/ns", kFeetPerNanosecond, kFeetPerNanosecond},
        {"mi/h", kMilesPerHour, kMilesPerHour},
        {"meters/nanosecond", kMetersPerNanosecond, U::NONE},
        {"meters per second", kMetersPerSecond, U::NONE},
        {"feet per nanosecond", kFeetPerNanosecond, U::NONE},
        {"mph", kMilesPerHour, U::NONE},
        {"ns/m", U::NONE, U::NONE},
        {"m/", U::NONE, U::NONE},
        {"m/ns/x", U::NONE, U::NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(CMeasure::StringToUnit(c.text, false).Value(), c.lenient);
        EXPECT_EQ(CMeasure::StringToUnit(c.text, true).Value(), c.strict);
    }
}

TEST(Conversion, FactorRules) {
    // -7 is no valid factor, so resetting f to it shows whether a call wrote 1.0 or, on failure,
    // left the output alone.
    double f = -7;
    EXPECT_TRUE(CMeasure::GetConversionFactor(U::NONE, U::METER, f));
    EXPECT_EQ(f, 1.0);
    f = -7;
    EXPECT_TRUE(CMeasure::GetConversionFactor(U::METER, U::NONE, f));
    EXPECT_EQ(f, 1.0);
    f = -7;
    EXPECT_TRUE(CMeasure::GetConversionFactor(kMetersPerNanosecond, U::NONE, f));
    EXPECT_EQ(f, 1.0);
    f = -7;
    EXPECT_FALSE(CMeasure::GetConversionFactor(U::METER, U::SECOND, f));
    EXPECT_FALSE(CMeasure::GetConversionFactor(U::METER, kMetersPerNanosecond, f));
    EXPECT_FALSE(CMeasure::GetConversionFactor(U::METER, 12, f));
    // Even the same code on both sides is refused when it is no unit, so validity has to be
    // checked before any shortcut for equal units.
    EXPECT_FALSE(CMeasure::GetConversionFactor(15, 15, f));
    EXPECT_FALSE(CMeasure::GetConversionFactor(16, 16, f));
    EXPECT_FALSE(CMeasure::GetConversionFactor(-1, U::METER, f));
    EXPECT_EQ(f, -7);  // untouched on failure
    // NONE on either side gives 1 whatever the other side holds.
    for (int32_t other : {12, 15, 16, -1, kMetersPerNanosecond}) {
        // NONE has to be tested ahead of validity, because 12 and -1 are invalid units and would
        // otherwise be refused as above.
        f = -7;
        EXPECT_TRUE(CMeasure::GetConversionFactor(other, U::NONE, f));
        EXPECT_EQ(f, 1.0);
        f = -7;
        EXPECT_TRUE(CMeasure::GetConversionFactor(U::NONE, other, f));
        EXPECT_EQ(f, 1.0);
    }
    // A speed factor divides the distance ratio by the time ratio: metres to kilometres is 1/1000,
    // seconds to hours is 1/3600, and 0.001 * 3600 = 3.6.
    EXPECT_TRUE(CMeasure::GetConversionFactor(kMetersPerSecond, kKilometersPerHour, f));
    EXPECT_DOUBLE_EQ(f, 3.6);
    EXPECT_TRUE(CMeasure::GetConversionFactor(kMetersPerNanosecond, kFeetPerNanosecond, f));
    EXPECT_DOUBLE_EQ(f, 1 / 0.3048);

    // Every pair of base units against the table's ratio.
    const double factors[] = {0,      1.0, 0.01, 0.001,    1000.0, 0.3048,
                              0.0254, 1.0, 1e-9, 1609.344, 1e-12,  3600.0};
    // Codes 1 to 11 index the factors table directly, each entry being the unit's size in metres
    // or seconds. Entry 0 only holds the place of NONE. A new base unit needs an entry there and
    // wider loops here.
    for (int from = 1; from < 12; ++from) {
        for (int to = 1; to < 12; ++to) {
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            const bool same_kind = (CMeasure::IsDistanceUnit(from) && CMeasure::IsDistanceUnit(to)) ||
                                   (CMeasure::IsTimeUnit(from) && CMeasure::IsTimeUnit(to));
            double k = 0;
            ASSERT_EQ(CMeasure::GetConversionFactor(from, to, k), same_kind);
            if (same_kind) {
                // EXPECT_EQ on doubles is exact, so the factor must come from this very division;
                // multiplying by a rounded reciprocal could differ in the last bit.
                EXPECT_EQ(k, factors[from] / factors[to]);
            }
            EXPECT_EQ(CMeasure::ConvertTo(2.5, from, to),
                      same_kind ? 2.5 * (factors[from] / factors[to]) : 0.0);
        }
    }
}

TEST(Conversion, ConvertAndStrConvert) {
    // The last argument is the number of decimals to round to, and -1 keeps the full result.
    EXPECT_DOUBLE_EQ(Orlo::Convert(1.0, U::METER, U::FOOT, -1), 3.280839895013123);
    EXPECT_EQ(Orlo::Convert(1.0, U::METER, U::FOOT, -1), 1 / 0.3048);
    EXPECT_DOUBLE_EQ(Orlo::Convert(1.0, U::METER, U::FOOT, 2), 3.28);
    EXPECT_TRUE(std::isnan(Orlo::Convert(1.0, U::METER, U::SECOND, 2)));
    EXPECT_EQ(Orlo::StrConvert("0.5", U::METER, U::CENTIMETER), "50");
    EXPECT_EQ(Orlo::StrConvert("1 mi", U::MILE, U::METER), "1609.34");
    EXPECT_EQ(Orlo::StrConvert("junk", U::METER, U::CENTIMETER), "0");
    EXPECT_EQ(Orlo::StrConvert("1", U::METER, U::SECOND), "nan");

    // The failed conversion still takes on the target unit, so the result is 0 s and looks just
    // like a real zero.
    EXPECT_EQ(CMeasure::ConvertTo(SMeasure(1, U::METER), U::SECOND).value, 0.0);
    EXPECT_EQ(CMeasure::ConvertTo(SMeasure(1, U::METER), U::SECOND).units, U::SECOND);
    const S2DMeasure p = CMeasure::ConvertTo(S2DMeasure(1, 2, U::METER), U::CENTIMETER);
    EXPECT_DOUBLE_EQ(p.x, 100);
    EXPECT_DOUBLE_EQ(p.y, 200);
    EXPECT_EQ(p.units, U::CENTIMETER);
}

TEST(Measure, EqualsWithTolerance) {
    // The first measure is converted to the units of the second, so the tolerance is in those
    // units: 1 m becomes 100 cm.
    EXPECT_TRUE(CMeasure::Equals(SMeasure(1, U::METER), SMeasure(100, U::CENTIMETER), 1e-9));
    // The difference must be strictly below the tolerance, so a tolerance of 0 rejects even
    // identical measures.
    EXPECT_FALSE(CMeasure::Equals(SMeasure(1, U::METER), SMeasure(1, U::METER), 0.0));
    EXPECT_TRUE(CMeasure::Equals(SMeasure(1, U::METER), SMeasure(1, U::METER), 1e-12));
    // NONE and metres stay unequal whatever the tolerance, although GetConversionFactor gives 1
    // for the pair.
    EXPECT_FALSE(CMeasure::Equals(SMeasure(0, U::NONE), SMeasure(0, U::METER), 10));
    EXPECT_FALSE(CMeasure::Equals(SMeasure(0, U::METER), SMeasure(0, U::NONE), 10));
    // No factor: a 0.0 is compared against b.
    EXPECT_TRUE(CMeasure::Equals(SMeasure(5, U::METER), SMeasure(0.5, U::SECOND), 1));
}

TEST(Measure, SMeasureValue) {
    constexpr SMeasure def;
    static_assert(def.value == 0.0 && def.units == U::METER);
    SMeasure m;
    m = 2.0;
    EXPECT_EQ(m.Value(), 2.0);
    EXPECT_EQ(m.Units(), U::METER);
    m = std::string("12.5 ft");
    EXPECT_EQ(m.Value(), 12.5);
    EXPECT_EQ(m.Units(), U::FOOT);
    // Text without a number still sets the unit, and the value falls to 0 instead of keeping the
    // earlier 12.5.
    m.Set(std::string("ft"));
    EXPECT_EQ(m.Value(), 0.0);
    EXPECT_EQ(m.Units(), U::FOOT);
    EXPECT_DOUBLE_EQ(m.Set(1, U::FOOT).Meters(), 0.3048);
    EXPECT_DOUBLE_EQ(SMeasure(0.3048, U::METER).Feet(), 1.0);
    const SMeasure c = SMeasure(1, U::METER).Convert(U::FOOT, 2);
    EXPECT_DOUBLE_EQ(c.value, 3.28);
    EXPECT_EQ(c.units, U::FOOT);
    EXPECT_EQ(SMeasure(1.5, U::METER).Show(), "1.500000 m");
    EXPECT_EQ(SMeasure(2, U::NONE).Show(), "2.000000 ");
    // The text grows with the value, so a small fixed buffer wouldn't hold it: 1e300 takes 301
    // digits, a point with six decimals, then a space and the symbol.
    EXPECT_EQ(SMeasure(1e300, U::METER).Show().size(), 301u + 7u + 2u);

    CMeasure held;
    EXPECT_EQ(held.GetMeasure().units, U::NONE);
    EXPECT_TRUE(held.SetMeasure(3, kFeetPerNanosecond));
    EXPECT_TRUE(held.IsSpeedUnit());
    EXPECT_EQ(held.GetUnitSymbol(), "ft/ns");
    EXPECT_DOUBLE_EQ(held.ConvertTo(kMetersPerNanosecond).value, 3 * 0.3048);
    // A rejected unit also clears what was held: 3 ft/ns becomes 0 with no unit.
    EXPECT_FALSE(held.SetMeasure(3, 12));
    EXPECT_EQ(held.GetMeasure().value, 0.0);
    EXPECT_EQ(held.GetMeasure().units, U::NONE);
}

TEST(Measure, PairSetters) {
    S2DMeasure a(1, 2, U::METER);
    // With a value and a unit, SetX moves the whole pair to that unit: y is rescaled from 2 m to
    // 200 cm.
    a.SetX(100, U::CENTIMETER);
    EXPECT_DOUBLE_EQ(a.x, 100);
    EXPECT_DOUBLE_EQ(a.y, 200);
    EXPECT_EQ(a.units, U::CENTIMETER);

    S2DMeasure b(1, 2, U::METER);
    // Given an SMeasure, SetX takes over its unit but leaves the number in y alone, so y still
    // reads 2.
    b.SetX(SMeasure(100, U::CENTIMETER));
    EXPECT_DOUBLE_EQ(b.x, 100);
    EXPECT_DOUBLE_EQ(b.y, 2);
    EXPECT_EQ(b.units, U::CENTIMETER);

    S2DMeasure c(1, 2, U::METER);
    // The string form rescales the other coordinate: x goes from 1 m to about 3.28 ft, and asking
    // for X in metres gives 1 again.
    c.SetY(std::string("3 ft"));
    EXPECT_DOUBLE_EQ(c.x, 1 / 0.3048);
    EXPECT_DOUBLE_EQ(c.y, 3);
    EXPECT_EQ(c.units, U::FOOT);
    EXPECT_DOUBLE_EQ(c.X(U::METER), 1);

    const S2DMeasure d(SMeasure(1, U::METER), SMeasure(50, U::CENTIMETER), U::MILLIMETER);
    EXPECT_DOUBLE_EQ(d.x, 1000);
    EXPECT_DOUBLE_EQ(d.y, 500);
    const S2DMeasure e = d.Convert(U::FOOT, 1);
    EXPECT_DOUBLE_EQ(e.x, 3.3);
    EXPECT_DOUBLE_EQ(e.y, 1.6);
    EXPECT_DOUBLE_EQ(d(U::METER).y, 0.5);
}

TEST(Measure, Rectangles) {
    EXPECT_TRUE(SRectMeasure(0, 0, 1, 1, U::METER) == SRectMeasure(0, 0, 100, 100, U::CENTIMETER));
    EXPECT_TRUE(SRectMeasure(0, 0, 1, 1, U::METER) != SRectMeasure(0, 0, 100, 101, U::CENTIMETER));
    // Equality converts units first, but metres and seconds have no factor, so even two all-zero
    // rectangles differ.
    EXPECT_TRUE(SRectMeasure(0, 0, 0, 0, U::METER) != SRectMeasure(0, 0, 0, 0, U::SECOND));

    // The first corner decides the unit and the second is converted to it: 300 cm becomes 3 m.
    const SRectMeasure r(S2DMeasure(1, 2, U::METER), S2DMeasure(300, 400, U::CENTIMETER));
    EXPECT_DOUBLE_EQ(r.right, 3);
    EXPECT_DOUBLE_EQ(r.bottom, 4);
    EXPECT_EQ(r.units, U::METER);
    EXPECT_DOUBLE_EQ(r.Left(U::FOOT, 2), 3.28);
    EXPECT_TRUE(std::isnan(r.Top(U::SECOND, -1)));

    SRectMeasure s = r;
    // Convert changes the rectangle itself as well as returning the result, whereas the pair's
    // Convert can be called on a const object.
    const SRectMeasure copy = s.Convert(U::CENTIMETER);
    EXPECT_DOUBLE_EQ(s.left, 100);
    EXPECT_DOUBLE_EQ(copy.bottom, 400);
    EXPECT_EQ(s.units, U::CENTIMETER);
    // Without a factor the unit still changes and the old left edge of 100 is lost.
    s.Convert(U::SECOND);
    EXPECT_EQ(s.left, 0.0);
    EXPECT_EQ(s.units, U::SECOND);
}

TEST(Measure, FreeConversionsAndDevicePoints) {
    const Orlo::S3DMeasure t = Orlo::ConvertMeasureUnits(Orlo::S3DMeasure(1, 2, 3, U::METER), U::CENTIMETER);
    EXPECT_DOUBLE_EQ(t.z, 300);
    EXPECT_EQ(Orlo::ConvertMeasureUnits(SMeasure(1, U::METER), U::HOUR).value, 0.0);
    const S2DMeasure arg(1.5, -1.5, U::METER);
    EXPECT_EQ(Orlo::ConvertMeasureUnits(arg, U::SECOND).x, 0.0);
    EXPECT_EQ(arg.x, 1.5);

    // Halves round towards plus infinity: 1.5 gives 2 and -1.5 gives -1. A null scale leaves the
    // numbers unscaled.
    EXPECT_EQ(Orlo::ConvertMeasureUnits(arg, static_cast<const double*>(nullptr)), (Orlo::POINT{2, -1}));
    const double two = 2;
    EXPECT_EQ(Orlo::ConvertMeasureUnits(arg, &two), (Orlo::POINT{3, -3}));
    // 10 device units per centimetre.
    EXPECT_EQ(Orlo::ConvertMeasureUnits(S2DMeasure(0.5, 0.25, U::METER), SMeasure(10, U::CENTIMETER)),
              (Orlo::POINT{500, 250}));
    // -0.5 rounds up to 0 while -0.51 goes to -1; a plain cast to int would give 0 for both.
    EXPECT_EQ(Orlo::ConvertMeasureUnits(SRectMeasure(0.5, 1.49, -0.5, -0.51, U::METER),
                                        static_cast<const double*>(nullptr)),
              (Orlo::RECT{1, 1, 0, -1}));
    // The scale is 3 device units per foot: 1 m is about 3.28 ft, so 9.84 rounds to 10, and 2 m
    // gives 19.69, which rounds to 20.
    EXPECT_EQ(Orlo::ConvertMeasureUnits(SRectMeasure(0, 0, 1, 2, U::METER), SMeasure(3, U::FOOT)),
              (Orlo::RECT{0, 0, 10, 20}));
    // Out of the 32-bit range: saturates rather than wrapping.
    EXPECT_EQ(
        Orlo::ConvertMeasureUnits(S2DMeasure(1e12, -1e12, U::METER), static_cast<const double*>(nullptr)),
        (Orlo::POINT{INT32_MAX, INT32_MIN}));
}

}  // namespace
