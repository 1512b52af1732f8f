#pragma once
// The frame around a cross-section picture: a distance scale along the top, a time scale on the right, a
// depth scale on the left, optional dotted grid lines, a legend strip at the bottom and, when the line
// has PCD readings, a PCD bar under the picture. It lays them out around the view's drawing rectangle,
// leaving the rectangle the picture goes in, and converts between depth and time for the view with the
// line's velocity and antenna separation. Built on the decorations both viewers share.

#include <QColor>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/viewer_common/decorations/legend.h"
#include "apps/viewer_common/decorations/scale.h"
#include "dialogs/bars/trevan_decorator.h"
#include "utils/core/units/measure.h"

namespace Orlo {
class CPCDBar;
class CPrgFont;
}  // namespace Orlo

namespace Orlo::Kordel {

class CCrossSectionViewScales : public CFrameDecoration {
public:
    /// Grid lines from the distance and depth scales, from the distance and time scales, or none.
    enum EGridOption : int32_t { kGridDepth = 0, kGridTime = 2, kGridNone = 30 };

    /// What a layout depends on; the view fills it on every layout.
    struct SParam {
        SFrameRect frame{};
        /// The visible distances at the left (x) and right (y) edges, in the display distance unit.
        S2DMeasure visible;
        /// The vertical axis: a time at the top, a depth or a time at the bottom.
        SMeasure top{0.0, UNIT_TYPE::NANOSECOND};
        SMeasure bottom{0.0, UNIT_TYPE::METER};
        SMeasure velocity{0.0, UNIT_TYPE::METER};
        SMeasure separation{0.0, UNIT_TYPE::METER};
        int32_t gridOption = kGridNone;
        bool showScales = false;
        bool showLegend = false;
        /// Metres; handed to the PCD bar.
        double lineStart = 0;
        double lineEnd = 0;
        double traceSpacing = 0;
        /// The line's data files without extension: where its PCD readings come from.
        std::string path;

        bool operator==(const SParam& other) const;
    };
    /// Reads a line's PCD readings (the shared reader unless a test replaces it).
    using PcdReader = std::function<void(const std::string& path, std::vector<double>& values)>;

    CCrossSectionViewScales();
    ~CCrossSectionViewScales();
    CCrossSectionViewScales(const CCrossSectionViewScales&) = delete;
    CCrossSectionViewScales& operator=(const CCrossSectionViewScales&) = delete;

    /// The font and the legend text stay the view's.
    void Init(const CPrgFont* font, QString* legendText);
    bool IsInitialised() const;
    /// Lays the frame out for `param`; the same parameters again change nothing.
    void SetParams(const SParam& param, QPainter& painter);
    /// 0, or -1 before Init.
    int Draw(QPainter& painter) override;
    QSize GetSize(QPainter&) override { return {0, 0}; }

    /// A depth becomes a time in the display time unit; 0 (unchanged) when it has no time.
    int ConvertToTime(SMeasure& value) const;
    /// A time becomes a depth in the display depth unit (the velocity's distance unit when that is a
    /// time); 0 (unchanged) when it lies above depth zero.
    int ConvertToDepth(SMeasure& value) const;
    /// The distance scale's tick step, by which the view scrolls.
    double GetDistanceStep() const { return distance_.Layout().dStep; }

    void SetColour(QColor colour) { colour_ = colour; }
    void SetPcdReader(PcdReader reader) { pcdReader_ = std::move(reader); }
    const SParam& Params() const { return param_; }
    /// Where the picture goes, and that rectangle before the PCD bar took its strip.
    const SFrameRect& DataRect() const { return data_; }
    const SFrameRect& ImageRect() const { return image_; }
    const CScale& DistanceScale() const { return distance_; }
    const CScale& TimeScale() const { return time_; }
    const CDepthScale& DepthScale() const { return depth_; }
    const CLegend& Legend() const { return legend_; }
    bool HasPcdBar() const { return pcdBar_ != nullptr; }
    /// The grid lines' end points of the last drawing, two a line.
    const std::vector<QPoint>& GridPoints() const { return grid_; }

private:
    std::vector<QPoint> grid_;
    QColor colour_{0xAA, 0xAA, 0xAA};
    SParam param_;
    bool laidOut_ = false;
    SFrameRect data_{};
    SFrameRect image_{};
    CScale distance_;
    CScale time_;
    CDepthScale depth_;
    CLegend legend_;
    QString* legendText_ = nullptr;
    const CPrgFont* font_ = nullptr;
    SAreaRect pcdArea_{};
    std::unique_ptr<CPCDBar> pcdBar_;
    std::vector<double> pcdValues_;
    std::string pcdPath_;
    bool pcdRead_ = false;
    int32_t pcdBarHeight_ = 0;
    PcdReader pcdReader_;
};

}  // namespace Orlo::Kordel
