#pragma once
// Colour-map entries of the interpretation editor.

#include <cstdint>

#include "database/core/db_fwd.h"

namespace Orlo::DB {

/// One named colour: red + 256 green + 65536 blue, and its name (at most 31 characters).
struct SColour {
    uint32_t value = 0;
    char name[32] = {};
};

/// One row of `colour`: a colour of a named colour map.
class CColour;

/// A velocity of the interpretation module (`mpns` metres per nanosecond).
class CVelocity;

}  // namespace Orlo::DB
