/*
 * Turns unit names into unit codes and back, converts measures between units, and rounds them to
 * whole device coordinates. A speed packs two codes into one value, distance in the upper 16 bits
 * and time in the lower, so speed code splits the value and handles each half as a plain unit.
 * Points and rectangles keep one unit for all their coordinates, which is why setting one
 * coordinate in a new unit can mean converting the other. Conversions to device coordinates change
 * the unit first, then scale, then round.
 */
#include "utils/core/units/measure.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {

using Unit = Enum<UNIT_TYPE>;

// Lenient unit names: the first entry whose text occurs anywhere in the lower-cased name wins. The order
// is what line headers written over the years rely on ("meters", "nanoseconds", "feet"), including its
// side effects ("minutes" and "millisecond" read as miles, "ms" as metres, "kph" as hours).
struct NamePattern {
    const char* text;
    int32_t unit;
};
constexpr int32_t kMilesPerHour = (UNIT_TYPE::MILE << 16) | UNIT_TYPE::HOUR;
// Longer texts must stay ahead of the shorter ones they contain: "mph" after "h" would read as
// hours, and without "nanosec" the name "nanoseconds" would fall through to "s".
constexpr NamePattern kNamePatterns[] = {
    {"millimeter", UNIT_TYPE::MILLIMETER},
    {"centimeter", UNIT_TYPE::CENTIMETER},
    {"kilometer", UNIT_TYPE::KILOMETER},
    {"millimetre", UNIT_TYPE::MILLIMETER},
    {"centimetre", UNIT_TYPE::CENTIMETER},
    {"kilometre", UNIT_TYPE::KILOMETER},
    {"nanosec", UNIT_TYPE::NANOSECOND},
    {"picosec", UNIT_TYPE::PICOSECOND},
    {"hour", UNIT_TYPE::HOUR},
    {"mph", kMilesPerHour},
    {"ps", UNIT_TYPE::PICOSECOND},
    {"mm", UNIT_TYPE::MILLIMETER},
    {"cm", UNIT_TYPE::CENTIMETER},
    {"km", UNIT_TYPE::KILOMETER},
    {"mi", UNIT_TYPE::MILE},
    {"in", UNIT_TYPE::INCH},
    {"ns", UNIT_TYPE::NANOSECOND},
    {"h", UNIT_TYPE::HOUR},
    {"m", UNIT_TYPE::METER},
    {"f", UNIT_TYPE::FOOT},
    {"s", UNIT_TYPE::SECOND},
};

// Each half is looked up leniently, so "meters/sec" works. A half of the wrong kind, such as a
// time in front, gives NONE for the whole.
Unit CombineSpeed(const std::string& distance, const std::string& time) {
    const Unit d = CMeasure::StringToUnit(distance, false);
    const Unit t = CMeasure::StringToUnit(time, false);
    if (CMeasure::IsDistanceUnit(d) && CMeasure::IsTimeUnit(t)) return (d << 16) + t.Value();
    return UNIT_TYPE::NONE;
}

// The number at the start of the text, 0 when there is none; a point is the decimal sign in any locale.
double LeadingNumber(const std::string& text) {
    return NumberText::ToDouble(text);
}

}  // namespace

std::string CMeasure::UnitToString(Enum<UNIT_TYPE> unit) {
    if (IsSpeedUnit(unit)) {
        // For a speed such as kMilesPerHour the right shift leaves MILE; shifting up and down
        // again drops the upper half and leaves HOUR.
        const Unit d = unit >> 16;
        const Unit t = (unit << 16) >> 16;
        std::string s = m_uUnitParamDef[d.Value()].symbol;
        s += '/';
        s += m_uUnitParamDef[t.Value()].symbol;
        return s;
    }
    // The kind checks stand before the table access so that a value of no known kind yields an
    // empty text instead of serving as an index.
    if (IsTimeUnit(unit) || IsDistanceUnit(unit)) return m_uUnitParamDef[unit.Value()].symbol;
    return std::string();
}

