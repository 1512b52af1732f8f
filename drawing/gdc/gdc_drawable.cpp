/*
 * Carries the paint-free half of the drawables. A line or marker point goes through the matrix
 * into device coordinates, reaches a back end's virtual paint call, and is then remembered as the
 * previous point and collected into the resource's extent. Texts and bitmaps depart from that path
 * in what they record. BeginDraw separates runs by dropping the previous point, so it belongs
 * before the first point of each line.
 */
#include "drawing/gdc/gdc_drawable.h"

#include <cmath>

#include "drawing/gdc/gdc.h"
#include "utils/core/geometry/position.h"

namespace Orlo::Gdc {

namespace {
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;
}

// ---- IGdcDrawable -------------------------------------------------------------------------------------

void SGdcExtent::Collect(const IGdcDrawable::DPoint& p) {
    // The first point seeds both corners, NaN included: after (NaN, 2, 0) and (5, 3, 0), min.x and
    // max.x are still NaN while max.y is 3.
    if (reset) {
        min = max = p;
        reset = false;
        return;
    }
    // Comparisons with NaN are false, so a NaN component never replaces a stored value.
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
}

IGdcDrawable::DPoint::DPoint(const Orlo::IPosition& p) : x(p.X(kMetre)), y(p.Y(kMetre)), z(p.Z(kMetre)) {}

IGdcDrawable::IGdcDrawable(IGdcResource& resource) : IGdcObject(resource) {}
IGdcDrawable::~IGdcDrawable() = default;

void IGdcDrawable::GetCurrentDrawPoint(Orlo::IPosition& p) const {
    if (hasPrevious_) {
        p.X(previous_.x, kMetre);
        p.Y(previous_.y, kMetre);
        p.Z(previous_.z, kMetre);
    }
}

void IGdcDrawable::GetCurrentDrawPoint(float& x, float& y, float& z) const {
    if (hasPrevious_) {
        x = static_cast<float>(previous_.x);
        y = static_cast<float>(previous_.y);
        z = static_cast<float>(previous_.z);
    }
}

void IGdcDrawable::Draw(const CGdcTransformMatrix&, double x, double y, double z) {
    const DPoint p(x, y, z);
    Remember(p);
    MinMax(p);
}

void IGdcDrawable::Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) {
    // The qualified name runs this class's own body; an unqualified call would dispatch to the
    // derived override.
    IGdcDrawable::Draw(m, p.X(kMetre), p.Y(kMetre), p.Z(kMetre));
}

void IGdcDrawable::BeginDraw() {
    // Only the flag drops; previous_ keeps its old coordinates, so check HasPreviousPoint before
    // reading PreviousPoint.
    hasPrevious_ = false;
}
void IGdcDrawable::EndDraw() {}
void IGdcDrawable::ClearPreviousPt() {
    hasPrevious_ = false;
}
void IGdcDrawable::Opacity(const float opacity) {
    opacity_ = opacity;
}

void IGdcDrawable::MinMax(const DPoint& p) {
    Resource().DrawExtent().Collect(p);
}

// ---- IGdcLine -----------------------------------------------------------------------------------------

IGdcLine::IGdcLine(IGdcResource& resource) : IGdcDrawable(resource) {}

void IGdcLine::Draw(const CGdcTransformMatrix& m, double x, double y, double z) {
    const DPoint p(m.X(x, y), m.Y(x, y), z);
    // The segment must be drawn before Remember overwrites its start. Three points in one run
    // therefore give two segments.
    if (hasPrevious_) DrawLine(previous_.x, previous_.y, previous_.z, p.x, p.y, p.z);
    Remember(p);
    MinMax(p);
}

void IGdcLine::Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& pos) {
    const double x = pos.X(kMetre), y = pos.Y(kMetre);
    const DPoint p(m.X(x, y), m.Y(x, y), pos.Z(kMetre));
    if (hasPrevious_) {
        // Both ends are already device coordinates; metres serve only as the carrier unit,
        // matching the unit DPoint reads back.
        const Orlo::Position<double> from(previous_.x, previous_.y, previous_.z, kMetre);
        const Orlo::Position<double> to(p.x, p.y, p.z, kMetre);
        DrawLine(from, to);
    }
    Remember(p);
    MinMax(p);
}

