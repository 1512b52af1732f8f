// The scales, grid lines, legend and PCD bar around the cross-section picture.

#include "apps/slice_viewer/views/cross_section_view_scales.h"

#include <QPainter>
#include <QPen>
#include <cmath>

#include "apps/slice_viewer/views/cross_section.h"
#include "dialogs/bars/pcd_bar.h"
#include "utils/gpr/pcd_readings.h"

namespace Orlo::Kordel {

namespace {

// Compares the numbers and units as they stand: 1 m and 100 cm count as different, since the
// scales' labels would change as well.
bool Same(const SMeasure& a, const SMeasure& b) {
    return a.value == b.value && a.units == b.units;
}

QString UnitText(Enum<UNIT_TYPE> unit) {
    return QString::fromStdString(CMeasure::UnitToString(unit)).left(kMaxScaleUnitChars);
}

/// 1, 2, 5 or 10 times a power of ten, the first not below `value`; 0 for no positive number.
double NiceCeil(double value) {
    if (!(value > 0) || !std::isfinite(value)) return 0;
    // For 0.034 the power is 0.01 and the first multiple that reaches it is 0.05. The small
    // tolerance keeps a value a rounding error above 0.05 from jumping to 0.1.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double f : {1.0, 2.0, 5.0, 10.0})
        if (f * power >= value * (1 - 1e-12)) return f * power;
    return 10 * power;
}

// A step of 0.05 needs 2 decimals, steps of 1 and above need none.
int DecimalsFor(double step) {
    return step > 0 ? std::max(0, int(-std::floor(std::log10(step)))) : 0;
}

}  // namespace

// SetParams skips the layout when this holds, so a parameter that affects the layout has to be
// compared here or its change would not show.
bool CCrossSectionViewScales::SParam::operator==(const SParam& o) const {
    return frame == o.frame && visible.x == o.visible.x && visible.y == o.visible.y &&
           visible.units == o.visible.units && Same(top, o.top) && Same(bottom, o.bottom) &&
           Same(velocity, o.velocity) && Same(separation, o.separation) && gridOption == o.gridOption &&
           showScales == o.showScales && showLegend == o.showLegend && lineStart == o.lineStart &&
           lineEnd == o.lineEnd && traceSpacing == o.traceSpacing && path == o.path;
}

CCrossSectionViewScales::CCrossSectionViewScales()
    : pcdReader_(
          [](const std::string& path, std::vector<double>& values) { LoadPcdReadings(path, values); }) {
    grid_.reserve(800);
}

CCrossSectionViewScales::~CCrossSectionViewScales() = default;

// font and legendText are kept as pointers and have to outlive their use here. The units set now
// come from param_ as it stands; SetParams puts in those of the view when it lays out the scales.
void CCrossSectionViewScales::Init(const CPrgFont* font, QString* legendText) {
    font_ = font;
    legendText_ = legendText;
    CScale::SScaleDef def;
    def.bShowUnit = true;

    CScale::SScaleDef d = def;
    d.szUnit = UnitText(param_.visible.units);
    d.position = POS_TOP;
    d.nUnitAlign = POS_TOP_LEFT;
    distance_.Init(d, font);

    CScale::SScaleDef t = def;
    t.szUnit = UnitText(param_.top.units);
    t.position = POS_RIGHT;
    t.nUnitAlign = POS_BOTTOM_RIGHT;
    time_.Init(t, font);

    CScale::SScaleDef z = def;
    z.szUnit = UnitText(param_.visible.units);
    z.position = POS_LEFT;
    z.nUnitAlign = POS_BOTTOM_LEFT;
    z.dMinLimit = 0;
    depth_.Init(z, font);

    legend_.Init(font, legendText, POS_BOTTOM);
}

bool CCrossSectionViewScales::IsInitialised() const {
    return distance_.Font() && time_.Font() && depth_.Font() && legend_.Font();
}

int CCrossSectionViewScales::ConvertToTime(SMeasure& value) const {
    if (CMeasure::IsDistanceUnit(value.units)) {
        // Works on a copy because ConvertDepthTime leaves a failed value in ns; the caller's value
        // stays as it was when 0 comes back.
        SMeasure converted = value;
        if (!ConvertDepthTime(converted, param_.velocity, param_.separation)) return 0;
        value = converted;
    }
    if (CMeasure::IsTimeUnit(param_.top.units) && CMeasure::IsTimeUnit(value.units))
        value.Set(value(param_.top.units), param_.top.units);
    return 1;
}

int CCrossSectionViewScales::ConvertToDepth(SMeasure& value) const {
    if (CMeasure::IsTimeUnit(value.units)) {
        SMeasure converted = value;
        if (!ConvertDepthTime(converted, param_.velocity, param_.separation)) return 0;
        value = converted;
    }
    // Without a distance unit at the bottom the depth takes the length half of the velocity's
    // unit, its upper 16 bits: metres for a velocity in m/ns.
    const Enum<UNIT_TYPE> unit = CMeasure::IsDistanceUnit(param_.bottom.units)
                                     ? param_.bottom.units
                                     : Enum<UNIT_TYPE>(int32_t(param_.velocity.units) >> 16);
    if (CMeasure::IsDistanceUnit(unit) && CMeasure::IsDistanceUnit(value.units)) value.Set(value(unit), unit);
    return 1;
}

void CCrossSectionViewScales::SetParams(const SParam& p, QPainter& painter) {
    // laidOut_ lets the first call through even if its parameters equal the default ones.
    if (laidOut_ && p == param_) return;
    laidOut_ = true;
    param_ = p;
    data_ = p.frame;
    if (p.showLegend) legend_.FitInFrame(data_, p.frame, painter, true);
    image_ = data_;

    // The old bar was handed the addresses of pcdArea_ and pcdValues_, so it goes before either is
    // changed.
    pcdBar_.reset();
    pcdBarHeight_ = 0;
    if (p.showScales) {
        const int h = distance_.GetSize(painter).height();
        data_.top += h;

        time_.Def().szUnit = UnitText(p.top.units);
        CScale::SDrawParam t;
        t.rc = data_;
        t.dFrom = p.top.value;
        // The bottom may be given as a depth, while the time scale needs both ends as times in the
        // top's unit.
        SMeasure bottom = p.bottom;
        ConvertToTime(bottom);
        t.dTo = bottom.value;
        time_.AutoScale(t, painter, &param_.frame, false);
        data_ = t.rc;

        depth_.Def().szUnit = UnitText(p.visible.units);
        depth_.SetGeometry(p.velocity, p.separation);
        CScale::SDrawParam d = t;
        // The depth step follows from how many labels fit: 400 pixels with labels 16 high give 25,
        // so 100 ns make 4 ns a label. If SimpleDepth turned that into 0.17, the step would be 0.2
        // with one decimal. Both lower bounds of 1 keep the divisions from zero.
        const int labelHeight = std::max(1, time_.GetMaxTxtSize(painter, t).height());
        const int n = std::max(1, (data_.bottom - data_.top) / labelHeight);
        const double timeStep = (t.dTo - t.dFrom) / n;
        d.dStep = NiceCeil(std::fabs(depth_.SimpleDepth(timeStep)));
        d.nPrecision = DecimalsFor(d.dStep);
        depth_.Layout() = d;
        data_.left += depth_.GetSize(painter).width();
        data_.top += h;

        distance_.Def().szUnit = UnitText(p.visible.units);
        CScale::SDrawParam g;
        g.rc = data_;
        g.dFrom = p.visible.x;
        g.dTo = p.visible.y;
        distance_.AutoScale(g, painter, &param_.frame, false);
        data_ = g.rc;
        image_ = data_;

        // The readings are read once per line: a line without any is not read again at each layout.
        if (!pcdRead_ || pcdPath_ != p.path) {
            // Cleared first, so a line without readings does not show those of the line before.
            pcdValues_.clear();
            if (pcdReader_) pcdReader_(p.path, pcdValues_);
            pcdPath_ = p.path;
            pcdRead_ = true;
        }
        if (!pcdValues_.empty()) {
            pcdArea_ = image_;
            auto area = std::make_unique<CTrevanArea>(&pcdArea_);
            const Enum<UNIT_TYPE> unit = p.visible.units;
            area->SetRange(CMeasure::ConvertTo(p.visible.x, unit, UNIT_TYPE::METER),
                           CMeasure::ConvertTo(p.visible.y, unit, UNIT_TYPE::METER), p.lineStart, p.lineEnd,
                           p.traceSpacing);
            pcdBar_ = std::make_unique<CPCDBar>(std::move(area), 0);
            pcdBar_->SetParams(&pcdValues_);
            pcdBarHeight_ = CPCDBar::GetHeight();
            param_.frame.bottom -= pcdBarHeight_;
            data_.bottom -= pcdBarHeight_;
            // The text belongs to the caller and outlasts a layout, so the bar's part is added
            // only if "PCD:" is not yet in it.
            if (legendText_ && !legendText_->contains(QLatin1String("PCD:")))
                *legendText_ += QLatin1Char(' ') + pcdBar_->GetLegendStr();
        }
        // The rectangle shrank while the scales were laid out one after another; now the three get
        // the final one, so that their marks line up with the data area.
        t.rc = d.rc = g.rc = data_;
        time_.Layout() = t;
        depth_.Layout() = d;
        distance_.Layout() = g;
    }
    legend_.SetLegendRect({data_.left, image_.bottom, data_.right, p.frame.bottom});
}

// Returns -1 without drawing until Init has given the scales and the legend a font. The painter's
// state is saved and restored around the pens and background modes set here.
int CCrossSectionViewScales::Draw(QPainter& painter) {
    if (!IsInitialised()) return -1;
    painter.save();
    QPen solid(colour_, 1, Qt::SolidLine);
    QPen dotted(colour_, 1, Qt::DotLine);
    painter.setPen(solid);
    painter.setBackgroundMode(Qt::OpaqueMode);

    if (param_.showScales) {
        const SFrameRect& f = param_.frame;
        const SFrameRect& r = data_;
        for (const SFrameRect& band :
             {SFrameRect{f.left, f.top, f.right, r.top}, SFrameRect{f.left, f.top, r.left, f.bottom},
              SFrameRect{r.right, f.top, f.right, f.bottom}})
            if (!IsEmptyRect(band))
                painter.fillRect(QRect(band.left, band.top, band.right - band.left, band.bottom - band.top),
                                 Qt::white);
        grid_.clear();
        switch (param_.gridOption) {
            case kGridDepth:
                distance_.Draw(painter, &grid_, -1);
                time_.Draw(painter, nullptr, 1);
                depth_.Draw(painter, &grid_, -1);
                break;
            case kGridTime:
                distance_.Draw(painter, &grid_, -1);
                time_.Draw(painter, &grid_, 1);
                depth_.Draw(painter);
                break;
            default:
                distance_.Draw(painter);
                time_.Draw(painter, nullptr, 1);
                depth_.Draw(painter);
                break;
        }
        if (!grid_.empty()) {
            painter.setPen(dotted);
            // Transparent, so that the gaps between the dots show the picture instead of the
            // background colour.
            painter.setBackgroundMode(Qt::TransparentMode);
            // Points lie in pairs, one line each; a last point without a partner is skipped.
            for (size_t i = 0; i + 1 < grid_.size(); i += 2) painter.drawLine(grid_[i], grid_[i + 1]);
        }
    }
    if (param_.showLegend) legend_.Draw(painter);
    if (pcdBar_) pcdBar_->Draw(&painter);
    painter.restore();
    return 0;
}

}  // namespace Orlo::Kordel
