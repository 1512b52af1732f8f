#include "utils/core/interfaces/i_coordinate_relationship.h"

namespace Orlo {

// Out of line so that the interface's type information lives in this library, shared by all users.
ICoordinateRelationship::ICoordinateRelationship() = default;
ICoordinateRelationship::ICoordinateRelationship(const ICoordinateRelationship&) = default;
ICoordinateRelationship& ICoordinateRelationship::operator=(const ICoordinateRelationship&) = default;
ICoordinateRelationship::~ICoordinateRelationship() = default;

}  // namespace Orlo
