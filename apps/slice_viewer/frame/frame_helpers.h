#pragma once
// What the slice viewer's views need of their frames: the scroll bars set from the shown and the full
// ranges, and the start-up check that the colour maps were installed beside the program.

#include <cstdint>
#include <filesystem>

#include "utils/core/units/measure.h"

class QScrollBar;

namespace Orlo::Kordel {

/// A scroll bar as the system's scroll information describes it: values 0 to `maximum`, a thumb of
/// `page`, the thumb at `position`; all in thousandths of the ranges' unit.
struct SScrollInfo {
    std::int64_t maximum = 0;
    std::int64_t page = 0;
    std::int64_t position = 0;
    bool operator==(const SScrollInfo&) const = default;
};

/// The horizontal bar of a cross-section from the visible and the full range (x the start, y the end).
/// A visible range inside the full one gets a thumb of at least 0.03 m.
SScrollInfo HorzScrollInfo(const S2DMeasure& visible, const S2DMeasure& full);
/// One bar of a plan (`bar` 0 horizontal, 1 vertical) from the full and the visible rectangles (top
/// above bottom).
SScrollInfo PlanScrollInfo(int bar, const SRectMeasure& full, const SRectMeasure& visible);
/// Sets the bar to the information (each value fitted into the bar's int range).
void ApplyScrollInfo(QScrollBar& bar, const SScrollInfo& info);
void UpdateHorzScrollBar(QScrollBar& bar, const S2DMeasure& visible, const S2DMeasure& full);
void UpdatePlanScrollBar(QScrollBar& bar, int which, const SRectMeasure& full, const SRectMeasure& visible);

/// The colour-map message, when the program folder's "COLMAP" holds no ".cmp" file.
inline constexpr const char* kNoColourMapsText =
    "Colour Map files not found in ColMap directory\nRe-Install application...";
/// True when the program folder's colour-map folder (its name in any case) holds a ".cmp" file (the
/// suffix in any case).
bool HasColourMapFiles(const std::filesystem::path& programFolder);

}  // namespace Orlo::Kordel
