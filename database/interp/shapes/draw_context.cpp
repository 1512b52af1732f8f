/*
 * Places a box against the tip of its pointer, choosing the side by the pointer's dominant
 * direction.
 */
#include "database/interp/shapes/draw_context.h"

#include <cstdlib>

namespace Orlo::DB {

void IDrawContext::AttachRectToPointer(std::vector<POINT> points, Rect& rect) {
    if (points.empty()) return;
    const POINT p0 = points[0];
    // A lone point serves as both ends, so dx and dy are 0 and the left case applies.
    const POINT p1 = points.size() > 1 ? points[1] : points[0];
    const int32_t dx = p1.x - p0.x;
    const int32_t dy = p1.y - p0.y;
    if (dy > std::abs(dx)) {  // below
        rect.X = p1.x - rect.Width / 2;
        rect.Y = p1.y;
    } else if (dx > 0 && dx >= std::abs(dy)) {  // right
        // Pointer (0,0) to (10,4) puts a 40 by 20 box at (10,-6).
        rect.X = p1.x;
        rect.Y = p1.y - rect.Height / 2;
    } else if (dy < 0 && std::abs(dy) > std::abs(dx)) {  // above
        rect.X = p1.x - rect.Width / 2;
        rect.Y = p1.y - rect.Height;
    } else {  // left
        rect.X = p1.x - rect.Width;
        rect.Y = p1.y - rect.Height / 2;
    }
}

}  // namespace Orlo::DB
