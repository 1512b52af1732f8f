/*
 * Puts the DXF writer behind the general drawing interfaces for lines, markers and texts.
 * CadResource holds the writer and the name of the active layer; the context and the drawables
 * pass their calls to it, and it adds that layer to each. They work on the resource they were made
 * with, so it has to outlive them. Coordinates given as bare numbers are taken as metres.
 */
#include "drawing/cad/cad_gdc.h"

#include "utils/core/geometry/position.h"

namespace Orlo {

namespace {
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;
}

// ---- CadGdc -------------------------------------------------------------------------------------------

CadGdc::CadGdc(CadResource& resource) : IGdc(resource), cad_(resource) {}
CadGdc::~CadGdc() = default;
bool CadGdc::SetActiveLayer(std::string layer) {
    return cad_.SetActiveLayer(std::move(layer));
}
int CadGdc::BeginDraw() {
    return cad_.BeginDraw();
}
int CadGdc::EndDraw() {
    return cad_.EndDraw();
}

// ---- CadResource --------------------------------------------------------------------------------------

CadResource::CadResource() = default;

CadResource::~CadResource() {
    activeLayer_.clear();
}

// The writer's Open only resets its state and returns 0 in every case, so this is always true; a
// file that cannot be started shows in WriteHeader. Layer "0", the default layer of DXF, is active
// until SetActiveLayer names another.
bool CadResource::Open(std::filesystem::path path) {
    writer_.Open(std::move(path));
    // A layer of the previous drawing must not carry over into this one.
    activeLayer_ = "0";
    return true;
}

void CadResource::SetUTMZone(std::pair<int, char> zone, bool latLong) {
    writer_.SetUTMZone(zone, latLong);
}
void CadResource::SetDimensionUnits(Orlo::Enum<Orlo::UNIT_TYPE> units) {
    writer_.SetDimensionUnits(units);
}
void CadResource::SetProjectCoordinateSystem(const Orlo::Transform::SCoordinateRelationship& r) {
    writer_.SetProjectCoordinateSystem(r);
}
void CadResource::SetBoundingCube(double x1, double y1, double x2, double y2) {
    writer_.SetBoundingCube(x1, y1, x2, y2);
}

void CadResource::AddLayer(std::string name, Orlo::DB::SLineSettings settings, bool flatten) {
    // The first definition of a name wins: adding it again changes neither its settings nor its
    // flattening.
    if (!writer_.LayerExists(name)) writer_.AddLayer(std::move(name), settings, flatten);
}

int CadResource::WriteHeader() {
    return writer_.WriteHeader();
}
int CadResource::BeginDraw() {
    return writer_.BeginDraw();
}
int CadResource::EndDraw() {
    return writer_.EndDraw();
}
// False both when writing failed and when WriteHeader never started a file.
bool CadResource::Close() {
    return writer_.Close() == 0;
}

// Each call makes a new object, but all of them share this resource's active layer: changing it
// also affects lines and markers created earlier.
std::shared_ptr<Orlo::Gdc::IGdcLine> CadResource::CreateLine() {
    return std::make_shared<CadLine>(*this);
}
std::shared_ptr<Orlo::Gdc::IGdcMarker> CadResource::CreateMarker() {
    return std::make_shared<CadMarker>(*this);
}
// Neither form makes a bitmap, so callers must be ready for null.
std::shared_ptr<Orlo::Gdc::IGdcBitmap> CadResource::CreateBitmap(const char*) {
    return nullptr;
}
std::shared_ptr<Orlo::Gdc::IGdcBitmap> CadResource::CreateBitmap() {
    return nullptr;
}
std::shared_ptr<Orlo::Gdc::IGdcText> CadResource::CreateText() {
    return std::make_shared<CadText>(*this);
}

// An unknown name leaves the active layer as it was. Opening or closing a drawing empties the
// layers, so they have to be added again before they can be chosen.
bool CadResource::SetActiveLayer(std::string layer) {
    if (!writer_.LayerExists(layer)) return false;
    activeLayer_ = std::move(layer);
    return true;
}

int CadResource::DrawLine(const Orlo::IPosition& p1, const Orlo::IPosition& p2) {
    return writer_.DrawLineSegment(activeLayer_, p1, p2);
}

// A marker becomes a bare POINT; the marker size of the layer plays no part.
int CadResource::DrawMarker(const Orlo::IPosition& p) {
    return writer_.DrawPoint(activeLayer_, p);
}

int CadResource::DrawTextLayout(const Orlo::IPosition& p, std::string text, bool) {
    return writer_.DrawTextLayout(activeLayer_, p, std::move(text));
}

// ---- drawables ----------------------------------------------------------------------------------------

CadLine::CadLine(CadResource& resource) : IGdcLine(resource), cad_(resource) {}
CadLine::~CadLine() = default;

// The segment goes to the drawing first and then to the base class, whatever the writer returned.
void CadLine::DrawLine(const Orlo::IPosition& p1, const Orlo::IPosition& p2) {
    cad_.DrawLine(p1, p2);
    IGdcLine::DrawLine(p1, p2);
}

// Tagging the numbers as metres lets the writer, which asks for metres, read them back unscaled.
void CadLine::DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) {
    DrawLine(Orlo::Position<double>(x1, y1, z1, kMetre), Orlo::Position<double>(x2, y2, z2, kMetre));
}

// False, with both references left untouched: there is no vector scaling here.
bool CadLine::SetVectorMagnitude(double&, double&, int) {
    return false;
}

CadMarker::CadMarker(CadResource& resource) : IGdcMarker(resource), cad_(resource) {}
CadMarker::~CadMarker() = default;
void CadMarker::DrawMarker(const Orlo::IPosition& p) {
    cad_.DrawMarker(p);
}
void CadMarker::DrawMarker(const double& x, const double& y, const double& z) {
    DrawMarker(Orlo::Position<double>(x, y, z, kMetre));
}
bool CadMarker::SetVectorMagnitude(float&, float&, int) {
    return false;
}

CadText::CadText(CadResource& resource) : IGdcText(resource, nullptr, 8.0f), cad_(resource) {}
CadText::~CadText() = default;
// The font is ignored, so it does not affect TextBound either.
void CadText::Font(const Orlo::DB::LOGFONTA&) {}
void CadText::Draw(const Orlo::IPosition& p, bool framed, bool) {
    cad_.DrawTextLayout(p, text_, framed);
}
void CadText::Draw(double x, double y, bool framed, bool) {
    Draw(Orlo::Position<double>(x, y, 0, kMetre), framed, false);
}
// Annotations leave no trace in the drawing, in either form.
void CadText::DrawAnnotation(const Orlo::IPosition&, const Orlo::IPosition&) {}
void CadText::DrawAnnotation(const double, const double, const double, const double) {}
// A fixed estimate, as no font is measured: 8 for each char plus 10, so "abcde" is 50 wide and an
// empty text 10. The height is 12 whatever the text.
void CadText::TextBound(float& width, float& height) {
    width = 8.0f * static_cast<float>(text_.size()) + 10.0f;
    height = 12.0f;
}

}  // namespace Orlo
