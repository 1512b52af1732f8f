/*
 * Lays out and draws a labelled scale along one edge of a rectangle, and converts between two-way
 * time and depth for the scale whose labels are depths. AutoScale settles step, precision and
 * rectangle and stores the layout in drawParam_, which GetSize and Draw then read, so a layout has
 * to be stored before either is called. Draw asks GetLimitedRange which values to label and
 * ValueToPoint where each one goes. CDepthScale overrides just these two, so the tick loop works
 * in depths while the layout stays in time. Sizes come from the painter's font metrics, so the
 * same layout can measure differently on another device.
 */
#include "apps/viewer_common/decorations/scale.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "apps/viewer_common/paint/prg_font.h"
#include "utils/core/units/nice_number.h"
#include "utils/gpr/gpr_desati.h"

namespace Orlo {

namespace {

/// More ticks than this on one scale are not drawn: a step so small against its values (or a range so
/// far from 0) would keep the loop busy for nothing, or never end when v + step == v.
constexpr double kMaxTicks = 100000;

const Enum<UNIT_TYPE> kMetre(UNIT_TYPE::METER);
const Enum<UNIT_TYPE> kNanosecond(UNIT_TYPE::NANOSECOND);

/// The label alignment that puts labels outside the ticks: the mirror image of the position.
int32_t MirrorAlign(int32_t position) {
    // The listed values form pairs that map onto each other (0 and 10, 2 and 8, 6 and 14, 24 and
    // 26), so mirroring one twice gives it back. Other values end up as 30.
    switch (position) {
        case 0:
            return 10;
        case 2:
            return 8;
        case 6:
            return 14;
        case 8:
            return 2;
        case 10:
            return 0;
        case 14:
            return 6;
        case 24:
            return 26;
        case 26:
            return 24;
        default:
            return 30;
    }
}

/// The first multiple of step not below low.
double FirstMultiple(double low, double step) {
    // trunc cuts toward 0, so only a positive low can end up above w0 and need one more step. With
    // step 1, low 2.3 gives 2 and then 3, while low -2.3 gives -2 at once.
    double w0 = std::trunc(low / step) * step;
    if (low > w0) w0 += step;
    return w0;
}

/// The point of r that the alignment names.
QPoint AlignedPoint(const SFrameRect& r, int32_t align) {
    int x = r.left;
    // The alignment values share bits: TA_CENTER contains TA_RIGHT, and TA_BASELINE contains
    // TA_BOTTOM. The whole mask therefore has to be compared; testing a single bit would take a
    // centred text for a right-aligned one. TA_BASELINE selects the vertical middle here.
    if ((align & TA_CENTER) == TA_RIGHT) x = r.right;
    if ((align & TA_CENTER) == TA_CENTER) x = static_cast<int>(std::lround((r.left + r.right) / 2.0));
    int y = r.top;
    if ((align & TA_BASELINE) == TA_BOTTOM) y = r.bottom;
    if ((align & TA_BASELINE) == TA_BASELINE) y = static_cast<int>(std::lround((r.top + r.bottom) / 2.0));
    return {x, y};
}

}  // namespace

bool ConvertTimeDepth(const SMeasure& velocity, const SMeasure& separation, SMeasure& value) {
    // Everything is brought to the units of the light speed constant first, so that s / c0 is the
    // direct wave's travel time through air in ns. Times in value count from the arrival of that
    // wave: it is subtracted from a computed flight time and added back before a depth is
    // computed. With 0.1 m/ns and no separation, 5 m and 100 ns correspond.
    const double v = CMeasure::ConvertTo(velocity.value, velocity.units, Enum<UNIT_TYPE>(65544));
    const double s = CMeasure::ConvertTo(separation.value, separation.units, kMetre);
    constexpr double c0 = GPRDeSaTi::kLightSpeed_m_per_ns;
    if (CMeasure::IsDistanceUnit(value.units)) {
        const double depth = CMeasure::ConvertTo(value.value, value.units, kMetre);
        value.Set(GPRDeSaTi::Depth2FlightTime(depth, v, s) - s / c0, kNanosecond);
        return true;
    }
    if (CMeasure::IsTimeUnit(value.units)) {
        const double t = CMeasure::ConvertTo(value.value, value.units, kNanosecond) + s / c0;
        const double depth = GPRDeSaTi::FlightTime2Depth(t, v, s);
        // Written as a negated comparison so that NaN is refused together with negative depths.
        // value has not been touched yet at this point.
        if (!(depth >= 0)) return false;
        value.Set(depth, kMetre);
        return true;
    }
    return false;
}

QString CScale::Label(double value, int precision) {
    // Room for the longest case: the largest double has 309 digits before the point, and a sign,
    // the point and 13 decimals still fit.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed,
                                         std::clamp(precision, 0, 13));
    return ec == std::errc() ? QString::fromLatin1(text, static_cast<int>(end - text)) : QString();
}

