// The map window: the depth slider's copies on several toolbars, the map frame's slider and title that
// follow the project's slices, the split window's panes and layout, the status pane, and the frame's
// place in the main window (opened with the project, one at most, closed with it).

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <QtEndian>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "apps/project_manager/views/scale_view.h"
#include "apps/project_manager/views/slider_button.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

class SliderButtonTest : public Testing::ApplicationTest {};

// Each toolbar carrying the slider makes its own; range, position and tip set through either button
// reach both, a vertical toolbar stands its slider upright, and a slider the user moves tells its own
// button only.
TEST_F(SliderButtonTest, CopiesOnEveryToolbarStayInStep) {
    QToolBar across, down;
    down.setOrientation(Qt::Vertical);
    CSliderButtonGroup group;
    CSliderButton first(group), second(group);
    across.addAction(&first);
    down.addAction(&second);
    auto* acrossSlider = across.findChild<CCustomSliderCtrl*>();
    auto* downSlider = down.findChild<CCustomSliderCtrl*>();
    ASSERT_NE(acrossSlider, nullptr);
    ASSERT_NE(downSlider, nullptr);
    EXPECT_EQ(acrossSlider->size(), QSize(300, 25));
    EXPECT_EQ(acrossSlider->orientation(), Qt::Horizontal);
    EXPECT_EQ(downSlider->size(), QSize(25, 300));
    EXPECT_EQ(downSlider->orientation(), Qt::Vertical);

    first.SetRange(8, 1);
    second.SetPos(3, false);
    first.SetTipText(QStringLiteral("1.5 m"));
    for (const CCustomSliderCtrl* slider : {acrossSlider, downSlider}) {
        EXPECT_EQ(slider->minimum(), 1);
        EXPECT_EQ(slider->maximum(), 8);
        EXPECT_EQ(slider->value(), 3);
        EXPECT_EQ(slider->toolTip(), "1.5 m");
    }
    EXPECT_EQ(second.GetPos(), 3);
    EXPECT_EQ(group.GetPos(CSliderButton::kSliceSlider), 3);

    QSignalSpy firstTold(&first, &CSliderButton::notified);
    QSignalSpy secondTold(&second, &CSliderButton::notified);
    struct SKey {
        int from;
        Qt::Key key;
        int to;
    };
    // Page Up at the first slice asks for 0, which the slider keeps at its minimum 1; Page Down at the
    // last keeps the last; each still tells the owner.
    const SKey keys[] = {
        {1, Qt::Key_PageUp, 1}, {8, Qt::Key_PageDown, 8}, {4, Qt::Key_PageUp, 3}, {4, Qt::Key_PageDown, 5}};
    int told = 0;
    for (const SKey& k : keys) {
        SCOPED_TRACE(k.from);
        first.SetPos(k.from, false);
        QTest::keyClick(acrossSlider, k.key);
        EXPECT_EQ(first.GetPos(), k.to);
        EXPECT_EQ(downSlider->value(), k.to);
        EXPECT_EQ(firstTold.count(), ++told);
    }
    EXPECT_EQ(secondTold.count(), 0);

    // A release on the slider tells the owner even when nothing moved.
    first.SetRange(1, 1);
    down.show();
    QTest::mouseClick(downSlider, Qt::LeftButton);
    EXPECT_EQ(secondTold.count(), 1);
    EXPECT_EQ(downSlider->value(), 1);

    // Without any slider on a toolbar there is no position and nothing to forward to.
    across.removeAction(&first);
    down.removeAction(&second);
    EXPECT_EQ(first.GetPos(), -1);
    QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_FALSE(first.ForwardToSlider(page));
}

// Only the buttons of one group are kept in step: another group's slider (another application's, or
// another test's) keeps its own range and position, and is never the one a position is read from. A
// button whose group has gone goes on alone.
TEST_F(SliderButtonTest, GroupsAreKeptApart) {
    QToolBar bar;
    auto group = std::make_unique<CSliderButtonGroup>();
    CSliderButtonGroup other;
    CSliderButton mine(*group), theirs(other);
    bar.addAction(&theirs);
    bar.addAction(&mine);
    mine.SetRange(5, 1);
    mine.SetPos(2, false);
    theirs.SetRange(9, 1);
    theirs.SetPos(8, false);
    EXPECT_EQ(mine.GetPos(), 2);
    EXPECT_EQ(theirs.GetPos(), 8);
    EXPECT_EQ(group->FirstSlider(CSliderButton::kSliceSlider), mine.FirstSlider());
    ASSERT_NE(mine.FirstSlider(), nullptr);
    EXPECT_EQ(mine.FirstSlider()->maximum(), 5);

    group.reset();
    mine.SetPos(4, true);
    EXPECT_EQ(mine.GetPos(), 4);
    EXPECT_EQ(theirs.GetPos(), 8);
    QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_TRUE(mine.ForwardToSlider(page));
    EXPECT_EQ(mine.GetPos(), 5);
    EXPECT_EQ(theirs.GetPos(), 8);
}

class MapFrameTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        {
            Testing::FixtureProject fixture;
            Testing::PackFixtureProject(fixture, qrb_);
        }
        std::ofstream(settings_) << "[Settings]\ndo_not_show_gettingstarted_dlg=1\n";
        // The map window alone: no line preview opens with the project.
        app_ = std::make_unique<CVADRO_ProjectApp>(settings_);
        app_->Services().linePreview = {};
    }
    void TearDown() override {
        if (CVADRO_ProjectDoc* document = app_->ActiveDocument()) {
            document->SetModifiedFlag(false);
            app_->CloseActiveDocument();
        }
        app_.reset();
    }

    /// The fixture project opened without a main window: the tests make their own map frame.
    CVADRO_ProjectDoc& Open() {
        CVADRO_ProjectDoc* document = app_->OpenDocumentFile(QString::fromStdString(qrb_.string()));
        EXPECT_NE(document, nullptr);
        return *document;
    }
    /// The project opened with `slices` slices of its grid, and its map frame shown.
    std::unique_ptr<CChildFrame> ShowFrameWithSlices(int slices) {
        CVADRO_ProjectDoc& document = Open();
        EXPECT_TRUE(Testing::GiveGridSlices(document.ProjectPtr(), "Grid1", slices, 0.5));
        auto frame = std::make_unique<CChildFrame>(document);
        frame->resize(800, 600);
        frame->show();
        return frame;
    }

    Testing::PrivateHome home_;
    std::filesystem::path qrb_ = home_ / "fixture.qrb";
    std::filesystem::path settings_ = home_ / "settings.ini";
    std::unique_ptr<CVADRO_ProjectApp> app_;
};

// A saved toolbar layout keeps the slider's length, style, range and position as five 32-bit numbers; a
// button restored from them passes range and position to every slider of its command, and a layout of
// another shape changes nothing.
TEST_F(SliderButtonTest, StateIsSavedAndRestoredWithTheToolbarLayout) {
    QByteArray saved;
    CSliderButtonGroup group;
    {
        CSliderButton button(group);
        button.SetRange(12, 1);
        button.SetPos(7, false);
        saved = button.SaveState();
    }
    ASSERT_EQ(saved.size(), 20);
    const auto word = [&saved](int i) { return qFromLittleEndian<qint32>(saved.constData() + 4 * i); };
    EXPECT_EQ(word(0), 300);
    EXPECT_EQ(static_cast<quint32>(word(1)), 0x50001001u);
    EXPECT_EQ(word(2), 1);
    EXPECT_EQ(word(3), 12);
    EXPECT_EQ(word(4), 7);

    QToolBar bar;
    CSliderButton shown(group), restored(group);
    bar.addAction(&shown);
    QSignalSpy told(&shown, &CSliderButton::notified);
    EXPECT_FALSE(restored.RestoreState(saved.left(16)));
    EXPECT_FALSE(restored.RestoreState(saved + QByteArray(4, '\0')));
    EXPECT_EQ(restored.GetPos(), 0);
    ASSERT_TRUE(restored.RestoreState(saved));
    auto* slider = bar.findChild<CCustomSliderCtrl*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 12);
    EXPECT_EQ(restored.GetPos(), 7);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(restored.SaveState(), saved);
}

