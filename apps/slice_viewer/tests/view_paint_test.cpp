// A view's paint shows what was made ready: from its first paint after the grid opened on, however often it
// paints, it opens no file of the grid or of the program's settings, runs no database statement and works
// out no processing level.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "apps/slice_viewer/views/drn_view.h"
#include "testing/paint_probe.h"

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* view = qobject_cast<CDRNView*>(watched);
        if (event->type() != QEvent::Paint || !view || view->Kind() != kind_) return false;
        Orlo::Testing::CPaintProbe probe(folders_());
        // The view handles its paint here, under the probe; the event goes no further.
        static_cast<QObject*>(view)->event(event);
        ++paints;
        opens += probe.FileOpens();
        statements += probe.Statements();
        levels += probe.LevelComputations();
        return true;
    }

private:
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
        EXPECT_EQ(watch.opens, 0);
        EXPECT_EQ(watch.statements, 0);
        EXPECT_EQ(watch.levels, 0);
    }
};

TEST_F(ViewPaintTest, TheCrossSectionPaintsOnlyWhatWasPrepared) {
    ExpectPaintsDoNothing(EViewKind::CrossSection);
}

TEST_F(ViewPaintTest, ThePlanPaintsOnlyWhatWasPrepared) {
    ExpectPaintsDoNothing(EViewKind::Plan);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
