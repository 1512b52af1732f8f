// Wiggle traces of a line view: the traces, samples and pixels the displayed ranges select, the thinning
// to one curve every 3 pixels, and the lobes of each curve, filled on the shaded side.

#include "apps/line_viewer/settings/wiggle_traces.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/core/raw_line_positions.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/paint/colour_ref.h"

namespace Trevan {

namespace {

// The side of the zero line on which the current lobe runs. A trace starts as Undecided, takes a
// side at the first usable sample off the zero column, and from then on only switches between Left
// and Right.
enum class ESide { Undecided, Left, Right };

/// A pixel coordinate that stays a number well inside int, whatever the arithmetic gave.
int Pixel(double v) {
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined. A NaN passes through std::clamp unchanged, so callers test for finite values
    // first.
    return static_cast<int>(std::clamp(v, -1.0e6, 1.0e6));
}

/// Whether a trace at x is drawn after the one drawn last at `last`: more than 3 pixels away.
bool Accepted(double x, double last) {
    // Both directions are tested because columns may run right to left. A distance of exactly 3 is
    // refused: after a trace at 10, one at 13 is skipped and one at 13.1 is drawn.
    return x > last + 3 || x < last - 3;
}

// Strides are in bytes and the indexes count from each axis's first, which need not be 0. Nothing
// is range checked here, so the caller must clip trace and sample to the axes and make sure that
// elements are 2 bytes wide. The memcpy reads the value without needing an aligned address.
int16_t SampleAt(const ClvrDataView& v, int32_t trace, int32_t sample) {
    int16_t value = 0;
    std::memcpy(&value,
                static_cast<const char*>(v.data) +
                    static_cast<intptr_t>(trace - v.axes[0].first) * v.axes[0].stride +
                    static_cast<intptr_t>(sample - v.axes[1].first) * v.axes[1].stride,
                sizeof value);
    return value;
}

}  // namespace

// Works in two passes over the same traces: the first counts those that Accepted lets through,
// which sets the amplitude scale, and the second draws them. Unusable input returns 0 before the
// painter is touched.
int DrawWigglePlot(QPainter& painter, const SWigglePlot& plot) {
    if (!plot.data || !plot.data->view.data || plot.data->view.elementSize != 2) return 0;
    const ClvrDataView& v = plot.data->view;
    // The loops run over the ranges clipped to the buffer, while plot.x and plot.y stay indexed
    // from the unclipped plot.firstTrace and plot.firstSample. The size test and the two lookups
    // below therefore use the plot's own ranges.
    const int32_t firstTrace = std::max(plot.firstTrace, v.axes[0].first);
    const int32_t lastTrace = std::min(plot.lastTrace, v.axes[0].last);
    const int32_t firstSample = std::max(plot.firstSample, v.axes[1].first);
    const int32_t lastSample = std::min(plot.lastSample, v.axes[1].last);
    if (lastTrace < firstTrace || lastSample < firstSample) return 0;
    if (plot.x.size() < static_cast<std::size_t>(plot.lastTrace - plot.firstTrace + 1) ||
        plot.y.size() < static_cast<std::size_t>(plot.lastSample - plot.firstSample + 1))
        return 0;
    const auto xOf = [&](int32_t t) { return plot.x[static_cast<std::size_t>(t - plot.firstTrace)]; };
    const auto yOf = [&](int32_t s) { return plot.y[static_cast<std::size_t>(s - plot.firstSample)]; };

    int accepted = 0;
    // Both passes must start from the same value, or the count would no longer match the curves
    // drawn. With -1 a first trace at column 2 is skipped and one at 2.5 is taken.
    double last = -1;
    for (int32_t t = firstTrace; t <= lastTrace; ++t)
        if (std::isfinite(xOf(t)) && Accepted(xOf(t), last)) {
            last = xOf(t);
            ++accepted;
        }
    const double width = plot.right - plot.left;
    // With 600 pixels, 100 accepted traces and a factor of 1.5 this gives 600 / 100 * 1.5 * 2 =
    // 18. The sample loop halves it, so a sample of 32767 swings 9 pixels from its zero line.
    const double w = accepted > 0
                         ? width / accepted * plot.factor * 2
                         : width / (static_cast<double>(lastTrace) - firstTrace + 1) * plot.factor * 2;
    if (accepted == 0 || !std::isfinite(w)) return 0;

    // All early returns lie above this line, which keeps the save paired with the restore at the
    // end.
    painter.save();
    const QColor colour = Orlo::ColourFromRef(plot.colour);
    painter.setPen(QPen(colour, 1, Qt::SolidLine));
    painter.setBrush(QBrush(colour, Qt::SolidPattern));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // drawPolygon joins the last point to the first. Lobes after the first start and end on the
    // zero line, so that closing edge runs along it. An Undecided side, or any shade other than 0
    // and 1, gives an open outline.
    const auto draw = [&](const QPolygon& lobe, ESide side) {
        const bool filled =
            (plot.shade == 0 && side == ESide::Left) || (plot.shade == 1 && side == ESide::Right);
        if (filled)
            painter.drawPolygon(lobe);
        else
            painter.drawPolyline(lobe);
    };

    last = -1;
    QPolygon lobe;
    for (int32_t t = firstTrace; t <= lastTrace; ++t) {
        const double x = xOf(t);
        if (!std::isfinite(x) || !Accepted(x, last)) continue;
        last = x;
        // The zero column and the sample columns are both rounded with floor from the same x, so a
        // sample of 0 lands exactly on x0 and the comparisons below can be made in whole pixels.
        const int x0 = Pixel(std::floor(x));
        lobe.clear();
        ESide side = ESide::Undecided;
        int seen = 0;
        QPoint previous;
        for (int32_t s = firstSample; s <= lastSample; ++s) {
            const int y = yOf(s);
            // With x = 100.4 and w = 18, a sample of 16384 adds about 4.5 and lands in column 104,
            // right of x0 = 100. A sample of 1000 adds only 0.27, stays in column 100 and counts
            // as on the zero line.
            const int xs = Pixel(std::floor(SampleAt(v, t, s) / 32767.0 * w * 0.5 + x));
            const QPoint point(xs, y);
            ++seen;
            if (s == firstSample) lobe << point;
            if (side == ESide::Undecided) {
                // The lobe already holds the first sample's point. Waiting for the third sample
                // makes `previous` a different point, and whatever lies between the first sample
                // and `previous` becomes one straight line.
                if (xs != x0 && seen > 2) {
                    lobe << previous << point;
                    side = xs < x0 ? ESide::Left : ESide::Right;
                }
            } else if (side == ESide::Left) {
                if (xs < x0) {
                    lobe << point;
                } else {
                    // Reaching or crossing the zero column ends the lobe at this row, and the next
                    // lobe starts from the same point so the curve has no gap. The crossing sample
                    // is drawn on the zero line, not at its own column.
                    lobe << QPoint(x0, y);
                    draw(lobe, ESide::Left);
                    side = ESide::Right;
                    lobe.clear();
                    lobe << QPoint(x0, y);
                }
            } else {
                // Mirrors the left case. A sample exactly on x0 ends the lobe here too, so along a
                // run of zeros the side flips at each sample and the short two-point lobes carry
                // the curve down the zero line.
                if (xs > x0) {
                    lobe << point;
                } else {
                    lobe << QPoint(x0, y);
                    draw(lobe, ESide::Right);
                    side = ESide::Left;
                    lobe.clear();
                    lobe << QPoint(x0, y);
                }
            }
            previous = point;
        }
        // Brings the last lobe back to the zero line at the bottom row so that a filled one closes
        // properly. A trace that never left the zero column gets its straight line here; a single
        // sample draws nothing.
        if (!lobe.isEmpty() && seen > 1) {
            lobe << QPoint(x0, yOf(lastSample));
            draw(lobe, side);
        }
    }
    painter.restore();
    return accepted;
}

// Turns the displayed ranges into trace and sample indexes, then into one column per trace and one
// row per sample, and passes the plot to DrawWigglePlot. The plot only borrows the sample buffer
// through a pointer, so the buffer must outlive the call.
int DrawWiggleTraces(QPainter& painter, CViewParam& settings, SDisplayProcessing& processing,
                     const CViewConversions& conversions, const SWiggleArea& area) {
    const SHDHeader* header = processing.GetSourceLineHDHeader();
    const bool reduced = processing.ReducedImage();
    const ClvrDataPtr* data =
        reduced ? &processing.ReducedBuffer() : processing.GetDisplayData(settings, true);
    if (!header || !data || !data->view.data) return 0;
    const ClvrDataView& v = data->view;
    using Orlo::CMeasure;
    using Orlo::UNIT_TYPE;
    // Positions, line ends and header steps each carry their own unit, so all of them are brought
    // to metres before they are compared or divided.
    const auto metres = [](double value, Orlo::Enum<UNIT_TYPE> unit) {
        return CMeasure::ConvertTo(value, unit, UNIT_TYPE::METER);
    };

    // Traces: fractional indexes of the displayed positions, clipped to the buffer.
    const double hs = metres(area.horizontal.x, area.horizontal.units);
    const double he = metres(area.horizontal.y, area.horizontal.units);
    const double ls = metres(area.line.x, area.line.units), le = metres(area.line.y, area.line.units);
    const double bufferFirst = v.axes[0].first, bufferLast = v.axes[0].last;
    double i1 = 0, i2 = 0;
    if (reduced) {
        // Treats the reduced buffer as spread evenly over the line: for a line from 0 to 50 m and
        // columns 0 to 100, position 20 gives index 40. The min and max keep the clamp bounds in
        // order when the line runs backwards.
        const auto index = [&](double p) {
            p = std::clamp(p, std::min(ls, le), std::max(ls, le));
            return le == ls ? bufferFirst : bufferFirst + (bufferLast - bufferFirst) * (p - ls) / (le - ls);
        };
        i1 = index(hs);
        i2 = index(he);
    } else {
        const CRawGprLine* line = processing.DataSource();
        if (!line) return 0;
        i1 = std::clamp(PositionToTraceIndex(*line, Orlo::SMeasure(hs, UNIT_TYPE::METER)), bufferFirst,
                        bufferLast);
        i2 = std::clamp(PositionToTraceIndex(*line, Orlo::SMeasure(he, UNIT_TYPE::METER)), bufferFirst,
                        bufferLast);
    }
    // Clamping lets a NaN through, so this test has to precede the casts to int32_t.
    if (!std::isfinite(i1) || !std::isfinite(i2)) return 0;
    SWigglePlot plot;
    plot.data = data;
    // Rounds outwards so traces cut by either edge are included: 12.3 and 40.2 select 12 to 41.
    // The indexes were clamped to whole-number buffer limits, so rounding cannot leave the buffer.
    plot.firstTrace = static_cast<int32_t>(std::floor(std::min(i1, i2)));
    plot.lastTrace = static_cast<int32_t>(std::ceil(std::max(i1, i2)));

    // Samples of the time window, counted from time zero or, with topography, from ground zero.
    const SProcessingSection& p = settings.processing;
    // Time 0 falls on index t0 - 1. With t0 = 21, an interval of 0.5 ns and a window of 0 to 50
    // ns, the samples are 20 to 120.
    const double t0 = p.applyTopo ? p.groundZeroSample : header->timeZeroPoint;
    const double dt = header->sampleInterval;
    const double s1 = std::floor(t0 - 1 + area.timeWindow.x / dt),
                 s2 = std::ceil(t0 - 1 + area.timeWindow.y / dt);
    // A sample interval of 0 ends here, since the divisions above then give infinity or NaN.
    if (!std::isfinite(s1) || !std::isfinite(s2)) return 0;
    // Tested while the limits are still doubles, so a window wholly outside the buffer is not
    // clipped into a false range and huge values never reach the casts.
    if (s2 < s1 || s1 > v.axes[1].last || s2 < v.axes[1].first) return 0;
    plot.firstSample = static_cast<int32_t>(std::max<double>(s1, v.axes[1].first));
    plot.lastSample = static_cast<int32_t>(std::min<double>(s2, v.axes[1].last));

    // Rows: the time of each sample within the displayed times; a zero time range has no rows.
    const double vs = area.vertical.x, ve = area.vertical.y;
    if (!(ve != vs) || !std::isfinite(ve - vs)) return 0;
    for (int32_t s = plot.firstSample; s <= plot.lastSample; ++s) {
        // With rows 10 to 410 showing 0 to 100 ns, a sample at 25 ns gets row 110. Rows are not
        // cut to the area, because the samples come from timeWindow while the scale comes from
        // vertical.
        const double y = area.top + (conversions.SampleIdx2Time(s, p.applyTopo) - vs) *
                                        (area.bottom - area.top) / (ve - vs);
        if (!std::isfinite(y)) return 0;
        plot.y.push_back(Pixel(std::trunc(y)));
    }

    // Columns: each trace's position in metres within the displayed positions.
    double start = 0, step = 0;
    if (reduced) {
        // The column formula multiplies the step by the trace index itself, so start is the
        // position of index 0 and not of the first displayed trace. A reduced buffer with a single
        // column gets a step of 0.
        start = ls;
        step = bufferLast > bufferFirst ? (le - ls) / (bufferLast - bufferFirst) : 0;
    } else {
        start = metres(header->startPosition.value, header->startPosition.units);
        step = metres(header->stepSize.value, header->stepSize.units);
    }
    if (!(he != hs) || !std::isfinite(he - hs)) return 0;
    // Columns stay fractional so thinning and amplitudes work on exact positions. With columns 50
    // to 650 showing 0 to 60 m, a trace at 12 m gets 170.
    for (int32_t t = plot.firstTrace; t <= plot.lastTrace; ++t)
        plot.x.push_back(area.left + (start + t * step - hs) * (area.right - area.left) / (he - hs));

    const SViewParamSettings& s = settings.settings;
    plot.left = area.left;
    plot.right = area.right;
    plot.factor = s.wiggleTraceFactor;
    // Any stored value other than 0 or 1 becomes 2, which fills no lobes.
    plot.shade = s.wiggleTraceShade == 0 || s.wiggleTraceShade == 1 ? s.wiggleTraceShade : 2;
    plot.colour = s.wiggleColor;
    return DrawWigglePlot(painter, plot);
}

}  // namespace Trevan
