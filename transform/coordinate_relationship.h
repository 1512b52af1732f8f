#pragma once
// The relationship between a source and a destination plane coordinate system (for example a survey grid
// and UTM), and the geographic helpers built on it.

#include <iosfwd>

#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/geometry/position.h"
#include "utils/core/interfaces/i_coordinate_relationship.h"

namespace Orlo {
class SRectMeasure;
}

namespace Orlo::Transform {

/// The plain record of a relationship. The default value is the identity relationship: (0,0)->(0,0),
/// (10,10)->(10,10), angle 0, secondary destination derived.
struct SCoordinateRelationship {
    using EType = Orlo::ICoordinateRelationship::EType;

    SCoordinateRelationship();
    /// Stores the values unchanged; nothing is derived.
    SCoordinateRelationship(Orlo::S2DPoint primary_source, Orlo::S2DPoint primary_destination,
                            Orlo::S2DPoint secondary_source, Orlo::S2DPoint secondary_destination,
                            double angle, EType derived);
    SCoordinateRelationship(const SCoordinateRelationship& other) = default;
    const SCoordinateRelationship& operator=(const SCoordinateRelationship& other);
    /// Virtual: the class has virtual functions and the stored coordinate system derives from it.
    virtual ~SCoordinateRelationship() = default;

    virtual bool IsTwoPoint() const;

    /// Bit-for-bit comparison of all fields (0.0 and -0.0 differ, equal NaNs are equal).
    bool operator==(const SCoordinateRelationship& other) const;
    bool operator!=(const SCoordinateRelationship& other) const { return !(*this == other); }
    /// Field-wise difference; the derived parameter of the result is `eSecondaryDestination`.
    const SCoordinateRelationship operator-(const SCoordinateRelationship& b) const;

    double destination_orientation_angle_deg() const;
    void destination_orientation_angle_deg(double degrees);

    /// Compares within the tolerances of the four-value `ApproximatelyEqual`; with `wrap_angle`, angles a
    /// whole turn apart are equal.
    static bool ApproximatlyEqual(const SCoordinateRelationship& a, const SCoordinateRelationship& b,
                                  double absolute_tolerance, double relative_tolerance,
                                  bool ignore_derived_parameter, bool wrap_angle);

    Orlo::S2DPoint primary_source;
    Orlo::S2DPoint primary_destination;
    Orlo::S2DPoint secondary_source;
    Orlo::S2DPoint secondary_destination;
    double destination_orientation_angle;  ///< radians
    EType derived_parameter;
};

/// Five lines: the points, the angle in degrees with the two-point flag, and the derived quantity.
std::ostream& operator<<(std::ostream& s, const SCoordinateRelationship& r);

/// A relationship that keeps its derived quantity consistent with the others.
class CCoordinateRelationship : public Orlo::ICoordinateRelationship, private SCoordinateRelationship {
public:
    using EType = Orlo::ICoordinateRelationship::EType;

    CCoordinateRelationship();
    /// Stores and derives; input that cannot be derived gives the default relationship.
    CCoordinateRelationship(Orlo::S2DPoint primary_source, Orlo::S2DPoint primary_destination,
                            Orlo::S2DPoint secondary_source, Orlo::S2DPoint secondary_destination,
                            double angle, EType derived);
    explicit CCoordinateRelationship(const SCoordinateRelationship& r);
    /// Copies the record without deriving.
    CCoordinateRelationship(const CCoordinateRelationship& other);
    CCoordinateRelationship& operator=(const CCoordinateRelationship& other);
    ~CCoordinateRelationship() override;

    // ICoordinateRelationship
    bool Set(const Orlo::IPosition& primary_source, const Orlo::IPosition& primary_destination,
             const Orlo::IPosition& secondary_source, const Orlo::IPosition& secondary_destination,
             double angle, EType derived) override;
    bool Set(const Orlo::ICoordinateRelationship& other) override;
    bool IsTwoPoint() const override;
    /// Sets a default relationship from `other` (deriving its quantity again) and compares bit for bit.
    bool operator==(const Orlo::ICoordinateRelationship& other) const override;
    void PrimarySource(const Orlo::IPosition& p) override;
    const Orlo::IPosition& PrimarySource() const override;
    void PrimaryDestination(const Orlo::IPosition& p) override;
    const Orlo::IPosition& PrimaryDestination() const override;
    void SecondarySource(const Orlo::IPosition& p) override;
    const Orlo::IPosition& SecondarySource() const override;
    void SecondaryDestination(const Orlo::IPosition& p) override;
    const Orlo::IPosition& SecondaryDestination() const override;
    void DestinationOrientationAngleRad(double angle) override;
    double DestinationOrientationAngleRad() const override;
    void DerivedParameter(EType derived) override;
    EType DerivedParameter() const override;

    bool operator==(const CCoordinateRelationship& other) const;
    bool operator!=(const CCoordinateRelationship& other) const { return !(*this == other); }

    const SCoordinateRelationship& Get() const { return *this; }
    EType DeriveParam() const { return DerivedParameter(); }
    void DeriveParam(EType derived) { DerivedParameter(derived); }

