#pragma once
// Units and quantities. Every length, time and speed the suite stores or shows carries its unit; the unit
// values are stored in files and databases, so they never change. Construction of SMeasure and
// CMeasure::ConvertTo are the most called operations of the suite and are kept inline: a conversion
// between two base units is one table read and one multiply.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "utils/core/geometry/screen_plane.h"
#include "utils/core/orlo_enum.h"
#include "utils/core/units/numeric.h"

namespace Orlo {

/// The unit enumeration. Base units are 0..11; a speed is (distance unit << 16) | time unit, for example
/// metres per nanosecond = 65544, feet per nanosecond = 327688, miles per hour = 589835.
struct UNIT_TYPE {
    enum type : int32_t {
        NONE = 0,
        METER = 1,
        CENTIMETER = 2,
        MILLIMETER = 3,
        KILOMETER = 4,
        FOOT = 5,
        INCH = 6,
        SECOND = 7,
        NANOSECOND = 8,
        MILE = 9,
        PICOSECOND = 10,
        HOUR = 11,
    };
};

class SMeasure;
class S2DMeasure;

/// The unit service (static members: classification, names, conversion factors) around one held measure.
class CMeasure;

/// One value with its unit. Plain value, copied freely.
class SMeasure {
public:
    double value;
    Enum<UNIT_TYPE> units;

    constexpr SMeasure() : value(0.0), units(UNIT_TYPE::METER) {}
    /// A number in `unit`. Only arithmetic types: a unit enumerator is never taken for a value, so calls
    /// such as ConvertMeasureUnits(pair, UNIT_TYPE::FOOT) are not ambiguous.
    template <class V>
    requires std::is_arithmetic_v<V>
    constexpr SMeasure(V v, Enum<UNIT_TYPE> unit = UNIT_TYPE::METER)
        : value(static_cast<double>(v)), units(unit) {}
    constexpr SMeasure(const SMeasure&) = default;
    constexpr SMeasure& operator=(const SMeasure&) = default;
    ~SMeasure() = default;

    /// Stores value and unit as given (no conversion).
    SMeasure& Set(double v, Enum<UNIT_TYPE> unit) {
        value = v;
        units = unit;
        return *this;
    }
    SMeasure& Set(const SMeasure& other) { return *this = other; }
    /// Leading number of the text (0 when there is none) and its unit, leniently parsed: "12.5 ft" is
    /// 12.5 feet, "ft" is 0 feet.
    SMeasure& Set(const std::string& text);
    SMeasure& operator=(const std::string& text) { return Set(text); }
    /// Stores the value in metres.
    SMeasure& operator=(double v) { return Set(v, UNIT_TYPE::METER); }
    SMeasure& operator=(UNIT_TYPE::type) = delete;

    double Value() const { return value; }
    Enum<UNIT_TYPE> Units() const { return units; }

    /// This measure in unit `to`, rounded to `precision` decimals unless precision is -1. Between units
    /// without a conversion factor the value is NaN.
    SMeasure Convert(Enum<UNIT_TYPE> to, int precision) const;
    /// The value in unit `to` (NaN without a conversion factor).
    double operator()(Enum<UNIT_TYPE> to) const;
    double Meters() const { return (*this)(UNIT_TYPE::METER); }
    double Feet() const { return (*this)(UNIT_TYPE::FOOT); }
    /// "%f %s" of the value and the unit symbol, e.g. "1.500000 m".
    std::string Show() const;
};

/// A pair of values sharing one unit.
class S2DMeasure {
public:
    double x;
    double y;
    Enum<UNIT_TYPE> units;

    constexpr S2DMeasure() : x(0.0), y(0.0), units(UNIT_TYPE::METER) {}
    constexpr explicit S2DMeasure(double xv) : x(xv), y(0.0), units(UNIT_TYPE::METER) {}
    constexpr S2DMeasure(double xv, double yv, Enum<UNIT_TYPE> unit = UNIT_TYPE::METER)
        : x(xv), y(yv), units(unit) {}
    /// Both measures converted into `unit`.
    S2DMeasure(const SMeasure& xm, const SMeasure& ym, Enum<UNIT_TYPE> unit)
        : x(xm(unit)), y(ym(unit)), units(unit) {}
    constexpr S2DMeasure(const S2DMeasure&) = default;
    constexpr S2DMeasure& operator=(const S2DMeasure&) = default;
    ~S2DMeasure() = default;

