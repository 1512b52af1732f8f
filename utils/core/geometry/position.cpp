/*
 * Stores a position as three coordinates in metres plus a trace number, in single or double
 * precision. The setters for one coordinate go through Write, which converts the caller's unit to
 * metres and rounds to the stored type; the getters by unit go through Read, which converts back.
 * The getters by matrix combine the stored metres directly through Row. NaN marks a value that was
 * never set, and every constructor except the plain copy starts from that state.
 */
#include "utils/core/geometry/position.h"

#include <limits>
#include <ostream>
#include <typeinfo>

namespace Orlo {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The raw unit has to be caught here because the conversion has no factor for it; for metres the
// stored number is already the answer.
bool NoConversion(Enum<UNIT_TYPE> unit) {
    return unit == UNIT_TYPE::METER || unit == kPositionRawUnit;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const IPosition& p) {
    return out << '(' << p.X(UNIT_TYPE::METER) << ", " << p.Y(UNIT_TYPE::METER) << ", "
               << p.Z(UNIT_TYPE::METER) << ')';
}

template <class Real>
const char* const Position<Real>::_position_types[4] = {"GPS", "TOPO", "WPT", "XYZ"};

template <class Real>
Position<Real>::Position() : trace_(static_cast<Real>(kNaN)) {
    coordinates_(0) = coordinates_(1) = coordinates_(2) = static_cast<Real>(kNaN);
}

// Delegating to the default constructor first leaves the trace number NaN, since only the
// coordinates are written below.
template <class Real>
Position<Real>::Position(double x, double y, double z, Enum<UNIT_TYPE> unit) : Position() {
    Write(0, x, unit);
    Write(1, y, unit);
    Write(2, z, unit);
}

template <class Real>
Position<Real>::Position(const IPosition& other) : Position() {
    // Metres in and metres out, so the numbers are not scaled, only rounded when Real is float.
    // The virtual setters that Set calls resolve to this class while the object is still under
    // construction.
    Position<Real>::Set(other, UNIT_TYPE::METER);
}

template <class Real>
Position<Real>::Position(const Position& other)
    : IPosition(other), trace_(other.trace_), coordinates_(other.coordinates_) {}

template <class Real>
Position<Real>& Position<Real>::operator=(const Position& other) {
    trace_ = other.trace_;
    coordinates_ = other.coordinates_;
    return *this;
}

template <class Real>
double Position<Real>::Read(int axis, Enum<UNIT_TYPE> unit) const {
    const double stored = coordinates_(axis);
    if (NoConversion(unit)) return stored;
    return Orlo::Convert(stored, UNIT_TYPE::METER, unit, -1);
}

template <class Real>
double Position<Real>::Write(int axis, double value, Enum<UNIT_TYPE> unit) {
    coordinates_(axis) =
        static_cast<Real>(NoConversion(unit) ? value : Orlo::Convert(value, unit, UNIT_TYPE::METER, -1));
    // Returns what was stored, not what was passed: a float position given 0.1 metres returns
    // about 0.1000000015.
    return coordinates_(axis);
}

template <class Real>
double Position<Real>::Row(int row, const PositionMatrix& m) const {
    // The sum is formed in double even for float positions; only a caller that stores the result
    // rounds it.
    return m(row, 0) * static_cast<double>(coordinates_(0)) +
           m(row, 1) * static_cast<double>(coordinates_(1)) +
           m(row, 2) * static_cast<double>(coordinates_(2));
}

template <class Real>
bool Position<Real>::Valid() const {
    // Only x is looked at, so a position with a NaN in y or z still counts as valid.
    return !std::isnan(static_cast<double>(coordinates_(0)));
}

template <class Real>
IPosition& Position<Real>::Set(const IPosition& other, Enum<UNIT_TYPE> unit) {
    // The other position is read in metres but its numbers are written as if they were in `unit`;
    // with any unit other than metres or the raw one, this rescales them. Each axis is read before
    // it is written, so passing the object itself works.
    X(other.X(UNIT_TYPE::METER), unit);
    Y(other.Y(UNIT_TYPE::METER), unit);
    Z(other.Z(UNIT_TYPE::METER), unit);
    Trace(other.Trace());
    return *this;
}

template <class Real>
void Position<Real>::Trace(double trace) {
    trace_ = static_cast<Real>(trace);
}
template <class Real>
double Position<Real>::Trace() const {
    return trace_;
}

template <class Real>
double Position<Real>::X(const PositionMatrix& m) const {
    return Row(0, m);
}
template <class Real>
double Position<Real>::Y(const PositionMatrix& m) const {
    return Row(1, m);
}
template <class Real>
double Position<Real>::Z(const PositionMatrix& m) const {
    return Row(2, m);
}

template <class Real>
double Position<Real>::X(Enum<UNIT_TYPE> unit) const {
    return Read(0, unit);
}
template <class Real>
double Position<Real>::Y(Enum<UNIT_TYPE> unit) const {
    return Read(1, unit);
}
template <class Real>
double Position<Real>::Z(Enum<UNIT_TYPE> unit) const {
    // Float positions hand out their height/time at the precision they store it.
    return static_cast<Real>(Read(2, unit));
}
template <class Real>
double Position<Real>::T(Enum<UNIT_TYPE> unit) const {
    // The qualified call bypasses any override of Z in a derived class.
    return Position<Real>::Z(unit);
}

template <class Real>
double Position<Real>::X(double value, Enum<UNIT_TYPE> unit) {
    return Write(0, value, unit);
}
template <class Real>
double Position<Real>::Y(double value, Enum<UNIT_TYPE> unit) {
    return Write(1, value, unit);
}
template <class Real>
double Position<Real>::Z(double value, Enum<UNIT_TYPE> unit) {
    return Write(2, value, unit);
}
template <class Real>
double Position<Real>::T(double value, Enum<UNIT_TYPE> unit) {
    return Write(2, value, unit);
}

template <class Real>
Position<Real>& Position<Real>::operator()(double x, double y, double z, Enum<UNIT_TYPE> unit) {
    // Converts directly instead of through Write, so the shortcut of NoConversion does not apply
    // here.
    coordinates_(0) = static_cast<Real>(Orlo::Convert(x, unit, UNIT_TYPE::METER, -1));
    coordinates_(1) = static_cast<Real>(Orlo::Convert(y, unit, UNIT_TYPE::METER, -1));
    coordinates_(2) = static_cast<Real>(Orlo::Convert(z, unit, UNIT_TYPE::METER, -1));
    return *this;
}

template <class Real>
bool Position<Real>::operator==(const IPosition& other) const {
    // A position of another kind is simply not this one; no cast failure leaves the library.
    const auto* found = dynamic_cast<const Position<Real>*>(&other);
    if (!found) return false;
    const Position<Real>& o = *found;
    // Exact comparison of the stored values. A NaN equals nothing, so two default-constructed
    // positions are unequal, and a position with an unset coordinate is not even equal to itself.
    return coordinates_(0) == o.coordinates_(0) && coordinates_(1) == o.coordinates_(1) &&
           coordinates_(2) == o.coordinates_(2);
}

template <class Real>
IPosition& Position<Real>::Set(double x, double y, double z, Enum<UNIT_TYPE> unit) {
    X(x, unit);
    Y(y, unit);
    Z(z, unit);
    return *this;
}

template <class Real>
Position<Real> Position<Real>::Convert(Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to) const {
    Position result;
    if (to == UNIT_TYPE::METER) {
        // Set reads this object's stored numbers unchanged and converts them from `from` to metres
        // as it writes, which also brings the trace number along.
        result.Set(*this, from);
        return result;
    }
    // The coordinates are filled directly because the setters would turn them back into metres.
    // The result therefore holds numbers in `to`; read them with the raw unit or metres to get
    // them unscaled.
    for (int axis = 0; axis < 3; ++axis)
        result.coordinates_(axis) = static_cast<Real>(Orlo::Convert(coordinates_(axis), from, to, -1));
    return result;
}

template <class Real>
typename Position<Real>::Vector Position<Real>::operator()() const {
    return coordinates_;
}

template <class Real>
typename Position<Real>::Vector Position<Real>::operator()(const PositionMatrix& m) const {
    Vector v;
    // Each row reads the untouched coordinates_ and writes to a separate vector, so earlier rows
    // do not affect later ones.
    for (int row = 0; row < 3; ++row) v(row) = static_cast<Real>(Row(row, m));
    return v;
}

// The member definitions live in this source file and the header declares both instantiations
// extern, so these two lines supply the code that other sources link against. A further Real type
// needs its own line here.
template class Position<float>;
template class Position<double>;

}  // namespace Orlo
