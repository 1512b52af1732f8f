/*
 * Links two plane coordinate systems by two point pairs and a rotation angle, where
 * derived_parameter names the one of these five quantities that is computed from the other four.
 * Set, Point and the constructors from values pass through ValidateError and CalculateDerived,
 * which hands over to CalculateOrientation or CalculatePoint. The plain interface setters write a
 * single field and derive nothing, so the record can be inconsistent until a deriving call
 * follows. Throughout, the angle is the source direction minus the destination direction, in
 * radians. SolveForPartialRelationship chains two relationships through their common system.
 */
#include "transform/coordinate_relationship.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>

#include "utils/core/units/numeric.h"

namespace Orlo::Transform {

namespace {

using EType = Orlo::ICoordinateRelationship::EType;
using Rel = Orlo::ICoordinateRelationship;

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
/// Points of one system closer than this (in the sum of the axis differences) coincide.
constexpr double kCoincident = 4 * DBL_EPSILON;

// For large coordinates this amounts to exact equality: near 500000 neighbouring doubles are about
// 5.8e-11 apart, far above the limit of about 8.9e-16. A NaN coordinate makes the comparison
// false, so such points never count as coinciding.
bool Coincide(const Orlo::S2DPoint& a, const Orlo::S2DPoint& b) {
    return std::fabs(b.x - a.x) + std::fabs(b.y - a.y) < kCoincident;
}

const char* DerivedText(EType derived) {
    switch (derived) {
        case Rel::eDestinationOrientation:
            return "destination orientation";
        case Rel::ePrimarySource:
            return "primary source point";
        case Rel::ePrimaryDestination:
            return "primary destination point";
        case Rel::eSecondarySource:
            return "secondary source point";
        case Rel::eSecondaryDestination:
            return "secondary destination point";
    }
    // Reached only when the value is none of the listed enumerators, for instance after a cast
    // from an integer.
    return "*SWITCH ERROR!*";
}

// Suits types without padding, since padding bytes would take part in the comparison. The record
// uses it for the angle; its points are compared with their own operator==.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace

// ---- SCoordinateRelationship ---------------------------------------------------------------------------

SCoordinateRelationship::SCoordinateRelationship()
    : primary_source(0, 0),
      primary_destination(0, 0),
      secondary_source(10, 10),
      secondary_destination(10, 10),
      destination_orientation_angle(0),
      derived_parameter(Rel::eSecondaryDestination) {}

SCoordinateRelationship::SCoordinateRelationship(Orlo::S2DPoint ps, Orlo::S2DPoint pd, Orlo::S2DPoint ss,
                                                 Orlo::S2DPoint sd, double angle, EType derived)
    : primary_source(ps),
      primary_destination(pd),
      secondary_source(ss),
      secondary_destination(sd),
      destination_orientation_angle(angle),
      derived_parameter(derived) {}

// CCoordinateRelationship calls this by its qualified name to replace the whole record at once,
// without validation, derivation or any effect on its scratch positions.
const SCoordinateRelationship& SCoordinateRelationship::operator=(const SCoordinateRelationship& other) {
    if (this != &other) {
        primary_source = other.primary_source;
        primary_destination = other.primary_destination;
        secondary_source = other.secondary_source;
        secondary_destination = other.secondary_destination;
        destination_orientation_angle = other.destination_orientation_angle;
        derived_parameter = other.derived_parameter;
    }
    return *this;
}

bool SCoordinateRelationship::IsTwoPoint() const {
    return derived_parameter == Rel::eDestinationOrientation;
}

bool SCoordinateRelationship::operator==(const SCoordinateRelationship& o) const {
    return primary_source == o.primary_source && primary_destination == o.primary_destination &&
           secondary_source == o.secondary_source && secondary_destination == o.secondary_destination &&
           SameBits(destination_orientation_angle, o.destination_orientation_angle) &&
           derived_parameter == o.derived_parameter;
}

// The result holds differences and is not a usable relationship. Subtracting equal records puts
// both source points at (0,0), which ValidateError reports as 1. The angle difference is not
// wrapped: 3.1 minus -3.1 stays 6.2.
const SCoordinateRelationship SCoordinateRelationship::operator-(const SCoordinateRelationship& b) const {
    return SCoordinateRelationship(
        primary_source - b.primary_source, primary_destination - b.primary_destination,
        secondary_source - b.secondary_source, secondary_destination - b.secondary_destination,
        destination_orientation_angle - b.destination_orientation_angle, Rel::eSecondaryDestination);
}

double SCoordinateRelationship::destination_orientation_angle_deg() const {
    return destination_orientation_angle * kRadToDeg;
}

// Stores the converted angle only; a point that depends on it keeps its old value.
void SCoordinateRelationship::destination_orientation_angle_deg(double degrees) {
    destination_orientation_angle = degrees * kDegToRad;
}

bool SCoordinateRelationship::ApproximatlyEqual(const SCoordinateRelationship& a,
                                                const SCoordinateRelationship& b, double absolute_tolerance,
                                                double relative_tolerance, bool ignore_derived_parameter,
                                                bool wrap_angle) {
    if (!ignore_derived_parameter && a.derived_parameter != b.derived_parameter) return false;
    auto near = [&](double x, double y) {
        // The relative tolerance is passed first, the reverse of this method's own parameter
        // order. Both are doubles, so an accidental swap would still compile.
        return Orlo::ApproximatelyEqual(x, y, relative_tolerance, absolute_tolerance);
    };
    const double ta = a.destination_orientation_angle;
    const double tb = b.destination_orientation_angle;
    // One turn is tried in each direction, so -3.1 matches 3.18 at a tolerance of 0.01 because
    // -3.1 + 6.283 is 3.183. Angles two turns apart, such as 0 and 12.566, still differ.
    const bool angle =
        wrap_angle ? near(ta + kTwoPi, tb) || near(ta, tb + kTwoPi) || near(ta, tb) : near(ta, tb);
    if (!angle) return false;
    // Each axis is tested separately, so the tolerance bounds the x and y differences and not the
    // distance between the points.
    for (auto [p, q] : {std::pair{a.primary_source, b.primary_source},
                        std::pair{a.primary_destination, b.primary_destination},
                        std::pair{a.secondary_source, b.secondary_source},
                        std::pair{a.secondary_destination, b.secondary_destination}}) {
        if (!near(p.x, q.x) || !near(p.y, q.y)) return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& s, const SCoordinateRelationship& r) {
    s << "SCoordinateRelationship:" << std::endl;
    s << "   Primary   " << r.primary_source << " -> " << r.primary_destination << std::endl;
    s << "   Secondary " << r.secondary_source << " -> " << r.secondary_destination << std::endl;
    s << "   Orientation(deg) " << r.destination_orientation_angle * kRadToDeg
      << " TwoPoint=" << (r.IsTwoPoint() ? 'Y' : 'N') << std::endl;
    s << "   Derive " << DerivedText(r.derived_parameter) << std::endl;
    return s;
}

// ---- CCoordinateRelationship: construction and derivation ----------------------------------------------

CCoordinateRelationship::CCoordinateRelationship() = default;

CCoordinateRelationship::CCoordinateRelationship(Orlo::S2DPoint ps, Orlo::S2DPoint pd, Orlo::S2DPoint ss,
                                                 Orlo::S2DPoint sd, double angle, EType derived)
    : SCoordinateRelationship(ps, pd, ss, sd, angle, derived) {
    // CalculateDerived works directly on the new object and overwrites the value passed for the
    // derived quantity. On failure the default record takes over, since a constructor has no
    // earlier state to keep, unlike Set, which refuses and returns false.
    if (!CalculateDerived(*this)) Set(static_cast<const SCoordinateRelationship*>(nullptr));
}

CCoordinateRelationship::CCoordinateRelationship(const SCoordinateRelationship& r)
    : SCoordinateRelationship(r) {
    if (!CalculateDerived(*this)) Set(static_cast<const SCoordinateRelationship*>(nullptr));
}

// The scratch positions are not copied. A reference obtained from a getter of the other object
// therefore stays tied to that object.
CCoordinateRelationship::CCoordinateRelationship(const CCoordinateRelationship& other)
    : Orlo::ICoordinateRelationship(other), SCoordinateRelationship(other.Get()) {}

CCoordinateRelationship& CCoordinateRelationship::operator=(const CCoordinateRelationship& other) {
    SCoordinateRelationship::operator=(other.Get());
    return *this;
}

CCoordinateRelationship::~CCoordinateRelationship() = default;

// Two separate points are needed on a side to give it a direction. A derived secondary point is
// exempt because its old value is about to be replaced. With a primary point derived, both pairs
// are still compared, using the value that point currently holds.
int CCoordinateRelationship::ValidateError(const SCoordinateRelationship& r) {
    int error = 0;
    if (r.derived_parameter != Rel::eSecondarySource && Coincide(r.primary_source, r.secondary_source))
        error = 1;
    if (r.derived_parameter != Rel::eSecondaryDestination &&
        Coincide(r.primary_destination, r.secondary_destination))
        error += 2;
    return error;
}

// Only directions count, so the two segments may differ in length. With a source offset of (0,10)
// and a destination offset of (10,0) the angle is pi/2 - 0 = pi/2. The difference of two atan2
// results is not wrapped and can lie anywhere from -2 pi to 2 pi.
bool CCoordinateRelationship::CalculateOrientation(SCoordinateRelationship& r) {
    if (ValidateError(r) != 0) return false;
    const Orlo::S2DPoint src = r.secondary_source - r.primary_source;
    const Orlo::S2DPoint dst = r.secondary_destination - r.primary_destination;
    r.destination_orientation_angle = std::atan2(src.y, src.x) - std::atan2(dst.y, dst.x);
    r.derived_parameter = Rel::eDestinationOrientation;
    return true;
}

// Rotates the offset counterclockwise by the angle and adds it to the origin: origin (5,5), offset
// (10,0) and pi/2 give (5,15).
Orlo::S2DPoint CCoordinateRelationship::CalculatePoint(const Orlo::S2DPoint& origin,
                                                       const Orlo::S2DPoint& offset, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {origin.x + offset.x * c - offset.y * s, origin.y + offset.y * c + offset.x * s};
}

// A source point is found by turning the destination offset by +theta, a destination point by
// turning the source offset by -theta. With primary source (0,0), primary destination (100,100),
// secondary source (0,10) and theta pi/2, the secondary destination becomes (110,100). Rotation
// keeps lengths, so both segments end up equally long.
bool CCoordinateRelationship::CalculatePoint(EType which, SCoordinateRelationship& r) {
    // The check reads r.derived_parameter, not which, so callers set the two alike beforehand.
    if (ValidateError(r) != 0) return false;
    const double theta = r.destination_orientation_angle;
    switch (which) {
        case Rel::ePrimarySource:
            r.primary_source =
                CalculatePoint(r.secondary_source, r.primary_destination - r.secondary_destination, theta);
            break;
        case Rel::ePrimaryDestination:
            r.primary_destination =
                CalculatePoint(r.secondary_destination, r.primary_source - r.secondary_source, -theta);
            break;
        case Rel::eSecondarySource:
            r.secondary_source =
                CalculatePoint(r.primary_source, r.secondary_destination - r.primary_destination, theta);
            break;
        case Rel::eSecondaryDestination:
            r.secondary_destination =
                CalculatePoint(r.primary_destination, r.secondary_source - r.primary_source, -theta);
            break;
        default:
            // The angle is not a point, so eDestinationOrientation ends here too, with the record
            // untouched.
            return false;
    }
    r.derived_parameter = which;
    return true;
}

// Both branches validate before they write, so a false result means the record is unchanged.
bool CCoordinateRelationship::CalculateDerived(SCoordinateRelationship& r) {
    if (r.derived_parameter == Rel::eDestinationOrientation) return CalculateOrientation(r);
    return CalculatePoint(r.derived_parameter, r);
}

// ---- setting -------------------------------------------------------------------------------------------

bool CCoordinateRelationship::Set(const SCoordinateRelationship* r) {
    if (r == nullptr) {
        SCoordinateRelationship::operator=(SCoordinateRelationship());
        return true;
    }
    // Deriving on a copy keeps this object intact on failure, and also lets r point at this
    // object's own record.
    SCoordinateRelationship copy(*r);
    if (ValidateError(copy) != 0 || !CalculateDerived(copy)) return false;
    SCoordinateRelationship::operator=(copy);
    return true;
}

bool CCoordinateRelationship::Set(const Orlo::S2DPoint& ps, const Orlo::S2DPoint& pd,
                                  const Orlo::S2DPoint& ss, const Orlo::S2DPoint& sd, double angle,
                                  EType derived) {
    // Input that cannot be derived is refused and leaves this relationship as it was, as the record form
    // does; it never silently turns the user's relationship into the default one.
    const SCoordinateRelationship r(ps, pd, ss, sd, angle, derived);
    return Set(&r);
}

bool CCoordinateRelationship::Set(const Orlo::IPosition& ps, const Orlo::IPosition& pd,
                                  const Orlo::IPosition& ss, const Orlo::IPosition& sd, double angle,
                                  EType derived) {
    return Set(Orlo::S2DPoint(ps), Orlo::S2DPoint(pd), Orlo::S2DPoint(ss), Orlo::S2DPoint(sd), angle,
               derived);
}

// Each getter of a CCoordinateRelationship fills its own scratch position, so the four references
// can be held side by side until they are converted. The derived quantity of the other object is
// computed again, not taken over.
bool CCoordinateRelationship::Set(const Orlo::ICoordinateRelationship& other) {
    return Set(Orlo::S2DPoint(other.PrimarySource()), Orlo::S2DPoint(other.PrimaryDestination()),
               Orlo::S2DPoint(other.SecondarySource()), Orlo::S2DPoint(other.SecondaryDestination()),
               other.DestinationOrientationAngleRad(), other.DerivedParameter());
}

bool CCoordinateRelationship::Set(const CTransformMatrix2D::STransform& t, const Orlo::S2DPoint& a,
                                  const Orlo::S2DPoint& b) {
    const CTransformMatrix2D transform(&t);
    // The 0 is a placeholder that CalculateOrientation overwrites.
    const SCoordinateRelationship r(a, transform * a, b, transform * b, 0, Rel::eDestinationOrientation);
    return Set(&r);
}

bool CCoordinateRelationship::Point(EType which, const Orlo::S2DPoint& p) {
    // This range test relies on the four point values lying next to each other in EType; it also
    // lets the default case below stand for the secondary destination.
    if (which < Rel::ePrimarySource || which > Rel::eSecondaryDestination) return false;
    const SCoordinateRelationship before(Get());
    switch (which) {
        case Rel::ePrimarySource:
            primary_source = p;
            break;
        case Rel::ePrimaryDestination:
            primary_destination = p;
            break;
        case Rel::eSecondarySource:
            secondary_source = p;
            break;
        default:
            secondary_destination = p;
            break;
    }
    if (ValidateError(*this) == 0) {
        // A point that was derived is now given, so the angle becomes the derived quantity;
        // otherwise the next line would overwrite p. On a default relationship, setting the
        // secondary destination to (0,10) gives pi/4 - pi/2 = -pi/4. Setting it to (0,0) passes
        // the first check, where that point is exempt, and is refused by the one inside
        // CalculateDerived.
        if (derived_parameter == which) derived_parameter = Rel::eDestinationOrientation;
        if (CalculateDerived(*this)) return true;
    }
    // Refused (the point would make two points of one system coincide): back to the state before the call.
    SCoordinateRelationship::operator=(before);
    // Deriving again refreshes a quantity left stale by the plain setters. If the earlier state
    // cannot be derived either, the default relationship replaces it.
    if (!CalculateDerived(*this)) Set(static_cast<const SCoordinateRelationship*>(nullptr));
    return false;
}

// The new derived parameter must be stored before CalculatePoint, whose validation depends on it.
// If that validation fails, the points keep their values but the new angle and derived parameter
// remain stored.
bool CCoordinateRelationship::DestOrientationAngle_rad(double angle, EType derived) {
    if (derived == Rel::eDestinationOrientation) return false;
    destination_orientation_angle = angle;
    derived_parameter = derived;
    return CalculatePoint(derived, *this);
}

bool CCoordinateRelationship::DestOrientationAngle_deg(double degrees, EType derived) {
    return DestOrientationAngle_rad(degrees * kDegToRad, derived);
}

// The angle is source direction minus destination direction, so exchanging the sides flips its
// sign. The relation between points and angle still holds afterwards, which is why
// derived_parameter can stay and nothing is recomputed.
void CCoordinateRelationship::SwitchSrcDst() {
    std::swap(primary_source, primary_destination);
    std::swap(secondary_source, secondary_destination);
    destination_orientation_angle = -destination_orientation_angle;
}

void CCoordinateRelationship::Normalize() {
    // With a derived point the rotation has already made both segments equally long.
    if (!IsTwoPoint()) return;
    const Orlo::S2DPoint src = secondary_source - primary_source;
    const Orlo::S2DPoint dst = secondary_destination - primary_destination;
    // Scaling along the segment keeps its direction, so the stored angle stays valid. A source
    // length of 10 and a destination offset of (3,4) give ratio 2 and the new offset (6,8). The
    // destination points must be distinct, or the divisor is zero.
    const double ratio = std::hypot(src.x, src.y) / std::hypot(dst.x, dst.y);
    secondary_destination = primary_destination + Orlo::S2DPoint(dst.x * ratio, dst.y * ratio);
}

// ---- interface slots -----------------------------------------------------------------------------------

bool CCoordinateRelationship::IsTwoPoint() const {
    // Overrides the virtual method of both bases, so a call through the record returned by Get()
    // also arrives here.
    return derived_parameter == Rel::eDestinationOrientation;
}

// Only the other side is derived again; this object is compared as stored. If Set refuses the
// other relationship, rederived keeps its default values and the comparison is made against those.
bool CCoordinateRelationship::operator==(const Orlo::ICoordinateRelationship& other) const {
    CCoordinateRelationship rederived;
    rederived.Set(other);
    return Get() == rederived.Get();
}

bool CCoordinateRelationship::operator==(const CCoordinateRelationship& other) const {
    return Get() == other.Get();
}

// The returned reference is to the slot, which the next call of the same getter on this object
// overwrites; copy the position to keep it. Since const getters write here, threads sharing one
// object need their own locking.
const Orlo::IPosition& CCoordinateRelationship::PositionOf(const Orlo::S2DPoint& p,
                                                           Orlo::Position<double>& slot) const {
    slot.Set(p.x, p.y, 0.0, UNIT_TYPE::METER);
    return slot;
}

// Like the other three point setters, stores without validating or deriving. Point is the variant
// that does both and can refuse.
void CCoordinateRelationship::PrimarySource(const Orlo::IPosition& p) {
    primary_source = Orlo::S2DPoint(p);
}
const Orlo::IPosition& CCoordinateRelationship::PrimarySource() const {
    return PositionOf(primary_source, primary_source_position_);
}
void CCoordinateRelationship::PrimaryDestination(const Orlo::IPosition& p) {
    primary_destination = Orlo::S2DPoint(p);
}
const Orlo::IPosition& CCoordinateRelationship::PrimaryDestination() const {
    return PositionOf(primary_destination, primary_destination_position_);
}
void CCoordinateRelationship::SecondarySource(const Orlo::IPosition& p) {
    secondary_source = Orlo::S2DPoint(p);
}
const Orlo::IPosition& CCoordinateRelationship::SecondarySource() const {
    return PositionOf(secondary_source, secondary_source_position_);
}
void CCoordinateRelationship::SecondaryDestination(const Orlo::IPosition& p) {
    secondary_destination = Orlo::S2DPoint(p);
}
const Orlo::IPosition& CCoordinateRelationship::SecondaryDestination() const {
    return PositionOf(secondary_destination, secondary_destination_position_);
}

// Leaves the points as they are; DestOrientationAngle_rad is the call that also recomputes one.
void CCoordinateRelationship::DestinationOrientationAngleRad(double angle) {
    destination_orientation_angle = angle;
}
double CCoordinateRelationship::DestinationOrientationAngleRad() const {
    return destination_orientation_angle;
}
// Changes only which quantity counts as derived; the next deriving call then overwrites that one.
void CCoordinateRelationship::DerivedParameter(EType derived) {
    derived_parameter = derived;
}
EType CCoordinateRelationship::DerivedParameter() const {
    return derived_parameter;
}

// ---- relationships between three systems ---------------------------------------------------------------

void SolveForPartialRelationship(CCoordinateRelationship& out, const CCoordinateRelationship& known,
                                 const CCoordinateRelationship& partial) {
    // Read first because out's record is replaced below. The object known must not be out, since
    // its record is read only after that replacement.
    const EType remembered = out.DerivedParameter();
    SCoordinateRelationship start(partial.Get());
    // With the angle derived, both destination points count as given, so the Point calls below
    // keep them and recompute only the angle.
    start.derived_parameter = Rel::eDestinationOrientation;
    out.SCoordinateRelationship::operator=(start);

    const SCoordinateRelationship& k = known.Get();
    CTransformMatrix2D::STransform solved{0, 0, 0, 1, 1};
    if (known.IsTwoPoint()) {
        CTransformMatrix2D::SolveTransform(solved, k.primary_source, k.primary_destination,
                                           k.secondary_source, k.secondary_destination);
    } else {
        // One point pair and the angle suffice here. The sign is reversed because the
        // relationship's angle turns destination directions into source directions, while this
        // transform runs from source to destination.
        CTransformMatrix2D::SolveTransform(solved, k.primary_source, k.primary_destination,
                                           -k.destination_orientation_angle);
    }
    const CTransformMatrix2D transform(&solved);
    // The division applies the transform backwards, from the destination system of known to its
    // source system. After this call the two destination points are in different systems, so the
    // angle is provisional until the second call derives it again.
    out.Point(Rel::ePrimaryDestination, transform / partial.Get().primary_destination);
    out.Point(Rel::eSecondaryDestination, transform / partial.Get().secondary_destination);
    // The plain setter is used so that the points just computed are not derived anew.
    out.DerivedParameter(remembered);
}

}  // namespace Orlo::Transform
