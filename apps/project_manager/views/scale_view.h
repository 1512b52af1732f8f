#pragma once
// The rulers beside the map, the line preview and the slice preview. A ruler (CScaleView) shows ticks,
// labels and a title along one edge of its neighbour and a one-pixel cursor mark that follows the mouse.
// Its numbers come from a CScaleTics it owns: a mapping of the ruler's pixel range to a value range, a
// readable step chosen from the pixel density and the label sizes, and the tick and label lists.
// CDepthScaleTics runs two-way travel time along its pixels while its ticks and labels are depths.

#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "utils/core/units/measure.h"

class QFontMetrics;

namespace Orlo::ProjectManager {

class CScaleView;

/// The values at the first and last pixel of the axis (max may be below min), the major and minor steps,
/// the pixel range in the ruler's client coordinates and the labels' decimals.
struct ScaleRange {
    double min = 0;
    double max = 0;
    double step = 0;
    double minorStep = 0;
    int pixelStart = 0;
    int pixelEnd = 0;
    int precision = 0;
};

class CScaleTics {
public:
    explicit CScaleTics(CScaleView* owner);
    virtual ~CScaleTics();

    virtual bool IsValid(const ScaleRange& range) const;
    virtual double Range() const;
    virtual double ToAxis(double value) const { return value; }
    virtual double AxisStart(double value) const { return value; }
    virtual double FromAxis(double axis) const { return axis; }
    virtual bool NeedsRefresh() const { return false; }

    /// -1 nothing changed; 0 the range is not valid (stored, no ticks); 1 new ticks made.
    int SetRange(const ScaleRange& range);
    /// Stores the range and repaints the ruler; the step and ticks follow from the ruler's font (none
    /// without a ruler: ChooseStep makes them).
    void SetRangeNoTicks(const ScaleRange& range);
    /// Chooses step, minor step and precision for the range and the label sizes of `metrics`, makes
    /// the ticks and updates the strip size.
    void ChooseStep(const QFontMetrics& metrics, bool horizontal);
    /// The same with the label sizes given by `measure` (the pixel size of a label's text).
    void ChooseStep(const std::function<QSize(const std::string&)>& measure, bool horizontal);
    void ChooseMinorStep();
    void GenerateTicks();
    void ComputeMapping();

    const ScaleRange& GetRange() const { return range_; }
    int StripSize() const { return stripSize_; }
    const std::vector<int>& MajorTicks() const { return majorTicks_; }
    const std::vector<int>& MinorTicks() const { return minorTicks_; }
    const std::vector<std::string>& Labels() const { return labels_; }
    /// Axis value at pixel p = p * PixelScale() + PixelOffset().
    double PixelScale() const { return scale_; }
    double PixelOffset() const { return offset_; }
    /// The tick value at pixel p.
    double ValueAt(double p) const { return FromAxis(p * scale_ + offset_); }

protected:
    int stripSize_ = 10;
    CScaleView* owner_;
    ScaleRange range_;
    std::vector<int> minorTicks_;
    std::vector<int> majorTicks_;
    std::vector<std::string> labels_;
    double scale_ = 0;
    double offset_ = 0;
};

/// A tick's label: fixed-point with `precision` decimals; a value that is 0 to three decimals reads as 0
/// (never "-0.0").
std::string TickLabel(double value, int precision);

/// A "nice" number of 1, 2, 5 or 10 times a power of ten, with the sign of x.
double NiceNumber(double x);

class CDepthScaleTics : public CScaleTics {
public:
    using CScaleTics::CScaleTics;

    double Range() const override;
    double ToAxis(double depth) const override;
    double AxisStart(double value) const override;
    double FromAxis(double time) const override;
    bool NeedsRefresh() const override { return changed_; }

    /// False when all five equal the stored ones; else stores them and regenerates the ticks.
    bool SetDepthParameters(Enum<UNIT_TYPE> depthUnit, double velocity, double antennaSeparation,
                            double timeStart, double timeEnd);

private:
    double velocity_ = 0;
    double antennaSeparation_ = 0;
    double timeStart_ = 0;
    double timeEnd_ = 0;
    Enum<UNIT_TYPE> depthUnit_;
    bool changed_ = false;
};

/// A view that draws one text in a chosen font.
class CTxtView : public QWidget {
    Q_OBJECT
public:
    explicit CTxtView(QWidget* parent = nullptr);
    ~CTxtView() override;

    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    /// The font to draw with; none takes the view's own font. Repaints when `redraw`.
    virtual void SetFont(const QFont* font, bool redraw);
    const QFont& CurrentFont() const { return currentFont_; }

signals:
    /// The ruler was clicked: its split window hands the focus to its main view.
    void focusTaken();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

    QString text_;
    QFont currentFont_;
};

class CScaleView : public CTxtView {
    Q_OBJECT
public:
    /// 0 horizontal, ticks hanging from the bottom edge; 1 horizontal, ticks from the top edge;
    /// 2 vertical, ticks out of the right edge.
    enum EPlacement { kAbove = 0, kBelow = 1, kLeft = 2 };

    explicit CScaleView(QWidget* parent = nullptr);
    ~CScaleView() override;

    int Placement() const { return placement_; }
    void SetPlacement(int placement);
    CScaleTics& Tics() const { return *tics_; }
    /// The owner may put a depth tick object in place of the plain one.
    void SetTics(std::unique_ptr<CScaleTics> tics);
    bool IsValid() const { return valid_; }
    void SetValid(bool valid);

    /// Moves the inverted cursor mark to x (horizontal rulers) or y (vertical); a point outside hides it.
    virtual void ShowCursorMark(int x, int y);
    QPoint CursorMark() const { return cursorMark_; }
    /// Fills the widget grey: a ruler or a status pane with nothing to show.
    static void PaintDisabled(QWidget& widget);

signals:
    /// The strip size changed: the split window lays its panes out again.
    void stripSizeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int placement_ = kAbove;
    std::unique_ptr<CScaleTics> tics_;
    QPoint cursorMark_{-1, -1};
    bool valid_ = true;
};

}  // namespace Orlo::ProjectManager
