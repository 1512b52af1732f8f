// The busy window: nested begins and ends, ending all levels, an end with nothing begun, the wait cursor
// put back, the activation handed back when it ends (also while a grid opens and its views render), Cancel
// offered to work that asks, and a cancel that is noted while the window stays.
#include "apps/slice_viewer/frame/busy_indicator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "apps/slice_viewer/app/code_logger.h"
#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

class BusyIndicatorTest : public Orlo::Testing::ApplicationTest {};

TEST_F(BusyIndicatorTest, NestedLevelsKeepTheWindowUntilTheOutermostEnd) {
    CBusyIndicator busy;
    busy.End(1);  // nothing begun: returns at once and changes nothing
    EXPECT_EQ(busy.Count(), 0);
    EXPECT_EQ(busy.Window(), nullptr);

    busy.Begin();
    ASSERT_NE(busy.Window(), nullptr);
    EXPECT_TRUE(busy.Window()->isVisible());
    EXPECT_EQ(busy.Window()->windowTitle(), "Processing");
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    CBusyDlg* first = busy.Window();
    busy.Begin();
    EXPECT_EQ(busy.Window(), first) << "a nested begin keeps the one window";
    busy.End(1);
    EXPECT_EQ(busy.Count(), 1);
    ASSERT_NE(busy.Window(), nullptr);
    EXPECT_TRUE(busy.Window()->isVisible());
    busy.End(1);
    EXPECT_EQ(busy.Count(), 0);
    EXPECT_EQ(busy.Window(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    busy.End(5);
    EXPECT_EQ(busy.Count(), 0);
}

TEST_F(BusyIndicatorTest, EndingAllLevelsClosesAtOnce) {
    struct Case {
        int begins;
        int levels;
    };
    for (const Case c : {Case{2, -1}, Case{3, -7}, Case{2, 5}}) {
        SCOPED_TRACE(testing::Message() << c.begins << " begins, end " << c.levels);
        CBusyIndicator busy;
        for (int i = 0; i < c.begins; ++i) busy.Begin();
        busy.End(c.levels);
        EXPECT_EQ(busy.Count(), 0);
        EXPECT_EQ(busy.Window(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(BusyIndicatorTest, WorkLeftUnendedClosesTheWindowOnceTheEventLoopTurns) {
    CBusyIndicator busy;
    busy.Begin();
    busy.Begin();
    busy.EndWhenIdle();
    ASSERT_NE(busy.Window(), nullptr);
    EXPECT_TRUE(busy.Window()->isVisible()) << "shown for as long as the work runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(busy.Count(), 0);
    EXPECT_EQ(busy.Window(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // An indicator that goes first takes its pending end with it.
    auto gone = std::make_unique<CBusyIndicator>();
    gone->Begin();
    gone->EndWhenIdle();
    gone.reset();
    QCoreApplication::processEvents();
}

TEST_F(BusyIndicatorTest, TheActivationGoesBackToTheUsersWindowWhenTheWorkEnds) {
    struct Case {
        const char* what;
        bool activeBefore;     // the window had the activation when the work began (else it waits for it)
        bool eventsWhileBusy;  // the work let the window system's requests through before it ended
    };
    for (const Case c : {Case{"active, work that lets events through", true, true},
                         Case{"active, work that lets none through", true, false},
                         Case{"waiting for its activation, events through", false, true},
                         Case{"waiting for its activation, none through", false, false}}) {
        SCOPED_TRACE(c.what);
        QWidget window;
        window.resize(300, 200);
        window.show();
        if (c.activeBefore) {
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), &window);
        }
        CBusyIndicator busy;
        busy.SetHomeWindow(&window);
        busy.Begin();
        if (c.eventsWhileBusy) QCoreApplication::processEvents();
        busy.End();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &window);
    }
}

/// The program started on a grid: the cross-section view renders while the grid opens, under the busy
/// window.
class BusyProgramTest : public SliceProgramTest {};

TEST_F(BusyProgramTest, AGridThatOpensLeavesItsLastWindowActive) {
    StartOn(DiffractorGrid());
    if (HasFatalFailure()) return;
    ASSERT_GT(lineFrame_->CrossSectionView()->Renders(), 0) << "the view rendered as the grid opened";
    QCoreApplication::processEvents();
    EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), planFrame_) << "the window opened last";
    Show();
    EXPECT_EQ(frame_->MdiArea()->activeSubWindow(), planFrame_);
}

TEST_F(BusyIndicatorTest, CancelIsOfferedToWorkThatAsksAndReachesItOnlyWhenAsked) {
    Orlo::Testing::ScratchDir dir("kordel-busy");
    CCodeLogger logger(nullptr, dir / "run.log", nullptr);
    CBusyIndicator busy;
    busy.SetLogger(&logger);
    EXPECT_FALSE(busy.CheckCancel()) << "no window, no cancel";
    busy.Begin();
    CBusyDlg* window = busy.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->CancelButton()->isVisible()) << "work that never asks cannot be stopped";
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_FALSE(busy.CheckCancel());
    EXPECT_TRUE(window->CancelButton()->isVisible());
    // A press waiting in the queue reaches the window when the work asks.
    QMetaObject::invokeMethod(window->CancelButton(), &QPushButton::click, Qt::QueuedConnection);
    EXPECT_FALSE(window->Cancelled());
    EXPECT_TRUE(busy.CheckCancel());
    EXPECT_TRUE(window->isVisible()) << "the work ends the window";
    EXPECT_EQ(logger.GetCoveredFunctionCount(), 1u);
    busy.End(1);
    EXPECT_EQ(busy.Window(), nullptr);
    // A new window starts uncancelled.
    busy.Begin();
    EXPECT_FALSE(busy.CheckCancel());
    busy.End();
}

TEST_F(BusyIndicatorTest, CancelIsNotedAndLoggedWhileTheWindowStays) {
    Orlo::Testing::ScratchDir dir("kordel-busy");
    CCodeLogger logger(nullptr, dir / "run.log", nullptr);
    CBusyIndicator busy(&logger);
    busy.Begin();
    CBusyDlg* window = busy.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->CheckCancel());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window, &escape);
    EXPECT_TRUE(window->close() == false) << "closing only notes the cancel";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->CheckCancel());
    EXPECT_EQ(logger.GetCoveredFunctionCount(), 1u);
    busy.End();
    EXPECT_EQ(busy.Window(), nullptr);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
