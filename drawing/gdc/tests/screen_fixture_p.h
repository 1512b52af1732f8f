#pragma once
// A screen resource bound to a white 96-dpi image, drawing, with helpers to read pixels back.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <memory>

#include "drawing/gdc/d2d_resource.h"

namespace Orlo::Testing {

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        image_ = QImage(240, 160, QImage::Format_ARGB32_Premultiplied);
        image_.setDotsPerMeterX(3780);  // 96 dpi
        image_.setDotsPerMeterY(3780);
        image_.fill(Qt::magenta);
        resource_->BindDC(&image_, image_.rect());
        resource_->BeginDraw();
        resource_->Clear(1, 1, 1, 1);
    }
    void TearDown() override { resource_->EndDraw(); }
    /// Ends the paint, so the image can be read.
    void Finish() { resource_->EndDraw(); }
    QColor At(int x, int y) const { return image_.pixelColor(x, y); }
    static bool Near(const QColor& c, int r, int g, int b, int tolerance = 8) {
        return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
               std::abs(c.blue() - b) <= tolerance;
    }

    QImage image_;
    std::shared_ptr<Orlo::Gdc::WinDirect2D::D2DResource> resource_ =
        std::make_shared<Orlo::Gdc::WinDirect2D::D2DResource>();
};

}  // namespace Orlo::Testing
