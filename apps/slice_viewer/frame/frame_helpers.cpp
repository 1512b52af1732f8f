/*
 * Turns the extent a view shows and the full extent into a scroll bar's range, page and thumb
 * position, and looks for colour map files in a program folder. Both calculations work in the full
 * extent's unit and end in one fitting step that yields 64-bit thousandths. Narrowing to int waits
 * until the Qt bar is set.
 */
#include "apps/slice_viewer/frame/frame_helpers.h"

#include <QScrollBar>
#include <algorithm>
#include <limits>
#include <system_error>

#include "utils/core/chelper.h"

namespace Orlo::Kordel {

namespace {

/// Thousandths of the unit, cut to a whole number.
std::int64_t Thousandths(double value) {
    return static_cast<std::int64_t>(value * 1000.0);
}

SScrollInfo Fitted(double maximum, double page, double position) {
    SScrollInfo info{Thousandths(maximum), Thousandths(page), Thousandths(std::max(0.0, position))};
    info.page = std::min(info.page, info.maximum);
    return info;
}

int ToInt(std::int64_t value) {
    // Clamped before narrowing, so a huge extent stops at the largest int instead of wrapping.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

SScrollInfo HorzScrollInfo(const S2DMeasure& visible, const S2DMeasure& full) {
    const Enum<UNIT_TYPE> unit = full.units;
    const double start = visible.X(unit);
    const double end = visible.Y(unit);
    const double width = end - start;
    if (start >= full.x && end <= full.y) {
        // Zoomed far in, the thumb would shrink to nothing: it keeps the width of 3 cm.
        const double smallest = SMeasure(0.03, UNIT_TYPE::METER)(unit);
        return Fitted(full.y - full.x, std::max(width, smallest), start - full.x);
    }
    // The view reaches past an end of the full extent, so the bar spans the view plus what lies
    // outside it. For full 0 to 10 and visible 4 to 12, outside is 4, maximum 12 and page 8;
    // position 12 exceeds the bar's range, so Qt holds the thumb at its end.
    const double outside = std::max(0.0, start - full.x) + std::max(0.0, full.y - end);
    const double maximum = width + outside;
    return Fitted(maximum, width, full.x > start ? 0.0 : maximum);
}

SScrollInfo PlanScrollInfo(int bar, const SRectMeasure& full, const SRectMeasure& visible) {
    const Enum<UNIT_TYPE> unit = full.units;
    double maximum = 0;
    double shown = 0;
    double offset = 0;
    if (bar == 0) {
        maximum = full.right - full.left;
        shown = visible.Right(unit, -1) - visible.Left(unit, -1);
        offset = visible.Left(unit, -1) - full.left;
    } else {
        maximum = full.top - full.bottom;
        shown = visible.Top(unit, -1) - visible.Bottom(unit, -1);
        // Measured down from the top edge, as the bar's values grow downwards and the plan's
        // upwards.
        offset = full.top - visible.Top(unit, -1);
    }
    if (maximum > shown) return Fitted(maximum, shown, offset);
    // Page equals maximum here, which leaves the bar nothing to scroll.
    return Fitted(maximum, maximum, 0.0);
}

void ApplyScrollInfo(QScrollBar& bar, const SScrollInfo& info) {
    // The system's bar runs its thumb from 0 to maximum - page + 1; Qt's range is where the thumb starts.
    const int page = ToInt(info.page);
    const int maximum = ToInt(info.maximum);
    bar.setRange(0, std::max(0, maximum - page));
    bar.setPageStep(page);
    bar.setSingleStep(std::max(1, page / 10));
    // Set last, because Qt cuts the value to the range in force.
    bar.setValue(ToInt(info.position));
}

void UpdateHorzScrollBar(QScrollBar& bar, const S2DMeasure& visible, const S2DMeasure& full) {
    ApplyScrollInfo(bar, HorzScrollInfo(visible, full));
}

void UpdatePlanScrollBar(QScrollBar& bar, int which, const SRectMeasure& full, const SRectMeasure& visible) {
    ApplyScrollInfo(bar, PlanScrollInfo(which, full, visible));
}

bool HasColourMapFiles(const std::filesystem::path& programFolder) {
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty loop and so false.
    for (const auto& folder : std::filesystem::directory_iterator(programFolder, ec)) {
        if (!EqualsIgnoringAsciiCase(folder.path().filename().string(), "COLMAP") || !folder.is_directory(ec))
            continue;
        for (const auto& file : std::filesystem::directory_iterator(folder.path(), ec))
            if (file.is_regular_file(ec) && EqualsIgnoringAsciiCase(file.path().extension().string(), ".cmp"))
                return true;
    }
    return false;
}

}  // namespace Orlo::Kordel
