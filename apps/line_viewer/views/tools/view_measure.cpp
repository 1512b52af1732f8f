/*
 * Lets the user drag a measuring line over the section. Press starts the line, Move extends it and
 * Release ends the drag but leaves the line, which Paint draws again at each repaint until Drop or
 * another tool removes it. The state lies in line_: a negative ptLast.x means no line, and bXor is
 * set while a drag runs. The shared measuring code reaches the view through a host made for each
 * call.
 */
#include "apps/line_viewer/views/tools/view_measure.h"

#include <QPainter>
#include <cmath>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/interp/interp_handler.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/paint/colour_ref.h"

namespace Trevan {

/// What the measuring line asks of the view: the data area, the values at a pixel and the status pane.
class CViewMeasure::CHost final : public Orlo::IMeasureHost {
public:
    // Holds a reference to the measuring tool, so a host must not outlive it; here each one lives
    // on the stack for a single call.
    explicit CHost(const CViewMeasure& measure) : measure_(measure) {}
    bool IsInImage(QPoint pixel) const override { return measure_.v_.ImageRect().contains(pixel); }
    QPointF DataPosition(QPoint pixel) const override { return measure_.DataPosition(pixel); }
    Orlo::Enum<Orlo::UNIT_TYPE> DisplayUnit() const override {
        return measure_.v_.Settings().settings.unitOfMeasure;
    }
    void ShowMessage(const QString& text) override { measure_.v_.SetPane(0, text.toStdString()); }

private:
    const CViewMeasure& measure_;
};

CViewMeasure::CViewMeasure(CGprTrevan& view) : v_(view) {
    // No line until the first drag.
    line_.ptLast.setX(-1);
}

QPointF CViewMeasure::DataPosition(QPoint pixel) const {
    // The same position and depth the read-out shows for the pixel, so the length agrees with them.
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = v_.Settings().settings.unitOfMeasure;
    const CCursor& cursor = v_.Cursor();
    const Orlo::Enum<Orlo::UNIT_TYPE> across = cursor.Area().position.units;
    double position = cursor.PositionAt(pixel.x());
    // The cursor's area may carry another unit than the display; converting here gives both
    // coordinates the same unit, without which a length would mix scales.
    if (across != unit) position = Orlo::SMeasure(position, across)(unit);
    double depth =
        v_.Conversions().Time2Depth(cursor.TimeAt(pixel.y()), 0, true, v_.Settings().processing.applyTopo);
    // A depth that is infinite or not a number would spoil the length, so it counts as the
    // surface.
    if (!std::isfinite(depth)) depth = 0;
    return {position, Orlo::SMeasure(depth, Orlo::UNIT_TYPE::METER)(unit)};
}

// Calibration takes the left button for its own curve, so the two tools exclude each other.
bool CViewMeasure::CanMeasure() const {
    const SHDHeader* header = v_.Document().RawLine().GetHDFile().GetHeader();
    if (header && (header->cmpVelocityAnalysis || header->cmpSurvey)) return false;
    return v_.Calibration().mode != 1;
}

void CViewMeasure::Toggle() {
    // An interpretation tool is put away first in both directions, so it does not compete for the
    // same clicks.
    if (CInterpViewLink* link = v_.InterpLink()) link->Handler().SetToolType(EDIT_NONE, true);
    if (v_.ViewMode() == VIEW_MODE_MEASURE) {
        v_.SetViewMode(VIEW_MODE_NONE);
        v_.UpdateCursor();
        Drop();
        emit v_.Hint(&v_, HINT_MEASURE_STARTED);
        v_.SetPane(0, std::string());
    } else {
        v_.SetViewMode(VIEW_MODE_MEASURE);
        v_.UpdateCursor();
    }
    v_.viewport()->update();
}

// Returning early when there is no line saves a repaint.
void CViewMeasure::Drop() {
    if (line_.ptLast.x() < 0) return;
    line_.ptLast.setX(-1);
    line_.bXor = false;
    v_.viewport()->update();
}

void CViewMeasure::Press(QPoint point) {
    Drop();
    // Sent before the new line begins, so a view that drops its line on this hint cannot lose the
    // new one.
    emit v_.Hint(&v_, HINT_MEASURE_STARTED);
    Orlo::ClearMeasureLine(line_);
    line_.bXor = true;
    CHost host(*this);
    // With no painter this call records the start of the line; the painting follows in Paint.
    Orlo::DrawMeasureLine(line_, nullptr, host, &point, false);
    v_.viewport()->update();
}

bool CViewMeasure::Move(QPoint point, bool held) {
    if (!line_.bXor) return false;
    if (!held) {
        // The button went up where this view did not hear it.
        Release();
        return false;
    }
    // A move within the same pixel changes nothing, so it costs no repaint, yet still counts as
    // dragging.
    if (point != line_.ptLast) {
        CHost host(*this);
        Orlo::DrawMeasureLine(line_, nullptr, host, &point, true);
        v_.viewport()->update();
    }
    return true;
}

// Clears the drag flag but not ptLast, so the finished line stays visible.
void CViewMeasure::Release() {
    line_.bXor = false;
    v_.viewport()->update();
}

void CViewMeasure::Paint(QPainter& screen) {
    // A line belongs to the tool: once another tool is chosen it is gone.
    if (v_.ViewMode() != VIEW_MODE_MEASURE) {
        line_.ptLast.setX(-1);
        line_.bXor = false;
        return;
    }
    if (!v_.PictureDrawn() || line_.ptLast.x() < 0) return;
    line_.colour = Orlo::ColourFromRef(v_.Settings().settings.cursorColor);
    CHost host(*this);
    // No pointer position is passed: the stored line is painted as the last Press or Move left it.
    Orlo::DrawMeasureLine(line_, &screen, host, nullptr, true);
}

}  // namespace Trevan
