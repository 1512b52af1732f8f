// The slice viewer's windows: the gain selector's step commands, the toolbar and status-bar switches kept
// in the settings file, the caption box that follows the activated window of each kind, the windows'
// titles, the window commands, and the scroll bars set from the shown and the full ranges.
#include "apps/slice_viewer/frame/main_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/frame_helpers.h"
#include "apps/slice_viewer/frame/window_helpers.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/views/drn_cross_section_view.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "testing/ui/toolbar_pictures.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;

// Starts the viewer on a generated grid or on none and drives its main frame through commands,
// keys and window activation, then reads the outcome from the widgets, the document or the
// settings file. With a grid, control runs from Start() through InitInstance to a turn of the
// event loop, after which both child windows can be used. The home folder lives as long as one
// test, so a second Start in the same test meets the settings the first one left. The title,
// picture-copy and scroll-bar tests call their helpers directly and start no viewer.
class MainFrameTest : public Orlo::Testing::ApplicationTest {
protected:
    /// An application started on a generated grid (its windows: cross-section, then plan, which the
    /// opened grid asks for once the start-up is over).
    std::unique_ptr<CDRNApp> Start() {
        fs::create_directories(home_ / "grid");
        const fs::path grid = WriteGrid(home_ / "grid", CrossedGrid());
        return Start({"-units=m", QString::fromStdString(grid.string())});
    }
    // A failed start is reported with EXPECT_TRUE because ASSERT_TRUE works only in functions that
    // return void; the test then goes on with the application it got. The turn of the event loop
    // lets the request for the plan window run, and the tests that count two windows depend on it.
    std::unique_ptr<CDRNApp> Start(const QStringList& arguments) {
        auto app = std::make_unique<CDRNApp>();
        EXPECT_TRUE(app->InitInstance(arguments));
        QCoreApplication::processEvents();
        return app;
    }
    // Refreshes the commands before reading one, so that a check right after a changed selection
    // does not rest on an earlier update.
    static bool Enabled(CMainFrame& frame, int id) {
        frame.Commands().UpdateAll();
        return frame.Commands().State(id).enabled;
    }

    // Must stay above data_, whose initialiser builds its path from it: members are made in the
    // order they are declared and destroyed in reverse.
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
    ModalScript script_;
};

// Stepping works only among the numbered items 1 to 12. Item 1 can only go up and item 12 only
// down, while Auto (0) and User (13) lie outside the scale and offer no step at all.
TEST_F(MainFrameTest, TheGainStepsFollowTheSelectedItem) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_EQ(frame.GainSelector()->count(), CMainFrame::kGainItems);
    EXPECT_EQ(frame.GainSelector()->itemText(0), "Auto");
    EXPECT_EQ(frame.GainSelector()->itemText(12), "12");
    EXPECT_EQ(frame.GainSelector()->itemText(13), "User");
    struct Case {
        int index;
        bool decrease;
        bool increase;
    };
    // Item 6 comes last on purpose: the steps after the loop start from it and expect 7, then 6
    // again.
    const Case cases[] = {
        {13, false, false}, {1, false, true}, {12, true, false}, {0, false, false}, {6, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        frame.SelectGain(c.index);
        EXPECT_EQ(app->GetAllDocuments()[0]->GainSelection(), c.index) << "the document gets the selection";
        EXPECT_EQ(frame.GainSelector()->currentIndex(), c.index);
        EXPECT_EQ(Enabled(frame, kIdGainDecrease), c.decrease);
        EXPECT_EQ(Enabled(frame, kIdGainIncrease), c.increase);
    }
    // A step hands the next item on.
    ASSERT_TRUE(frame.Commands().Execute(kIdGainIncrease));
    EXPECT_EQ(frame.GainIndex(), 7);
    EXPECT_EQ(app->GetAllDocuments()[0]->GainSelection(), 7);
    ASSERT_TRUE(frame.Commands().Execute(kIdGainDecrease));
    EXPECT_EQ(frame.GainIndex(), 6);
    // Without a grid the selector and its steps are off.
    auto empty = Start({});
    EXPECT_FALSE(Enabled(*empty->MainFrame(), kIdGainSelector));
    EXPECT_FALSE(Enabled(*empty->MainFrame(), kIdGainIncrease));
}

