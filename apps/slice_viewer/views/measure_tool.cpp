/*
 * Keeps a measuring line in two forms, pixels for painting and world coordinates for its length.
 * An update without dragging puts both ends at the pointer, and later ones with dragging move only
 * the end. Each update that is not abandoned sets the status text and requests a repaint; painting
 * then uses the stored pixels alone.
 */
#include "apps/slice_viewer/views/measure_tool.h"

#include <QPainter>
#include <cmath>
#include "utils/core/units/number_text.h"

#include "apps/slice_viewer/views/drn_view.h"

namespace Orlo::Kordel {

namespace {

constexpr const char* kCopyHint = "Copy coordinates with F8/Shift-F8 ->";

}  // namespace

double PlanarDistance(double x1, double x0, double y1, double y0) {
    if (x1 == x0) return std::fabs(y1 - y0);
    if (y1 == y0) return std::fabs(x1 - x0);
    const double dx = x1 - x0, dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}

std::string CMeasureTool::Update(CDRNView& view, QPoint point, bool dragging) {
    CDRNDoc* document = view.GetDocument();
    const Enum<UNIT_TYPE> unit = document ? Enum<UNIT_TYPE>(document->GetViewSettings().displayUnit)
                                          : Enum<UNIT_TYPE>(UNIT_TYPE::METER);
    // Stored before the area test, so a point outside still counts as the last one, and a negative
    // x there makes HasLine false.
    last_ = point;
    const CCursor* cursor = view.Cursor();
    if (cursor && cursor->IsInArea(point)) {
        const S2DMeasure world = cursor->PixelToWorld(point);
        currentX_ = world.x;
        currentY_ = world.y;
        currentPoint_ = point;
        if (!dragging) {
            startPoint_ = point;
            startX_ = world.x;
            startY_ = world.y;
            startUnit_ = unit;
        }
    } else if (point.x() < 0) {
        return {};
    }
    // The display unit may change after the start was set. The start is converted once and its
    // unit updated with it, so both ends are compared in the same unit.
    if (startUnit_ != unit) {
        startX_ = CMeasure::ConvertTo(startX_, startUnit_, unit);
        startY_ = CMeasure::ConvertTo(startY_, startUnit_, unit);
        startUnit_ = unit;
    }
    std::string text = kCopyHint;
    // From (0, 0) to (3, 4) this shows 5.00 in metres, or 5.0 when the unit is feet.
    if (dragging && (currentX_ != startX_ || currentY_ != startY_)) {
        const double d = PlanarDistance(currentX_, startX_, currentY_, startY_);
        const int decimals = unit == UNIT_TYPE::FOOT ? 1 : 2;
        text = "Distance=" + NumberText::Fixed(d, decimals) + " " + CMeasure::UnitToString(unit);
    }
    view.SetStatusText(0, text);
    view.update();
    return text;
}

void CMeasureTool::Draw(QPainter& painter) const {
    painter.save();
    // Exclusive-or with white inverts a pixel, and a second pass restores it, so painting the line
    // twice over the same picture would remove it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(startPoint_, currentPoint_);
    painter.drawEllipse(startPoint_, 5, 5);
    painter.drawEllipse(currentPoint_, 5, 5);
    painter.restore();
}

}  // namespace Orlo::Kordel
