/*
 * Draws lines, markers, labels, images and annotations through an abstract graphics back end. It
 * holds a current line, marker, text and bitmap object, which the style methods set up and the
 * drawing methods then use, so a style must be chosen before the call it should affect. Positions
 * are read in metres; where a figure has a fixed size on the device, such as a handle or text box,
 * the layout is done in device coordinates by way of the DataToDevice matrix. Annotations build on
 * the text box, which builds on the plain box.
 */
#include "drawing/codl/codl_composite.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "utils/core/geometry/position.h"

namespace Orlo::CODL {

namespace {
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;
using Orlo::Gdc::IGdc;
using Point = Orlo::Position<double>;
}  // namespace

// The back end must not be null, since it is used at once. The body works through gdc_ because the
// parameter has been moved from and is empty.
CODLComposite::CODLComposite(std::shared_ptr<Orlo::Gdc::IGdc> gdc) : gdc_(std::move(gdc)) {
    marker_ = gdc_->CreateMarkerStyle();
    line_ = gdc_->CreateLineStyle();
    text_ = gdc_->CreateText();
    bitmap_ = gdc_->CreateBitmap();
}

// Restyles the current line, marker and text objects in place; the bitmap has no part in a line
// style.
void CODLComposite::SetDrawStyle(const Orlo::DB::SLineSettings& settings) {
    gdc_->SetStyle(line_, settings);
    gdc_->SetStyle(marker_, settings);
    gdc_->SetStyle(text_, settings);
}

// Changes the style stored under the id and leaves the choice of current objects alone;
// ChooseDrawStyleByID is what switches to it.
void CODLComposite::SetDrawStyle(const Orlo::DB::SLineSettings& settings, const int& id) {
    gdc_->SetStyle(id, settings);
}

// Replaces all four current objects. The bitmap may become null here, so the image methods test it
// before use.
void CODLComposite::ChooseDrawStyleByID(int id) {
    line_ = gdc_->GetLineStyle(id);
    marker_ = gdc_->GetMarkerStyle(id);
    text_ = gdc_->GetTextStyle(id);
    bitmap_ = gdc_->GetBitmap(id);
}

void CODLComposite::SetBitmap(const char* file, int id) {
    bitmap_ = gdc_->GetBitmap(id);
    // A back end without bitmaps hands out none; there is nothing to load then.
    if (bitmap_) bitmap_->LoadBitmapA(file ? file : "", -1);
}

// Maps percent to a fraction, so 25 becomes 0.25. A value outside 0 to 100 is ignored, not
// clamped, and the earlier opacity stays.
void CODLComposite::SetOpacity(int percent) {
    if (percent < 0 || percent > 100) return;
    const float opacity = static_cast<float>(percent) / 100.0f;
    gdc_->SetOpacity(std::shared_ptr<Orlo::Gdc::IGdcDrawable>(line_), opacity);
    gdc_->SetOpacity(std::shared_ptr<Orlo::Gdc::IGdcDrawable>(marker_), opacity);
    gdc_->SetOpacity(std::shared_ptr<Orlo::Gdc::IGdcDrawable>(text_), opacity);
    gdc_->SetOpacity(std::shared_ptr<Orlo::Gdc::IGdcDrawable>(bitmap_), opacity);
}

void CODLComposite::SetOpacity(int percent, int id) {
    if (percent < 0 || percent > 100) return;
    gdc_->SetOpacity(id, static_cast<float>(percent) / 100.0f);
}

void CODLComposite::PlotPolyLine(Orlo::PathIterator begin, Orlo::PathIterator end, bool arrow, bool, bool,
                                 bool markers) {
    // The iterators are copied, not moved, because the marker pass below walks the same path
    // again.
    gdc_->Draw(*line_, begin, end);
    if (markers) gdc_->Draw(*marker_, begin, end);
    // The arrow head is given no position, so it has to follow the line it belongs to.
    if (arrow) line_->DrawArrowHead(8);
}

void CODLComposite::PlotPolyLineP(Orlo::PositionIterator begin, Orlo::PositionIterator end, bool arrow) {
    gdc_->Draw(*line_, std::move(begin), std::move(end));
    if (arrow) line_->DrawArrowHead(8);
}

void CODLComposite::DrawPointObservations(Orlo::PathIterator begin, Orlo::PathIterator end) {
    gdc_->Draw(*marker_, std::move(begin), std::move(end));
}

// Draws a marker with its label set off to one side. The marker goes first because the label is
// placed from the draw point the marker reports afterwards.
void CODLComposite::DrawFIDObservation(const char* label, const Orlo::IPosition& p, bool filled) {
    text_->Text(label);
    gdc_->Draw(*marker_, p);
    float x = 0, y = 0, z = 0, w = 0, h = 0;
    marker_->GetCurrentDrawPoint(x, y, z);
    text_->TextBound(w, h);
    // The label centre is moved from the marker by the marker's size plus half the text's extent.
    // With a marker 8 high and text 12 high, the centre lies at y - 14. On a rotated display the
    // shift runs along x and uses the widths.
    if (gdc_->IsRotated())
        text_->Draw(x - static_cast<float>(marker_->SizeX()) - 0.5f * w, y, false, filled);
    else
        text_->Draw(x, y - static_cast<float>(marker_->SizeY()) - 0.5f * h, false, filled);
}

void CODLComposite::PlotMarker(const Orlo::IPosition& p, bool selected, bool handle) {
    gdc_->Draw(*marker_, p);
    if (handle) PlotHandle(p, selected);
}

void CODLComposite::DrawTextA(const char* text, const Orlo::IPosition& p) {
    text_->Text(text);
    gdc_->Draw(*text_, p);
}

void CODLComposite::DrawImage(const char* file, const Orlo::IPosition& p) {
    if (!bitmap_) return;
    bitmap_->LoadBitmapA(file ? file : "", -1);
    gdc_->Draw(*bitmap_, p);
}

void CODLComposite::DrawImage(const char* file, const Orlo::IPosition& c1, const Orlo::IPosition& c2) {
    if (!bitmap_) return;
    bitmap_->LoadBitmapA(file ? file : "", -1);
    // A negative depth tells the bitmap to take the first point as a corner and stretch to the second.
    const std::vector<Point> corners{Point(c1.X(kMetre), c1.Y(kMetre), -1.0, kMetre),
                                     Point(c2.X(kMetre), c2.Y(kMetre), -1.0, kMetre)};
    gdc_->Draw(*bitmap_, Orlo::PathIterator(corners.cbegin()), Orlo::PathIterator(corners.cend()));
}

// Frames the marker with four corner brackets of two short strokes each. The unnamed flag is
// ignored, so selected and unselected handles look the same.
void CODLComposite::PlotHandle(const Orlo::IPosition& p, bool) const {
    // The line object is shared with other drawing calls, so its weight and stroke style are saved
    // here and restored at the end.
    const float weight = line_->Weight();
    const Orlo::Gdc::EStrokeStyle style = line_->StrokeStyle();
    line_->Weight(1.0f);
    line_->StrokeStyle(Orlo::Gdc::StrokeSolid);
    // The frame stands 2 units clear of the marker. A marker 20 wide gives hx = 10 + 2 = 12 and a
    // stroke length of 6; strokes are never shorter than 2.
    const double hx = marker_->SizeX() * 0.5 + 2.0, hy = marker_->SizeY() * 0.5 + 2.0;
    const auto& m = gdc_->GetMatrix(IGdc::DataToDevice);
    const double px = p.X(kMetre), py = p.Y(kMetre), z = p.Z(kMetre);
    const double X = m.X(px, py), Y = m.Y(px, py);
    const double rx = std::max(2.0, std::floor(hx * 0.5)), ry = std::max(2.0, std::floor(hy * 0.5));
    const double L = X - hx, R = X + hx, T = Y - hy, B = Y + hy;
    line_->DrawLine(L, T, z, L, T + ry, z);
    line_->DrawLine(L, T, z, L + rx, T, z);
    line_->DrawLine(R, T, z, R - rx, T, z);
    line_->DrawLine(R, T, z, R, T + ry, z);
    line_->DrawLine(R, B, z, R - rx, B, z);
    line_->DrawLine(R, B, z, R, B - ry, z);
    line_->DrawLine(L, B, z, L, B - ry, z);
    line_->DrawLine(L, B, z, L + rx, B, z);
    line_->StrokeStyle(style);
    line_->Weight(weight);
}

// Accepts any two opposite corners, as the minimum and maximum are sorted out first. The first
// point is repeated at the end to close the outline.
void CODLComposite::DrawBox(const Orlo::IPosition& a, const Orlo::IPosition& b, bool fill) {
    const double xmin = std::min(a.X(kMetre), b.X(kMetre)), xmax = std::max(a.X(kMetre), b.X(kMetre));
    const double ymin = std::min(a.Y(kMetre), b.Y(kMetre)), ymax = std::max(a.Y(kMetre), b.Y(kMetre));
    // A NaN depth on the first corner asks a back end that can to fill the figure as well.
    const double z0 = fill ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    const std::vector<Point> corners{Point(xmin, ymin, z0, kMetre), Point(xmax, ymin, 0, kMetre),
                                     Point(xmax, ymax, 0, kMetre), Point(xmin, ymax, 0, kMetre),
                                     Point(xmin, ymin, 0, kMetre)};
    gdc_->Draw(*line_, Orlo::PathIterator(corners.cbegin()), Orlo::PathIterator(corners.cend()));
}

// Draws text in a filled box that touches p with the middle of one edge. Seen from p in device
// coordinates, the box lies towards greater x for side 0, greater y for 1, smaller x for 2 and
// smaller y for 3. Other values draw nothing.
void CODLComposite::DrawTxtBox(const char* text, const Orlo::IPosition& p, int side) {
    // Half the line weight plus 2 keeps the text clear of the border; a weight of 2 gives a margin
    // of 3.
    const double margin = static_cast<double>(line_->Weight() * 0.5f + 2.0f);
    text_->Text(text);
    float wf = 0, hf = 0;
    text_->TextBound(wf, hf);
    const double w = wf, h = hf, m = margin;
    if (side < 0 || side > 3) return;
    const auto& toDevice = gdc_->GetMatrix(IGdc::DataToDevice);
    Orlo::Gdc::CGdcTransformMatrix inv;
    toDevice.GetInverseMatrix(inv);
    const double px = p.X(kMetre), py = p.Y(kMetre);
    const double X = toDevice.X(px, py), Y = toDevice.Y(px, py);
    double ax = 0, ay = 0, bx = 0, by = 0;
    switch (side) {
        case 0:
            // The touching edge takes its coordinate straight from p, which spares it the rounding
            // of a trip through the matrix. With p at device (100, 50), margin 3 and text of 40 by
            // 10, the box spans x from 100 to 146 and y from 42 to 58.
            ax = px;
            ay = inv.Y(0, Y - m - h / 2);
            inv.XY(X + 2 * m + w, Y + m + h / 2, bx, by);
            break;
        case 1:
            ax = inv.X(X - m - w / 2, 0);
            ay = py;
            inv.XY(X + m + w / 2, Y + 2 * m + h, bx, by);
            break;
        case 2:
            inv.XY(X - 2 * m - w, Y - m - h / 2, ax, ay);
            bx = px;
            by = inv.Y(0, Y + m + h / 2);
            break;
        default:
            inv.XY(X - m - w / 2, Y - 2 * m - h, ax, ay);
            bx = inv.X(X + m + w / 2, 0);
            by = py;
            break;
    }
    double cx = std::min(ax, bx) + std::fabs(bx - ax) / 2, cy = ay + (by - ay) / 2;
    // Corners and centre have their axes exchanged for a rotated display, and all three must be
    // swapped together or the text would leave its box.
    if (gdc_->IsRotated()) {
        std::swap(ax, ay);
        std::swap(bx, by);
        std::swap(cx, cy);
    }
    // The box is filled, so it must be drawn before the text or it would cover it.
    DrawBox(Point(ax, ay, 0, kMetre), Point(bx, by, 0, kMetre), true);
    gdc_->Draw(*text_, Point(cx, cy, 0, kMetre));
}

// Draws a leader line with a marker at its start and a text box at its end, placed so that the box
// continues in the direction of the line.
void CODLComposite::DrawAnnotation(const char* text, const Orlo::IPosition& from, const Orlo::IPosition& to) {
    line_->BeginDraw();
    gdc_->Draw(*line_, from);
    gdc_->Draw(*line_, to);
    line_->EndDraw();
    gdc_->Draw(*marker_, from);
    double x1 = from.X(kMetre), y1 = from.Y(kMetre), x2 = to.X(kMetre), y2 = to.Y(kMetre);
    if (gdc_->IsRotated()) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    const auto& m = gdc_->GetMatrix(IGdc::DataToDevice);
    // Lengths are compared on the device because the two axes may be scaled differently, and the
    // longer one on screen decides. With dU = 10 and dV = 30 and y increasing, side 1 is chosen.
    // Equal lengths count as vertical if y differs, and a line of no length keeps side 0.
    const double dU = std::fabs(m.X(x2, y2) - m.X(x1, y1)), dV = std::fabs(m.Y(x2, y2) - m.Y(x1, y1));
    int side = 0;
    if (y2 < y1 && dU <= dV)
        side = 3;
    else if (y2 > y1 && dV >= dU)
        side = 1;
    else if (x2 < x1 && dU > dV)
        side = 2;
    DrawTxtBox(text, Point(x2, y2, 0, kMetre), side);
}

// The text argument is not used: the size is that of the string the text object holds at the time
// of the call.
void CODLComposite::GetTextRect(const char*, const Orlo::IPosition& anchor, const Orlo::IPosition& pointer,
                                Orlo::SDRect& r) {
    float w = 0, h = 0;
    text_->TextBound(w, h);
    r = Orlo::SDRect{0, 0, w, h};
    AttachRectToPointer(anchor, pointer, r);
}

// Moves the rectangle so that the middle of one edge lies on the pointer; only its size is taken
// from the values passed in. With the anchor at (0, 0), the pointer at (10, 2) and a size of 4 by
// 2, it spans x from 10 to 14 and y from 1 to 3.
void CODLComposite::AttachRectToPointer(const Orlo::IPosition& anchor, const Orlo::IPosition& pointer,
                                        Orlo::SDRect& r) {
    const double px = pointer.X(kMetre), py = pointer.Y(kMetre);
    const double dx = px - anchor.X(kMetre), dy = py - anchor.Y(kMetre);
    const double w = std::fabs(r.x2 - r.x1), h = std::fabs(r.y2 - r.y1);
    if (dy > std::fabs(dx)) {
        r.x1 = px - w / 2;
        r.y1 = py - h;
    } else if (dx > 0 && dx >= std::fabs(dy)) {
        r.x1 = px;
        r.y1 = py - h / 2;
    } else if (dy < 0 && std::fabs(dx) < std::fabs(dy)) {
        r.x1 = px - w / 2;
        r.y1 = py;
    } else {
        // Takes what remains: a pointer mainly towards smaller x, the diagonals on that side, and
        // a pointer exactly on the anchor.
        r.x1 = px - w;
        r.y1 = py - h / 2;
    }
    r.x2 = r.x1 + w;
    r.y2 = r.y1 + h;
}

}  // namespace Orlo::CODL