    S2DMeasure& Set(double xv, double yv, Enum<UNIT_TYPE> unit) {
        x = xv;
        y = yv;
        units = unit;
        return *this;
    }
    S2DMeasure& Set(const S2DMeasure& other) { return *this = other; }

    /// Sets x in `unit`; when the unit changes, y is converted into it first.
    S2DMeasure& SetX(double xv, Enum<UNIT_TYPE> unit);
    /// Sets y in `unit`; when the unit changes, x is converted into it first.
    S2DMeasure& SetY(double yv, Enum<UNIT_TYPE> unit);
    /// SetX with the text's leading number and its leniently parsed unit.
    S2DMeasure& SetX(std::string text);
    S2DMeasure& SetY(std::string text);
    /// Takes the measure's value and adopts its unit for the pair WITHOUT converting y.
    S2DMeasure& SetX(const SMeasure& m);
    /// Takes the measure's value and adopts its unit for the pair WITHOUT converting x.
    S2DMeasure& SetY(const SMeasure& m);

    double X(Enum<UNIT_TYPE> unit) const { return ConvertX(unit, -1); }
    double Y(Enum<UNIT_TYPE> unit) const { return ConvertY(unit, -1); }

    /// The pair in `to`, each coordinate rounded unless precision is -1 (NaN without a factor).
    S2DMeasure Convert(Enum<UNIT_TYPE> to, int precision) const;
    S2DMeasure operator()(Enum<UNIT_TYPE> to) const { return Convert(to, -1); }

protected:
    double ConvertX(Enum<UNIT_TYPE> unit, int precision) const;
    double ConvertY(Enum<UNIT_TYPE> unit, int precision) const;
};

/// Three values sharing one unit.
class S3DMeasure {
public:
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    Enum<UNIT_TYPE> units = UNIT_TYPE::NONE;

    constexpr S3DMeasure() = default;
    constexpr S3DMeasure(double xv, double yv, double zv, Enum<UNIT_TYPE> unit)
        : x(xv), y(yv), z(zv), units(unit) {}
};

/// A rectangle {left, top, right, bottom} in one unit.
class SRectMeasure {
public:
    double left;
    double top;
    double right;
    double bottom;
    Enum<UNIT_TYPE> units;

    constexpr SRectMeasure() : left(0), top(0), right(0), bottom(0), units(UNIT_TYPE::METER) {}
    constexpr SRectMeasure(double l, double t, double r, double b, Enum<UNIT_TYPE> unit = UNIT_TYPE::METER)
        : left(l), top(t), right(r), bottom(b), units(unit) {}
    /// corner1 gives left/top and the unit; corner2, converted into that unit, gives right/bottom.
    SRectMeasure(const S2DMeasure& corner1, const S2DMeasure& corner2)
        : left(corner1.x),
          top(corner1.y),
          right(corner2.X(corner1.units)),
          bottom(corner2.Y(corner1.units)),
          units(corner1.units) {}
    constexpr SRectMeasure(const SRectMeasure&) = default;
    constexpr SRectMeasure& operator=(const SRectMeasure&) = default;

    /// Each side in `unit`, rounded unless precision is -1; NaN without a factor.
    double Left(Enum<UNIT_TYPE> unit, int precision) const;
    double Top(Enum<UNIT_TYPE> unit, int precision) const;
    double Right(Enum<UNIT_TYPE> unit, int precision) const;
    double Bottom(Enum<UNIT_TYPE> unit, int precision) const;

    /// True unless every side equals exactly (==) the other's side converted into this unit.
    bool operator!=(const SRectMeasure& other) const;
    bool operator==(const SRectMeasure& other) const { return !(*this != other); }

    /// Converts the four sides in place (0.0 each without a factor), takes unit `to`, returns a copy.
    SRectMeasure Convert(Enum<UNIT_TYPE> to);
};

class CMeasure {
public:
    /// One row of the unit table: symbol (at most 7 characters) and factor to the kind's base unit.
    struct SUnitParam {
        char symbol[8];
        double factor;
    };

    CMeasure() : measure_(0.0, UNIT_TYPE::NONE) {}
    CMeasure(const CMeasure&) = default;
    CMeasure& operator=(const CMeasure&) = default;
    virtual ~CMeasure() = default;

