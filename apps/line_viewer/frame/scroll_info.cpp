#include "apps/line_viewer/frame/scroll_info.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

#include "utils/core/geometry/geometry.h"

namespace Trevan {

namespace {

/// A quantity in thousandths of its unit, cut toward zero; a value beyond 64 bits (or none) is held at
/// the nearest end.
std::int64_t Thousandths(double quantity) {
    const double v = std::trunc(quantity * 1000.0);
    if (std::isnan(v)) return 0;
    constexpr double kLimit = 9.0e18;
    return static_cast<std::int64_t>(std::clamp(v, -kLimit, kLimit));
}

/// The shared part of both bars once the extents are in order.
SScrollInfo Info(double dStart, double dEnd, double tStart, double tEnd, bool inside,
                 std::int64_t smallestPage, bool belowSmallest) {
    SScrollInfo info;
    const double w = dEnd - dStart;
    const std::int64_t wide = Thousandths(w);
    if (inside) {
        info.maximum = Thousandths(tEnd - tStart);
        info.page = belowSmallest ? smallestPage : wide;
        info.track = info.page;
        info.position = std::max<std::int64_t>(0, Thousandths(dStart - tStart));
        if (info.page > info.maximum) info.page = info.track = info.maximum;
        return info;
    }
    const double before = dStart > tStart ? dStart - tStart : 0.0;
    const double after = tEnd > dEnd ? tEnd - dEnd : 0.0;
    info.maximum = Thousandths(before + after + w);
    info.page = wide;
    if (dStart < tStart) {
        info.position = 0;
        info.track = static_cast<double>(info.maximum) > w * 1000.0 ? info.page : info.maximum;
    } else if (static_cast<double>(info.maximum) <= w * 1000.0) {
        info.position = 0;
        info.track = info.maximum;
    } else {
        info.position = info.maximum;
        info.track = info.position + info.page;
    }
    if (info.page > info.maximum) info.page = info.track = info.maximum;
    return info;
}

int ToBar(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

SScrollInfo HorizontalScrollInfo(Orlo::S2DMeasure displayed, Orlo::S2DMeasure total) {
    if (total.units != displayed.units) total = total(displayed.units);
    const bool mirrored = Orlo::ReverseXY(displayed, false);
    Orlo::ReverseXY(total, false);
    const double w = displayed.y - displayed.x;
    // The smallest thumb is 3 cm, as the single-precision value it always was.
    const double smallest = static_cast<double>(0.03f);
    const bool below = Orlo::Convert(w, displayed.units, Orlo::UNIT_TYPE::METER) < smallest;
    const std::int64_t smallestPage =
        Thousandths(Orlo::Convert(smallest, Orlo::UNIT_TYPE::METER, displayed.units));
    const bool inside = (total.x <= displayed.x && displayed.y <= total.y) ||
                        (displayed.x <= total.x && total.y <= displayed.y);
    SScrollInfo info = Info(displayed.x, displayed.y, total.x, total.y, inside, smallestPage, below);
    if (mirrored)
        info.position = inside ? info.maximum - info.position - info.page : info.maximum - info.position;
    return info;
}

SScrollInfo VerticalScrollInfo(const Orlo::SRectMeasure& displayed, const Orlo::SRectMeasure& total) {
    const double w = displayed.bottom - displayed.top;
    // The smallest thumb is 0.001 ns, as the single-precision value it always was.
    const double smallest = static_cast<double>(0.001f);
    const bool below = Orlo::Convert(w, displayed.units, Orlo::UNIT_TYPE::NANOSECOND) < smallest;
    const std::int64_t smallestPage =
        Thousandths(Orlo::Convert(smallest, Orlo::UNIT_TYPE::NANOSECOND, displayed.units));
    const double tTop = total.Top(displayed.units, -1);
    const double tBottom = total.Bottom(displayed.units, -1);
    const bool inside = tTop <= displayed.top && displayed.bottom <= tBottom;
    return Info(displayed.top, displayed.bottom, tTop, tBottom, inside, smallestPage, below);
}

void ApplyScrollInfo(QScrollBar& bar, const SScrollInfo& info) {
    // The system's bar stops its thumb at maximum - page + 1; a Qt bar's own maximum is that last place.
    const std::int64_t last = info.page > 0 ? info.maximum - info.page + 1 : info.maximum;
    bar.setRange(0, ToBar(last));
    bar.setPageStep(ToBar(info.page));
    bar.setValue(ToBar(std::min(info.position, last)));
}

}  // namespace Trevan