Enum<UNIT_TYPE> CMeasure::StringToUnit(std::string text, bool strict) {
    // The cast is required, as tolower is undefined for negative char values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    Unit result = UNIT_TYPE::NONE;
    // A slash settles the matter: the text is then read as a speed or not at all, and the name
    // patterns are not tried on the whole of it.
    if (const auto slash = text.find('/'); slash != std::string::npos) {
        result = CombineSpeed(text.substr(0, slash), text.substr(slash + 1));
    } else if (const auto per = text.find(" per "); per != std::string::npos) {
        // The time part starts four characters in, keeping the blank after "per".
        result = CombineSpeed(text.substr(0, per), text.substr(per + 4));
    } else {
        for (const NamePattern& p : kNamePatterns) {
            if (text.find(p.text) != std::string::npos) {
                result = p.unit;
                break;
            }
        }
    }
    // Strict mode takes the lenient result and accepts it just when the lower-cased input is
    // exactly that unit's symbol, so a word that merely contains a pattern is refused.
    if (strict && result != UNIT_TYPE::NONE && text != UnitToString(result)) return UNIT_TYPE::NONE;
    return result;
}

bool CMeasure::GetCompositeFactor(Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to, double& factor) {
    if (from == UNIT_TYPE::NONE || to == UNIT_TYPE::NONE) {
        factor = 1.0;
        return true;
    }
    if (IsSpeedUnit(from) && IsSpeedUnit(to)) {
        double f1 = 0.0, f2 = 0.0;
        if (!GetConversionFactor(from >> 16, to >> 16, f1)) return false;
        if (!GetConversionFactor((from << 16) >> 16, (to << 16) >> 16, f2)) return false;
        // Time is in the denominator, so its factor divides. From km/h to m/s f1 is 1000 and f2 is
        // 3600, giving about 0.278: 36 km/h are 10 m/s. On a false return `factor` is left as it
        // was.
        factor = f1 / f2;
        return true;
    }
    // Values 0..15 never get here (the inline table answers them); anything else has no factor.
    return false;
}

bool CMeasure::Equals(const SMeasure& a, const SMeasure& b, double tolerance) {
    // The comparison is strict, so a tolerance of 0 makes even identical values unequal. Two
    // measures without a unit are compared here by value, before the next line turns away a single
    // missing unit.
    if (a.units == b.units) return tolerance > std::fabs(a.value - b.value);
    if (a.units == UNIT_TYPE::NONE || b.units == UNIT_TYPE::NONE) return false;
    // `a` is brought to the units of `b`, so the tolerance counts in the units of `b`, and
    // swapping the arguments can change the answer.
    return tolerance > std::fabs(ConvertTo(a, b.units).value - b.value);
}

bool CMeasure::SetMeasure(double value, Enum<UNIT_TYPE> unit) {
    if (!IsValidUnit(unit)) {
        // A refused unit also discards the earlier measure, so callers cannot go on with a stale
        // value.
        measure_ = SMeasure(0.0, UNIT_TYPE::NONE);
        return false;
    }
    measure_ = SMeasure(value, unit);
    return true;
}

SMeasure& SMeasure::Set(const std::string& text) {
    // Both lookups get the whole text: in "12.5 mm" the pattern search passes over the digits, and
    // the number parser takes what stands at the start.
    units = CMeasure::StringToUnit(text, false);
    value = LeadingNumber(text);
    return *this;
}

std::string SMeasure::Show() const {
    const std::string symbol = CMeasure::UnitToString(units);
    // Six decimals as "%f" gives them, but with a decimal point whatever the locale: headers hold this text.
    return NumberText::Fixed(value, 6) + " " + symbol;
}

S2DMeasure& S2DMeasure::SetX(double xv, Enum<UNIT_TYPE> unit) {
    // y has to be converted while `units` still holds the old unit. With (1, 1) in inches, setting
    // x to 10 mm gives (10, 25.4) in mm.
    if (unit != units) y = ConvertY(unit, -1);
    x = xv;
    units = unit;
    return *this;
}

S2DMeasure& S2DMeasure::SetY(double yv, Enum<UNIT_TYPE> unit) {
    if (unit != units) x = ConvertX(unit, -1);
    y = yv;
    units = unit;
    return *this;
}

S2DMeasure& S2DMeasure::SetX(std::string text) {
    return SetX(LeadingNumber(text), CMeasure::StringToUnit(text, false));
}
S2DMeasure& S2DMeasure::SetY(std::string text) {
    return SetY(LeadingNumber(text), CMeasure::StringToUnit(text, false));
}

S2DMeasure& S2DMeasure::SetX(const SMeasure& m) {
    x = m.value;
    units = m.units;
    return *this;
}
S2DMeasure& S2DMeasure::SetY(const SMeasure& m) {
    y = m.value;
    units = m.units;
    return *this;
}

