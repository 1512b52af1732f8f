#pragma once
// A line window's view that shows a picture made once (never rebuilt while painting), keeps the displayed
// and total ranges that set the window's scroll bars, and reports the cursor's place to the status bar.

#include <QImage>
#include <QRect>
#include <string>

#include "apps/line_viewer/frame/line_view.h"
#include "utils/core/units/measure.h"

namespace Trevan {

class CChildFrame;

class CLineViewStub : public CLineView {
    Q_OBJECT
public:
    /// Registers itself with `frame` as the frame's view and fills it.
    CLineViewStub(CChildFrame& frame, std::string viewParamFile, QImage image);

    /// The view-settings file: the line's path followed by ".ini".
    const std::string& GetViewParamFile() const override { return viewParamFile_; }
    const QImage& Image() const { return image_; }
    void SetImage(QImage image);
    /// The displayed and total position ranges (x start, y end) and time or depth rectangles; the
    /// frame's scroll bars follow.
    void SetRanges(const Orlo::S2DMeasure& displayed, const Orlo::S2DMeasure& total,
                   const Orlo::SRectMeasure& displayedRect, const Orlo::SRectMeasure& totalRect);
    /// The window moved: its place is saved at once, and the picture repainted.
    void OnFrameMoved() override;
    QRect ClientRect() const { return clientRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    CChildFrame& frame_;
    std::string viewParamFile_;
    QImage image_;
    Orlo::S2DMeasure displayed_{0.0, 1.0};
    Orlo::SRectMeasure displayedRect_{0.0, 0.0, 1.0, 1.0};
    QRect clientRect_;
};

/// A stand-in picture of a line for its view: bands that suggest layers, with the line's caption.
QImage StubLineImage(const QSize& size, const QString& caption);

}  // namespace Trevan