// Every button of the toolbar shows a picture: the icon theme's where it has the command's, else one of
// the suite's drawn ones; none is a bare text or a letter tile, and each keeps its tip.
TEST_F(MainFrameTest, EveryToolbarButtonHasTheThemesPictureOrADrawnOne) {
    auto app = Start({});
    CMainFrame& frame = *app->MainFrame();
    // Asking for more than 30 keeps the test from passing on a toolbar that has lost its buttons.
    EXPECT_GT(Orlo::Testing::CheckToolbarPictures(frame.findChildren<QToolBar*>()), 30);
}

// "[" lowers the sensitivity of the active window and "]" raises it, "." lowers the contrast and "/"
// raises it, as in the line viewer; the View menu names those keys beside the commands.
TEST_F(MainFrameTest, TheBracketsStepTheSensitivityAndThePointAndSlashTheContrast) {
    // Shortcuts reach a window only while it is active, so the frame is shown and the test stops
    // here if it never becomes active, rather than failing on each key.
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const std::vector<CChildFrame*> windows = frame.ChildFrames();
    ASSERT_EQ(windows.size(), 2u);
    frame.MdiArea()->setActiveSubWindow(windows[1]);
    ASSERT_EQ(windows[1]->Kind(), EViewKind::Plan);
    CDRNDoc& doc = *app->GetAllDocuments()[0];
    SViewSettings settings = doc.GetViewSettings();
    // Both values start at 50, in the middle of the steps tried, so a key that moved the wrong
    // setting or went the wrong way would show.
    settings.sliceSensitivity = 50;
    settings.sliceContrast = 50;
    doc.SaveViewSettings(settings);
    struct Case {
        Qt::Key key;
        int sensitivity;
        int contrast;
    };
    // The cases build on each other, as the document keeps its settings between them. Each key
    // moves its own value by 5: sensitivity goes 50, 45, 50, 55 and stays there while contrast
    // goes 50, 45, 50. Reordering the cases means working out the numbers again.
    for (const Case& c :
         {Case{Qt::Key_BracketLeft, 45, 50}, Case{Qt::Key_BracketRight, 50, 50},
          Case{Qt::Key_BracketRight, 55, 50}, Case{Qt::Key_Period, 55, 45}, Case{Qt::Key_Slash, 55, 50}}) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(frame.MdiArea()->activeSubWindow(), c.key);
        EXPECT_EQ(doc.GetViewSettings().sliceSensitivity, c.sensitivity);
        EXPECT_EQ(doc.GetViewSettings().sliceContrast, c.contrast);
    }
    // Looks for the command's own action among the direct items of each top-level menu and returns
    // its text. Submenus are not searched, and a command found in no menu gives an empty string,
    // which fails the comparison below.
    const auto menuText = [&frame](int id) {
        for (QAction* action : frame.menuBar()->actions())
            if (action->menu())
                for (QAction* item : action->menu()->actions())
                    if (item == frame.Commands().Find(id)) return item->text().toStdString();
        return std::string();
    };
    // Qt shows what follows the tab in the shortcut column, so this text is only a label. The key
    // that really triggers the action is its shortcut(), which is compared separately below.
    EXPECT_EQ(menuText(kIdSensitivityDecrease), "Sensiti&vity Decrease\t[ [ ]");
    EXPECT_EQ(menuText(kIdSensitivityIncrease), "Sensitivity I&ncrease\t[ ] ]");
    EXPECT_EQ(menuText(kIdContrastDecrease), "&Contrast Decrease\t[.]");
    EXPECT_EQ(menuText(kIdContrastIncrease), "Contrast Inc&rease\t[/]");
    EXPECT_EQ(frame.Commands().Find(kIdSensitivityDecrease)->shortcut(), QKeySequence(Qt::Key_BracketLeft));
    EXPECT_EQ(frame.Commands().Find(kIdSensitivityIncrease)->shortcut(), QKeySequence(Qt::Key_BracketRight));
}

