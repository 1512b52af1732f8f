#include <gtest/gtest.h>

#include <tbb/global_control.h>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "drawing/gdc/d2d_resource.h"
#include "drawing/gdc/gdc.h"
#include "drawing/gdc/gdc_line_d2d.h"
#include "drawing/gdc/gdc_marker_d2d.h"
#include "drawing/gdc/tests/screen_fixture_p.h"
#include "drawing/gdc/wide_run_p.h"
#include "testing/test_paths.h"

namespace {

using Orlo::Gdc::WinDirect2D::GdcLineD2D;
using Orlo::Gdc::WinDirect2D::GdcMarkerD2D;
using Orlo::Testing::ScreenTest;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using ScreenLine = ScreenTest;
using ScreenMarker = ScreenTest;

TEST_F(ScreenLine, RunIsOnePathThroughItsPoints) {
    auto gdc = resource_->CreateGdc();
    auto line = std::dynamic_pointer_cast<GdcLineD2D>(resource_->CreateLine());
    line->Color(1, 0, 0, 1);
    line->Weight(3);
    line->BeginDraw();
    gdc->Draw(*line, 20, 20, 0);
    gdc->Draw(*line, 120, 20, 0);
    gdc->Draw(*line, 120, 100, 0);
    EXPECT_EQ(line->PointCount(), 3);
    EXPECT_TRUE(Near(At(70, 20), 255, 255, 255)) << "nothing is stroked before the run ends";
    line->EndDraw();
    Finish();
    EXPECT_TRUE(Near(At(70, 20), 255, 0, 0));
    EXPECT_TRUE(Near(At(120, 60), 255, 0, 0));
    EXPECT_TRUE(Near(At(70, 60), 255, 255, 255)) << "a run is an open figure, never closed";
    EXPECT_TRUE(Near(At(70, 25), 255, 255, 255));
}

TEST_F(ScreenLine, SinglePointRunDrawsNothing) {
    auto gdc = resource_->CreateGdc();
    auto line = resource_->CreateLine();
    line->Weight(20);
    line->BeginDraw();
    gdc->Draw(*line, 50, 50, 0);
    line->EndDraw();
    line->EndDraw();  // no open path: nothing
    Finish();
    EXPECT_TRUE(Near(At(50, 50), 255, 255, 255));
}

TEST_F(ScreenLine, NaNFirstRunIsBlankedWhiteInside) {
    // A grey background with a cross through the box: the box's run blanks it.
    resource_->Clear(0.5f, 0.5f, 0.5f, 1);
    auto gdc = resource_->CreateGdc();
    auto line = resource_->CreateLine();
    line->BeginDraw();
    const double box[5][3] = {{40, 40, kNaN}, {140, 40, 0}, {140, 120, 0}, {40, 120, 0}, {40, 40, 0}};
    for (const auto& p : box) gdc->Draw(*line, p[0], p[1], p[2]);
    line->EndDraw();
    // The same box without the NaN is only outlined.
    line->BeginDraw();
    const double other[5][2] = {{160, 40}, {220, 40}, {220, 120}, {160, 120}, {160, 40}};
    for (const auto& p : other) gdc->Draw(*line, p[0], p[1], 0);
    line->EndDraw();
    Finish();
    EXPECT_TRUE(Near(At(90, 80), 255, 255, 255));
    EXPECT_TRUE(Near(At(41, 41), 255, 255, 255));
    EXPECT_TRUE(Near(At(40, 80), 64, 64, 64, 70)) << "the outline is stroked over the fill";
    EXPECT_TRUE(Near(At(30, 80), 128, 128, 128, 2));
    EXPECT_TRUE(Near(At(190, 80), 128, 128, 128, 2));
}

TEST_F(ScreenLine, OpacityBlendsTheStroke) {
    auto gdc = resource_->CreateGdc();
    auto line = resource_->CreateLine();
    line->Weight(6);
    line->Color(0, 0, 0, 0.5f);
    EXPECT_FLOAT_EQ(line->Opacity(), 0.5f);
    line->BeginDraw();
    gdc->Draw(*line, 10, 50, 0);
    gdc->Draw(*line, 200, 50, 0);
    line->EndDraw();
    Finish();
    EXPECT_TRUE(Near(At(100, 50), 128, 128, 128, 3));
}

TEST_F(ScreenLine, StrokeStylesDashTheLine) {
    auto gdc = resource_->CreateGdc();
    auto line = resource_->CreateLine();
    line->Weight(2);
    line->StrokeStyle(Orlo::Gdc::StrokeDash);
    line->BeginDraw();
    gdc->Draw(*line, 10, 50, 0);
    gdc->Draw(*line, 210, 50, 0);
    line->EndDraw();
    Finish();
    int on = 0, off = 0;
    for (int x = 20; x < 200; ++x) (At(x, 50).red() < 100 ? on : off)++;
    EXPECT_GT(on, 40);
    EXPECT_GT(off, 20);
}

// A one-pixel run is handed to the painter as a polyline, not as a path: the image must be the path's
// stroke byte for byte. Repeated points are the trap (a path drops them, and a segment of no length at the
// start would take the run's square end), as are a run ending where it starts (no ends at all), a
// see-through run, a hairline (weight 0), a dashed pen, and a screen at 200%.
TEST_F(ScreenLine, HairlineRunIsThePathStrokeByteForByte) {
    struct Case {
        const char* name;
        std::vector<QPointF> points;
        float weight = 1;
        float opacity = 1;
        Orlo::Gdc::EStrokeStyle style = Orlo::Gdc::StrokeSolid;
        double ratio = 1;
    };
    const std::vector<QPointF> zigzag{
        {10.375, 20.625}, {60.25, 90.125}, {110.75, 25.375}, {160.125, 95.5}, {230.375, 40.25}};
    const std::vector<QPointF> repeats{{10.375, 20.625}, {10.375, 20.625}, {60.25, 90.125},
                                       {60.25, 90.125},  {60.25, 90.125},  {110.75, 25.375},
                                       {230.375, 40.25}, {230.375, 40.25}};
    const Case cases[] = {
        {"zigzag", zigzag},
        {"repeated points", repeats},
        {"closed", {{30.5, 30.5}, {200.25, 40.75}, {120.875, 140.25}, {30.5, 30.5}}},
        {"one point repeated", {{50, 50}, {50, 50}, {50, 50}}},
        {"see-through", repeats, 1, 0.4f},
        {"hairline", repeats, 0},
        {"dashed", zigzag, 1, 1, Orlo::Gdc::StrokeDashDot},
        {"at 200%", repeats, 0.5f, 1, Orlo::Gdc::StrokeSolid, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto blank = [&] {
            QImage image(QSize(240, 160) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.setDotsPerMeterX(3780);
            image.setDotsPerMeterY(3780);
            image.fill(Qt::white);
            return image;
        };
        QImage ours = blank();
        {
            Orlo::Gdc::WinDirect2D::D2DResource resource;
            resource.BindDC(&ours, QRect(0, 0, 240, 160));
            resource.BeginDraw();
            auto gdc = resource.CreateGdc();
            auto line = resource.CreateLine();
            line->Color(0.1f, 0.2f, 0.6f, 1);
            line->Weight(c.weight);
            line->Opacity(c.opacity);
            line->StrokeStyle(c.style);
            line->BeginDraw();
            for (const QPointF& p : c.points) gdc->Draw(*line, p.x(), p.y(), 0);
            line->EndDraw();
            resource.EndDraw();
        }
        QImage path = blank();
        {
            QPainter painter(&path);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                   QPainter::TextAntialiasing);
            painter.setClipRect(QRect(0, 0, 240, 160));
            painter.setOpacity(c.opacity);
            QPen pen = Orlo::Gdc::WinDirect2D::D2DResource().Stroke(c.style);
            pen.setColor(QColor::fromRgbF(0.1f, 0.2f, 0.6f, 1));
            pen.setWidthF(c.weight);
            QPainterPath run(c.points.front());
            for (const QPointF& p : c.points) run.lineTo(p);
            painter.strokePath(run, pen);
        }
        EXPECT_TRUE(ours == path);
    }
}

// A long wide run is drawn by our own coverage on an image, and stroked in pieces on other devices (a
// pixmap): either way the image must be the one the painter makes of the whole run as one stroke, within
// a few grey levels on an image and within anti-aliasing in pieces. The zigzag turns sharply at every
// point, so a piece's end that sticks out of the run, a missing or misplaced join (a miter clipped at its
// limit) or a missing square end shows; half opacity shows an overlap blended twice; at 200% the run must
// have the screen's pixels, not be scaled up blurred. An opaque smooth run also matches the segments drawn
// one by one (drawLines): no pixel is solid in one image and blank in the other (drawLines' own overlaps
// darken its edges and corners a little).
TEST_F(ScreenLine, LongWideRunMatchesOneStrokeAndDrawLines) {
    struct Case {
        const char* name;
        double wiggle;  // up and down at every point: sharp turns
        float opacity;
        bool likeDrawLines;
        double ratio = 1;     // the screen's scale
        bool pixmap = false;  // drawn on a pixmap, in pieces (these come last: the screen stays bound to it)
    };
    const Case cases[] = {{"smooth", 0, 1, true},
                          {"zigzag", 4, 1, false},
                          {"see-through", 0, 0.5f, false},
                          {"see-through zigzag", 4, 0.5f, false},
                          {"see-through at 200%", 0, 0.5f, false, 2},
                          {"zigzag on a pixmap", 4, 1, false, 1, true},
                          {"see-through on a pixmap at 200%", 0, 0.5f, false, 2, true}};
    const QSize logical = image_.size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPixmap pixmap(logical * c.ratio);
        pixmap.setDevicePixelRatio(c.ratio);
        if (c.pixmap) {
            Finish();
            resource_->BindDC(&pixmap, QRect(QPoint(0, 0), logical));
        } else if (c.ratio != image_.devicePixelRatio()) {
            Finish();
            image_ = QImage(logical * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image_.setDevicePixelRatio(c.ratio);
            image_.setDotsPerMeterX(3780);
            image_.setDotsPerMeterY(3780);
            resource_->BindDC(&image_, QRect(QPoint(0, 0), logical));
        }
        std::vector<QPointF> pts;
        for (int i = 0; i < 300; ++i)
            pts.emplace_back(10 + 0.7 * i, 80 + 50 * std::sin(i * 0.03) + (i % 2 ? c.wiggle : -c.wiggle));
        resource_->BeginDraw();
        resource_->Clear(1, 1, 1, 1);
        auto gdc = resource_->CreateGdc();
        auto line = resource_->CreateLine();
        line->Weight(3);
        line->Opacity(c.opacity);
        line->BeginDraw();
        for (const auto& p : pts) gdc->Draw(*line, p.x(), p.y(), 0);
        line->EndDraw();
        Finish();
        if (c.pixmap) image_ = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);

        QPen pen = resource_->Stroke(Orlo::Gdc::StrokeSolid);
        pen.setWidthF(3);
        const auto paint = [&](const std::function<void(QPainter&)>& draw) {
            QImage image(image_.size(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(pen);
            p.setOpacity(c.opacity);
            draw(p);
            return image;
        };
        QPainterPath path(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i]);
        const QImage oneStroke = paint([&](QPainter& p) { p.strokePath(path, pen); });
        int largest = 0;
        for (int y = 0; y < image_.height(); ++y)
            for (int x = 0; x < image_.width(); ++x)
                largest =
                    std::max(largest, std::abs(qGray(image_.pixel(x, y)) - qGray(oneStroke.pixel(x, y))));
        // A blurred layer at 200% is about 60 grey levels off at the run's edges, a sharp one about 30.
        EXPECT_LE(largest, !c.pixmap ? 16 : c.ratio > 1 ? 40 : 64) << "against one stroke";
        if (!c.likeDrawLines) continue;

        std::vector<QLineF> segments;
        for (std::size_t i = 1; i < pts.size(); ++i) segments.emplace_back(pts[i - 1], pts[i]);
        const QImage lines =
            paint([&](QPainter& p) { p.drawLines(segments.data(), static_cast<int>(segments.size())); });
        int solidAgainstBlank = 0, ink = 0;
        for (int y = 0; y < image_.height(); ++y)
            for (int x = 0; x < image_.width(); ++x) {
                const int a = qGray(image_.pixel(x, y)), b = qGray(lines.pixel(x, y));
                if (a < 32) ++ink;
                if ((a < 32 && b > 224) || (b < 32 && a > 224)) ++solidAgainstBlank;
            }
        EXPECT_GT(ink, 300);
        EXPECT_EQ(solidAgainstBlank, 0) << "against drawLines";
    }
}

// A long wide run is drawn straight onto the image: it must stay inside the rectangle the screen is bound
// to, at 100% and at 200%, as the painter's own strokes do.
TEST_F(ScreenLine, LongWideRunStaysInsideTheBoundRectangle) {
    const QRect bound(40, 30, 120, 80);
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        Finish();
        image_ = QImage(QSize(240, 160) * ratio, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(ratio);
        image_.setDotsPerMeterX(3780);
        image_.setDotsPerMeterY(3780);
        image_.fill(Qt::magenta);
        resource_->BindDC(&image_, bound);
        resource_->BeginDraw();
        resource_->Clear(1, 1, 1, 1);
        auto gdc = resource_->CreateGdc();
        auto line = resource_->CreateLine();
        line->Weight(3);
        line->BeginDraw();
        // From well left of the rectangle to well right of it, folding up and down across it.
        for (int i = 0; i < 300; ++i)
            gdc->Draw(*line, -60 + i, 40 + 60 * std::sin(i * 0.05) + (i % 2 ? 3 : -3), 0);
        line->EndDraw();
        Finish();
        const QRect inside(bound.topLeft() * ratio, bound.size() * ratio);
        int outside = 0, ink = 0;
        for (int y = 0; y < image_.height(); ++y)
            for (int x = 0; x < image_.width(); ++x) {
                const QColor c = image_.pixelColor(x, y);
                if (!inside.contains(x, y) && c != QColor(Qt::magenta)) ++outside;
                if (inside.contains(x, y) && qGray(c.rgb()) < 32) ++ink;
            }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(ink, 500);
    }
}

// Our own coverage of wide runs, straight onto an image, must keep its pixels byte for byte when its
// inner loops change: runs with every join and end it draws, see-through and opaque, folding over
// themselves, turning straight back, with repeated points, reaching past the clip on every side, over a
// background that is not one colour, against an image the coverage once made on one core
// (tests/data/wide_runs.png): the same on one core and on all of them.
QImage WideRuns(bool oneCore) {
    using Orlo::Gdc::WinDirect2D::StrokeWideRun;
    using Orlo::Gdc::WinDirect2D::SWidePen;
    std::unique_ptr<tbb::global_control> limit;
    if (oneCore)
        limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(255 - x / 2, 160 + y / 3, 200));
    struct Run {
        double width;
        Qt::PenCapStyle cap;
        Qt::PenJoinStyle join;
        double miterLimit;
        QColor color;
        double opacity;
        QRectF clip;
        double wiggle;  // up and down at every point
        int y;
    };
    const QRectF all(image.rect());
    const Run runs[] = {
        {3, Qt::SquareCap, Qt::MiterJoin, 2, Qt::black, 1, all, 3, 30},
        {3, Qt::FlatCap, Qt::MiterJoin, 2, QColor(200, 20, 20), 0.5, all, 0, 60},
        {6.5, Qt::SquareCap, Qt::BevelJoin, 2, QColor(20, 90, 200), 0.7, all, 5, 100},
        {4, Qt::FlatCap, Qt::SvgMiterJoin, 4, QColor(20, 140, 40), 1, all, 2.5, 140},
        {2.2, Qt::SquareCap, Qt::MiterJoin, 10, QColor(90, 0, 90), 0.8, all, 6, 175},
        {5, Qt::SquareCap, Qt::MiterJoin, 2, QColor(0, 0, 0), 0.6, QRectF(30.3, 190.6, 200.5, 35.2), 4, 205}};
    for (const Run& r : runs) {
        std::vector<QPointF> pts;
        for (int i = 0; i < 400; ++i) {
            // From left of the image to right of it, a wave with a turn at every point; now and then a
            // point repeated, and once a turn straight back.
            const double x = -15 + 0.88 * i;
            pts.emplace_back(x, r.y + 12 * std::sin(i * 0.05) + (i % 2 ? r.wiggle : -r.wiggle) + 0.37);
            if (i % 97 == 5) pts.push_back(pts.back());
            if (i == 200) pts.emplace_back(x - 6, pts.back().y());
        }
        SWidePen pen;
        pen.width = r.width;
        pen.cap = r.cap;
        pen.join = r.join;
        pen.miterLimit = r.miterLimit;
        pen.color = r.color;
        pen.opacity = r.opacity;
        EXPECT_TRUE(StrokeWideRun(image, r.clip, pts, pen));
    }
    // A long run folding on itself again and again over one small patch, in more pieces than one core
    // takes at a time.
    std::vector<QPointF> knot;
    for (int i = 0; i < 30000; ++i)
        knot.emplace_back(280 + 25 * std::sin(i * 0.9), 120 + 25 * std::cos(i * 0.37));
    SWidePen pen;
    pen.width = 3;
    pen.color = QColor(250, 200, 0);
    pen.opacity = 0.9;
    EXPECT_TRUE(StrokeWideRun(image, all, knot, pen));
    return image;
}

TEST(WideRun, KeepsItsPixelsByteForByte) {
    const QImage before =
        QImage(QString::fromStdString((Orlo::Testing::TestData() / "wide_runs.png").string()))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const bool oneCore : {true, false}) {
        SCOPED_TRACE(oneCore ? "one core" : "all cores");
        const QImage image = WideRuns(oneCore);
        ASSERT_EQ(before.size(), image.size());
        int differ = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) differ += image.pixel(x, y) != before.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

// The map hands a track's points to the line at once, and keeps the run it makes for the next drawing. The
// image, the extent, the previous point, the last stroke and the count of points must be those of the same
// points drawn one by one, at once, with the run kept and with the kept run taken again, whatever the
// points (repeats, points next to zero, where the path compares coordinates absolutely, a blanked area, a
// point that is not finite, one point alone, points whose least coordinates are not the first's), the pen
// (a hairline, a long wide run, a dashed one), what the run and the extent held before, and on a turned
// context.
TEST_F(ScreenLine, ARunDrawnAtOnceIsTheRunDrawnPointByPoint) {
    using DPoint = Orlo::Gdc::IGdcDrawable::DPoint;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<DPoint> zigzag, wide;
    for (int i = 0; i < 9; ++i) zigzag.emplace_back(5 + 11.125 * i, i % 2 ? 80.375 : 15.625, 0.25 * i);
    const std::vector<DPoint> backwards(zigzag.rbegin(), zigzag.rend());
    for (int i = 0; i < 150; ++i) wide.emplace_back(3 + 0.625 * i, 50 + (i % 3) * 7.5, 0);
    std::vector<DPoint> repeats{{10, 10, 0}, {10, 10, 0}, {40, 60, 0}, {40, 60, 0},
                                {40, 60, 0}, {70, 20, 0}, {90, 90, 0}, {90, 90, 0}};
    struct Case {
        const char* name;
        std::vector<DPoint> points;
        float weight = 1;
        Orlo::Gdc::EStrokeStyle style = Orlo::Gdc::StrokeSolid;
        std::size_t oneByOne = 0;   // points drawn one by one before the rest at once
        bool extentBefore = false;  // the extent holds a point already
        bool turned = false;
    };
    const Case cases[] = {
        {"zigzag", zigzag},
        {"repeated points", repeats},
        {"next to zero",
         {{0, 50, 0}, {4e-14, 50, 0}, {4e-14, 50, 0}, {60, 50, 0}, {60, 0, 0}, {60, 4e-14, 0}}},
        {"a blanked area", {{20, 20, kNaN}, {80, 20, 0}, {80, 80, 0}, {20, 80, 0}, {20, 20, 0}}},
        {"a point not finite", {{10, 10, 0}, {kInf, 40, 0}, {50, 50, 0}, {90, 20, 0}}},
        {"one point", {{30, 30, 1}}},
        {"a long wide run", wide, 6},
        {"dashed", zigzag, 2, Orlo::Gdc::StrokeDashDot},
        {"backwards, into an extent holding a point", backwards, 1, Orlo::Gdc::StrokeSolid, 0, true},
        {"after points drawn one by one", repeats, 1, Orlo::Gdc::StrokeSolid, 3, true},
        {"on a turned context", zigzag, 1, Orlo::Gdc::StrokeSolid, 0, false, true},
    };
    struct Drawn {
        QImage image;
        Orlo::Gdc::SGdcExtent extent;
        DPoint previous, strokeFrom, strokeTo;
        int count = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // `kept`: the points drawn at once with a run kept between drawings (made by the first, taken by
        // the next), as the map draws a track again.
        const auto draw = [&](bool atOnce, Orlo::Gdc::GdcKeptRun* kept = nullptr) {
            Drawn out;
            out.image = QImage(240, 160, QImage::Format_ARGB32_Premultiplied);
            out.image.setDotsPerMeterX(3780);
            out.image.setDotsPerMeterY(3780);
            out.image.fill(Qt::white);
            Orlo::Gdc::WinDirect2D::D2DResource resource;
            resource.BindDC(&out.image, QRect(0, 0, 240, 160));
            resource.BeginDraw();
            auto gdc = resource.CreateGdc();
            // Data (0, 0) to (100, 100) over the image, y upwards.
            gdc->ViewToDeviceRelationship(Orlo::SDRect{0, 100, 100, 0}, Orlo::SDRect{0, 0, 240, 160});
            if (c.turned) gdc->SetRotate();
            auto line = std::dynamic_pointer_cast<GdcLineD2D>(resource.CreateLine());
            line->Color(0.1f, 0.2f, 0.6f, 1);
            line->Weight(c.weight);
            line->StrokeStyle(c.style);
            resource.DrawExtent().Reset();
            if (c.extentBefore) resource.DrawExtent().Collect(DPoint(120, 70, -1));
            const auto& matrix = gdc->GetMatrix(Orlo::Gdc::IGdc::DataToDevice);
            const std::vector<DPoint>& pts = c.points;
            if (!atOnce) {
                line->BeginDraw();
                for (const DPoint& p : pts) gdc->Draw(*line, p.x, p.y, p.z);
            } else if (c.oneByOne == 0) {
                // The context's own call, without its EndDraw, so that the run can be read.
                line->BeginDraw();
                if (c.turned)
                    for (const DPoint& p : pts) gdc->Draw(*line, p.x, p.y, p.z);
                else if (kept)
                    line->DrawPoints(matrix, pts.data(), pts.size(), *kept);
                else
                    line->DrawPoints(matrix, pts.data(), pts.size());
            } else {
                line->BeginDraw();
                for (std::size_t i = 0; i < c.oneByOne; ++i) gdc->Draw(*line, pts[i].x, pts[i].y, pts[i].z);
                line->DrawPoints(matrix, pts.data() + c.oneByOne, pts.size() - c.oneByOne);
            }
            out.count = line->PointCount();
            line->EndDraw();
            out.previous = line->PreviousPoint();
            out.strokeFrom = line->LastStrokeP1();
            out.strokeTo = line->LastStrokeP2();
            out.extent = resource.DrawExtent();
            resource.EndDraw();
            // The context's call draws the same again.
            if (atOnce && c.oneByOne == 0) {
                QImage again(out.image.size(), out.image.format());
                again.fill(Qt::white);
                resource.BindDC(&again, QRect(0, 0, 240, 160));
                resource.BeginDraw();
                if (kept)
                    gdc->DrawPolyline(*line, pts.data(), pts.size(), *kept);
                else
                    gdc->DrawPolyline(*line, pts.data(), pts.size());
                resource.EndDraw();
                EXPECT_TRUE(again == out.image) << "IGdc::DrawPolyline";
            }
            return out;
        };
        const Drawn one = draw(false);
        Orlo::Gdc::GdcKeptRun kept;
        const Drawn plain = draw(true), made = draw(true, &kept), taken = draw(true, &kept);
        for (const Drawn* all : {&plain, &made, &taken}) {
            SCOPED_TRACE(all == &plain  ? "at once"
                         : all == &made ? "at once, the run kept"
                                        : "the kept run again");
            EXPECT_TRUE(all->image == one.image);
            EXPECT_EQ(all->count, one.count);
            // Bit for bit, a NaN equal to a NaN.
            const auto same = [](const DPoint& a, const DPoint& b) {
                return std::memcmp(&a, &b, sizeof a) == 0;
            };
            EXPECT_TRUE(same(all->previous, one.previous));
            EXPECT_TRUE(same(all->strokeFrom, one.strokeFrom));
            EXPECT_TRUE(same(all->strokeTo, one.strokeTo));
            EXPECT_EQ(all->extent.Valid(), one.extent.Valid());
            EXPECT_TRUE(same(all->extent.min, one.extent.min));
            EXPECT_TRUE(same(all->extent.max, one.extent.max));
        }
    }
}

// A run kept from one view is not the run of another: after a pan by a fraction of a pixel, a pan by
// whole pixels and a zoom, the picture is that of the points drawn afresh in the new view.
TEST_F(ScreenLine, AKeptRunIsMadeAgainInAnotherView) {
    using DPoint = Orlo::Gdc::IGdcDrawable::DPoint;
    std::vector<DPoint> zigzag;
    for (int i = 0; i < 9; ++i) zigzag.emplace_back(5 + 11.125 * i, i % 2 ? 80.375 : 15.625, 0);
    const auto draw = [&](const Orlo::SDRect& view, Orlo::Gdc::GdcKeptRun* kept) {
        QImage image(240, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        Orlo::Gdc::WinDirect2D::D2DResource resource;
        resource.BindDC(&image, QRect(0, 0, 240, 160));
        resource.BeginDraw();
        auto gdc = resource.CreateGdc();
        gdc->ViewToDeviceRelationship(view, Orlo::SDRect{0, 0, 240, 160});
        auto line = resource.CreateLine();
        line->Weight(1);
        if (kept)
            gdc->DrawPolyline(*line, zigzag.data(), zigzag.size(), *kept);
        else
            gdc->DrawPolyline(*line, zigzag.data(), zigzag.size());
        resource.EndDraw();
        return image;
    };
    Orlo::Gdc::GdcKeptRun kept;
    const QImage first = draw(Orlo::SDRect{0, 100, 100, 0}, &kept);
    EXPECT_TRUE(first == draw(Orlo::SDRect{0, 100, 100, 0}, nullptr));
    const struct {
        const char* name;
        Orlo::SDRect view;
    } views[] = {
        {"panned by a fraction of a pixel", {0.13, 100.13, 100.13, 0.13}},
        {"panned by whole pixels", {12.5, 100, 112.5, 0}},
        {"zoomed", {0, 50, 50, 0}},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        const QImage moved = draw(v.view, &kept);
        EXPECT_FALSE(moved == first);
        EXPECT_TRUE(moved == draw(v.view, nullptr));
    }
}

TEST_F(ScreenLine, VectorMagnitudeAndArrowHead) {
    resource_->SetResolution(96, 96);
    auto line = std::dynamic_pointer_cast<GdcLineD2D>(resource_->CreateLine());
    double dx = 3, dy = 4;
    EXPECT_TRUE(line->SetVectorMagnitude(dx, dy, 15));
    EXPECT_NEAR(dx, 12, 1e-12);
    EXPECT_NEAR(dy, 16, 1e-12);
    dx = dy = 0;
    EXPECT_FALSE(line->SetVectorMagnitude(dx, dy, 15));

    auto gdc = resource_->CreateGdc();
    line->Weight(1);
    line->BeginDraw();
    gdc->Draw(*line, 20, 80, 0);
    gdc->Draw(*line, 200, 80, 0);
    line->EndDraw();
    line->DrawArrowHead(15);  // 20 pixels long, back along the stroke from its tip
    Finish();
    EXPECT_DOUBLE_EQ(line->LastStrokeP2().x, 200);
    EXPECT_TRUE(Near(At(180, 71), 0, 0, 0, 140)) << "upper wing at (180, 70)";
    EXPECT_TRUE(Near(At(180, 89), 0, 0, 0, 140)) << "lower wing at (180, 90)";
    EXPECT_TRUE(Near(At(180, 60), 255, 255, 255));
}

TEST_F(ScreenMarker, DefaultMarkerIsAnEighteenPixelCellStampedSeventeenWide) {
    auto marker = std::dynamic_pointer_cast<GdcMarkerD2D>(resource_->CreateMarker());
    EXPECT_FLOAT_EQ(marker->HalfWidth(), 8.5f);
    EXPECT_FLOAT_EQ(marker->HalfHeight(), 8.5f);
    const QImage& cell = marker->Symbol();
    ASSERT_EQ(cell.size(), QSize(18, 18));
    EXPECT_EQ(cell.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(cell.pixelColor(16, 16), QColor(Qt::black));
    EXPECT_EQ(cell.pixelColor(9, 9), QColor(Qt::black));

    auto gdc = resource_->CreateGdc();
    gdc->Draw(*marker, 100, 60, 0);  // stamped into (91.5, 51.5)-(108.5, 68.5)
    Finish();
    for (int i = 92; i <= 106; ++i) {
        EXPECT_TRUE(Near(At(i, 53), 0, 0, 0, 20)) << i;
        EXPECT_TRUE(Near(At(100, i - 40), 0, 0, 0, 20)) << i;
    }
    // The last pixel inside holds the outer half of the cell's outline.
    EXPECT_LT(At(107, 60).red(), 160);
    EXPECT_LT(At(100, 67).red(), 160);
    for (int i : {89, 90, 110, 111}) {
        EXPECT_TRUE(Near(At(i, 60), 255, 255, 255, 0)) << i;
        EXPECT_TRUE(Near(At(100, i - 40), 255, 255, 255, 0)) << i;
    }
}

TEST_F(ScreenMarker, RendersOnlyWhenShapeColourOrSizeChange) {
    auto marker = std::dynamic_pointer_cast<GdcMarkerD2D>(resource_->CreateMarker());
    const int first = marker->RenderCount();
    EXPECT_EQ(first, 1);
    marker->MarkerStyle(Orlo::DB::MarkerSquare);
    marker->FillColor(0, 0, 0);
    marker->BorderColor(0, 0, 0);
    marker->Size(12, 12);
    marker->Opacity(0.5f);
    EXPECT_EQ(marker->RenderCount(), first);
    marker->FillColor(1, 0, 0);
    EXPECT_EQ(marker->RenderCount(), first + 1);
    marker->MarkerStyle(Orlo::DB::MarkerCircle);
    EXPECT_EQ(marker->RenderCount(), first + 2);
    marker->Size(24, 12);
    EXPECT_EQ(marker->RenderCount(), first + 3);
    EXPECT_EQ(marker->Symbol().size(), QSize(34, 18));
    EXPECT_EQ(marker->SizeX(), 24);
}

TEST_F(ScreenMarker, OpacityBlendsWithoutRenderingAgain) {
    auto marker = std::dynamic_pointer_cast<GdcMarkerD2D>(resource_->CreateMarker());
    const int renders = marker->RenderCount();
    marker->Opacity(0.5f);
    auto gdc = resource_->CreateGdc();
    for (int i = 0; i < 10; ++i) gdc->Draw(*marker, 30 + 20 * i, 60, 0);
    Finish();
    EXPECT_EQ(marker->RenderCount(), renders);
    EXPECT_TRUE(Near(At(30, 60), 128, 128, 128, 3));
    EXPECT_TRUE(Near(At(210, 60), 128, 128, 128, 3));
}

TEST_F(ScreenMarker, EveryShapeHasASymbolAndAnUnknownOneIsEmpty) {
    auto marker = std::dynamic_pointer_cast<GdcMarkerD2D>(resource_->CreateMarker());
    marker->FillColor(1, 0, 0);
    marker->BorderColor(0, 0, 1);
    struct Case {
        int shape;
        bool fillAtCentre;  // the centre pixel is the fill colour
        bool anyInk;
    };
    const Case cases[] = {{0, true, true},  {1, true, true},  {2, true, true},
                          {3, false, true}, {4, false, true}, {5, true, true},
                          {6, true, true},  {7, false, true}, {8, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        marker->MarkerStyle(Orlo::DB::EMarkerShape(c.shape));
        const QImage& cell = marker->Symbol();
        int ink = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) ink += cell.pixelColor(x, y).alpha() > 0;
        EXPECT_EQ(ink > 0, c.anyInk);
        if (c.fillAtCentre) {
            EXPECT_TRUE(Near(cell.pixelColor(9, 9), 255, 0, 0, 10));
        }
    }
    // The star's five spokes meet at the centre; the upright spoke runs straight up from it.
    marker->MarkerStyle(Orlo::DB::MarkerStar);
    const QImage& star = marker->Symbol();
    EXPECT_GT(star.pixelColor(8, 2).alpha() + star.pixelColor(9, 2).alpha(), 200);
    EXPECT_EQ(star.pixelColor(8, 15).alpha() + star.pixelColor(9, 15).alpha(), 0) << "no spoke straight down";
    // The upright cross is a plus, the diagonal one is not.
    marker->MarkerStyle(Orlo::DB::MarkerUprightCross);
    EXPECT_EQ(marker->Symbol().pixelColor(1, 1).alpha(), 0);
    marker->MarkerStyle(Orlo::DB::MarkerDiagonalCross);
    EXPECT_GT(marker->Symbol().pixelColor(1, 1).alpha(), 0);
}

}  // namespace