void IGdcLine::DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count) {
    // The previous point is not reset first, so an array continues a run that is already open.
    for (std::size_t i = 0; i < count; ++i) Draw(m, points[i].x, points[i].y, points[i].z);
}

void IGdcLine::DrawPoints(const CGdcTransformMatrix& m, const DPoint* points, std::size_t count,
                          GdcKeptRun& /*kept*/) {
    DrawPoints(m, points, count);
}

IGdcKeptRun::~IGdcKeptRun() = default;

void IGdcLine::BeginDraw() {
    hasPrevious_ = false;
}
void IGdcLine::EndDraw() {}

void IGdcLine::ClearPreviousPt() {
    hasPrevious_ = false;
    lastStrokeValid_ = false;
}

void IGdcLine::Opacity(const float opacity) {
    opacity_ = opacity;
    alpha_ = opacity;
}

void IGdcLine::Color(const float red, const float green, const float blue, const float alpha) {
    red_ = red;
    green_ = green;
    blue_ = blue;
    // Going through the virtual Opacity keeps opacity_ and alpha_ equal and lets a derived
    // override see the change.
    Opacity(alpha);
}

void IGdcLine::StrokeStyle(EStrokeStyle style) {
    strokeStyle_ = style;
}

void IGdcLine::DrawLine(const Orlo::IPosition& p1, const Orlo::IPosition& p2) {
    strokeP1_ = DPoint(p1);
    strokeP2_ = DPoint(p2);
}

void IGdcLine::DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) {
    // DrawArrowHead takes its direction and tip from these two points, so an override has to call
    // this body to keep them current.
    strokeP1_ = DPoint(x1, y1, z1);
    strokeP2_ = DPoint(x2, y2, z2);
}

// Builds the triangle from the last stroke, pointing at its end. For a stroke from (0, 0) to (10,
// 0) and a size worth 4 device units, (dx, dy) becomes (-4, 0), the base centre is (6, 0) and the
// corners are (6, 2) and (6, -2).
void IGdcLine::DrawArrowHead(const int size) {
    const DPoint p1 = strokeP1_, p2 = strokeP2_;
    double dx = p1.x - p2.x, dy = p1.y - p2.y;
    // Leaving before BeginDraw means a stroke that cannot be scaled disturbs no run.
    if (!SetVectorMagnitude(dx, dy, size)) return;
    const double bx = p2.x + dx, by = p2.y + dy;
    const DPoint a(bx + 0.5 * dy, by - 0.5 * dx, 0), c(bx - 0.5 * dy, by + 0.5 * dx, 0);
    // The head is a run of its own, so the line's run has to be ended first. Its segments bypass
    // Draw: they are not transformed again and do not enter the extent.
    BeginDraw();
    DrawLine(a.x, a.y, a.z, c.x, c.y, c.z);
    DrawLine(c.x, c.y, c.z, p2.x, p2.y, p2.z);
    DrawLine(p2.x, p2.y, p2.z, a.x, a.y, a.z);
    EndDraw();
    // The three sides overwrote the recorded stroke; putting it back lets a later call find the
    // line's direction again.
    strokeP1_ = p1;
    strokeP2_ = p2;
}

// ---- IGdcMarker ---------------------------------------------------------------------------------------

IGdcMarker::IGdcMarker(IGdcResource& resource) : IGdcDrawable(resource) {}

void IGdcMarker::Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& pos) {
    const double x = pos.X(kMetre), y = pos.Y(kMetre);
    const DPoint p(m.X(x, y), m.Y(x, y), pos.Z(kMetre));
    // Unlike a line, a marker paints at the first point too, since it needs no previous one.
    DrawMarker(Orlo::Position<double>(p.x, p.y, p.z, kMetre));
    Remember(p);
    MinMax(p);
}

void IGdcMarker::Draw(const CGdcTransformMatrix& m, double x, double y, double z) {
    // Wrapping the numbers sends both overloads through the position form of DrawMarker.
    Draw(m, Orlo::Position<double>(x, y, z, kMetre));
}