// Two applications run one after the other over the same home folder. Each lives in its own block,
// so it is gone before the file is read and the check holds whether a switch is saved at once or
// at shutdown.
TEST_F(MainFrameTest, TheBarsShowAsTheSettingsFileKeptThem) {
    fs::path ini;
    {
        auto app = Start({});
        // The path is copied out because the application that knows it ends with this block.
        ini = app->IniPath();
        CMainFrame& frame = *app->MainFrame();
        // isHidden() tells whether the bar itself was switched off. isVisible() would also be
        // false for a bar that is switched on inside a window not shown yet.
        EXPECT_FALSE(frame.ToolBar()->isHidden());
        ASSERT_TRUE(frame.Commands().Execute(kIdViewToolbar));
        EXPECT_TRUE(frame.ToolBar()->isHidden());
        ASSERT_TRUE(frame.Commands().Execute(kIdViewStatusBar));
        EXPECT_TRUE(frame.statusBar()->isHidden());
        EXPECT_FALSE(frame.Commands().State(kIdViewToolbar).checked);
    }
    const std::string text = Orlo::Testing::ReadFileBytes(ini);
    // The raw bytes are searched, so the line ending in the file is checked together with the
    // value.
    EXPECT_NE(text.find("Toolbar=N\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("StatusBar=N\r\n"), std::string::npos) << text;
    {
        auto app = Start({});
        CMainFrame& frame = *app->MainFrame();
        EXPECT_TRUE(frame.ToolBar()->isHidden());
        EXPECT_TRUE(frame.statusBar()->isHidden());
        // Switching back on in the second run shows that a stored N can be replaced by Y, not
        // merely written once.
        ASSERT_TRUE(frame.Commands().Execute(kIdViewToolbar));
        EXPECT_FALSE(frame.ToolBar()->isHidden());
    }
    EXPECT_NE(Orlo::Testing::ReadFileBytes(ini).find("Toolbar=Y\r\n"), std::string::npos);
}

TEST_F(MainFrameTest, TheActivatedWindowOfEachKindTakesTheGreenBox) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    // ChildFrames() returns a list as of the call, so it is fetched again after a command that
    // opens a window. The pointers taken from the first list stay in use, since those windows
    // remain open.
    std::vector<CChildFrame*> windows = frame.ChildFrames();
    ASSERT_EQ(windows.size(), 2u);
    CChildFrame* line = windows[0];
    CChildFrame* plan = windows[1];
    EXPECT_EQ(line->Kind(), EViewKind::CrossSection);
    EXPECT_EQ(plan->Kind(), EViewKind::Plan);
    EXPECT_TRUE(line->Linked());
    EXPECT_TRUE(plan->Linked());

    // The new plan window takes the box from the older plan window, because the box is held once
    // per kind; the cross-section window is of another kind and keeps its own.
    ASSERT_TRUE(frame.Commands().Execute(kIdNewSliceWindow));
    windows = frame.ChildFrames();
    ASSERT_EQ(windows.size(), 3u);
    CChildFrame* second = windows[2];
    EXPECT_EQ(second->Kind(), EViewKind::Plan);
    EXPECT_TRUE(second->Linked());
    EXPECT_FALSE(plan->Linked());
    EXPECT_TRUE(line->Linked()) << "the cross-section window keeps its box";
    // The windows are numbered among the document's windows.
    EXPECT_EQ(line->windowTitle(), "g.jql:1 [X0]") << "the cross-section view names its line";
    // The number counts windows of both kinds together: the second plan window is the document's
    // third window and so gets 3.
    EXPECT_EQ(second->windowTitle(), "g.jql:3 [Slice(m)0.000-0.100]") << "the plan view names its slice";

    // Back to the first plan window: the box moves back.
    frame.MdiArea()->setActiveSubWindow(plan);
    EXPECT_TRUE(plan->Linked());
    EXPECT_FALSE(second->Linked());
    EXPECT_TRUE(line->Linked());

    // The box is green with the document's number when linked, grey when not.
    const QFont font;
    const QImage linked = CChildFrame::CaptionBox(true, 1, font, 20, 1.0);
    const QImage grey = CChildFrame::CaptionBox(false, 1, font, 20, 1.0);
    EXPECT_EQ(linked.width(), 25);
    // Pixel (0, 0) lies on the black edge and (3, 3) in the filled area, so the two samples tell
    // the border from the colour that marks the link.
    EXPECT_EQ(linked.pixelColor(3, 3), QColor(0, 255, 0));
    EXPECT_EQ(linked.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(grey.pixelColor(3, 3), QColor(128, 128, 128));
    EXPECT_FALSE(plan->windowIcon().isNull());
    // A window closed but not yet deleted goes with the main window, which it no longer tells.
    second->close();
    // No deferred deletion has been carried out since close(), so the count of 2 shows that a
    // closed window leaves the list at once and not when it is destroyed.
    EXPECT_EQ(frame.ChildFrames().size(), 2u);
}

TEST_F(MainFrameTest, TheTitleAddsTheNumberAndWhatTheViewShows) {
    fs::create_directories(home_ / "grid");
    const fs::path grid = WriteGrid(home_ / "grid", CrossedGrid());
    const fs::path named = home_ / "grid" / "Grid1.jql";
    fs::rename(grid, named);
    CDRNDoc document(1);
    // Declared before the views that are given its address, so that it outlives them when the test
    // ends.
    document.OnOpenDocument(named.string());
    // A cross-section view on a line named LINE07.
    struct SNamedLine : CDRNCrossSectionView {
        using CDRNCrossSectionView::CDRNCrossSectionView;
        // Fixes the text that FrameTitle puts in brackets, so the title can be checked without
        // depending on a line of the generated grid.
        std::string Shown() const override { return "LINE07"; }
    };
    SNamedLine line(&document, nullptr);
    CDRNPlanView plan(&document, nullptr);
    // Number 0 means no number at all, so the title carries no colon; 2 gives ":2" ahead of the
    // brackets.
    EXPECT_EQ(CChildFrame::FrameTitle("Grid1.jql", 0, document, line), "Grid1.jql [LINE07]")
        << "every window says what its view shows";
    EXPECT_EQ(CChildFrame::FrameTitle("Grid1.jql", 2, document, line), "Grid1.jql:2 [LINE07]");
    EXPECT_EQ(CChildFrame::FrameTitle("Grid1.jql", 1, document, plan), "Grid1.jql:1") << "no slice shown yet";
    plan.TogglePCD();
    EXPECT_EQ(CChildFrame::FrameTitle("Grid1.jql", 1, document, plan), "Grid1.jql:1 [PCD]");
    // The number only where the title with it stays below 516 characters; the title is cut to 516.
    CDRNPlanView empty(&document, nullptr);
    // 513 characters and ":2" make 515, below the limit, so the number stays. With 514 the sum is
    // exactly 516, so the number is dropped and the name stays whole. A name of 600 is cut to 516.
    // A fresh view is used because the other plan view now shows PCD, which would add brackets.
    EXPECT_EQ(CChildFrame::FrameTitle(std::string(513, 'a'), 2, document, empty),
              std::string(513, 'a') + ":2");
    EXPECT_EQ(CChildFrame::FrameTitle(std::string(514, 'a'), 2, document, empty), std::string(514, 'a'));
    EXPECT_EQ(CChildFrame::FrameTitle(std::string(600, 'a'), 0, document, empty), std::string(516, 'a'));
}

TEST_F(MainFrameTest, WindowCommandsOpenWindowsOfTheActiveGrid) {
    auto app = Start();
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.Commands().Execute(kIdNewLineWindow));
    ASSERT_TRUE(frame.Commands().Execute(kIdNewSliceWindowTiled));
    // A copy of the list, which lets the loop below close windows while the frame's own list
    // shrinks.
    const std::vector<CChildFrame*> windows = frame.ChildFrames();
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(windows[2]->Kind(), EViewKind::CrossSection);
    EXPECT_EQ(windows[3]->Kind(), EViewKind::Plan);
    // The exit command does nothing while a grid is open.
    ASSERT_TRUE(frame.Commands().Execute(kIdExitWhenEmpty));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.isVisible());
    // Closing the last window closes the document.
    for (CChildFrame* window : windows) window->close();
    // Deferred deletions are asked for by type because processEvents(), called here outside a
    // running event loop, would leave them waiting. The pointers in the list must not be used
    // after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(app->GetAllDocuments().empty());
    EXPECT_TRUE(frame.ChildFrames().empty());
    ASSERT_TRUE(frame.Commands().Execute(kIdExitWhenEmpty));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.Closing());
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(MainFrameTest, ANewWindowWithoutAGridFails) {
    // One OK for each of the two commands that fail. Execute still returns true for them, as the
    // failure is told only by the message box.
    ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::Ok)});
    auto app = Start({});
    CMainFrame& frame = *app->MainFrame();
    ASSERT_TRUE(frame.Commands().Execute(kIdNewLineWindow));
    ASSERT_TRUE(frame.Commands().Execute(kIdNewSliceWindow));
    EXPECT_EQ(script.asked,
              (std::vector<std::string>{CMainFrame::kCommandFailedText, CMainFrame::kCommandFailedText}));
    EXPECT_TRUE(frame.ChildFrames().empty());
    // The mouse mode 0 puts the copy hint into the first pane.
    app->SetMouseMode(0);
    EXPECT_EQ(frame.StatusPane(0)->text().toStdString(), CDRNApp::kMouseModeText);
    frame.SetPositionPaneText("X(m): 1.00, Y(m): 2.00");
    // The pane's width follows its text: it opens for a position and shrinks to 0 when the text is
    // emptied.
    EXPECT_GT(frame.StatusPane(1)->width(), 0);
    frame.SetPositionPaneText("");
    EXPECT_EQ(frame.StatusPane(1)->width(), 0);
}

