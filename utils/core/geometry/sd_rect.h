#pragma once
// A rectangle of doubles: view and device extents of the drawing contexts, bounding rectangles of
// coordinate systems.

namespace Orlo {

/// x1 (left), y1 (top), x2 (right), y2 (bottom); neither pair needs to be ordered.
struct SDRect {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
};

}  // namespace Orlo
