// The project views' base: the three tools and their toggles, the hand-over of plain mouse events to the
// document's notifiers, and where a bitmap of known extent lands in a view.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <tuple>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/project_view.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

/// A view that records what the base hands to its derived class; position = (x / 10, y / 10).
class RecordingView : public CVADRO_ProjectView {
public:
    using CVADRO_ProjectView::CVADRO_ProjectView;
    // Keeps the rectangle instead of zooming, so a test can count the hand-overs and compare their
    // corners.
    void ZoomToRect(const DragRect& rect) override { zooms.push_back(rect); }
    void PanByDrag(const DragRect& rect) override { pans.push_back(rect); }
    void PointToPosition(int x, int y, Position<double>& position) const override {
        position = Position<double>(x / 10.0, y / 10.0, 0.0, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    }
    std::vector<DragRect> zooms;
    std::vector<DragRect> pans;
};

class ProjectViewTest : public Testing::ApplicationTest {
protected:
    // The view is made over the document and the document by the application, which fixes this
    // order; TearDown runs it backwards.
    void SetUp() override {
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "view_test.ini");
        doc_ = app_->MakeDocument();
        view_ = std::make_unique<RecordingView>(*doc_);
        view_->resize(200, 100);
    }
    void TearDown() override {
        view_.reset();
        doc_.reset();
        app_.reset();
    }

    Testing::PrivateHome home_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    std::unique_ptr<CVADRO_ProjectDoc> doc_;
    std::unique_ptr<RecordingView> view_;
};

// The same tool twice ends in kNoTool, while another tool replaces the current one in a single
// call, as from pan to measure and on to the zoom window.
TEST_F(ProjectViewTest, ChoosingAToolAgainTurnsItOffAndAnotherToolSwitchesStraightToIt) {
    RecordingView& view = *view_;
    EXPECT_EQ(view.ToolMode(), CVADRO_ProjectView::kNoTool);
    view.OnPan();
    EXPECT_EQ(view.ToolMode(), CVADRO_ProjectView::kPanTool);
    view.OnPan();
    EXPECT_EQ(view.ToolMode(), CVADRO_ProjectView::kNoTool);
    view.OnPan();
    view.OnMeasure();
    EXPECT_EQ(view.ToolMode(), CVADRO_ProjectView::kMeasureTool);
    view.StartZoomWindow();
    EXPECT_EQ(view.ToolMode(), CVADRO_ProjectView::kZoomWindowTool);
    view.StartZoomWindow();
    EXPECT_EQ(view.ToolMode(), CVADRO_ProjectView::kNoTool);
    // Each mode shows its own cursor: arrow, four-way arrow without a tool picture of its own.
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
    view.OnPan();
    EXPECT_EQ(view.cursor().shape(), Qt::SizeAllCursor);
    view.OnMeasure();
    // The measuring tool has a picture for its cursor, so the point that measures is the hot spot,
    // 5 pixels in from the left and the top.
    EXPECT_EQ(view.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(view.cursor().hotSpot(), QPoint(5, 5));
}

// In a tool a click without movement hands the tool a rectangle with equal corners.
TEST_F(ProjectViewTest, AClickInAToolHandsItARectangleWithEqualCorners) {
    RecordingView& view = *view_;
    // Each tuple holds the call that switches a tool on and the numbers of zoom and pan rectangles
    // one click must give. The same call at the end of the round switches the tool off again.
    for (const auto& [tool, zooms, pans] : {std::tuple{&CVADRO_ProjectView::StartZoomWindow, 1u, 0u},
                                            std::tuple{&CVADRO_ProjectView::OnPan, 0u, 1u}}) {
        view.zooms.clear();
        view.pans.clear();
        (view.*tool)();
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(70, 20));
        // A move with no button held, after the release: it must not hand over a second rectangle,
        // which the counts of exactly 1 and 0 would show.
        QMouseEvent hover(QEvent::MouseMove, QPointF(71, 21), QPointF(71, 21), Qt::NoButton, Qt::NoButton,
                          {});
        QApplication::sendEvent(&view, &hover);
        ASSERT_EQ(view.zooms.size(), zooms);
        ASSERT_EQ(view.pans.size(), pans);
        const DragRect got = zooms ? view.zooms[0] : view.pans[0];
        EXPECT_EQ(got, (DragRect{70, 20, 70, 20}));
        (view.*tool)();
    }
}

TEST_F(ProjectViewTest, AMeasuringLineStaysUntilTheNextButtonDownOrToolChange) {
    RecordingView& view = *view_;
    view.OnMeasure();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
    // A move has no button that caused it, hence NoButton first; the LeftButton after it says the
    // button is still held, which makes this a drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(60, 30), QPointF(60, 30), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &drag);
    EXPECT_TRUE(view.FeedbackDrawn());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_EQ(view.MeasureLine(), (DragRect{10, 10, 60, 30}));
    EXPECT_TRUE(view.FeedbackDrawn()) << "the line stays after the release";
    // The next press removes the old line and starts a new one with both ends at the press, so the
    // measured line is (5, 5, 5, 5) before any movement.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(view.FeedbackDrawn());
    EXPECT_EQ(view.MeasureLine(), (DragRect{5, 5, 5, 5}));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(5, 5));
}

// Client (10, 20)-(110, 220) showing view extent (0, 0)-(10, 20): 10 pixels a unit either way.
TEST(ImageInExtent, TheVisiblePartOfTheImageLandsWhereItsEdgesFall) {
    // QRect takes a width and a height, so 100 and 200 here put the far corner at (110, 220).
    const QRect client(10, 20, 100, 200);
    const SDRect view{0, 0, 10, 20};
    struct Case {
        const char* name;
        bool transposed;
        SDRect image;
        ImageInExtent expected;
    };
    // Inside, x 2 to 6 lands at 10 + 2 * 10 = 30 to 70, and y 4 to 8 at 20 + 4 * 10 = 60 to 100.
    // For the larger image, x runs from -10 to 20, so the view begins (0 + 10) / 30 = 1/3 into the
    // bitmap and ends at 20 / 30 = 2/3. Transposed, x counts up from the bottom edge: 220 - 2 * 20
    // = 180 and 220 - 6 * 20 = 100, while y gives 10 + 4 * 5 = 30 to 50.
    const Case cases[] = {
        {"inside: the whole bitmap where its edges fall",
         false,
         {2, 4, 6, 8},
         {{0, 0, 1, 1}, {30, 60, 70, 100}}},
        {"larger on every side: the matching part over the whole client",
         false,
         {-10, -20, 20, 40},
         {{1.0 / 3, 1.0 / 3, 2.0 / 3, 2.0 / 3}, {10, 20, 110, 220}}},
        {"the view's own extent", false, {0, 0, 10, 20}, {{0, 0, 1, 1}, {10, 20, 110, 220}}},
        // Transposed: x runs up the client (20 pixels a unit) and y to the right (5 a unit).
        {"transposed, inside", true, {2, 4, 6, 8}, {{0, 0, 1, 1}, {30, 100, 50, 180}}},
    };
    for (const Case& c : cases) {
        const ImageInExtent got = PlaceImageInExtent(view, c.transposed, c.image, client);
        for (int i = 0; i < 4; ++i) {
            // The source is in fractions of the bitmap and the destination in pixels, hence the
            // two tolerances; thirds have no exact floating-point value.
            EXPECT_NEAR(got.source[i], c.expected.source[i], 1e-12) << c.name << " source " << i;
            EXPECT_NEAR(got.destination[i], c.expected.destination[i], 1e-9)
                << c.name << " destination " << i;
        }
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
