#pragma once
// The displayed window of a line view and what the open views share: the mouse tool chosen for all of
// them and the range that linked views follow. The application owns one shared record, which the main
// window hands to every view it makes; a view made on its own keeps one of its own.

#include <cmath>

#include "utils/core/units/measure.h"

namespace Trevan {

/// The displayed window: the positions along the line (display unit; start and end in display order),
/// the top as a two-way time, the bottom as a depth (metres once set from the limits) or a time, and the
/// elevations at top and bottom.
struct SViewWindow {
    int kind = 2;
    Orlo::S2DMeasure position{0.0, 0.0, Orlo::UNIT_TYPE::METER};
    Orlo::SMeasure top{0.0, Orlo::UNIT_TYPE::METER};
    Orlo::SMeasure bottom{0.0, Orlo::UNIT_TYPE::METER};
    Orlo::S2DMeasure elevation{0.0, 0.0, Orlo::UNIT_TYPE::METER};
};

/// The mouse tools of the views.
enum EViewMode : int {
    VIEW_MODE_NONE = 0,
    VIEW_MODE_SELECT_AREA = 1,
    VIEW_MODE_PAN = 2,
    VIEW_MODE_PANNING = 3,
    VIEW_MODE_MEASURE = 4,
    VIEW_MODE_HYPERBOLA = 5,
    VIEW_MODE_INTERPRETATION = 6,
    VIEW_MODE_HYPERBOLA_HANDLE = 7,
};

/// Link modes: views follow each other's position range, or their position and vertical ranges.
enum ELinkMode : int { LINK_NONE = 0, LINK_POSITION = 1, LINK_POSITION_AND_TIME = 2 };

/// Elevation at `t` on the line through (t0, e0) and (t1, e1); e0 when the times coincide.
inline double InterpolateElevation(double t, double t0, double t1, double e0, double e1) {
    if (!(std::abs(t1 - t0) > 0)) return e0;
    return e0 + (e1 - e0) * (t - t0) / (t1 - t0);
}

struct SViewShared {
    int viewMode = VIEW_MODE_NONE;
    int linkMode = LINK_NONE;
    /// The window the linked views follow, as the view that changed last published it.
    SViewWindow linkedRange;
};

}  // namespace Trevan
