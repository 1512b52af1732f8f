// Paints one scene with every kind of screen drawing into "screen_scene.png" beside the test program's
// build folder, for a person to look at, and checks a few of its pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <limits>

#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc_bitmap_d2d.h"
#include "drawing/gdc/gdc_marker_d2d.h"
#include "drawing/gdc/gdc_text_d2d.h"

namespace {

using namespace Orlo::Gdc;
using namespace Orlo::Gdc::WinDirect2D;

TEST(ScreenScene, PaintsEveryKindOfDrawingToAPng) {
    QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    auto resource = std::make_shared<D2DResource>();
    auto gdc = resource->CreateGdc();
    resource->BindDC(&image, image.rect());
    resource->BeginDraw();
    resource->Clear(0.93f, 0.93f, 0.88f, 1);

    // Five stroke styles, three pixels wide.
    auto line = resource->CreateLine();
    line->Weight(3);
    for (int s = 0; s < 5; ++s) {
        line->StrokeStyle(EStrokeStyle(s));
        line->Color(0.1f * s, 0.2f, 0.6f, 1);
        line->BeginDraw();
        gdc->Draw(*line, 20, 20 + 20 * s, 0);
        gdc->Draw(*line, 260, 20 + 20 * s, 0);
        line->EndDraw();
    }
    // A polyline ending in an arrow head.
    line->StrokeStyle(StrokeSolid);
    line->Color(0.8f, 0.1f, 0.1f, 1);
    line->Weight(2);
    line->BeginDraw();
    gdc->Draw(*line, 20, 150, 0);
    gdc->Draw(*line, 120, 190, 0);
    gdc->Draw(*line, 250, 140, 0);
    line->EndDraw();
    line->DrawArrowHead(12);

    // A box blanked white: its first point has a NaN z.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    line->Color(0, 0, 0, 1);
    line->Weight(1);
    line->BeginDraw();
    gdc->Draw(*line, 300, 20, nan);
    gdc->Draw(*line, 420, 20, 0);
    gdc->Draw(*line, 420, 110, 0);
    gdc->Draw(*line, 300, 110, 0);
    gdc->Draw(*line, 300, 20, 0);
    line->EndDraw();

    // Markers 0 to 7, red on blue, and a half-transparent one.
    auto marker = resource->CreateMarker();
    marker->FillColor(0.9f, 0.2f, 0.2f);
    marker->BorderColor(0.1f, 0.1f, 0.6f);
    marker->Size(14, 14);
    for (int shape = 0; shape < 8; ++shape) {
        marker->MarkerStyle(Orlo::DB::EMarkerShape(shape));
        gdc->Draw(*marker, 30 + 30 * shape, 230, 0);
    }
    marker->Opacity(0.5f);
    gdc->Draw(*marker, 270, 230, 0);

    // A framed text and an annotation with its leader.
    auto text = resource->CreateText();
    text->Size(12);
    text->Text("Framed text");
    text->FillColor(1, 1, 0.8f);
    text->BorderColor(0, 0, 0);
    text->Draw(360, 160, true, false);
    text->Text("Annotation");
    line->BeginDraw();
    gdc->Draw(*line, 300, 300, 0);
    gdc->Draw(*line, 380, 260, 0);
    line->EndDraw();
    text->DrawAnnotation(300, 300, 380, 260);

    // An image stretched between two corners.
    QImage tile(64, 48, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::darkGreen);
    {
        QPainter p(&tile);
        p.fillRect(0, 0, 32, 24, Qt::yellow);
        p.fillRect(32, 24, 32, 24, Qt::cyan);
    }
    auto bitmap = std::dynamic_pointer_cast<GdcBitmapD2D>(resource->CreateBitmap());
    ASSERT_TRUE(
        bitmap->LoadBitmapFromData(tile.constBits(), 64, 48, 1, tile.bytesPerLine(), tile.sizeInBytes()));
    bitmap->BitmapToDataRelationship(CGdcTransformMatrix());
    gdc->Draw(*bitmap, 460, 200, -1);
    gdc->Draw(*bitmap, 620, 380, -1);
    resource->EndDraw();

    ASSERT_TRUE(image.save("screen_scene.png"));
    EXPECT_EQ(image.pixelColor(360, 70), QColor(Qt::white)) << "inside the blanked box";
    EXPECT_EQ(image.pixelColor(600, 370), QColor(Qt::cyan)) << "the image's bottom right quarter";
    EXPECT_EQ(image.pixelColor(470, 210), QColor(Qt::yellow)) << "its top left quarter";
    EXPECT_EQ(image.pixelColor(5, 395).rgb(), QColor::fromRgbF(0.93f, 0.93f, 0.88f).rgb()) << "background";
}

}  // namespace
