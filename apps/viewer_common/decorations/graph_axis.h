#pragma once
// All the frame furniture of a section view in one decoration: up to four scales around the data
// rectangle (position on top; two-way time on the right, or on the left when nothing else is; depth and
// elevation on the left), the legend box below, the PCD bar under the data when the line has readings,
// white margins and the dotted grid. The view fills SParam on every layout and reads back the rectangle
// left for its data image.

#include <QColor>
#include <QPoint>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "apps/viewer_common/decorations/frame_decoration.h"
#include "apps/viewer_common/decorations/legend.h"
#include "apps/viewer_common/decorations/scale.h"
#include "utils/core/units/measure.h"

namespace Orlo {

class CPCDBar;

class CGraphAxis : public CFrameDecoration {
public:
    /// One axis: shown, title (cut to kMaxScaleTitleChars), grid lines from it, labelled-tick step (not
    /// positive: automatic) and the labels' least decimals (its absolute value counts).
    struct SAxisSection {
        bool bShown = false;
        QString szTitle;
        int32_t bGrid = 0;
        double dStep = 0;
        int32_t nPrecision = 0;
        bool operator==(const SAxisSection&) const = default;
    };

    enum ELayout : int32_t { LAYOUT_DEPTH = 0, LAYOUT_TIME = 2, LAYOUT_PLAIN = 30 };

    struct SParam {
        SFrameRect rcClient;
        S2DMeasure positionRange;  ///< start and end of the displayed positions, with their unit
        SMeasure windowTop;        ///< a time
        SMeasure windowBottom;     ///< a time or a depth
        SMeasure velocity;         ///< a speed unit
        SMeasure antennaSep;
        int32_t nLayout = LAYOUT_PLAIN;
        int32_t bHideUnits = 0;
        int32_t bAxesOn = 0;
        int32_t bLegendOn = 0;
        SAxisSection position, depth, time, elevation;
        bool bVelocityAxis = false;  ///< the position axis shows position unit per ns
        bool bSpare = false;
        S2DMeasure elevationRange;  ///< at the top (x) and bottom (y)
        std::array<double, 3> dPcdRange{};
        std::string strPcdPath;  ///< the line without extension
    };

    CGraphAxis();
    CGraphAxis(const CGraphAxis&) = delete;
    CGraphAxis& operator=(const CGraphAxis&) = delete;
    virtual ~CGraphAxis();

    /// The font and the legend text stay the owner's.
    void Init(const CPrgFont* font, QString* legendText, QColor gridColour);
    /// Stores the record and lays everything out; then FrameRect() is the data rectangle.
    void SetParams(const SParam& param, QPainter& painter);
    /// 0; -1 and nothing drawn when a scale or the legend has no font.
    int Draw(QPainter& painter) override;
    QSize GetSize(QPainter&) override { return {0, 0}; }

    /// A depth to a time (through velocity and separation), then to the unit of the window's top.
    bool ToTimeAxisUnit(SMeasure& value) const;
    /// A time to a depth, then to the unit of the window's bottom when that is a distance, else to the
    /// velocity's distance unit.
    bool ToDepthAxisUnit(SMeasure& value) const;
    double GetPositionStep() const { return position_.Layout().dStep; }
    double GetTimeStep() const { return time_.Layout().dStep; }

    const SParam& Params() const { return param_; }
    const SFrameRect& FrameRect() const { return rcFrame_; }
    const SFrameRect& DataRect() const { return rcData_; }
    int PcdHeight() const { return nPcdHeight_; }
    void SetScaleColour(QColor colour) { scaleColour_ = colour; }
    void SetGridColour(QColor colour) { gridColour_ = colour; }

    CScale& PositionScale() { return position_; }
    CScale& TimeScale() { return time_; }
    CDepthScale& DepthScale() { return depth_; }
    CScale& ElevationScale() { return elevation_; }
    CLegend& Legend() { return legend_; }
    const std::vector<QPoint>& GridPoints() const { return gridPoints_; }

private:
    std::vector<QPoint> gridPoints_;
    QColor scaleColour_{170, 170, 170};
    QColor gridColour_;
    SParam param_;
    QString* legendText_ = nullptr;
    SFrameRect rcFrame_;
    SFrameRect rcData_;
    SFrameRect pcdRect_;  ///< the PCD chain's rectangle, which its drawing shrinks: reset before each draw
    SFrameRect clientForScales_;
    CScale position_;
    CScale time_;
    CDepthScale depth_;
    CScale elevation_;
    CLegend legend_;
    std::unique_ptr<CPCDBar> pcdBar_;
    std::vector<double> pcdValues_;
    int nPcdHeight_ = 0;
};

}  // namespace Orlo
