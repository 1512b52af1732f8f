#pragma once
// Survey positions: x, y, z and the trace number recorded there. Coordinates are stored in metres and
// converted on every access into the caller's unit; the time coordinate T is the third coordinate.

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>
#include <iosfwd>
#include <type_traits>

#include "utils/core/units/measure.h"

namespace Orlo {

/// The 3x3 matrix (row-major) that the positions apply to their (x, y, z).
using PositionMatrix = boost::numeric::ublas::bounded_matrix<double, 3, 3>;

/// The unit value one past the last base unit: positions read and write it without any conversion,
/// while Convert has no factor for it.
inline constexpr int32_t kPositionRawUnit = 12;

/// The interface through which every library reads and writes positions.
class IPosition {
public:
    IPosition() = default;
    IPosition(const IPosition&) = default;
    IPosition& operator=(const IPosition&) = default;
    // Virtual so that a position deleted through any base is destroyed completely.
    virtual ~IPosition() = default;

    /// The stored x is usable (not NaN).
    virtual bool Valid() const = 0;
    /// Copies other's x, y, z (its metre values read as values in `unit`) and its trace number.
    virtual IPosition& Set(const IPosition& other, Enum<UNIT_TYPE> unit) = 0;
    virtual void Trace(double trace) = 0;
    virtual double Trace() const = 0;
    /// First row of the matrix applied to the stored (x, y, z).
    virtual double X(const PositionMatrix& m) const = 0;
    virtual double X(Enum<UNIT_TYPE> unit) const = 0;
    /// Sets x from a value in `unit`; returns the stored value in metres.
    virtual double X(double value, Enum<UNIT_TYPE> unit) = 0;
    virtual double Y(double value, Enum<UNIT_TYPE> unit) = 0;
    virtual double Y(const PositionMatrix& m) const = 0;
    virtual double Y(Enum<UNIT_TYPE> unit) const = 0;
    virtual double Z(const PositionMatrix& m) const = 0;
    virtual double Z(double value, Enum<UNIT_TYPE> unit) = 0;
    virtual double Z(Enum<UNIT_TYPE> unit) const = 0;
    /// Same storage as Z.
    virtual double T(double value, Enum<UNIT_TYPE> unit) = 0;
    virtual double T(Enum<UNIT_TYPE> unit) const = 0;
    /// Sets all three coordinates, always converting from `unit` (no shortcut for metres or the raw unit).
    virtual IPosition& operator()(double x, double y, double z, Enum<UNIT_TYPE> unit) = 0;
    /// Same coordinates; the trace number is not compared.
    virtual bool operator==(const IPosition& other) const = 0;
    /// Two positions of derived classes, compared through the virtual comparison above. Without it C++20
    /// weighs `a == b` against the reversed `b == a`: an override takes its own class on the left and the
    /// interface on the right, so neither order converts better and the comparison is ambiguous.
    template <class A, class B,
              std::enable_if_t<std::is_base_of_v<IPosition, A> && std::is_base_of_v<IPosition, B> &&
                                   !(std::is_same_v<A, IPosition> && std::is_same_v<B, IPosition>),
                               int> = 0>
    friend bool operator==(const A& a, const B& b) {
        return static_cast<const IPosition&>(a) == static_cast<const IPosition&>(b);
    }
};

/// "(x, y, z)" in metres with the stream's formatting of doubles.
std::ostream& operator<<(std::ostream& out, const IPosition& p);

/// A position held by value, for Real = float (topography, waypoints) and double (GPS fixes). Float
/// positions round every stored value to single precision.
template <class Real>
class Position : public IPosition {
public:
    using Vector = boost::numeric::ublas::c_vector<Real, 3>;

    /// Trace number and coordinates NaN.
    Position();
    /// Coordinates given in `unit`; trace number NaN.
    Position(double x, double y, double z, Enum<UNIT_TYPE> unit);
    /// Copies other's metre coordinates and trace number.
    Position(const IPosition& other);
    Position(const Position& other);
    Position& operator=(const Position& other);
    ~Position() override = default;

    bool Valid() const override;
    IPosition& Set(const IPosition& other, Enum<UNIT_TYPE> unit) override;
    void Trace(double trace) override;
    double Trace() const override;
    double X(const PositionMatrix& m) const override;
    double X(Enum<UNIT_TYPE> unit) const override;
    double X(double value, Enum<UNIT_TYPE> unit) override;
    double Y(double value, Enum<UNIT_TYPE> unit) override;
    double Y(const PositionMatrix& m) const override;
    double Y(Enum<UNIT_TYPE> unit) const override;
    double Z(const PositionMatrix& m) const override;
    double Z(double value, Enum<UNIT_TYPE> unit) override;
    double Z(Enum<UNIT_TYPE> unit) const override;
    double T(double value, Enum<UNIT_TYPE> unit) override;
    double T(Enum<UNIT_TYPE> unit) const override;
    Position& operator()(double x, double y, double z, Enum<UNIT_TYPE> unit) override;
    /// False when other is not a Position<Real> (or derived from one).
    bool operator==(const IPosition& other) const override;
    /// Calls the virtual setters X, Y, Z in this order; the trace number is untouched.
    virtual IPosition& Set(double x, double y, double z, Enum<UNIT_TYPE> unit);

    /// The stored numbers read as values in `from`, expressed in `to`. Towards metres the trace number
    /// comes along; otherwise it is NaN.
    Position Convert(Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to) const;
    /// The stored (x, y, z) in metres.
    Vector operator()() const;
    /// m x (x, y, z) on the stored metres.
    Vector operator()(const PositionMatrix& m) const;

protected:
    /// Names of the kinds of position data, indexed by a position-kind number.
    static const char* const _position_types[4];

private:
    double Read(int axis, Enum<UNIT_TYPE> unit) const;
    double Write(int axis, double value, Enum<UNIT_TYPE> unit);
    double Row(int row, const PositionMatrix& m) const;

    Real trace_;
    Vector coordinates_;
};

extern template class Position<float>;
extern template class Position<double>;

}  // namespace Orlo