TEST_F(MainFrameTest, AWindowsInsideLessTheMarginsIsCopiedAsAPicture) {
    QWidget window;
    window.resize(120, 80);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    window.setPalette(palette);
    window.show();
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Case {
        int right;
        int bottom;
        QSize copied;  // empty: nothing copied, the clipboard keeps what it had
    };
    // The margins are taken off the 120 by 80 window: 20 and 15 leave 100 by 65. A margin of 120
    // leaves no width and one of 90 is larger than the height, and neither may touch the
    // clipboard.
    const Case cases[] = {
        {0, 0, {120, 80}},
        {20, 15, {100, 65}},
        {120, 0, {}},
        {0, 90, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.right) + "," + std::to_string(c.bottom));
        // Put back before each case, so a picture left by the case before cannot pass for a new
        // copy and an untouched clipboard can be recognised.
        clipboard->setText(QStringLiteral("before"));
        CopyClientToClipboard(window, c.right, c.bottom);
        const QImage image = clipboard->image();
        // The {} in the table is a default QSize of -1 by -1, which counts as empty.
        if (c.copied.isEmpty()) {
            EXPECT_TRUE(image.isNull());
            EXPECT_EQ(clipboard->text(), "before");
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.copied);
        // The last pixel of the copy shows that the picture is filled right up to the margins.
        EXPECT_EQ(image.pixelColor(c.copied.width() - 1, c.copied.height() - 1), QColor(200, 30, 40));
    }
}

