// What a repaint of a line view with interpretations costs, told by counters rather than clocks: the
// styles made per repaint, the pictures composed and images rendered by mouse moves and drags, the
// pixels a move asks to repaint; and that a partial repaint or a picture of the view still shows the
// interpretations.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/interp/i_draw.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/shapes/scale_info.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

using Orlo::DB::SLineSettings;

constexpr int kHorizons = 30;
const QColor kHorizonColour(0x20, 0x60, 0xE0);

/// The paint events a widget gets and the region each asked for.
class CPaints : public QObject {
public:
    explicit CPaints(QWidget& widget) : widget_(widget) { widget_.installEventFilter(this); }
    ~CPaints() override { widget_.removeEventFilter(this); }
    CPaints(const CPaints&) = delete;
    CPaints& operator=(const CPaints&) = delete;
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &widget_ && event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }

private:
    QWidget& widget_;
};

class InterpPaintCounters : public LineWindowTest {
protected:
    void SetUp() override {
        fixture_ = std::make_unique<Orlo::Testing::FixtureProject>();
        // One more interpretation of many polylines across "line 1", all in one style.
        std::vector<Orlo::Testing::FixtureObservation> horizons;
        for (int h = 0; h < kHorizons; ++h)
            horizons.push_back(
                {fixture_->setLines[0], {{1.5, 2.0 + h * 0.6}, {20, 2.3 + h * 0.6}, {39, 2.0 + h * 0.6}}});
        Orlo::Testing::AddInterpretation(fixture_->Db(), "Horizons", "Polyline", 0xE06020, true, horizons);
        fixture_->Db().LoadGlobalData();
        OpenLineWindow(FirstLine());
        if (HasFatalFailure()) return;
        auto link = std::make_unique<CInterpViewLink>(*view_, fixture_->Db(), "set1/line 1.HD", state_);
        link->moveCursor = [](const QPoint&) {};
        link_ = link.get();
        view_->SetInterpLink(std::move(link));
        CInterpretationList& list = link_->List();
        list.SelectionLevel(Orlo::DB::SELECT_INTERPRETATIONS);
        list.ShowLevel(list.ShowLevel() | 4);
        for (int i = 0; i < list.InterpCount(); ++i)
            if (std::string(list.InterpNameAt(i)) == "Horizons") {
                SLineSettings style = list[i]->LineSettings();
                style.line_type = 1;
                style.line_weight = 1;
                style.marker_type = 0;
                style.line_color = 0xE06020;  // red in the lowest byte: kHorizonColour
                list.InterpSetLineSettings(i, style, nullptr);
            }
        view_->viewport()->grab();
    }

    void Mouse(QEvent::Type type, const QPoint& at, Qt::MouseButtons held = Qt::NoButton) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), view_->viewport()->mapToGlobal(QPointF(at)), button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view_->viewport(), &event);
    }

    /// Whether a pixel of the horizons' colour lies within two pixels of `p` in `picture`.
    static bool HorizonNear(const QImage& picture, const QPoint& p) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (picture.valid(p + QPoint(dx, dy)) &&
                    QColor(picture.pixel(p + QPoint(dx, dy))) == kHorizonColour)
                    return true;
        return false;
    }

    SInterpEditState state_;
};

class InterpDrawClip : public Orlo::Testing::ApplicationTest {};

TEST_F(InterpDrawClip, PolylinesAreSkippedOnlyWhenTheirPenCannotReachTheClip) {
    // A painter clipped to the rows 50 to 52 of a white picture; each polyline runs across it at a
    // distance, drawn with its weight.
    const struct {
        int y;
        int weight;
        bool reaches;
    } cases[] = {
        {51, 1, true},   // through the strip
        {45, 1, false},  // five rows above it
        {47, 9, true},   // above it, its pen reaching four and a half rows each side
        {56, 9, true},   // below it, likewise
        {70, 9, false},  // far below
    };
    for (const auto& c : cases) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setClipRect(QRect(0, 50, 100, 3));
        CIDraw draw(96, 96);
        draw.Attach(&painter);
        SLineSettings style;
        style.line_type = 1;
        style.line_weight = c.weight;
        draw.SetLineSettings(&style);
        draw.DrawPolyline({{10, c.y}, {50, c.y}, {90, c.y}}, false, 0, false, false);
        painter.end();
        EXPECT_EQ(draw.PolylinesDrawn(), c.reaches ? 1 : 0) << c.y << " " << c.weight;
        // What reaches the strip is there in the picture.
        bool painted = false;
        for (int y = 50; y <= 52; ++y)
            for (int x = 0; x < 100; ++x) painted = painted || image.pixel(x, y) != QColor(Qt::white).rgb();
        EXPECT_EQ(painted, c.reaches) << c.y << " " << c.weight;
    }
}