    /// 0 when valid; 1 the source points coincide, 2 the destination points coincide, 3 both (a point that
    /// is itself derived is not checked).
    static int ValidateError(const SCoordinateRelationship& r);

    /// A null record gives the default relationship. False, nothing changed, on input that cannot be derived.
    bool Set(const SCoordinateRelationship* r);
    /// As the record form: false, nothing changed, on input that cannot be derived.
    bool Set(const Orlo::S2DPoint& primary_source, const Orlo::S2DPoint& primary_destination,
             const Orlo::S2DPoint& secondary_source, const Orlo::S2DPoint& secondary_destination,
             double angle, EType derived);
    /// Primary source a, primary destination t(a), secondary source b, secondary destination t(b), the angle
    /// derived. False, nothing changed, when the images of a and b coincide or a and b do.
    bool Set(const CTransformMatrix2D::STransform& t, const Orlo::S2DPoint& a, const Orlo::S2DPoint& b);

    /// Gives one of the four points and derives again; false and restored when the points would coincide.
    bool Point(EType which, const Orlo::S2DPoint& p);
    /// Sets the angle and derives the point `derived`; refuses `eDestinationOrientation`.
    bool DestOrientationAngle_rad(double angle, EType derived);
    bool DestOrientationAngle_deg(double degrees, EType derived);
    /// Exchanges source and destination and negates the angle; nothing is derived.
    void SwitchSrcDst();
    /// For a two-point relationship, moves the secondary destination along its segment so that both segments
    /// have the same length.
    void Normalize();

    // Geographic helpers.
    /// `value` brought into [low, high] (at least a whole turn wide) by whole turns.
    static double NiceDegrees(double value, double low, double high);
    /// UTM (x easting, y northing) of a zone on WGS-84 to (longitude, latitude).
    static Orlo::S2DPoint UtmToLatLong(const Orlo::S2DPoint& utm, int zone, char letter);
    /// (longitude, latitude) to UTM; a zero zone or letter is chosen and written back.
    static Orlo::S2DPoint LatLongToUtm(const Orlo::S2DPoint& lat_long, int& zone, char& letter);
    /// The orientation angle, degrees in (-180, 180], that gives a relationship like `r` the heading.
    static double Orientation_deg(double heading_deg, int zone, char letter,
                                  const SCoordinateRelationship& r);
    /// Heading of the relationship from geographic north, degrees in [0, 360).
    double Heading_deg(int zone, char letter);
    /// Sets the angle that gives the heading and derives the point `derived`; refuses
    /// `eDestinationOrientation`.
    bool Heading_deg(double heading_deg, EType derived, int zone, char letter);

private:
    friend void SolveForPartialRelationship(CCoordinateRelationship& out,
                                            const CCoordinateRelationship& known,
                                            const CCoordinateRelationship& partial);

    static bool CalculateOrientation(SCoordinateRelationship& r);
    static bool CalculatePoint(EType which, SCoordinateRelationship& r);
    static bool CalculateDerived(SCoordinateRelationship& r);
    static Orlo::S2DPoint CalculatePoint(const Orlo::S2DPoint& origin, const Orlo::S2DPoint& offset,
                                         double angle);
    /// Angle between grid north and geographic north at this relationship's place (0 when unsolvable).
    double GridConvergence(int zone, char letter) const;
    const Orlo::IPosition& PositionOf(const Orlo::S2DPoint& p, Orlo::Position<double>& slot) const;

    // Scratch positions the point getters hand out by reference, one per getter and object.
    mutable Orlo::Position<double> primary_source_position_;
    mutable Orlo::Position<double> primary_destination_position_;
    mutable Orlo::Position<double> secondary_source_position_;
    mutable Orlo::Position<double> secondary_destination_position_;
};

/// Maps a relationship from a system C to B (`partial`) through one from A to B (`known`) into a relationship
/// from C to A, keeping `out`'s derived parameter.
void SolveForPartialRelationship(CCoordinateRelationship& out, const CCoordinateRelationship& known,
                                 const CCoordinateRelationship& partial);

/// Converts two local points to (longitude, latitude) in place: rotated by `angle_rad` about their
/// midpoint, mapped by `t` to UTM, converted; longitudes kept less than 180 apart.
void XYtoLL(Orlo::S2DPoint& p1, Orlo::S2DPoint& p2, double& angle_rad,
            const CTransformMatrix2D::STransform& t, int zone, char letter, int ellipsoid);
/// Replaces a rectangle of local coordinates by its latitude/longitude bounds; `angle_rad` receives the
/// rotation that makes the rectangle's vertical centre line a meridian.
void GetLatLongDataBounds(Orlo::SRectMeasure& rect, double& angle_rad,
                          const CTransformMatrix2D::STransform& t, int zone, char letter, int ellipsoid);
/// Radians between UTM grid north and geographic north at the UTM place (translation_x, translation_y).
double NorthingVSGeographicRad(const CTransformMatrix2D::STransform& t, int zone, char letter, int ellipsoid);

}  // namespace Orlo::Transform
