// The line view's measuring tool: a left-button drag draws a straight line over the section and the
// status bar's first pane shows its length in the display unit. The line is an overlay painted over the
// finished picture, so dragging it never composes or renders the picture again. Only one view at a time
// keeps a line: starting one tells the others to drop theirs.

#include <QPainter>
#include <cmath>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/interp/interp_handler.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/gpr_trevan_port.h"
#include "apps/viewer_common/paint/colour_ref.h"

namespace Trevan {

/// What the measuring line asks of the view: the data area, the values at a pixel and the status pane.
class CGprTrevan::CMeasureHost final : public Orlo::IMeasureHost {
public:
    explicit CMeasureHost(CGprTrevan& view) : view_(view) {}
    bool IsInImage(QPoint pixel) const override { return view_.rcImage_.contains(pixel); }
    QPointF DataPosition(QPoint pixel) const override { return view_.MeasureDataPosition(pixel); }
    Orlo::Enum<Orlo::UNIT_TYPE> DisplayUnit() const override {
        return view_.viewParam_.settings.unitOfMeasure;
    }
    void ShowMessage(const QString& text) override { view_.SetPane(0, text.toStdString()); }

private:
    CGprTrevan& view_;
};

QPointF CGprTrevan::MeasureDataPosition(QPoint pixel) const {
    // The same position and depth the read-out shows for the pixel, so the length agrees with them.
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = viewParam_.settings.unitOfMeasure;
    const Orlo::Enum<Orlo::UNIT_TYPE> across = cursor_.Area().position.units;
    double position = cursor_.PositionAt(pixel.x());
    if (across != unit) position = Orlo::SMeasure(position, across)(unit);
    double depth =
        conversions_.Time2Depth(cursor_.TimeAt(pixel.y()), 0, true, viewParam_.processing.applyTopo);
    if (!std::isfinite(depth)) depth = 0;
    return {position, Orlo::SMeasure(depth, Orlo::UNIT_TYPE::METER)(unit)};
}

bool CGprTrevan::CPort::CanMeasure() const {
    // Along a CMP line the positions are offsets or velocities: a length across them means nothing.
    const SHDHeader* header = v_.document_.RawLine().GetHDFile().GetHeader();
    if (header && (header->cmpVelocityAnalysis || header->cmpSurvey)) return false;
    return v_.calibration_.mode != 1;
}

void CGprTrevan::CPort::Measure() {
    if (v_.interpLink_) v_.interpLink_->Handler().SetToolType(EDIT_NONE, true);
    if (v_.ViewMode() == VIEW_MODE_MEASURE) {
        v_.SetViewMode(VIEW_MODE_NONE);
        v_.UpdateCursor();
        v_.DropMeasure();
        emit v_.Hint(&v_, HINT_MEASURE_STARTED, nullptr);
        v_.SetPane(0, std::string());
    } else {
        v_.SetViewMode(VIEW_MODE_MEASURE);
        v_.UpdateCursor();
    }
    v_.viewport()->update();
}

void CGprTrevan::DropMeasure() {
    if (measure_.ptLast.x() < 0) return;
    measure_.ptLast.setX(-1);
    measure_.bXor = false;
    viewport()->update();
}

void CGprTrevan::MeasurePress(QPoint point) {
    DropMeasure();
    emit Hint(this, HINT_MEASURE_STARTED, nullptr);
    Orlo::ClearMeasureLine(measure_);
    measure_.bXor = true;
    CMeasureHost host(*this);
    Orlo::DrawMeasureLine(measure_, nullptr, host, &point, false);
    viewport()->update();
}

bool CGprTrevan::MeasureMove(QPoint point, bool held) {
    if (!measure_.bXor) return false;
    if (!held) {
        // The button went up where this view did not hear it.
        MeasureRelease();
        return false;
    }
    if (point != measure_.ptLast) {
        CMeasureHost host(*this);
        Orlo::DrawMeasureLine(measure_, nullptr, host, &point, true);
        viewport()->update();
    }
    return true;
}

void CGprTrevan::MeasureRelease() {
    measure_.bXor = false;
    viewport()->update();
}

void CGprTrevan::PaintMeasure(QPainter& screen) {
    // A line belongs to the tool: once another tool is chosen it is gone.
    if (ViewMode() != VIEW_MODE_MEASURE) {
        measure_.ptLast.setX(-1);
        measure_.bXor = false;
        return;
    }
    if (!pictureDrawn_ || measure_.ptLast.x() < 0) return;
    const uint32_t colour = viewParam_.settings.cursorColor;
    measure_.colour = Orlo::ColourFromRef(colour);
    CMeasureHost host(*this);
    Orlo::DrawMeasureLine(measure_, &screen, host, nullptr, true);
}

}  // namespace Trevan
