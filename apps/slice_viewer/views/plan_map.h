#pragma once
// The world rectangle a plan view is asked to show, and the mapping that puts it on a device rectangle:
// one scale for both axes (device pixels per world unit), north up, the smaller of the two axis scales so
// that the whole rectangle fits, and one point of the rectangle pinned to the same point of the device
// rectangle. Logical units are world units times the scale, rounded to whole numbers, with y growing
// upwards; the mapping takes logical units to device pixels.

#include <QTransform>
#include <cstdint>

#include "apps/viewer_common/decorations/frame_decoration.h"
#include "utils/core/geometry/screen_plane.h"
#include "utils/core/units/measure.h"

namespace Orlo::Kordel {

class CPlanMap {
public:
    CPlanMap() = default;

    /// Keeps the rectangle (top the largest y) and the pinned point; with a unit, the caller's rectangle
    /// is first converted into it, in place.
    void SetRequestedDimensions(SRectMeasure& rect, const Enum<UNIT_TYPE>* unit, EScreenPosition position);
    SRectMeasure GetRequestedDimensions() const { return requested_; }
    EScreenPosition Position() const { return position_; }

    /// The mapping for the device rectangle `rect`, which comes back in logical units (top above bottom,
    /// so top > bottom). Returns the scale in the requested rectangle's unit; an empty `rect` gives -1 m
    /// and leaves `mapping` and `rect` as they were.
    SMeasure DCSetup(QTransform& mapping, RECT& rect) const;
    /// A logical rectangle in world units of the scale.
    static SRectMeasure LogicalToWorld(const RECT& logical, const SMeasure& scale);

private:
    SRectMeasure requested_{0.0, 10.0, 10.0, 0.0, UNIT_TYPE::METER};
    EScreenPosition position_ = POS_TOP_LEFT;
};

/// The point of a rectangle that a screen position names (the centre for any other value): x the left,
/// right or middle, y the top, bottom or middle, middles rounded down from the left or top.
POINT PinnedPoint(const RECT& rect, int32_t position);

}  // namespace Orlo::Kordel