// The depth-slice toolbar's state keeps the toolbar's place and the slider's range and position: a new
// window's toolbar restored from it stands where the old one stood, its slider with the old range and
// position, shown, and nothing of another shape changes it.
TEST_F(SliderButtonTest, TheSliceToolbarStateKeepsTheSlidersRangeAndPosition) {
    CSliderButtonGroup group;
    QByteArray saved;
    {
        QMainWindow inner;
        QObject owner;
        CSliderButton* slider = nullptr;
        CToolbarLabel* label = nullptr;
        QToolBar* bar = MakeSliceToolBar(inner, QStringLiteral("MapView"), &owner, group, slider, label);
        inner.addToolBar(Qt::TopToolBarArea, bar);
        slider->SetRange(20, 2);
        slider->SetPos(9, false);
        bar->hide();  // as a project without slices leaves it
        saved = SaveSliceToolBarState(inner, *slider);
    }
    QMainWindow inner;
    QObject owner;
    CSliderButton* slider = nullptr;
    CToolbarLabel* label = nullptr;
    QToolBar* bar = MakeSliceToolBar(inner, QStringLiteral("MapView"), &owner, group, slider, label);
    QSignalSpy told(slider, &CSliderButton::notified);
    for (const QByteArray& other : {QByteArray(), saved.left(saved.size() - 1), QByteArray("not a state")}) {
        EXPECT_FALSE(RestoreSliceToolBarState(inner, *slider, other));
        EXPECT_EQ(slider->Maximum(), 10);
        EXPECT_EQ(inner.toolBarArea(bar), Qt::RightToolBarArea);
    }
    ASSERT_TRUE(RestoreSliceToolBarState(inner, *slider, saved));
    EXPECT_EQ(slider->Minimum(), 2);
    EXPECT_EQ(slider->Maximum(), 20);
    EXPECT_EQ(slider->StoredPos(), 9);
    ASSERT_NE(slider->FirstSlider(), nullptr);
    EXPECT_EQ(slider->FirstSlider()->minimum(), 2);
    EXPECT_EQ(slider->FirstSlider()->maximum(), 20);
    EXPECT_EQ(slider->GetPos(), 9);
    EXPECT_EQ(inner.toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_FALSE(bar->isHidden()) << "whether the toolbar shows follows the project";
    EXPECT_EQ(told.count(), 0);
}

// The map frame keeps its toolbar's state in the program's settings: a frame closed and a new one
// opened on a project without slices (whose slider the project leaves alone) show the range and position
// the first one had, after a new start of the program too.
TEST_F(MapFrameTest, TheSlidersRangeAndPositionSurviveACloseAndReopen) {
    CVADRO_ProjectDoc& document = Open();
    {
        CChildFrame frame(document);
        frame.Slider()->SetRange(15, 3);
        frame.Slider()->SetPos(11, false);
    }
    {
        CChildFrame frame(document);
        EXPECT_EQ(frame.Slider()->Minimum(), 3);
        EXPECT_EQ(frame.Slider()->Maximum(), 15);
        EXPECT_EQ(frame.Slider()->StoredPos(), 11);
        frame.Slider()->SetPos(12, false);
    }
    document.SetModifiedFlag(false);
    app_->CloseActiveDocument();
    app_.reset();
    app_ = std::make_unique<CVADRO_ProjectApp>(settings_);
    app_->Services().linePreview = {};
    CChildFrame frame(Open());
    EXPECT_EQ(frame.Slider()->Minimum(), 3);
    EXPECT_EQ(frame.Slider()->Maximum(), 15);
    EXPECT_EQ(frame.Slider()->StoredPos(), 12);
}

// The slider follows the project's slices; moving it sets the project's slice and sends hint 10, and
// the title carries the slice depth.
TEST_F(MapFrameTest, SliderMovesTheProjectsSlice) {
    const std::unique_ptr<CChildFrame> shown = ShowFrameWithSlices(4);
    CChildFrame& frame = *shown;
    CVADRO_ProjectDoc& document = frame.GetDocument();
    Project& project = document.ProjectPtr();
    EXPECT_FALSE(frame.SliceToolBar()->isHidden());
    CCustomSliderCtrl* slider = frame.Slider()->FirstSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 4);
    EXPECT_EQ(slider->value(), 1);
    const auto title = [&project] {
        return QStringLiteral("fixture.qrb [%1]").arg(QString::fromStdString(project.GetSliceDepthStr()));
    };
    EXPECT_EQ(frame.windowTitle(), title());

    QSignalSpy hints(&document, &Ui::CDocument::updated);
    QTest::keyClick(slider, Qt::Key_PageDown);
    int count = 0;
    EXPECT_EQ(project.GetSliceIdx(count), 1);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(hints.count(), 1);
    EXPECT_EQ(hints.front().front().toInt(), kHintSlices);
    // The map's next paint brings the title and the tip along.
    frame.UpdateSlider(project);
    EXPECT_EQ(frame.windowTitle(), title());
    EXPECT_EQ(slider->toolTip().toStdString(), project.GetSliceDepthStr());
    EXPECT_NE(project.GetSliceDepthStr(), "0 m");

    // Page Up from the first slice reads the first slice again.
    QTest::keyClick(slider, Qt::Key_PageUp);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(frame.Slider()->GetPos(), 1);
    EXPECT_EQ(project.GetSliceIdx(count), 0);
    EXPECT_EQ(hints.count(), 3);
}

