#pragma once
// A scale along one edge of the section's data rectangle: ticks pointing away from the data, a numeric
// label at each labelled tick (labels that would overlap their neighbour are skipped), unlabelled minor
// ticks between them, optionally the end points of grid lines, a unit text in a corner of the frame and a
// title beside the labels (turned for vertical scales). CScale's values run linearly along the edge;
// CDepthScale labels depths on an edge that is linear in two-way time, so its ticks are unevenly spaced.
// A scale picks its own step when asked: wide enough that labels do not collide, 1, 2 or 5 times a power
// of ten, with just the decimals the step needs.

#include <QPoint>
#include <QSize>
#include <QString>
#include <limits>
#include <utility>
#include <vector>

#include "apps/viewer_common/decorations/frame_decoration.h"
#include "utils/core/units/measure.h"

namespace Orlo {

class CPrgFont;

/// Longest title and unit text a scale keeps; longer ones are cut.
inline constexpr int kMaxScaleTitleChars = 34;
inline constexpr int kMaxScaleUnitChars = 7;

/// Converts `value` in place between a time (counted from the direct air wave) and a depth, for a
/// velocity and antenna separation: a distance becomes a time in ns, a time a depth in metres. False
/// (value unchanged) for a time that has no depth or a unit of neither kind.
bool ConvertTimeDepth(const SMeasure& velocity, const SMeasure& separation, SMeasure& value);

class CScale : public CFrameDecoration {
public:
    struct SScaleDef {
        double dMinLimit = std::numeric_limits<double>::lowest();  ///< no value below is labelled
        double dMaxLimit = std::numeric_limits<double>::max();     ///< no value above is labelled
        int32_t position = POS_LEFT;  ///< POS_TOP, POS_BOTTOM, POS_LEFT or POS_RIGHT
        int32_t nUnitAlign = 0;       ///< alignment of the unit text; names the frame corner it sits in
        QString szUnit;               ///< cut to kMaxScaleUnitChars
        QString szTitle;              ///< cut to kMaxScaleTitleChars
        bool bShowUnit = false;
        int32_t nLabelGap = 0;  ///< free space around every label, in half millimetres
    };

    struct SDrawParam {
        SFrameRect rc;     ///< the data rectangle; the scale runs along the edge its position names
        double dFrom = 0;  ///< value at the left (horizontal) or top (vertical) edge
        double dTo = 0;    ///< value at the right or bottom edge
        double dStep = 0;  ///< labelled tick spacing; not positive: no ticks
        int32_t nPrecision = 0;
        const SFrameRect* pFrameRect = nullptr;  ///< anchors the unit text; null: rc
    };

    CScale() { position_ = POS_LEFT; }
    CScale(const CScale&) = default;
    CScale& operator=(const CScale&) = default;
    virtual ~CScale() = default;

    /// Keeps the definition (texts cut to their limits) and the font (not owned; null draws nothing).
    void Init(const SScaleDef& def, const CPrgFont* font);

    /// Draws with the stored layout, testing labels for collisions, without grid points: 0 when the last
    /// label tested was clear of its neighbour, -1 otherwise or without a font.
    int Draw(QPainter& painter) override;
    /// Draws with the stored layout. Mode 1 draws every label; other modes skip labels that overlap the
    /// previous one. Grid-line end points (pairs) are appended to `grid` when given. 1 when the last label
    /// tested was clear (or none was tested), 0 otherwise and without a font.
    int Draw(QPainter& painter, std::vector<QPoint>* grid, int mode);
    QSize GetSize(QPainter& painter) override;

    /// The largest tick label plus tick length, unit text and gap.
    QSize GetMaxTxtSize(QPainter& painter, const SDrawParam& layout) const;
    /// The title's extent plus 2 each way; (0, 0) without font or title.
    QSize GetTitleSize(QPainter& painter) const;
    /// Chooses step (unless `keepStep`) and precision for `layout`, stores it and, with a frame, fits the
    /// scale into it (the layout's rc then becomes what is left for the data).
    void AutoScale(SDrawParam& layout, QPainter& painter, const SFrameRect* frame, bool keepStep);

    virtual QPoint ValueToPoint(double value, const SDrawParam& layout) const;
    /// (low, high) of the layout's range, clamped to the definition's limits.
    virtual std::pair<double, double> GetLimitedRange(const SDrawParam& layout) const;

    /// (minor, major) tick length: the width of "+" and one and a half times it.
    QSize GetTickSize(const QFontMetrics& metrics) const;
    /// A tick of `length` pointing away from the data.
    QSize GetTickVector(const CDeviceUnits& units, int length) const;

    const SScaleDef& Def() const { return def_; }
    SScaleDef& Def() { return def_; }
    const SDrawParam& Layout() const { return drawParam_; }
    SDrawParam& Layout() { return drawParam_; }
    const CPrgFont* Font() const { return font_; }
    bool IsVertical() const { return position_ == POS_LEFT || position_ == POS_RIGHT; }
    bool IsHorizontal() const { return position_ == POS_TOP || position_ == POS_BOTTOM; }

    /// The automatic step: one label's extent along an edge of `length` units expressed in value units
    /// over a `range` of values, rounded up to a nice value; 0 (no ticks) for an edge of no length.
    static double AutoStep(double range, int labelExtent, int length);
    /// A label: fixed-point with `precision` decimals (locale-free).
    static QString Label(double value, int precision);

protected:
    QPoint DrawTick(QPainter& painter, const SDrawParam& layout, double value, QSize vector, bool drawLine,
                    std::vector<QPoint>* grid) const;
    void DrawUnitAndTitle(QPainter& painter) const;

    const CPrgFont* font_ = nullptr;
    SScaleDef def_;
    SDrawParam drawParam_;
};

/// Depths along an edge linear in two-way time: the layout's dFrom and dTo are times in the velocity's
/// time unit, labels are depths in its distance unit.
class CDepthScale : public CScale {
public:
    /// A time (velocity's time unit) as a depth (its distance unit); nullopt-like false on failure.
    bool TimeToDepth(double time, double& depth) const;
    bool DepthToTime(double depth, double& time) const;
    /// velocity x t / 2: a rough depth for a time span, used to estimate a depth step.
    double SimpleDepth(double time) const { return velocity_.value * time * 0.5; }

    QPoint ValueToPoint(double depth, const SDrawParam& layout) const override;
    std::pair<double, double> GetLimitedRange(const SDrawParam& layout) const override;

    void SetGeometry(const SMeasure& velocity, const SMeasure& antennaSep) {
        velocity_ = velocity;
        antennaSep_ = antennaSep;
    }

private:
    SMeasure antennaSep_{0.0, UNIT_TYPE::METER};
    SMeasure velocity_{0.0, UNIT_TYPE::METER};
};

}  // namespace Orlo