void IGdcMarker::FillColor(const float red, const float green, const float blue) {
    fill_[0] = red;
    fill_[1] = green;
    fill_[2] = blue;
}

void IGdcMarker::BorderColor(const float red, const float green, const float blue) {
    border_[0] = red;
    border_[1] = green;
    border_[2] = blue;
}

void IGdcMarker::MarkerStyle(Orlo::DB::EMarkerShape shape) {
    shape_ = shape;
}

void IGdcMarker::Size(int x, int y) {
    // The fields are written directly, so overrides of SizeX and SizeY are not called from here.
    sizeX_ = x;
    sizeY_ = y;
}

// ---- IGdcText -----------------------------------------------------------------------------------------

IGdcText::IGdcText(IGdcResource& resource, const char* text, float size)
    : IGdcDrawable(resource), size_(size), text_(text ? text : "") {}

void IGdcText::Draw(const CGdcTransformMatrix& m, double x, double y, double z) {
    const DPoint p(m.X(x, y), m.Y(x, y), z);
    Draw(p.x, p.y, false, false);
    // Only the coordinates are stored: hasPrevious_ stays as it was, and the extent does not learn
    // of the text.
    previous_ = p;
}

void IGdcText::Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) {
    IGdcText::Draw(m, p.X(kMetre), p.Y(kMetre), p.Z(kMetre));
}

void IGdcText::Size(const float size) {
    // NaN fails this comparison as well and leaves the old size.
    if (size > 0) size_ = size;
}

void IGdcText::Text(const char* text) {
    // A std::string must not be assigned from a null pointer. Pointers obtained earlier from
    // Text() may be invalid after this.
    text_ = text ? text : "";
}

void IGdcText::TextColor(float red, float green, float blue) {
    textColor_[0] = red;
    textColor_[1] = green;
    textColor_[2] = blue;
}

void IGdcText::BorderColor(float red, float green, float blue) {
    border_[0] = red;
    border_[1] = green;
    border_[2] = blue;
}

void IGdcText::FillColor(float red, float green, float blue) {
    fill_[0] = red;
    fill_[1] = green;
    fill_[2] = blue;
}

// ---- IGdcBitmap ---------------------------------------------------------------------------------------

IGdcBitmap::IGdcBitmap(IGdcResource& resource) : IGdcDrawable(resource) {}

void IGdcBitmap::Draw(const CGdcTransformMatrix& m, double x, double y, double z) {
    // The point passes through bitmapToData_ first and m second; swapping the factors would change
    // the placement.
    const CGdcTransformMatrix toDevice = Multiply(m, bitmapToData_);
    // Single precision rounds large coordinates: 16777217 becomes 16777216.
    const float X = static_cast<float>(toDevice.X(x, y));
    const float Y = static_cast<float>(toDevice.Y(x, y));
    DrawBitmap(X, Y, z);
    const DPoint p(x, y, z);
    Remember(p);
    MinMax(p);
}

void IGdcBitmap::Draw(const CGdcTransformMatrix& m, const Orlo::IPosition& p) {
    Draw(m, p.X(kMetre), p.Y(kMetre), p.Z(kMetre));
}

void IGdcBitmap::BitmapToDataRelationship(const CGdcTransformMatrix m) {
    bitmapToData_ = m;
    // The flag is read only here, so a later FlipRows takes effect at the next call. The row's
    // offset is kept: with a y factor of 2 and an offset of 10, y = 3 maps to 4 instead of 16.
    // BitmapToData returns the negated row, and passing that back in would negate it again.
    if (flipRows_) {
        bitmapToData_(1, 0) = -bitmapToData_(1, 0);
        bitmapToData_(1, 1) = -bitmapToData_(1, 1);
    }
}

void IGdcBitmap::GetBmpToDeviceMatrix(CGdcTransformMatrix& out,
                                      const CGdcTransformMatrix& dataToDevice) const {
    // Any row flip is already part of the stored matrix, so callers must not apply it again.
    out = Multiply(dataToDevice, bitmapToData_);
}

}  // namespace Orlo::Gdc