double CScale::AutoStep(double range, int labelExtent, int length) {
    // A range of 100 on an edge of 600 with labels of 40 needs at least 6.67 per label, which
    // becomes a step of 10.
    return length > 0 ? NiceCeil(range * labelExtent / length) : 0;
}

void CScale::Init(const SScaleDef& def, const CPrgFont* font) {
    def_ = def;
    def_.szUnit.truncate(kMaxScaleUnitChars);
    def_.szTitle.truncate(kMaxScaleTitleChars);
    // The geometry below reads position_, not def_.position, so a position changed through Def()
    // has no effect on it until Init runs again.
    position_ = def.position;
    font_ = font;
}

QSize CScale::GetTickSize(const QFontMetrics& metrics) const {
    const int w = metrics.horizontalAdvance(QStringLiteral("+"));
    // Integer arithmetic: a "+" 7 wide gives minor ticks of 7 and major ticks of 10.
    return {w, 3 * w / 2};
}

QSize CScale::GetTickVector(const CDeviceUnits& units, int length) const {
    // The direction is chosen in device units, where up is negative y, and only the finished
    // vector goes back to logical units. A position that is none of the four edges gives a zero
    // vector.
    const QSize d = units.VectorToDevice(QSize(length, length));
    QSize v(0, 0);
    switch (position_) {
        case POS_TOP:
            v = QSize(0, -d.height());
            break;
        case POS_BOTTOM:
            v = QSize(0, d.height());
            break;
        case POS_LEFT:
            v = QSize(-d.width(), 0);
            break;
        case POS_RIGHT:
            v = QSize(d.width(), 0);
            break;
        default:
            break;
    }
    return units.VectorToLogical(v);
}

QPoint CScale::ValueToPoint(double v, const SDrawParam& layout) const {
    const SFrameRect& rc = layout.rc;
    const bool vertical = IsVertical();
    const double a = vertical ? rc.top : rc.left;
    const double b = vertical ? rc.bottom : rc.right;
    const double span = layout.dTo - layout.dFrom;
    // An empty span puts each value at the left or top edge instead of dividing by 0. Otherwise
    // the value is interpolated: on an edge from 100 to 700 with values 0 to 50, 25 gets f = 0.5
    // and lands at 400. dFrom may exceed dTo; the scale then runs backwards.
    const double f = span != 0 ? (v - layout.dFrom) / span : 0;
    // Adding 0.5 and taking the floor rounds halves the same way on both sides of 0, so ticks do
    // not shift against each other where coordinates change sign.
    const double pd = std::floor(a + (b - a) * f + 0.5);
    // Far-off values land far outside the picture, never in integer overflow.
    const int p = static_cast<int>(std::clamp(std::isfinite(pd) ? pd : -1e6, -1e8, 1e8));
    switch (position_) {
        case POS_TOP:
            return {p, rc.top};
        case POS_BOTTOM:
            return {p, rc.bottom};
        case POS_LEFT:
            return {rc.left, p};
        case POS_RIGHT:
            return {rc.right, p};
        default:
            return {0, 0};
    }
}

