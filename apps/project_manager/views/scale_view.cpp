/*
 * Works out and paints the rulers beside a view: which values get ticks and labels, at which
 * pixels, and how wide the ruler strip has to be. A range reaches the tics object through
 * SetRange, which uses the caller's steps, or SetRangeNoTicks, which has ChooseStep find steps
 * that suit the font. Both end in GenerateTicks, whose tick and label lists the ruler widget reads
 * when it paints. A valid ruler runs ChooseStep again before it draws, so the lists follow the
 * current font. CDepthScaleTics puts depths on an axis of travel time, so equal depth steps need
 * not be equally far apart in pixels.
 */
#include "apps/project_manager/views/scale_view.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "utils/core/units/nice_number.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_desati.h"

namespace Orlo::ProjectManager {

namespace {

constexpr double kTolerance = 2.220446049250313e-16;
/// Speed of light in metres per nanosecond: the direct air wave's speed between the antennas.
constexpr double kLightSpeed = 0.299792458;
/// A step that grows five times a pass finds a wide enough spacing long before this.
constexpr int kMaxStepPasses = 64;

bool SameRange(const ScaleRange& a, const ScaleRange& b) {
    return a.pixelStart == b.pixelStart && a.pixelEnd == b.pixelEnd && a.precision == b.precision &&
           ApproximatelyEqual(a.min, b.min, kTolerance) && ApproximatelyEqual(a.max, b.max, kTolerance) &&
           ApproximatelyEqual(a.step, b.step, kTolerance) &&
           ApproximatelyEqual(a.minorStep, b.minorStep, kTolerance);
}

// The text does not depend on the locale. A negative precision counts as 0, and a number that does
// not fit the 64 characters gives an empty string.
std::string FixedText(double value, int precision) {
    char text[64];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, std::max(0, precision));
    return ec == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace

std::string TickLabel(double value, int precision) {
    if (DEquals(0, value, 3)) value = 0;  // also turns -0.0 into 0
    return FixedText(value, precision);
}

// Keeps the sign and rounds the magnitude. A magnitude within the tolerance of zero gives 1, so
// callers can divide by the result or take its logarithm.
double NiceNumber(double x) {
    const double a = std::fabs(x);
    const double b = DefinitelyGreaterThan(a, 0, kTolerance) ? NiceCeil(a) : 1;
    return x < 0 ? -b : b;
}

CScaleTics::CScaleTics(CScaleView* owner) : owner_(owner) {}
CScaleTics::~CScaleTics() = default;

// Both steps must run in the direction of the span. A major step may be at most 20 times the span
// and at least a thousandth of it: for a span of 10, steps of 250 and of 0.005 are both refused.
bool CScaleTics::IsValid(const ScaleRange& r) const {
    const double span = r.max - r.min;
    return !(r.pixelEnd == r.pixelStart || ApproximatelyEqual(r.max, r.min, kTolerance) ||
             r.minorStep * r.step < 0 || r.step * span < 0 || std::fabs(20 * span) < std::fabs(r.step) ||
             span / r.step > 1000);
}

double CScaleTics::Range() const {
    return range_.max - range_.min;
}

// Keeps the inverse mapping, axis value = offset_ + pixel * scale_. Pixels 20 to 220 showing 0 to
// 10 give a scale of 0.05 and an offset of -1, so pixel 20 reads 0. An empty pixel range gets
// scale 0 instead of a division by zero.
void CScaleTics::ComputeMapping() {
    const int pixels = range_.pixelEnd - range_.pixelStart;
    scale_ = pixels != 0 ? Range() / pixels : 0;
    offset_ = AxisStart(range_.min) - range_.pixelStart * scale_;
}

// Returns -1 when nothing changed, 0 when the range cannot be drawn and 1 when ticks were made. A
// refused range is stored all the same and leaves the lists empty, so no ticks of the former range
// remain.
int CScaleTics::SetRange(const ScaleRange& range) {
    if (SameRange(range, range_) && !NeedsRefresh()) return -1;
    range_ = range;
    minorTicks_.clear();
    majorTicks_.clear();
    labels_.clear();
    if (!IsValid(range_)) {
        if (owner_) owner_->update();
        return 0;
    }
    ComputeMapping();
    GenerateTicks();
    // A minor tick next to a major one would thicken it.
    std::erase_if(minorTicks_, [this](int minor) {
        // Drops minor ticks on the same pixel as a major one or one pixel to either side.
        return std::any_of(majorTicks_.begin(), majorTicks_.end(),
                           [minor](int major) { return minor > major - 2 && minor < major + 2; });
    });
    if (owner_) owner_->update();
    return 1;
}

// Takes the range without checking it or comparing it with the old one. Without an owner there is
// no font to measure with, so the lists stay empty until ChooseStep is called.
void CScaleTics::SetRangeNoTicks(const ScaleRange& range) {
    range_ = range;
    minorTicks_.clear();
    majorTicks_.clear();
    labels_.clear();
    ComputeMapping();
    if (!owner_) return;
    // The step needs only the ruler's font: chosen now, the strip size is known before the ruler first
    // paints, so its split window lays the panes out once rather than after a paint.
    ChooseStep(QFontMetrics(owner_->CurrentFont()), owner_->Placement() <= CScaleView::kBelow);
    owner_->update();
}

void CScaleTics::ChooseStep(const QFontMetrics& metrics, bool horizontal) {
    ChooseStep(
        [&metrics](const std::string& text) {
            return QSize(metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height());
        },
        horizontal);
}

// Finds the smallest round step whose labels do not crowd each other. Text is measured through a
// callback, so no font is needed here. With fewer than 4 pixels, or with equal ends, it returns
// early and leaves step, ticks and strip size as they were.
void CScaleTics::ChooseStep(const std::function<QSize(const std::string&)>& measure, bool horizontal) {
    const int n = range_.pixelEnd - range_.pixelStart;
    if (n < 4 || range_.max == range_.min) return;
    // Units per pixel, taken as if the values ran evenly along the strip. The search starts at
    // four pixels' worth.
    const double u = std::fabs(range_.max - range_.min) / n;
    if (!std::isfinite(u) || !(u > 0)) return;
    double r = 4 * u;
    int labelWidth = 0, labelHeight = 0;
    for (int pass = 0; pass < kMaxStepPasses; ++pass) {
        int precision = 3;
        if (r > 1) {
            r = std::ceil(r);
            precision = 0;
        } else {
            // Rounds r up to one significant digit, or to the next power of ten when that digit
            // exceeds 5. For 0 to 10 over 500 pixels, r starts at 0.08; 0.08 * 100 = 8 is above 5,
            // so r becomes 0.1 with one decimal.
            bool simplified = false;
            for (int i = 0; i <= 9 && !simplified; ++i) {
                const double scaled = r * std::pow(10.0, i + 1);
                if (!(scaled > 1)) continue;
                const double e = std::ceil(scaled);
                if (e > 5) {
                    r = std::pow(10.0, -i);
                    precision = i;
                } else {
                    r = e / std::pow(10.0, i + 1);
                    precision = i + 1;
                }
                simplified = true;
            }
            // Reached when r is too small for ten decimals to bring it above 1. The precision is
            // still 3 here, which matches 0.001.
            if (!simplified) r = 0.001;
        }
        const QSize first = measure(FixedText(range_.min, precision));
        const QSize last = measure(FixedText(range_.max, precision));
        labelWidth = std::max(first.width(), last.width());
        labelHeight = std::max(first.height(), last.height());
        const int spacing = horizontal ? labelWidth + 8 : labelHeight;
        double chosen = 0;
        // Continuing with r = 0.1 at 0.02 units per pixel, the candidates 0.2, 0.5 and 1 span
        // about 10, 25 and 50 pixels. Labels 24 pixels wide need more than 32, so 1 is chosen.
        for (const double candidate : {2 * r, 5 * r, 10 * r}) {
            if (static_cast<int>(std::ceil(candidate / u)) > spacing) {
                chosen = candidate;
                break;
            }
        }
        if (chosen > 0) {
            // The step runs from min towards max.
            range_.step = range_.max < range_.min ? -chosen : chosen;
            break;
        }
        r *= 5;
    }
    if (range_.step == 0) return;
    ChooseMinorStep();
    minorTicks_.clear();
    majorTicks_.clear();
    labels_.clear();
    ComputeMapping();
    GenerateTicks();

    // A horizontal strip holds a row of labels and a caption row. A vertical one holds the widest
    // label and the caption turned on its side, which takes up its height.
    const int needed = horizontal ? 2 * labelHeight + 8 : labelWidth + 8 + labelHeight + 8;
    // The strip grows at once but shrinks only when more than a label height is spare. With labels
    // 16 high and a strip of 60, a need of 50 changes nothing and a need of 40 does. As this also
    // runs during painting, the slack keeps small changes in label width from setting off a new
    // layout each time.
    if (needed > stripSize_ || stripSize_ - needed > labelHeight) {
        stripSize_ = needed;
        if (owner_) emit owner_->stripSizeChanged();
    }
}

// Takes the finest of a tenth, a fifth or half of the rounded step that is wider than four pixels,
// or the whole step when none is.
void CScaleTics::ChooseMinorStep() {
    const double step = NiceNumber(range_.step);
    const int pixels = range_.pixelEnd - range_.pixelStart;
    const double fourPixels = pixels != 0 ? std::fabs((range_.max - range_.min) * 4 / pixels) : 0;
    double minor = step;
    for (const double divisor : {10.0, 5.0, 2.0}) {
        if (std::fabs(step / divisor) > fourPixels) {
            minor = step / divisor;
            break;
        }
    }
    range_.minorStep = minor;
    // The labels' decimals follow the minor step: 0.1 gives 1 decimal, so major labels read "1.0",
    // while 10 gives none.
    const double decimals = -std::floor(std::log10(std::fabs(minor)));
    range_.precision = decimals > 0 && std::isfinite(decimals) ? static_cast<int>(decimals) : 0;
}

void CScaleTics::GenerateTicks() {
    const double span = Range();
    if (span == 0 || range_.step == 0 || range_.minorStep == 0) return;
    const double k = (range_.pixelEnd - range_.pixelStart) / span;
    // The half pixel turns the floor below into rounding to the nearest pixel.
    const double offset = range_.pixelStart + 0.5 - AxisStart(range_.min) * k;
    const double lo = std::min(range_.min, range_.max);
    const double hi = std::max(range_.min, range_.max);
    const bool ascending = range_.pixelEnd >= range_.pixelStart;
    const auto beyondEnd = [&](double pixel) {
        return ascending ? pixel > range_.pixelEnd : pixel < range_.pixelEnd;
    };
    const auto walk = [&](double step, bool major) {
        const double increment = std::fabs(step);
        // The walk may go one step past the upper value, so that rounding in the repeated
        // additions cannot lose a tick on the end itself. The pixel test then stops what lies
        // beyond the strip.
        const double limit = hi + increment;
        // The checked range keeps this to at most a thousand steps and a few more; a step running
        // from a larger min to a smaller max walks up from the smaller end all the same.
        for (double v = std::ceil(lo / increment) * increment; DefinitelyGreaterThan(limit, v, kTolerance);
             v += increment) {
            if (major && DEquals(0, v, 3)) v = 0;
            const double pixel = std::floor(ToAxis(v) * k + offset);
            if (beyondEnd(pixel)) break;
            (major ? majorTicks_ : minorTicks_).push_back(static_cast<int>(pixel));
            // Pushed together with its major tick, so that equal indexes in both lists belong
            // together, as the painting relies on.
            if (major) labels_.push_back(TickLabel(v, range_.precision));
        }
    };
    // ChooseStep comes here without the check SetRange makes, so the range is checked here too.
    if (!IsValid(range_)) return;
    walk(range_.step, true);
    walk(range_.minorStep, false);
}

double CDepthScaleTics::Range() const {
    return timeEnd_ - timeStart_;
}

// Axis time is counted from the arrival of the direct air wave, hence the subtraction. For
// antennas 0.3 m apart that is about 1.0007 ns.
double CDepthScaleTics::ToAxis(double depth) const {
    const double metres = Convert(depth, depthUnit_, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    return GPRDeSaTi::Depth2FlightTime(metres, velocity_, antennaSeparation_) -
           antennaSeparation_ / kLightSpeed;
}

// The axis begins at the start time, whatever depth the range begins with.
double CDepthScaleTics::AxisStart(double) const {
    return timeStart_;
}

// The inverse of ToAxis. Times that give no positive depth, or not a number, read as 0.
double CDepthScaleTics::FromAxis(double time) const {
    const double metres =
        GPRDeSaTi::FlightTime2Depth(antennaSeparation_ / kLightSpeed + time, velocity_, antennaSeparation_);
    if (!(metres > 0)) return 0;
    return Convert(metres, Enum<UNIT_TYPE>(UNIT_TYPE::METER), depthUnit_);
}

bool CDepthScaleTics::SetDepthParameters(Enum<UNIT_TYPE> depthUnit, double velocity, double antennaSeparation,
                                         double timeStart, double timeEnd) {
    changed_ = false;
    if (depthUnit.Value() == depthUnit_.Value() && velocity == velocity_ &&
        antennaSeparation == antennaSeparation_ && timeStart == timeStart_ && timeEnd == timeEnd_)
        return false;
    depthUnit_ = depthUnit;
    velocity_ = velocity;
    antennaSeparation_ = antennaSeparation;
    timeStart_ = timeStart;
    timeEnd_ = timeEnd;
    changed_ = true;
    // The range passed is the one already held, which SetRange skips unless NeedsRefresh says
    // otherwise. The parameters and changed_ must therefore be set before this call.
    SetRange(range_);
    return true;
}

CTxtView::CTxtView(QWidget* parent) : QWidget(parent), currentFont_(font()) {}
CTxtView::~CTxtView() = default;

void CTxtView::SetText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void CTxtView::SetFont(const QFont* font, bool redraw) {
    // The parameter hides the widget's font(), hence the qualified call. A null font goes back to
    // the widget's own.
    currentFont_ = font ? *font : QWidget::font();
    if (redraw) update();
}

void CTxtView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(currentFont_);
    painter.drawText(rect(), Qt::TextWordWrap, text_);
}

void CTxtView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    emit focusTaken();
}

CScaleView::CScaleView(QWidget* parent) : CTxtView(parent), tics_(std::make_unique<CScaleTics>(this)) {
    // Qt no longer clears the background, so each path through paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}
CScaleView::~CScaleView() = default;

void CScaleView::SetPlacement(int placement) {
    placement_ = placement;
    update();
}

// A null pointer keeps the present tics, because painting uses tics_ without a check. A
// replacement destroys the former object, and pointers to it end with it.
void CScaleView::SetTics(std::unique_ptr<CScaleTics> tics) {
    if (tics) tics_ = std::move(tics);
    update();
}

void CScaleView::SetValid(bool valid) {
    if (valid_ == valid) return;
    valid_ = valid;
    update();
}

void CScaleView::ShowCursorMark(int x, int y) {
    // Only the coordinate along the ruler is kept. On a horizontal ruler, a move from (40, 10) to
    // (40, 90) gives the mark (40, 0) both times and repaints nothing.
    const QPoint mark = placement_ <= kBelow ? QPoint(x, 0) : QPoint(0, y);
    if (mark == cursorMark_) return;
    // Only the old and the new mark need painting again.
    const auto markRect = [this](QPoint p) {
        return placement_ <= kBelow ? QRect(p.x(), 0, 1, height()) : QRect(0, p.y(), width(), 1);
    };
    if (rect().contains(cursorMark_)) update(markRect(cursorMark_));
    cursorMark_ = mark;
    if (rect().contains(cursorMark_)) update(markRect(cursorMark_));
}

void CScaleView::PaintDisabled(QWidget& widget) {
    // Called from the widget's own paint event: Qt paints nowhere else.
    QPainter painter(&widget);
    painter.fillRect(widget.rect(), QColor(127, 127, 127));
}

void CScaleView::paintEvent(QPaintEvent*) {
    if (!valid_) {
        PaintDisabled(*this);
        return;
    }
    const bool horizontal = placement_ <= kBelow;
    const QFontMetrics metrics(currentFont_);
    // Must come before the lists are read, since it can rebuild them. It can also emit
    // stripSizeChanged in the middle of this paint.
    tics_->ChooseStep(metrics, horizontal);

    QPainter painter(this);
    painter.setFont(currentFont_);
    const QRect client = rect();
    painter.fillRect(client, Qt::white);
    if (client.isEmpty()) return;
    // Tick lengths follow the font: a major tick is as long as a plus sign is wide, a minor one
    // half that.
    const int t = metrics.horizontalAdvance(QLatin1Char('+'));
    // QRect's right and bottom name the last pixel inside. These are one past it, so lengths can
    // be subtracted directly.
    const int left = client.left(), top = client.top(), right = client.right() + 1,
              bottom = client.bottom() + 1;

    const auto bar = [&](int p, int length) {
        switch (placement_) {
            case kAbove:
                painter.fillRect(p, bottom - length, 1, length, Qt::black);
                break;
            case kBelow:
                painter.fillRect(p, top, 1, length, Qt::black);
                break;
            default:
                painter.fillRect(right - length, p, length, 1, Qt::black);
                break;
        }
    };
    for (const int p : tics_->MinorTicks()) bar(p, t / 2);
    for (const int p : tics_->MajorTicks()) bar(p, t);

    painter.setPen(Qt::black);
    const auto& labels = tics_->Labels();
    const auto& majors = tics_->MajorTicks();
    const std::size_t count = std::min(labels.size(), majors.size());
    // Where the last drawn label stood. Labels left out do not move it: with labels 30 wide at
    // 100, 125 and 150, the second is dropped and the third is measured against 100 and drawn.
    QPoint last;
    for (std::size_t i = 0; i < count; ++i) {
        const QString text = QString::fromStdString(labels[i]);
        const int w = metrics.horizontalAdvance(text), h = metrics.height();
        const QPoint at = horizontal ? QPoint(majors[i], placement_ == kAbove ? bottom - t : top + t)
                                     : QPoint(right - t, majors[i]);
        // A label that would run into the last one drawn is left out.
        if (i > 0 && w >= std::abs(at.x() - last.x()) && h >= std::abs(at.y() - last.y())) continue;
        QRect box;
        switch (placement_) {
            case kAbove:
                box = QRect(at.x() - w / 2, at.y() - h, w, h);
                break;
            case kBelow:
                box = QRect(at.x() - w / 2, at.y(), w, h);
                break;
            default:
                // Raised by the ascent, so the text's baseline sits on the tick.
                box = QRect(at.x() - w, at.y() - metrics.ascent(), w, h);
                break;
        }
        // Nor is one the ruler's end would cut ("-1.60" read as ".60").
        const bool cut = horizontal ? box.left() < left || box.right() >= right
                                    : box.top() < top || box.bottom() >= bottom;
        if (cut) continue;
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
        last = at;
    }

    if (!text_.isEmpty()) {
        const int w = metrics.horizontalAdvance(text_), h = metrics.height();
        switch (placement_) {
            case kAbove:
                painter.drawText(QRect((left + right) / 2 - w / 2, top, w, h), Qt::AlignCenter, text_);
                break;
            case kBelow:
                painter.drawText(QRect((left + right) / 2 - w / 2, bottom - h, w, h), Qt::AlignCenter, text_);
                break;
            default:
                // Reads upwards, its top against the left edge.
                painter.save();
                painter.translate(left, (top + bottom) / 2);
                // After the turn, x runs up the strip and y to the right, so a box centred on x =
                // 0 is centred on the strip's height.
                painter.rotate(-90);
                painter.drawText(QRect(-w / 2, 0, w, h), Qt::AlignCenter, text_);
                painter.restore();
                break;
        }
    }

    // Drawn last, so that it inverts ticks and labels too, and because the composition mode set
    // here stays on the painter.
    if (client.contains(cursorMark_)) {
        // The mark inverts what lies under it, as a cursor line does.
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        if (horizontal)
            painter.fillRect(cursorMark_.x(), top, 1, client.height(), Qt::white);
        else
            painter.fillRect(left, cursorMark_.y(), client.width(), 1, Qt::white);
    }
}

}  // namespace Orlo::ProjectManager
