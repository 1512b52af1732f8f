/*
 * Clearing is passed straight to the screen resource and every layer request is refused; the
 * shared base context is built on the same resource.
 */
#include "drawing/gdc/gdc_direct2d.h"

#include "drawing/gdc/d2d_resource.h"

namespace Orlo::Gdc::WinDirect2D {

GdcDirect2D::GdcDirect2D(D2DResource& resource) : IGdc(resource), screen_(resource) {}
GdcDirect2D::~GdcDirect2D() = default;

void GdcDirect2D::Clear(const float& red, const float& green, const float& blue, const float& alpha) {
    screen_.Clear(red, green, blue, alpha);
}

bool GdcDirect2D::SetActiveLayer(std::string) {
    return false;
}

}  // namespace Orlo::Gdc::WinDirect2D