S2DMeasure S2DMeasure::Convert(Enum<UNIT_TYPE> to, int precision) const {
    return S2DMeasure(ConvertX(to, precision), ConvertY(to, precision), to);
}

double SRectMeasure::Left(Enum<UNIT_TYPE> unit, int precision) const {
    // The Orlo:: prefix is needed because the member Convert hides the free function of that name.
    return Orlo::Convert(left, units, unit, precision);
}
double SRectMeasure::Top(Enum<UNIT_TYPE> unit, int precision) const {
    return Orlo::Convert(top, units, unit, precision);
}
double SRectMeasure::Right(Enum<UNIT_TYPE> unit, int precision) const {
    return Orlo::Convert(right, units, unit, precision);
}
double SRectMeasure::Bottom(Enum<UNIT_TYPE> unit, int precision) const {
    return Orlo::Convert(bottom, units, unit, precision);
}

bool SRectMeasure::operator!=(const SRectMeasure& other) const {
    // The other rectangle is converted to this one's units and compared exactly, without a
    // tolerance, so a difference in the last bit counts.
    return !(left == other.Left(units, -1) && top == other.Top(units, -1) &&
             right == other.Right(units, -1) && bottom == other.Bottom(units, -1));
}

// Unlike S2DMeasure::Convert this changes the object itself, and what it returns is a copy of the
// new state.
SRectMeasure SRectMeasure::Convert(Enum<UNIT_TYPE> to) {
    *this = ConvertMeasureUnits(*this, to);
    return *this;
}

std::string StrConvert(const std::string& text, Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to) {
    // The unit comes from `from` alone; a unit name behind the number in the text has no effect.
    return NumberText::General6(Convert(LeadingNumber(text), from, to, -1));
}

SMeasure ConvertMeasureUnits(const SMeasure& m, Enum<UNIT_TYPE> to) {
    return CMeasure::ConvertTo(m, to);
}

S2DMeasure ConvertMeasureUnits(const S2DMeasure& m, Enum<UNIT_TYPE> to) {
    return S2DMeasure(CMeasure::ConvertTo(m.x, m.units, to), CMeasure::ConvertTo(m.y, m.units, to), to);
}

S3DMeasure ConvertMeasureUnits(const S3DMeasure& m, Enum<UNIT_TYPE> to) {
    return S3DMeasure(CMeasure::ConvertTo(m.x, m.units, to), CMeasure::ConvertTo(m.y, m.units, to),
                      CMeasure::ConvertTo(m.z, m.units, to), to);
}

SRectMeasure ConvertMeasureUnits(const SRectMeasure& m, Enum<UNIT_TYPE> to) {
    return SRectMeasure(CMeasure::ConvertTo(m.left, m.units, to), CMeasure::ConvertTo(m.top, m.units, to),
                        CMeasure::ConvertTo(m.right, m.units, to), CMeasure::ConvertTo(m.bottom, m.units, to),
                        to);
}

namespace {

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2. A null
// `scale` means the value is already in device units.
int32_t ToDevice(double v, const double* scale) {
    if (scale) v *= *scale;
    const double r = std::floor(v + 0.5);
    // NaN must be caught first, as it fails both comparisons below and would reach the cast.
    // Casting NaN or a value outside the int32 range is undefined, hence the clamping.
    if (std::isnan(r)) return std::numeric_limits<int32_t>::min();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

}  // namespace

POINT ConvertMeasureUnits(S2DMeasure m, const double* scale) {
    return POINT{ToDevice(m.x, scale), ToDevice(m.y, scale)};
}

POINT ConvertMeasureUnits(S2DMeasure m, const SMeasure& scale) {
    // `scale` is read as device units per one of its own units: at 96 per inch, 25.4 mm becomes 1
    // inch and then 96.
    return ConvertMeasureUnits(ConvertMeasureUnits(m, scale.units), &scale.value);
}

RECT ConvertMeasureUnits(SRectMeasure m, const double* scale) {
    // Edges are rounded one by one, so rectangles that share an edge still meet, but a width can
    // shift: 0.4 to 1.5 becomes 0 to 2.
    return RECT{ToDevice(m.left, scale), ToDevice(m.top, scale), ToDevice(m.right, scale),
                ToDevice(m.bottom, scale)};
}

RECT ConvertMeasureUnits(SRectMeasure m, const SMeasure& scale) {
    return ConvertMeasureUnits(ConvertMeasureUnits(m, scale.units), &scale.value);
}

}  // namespace Orlo
