/*
 * Takes points from data coordinates to the device and passes them to drawables, and keeps the
 * drawables that are registered by style id. A context holds a chain of matrices, data to project
 * to view to device; each relationship setter replaces its link and calls MatrixCalc, which
 * derives the combined matrix that the Draw methods use. Style calls go through the context to its
 * resource, which makes a drawable the first time an id is asked for and hands out the same one
 * afterwards. Copies of a context share their matrices, and copies of a resource share their
 * drawables.
 */
#include "drawing/gdc/gdc.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <utility>

#include "utils/core/geometry/position.h"
#include "utils/core/units/numeric.h"
#include "utils/files/orlo_log.h"

namespace Orlo {

namespace {
// Gives the stored relationship a value before a caller sets one: DataToProjectRelationship
// compares against it and ScaleData applies it again.
Orlo::Transform::CCoordinateRelationship InitialRelationship() {
    return Orlo::Transform::CCoordinateRelationship(
        Orlo::S2DPoint(0, 0), Orlo::S2DPoint(0, 0), Orlo::S2DPoint(10, 10), Orlo::S2DPoint(10, 10), 0.0,
        static_cast<Orlo::Transform::CCoordinateRelationship::EType>(4));
}
}  // namespace

SGdcMatrixMemberData::SGdcMatrixMemberData() : relationship(InitialRelationship()) {}

}  // namespace Orlo