    // Classification.
    static constexpr bool IsDistanceUnit(Enum<UNIT_TYPE> unit) { return InMask(unit, kDistanceMask); }
    static constexpr bool IsTimeUnit(Enum<UNIT_TYPE> unit) { return InMask(unit, kTimeMask); }
    static constexpr bool IsImperialUnit(Enum<UNIT_TYPE> unit) { return InMask(unit, kImperialMask); }
    /// The high 16 bits are a distance unit and the low 16 bits, as a signed number, a time unit.
    static constexpr bool IsSpeedUnit(Enum<UNIT_TYPE> unit) {
        return IsDistanceUnit(unit >> 16) && IsTimeUnit((unit << 16) >> 16);
    }
    /// A time, distance or speed unit, or NONE.
    static constexpr bool IsValidUnit(Enum<UNIT_TYPE> unit) {
        return unit == UNIT_TYPE::NONE || IsDistanceUnit(unit) || IsTimeUnit(unit) || IsSpeedUnit(unit);
    }
    bool IsDistanceUnit() const { return IsDistanceUnit(measure_.units); }
    bool IsTimeUnit() const { return IsTimeUnit(measure_.units); }
    bool IsImperialUnit() const { return IsImperialUnit(measure_.units); }
    bool IsSpeedUnit() const { return IsSpeedUnit(measure_.units); }

    // Names.
    /// "m", "ft/ns", ...; the empty text for NONE and anything invalid.
    static std::string UnitToString(Enum<UNIT_TYPE> unit);
    /// Parses a unit name. Lenient (strict false) parsing finds the first of a fixed list of substrings,
    /// which is what line headers rely on ("meters", "feet", "nanoseconds"); strict parsing accepts only
    /// the exact symbol, in any case.
    static Enum<UNIT_TYPE> StringToUnit(std::string text, bool strict);
    std::string GetUnitSymbol() const { return UnitToString(measure_.units); }

    // Conversion.
    /// factor such that value_in_to = value_in_from * factor. NONE on either side gives 1. Returns false
    /// (factor untouched) between units of different kinds.
    static bool GetConversionFactor(Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to, double& factor) {
        const uint32_t f = static_cast<uint32_t>(from.Value());
        const uint32_t t = static_cast<uint32_t>(to.Value());
        // The table spans 16 values (the 4 past the base units have no factor except against NONE).
        // Two comparisons rather than one on (f | t): g++ at -O2 cannot see that bound through the or,
        // and warns of an index past the table.
        if (f < kTableUnits && t < kTableUnits) {
            const double k = m_factors[f][t];
            if (k == 0.0) return false;
            factor = k;
            return true;
        }
        return GetCompositeFactor(from, to, factor);
    }
    /// value * factor, or 0.0 when there is no factor.
    static double ConvertTo(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to) {
        double factor;
        return GetConversionFactor(from, to, factor) ? value * factor : 0.0;
    }
    /// The measure in `to` (value 0.0 when there is no factor).
    static SMeasure ConvertTo(const SMeasure& m, Enum<UNIT_TYPE> to) {
        return SMeasure(ConvertTo(m.value, m.units, to), to);
    }
    static S2DMeasure ConvertTo(const S2DMeasure& m, Enum<UNIT_TYPE> to) {
        double factor;
        if (!GetConversionFactor(m.units, to, factor)) return S2DMeasure(0.0, 0.0, to);
        return S2DMeasure(m.x * factor, m.y * factor, to);
    }
    SMeasure ConvertTo(Enum<UNIT_TYPE> to) const { return ConvertTo(measure_, to); }

    /// Same units: tolerance > |a - b|; a NONE on one side only: false; else a converted into b's unit.
    static bool Equals(const SMeasure& a, const SMeasure& b, double tolerance);

    // The held measure.
    SMeasure GetMeasure() const { return measure_; }
    /// Stores the measure when the unit is valid; otherwise stores 0 in NONE and returns false.
    bool SetMeasure(double value, Enum<UNIT_TYPE> unit);
    bool SetMeasure(const SMeasure& m) { return SetMeasure(m.value, m.units); }

protected:
    SMeasure measure_;

private:
    static constexpr uint32_t kBaseUnits = 12;
    static constexpr uint32_t kTableUnits = 16;
    static constexpr uint32_t kDistanceMask =
        (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 9);
    static constexpr uint32_t kTimeMask = (1u << 7) | (1u << 8) | (1u << 10) | (1u << 11);
    static constexpr uint32_t kImperialMask = (1u << 5) | (1u << 6) | (1u << 9);
    static constexpr bool InMask(Enum<UNIT_TYPE> unit, uint32_t mask) {
        const uint32_t u = static_cast<uint32_t>(unit.Value());
        return u < 32 && ((mask >> u) & 1u) != 0;
    }