TEST(ScrollBarTest, TheBarsCountThousandthsOfTheRangesUnit) {
    struct Case {
        const char* name;
        S2DMeasure visible;
        S2DMeasure full;
        // The numbers are the whole range, the length of the thumb and its position, in this
        // order.
        SScrollInfo expected;
    };
    // Positions count from the start of the range, which widens to take in a view that reaches
    // outside it. For -2 to 3 on 0 to 10 it runs from -2 to 10, hence 12000, a thumb of 5000 and
    // position 0. A view of 8 to 12 also gives 12000, with the position at that end. The smallest
    // thumb is 0.03 m, or 30; in feet that is 0.0984, hence 98.
    const Case cases[] = {
        {"a 1 cm view of 10 m keeps a 3 cm thumb", {2.0, 2.01}, {0.0, 10.0}, {10000, 30, 2000}},
        {"in feet the thumb is 3 cm in feet",
         {2.0, 2.01, UNIT_TYPE::FOOT},
         {0.0, 10.0, UNIT_TYPE::FOOT},
         {10000, 98, 2000}},
        {"a view inside", {2.0, 5.0}, {0.0, 10.0}, {10000, 3000, 2000}},
        {"a view past the end", {8.0, 12.0}, {0.0, 10.0}, {12000, 4000, 12000}},
        {"a view before the start", {-2.0, 3.0}, {0.0, 10.0}, {12000, 5000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HorzScrollInfo(c.visible, c.full), c.expected);
    }
    // Direction 0 is measured across the 30 wide area and 1 along its height of 20. Unlike the
    // bars above, the range does not widen here: a view from -5 to 40 is cut to the area, giving a
    // thumb of 30000 at position 0.
    const SRectMeasure full(0.0, 20.0, 30.0, 0.0);
    EXPECT_EQ(PlanScrollInfo(0, full, SRectMeasure(5.0, 15.0, 15.0, 5.0)), (SScrollInfo{30000, 10000, 5000}));
    EXPECT_EQ(PlanScrollInfo(1, full, SRectMeasure(5.0, 15.0, 15.0, 5.0)), (SScrollInfo{20000, 10000, 5000}));
    EXPECT_EQ(PlanScrollInfo(0, full, SRectMeasure(-5.0, 25.0, 40.0, -5.0)), (SScrollInfo{30000, 30000, 0}));
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