namespace Orlo::Gdc {

namespace {
constexpr double kMachineEpsilon = 2.220446049250313e-16;
// Positions are read in this unit before the matrix is applied, so relationships on the data side
// have to be in metres too.
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;
}  // namespace

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128 / 255 = 0.502 and blue 1. The top byte
// is ignored here; the line style reads it as alpha on its own.
void ColourBytes(uint32_t colour, float& red, float& green, float& blue) {
    red = static_cast<float>(colour & 0xFF) / 255.0f;
    green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    blue = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

// ---- IGdc ---------------------------------------------------------------------------------------------

IGdc::IGdc(IGdcResource& resource) : IGdcObject(resource), data_(std::make_shared<SGdcMatrixMemberData>()) {
    data_->x_scale = 1.0;
    data_->y_scale = 1.0;
    IGdc::MatrixCalc();
}

// The matrices, relationship and scales stay shared with the original, while view, device and
// rotation are the copy's own. A relationship set through one context therefore shows in the
// other, and the last one to run MatrixCalc determines the shared device matrix from its own
// rectangles.
IGdc::IGdc(const IGdc& other)
    : IGdcObject(other),
      data_(other.data_),
      view_(other.view_),
      device_(other.device_),
      rotated_(other.rotated_) {}

IGdc::~IGdc() = default;

// Rebuilds the derived matrices from DataToProject, ProjectToView and the two rectangles. Products
// read from right to left, so data goes through the project first. ViewToProject is not derived
// here; whoever changes ProjectToView has to store both.
void IGdc::MatrixCalc() {
    auto& m = data_->matrices;
    m[DataToView] = Multiply(m[ProjectToView], m[DataToProject]);
    m[DataToView].GetInverseMatrix(m[ViewToData]);
    CGdcTransformMatrix v2d;
    // A straight line per axis that takes x1 to x1 and x2 to x2. A view from 100 to 0 on a device
    // from 0 to 200 gives factor -2 and offset 0 - 100 x -2 = 200. The view must not have a zero
    // width or height, which ViewToDeviceRelationship checks before storing it.
    v2d(0, 0) = (device_.x2 - device_.x1) / (view_.x2 - view_.x1);
    v2d(0, 2) = device_.x1 - view_.x1 * v2d(0, 0);
    v2d(1, 1) = (device_.y2 - device_.y1) / (view_.y2 - view_.y1);
    v2d(1, 2) = device_.y1 - view_.y1 * v2d(1, 1);
    m[ViewToDevice] = v2d;
    m[ViewToDevice].GetInverseMatrix(m[DeviceToView]);
    // Has to come last, since it needs both ViewToDevice and DataToView from above.
    m[DataToDevice] = Multiply(m[ViewToDevice], m[DataToView]);
}

// True if either side has no extent. Negative extents pass, because they are how an axis is
// flipped.
bool IGdc::IsZeroRange(const SDRect& r) const {
    return Orlo::ApproximatelyEqual(r.y2 - r.y1, 0.0, kMachineEpsilon) ||
           Orlo::ApproximatelyEqual(r.x2 - r.x1, 0.0, kMachineEpsilon);
}

// The Create methods return a new drawable on each call that is not registered under an id; the
// Get methods below return the shared one for the id and make it if needed.
std::shared_ptr<IGdcLine> IGdc::CreateLineStyle() const {
    return Resource().CreateLine();
}
std::shared_ptr<IGdcBitmap> IGdc::CreateBitmap(const char* name) const {
    return Resource().CreateBitmap(name);
}
std::shared_ptr<IGdcBitmap> IGdc::CreateBitmap() const {
    return Resource().CreateBitmap();
}
std::shared_ptr<IGdcMarker> IGdc::CreateMarkerStyle() const {
    return Resource().CreateMarker();
}
std::shared_ptr<IGdcText> IGdc::CreateText() const {
    return Resource().CreateText();
}

std::shared_ptr<IGdcLine> IGdc::GetLineStyle(const int id) const {
    return Resource().Line(id);
}
std::shared_ptr<IGdcMarker> IGdc::GetMarkerStyle(const int id) const {
    return Resource().Marker(id);
}
std::shared_ptr<IGdcText> IGdc::GetTextStyle(const int id) const {
    return Resource().Text(id);
}
std::shared_ptr<IGdcBitmap> IGdc::GetBitmap(const int id) const {
    return Resource().Bitmap(id);
}
void IGdc::DeleteIDs(int id) {
    Resource().Release(id);
}

// Restyles the registered drawables in place, so whoever already holds them sees the change at the
// next drawing. Bitmaps have no part in a line style and are left alone.
void IGdc::SetStyle(int id, const Orlo::DB::SLineSettings& settings) {
    SetStyle(GetLineStyle(id), settings);
    SetStyle(GetMarkerStyle(id), settings);
    SetStyle(GetTextStyle(id), settings);
}

void IGdc::SetStyle(const std::shared_ptr<IGdcLine>& line, const Orlo::DB::SLineSettings& s) {
    if (!line) return;
    // A number outside 0 to 4 keeps the stroke the line had before.
    if (s.line_style >= 0 && s.line_style <= 4) line->StrokeStyle(static_cast<EStrokeStyle>(s.line_style));
    line->Weight(static_cast<float>(s.line_weight));
    float r, g, b;
    ColourBytes(s.line_color, r, g, b);
    // Default styles, colour maps and imported interpretations store plain colours whose fourth byte is
    // 0; reading that as transparent would draw nothing, so 0 stands for opaque.
    const uint32_t alphaByte = (s.line_color >> 24) & 0xFF;
    const float alpha = alphaByte == 0 ? 1.0f : static_cast<float>(alphaByte) / 255.0f;
    line->Color(r, g, b, alpha);
}

void IGdc::SetStyle(const std::shared_ptr<IGdcMarker>& marker, const Orlo::DB::SLineSettings& s) {
    if (!marker) return;
    marker->MarkerStyle(static_cast<Orlo::DB::EMarkerShape>(s.marker_style));
    float r, g, b;
    ColourBytes(s.marker_color, r, g, b);
    marker->BorderColor(r, g, b);
    ColourBytes(s.marker_bgcolor, r, g, b);
    marker->FillColor(r, g, b);
    // The record has one size, used for both width and height.
    marker->Size(s.marker_size, s.marker_size);
}

void IGdc::SetStyle(const std::shared_ptr<IGdcText>& text, const Orlo::DB::SLineSettings& s) {
    if (!text) return;
    float r, g, b;
    ColourBytes(s.font_color, r, g, b);
    text->TextColor(r, g, b);
    ColourBytes(s.font_background_color, r, g, b);
    text->BorderColor(r, g, b);
    Orlo::DB::LOGFONTA font;
    // The shared conversion bounds the face name to the field; the rest follows the style alone.
    Orlo::DB::CLineSettings::SetLogfont(font, s, 72);
    Orlo::DB::LOGFONTA styled;
    std::copy(std::begin(font.lfFaceName), std::end(font.lfFaceName), std::begin(styled.lfFaceName));
    // The values look like bits but are compared whole, so one decoration applies at a time: 3
    // matches no case and gives neither bold nor italic.
    switch (s.font_style) {
        case 0:
            styled.lfWeight = 400;
            break;
        case 1:
            styled.lfWeight = 700;
            break;
        case 2:
            styled.lfItalic = 1;
            break;
        case 4:
            styled.lfUnderline = 1;
            break;
        case 8:
            styled.lfStrikeOut = 1;
            break;
        default:
            break;
    }
    text->Font(styled);
    // The font size is stored in tenths and its sign is dropped: -120 and 120 both give 12.
    text->Size(static_cast<float>(std::fabs(static_cast<double>(s.font_size)) / 10.0));
}

// The opacity is a fraction, not a percentage, and is passed on without a range check. Asking for
// the id creates whichever of the four drawables it doesn't have yet.
void IGdc::SetOpacity(int id, float opacity) {
    SetOpacity(std::shared_ptr<IGdcDrawable>(GetLineStyle(id)), opacity);
    SetOpacity(std::shared_ptr<IGdcDrawable>(GetMarkerStyle(id)), opacity);
    SetOpacity(std::shared_ptr<IGdcDrawable>(GetBitmap(id)), opacity);
    SetOpacity(std::shared_ptr<IGdcDrawable>(GetTextStyle(id)), opacity);
}

void IGdc::SetOpacity(const std::shared_ptr<IGdcDrawable>& drawable, float opacity) {
    if (drawable) drawable->Opacity(opacity);
}

void IGdc::Draw(IGdcDrawable& drawable, double x, double y, double z) {
    // Rotation is this exchange in front of the matrix: (90, 10) is drawn as data (10, 90). The
    // depth is untouched.
    if (rotated_) std::swap(x, y);
    drawable.Draw(data_->matrices[DataToDevice], x, y, z);
}

void IGdc::Draw(IGdcDrawable& drawable, const Orlo::IPosition& p) {
    Draw(drawable, p.X(kMetre), p.Y(kMetre), p.Z(kMetre));
}

void IGdc::Draw(IGdcDrawable& drawable, Orlo::PathIterator begin, Orlo::PathIterator end) {
    // Returning before BeginDraw means an empty range doesn't open and close an empty figure.
    if (begin == end) return;
    drawable.BeginDraw();
    for (; begin != end; ++begin) Draw(drawable, *begin);
    drawable.EndDraw();
}

void IGdc::Draw(IGdcDrawable& drawable, Orlo::PositionIterator begin, Orlo::PositionIterator end) {
    if (begin == end) return;
    drawable.BeginDraw();
    // The iterator yields pointers to positions, hence the second dereference; none of them may be
    // null.
    for (; begin != end; ++begin) Draw(drawable, **begin);
    drawable.EndDraw();
}

// The coordinates are used as they are, with no unit conversion, unlike positions. Without
// rotation the whole array goes to the line in one call with one matrix; with it the points go one
// by one through Draw, which exchanges x and y.
void IGdc::DrawPolyline(IGdcLine& line, const IGdcDrawable::DPoint* points, std::size_t count) {
    if (count == 0) return;
    line.BeginDraw();
    if (rotated_) {
        for (std::size_t i = 0; i < count; ++i) Draw(line, points[i].x, points[i].y, points[i].z);
    } else {
        line.DrawPoints(data_->matrices[DataToDevice], points, count);
    }
    line.EndDraw();
}

void IGdc::DrawPolyline(IGdcLine& line, const IGdcDrawable::DPoint* points, std::size_t count,
                        GdcKeptRun& kept) {
    if (count == 0) return;
    line.BeginDraw();
    // `kept` serves only the unrotated path. While rotated, it is neither read nor updated.
    if (rotated_) {
        for (std::size_t i = 0; i < count; ++i) Draw(line, points[i].x, points[i].y, points[i].z);
    } else {
        line.DrawPoints(data_->matrices[DataToDevice], points, count, kept);
    }
    line.EndDraw();
}

bool IGdc::DataToProjectRelationship(const Orlo::Transform::CCoordinateRelationship& r, double xScale,
                                     double yScale) {
    // Setting the same relationship and scales again is common enough to be answered without
    // rebuilding the matrices.
    if (r.Get() == data_->relationship.Get() &&
        Orlo::ApproximatelyEqual(xScale, data_->x_scale, kMachineEpsilon) &&
        Orlo::ApproximatelyEqual(yScale, data_->y_scale, kMachineEpsilon))
        return true;
    CGdcTransformMatrix m;
    // Works on a local matrix, so a relationship that can't be turned into one leaves the context
    // unchanged.
    if (!m.Transform(r)) return false;
    // Scaling the first two columns stretches the data axes before the relationship applies: with
    // xScale 2, data x = 5 lands where 10 would have. The offsets in the third column stay as they
    // are.
    m(0, 0) *= xScale;
    m(1, 0) *= xScale;
    m(0, 1) *= yScale;
    m(1, 1) *= yScale;
    data_->matrices[DataToProject] = m;
    data_->relationship = r;
    data_->x_scale = xScale;
    data_->y_scale = yScale;
    MatrixCalc();
    return true;
}

bool IGdc::DataToProjectRelationship(const Orlo::Transform::CCoordinateRelationship& r) {
    return DataToProjectRelationship(r, data_->x_scale, data_->y_scale);
}

void IGdc::ScaleData(const double xScale, const double yScale) {
    // Copied because the callee assigns to the stored relationship, which a reference would alias.
    // The scales are absolute: calling this twice with 2 still gives 2, since the matrix is built
    // anew from the relationship.
    const Orlo::Transform::CCoordinateRelationship r = data_->relationship;
    DataToProjectRelationship(r, xScale, yScale);
}

bool IGdc::ViewToProjectRelationship(const Orlo::Transform::CCoordinateRelationship& r) {
    CGdcTransformMatrix m, inverse;
    // Drawing needs the opposite direction, project to view, so a relationship without an inverse
    // is refused before anything is stored.
    if (!m.Transform(r) || !m.GetInverseMatrix(inverse)) return false;
    data_->matrices[ViewToProject] = m;
    data_->matrices[ProjectToView] = inverse;
    MatrixCalc();
    return true;
}

bool IGdc::ViewToDeviceRelationship(const SDRect& view, const SDRect& device) {
    if (IsZeroRange(view) || IsZeroRange(device)) return false;
    // While rotated, the view's x range is taken from its y range and its y range from the
    // reversed x range, to match the exchange in Draw: {0, 0, 300, 200} becomes {0, 300, 200, 0}.
    // The flag is read at this moment.
    view_ = rotated_ ? SDRect{view.y1, view.x2, view.y2, view.x1} : view;
    device_ = device;
    MatrixCalc();
    return true;
}

bool IGdc::DataToDeviceRelationship(const Orlo::Transform::CCoordinateRelationship& dataToProject,
                                    const Orlo::Transform::CCoordinateRelationship& viewToProject,
                                    const SDRect& a, const SDRect& b) {
    if (IsZeroRange(a) || IsZeroRange(b)) return false;
    CGdcTransformMatrix d2p, v2p, p2v;
    // All steps that can fail run on local matrices, so a false return leaves the three links as
    // they were.
    if (!d2p.Transform(dataToProject) || !v2p.Transform(viewToProject) || !v2p.GetInverseMatrix(p2v))
        return false;
    data_->matrices[DataToProject] = d2p;
    data_->matrices[ViewToProject] = v2p;
    data_->matrices[ProjectToView] = p2v;
    MatrixCalc();
    return true;
}

// ---- IGdcResource -------------------------------------------------------------------------------------

IGdcResource::IGdcResource() = default;
// The maps are copied but their entries point to the same drawables, so restyling an id through
// one resource shows in the other until one of them releases it. Copying the
// enable_shared_from_this base does not pass on ownership; the copy needs a shared_ptr of its own.
IGdcResource::IGdcResource(const IGdcResource& other)
    : std::enable_shared_from_this<IGdcResource>(other),
      lines_(other.lines_),
      markers_(other.markers_),
      bitmaps_(other.bitmaps_),
      texts_(other.texts_) {}

IGdcResource& IGdcResource::operator=(const IGdcResource& other) {
    if (this != &other) {
        lines_ = other.lines_;
        markers_ = other.markers_;
        bitmaps_ = other.bitmaps_;
        texts_ = other.texts_;
    }
    return *this;
}

IGdcResource::~IGdcResource() = default;

// Only the registration ends. Anyone still holding a drawable keeps it alive, but a later request
// for the id makes a new one without the old style.
void IGdcResource::Release(const int id) {
    lines_.erase(id);
    markers_.erase(id);
    bitmaps_.erase(id);
    texts_.erase(id);
}

void IGdcResource::Release() {
    lines_.clear();
    markers_.clear();
    bitmaps_.clear();
    texts_.clear();
}

std::shared_ptr<IGdcLine> IGdcResource::Line(const int id) {
    auto it = lines_.find(id);
    if (it == lines_.end()) {
        // Reached only on the first request for an id, so the log gets one entry per created line
        // and not one per lookup.
        it = lines_.emplace(id, CreateLine()).first;
        std::ostringstream s;
        // The classic locale keeps digit grouping out of the id, so 1000 is not written as
        // "1,000".
        s.imbue(std::locale::classic());
        s << "Orlo::Gdc::IGdcResource::Line(" << id
          << ") CreateLine() = " << static_cast<const void*>(it->second.get()) << '\n';
        Orlo::DebugOutput(s.str());
    }
    return it->second;
}

std::shared_ptr<IGdcMarker> IGdcResource::Marker(const int id) {
    auto it = markers_.find(id);
    // The lookup comes first because the arguments of emplace are evaluated in any case: calling
    // it directly would create a drawable on each request and throw it away.
    if (it == markers_.end()) it = markers_.emplace(id, CreateMarker()).first;
    return it->second;
}

std::shared_ptr<IGdcBitmap> IGdcResource::Bitmap(const int id) {
    auto it = bitmaps_.find(id);
    // Uses the overload without a path, so a newly registered bitmap has no image file yet.
    if (it == bitmaps_.end()) it = bitmaps_.emplace(id, CreateBitmap()).first;
    return it->second;
}

std::shared_ptr<IGdcText> IGdcResource::Text(const int id) {
    auto it = texts_.find(id);
    if (it == texts_.end()) it = texts_.emplace(id, CreateText()).first;
    return it->second;
}

}  // namespace Orlo::Gdc