std::pair<double, double> CScale::GetLimitedRange(const SDrawParam& layout) const {
    // The ends are sorted first, so a reversed layout gives the same range as a forward one.
    return {std::max(std::min(layout.dFrom, layout.dTo), def_.dMinLimit),
            std::min(std::max(layout.dFrom, layout.dTo), def_.dMaxLimit)};
}

QSize CScale::GetMaxTxtSize(QPainter& painter, const SDrawParam& layout) const {
    if (font_ == nullptr) return {0, 0};
    const QFontMetrics metrics = DeviceFontMetrics(font_->Font(), painter);
    const auto [low, high] = GetLimitedRange(layout);
    // Both ends are measured as negative numbers, so room for a minus sign is reserved even when
    // the values are positive. The precision matters too: each extra decimal makes the result
    // wider, which AutoScale has to allow for.
    const QSize a = TextExtent(metrics, Label(-std::fabs(low), layout.nPrecision));
    const QSize b = TextExtent(metrics, Label(-std::fabs(high), layout.nPrecision));
    int w = std::max(a.width(), b.width());
    int h = std::max(a.height(), b.height());
    const int major = GetTickSize(metrics).height();
    // Only the direction across the edge has to hold the tick as well; along the edge the label
    // alone decides the spacing.
    if (IsVertical()) w += major;
    if (IsHorizontal()) h += major;
    // The unit text shares the strip with the labels, so it can widen the strip to its own size
    // but is not added to it.
    if (!def_.szUnit.isEmpty()) {
        const QSize u = TextExtent(metrics, def_.szUnit);
        w = std::max(w, u.width());
        h = std::max(h, u.height());
    }
    // The gap is stored in half millimetres: 3 means 1.5 mm.
    const QSize g = CDeviceUnits(painter).MillimetresToLogical(def_.nLabelGap * 0.5);
    return {w + g.width(), h + g.height()};
}

QSize CScale::GetTitleSize(QPainter& painter) const {
    if (font_ == nullptr || def_.szTitle.isEmpty()) return {0, 0};
    const QSize t = TextExtent(DeviceFontMetrics(font_->Font(), painter), def_.szTitle);
    return {t.width() + 2, t.height() + 2};
}

QSize CScale::GetSize(QPainter& painter) {
    const QSize m = GetMaxTxtSize(painter, drawParam_);
    const QSize t = GetTitleSize(painter);
    // Both end labels count: 0 to 100 in steps of 20 makes 6. A step of 0 gives infinity, or NaN
    // for an empty range, and the next line then falls back to the size of one label, before the
    // cast to int could overflow.
    const double count = std::floor(std::fabs(drawParam_.dTo - drawParam_.dFrom) / drawParam_.dStep) + 1;
    if (!(count > 0) || !std::isfinite(count) || count > kMaxTicks) return m;
    const int n = static_cast<int>(count);
    // The title's height is its thickness on vertical scales too, because it is drawn turned
    // there.
    const int title = def_.szTitle.isEmpty() ? 0 : t.height();
    if (IsVertical()) return {m.width() + title, m.height() * n};
    if (IsHorizontal()) return {m.width() * n, m.height() + title};
    return m;
}