    /// The unit table, indexed by the base unit's value.
    static constexpr SUnitParam m_uUnitParamDef[kBaseUnits] = {
        {"", 0.0},      {"m", 1.0}, {"cm", 0.01}, {"mm", 0.001},    {"km", 1000.0}, {"ft", 0.3048},
        {"in", 0.0254}, {"s", 1.0}, {"ns", 1e-9}, {"mi", 1609.344}, {"ps", 1e-12},  {"h", 3600.0},
    };

    /// factor[from][to] between values 0..15, computed once from the unit table by the same rules as
    /// GetConversionFactor (1 when either is NONE, the ratio within a kind, 0 for "no factor").
    struct FactorTable {
        double f[kTableUnits][kTableUnits];
        constexpr const double* operator[](uint32_t i) const { return f[i]; }
    };
    static constexpr FactorTable MakeFactors();
    static const FactorTable m_factors;

    /// Speeds, NONE against a speed, and anything outside the base units.
    static bool GetCompositeFactor(Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to, double& factor);
};

constexpr CMeasure::FactorTable CMeasure::MakeFactors() {
    FactorTable t{};
    for (uint32_t i = 0; i < kTableUnits; ++i) {
        for (uint32_t j = 0; j < kTableUnits; ++j) {
            const Enum<UNIT_TYPE> a(static_cast<int32_t>(i)), b(static_cast<int32_t>(j));
            if (i == 0 || j == 0)
                t.f[i][j] = 1.0;
            else if (i >= kBaseUnits || j >= kBaseUnits)
                t.f[i][j] = 0.0;
            else if ((IsDistanceUnit(a) && IsDistanceUnit(b)) || (IsTimeUnit(a) && IsTimeUnit(b)))
                t.f[i][j] = m_uUnitParamDef[i].factor / m_uUnitParamDef[j].factor;
            else
                t.f[i][j] = 0.0;
        }
    }
    return t;
}
inline constexpr CMeasure::FactorTable CMeasure::m_factors = CMeasure::MakeFactors();

/// value * factor, rounded to `precision` decimals unless precision is -1; quiet NaN without a factor.
inline double Convert(double value, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to, int precision = -1) {
    double factor;
    if (!CMeasure::GetConversionFactor(from, to, factor)) return std::numeric_limits<double>::quiet_NaN();
    const double v = value * factor;
    return precision == -1 ? v : Round(v, precision);
}

/// The number at the start of the text converted from `from` to `to`, written with six significant digits.
std::string StrConvert(const std::string& text, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to);

// Each coordinate through CMeasure::ConvertTo (0.0 without a factor); the argument is unchanged.
SMeasure ConvertMeasureUnits(const SMeasure& m, Enum<UNIT_TYPE> to);
S2DMeasure ConvertMeasureUnits(const S2DMeasure& m, Enum<UNIT_TYPE> to);
S3DMeasure ConvertMeasureUnits(const S3DMeasure& m, Enum<UNIT_TYPE> to);
SRectMeasure ConvertMeasureUnits(const SRectMeasure& m, Enum<UNIT_TYPE> to);
/// Device point: coordinates times *scale (when given), then floor(v + 0.5). Values beyond the 32-bit
/// range saturate; NaN gives INT32_MIN.
POINT ConvertMeasureUnits(S2DMeasure m, const double* scale);
/// Device point with `scale` device units per one of scale's units: the pair is converted into that unit.
POINT ConvertMeasureUnits(S2DMeasure m, const SMeasure& scale);
RECT ConvertMeasureUnits(SRectMeasure m, const double* scale);
RECT ConvertMeasureUnits(SRectMeasure m, const SMeasure& scale);

// Inline members of the value types that need CMeasure.
inline SMeasure SMeasure::Convert(Enum<UNIT_TYPE> to, int precision) const {
    return SMeasure(Orlo::Convert(value, units, to, precision), to);
}
inline double SMeasure::operator()(Enum<UNIT_TYPE> to) const {
    return Orlo::Convert(value, units, to, -1);
}
inline double S2DMeasure::ConvertX(Enum<UNIT_TYPE> unit, int precision) const {
    return Orlo::Convert(x, units, unit, precision);
}
inline double S2DMeasure::ConvertY(Enum<UNIT_TYPE> unit, int precision) const {
    return Orlo::Convert(y, units, unit, precision);
}

}  // namespace Orlo
