/*
 * Lays out up to four scales, a legend box and an optional PCD bar around a data rectangle, and
 * draws them with the grid. Init hands out the font and must run before SetParams, which takes the
 * font back from the position scale. SetParams starts from the client rectangle and lets each
 * shown part cut its share from rcFrame_, so the order of the cuts decides the result. Draw works
 * out no layout: it paints from param_, the scales' stored layouts, rcData_ and the bar SetParams
 * built.
 */
#include "apps/viewer_common/decorations/graph_axis.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "dialogs/bars/pcd_bar.h"
#include "utils/core/units/nice_number.h"

namespace Orlo {

namespace {

QString UnitName(Enum<UNIT_TYPE> unit) {
    return QString::fromStdString(CMeasure::UnitToString(unit));
}

// Takes edges in either order and skips a rectangle without area. Right and bottom are exclusive,
// so the sizes are plain differences.
void FillWhite(QPainter& painter, const SFrameRect& r) {
    const SFrameRect n = NormalisedRect(r);
    if (!IsEmptyRect(n))
        painter.fillRect(QRect(n.left, n.top, n.right - n.left, n.bottom - n.top), Qt::white);
}

}  // namespace

CGraphAxis::CGraphAxis() = default;
CGraphAxis::~CGraphAxis() = default;

// One definition is reused for all four scales, so whatever a block does not set carries over from
// the block before. Elevation gets its left position and unit alignment from the depth block this
// way; reordering the blocks would change them.
void CGraphAxis::Init(const CPrgFont* font, QString* legendText, QColor gridColour) {
    gridColour_ = gridColour;
    legendText_ = legendText;
    CScale::SScaleDef def;
    def.nLabelGap = 4;  // 2 mm around every label

    def.szUnit = UnitName(param_.positionRange.units);
    def.szTitle = param_.position.szTitle;
    def.position = POS_TOP;
    def.nUnitAlign = TA_LEFT | TA_TOP;
    position_.Init(def, font);
    position_.Layout().nPrecision = std::abs(param_.position.nPrecision);

    def.szUnit = UnitName(param_.windowTop.units);
    def.szTitle = param_.time.szTitle;
    def.position = POS_RIGHT;
    def.nUnitAlign = TA_RIGHT | TA_BOTTOM;
    time_.Init(def, font);

    def.szUnit = UnitName(param_.windowBottom.units);
    def.szTitle = param_.depth.szTitle;
    def.dMinLimit = 0;  // no depth above the surface
    def.position = POS_LEFT;
    def.nUnitAlign = TA_LEFT | TA_BOTTOM;
    depth_.Init(def, font);

    // Lifts the depth scale's limit of 0, which would otherwise carry over to elevations below
    // zero.
    def.dMinLimit = std::numeric_limits<double>::lowest();
    def.szUnit = UnitName(param_.elevationRange.units);
    def.szTitle = param_.elevation.szTitle;
    elevation_.Init(def, font);

    legend_.Init(font, legendText, POS_BOTTOM);
}

// Works on a copy, so a failed conversion leaves the caller's value as it was. A unit that is
// neither distance nor time is refused. When the window's top has no time unit, the result keeps
// the time unit it has.
bool CGraphAxis::ToTimeAxisUnit(SMeasure& value) const {
    SMeasure v = value;
    if (CMeasure::IsDistanceUnit(v.units) && !ConvertTimeDepth(param_.velocity, param_.antennaSep, v))
        return false;
    if (!CMeasure::IsTimeUnit(v.units)) return false;
    if (CMeasure::IsTimeUnit(param_.windowTop.units)) v = CMeasure::ConvertTo(v, param_.windowTop.units);
    value = v;
    return true;
}

bool CGraphAxis::ToDepthAxisUnit(SMeasure& value) const {
    SMeasure v = value;
    if (CMeasure::IsTimeUnit(v.units) && !ConvertTimeDepth(param_.velocity, param_.antennaSep, v))
        return false;
    if (!CMeasure::IsDistanceUnit(v.units)) return false;
    // The upper 16 bits of a speed unit hold its distance unit, so the shift turns metres per
    // nanosecond into metres.
    const Enum<UNIT_TYPE> unit = CMeasure::IsDistanceUnit(param_.windowBottom.units)
                                     ? param_.windowBottom.units
                                     : param_.velocity.units >> 16;
    value = CMeasure::ConvertTo(v, unit);
    return true;
}

void CGraphAxis::SetParams(const SParam& p, QPainter& painter) {
    // param_ is a working copy: the layouts point at its rcClient, which the PCD bar shortens
    // below, while p still has the full client for the legend at the end.
    param_ = p;
    const CPrgFont* font = position_.Font();
    const bool hideUnits = p.bHideUnits != 0;

    // With nothing else on the vertical, the time axis takes the left edge.
    if ((p.nLayout == LAYOUT_DEPTH || p.nLayout == LAYOUT_PLAIN) && p.time.bShown) {
        const bool right = p.depth.bShown || p.elevation.bShown;
        if (time_.Position() != (right ? POS_RIGHT : POS_LEFT)) {
            CScale::SScaleDef def = time_.Def();
            def.position = right ? POS_RIGHT : POS_LEFT;
            def.nUnitAlign = right ? (TA_RIGHT | TA_BOTTOM) : (TA_LEFT | TA_BOTTOM);
            time_.Init(def, font);
        }
    }

    rcFrame_ = p.rcClient;
    pcdBar_.reset();
    nPcdHeight_ = 0;

    if (p.bLegendOn) {
        // The legend's height depends on where its rows wrap, so it needs a width before the axes
        // are laid out. The time scale's width plus 10 on either side serves as an estimate: with
        // a client from 0 to 800 and a scale 60 wide, the legend is measured from 70 to 730.
        const int w = time_.GetSize(painter).width();
        legend_.SetLegendRect(
            {rcFrame_.left + w + 10, rcFrame_.top, rcFrame_.right - w - 10, rcFrame_.bottom});
        rcFrame_.bottom -= legend_.GetSize(painter).height();
    }

    if (p.bAxesOn) {
        if (p.position.bShown) rcFrame_.top += position_.GetSize(painter).height();

        CScale::SScaleDef def = time_.Def();
        def.szUnit = UnitName(p.windowTop.units).left(kMaxScaleUnitChars);
        def.bShowUnit = !hideUnits;
        def.szTitle = p.time.szTitle;
        time_.Init(def, font);
        SMeasure bottom = p.windowBottom;
        if (!ToTimeAxisUnit(bottom)) bottom = p.windowBottom;
        CScale::SDrawParam timeLayout{rcFrame_,     p.windowTop.value,           bottom.value,
                                      p.time.dStep, std::abs(p.time.nPrecision), &param_.rcClient};
        if (p.time.bShown) {
            time_.AutoScale(timeLayout, painter, &param_.rcClient, p.time.dStep > 0);
            rcFrame_ = timeLayout.rc;
        } else {
            time_.Layout() = timeLayout;
        }

        def = depth_.Def();
        // Depth labels are in the bottom's unit when that is a distance, else in the velocity's.
        def.szUnit = UnitName(CMeasure::IsDistanceUnit(p.windowBottom.units) ? p.windowBottom.units
                                                                             : p.velocity.units >> 16);
        def.bShowUnit = !hideUnits;
        def.szTitle = p.depth.szTitle;
        depth_.Init(def, font);
        // Goes in before the step is worked out, since SimpleDepth below is asked of this scale.
        depth_.SetGeometry(p.velocity, p.antennaSep);
        // Depth takes over the time scale's range, so both label the same stretch of the vertical;
        // only rectangle, step and precision are set apart.
        CScale::SDrawParam depthLayout = timeLayout;
        depthLayout.rc = rcFrame_;
        depthLayout.dStep = p.depth.dStep;
        if (depthLayout.dStep <= 0) {
            // As many depth labels as time labels fit; a frame shorter than one label gets none.
            const int labelHeight = time_.GetMaxTxtSize(painter, timeLayout).height();
            const int n = labelHeight > 0 ? (rcFrame_.bottom - rcFrame_.top) / labelHeight : 0;
            // With a frame 400 high and labels 20 high, n is 20; a time range of 100 then gives 5
            // per label, which SimpleDepth and NiceCeil turn into the depth step.
            depthLayout.dStep =
                n > 0 ? NiceCeil(depth_.SimpleDepth(std::fabs(timeLayout.dTo - timeLayout.dFrom) / n)) : 0;
        }
        // The requested decimals are a minimum that the step can raise, up to 13. With 1 requested
        // and a step that needs 2, the result is 2; a request of 20 gives 13.
        depthLayout.nPrecision =
            std::min(13, std::max(std::abs(p.depth.nPrecision),
                                  depthLayout.dStep > 0 ? DecimalsNeeded(depthLayout.dStep) : 0));
        depth_.Layout() = depthLayout;
        if (p.depth.bShown) rcFrame_.left += depth_.GetSize(painter).width();

        def = position_.Def();
        // Packs a speed unit the way the shifts by 16 unpack it: position unit in the upper half,
        // nanosecond in the lower.
        def.szUnit = UnitName(p.bVelocityAxis ? (p.positionRange.units << 16) + UNIT_TYPE::NANOSECOND
                                              : p.positionRange.units);
        def.bShowUnit = !hideUnits;
        def.szTitle = p.position.szTitle;
        position_.Init(def, font);
        CScale::SDrawParam positionLayout{rcFrame_,
                                          p.positionRange.x,
                                          p.positionRange.y,
                                          p.position.dStep,
                                          std::abs(p.position.nPrecision),
                                          &param_.rcClient};
        if (p.position.bShown) {
            position_.AutoScale(positionLayout, painter, &param_.rcClient, p.position.dStep > 0);
            rcFrame_ = positionLayout.rc;
        } else {
            position_.Layout() = positionLayout;
        }

        def = elevation_.Def();
        def.szUnit = UnitName(p.elevationRange.units);
        def.bShowUnit = !hideUnits;
        def.szTitle = p.elevation.szTitle;
        elevation_.Init(def, font);
        CScale::SDrawParam elevationLayout{rcFrame_,
                                           p.elevationRange.x,
                                           p.elevationRange.y,
                                           p.elevation.dStep,
                                           std::abs(p.elevation.nPrecision),
                                           &param_.rcClient};
        if (p.elevation.bShown) {
            // Beside the depth scale, not on the client's edge: no frame to fit into.
            elevation_.AutoScale(elevationLayout, painter, nullptr, p.elevation.dStep > 0);
            rcFrame_.left += elevation_.GetSize(painter).width();
        } else {
            elevation_.Layout() = elevationLayout;
        }

        // Set before the PCD bar takes its strip, so rcData_ keeps the full height while rcFrame_
        // loses it.
        rcData_ = rcFrame_;

        if (pcdValues_.empty() && !p.strPcdPath.empty()) CPCDBar::LoadData(p.strPcdPath, pcdValues_);
        if (!pcdValues_.empty()) {
            pcdRect_ = rcData_;
            auto area = std::make_unique<CTrevanArea>(&pcdRect_);
            const Enum<UNIT_TYPE> metre(UNIT_TYPE::METER);
            area->SetRange(CMeasure::ConvertTo(p.positionRange.x, p.positionRange.units, metre),
                           CMeasure::ConvertTo(p.positionRange.y, p.positionRange.units, metre),
                           p.dPcdRange[0], p.dPcdRange[1], p.dPcdRange[2]);
            pcdBar_ = std::make_unique<CPCDBar>(std::move(area), 0);
            pcdBar_->SetParams(&pcdValues_);
            nPcdHeight_ = CPCDBar::GetHeight();
            // The layouts point at this rectangle, so the white margins in Draw also end
            // nPcdHeight_ higher.
            param_.rcClient.bottom -= nPcdHeight_;
            rcFrame_.bottom -= nPcdHeight_;
            if (legendText_ != nullptr && !legendText_->contains(QStringLiteral("PCD:")))
                *legendText_ += QLatin1Char(' ') + pcdBar_->GetLegendStr();
        }

        // Each scale was laid out in a different intermediate rectangle; this gives them the final
        // one so that they line up. The cast is needed because the braced list must hold a single
        // pointer type, and &depth_ is a CDepthScale*.
        for (CScale* scale : {&position_, &time_, static_cast<CScale*>(&depth_), &elevation_})
            scale->Layout().rc = rcFrame_;
    } else {
        rcData_ = rcFrame_;
    }

    // Replaces the estimated width with the frame's real one. The top is rcData_.bottom, not
    // rcFrame_.bottom, because the strip between the two belongs to the PCD bar.
    legend_.SetLegendRect({rcFrame_.left, rcData_.bottom, rcFrame_.right, p.rcClient.bottom});
}

// Fonts are checked before the painter's state is saved, so the early returns need no restore.
int CGraphAxis::Draw(QPainter& painter) {
    for (const CScale* scale : {&position_, &time_, static_cast<CScale*>(&depth_), &elevation_})
        if (scale->Font() == nullptr) return -1;
    if (legend_.Font() == nullptr) return -1;

    painter.save();
    painter.setPen(QPen(scaleColour_, 1));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const SParam& p = param_;
    if (p.bAxesOn) {
        const SFrameRect r = position_.Layout().rc;
        const SFrameRect f = position_.Layout().pFrameRect ? *position_.Layout().pFrameRect : r;
        // With a client of 800 by 600 and a frame from (60, 40) to (740, 560), the top strip is
        // 800 by 40 and the left and right ones are 60 by 600. The area below the frame, between
        // the side strips, is not filled here.
        FillWhite(painter, {f.left, f.top, f.right, r.top});
        FillWhite(painter, {f.left, f.top, r.left, f.bottom});
        FillWhite(painter, {r.right, f.top, f.right, f.bottom});

        gridPoints_.clear();
        std::vector<QPoint>* grid = &gridPoints_;
        const auto gridIf = [grid](bool on) { return on ? grid : nullptr; };
        if (p.nLayout == LAYOUT_DEPTH) {
            if (p.position.bShown) position_.Draw(painter, gridIf(p.position.bGrid), -1);
            if (p.time.bShown)
                time_.Draw(painter, gridIf(p.time.bGrid && !p.depth.bGrid && !p.elevation.bGrid), 1);
            if (p.depth.bShown) depth_.Draw(painter, gridIf(p.depth.bGrid), -1);
            if (p.elevation.bShown) elevation_.Draw(painter, gridIf(p.elevation.bGrid), 1);
        } else if (p.nLayout == LAYOUT_TIME) {
            if (p.position.bShown) position_.Draw(painter, gridIf(p.position.bGrid), -1);
            if (p.time.bShown) time_.Draw(painter, gridIf(p.time.bGrid), 1);
            if (p.depth.bShown) depth_.Draw(painter);
            if (p.elevation.bShown) elevation_.Draw(painter);
        } else {
            if (p.position.bShown) position_.Draw(painter);
            if (p.time.bShown) time_.Draw(painter, nullptr, 1);
            if (p.depth.bShown) depth_.Draw(painter);
            if (p.elevation.bShown) elevation_.Draw(painter);
        }
        if (!gridPoints_.empty()) {
            // The grid waits until the scales have collected its points. Opaque mode would fill
            // the gaps between the dots with white; transparent mode lets the data show through.
            painter.setPen(QPen(gridColour_, 1, Qt::DotLine));
            painter.setBackgroundMode(Qt::TransparentMode);
            for (std::size_t i = 0; i + 1 < gridPoints_.size(); i += 2)
                painter.drawLine(gridPoints_[i], gridPoints_[i + 1]);
        }
    }
    if (p.bLegendOn) legend_.Draw(painter);
    if (pcdBar_) {
        pcdRect_ = rcData_;
        pcdBar_->Draw(&painter);
    }
    painter.restore();
    return 0;
}

}  // namespace Orlo
