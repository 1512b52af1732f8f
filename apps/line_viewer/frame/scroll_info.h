#pragma once
// The scroll bars of a line window from the view's displayed and total ranges. Positions are thousandths
// of the ranges' unit, worked out in 64 bits (a long line in millimetres passes 32 bits) and only then
// fitted into the bar's int range.

#include <cstdint>

#include "utils/core/units/measure.h"

class QScrollBar;

namespace Trevan {

/// A scroll bar as the system's scroll information describes it: values 0 to `maximum`, a thumb of
/// `page`, the thumb at `position` (the bar itself keeps it within maximum - page + 1).
struct SScrollInfo {
    std::int64_t maximum = 0;
    std::int64_t page = 0;
    std::int64_t position = 0;
    std::int64_t track = 0;
};

/// `displayed` and `total` are ranges (x start, y end); a displayed range given end first runs the bar
/// mirrored.
SScrollInfo HorizontalScrollInfo(Orlo::S2DMeasure displayed, Orlo::S2DMeasure total);
/// From the top and bottom of the rectangles.
SScrollInfo VerticalScrollInfo(const Orlo::SRectMeasure& displayed, const Orlo::SRectMeasure& total);
/// Sets the bar to the information, each value clamped into the bar's int range.
void ApplyScrollInfo(QScrollBar& bar, const SScrollInfo& info);

}  // namespace Trevan
