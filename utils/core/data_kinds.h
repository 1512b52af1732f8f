#pragma once
// Kinds of project data that both the project database and the project container name: what a
// collection holds and where imported positions came from.

#include <cstdint>

namespace Orlo {

/// What a collection holds.
enum CollectionType : int32_t { COLLECTION_NONE = 0, COLLECTION_LINESET = 1, COLLECTION_GRID = 2 };
/// The kind of imported positions.
enum EPosType : int32_t { POS_GPS = 0, POS_TOPO = 1 };

}  // namespace Orlo
