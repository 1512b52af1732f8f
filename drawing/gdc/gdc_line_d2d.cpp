#include "drawing/gdc/gdc_line_d2d.h"

#include <cmath>

#include "drawing/gdc/d2d_resource.h"

namespace Orlo::Gdc::WinDirect2D {

GdcLineD2D::GdcLineD2D(D2DResource& resource) : IGdcLine(resource), screen_(resource) {}
GdcLineD2D::~GdcLineD2D() = default;

void GdcLineD2D::BeginDraw() {
    IGdcLine::BeginDraw();
    path_.clear();
    open_ = true;
    count_ = 0;
    fill_ = false;
}

void GdcLineD2D::DrawLine(double x1, double y1, double z1, double x2, double y2, double z2) {
    if (open_) {
        if (count_ == 0) {
            path_.moveTo(static_cast<float>(x1), static_cast<float>(y1));
            count_ = 1;
            if (std::isnan(z1)) fill_ = true;
        }
        path_.lineTo(static_cast<float>(x2), static_cast<float>(y2));
        ++count_;
    }
    IGdcLine::DrawLine(x1, y1, z1, x2, y2, z2);
}

void GdcLineD2D::EndDraw() {
    if (!open_) return;
    open_ = false;
    if (count_ > 1) {
        if (QPainter* p = screen_.Painter("GdcLineD2D::EndDraw")) {
            if (fill_) {
                p->setOpacity(1.0);
                p->fillPath(path_, QBrush(Qt::white));
            }
            QPen pen = screen_.Stroke(strokeStyle_);
            pen.setColor(QColor::fromRgbF(red_, green_, blue_, 1.0f));
            pen.setWidthF(weight_);
            p->setOpacity(opacity_);
            p->strokePath(path_, pen);
        }
    }
    path_.clear();
    count_ = 0;
}

void GdcLineD2D::Opacity(const float opacity) {
    IGdcLine::Opacity(opacity);
}

void GdcLineD2D::Color(const float red, const float green, const float blue, const float alpha) {
    IGdcLine::Color(red, green, blue, alpha);
}

void GdcLineD2D::StrokeStyle(EStrokeStyle style) {
    IGdcLine::StrokeStyle(style);
}

bool GdcLineD2D::SetVectorMagnitude(double& dx, double& dy, int points) {
    const double rx = screen_.HardwareInchDeviceSizeX(), ry = screen_.HardwareInchDeviceSizeY();
    dx /= rx;
    dy /= ry;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Only a vector of no length cannot be scaled (a relative tolerance against 0 holds only for 0).
    if (length == 0.0) return false;
    dx = points / 72.0 / length * dx * rx;
    dy = points / 72.0 / length * dy * ry;
    return true;
}

}  // namespace Orlo::Gdc::WinDirect2D
