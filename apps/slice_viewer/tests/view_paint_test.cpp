// A view's paint shows what was made ready: however often it paints, it opens no file of the grid or of
// the program's settings, runs no database statement and works out no processing level.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "testing/paint_probe.h"

namespace Orlo::Kordel::Testing {
namespace {

class ViewPaintTest : public SliceProgramTest {
protected:
    /// Paints the window's view a hundred times under the probe, after the paint that showed it first.
    void ExpectPaintsDoNothing(CChildFrame* window) {
        QWidget* view = window->widget();
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->grab().isNull());
        QCoreApplication::processEvents();
        Orlo::Testing::CPaintProbe probe({home_ / "grid", app_->IniPath().parent_path()});
        for (int i = 0; i < 100; ++i) ASSERT_FALSE(view->grab().isNull());
        EXPECT_EQ(probe.FileOpens(), 0);
        EXPECT_EQ(probe.Statements(), 0);
        EXPECT_EQ(probe.LevelComputations(), 0);
    }
};

TEST_F(ViewPaintTest, TheCrossSectionPaintsOnlyWhatWasPrepared) {
    StartOn(DiffractorGrid());
    if (HasFatalFailure()) return;
    Show(lineFrame_);
    ExpectPaintsDoNothing(lineFrame_);
}

TEST_F(ViewPaintTest, ThePlanPaintsOnlyWhatWasPrepared) {
    StartOn(DiffractorGrid());
    if (HasFatalFailure()) return;
    Show(planFrame_);
    ExpectPaintsDoNothing(planFrame_);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
