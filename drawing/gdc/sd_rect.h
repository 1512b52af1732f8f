#pragma once
// The rectangle of doubles lives with the core utilities, which the project database shares.

#include "utils/core/geometry/sd_rect.h"
