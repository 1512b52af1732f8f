#pragma once
// The interface through which every library holds and passes a relationship between two plane
// coordinate systems; the implementation lives in the transform library.

#include <cstdint>

namespace Orlo {

class IPosition;

/// Two coordinate systems tied by two pairs of corresponding points and a destination orientation angle,
/// one of these five quantities being derived from the others.
class ICoordinateRelationship {
public:
    /// The derived quantity.
    enum EType : int32_t {
        eDestinationOrientation = 0,  ///< the angle, from two point pairs (a two-point relationship)
        ePrimarySource = 1,
        ePrimaryDestination = 2,
        eSecondarySource = 3,
        eSecondaryDestination = 4,
    };

    ICoordinateRelationship();
    ICoordinateRelationship(const ICoordinateRelationship& other);
    ICoordinateRelationship& operator=(const ICoordinateRelationship& other);
    virtual ~ICoordinateRelationship();

    /// Sets the whole relationship and derives; false, nothing changed, when it cannot be derived.
    virtual bool Set(const IPosition& primary_source, const IPosition& primary_destination,
                     const IPosition& secondary_source, const IPosition& secondary_destination, double angle,
                     EType derived) = 0;
    /// Takes another relationship's points, angle and derived quantity, deriving again.
    virtual bool Set(const ICoordinateRelationship& other) = 0;
    virtual bool IsTwoPoint() const = 0;
    virtual bool operator==(const ICoordinateRelationship& other) const = 0;
    /// The point setters store X and Y in metres; nothing is derived.
    virtual void PrimarySource(const IPosition& p) = 0;
    /// The point getters return a position owned by this relationship (x, y, 0 in metres), valid until the
    /// same getter of the same relationship is called again.
    virtual const IPosition& PrimarySource() const = 0;
    virtual void PrimaryDestination(const IPosition& p) = 0;
    virtual const IPosition& PrimaryDestination() const = 0;
    virtual void SecondarySource(const IPosition& p) = 0;
    virtual const IPosition& SecondarySource() const = 0;
    virtual void SecondaryDestination(const IPosition& p) = 0;
    virtual const IPosition& SecondaryDestination() const = 0;
    virtual void DestinationOrientationAngleRad(double angle) = 0;
    /// Radians: direction of the source segment minus direction of the destination segment.
    virtual double DestinationOrientationAngleRad() const = 0;
    virtual void DerivedParameter(EType derived) = 0;
    virtual EType DerivedParameter() const = 0;
};

}  // namespace Orlo
