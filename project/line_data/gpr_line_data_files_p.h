#pragma once
// Internal helpers of the line data object shared by its source files: the line file names come from
// the line pair.

#include "utils/gpr/line_pair.h"