void CScale::AutoScale(SDrawParam& layout, QPainter& painter, const SFrameRect* frame, bool keepStep) {
    // The precision only grows and stops at 13, so this settles within a few rounds.
    for (;;) {
        // Storing the layout first also keeps the precision that this round measured with, for the
        // comparison below.
        drawParam_ = layout;
        const QSize m = GetMaxTxtSize(painter, layout);
        SFrameRect r = NormalisedRect(layout.rc);
        if (!keepStep) {
            const double range = std::fabs(layout.dTo - layout.dFrom);
            if (IsVertical()) {
                layout.dStep = AutoStep(range, m.height(), r.bottom - r.top);
            } else if (IsHorizontal()) {
                layout.dStep = AutoStep(range, m.width(), r.right - r.left);
            } else {
                // Without an edge there is nothing to space labels along; the caller's layout
                // stays as it is.
                return;
            }
        }
        // A precision the caller asked for is never lowered. A step of 0.5 raises 0 decimals to 1;
        // the labels are then wider than those just measured, so another round picks the step
        // again with the new width.
        const int precision =
            std::min(13, std::max(layout.nPrecision, layout.dStep > 0 ? DecimalsNeeded(layout.dStep) : 0));
        const bool wider = precision != drawParam_.nPrecision;
        layout.nPrecision = precision;
        if (wider) continue;
        drawParam_ = layout;
        if (frame != nullptr && FitInFrame(r, *frame, painter, true) > 0) layout.rc = r;
        return;
    }
}

// Returns the outer end of the tick, where the label is attached. A grid line gets two points, the
// tick's foot on the scale's edge and the point facing it on the opposite edge; v plays no part in
// them.
QPoint CScale::DrawTick(QPainter& painter, const SDrawParam& layout, double value, QSize v, bool drawLine,
                        std::vector<QPoint>* grid) const {
    const QPoint p = ValueToPoint(value, layout);
    const QPoint q(p.x() + v.width(), p.y() + v.height());
    if (drawLine) painter.drawLine(q, p);
    if (grid != nullptr) {
        const SFrameRect& rc = layout.rc;
        QPoint opposite = p;
        switch (position_) {
            case POS_TOP:
                opposite = QPoint(p.x(), rc.bottom);
                break;
            case POS_BOTTOM:
                opposite = QPoint(p.x(), rc.top);
                break;
            case POS_LEFT:
                opposite = QPoint(rc.right, p.y());
                break;
            case POS_RIGHT:
                opposite = QPoint(rc.left, p.y());
                break;
            default:
                break;
        }
        grid->push_back(p);
        grid->push_back(opposite);
    }
    return q;
}

int CScale::Draw(QPainter& painter) {
    // Mode -1 draws the tick lines and skips overlapping labels. The result 1 becomes 0, and 0
    // becomes -1.
    return Draw(painter, nullptr, -1) == 1 ? 0 : -1;
}