// A project without slices hides the slider's toolbar at the first update, and the title is the file's
// bare name.
TEST_F(MapFrameTest, ProjectWithoutSlicesHidesTheSlider) {
    CVADRO_ProjectDoc& document = Open();
    CChildFrame frame(document);
    frame.show();
    frame.UpdateSlider(document.ProjectPtr());
    EXPECT_TRUE(frame.SliceToolBar()->isHidden());
    EXPECT_EQ(frame.windowTitle(), "fixture.qrb");
}

// The wheel and Page Down over the map move the slider while the window is active.
TEST_F(MapFrameTest, WheelOverTheMapMovesTheSlider) {
    const std::unique_ptr<CChildFrame> shown = ShowFrameWithSlices(6);
    CChildFrame& frame = *shown;
    Project& project = frame.GetDocument().ProjectPtr();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.Slider()->SetPos(3, false);

    QKeyEvent page(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(frame.MapView(), &page);
    EXPECT_EQ(frame.Slider()->GetPos(), 4);
    const QPointF middle(frame.MapView()->width() / 2.0, frame.MapView()->height() / 2.0);
    QWheelEvent wheel(middle, frame.MapView()->mapToGlobal(middle), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame.MapView(), &wheel);
    EXPECT_NE(frame.Slider()->GetPos(), 4);
    int count = 0;
    EXPECT_EQ(project.GetSliceIdx(count), frame.Slider()->GetPos() - 1);
}

// The four panes in their places; the ruler row and column are as thick as the rulers need, and a
// window lower than the ruler's strip gives the ruler all but the bar and the map nothing. Clicking a
// ruler leaves the keyboard with the map.
TEST_F(MapFrameTest, SplitWindowFollowsTheRulers) {
    CVADRO_ProjectDoc& document = Open();
    CMapViewSpltWnd split(document);
    ASSERT_TRUE(split.CreatePanes());
    EXPECT_EQ(split.Pane(0, 0), split.VerticalRuler());
    EXPECT_EQ(split.Pane(0, 1), split.MapView());
    EXPECT_EQ(split.Pane(1, 0), split.StatusPane());
    EXPECT_EQ(split.Pane(1, 1), split.HorizontalRuler());
    EXPECT_EQ(split.VerticalRuler()->Placement(), CScaleView::kLeft);
    EXPECT_EQ(split.HorizontalRuler()->Placement(), CScaleView::kBelow);

    split.HorizontalRuler()->Tics().SetRangeNoTicks({0, 100, 0, 0, 0, 300, 0});
    split.VerticalRuler()->Tics().SetRangeNoTicks({100, 0, 0, 0, 0, 300, 0});
    split.resize(600, 400);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const int strip = split.HorizontalRuler()->Tics().StripSize();
    const int column = split.VerticalRuler()->Tics().StripSize();
    EXPECT_GT(strip, 10);
    EXPECT_GT(column, 10);
    EXPECT_EQ(split.sizes(), QList<int>({400 - 1 - strip, strip}));
    EXPECT_EQ(split.HorizontalRuler()->height(), strip);
    EXPECT_EQ(split.VerticalRuler()->width(), column);
    EXPECT_EQ(split.StatusPane()->width(), column);

    split.resize(600, strip - 5);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    EXPECT_EQ(split.sizes(), QList<int>({0, strip - 5 - 1}));

    split.resize(600, 400);
    split.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&split));
    split.MapView()->setFocus();
    for (QWidget* pane :
         {static_cast<QWidget*>(split.VerticalRuler()), static_cast<QWidget*>(split.StatusPane())}) {
        QTest::mouseClick(pane, Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), split.MapView());
    }
}