TEST_F(InterpPaintCounters, ARepaintMakesEachStyleOnceWhateverThePolylines) {
    const int before = link_->Handler().StyleBuilds();
    view_->viewport()->grab();
    const int builds = link_->Handler().StyleBuilds() - before;
    // At least the horizons' style, at most one per interpretation and one for the anchors: never one
    // per polyline.
    EXPECT_GE(builds, 1);
    EXPECT_LE(builds, link_->List().InterpCount() + 1);
    EXPECT_LT(builds, kHorizons);
    // The same again on the next repaint: nothing is kept that a change of style would leave stale.
    view_->viewport()->grab();
    EXPECT_EQ(link_->Handler().StyleBuilds() - before, 2 * builds);
}

TEST_F(InterpPaintCounters, ASelectModeMoveRepaintsTheCrossHairStripsOnlyAndRendersNothing) {
    link_->Handler().SetToolType(EDIT_SELECT, true);
    const QRect image = view_->ImageRect();
    ASSERT_FALSE(image.isEmpty());
    const QPoint from = image.center() - QPoint(image.width() / 4, image.height() / 4);
    const QPoint to = image.center() + QPoint(image.width() / 5, image.height() / 6);
    Mouse(QEvent::MouseMove, from);
    QCoreApplication::processEvents();
    const int renders = view_->RenderCount();
    const int composes = view_->ComposeCount();
    CPaints paints(*view_->viewport());
    Mouse(QEvent::MouseMove, to);
    QCoreApplication::processEvents();
    ASSERT_FALSE(paints.regions.empty());
    QRegion painted;
    for (const QRegion& r : paints.regions) painted += r;
    // The rows and columns of the cross-hair where it was and where it is now.
    QRegion strips;
    for (const QPoint& p : {from, to}) {
        strips += QRect(QPoint(image.left(), p.y()), QPoint(image.right(), p.y()));
        strips += QRect(QPoint(p.x(), image.top()), QPoint(p.x(), image.bottom()));
    }
    EXPECT_TRUE((strips - painted).isEmpty()) << "the cross-hair is not repainted where it moved";
    EXPECT_TRUE((painted - strips).isEmpty()) << "more than the cross-hair was repainted";
    EXPECT_EQ(view_->RenderCount(), renders);
    EXPECT_EQ(view_->ComposeCount(), composes);
}

TEST_F(InterpPaintCounters, APartialRepaintAndThePictureOfTheViewShowTheInterpretationsCrossingIt) {
    // A one-pixel column across the middle horizons, painted on its own as a mouse move paints it.
    const QPoint middle = At(20, 2.3 + (kHorizons / 2) * 0.6);
    ASSERT_TRUE(view_->ImageRect().contains(middle));
    const int composes = view_->ComposeCount();
    QImage strip(view_->viewport()->size(), QImage::Format_RGB32);
    strip.fill(Qt::black);
    const QRect column(middle.x(), view_->ImageRect().top(), 1, view_->ImageRect().height());
    view_->viewport()->render(&strip, column.topLeft(), QRegion(column));
    EXPECT_TRUE(HorizonNear(strip, middle));
    EXPECT_EQ(view_->ComposeCount(), composes);

    // A saved or exported picture is the view as it shows: the interpretations are part of it.
    const QImage picture = view_->RenderArea();
    ASSERT_FALSE(picture.isNull());
    for (double trace : {10.0, 20.0, 30.0})
        EXPECT_TRUE(HorizonNear(picture, At(trace, 2.0 + 0.3 * (1 - std::abs(trace - 20) / 19.0) + 3 * 0.6)))
            << trace;
}

TEST_F(InterpPaintCounters, ACalibrationDragRedrawsTheCurveWithoutComposingOrRendering) {
    constexpr int kCalibrate = 32825;
    ASSERT_TRUE(view_->OnCommand(kCalibrate));
    view_->viewport()->grab();
    const int renders = view_->RenderCount();
    const int composes = view_->ComposeCount();
    const int draws = view_->Calibration().tool.DrawCount();
    const QPoint handle = view_->Calibration().tool.drawing.rcEndMark.center();
    Mouse(QEvent::MouseMove, handle);
    ASSERT_EQ(view_->ViewMode(), VIEW_MODE_HYPERBOLA_HANDLE);
    Mouse(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    for (int step = 1; step <= 3; ++step) {
        Mouse(QEvent::MouseMove, handle + QPoint(10 * step, 4 * step), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    Mouse(QEvent::MouseButtonRelease, handle + QPoint(30, 12));
    QCoreApplication::processEvents();
    EXPECT_GE(view_->Calibration().tool.DrawCount(), draws + 3);
    EXPECT_EQ(view_->RenderCount(), renders);
    EXPECT_EQ(view_->ComposeCount(), composes);
}

}  // namespace
}  // namespace Trevan