int CScale::Draw(QPainter& painter, std::vector<QPoint>* grid, int mode) {
    // Leaves before painter.save(), so the restore at the end always has its match.
    if (font_ == nullptr) return 0;
    const SDrawParam& layout = drawParam_;
    painter.save();
    painter.setFont(font_->Font());
    const QFontMetrics metrics = DeviceFontMetrics(font_->Font(), painter);
    const CDeviceUnits units(painter);
    const int32_t align = MirrorAlign(position_);
    const QSize ticks = GetTickSize(metrics);
    // Major ticks take the height and minor ticks the width of the pair that GetTickSize returns.
    const QSize majorVector = GetTickVector(units, ticks.height());
    const QSize minorVector = GetTickVector(units, ticks.width());
    const QSize g = units.MillimetresToLogical(def_.nLabelGap * 0.5);
    const SFrameRect gap{g.width(), g.height(), g.width(), g.height()};

    auto [low, high] = GetLimitedRange(layout);
    // One unit of the edge's length, so that a tick exactly at the end is still drawn. It is measured in
    // the labels' values: a depth scale's layout runs in time, and a time tolerance added to a depth
    // would put ticks past the end of the data.
    const SFrameRect rc = NormalisedRect(layout.rc);
    const int span = IsHorizontal() ? rc.right - rc.left : rc.bottom - rc.top;
    // Values 0 to 100 over 500 units raise high to 100.2, so that a tick at 100 passes the strict
    // v < high below.
    if (span != 0 && high > low) high += (high - low) / span;

    const double step = layout.dStep;
    int result = 1;
    if (step > 0 && std::isfinite(step) && std::isfinite(low) && std::isfinite(high)) {
        const double w0 = FirstMultiple(low, step);
        std::vector<double> values;
        if (high > w0) {
            // With w0 = 0, high = 100.2 and step 20 this is 6, for the ticks 0 to 100. Each value
            // is computed from its index rather than by repeated adding, which would pile up
            // rounding errors.
            const double count = std::ceil((high - w0) / step);
            if (count <= kMaxTicks) {
                for (int i = 0; i < static_cast<int>(count); ++i) {
                    const double v = w0 + i * step;
                    if (v < high) values.push_back(v);
                }
            }
        } else if (high < w0) {
            values.push_back(w0);  // no multiple in the range: the one just past it
        }
        bool first = true;
        SFrameRect lastA, lastB;
        QPoint previousEnd, lastEnd;
        int labelled = 0;
        for (const double v : values) {
            // Mode 0 leaves out the major tick lines but still adds their grid points and draws
            // labels.
            const QPoint q = DrawTick(painter, layout, v, majorVector, mode != 0, grid);
            const QString label = Label(v, layout.nPrecision);
            if (mode == 1) {
                DrawAlignedText(painter, align, q, label);
            } else {
                // The bare text box decides whether a label is drawn; the box with the gap decides
                // only the result. Labels that are merely too close are therefore still drawn, but
                // reported.
                const SFrameRect a = GetTextPosEstimate(metrics, align, q, label);
                const SFrameRect b = GetTextPosEstimate(metrics, align, q, label, &gap);
                bool overlapping = false;
                if (first) {
                    result = 1;
                    first = false;
                } else {
                    // Overwritten for each label tested, so the last one determines what Draw
                    // returns. The comparison is with the last label actually drawn, since skipped
                    // ones do not update lastA and lastB.
                    result = RectsIntersect(b, lastB) ? 0 : 1;
                    overlapping = RectsIntersect(a, lastA);
                }
                if (!overlapping) {
                    DrawAlignedText(painter, align, q, label);
                    lastA = a;
                    lastB = b;
                }
            }
            // Runs for skipped labels as well, so the spacing below is that of neighbouring ticks,
            // not of visible labels.
            previousEnd = lastEnd;
            lastEnd = q;
            ++labelled;
        }
        // Minor ticks need the pixel spacing of two labelled ticks; with fewer there are none.
        if (labelled >= 2 && ticks.width() > 0) {
            // The ticks differ in one coordinate only, so the larger difference is their distance
            // for either orientation.
            const double s =
                std::max(std::abs(lastEnd.x() - previousEnd.x()), std::abs(lastEnd.y() - previousEnd.y()));
            // Aims at minor ticks about one "+" width apart, with at most 10 intervals per step.
            // Ticks 20 apart and a width of 7 give 2.86, rounded up to 5 intervals; ticks 200
            // apart are held to 10.
            const double n = NiceCeil(s / ticks.width());
            const double minorStep = n > 10 ? step / 10 : n > 0 ? step / n : 0;
            if (minorStep > 0.0001) {
                const double u0 = FirstMultiple(low, minorStep);
                const double count = std::floor((high - u0) / minorStep) + 1;
                if (count > 0 && count <= kMaxTicks) {
                    for (int i = 0; i < static_cast<int>(count); ++i) {
                        const double u = u0 + i * minorStep;
                        // Minor ticks also fall on the labelled values, under the longer ticks
                        // there. They get no grid lines.
                        if (u <= high) DrawTick(painter, layout, u, minorVector, true, nullptr);
                    }
                }
            }
        }
    }
    // Drawn even when the step allowed no ticks. It has to come before the restore, because the
    // title uses the font set on this painter.
    DrawUnitAndTitle(painter);
    painter.restore();
    return result;
}

