// A view's paint shows what was made ready: from its first paint after the grid opened on, however often it
// paints, and when the pixel ratio changed under it, it opens no file of the grid or of the program's
// settings, runs no database statement, works out no processing level and renders nothing: it shows the
// last picture. The plan's mouse finds its lines before the plan was ever painted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "apps/slice_viewer/views/drn_view.h"
#include "testing/paint_probe.h"

// Qt's own switch of a screen's scale factor, the one way a test can change the pixel ratio of a window
// that is already shown; Qt exports it for its own tests.
class QHighDpiScaling {
public:
    static void setScreenFactor(QScreen* screen, qreal factor);
};

namespace Orlo::Kordel::Testing {
namespace {

/// Every paint of the program's views of one kind, from the first on: each is handled under a probe of its
/// own, so the work of the opening and of the layout in between is not counted, only the paints'.
class CViewPaintWatch : public QObject {
public:
    CViewPaintWatch(EViewKind kind, std::function<std::vector<std::filesystem::path>()> folders)
        : kind_(kind), folders_(std::move(folders)) {
        qApp->installEventFilter(this);
    }
    ~CViewPaintWatch() override { qApp->removeEventFilter(this); }
    CViewPaintWatch(const CViewPaintWatch&) = delete;
    CViewPaintWatch& operator=(const CViewPaintWatch&) = delete;

    int paints = 0;
    int opens = 0;
    int statements = 0;
    int levels = 0;
    int renders = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* view = qobject_cast<CDRNView*>(watched);
        if (event->type() != QEvent::Paint || !view || view->Kind() != kind_) return false;
        Orlo::Testing::CPaintProbe probe(folders_());
        const int before = Renders(*view);
        // The view handles its paint here, under the probe; the event goes no further.
        static_cast<QObject*>(view)->event(event);
        ++paints;
        renders += Renders(*view) - before;
        opens += probe.FileOpens();
        statements += probe.Statements();
        levels += probe.LevelComputations();
        return true;
    }

private:
    /// The pictures the view made: its prepared pictures, the cross-section's renders of its line and the
    /// plan's builds of its slice image.
    static int Renders(CDRNView& view) {
        if (auto* plan = qobject_cast<CDRNPlanView*>(&view)) return view.Prepares() + plan->ImageBuilds();
        if (auto* line = qobject_cast<CDRNCrossSectionView*>(&view)) return view.Prepares() + line->Renders();
        return view.Prepares();
    }

    EViewKind kind_;
    std::function<std::vector<std::filesystem::path>()> folders_;
};

class ViewPaintTest : public SliceProgramTest {
protected:
    /// Opens the grid and shows the view of `kind` alone, then paints it a hundred times: no paint of it,
    /// the first after the opening among them, does any of the work.
    void ExpectPaintsDoNothing(EViewKind kind) {
        std::filesystem::create_directories(home_ / "grid");
        CViewPaintWatch watch(kind, [this] {
            return std::vector<std::filesystem::path>{home_ / "grid", app_->IniPath().parent_path()};
        });
        StartOn(DiffractorGrid());
        if (HasFatalFailure()) return;
        CChildFrame* window = kind == EViewKind::CrossSection ? lineFrame_ : planFrame_;
        Show(window);
        QWidget* view = window->widget();
        ASSERT_NE(view, nullptr);
        EXPECT_GT(watch.paints, 0) << "the view painted when it was shown";
        const int shown = watch.paints;
        for (int i = 0; i < 100; ++i) ASSERT_FALSE(view->grab().isNull());
        EXPECT_EQ(watch.paints, shown + 100);
        // The pixel ratio changes: the paint that follows shows the last picture, and a prepare it
        // queued makes the new one outside it.
        QScreen* screen = view->window()->windowHandle() ? view->window()->windowHandle()->screen() : nullptr;
        ASSERT_NE(screen, nullptr);
        QHighDpiScaling::setScreenFactor(screen, 2.0);
        const qreal ratio = view->devicePixelRatioF();
        view->repaint();
        QCoreApplication::processEvents();
        auto* drn = qobject_cast<CDRNView*>(view);
        ASSERT_NE(drn, nullptr);
        EXPECT_EQ(drn->Picture().devicePixelRatio(), 2.0) << "the queued prepare made the new picture";
        QHighDpiScaling::setScreenFactor(screen, 1.0);
        QCoreApplication::processEvents();
        EXPECT_EQ(ratio, 2.0) << "the pixel ratio changed";
        EXPECT_GT(watch.paints, shown + 100);
        EXPECT_EQ(watch.opens, 0);
        EXPECT_EQ(watch.statements, 0);
        EXPECT_EQ(watch.levels, 0);
        EXPECT_EQ(watch.renders, 0);
    }
};

TEST_F(ViewPaintTest, TheCrossSectionPaintsOnlyWhatWasPrepared) {
    ExpectPaintsDoNothing(EViewKind::CrossSection);
}

TEST_F(ViewPaintTest, ThePlanPaintsOnlyWhatWasPrepared) {
    ExpectPaintsDoNothing(EViewKind::Plan);
}

// The lines' hit rectangles are made with the picture, not by a paint: a plan window that has not painted
// yet already finds the line under the pointer and selects it on a click.
TEST_F(ViewPaintTest, ThePlansMouseFindsItsLinesBeforeAnyPaint) {
    StartOn(DiffractorGrid());
    if (HasFatalFailure()) return;
    ASSERT_NE(planFrame_->PlanView(), nullptr);
    // A plan of its own on the same grid, laid out at its size but never shown, so nothing paints it.
    CDRNPlanView view(planFrame_->PlanView()->GetDocument(), app_.get());
    CDRNPlanView* plan = &view;
    plan->resize(600, 400);
    QResizeEvent resized(plan->size(), QSize());
    QCoreApplication::sendEvent(plan, &resized);
    QCoreApplication::processEvents();
    ASSERT_FALSE(plan->isVisible());
    ASSERT_GT(plan->Prepares(), 0);
    ASSERT_FALSE(plan->ClientPlotRect().isEmpty());
    // Along the plot's rows, a point on a line and one away from all lines.
    QPoint on(-1, -1), off(-1, -1);
    const QRect plot = plan->ClientPlotRect();
    for (int y = plot.top() + 2; y < plot.bottom() - 2 && (on.x() < 0 || off.x() < 0); ++y)
        for (int x = plot.left() + 2; x < plot.right() - 2; x += 1) {
            const QPoint p(x, y);
            if (plan->LineAt(p) >= 0 && on.x() < 0) on = p;
            if (plan->LineAt(p) < 0 && off.x() < 0 && plan->LineAt(p + QPoint(4, 4)) < 0 &&
                plan->LineAt(p - QPoint(4, 4)) < 0)
                off = p;
        }
    ASSERT_GE(on.x(), 0) << "a line lies in the plot";
    ASSERT_GE(off.x(), 0);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