// Whether the data lie inside, across or wholly outside the view, ends included and corners in any
// order; the pane's icon and the message its pointer shows follow.
TEST_F(MapFrameTest, StatusPaneShowsWhereTheDataLie) {
    struct SCase {
        SDRect data, view;
        int state;
    };
    const SDRect view{0, 100, 100, 0};
    const SCase cases[] = {
        {{10, 90, 90, 10}, view, CStatusView::kNoIcon},
        {{0, 100, 100, 0}, view, CStatusView::kNoIcon},
        {{90, 10, 10, 90}, {100, 0, 0, 100}, CStatusView::kNoIcon},
        {{50, 50, 150, 0}, view, CStatusView::kSomeOutside},
        {{100, 100, 200, 150}, view, CStatusView::kSomeOutside},  // one shared corner
        {{-50, 150, 150, -50}, view, CStatusView::kSomeOutside},  // the view inside the data
        {{101, 50, 200, 0}, view, CStatusView::kAllOutside},
        {{10, 300, 90, 200}, view, CStatusView::kAllOutside},
    };
    CStatusView pane;
    pane.resize(60, 40);
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.data.x1) + "," + std::to_string(c.data.y1) + " " +
                     std::to_string(c.data.x2) + "," + std::to_string(c.data.y2));
        pane.ShowExtentState(c.data, c.view);
        EXPECT_EQ(pane.State(), c.state);
        QImage image(pane.size(), QImage::Format_RGB32);
        pane.render(&image);
        // An icon in the middle, or plain paper.
        bool marked = false;
        for (int y = 10; y < 30; ++y)
            for (int x = 20; x < 40; ++x) marked = marked || image.pixelColor(x, y) != QColor(Qt::white);
        EXPECT_EQ(marked, c.state != CStatusView::kNoIcon);
    }
    const std::pair<int, const char*> texts[] = {
        {CStatusView::kNoIcon, "Ready"},
        {CStatusView::kSomeOutside, "Some data is outside view bounds."},
        {CStatusView::kAllOutside, "*NO DATA TO SHOW* All data is outside view bounds."}};
    for (const auto& [state, text] : texts) {
        pane.SetState(state);
        EXPECT_EQ(pane.HoverText(), text);
    }
    pane.SetValid(false);
    QImage grey(pane.size(), QImage::Format_RGB32);
    pane.render(&grey);
    EXPECT_EQ(grey.pixelColor(5, 5), QColor(127, 127, 127));
}

// The map window opens with the project in the main window's area, command 3415 brings the same one to
// the top, the status pane's messages reach the main window's status bar, and closing the map window
// asks first and then closes the project with it.
TEST_F(MapFrameTest, OpensAndClosesWithTheProject) {
    ASSERT_TRUE(app_->InitInstance({QString::fromStdString(qrb_.string())}));
    CMainFrame* main = app_->MainFrame();
    ASSERT_NE(main, nullptr);
    CChildFrame* frame = main->MapFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(&frame->GetDocument(), app_->ActiveDocument());
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(frame->isVisible());

    app_->Commands().UpdateAll();
    ASSERT_TRUE(app_->Commands().State(kOpenMapView).enabled);
    ASSERT_TRUE(app_->Commands().Execute(kOpenMapView));
    EXPECT_EQ(main->MapFrame(), frame);
    EXPECT_EQ(main->MdiArea()->subWindowList().size(), 1);

    CStatusView* status = frame->SplitWindow()->StatusPane();
    status->ShowExtentState({200, 300, 300, 200}, {0, 100, 100, 0});
    EXPECT_EQ(main->statusBar()->currentMessage(), "Ready");
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), status->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(status, &move);
    EXPECT_EQ(main->statusBar()->currentMessage(), "*NO DATA TO SHOW* All data is outside view bounds.");

    {
        Testing::ModalScript script({Testing::Press(QMessageBox::Cancel)});
        frame->close();
        QApplication::processEvents();
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_NE(script.asked.front().find("Closing the window will close the current project."),
                  std::string::npos);
        EXPECT_NE(script.asked.front().find("fixture.qrb"), std::string::npos);
    }
    ASSERT_EQ(main->MapFrame(), frame);
    ASSERT_NE(app_->ActiveDocument(), nullptr);
    {
        Testing::ModalScript script({Testing::Press(QMessageBox::Ok)});
        app_->ActiveDocument()->SetModifiedFlag(false);
        frame->close();
        QApplication::processEvents();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0);
    }
    EXPECT_EQ(app_->ActiveDocument(), nullptr);
    EXPECT_EQ(main->MapFrame(), nullptr);
    EXPECT_TRUE(main->MdiArea()->subWindowList().isEmpty());
}

}  // namespace
}  // namespace Orlo::ProjectManager