void CScale::DrawUnitAndTitle(QPainter& painter) const {
    // An empty unit text suppresses the title too. To hide the unit alone, clear bShowUnit and
    // keep the text.
    if (def_.szUnit.isEmpty()) return;
    // pFrameRect is read at drawing time, so the rectangle it points to must still exist then.
    const SFrameRect frame = drawParam_.pFrameRect ? *drawParam_.pFrameRect : drawParam_.rc;
    if (def_.bShowUnit) {
        DrawAlignedText(painter, def_.nUnitAlign, AlignedPoint(frame, def_.nUnitAlign),
                        QStringLiteral(" ") + def_.szUnit + QStringLiteral(" "));
    }
    if (def_.szTitle.isEmpty()) return;
    const QSize m = GetMaxTxtSize(painter, drawParam_);
    const QSize t = GetTitleSize(painter);
    const SFrameRect& rc = drawParam_.rc;
    SFrameRect band;
    double angle = 0;
    switch (position_) {
        case POS_TOP:
            // The title's band lies outside the strip that GetMaxTxtSize reserves for ticks and
            // labels, so it moves outward when labels grow.
            band = {rc.left, rc.top - m.height() - t.height(), rc.right, rc.top - m.height()};
            break;
        case POS_BOTTOM:
            band = {rc.left, rc.bottom + m.height(), rc.right, rc.bottom + m.height() + t.height()};
            break;
        case POS_LEFT:
            band = {rc.left - m.width() - t.height(), rc.top, rc.left - m.width(), rc.bottom};
            angle = -90;  // reads upward
            break;
        case POS_RIGHT:
            band = {rc.right + m.width(), rc.top, rc.right + m.width() + t.height(), rc.bottom};
            angle = 90;  // reads downward
            break;
        default:
            return;
    }
    band = NormalisedRect(band);
    // The painter turns, not a copy of the font, so the title reads the same on every device.
    painter.save();
    // With the origin in the middle of the band, the rotation turns the title about its own
    // centre. Drawing it half a text height above the origin then centres it for each of the
    // angles.
    painter.translate((band.left + band.right) / 2.0, (band.top + band.bottom) / 2.0);
    painter.rotate(angle);
    const QFontMetrics metrics = DeviceFontMetrics(painter.font(), painter);
    DrawAlignedText(painter, TA_CENTER | TA_TOP, QPoint(0, -metrics.height() / 2), def_.szTitle);
    painter.restore();
}

bool CDepthScale::TimeToDepth(double time, double& depth) const {
    // The velocity's units hold two units in one number: the low 16 bits are the time unit, the
    // high ones the distance unit. Shifting up and down again leaves just the low half.
    SMeasure value(time, velocity_.units << 16 >> 16);
    if (!ConvertTimeDepth(velocity_, antennaSep_, value)) return false;
    depth = CMeasure::ConvertTo(value.value, value.units, velocity_.units >> 16);
    return true;
}

bool CDepthScale::DepthToTime(double depth, double& time) const {
    SMeasure value(depth, velocity_.units >> 16);
    if (!ConvertTimeDepth(velocity_, antennaSep_, value)) return false;
    time = CMeasure::ConvertTo(value.value, value.units, velocity_.units << 16 >> 16);
    return true;
}

QPoint CDepthScale::ValueToPoint(double depth, const SDrawParam& layout) const {
    double time = -1;
    // A depth that cannot be converted is placed as time -1.
    if (!DepthToTime(depth, time)) time = -1;
    return CScale::ValueToPoint(time, layout);
}

std::pair<double, double> CDepthScale::GetLimitedRange(const SDrawParam& layout) const {
    double a = 0, b = 0;
    // Times before the direct wave have no depth, so an end that lies there starts the labels at
    // depth 0. The definition's limits are applied afterwards and are therefore depths, not times.
    if (!TimeToDepth(layout.dFrom, a) || a < 0) a = 0;
    if (!TimeToDepth(layout.dTo, b) || b < 0) b = 0;
    return {std::max(std::min(a, b), def_.dMinLimit), std::min(std::max(a, b), def_.dMaxLimit)};
}

}  // namespace Orlo
