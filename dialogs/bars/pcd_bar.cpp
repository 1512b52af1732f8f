/*
 * Scales a line's PCD readings to a strip of fixed height and paints them as a red profile over
 * the traces in view. SetParams turns the readings and the chain's range into pixel heights,
 * margins and the span of traces to plot, and Draw works from those stored results. Draw also cuts
 * the strip out of the rectangle shared with the chain, so whatever uses that rectangle afterwards
 * has less room.
 */
#include "dialogs/bars/pcd_bar.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "utils/gpr/pcd_readings.h"

namespace Orlo {

namespace {

// Must stay ascending, since GetPCDSetValue takes the first entry that is large enough.
constexpr int kFullScales[] = {100, 250, 500, 1000, 2000, 5000, 10000, 20000, 40000};

}  // namespace

CPCDBar::CPCDBar(std::unique_ptr<CGraphicArea> wrapped, int vertical)
    : CTrevanDecorator(std::move(wrapped)), vertical_(vertical) {}

int CPCDBar::GetPCDSetValue(int reading) {
    for (const int v : kFullScales)
        if (v >= reading) return v;
    return kFullScales[std::size(kFullScales) - 1];
}

QString CPCDBar::GetLegendStr(int reading) {
    const int value = GetPCDSetValue(reading);
    // From 1000 up the scales are whole thousands, so the integer division loses nothing.
    return value / 1000 >= 1 ? QStringLiteral("PCD: %1K").arg(value / 1000)
                             : QStringLiteral("PCD: %1").arg(value);
}

double CPCDBar::CalcFieldStrength(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return PcdFieldStrength(b0, b1, b2, b3);
}

void CPCDBar::LoadData(std::string path, std::vector<double>& readings) {
    LoadPcdReadings(path, readings);
}

void CPCDBar::SetParams(const void* readings) {
    readings_ = static_cast<const std::vector<double>*>(readings);
    heights_.clear();
    count_ = readings_ ? readings_->size() : 0;
    // A span of 0 to -1 and edge heights of -1 mean nothing to plot, so the early returns below
    // leave a state Draw can handle: no strip without readings, an empty strip without a usable
    // range.
    firstWhole_ = 0;
    lastWhole_ = -1;
    startHeight_ = endHeight_ = -1;
    if (count_ == 0) return;
    const double largest = *std::max_element(readings_->begin(), readings_->end());
    // Capped before the cast, because converting a double beyond int's range is undefined.
    fullScale_ = GetPCDSetValue(
        largest >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(largest));
    const SLineRange* range = GetRange();
    const SAreaRect* shared = GetAvailableRect();
    if (!range || !shared || range->firstVisible > range->lastVisible || range->step == 0) return;

    heights_.reserve(count_);
    // Rounds to the nearest pixel: with a full scale of 500, a reading of 300 becomes 18 of 30.
    // Readings above 40000 come out taller than the strip, and Draw clips them.
    for (const double r : *readings_) heights_.push_back(int32_t(std::floor(r / fullScale_ * kHeight + 0.5)));

    double blankBefore = 0, blankAfter = 0;
    double viewStart = range->viewStart, viewEnd = range->viewEnd;
    if (viewStart != viewEnd) {
        blankBefore = std::max(0.0, (range->lineStart - viewStart) / range->step);
        blankAfter = std::max(0.0, (viewEnd - range->lineEnd) / range->step);
    } else {
        // A view without width shows the whole line.
        viewStart = range->lineStart;
        viewEnd = range->lineEnd;
    }
    const int width = vertical_ ? shared->bottom - shared->top : shared->right - shared->left;
    // A view from -10 to 110 at step 1 on 300 pixels gives 301 / 120, about 2.51 pixels per trace;
    // a line starting at 0 then has 10 blank traces before it, a margin of 25 pixels.
    pixelsPerTrace_ = viewEnd != viewStart ? (width + 1) / (viewEnd - viewStart) * range->step : 0;
    marginBefore_ = int(std::floor(pixelsPerTrace_ * blankBefore));
    marginAfter_ = int(std::floor(pixelsPerTrace_ * blankAfter));

    // The whole traces in view, kept to the readings there are.
    const auto last = int64_t(count_) - 1;
    firstVisible_ = range->firstVisible;
    firstWhole_ = std::max<int64_t>(0, int64_t(std::ceil(range->firstVisible)));
    lastWhole_ = std::min<int64_t>(last, int64_t(std::floor(range->lastVisible)));
    if (firstWhole_ > lastWhole_) return;
    const auto h = [&](int64_t i) { return double(heights_[std::size_t(i)]); };
    // A view that starts between two traces gets an interpolated edge height: at 20.5 the first
    // whole trace is 21, t is 0.5, and the height lies halfway between traces 20 and 21.
    if (firstWhole_ > 0 && std::fabs(range->firstVisible - double(firstWhole_)) > 0x1p-52) {
        const double t = range->firstVisible - double(firstWhole_ - 1);
        startHeight_ = h(firstWhole_ - 1) + (h(firstWhole_) - h(firstWhole_ - 1)) * t;
    }
    // After the last reading the height stays level, which also avoids reading past the end of
    // heights_.
    const double next = lastWhole_ < last ? h(lastWhole_ + 1) : h(lastWhole_);
    endHeight_ =
        h(lastWhole_) + (next - h(lastWhole_)) * std::max(0.0, range->lastVisible - double(lastWhole_));
}

void CPCDBar::Draw(QPainter* painter) {
    CTrevanDecorator::Draw(painter);
    SAreaRect* shared = GetAvailableRect();
    if (count_ == 0 || !painter || !shared) return;
    painter->save();
    if (vertical_) {
        // Each call takes another kHeight off the shared rectangle.
        shared->right -= kHeight;
        strip_ = {shared->right, shared->top, shared->right + kHeight, shared->bottom};
    } else {
        shared->bottom -= kHeight;
        strip_ = {shared->left, shared->bottom, shared->right, shared->bottom + kHeight};
    }
    // QRect's corner constructor includes the bottom right point, hence the -1 here and the +1 on
    // bottom() and right() below.
    const QRect strip(QPoint(strip_.left, strip_.top), QPoint(strip_.right - 1, strip_.bottom - 1));
    if (vertical_) {
        painter->fillRect(strip, Qt::white);
    } else {
        painter->fillRect(QRect(QPoint(0, strip_.top), QPoint(strip_.right - 1, strip_.bottom - 1)),
                          Qt::white);
        painter->setPen(Qt::black);
        painter->drawText(QRect(QPoint(0, strip_.top), QPoint(strip_.left - 2, strip_.bottom - 1)),
                          Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("PCD"));
    }
    painter->setPen(Qt::black);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(strip);

    if (lastWhole_ >= firstWhole_ && !heights_.empty()) {
        // The profile: traces run along the strip, the readings rise from its base.
        QRect profile = strip;
        if (vertical_)
            profile.adjust(0, marginBefore_, 0, -marginAfter_);
        else
            profile.adjust(marginBefore_, 0, -marginAfter_, 0);
        painter->fillRect(profile, Qt::black);
        const double along0 = vertical_ ? profile.top() : profile.left();
        const double alongEnd = vertical_ ? profile.bottom() + 1 : profile.right() + 1;
        const double base = vertical_ ? profile.right() + 1 : profile.bottom() + 1;
        const auto point = [&](double along, double height) {
            return vertical_ ? QPointF(base - height, along) : QPointF(along, base - height);
        };
        QPolygonF polygon;
        if (startHeight_ >= 0) polygon << point(along0, startHeight_ + 1);
        // Distance from the view's edge to the first whole trace, half a trace for a view starting
        // at 20.5.
        const double offset = std::floor((double(firstWhole_) - firstVisible_) * pixelsPerTrace_);
        for (int64_t i = firstWhole_; i <= lastWhole_; ++i)
            polygon << point(along0 + offset + double(i - firstWhole_) * pixelsPerTrace_,
                             heights_[std::size_t(i)] + 1);
        if (endHeight_ >= 0) polygon << point(alongEnd, endHeight_ + 1);
        // Closes the outline along the base; the extra 1 on the heights above keeps a zero reading
        // visible as a thin line.
        polygon << point(alongEnd, 0) << point(along0, 0);
        painter->setClipRect(profile);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 0, 0));
        painter->drawPolygon(polygon, Qt::WindingFill);
    }
    painter->restore();
}

}  // namespace Orlo
