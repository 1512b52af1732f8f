/*
 * Checks the screen resource and the drawing objects it creates: point-to-pixel conversion, pens,
 * factory results, refused drawing and clearing. The painting cases bind a QImage, bracket the
 * drawing with BeginDraw and EndDraw, and read pixels back after EndDraw. The objects draw through
 * the resource's current paint, so they can be created before a device is bound, and what they do
 * depends on whether a paint is open at the time of the call. One case redirects the debug log
 * into a stream and counts its messages.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <sstream>

#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc_bitmap_d2d.h"
#include "drawing/gdc/gdc_direct2d.h"
#include "drawing/gdc/gdc_line_d2d.h"
#include "drawing/gdc/gdc_marker_d2d.h"
#include "drawing/gdc/gdc_text_d2d.h"
#include "drawing/gdc/tests/screen_fixture_p.h"
#include "utils/files/orlo_log.h"

namespace {

using Orlo::Gdc::WinDirect2D::D2DResource;
using Orlo::Gdc::WinDirect2D::GdcBitmapD2D;

TEST(ScreenResource, ResolutionBeforeAndAfterSetUp) {
    D2DResource r;
    // With no device bound the resolution counts as 1 per inch, so 72 points, which is one inch,
    // come out as 1.
    EXPECT_FLOAT_EQ(r.HardwareInchDeviceSizeX(), 1.0f);
    EXPECT_FLOAT_EQ(r.PointSizeToDeviceSizeX(72), 1.0f);
    EXPECT_FLOAT_EQ(r.PointSizeToDeviceSizeY(72), 1.0f);

    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    // 3780 dots per metre times 0.0254 is 96.012, which has to be taken as 96: 12 points * 96 / 72
    // is then exactly 16, while the unrounded value would give 16.002 and fail the float
    // comparison.
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    r.BindDC(&image, image.rect());
    EXPECT_FLOAT_EQ(r.PointSizeToDeviceSizeX(12), 16.0f);
    EXPECT_FLOAT_EQ(r.PointSizeToDeviceSizeY(12), 16.0f);

    // 12 * 120 / 72 = 20. The image still says 96, so a BindDC that took its resolution again
    // would bring back 16.
    r.SetResolution(120, 120);
    EXPECT_FLOAT_EQ(r.PointSizeToDeviceSizeX(12), 20.0f);
    r.BindDC(&image, image.rect());  // a fixed resolution stays
    EXPECT_FLOAT_EQ(r.PointSizeToDeviceSizeY(12), 20.0f);
}

TEST(ScreenResource, FivePensAndFactory) {
    auto r = std::make_shared<D2DResource>();
    // Indexed by the numeric value of EStrokeStyle, so the order here must follow the enum.
    const Qt::PenStyle styles[5] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                    Qt::DashDotDotLine};
    for (int i = 0; i < 5; ++i) {
        const QPen& pen = r->Stroke(Orlo::Gdc::EStrokeStyle(i));
        EXPECT_EQ(pen.style(), styles[i]) << i;
        EXPECT_EQ(pen.capStyle(), Qt::SquareCap) << i;
        EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin) << i;
        EXPECT_DOUBLE_EQ(pen.miterLimit(), 10.0) << i;
    }
    EXPECT_FALSE(r->SetActiveLayer("GPR Line"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Orlo::Gdc::WinDirect2D::GdcDirect2D>(r->CreateGdc()));
    EXPECT_FALSE(r->CreateGdc()->SetActiveLayer("x"));
    EXPECT_TRUE(std::dynamic_pointer_cast<Orlo::Gdc::WinDirect2D::GdcLineD2D>(r->CreateLine()));
    EXPECT_TRUE(std::dynamic_pointer_cast<Orlo::Gdc::WinDirect2D::GdcMarkerD2D>(r->CreateMarker()));
    auto text = r->CreateText();
    EXPECT_STREQ(text->Text(), "");
    EXPECT_FLOAT_EQ(text->Size(), 8.0f);
    // A null path gives no object, while a path that cannot be loaded gives an object whose image
    // is null.
    EXPECT_EQ(r->CreateBitmap(nullptr), nullptr);
    auto missing = std::dynamic_pointer_cast<GdcBitmapD2D>(r->CreateBitmap("/nonexistent/compass.png"));
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->Bitmap().isNull());
}

// Drawing outside BindDC ... EndDraw, or on a device that cannot be painted, paints nothing, does not
// crash, and is logged once per paint.
TEST(ScreenResource, DrawingWithoutAPaintIsLoggedAndHarmless) {
    std::ostringstream log;
    Orlo::SetDebugOutput(&log);
    auto r = std::make_shared<D2DResource>();
    auto gdc = r->CreateGdc();
    auto line = r->CreateLine();
    auto marker = r->CreateMarker();
    auto text = r->CreateText();
    text->Text("abc");
    auto bitmap = r->CreateBitmap();
    const uint32_t pixel = 0xff00ff00;
    ASSERT_TRUE(bitmap->LoadBitmapFromData(&pixel, 1, 1, 0));

    auto drawAll = [&] {
        line->BeginDraw();
        gdc->Draw(*line, 0, 0, 0);
        gdc->Draw(*line, 5, 5, 0);
        line->EndDraw();
        gdc->Draw(*marker, 3, 3, 0);
        text->Draw(5, 5, true, true);
        text->DrawAnnotation(0, 0, 5, 5);
        bitmap->DrawBitmap(1, 1, 0);
        r->Clear(0, 0, 0, 1);
    };
    r->BeginDraw();  // nothing bound
    EXPECT_FALSE(r->IsDrawing());
    drawAll();
    r->EndDraw();

    QImage null;
    QImage palette(8, 8, QImage::Format_Indexed8);
    // QPainter can paint neither on a null image nor on an indexed one, so BeginDraw fails here
    // although a device is bound, and EndDraw must cope with that.
    for (QImage* device : {&null, &palette}) {
        r->BindDC(device, QRect(0, 0, 8, 8));
        r->BeginDraw();
        EXPECT_FALSE(r->IsDrawing());
        drawAll();
        r->EndDraw();
    }

    // Bound and drawing, then drawing after EndDraw.
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    r->BindDC(&image, image.rect());
    r->BeginDraw();
    EXPECT_TRUE(r->IsDrawing());
    r->EndDraw();
    drawAll();
    // Detached while the stream, a local of this test, still exists.
    Orlo::SetDebugOutput(nullptr);
    // The refused line from (0, 0) to (5, 5) would cross this pixel, and the refused Clear would
    // turn it black.
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));

    const std::string text_log = log.str();
    EXPECT_NE(text_log.find("BeginDraw: no device bound"), std::string::npos) << text_log;
    EXPECT_NE(text_log.find("cannot be painted"), std::string::npos) << text_log;
    EXPECT_NE(text_log.find("not drawing"), std::string::npos) << text_log;
    // One line for a whole paint's worth of refused drawing, not one per call.
    size_t idle = 0;
    for (size_t at = text_log.find("not drawing"); at != std::string::npos;
         at = text_log.find("not drawing", at + 1))
        ++idle;
    // drawAll ran four times: unbound, null image, indexed image and after EndDraw. Each run may
    // log one line, so the once-only state has to be reset between them.
    EXPECT_EQ(idle, 4u) << text_log;
}

TEST(ScreenResource, ClearFillsOnlyTheBoundRectangle) {
    auto r = std::make_shared<D2DResource>();
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Covers x 10 to 29 and y 5 to 14 of the image.
    r->BindDC(&image, QRect(10, 5, 20, 10));
    r->BeginDraw();
    r->Clear(0, 0, 1, 1);
    auto marker = r->CreateMarker();
    // Device coordinates start at the bound rectangle's top left and are clipped to it.
    marker->DrawMarker(0.0, 0.0, 0.0);
    r->EndDraw();
    EXPECT_EQ(image.pixelColor(25, 12), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(5, 8), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(15, 20), QColor(Qt::white));
    // Device (0, 0) is image (10, 5), so the marker shows at (11, 6), while (8, 3) lies up and
    // left of the rectangle and stays untouched.
    EXPECT_EQ(image.pixelColor(11, 6), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(8, 3), QColor(Qt::white));
}

}  // namespace
