/*
 * Checks the scroll-bar arithmetic on plain numbers, then drives a real line window and a settings
 * edit through Qt. The LineWindow fixture is the window's host, so status texts and the closed
 * document land in its own fields. Open writes a small synthetic line into a private home, opens
 * it in the test's document and puts the frame with a stub view into an MDI area. Saved window
 * places are checked by reading the settings file back as raw bytes after the frame has moved,
 * been minimised or been restored.
 */
#include "apps/line_viewer/frame/child_frame.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/frame/line_view_stub.h"
#include "apps/line_viewer/frame/my_edit.h"
#include "apps/line_viewer/frame/scroll_info.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::S2DMeasure;
using Orlo::SRectMeasure;
using Orlo::UNIT_TYPE;

TEST(ScrollInfo, TheBarsFollowTheDisplayedAndTotalRanges) {
    // Ranges are in the case's unit, expected values in thousandths of it. Right to left, the
    // position counts from the total's far end: 100 - 20 = 80 gives 80000. The narrowest page
    // stands for about 3 cm, which is 0.0984 ft and so 98. A displayed range that overhangs widens
    // the maximum: -5..15 over 0..100 gives 105000 with the thumb at 0, and 90..110 gives 110000
    // with the position at that end, not at 90000.
    const struct {
        const char* name;
        S2DMeasure displayed, total;
        std::int64_t maximum, page, position;
    } cases[] = {
        {"inside", {10, 20}, {0, 100}, 100000, 10000, 10000},
        {"inside, right to left", {20, 10}, {0, 100}, 100000, 10000, 80000},
        {"narrower than 3 cm, metres", {10, 10.01}, {0, 100}, 100000, 29, 10000},
        {"narrower than 3 cm, feet",
         {10, 10.01, UNIT_TYPE::FOOT},
         {0, 100, UNIT_TYPE::FOOT},
         100000,
         98,
         10000},
        {"begins before the data", {-5, 15}, {0, 100}, 105000, 20000, 0},
        {"ends after the data", {90, 110}, {0, 100}, 110000, 20000, 110000},
        {"wider than the data", {-10, 110}, {0, 100}, 100000, 100000, 0},
        // Past 32 bits: 5,000 km in thousandths of a metre.
        {"long", {0, 1000}, {0, 5.0e6}, 5000000000LL, 1000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SScrollInfo info = HorizontalScrollInfo(c.displayed, c.total);
        EXPECT_EQ(info.maximum, c.maximum);
        EXPECT_EQ(info.page, c.page);
        EXPECT_EQ(info.position, c.position);
    }
}

TEST(ScrollInfo, TheVerticalBarTakesTopsAndBottoms) {
    // The rectangles list left, top, right, bottom, so the displayed range here is 10..20 of
    // 0..100; the 0..1 across plays no part in the expected values.
    const SScrollInfo inside =
        VerticalScrollInfo({0, 10, 1, 20, UNIT_TYPE::NANOSECOND}, {0, 0, 1, 100, UNIT_TYPE::NANOSECOND});
    EXPECT_EQ(inside.maximum, 100000);
    EXPECT_EQ(inside.page, 10000);
    EXPECT_EQ(inside.position, 10000);
    // The smallest thumb is a thousandth of a nanosecond.
    EXPECT_EQ(VerticalScrollInfo({0, 10, 1, 10.0000001, UNIT_TYPE::NANOSECOND},
                                 {0, 0, 1, 100, UNIT_TYPE::NANOSECOND})
                  .page,
              1);
    // Only a displayed rectangle inside the total one counts as inside.
    const SScrollInfo around =
        VerticalScrollInfo({0, -5, 1, 15, UNIT_TYPE::NANOSECOND}, {0, 0, 1, 100, UNIT_TYPE::NANOSECOND});
    // The top at -5 lengthens the range to 100 + 5 = 105, as an overhanging start does for the
    // horizontal bar.
    EXPECT_EQ(around.maximum, 105000);
    EXPECT_EQ(around.position, 0);
}

class LineWindow : public Orlo::Testing::ApplicationTest, public IChildFrameHost {
protected:
    void SetStatusText(const std::string& text) override { status_ = text; }
    void LineWindowClosed(CVadro_ViewDoc* document) override { closed_ = document; }

    /// A line window over a small line in the home, beside which its view-settings file lies.
    CChildFrame& Open(CVadro_ViewDoc& document) {
        // Eight traces of sixteen samples are enough, since the view shows a stub image and the
        // tests look at the window around it.
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = 8;
        options.samples = 16;
        Orlo::Testing::WriteSyntheticLine(home_ / "LINE01", options);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(document.OnOpenDocument((home_ / "LINE01.HD").string()));
        auto* frame = new CChildFrame(document, *this);
        // The settings path passed here must name the file that Ini() reads. The view's pointer is
        // not kept: tests reach it again through frame.View().
        new CLineViewStub(*frame, document.GetPathName() + ".ini", StubLineImage(QSize(64, 32), "L"));
        // The area becomes the frame's parent and owns it from here on, so tests must not delete
        // the frame.
        area_.addSubWindow(frame);
        area_.resize(800, 600);
        area_.show();
        frame->show();
        return *frame;
    }
    std::string Ini() const {
        // Binary mode keeps the \r\n line ends that the tests compare. A file that does not exist
        // reads as an empty string.
        std::ifstream in(home_ / "LINE01.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Members are built in this order, so the private home is there before the application object
    // and goes after it.
    Orlo::Testing::PrivateHome home_;
    CVadro_ViewApp app_;
    QMdiArea area_;
    // Starts as a text of its own, so that a cleared status ("") can be told from one that was not
    // set.
    std::string status_ = "unset";
    CVadro_ViewDoc* closed_ = nullptr;
};

TEST_F(LineWindow, TheBarsTakeTheRangesClampedToTheirOwn) {
    CVadro_ViewDoc document(app_);
    CChildFrame& frame = Open(document);
    QScrollBar& bar = *frame.View()->horizontalScrollBar();
    static_cast<CLineViewStub*>(frame.View())->SetRanges({20, 10}, {0, 100}, {0, 0, 1, 1}, {0, 0, 1, 1});
    // A Qt bar's maximum is the largest value its thumb can start at, so the page comes off the
    // range: 100000 - 10000 + 1 = 90001.
    EXPECT_EQ(bar.maximum(), 100000 - 10000 + 1);
    EXPECT_EQ(bar.pageStep(), 10000);
    EXPECT_EQ(bar.value(), 80000);
    // A range past the bar's int: the thumb stays in the bar.
    frame.ModifyHorizontalScrollBar({4.0e6, 4.0e6 + 1000}, {0, 5.0e6});
    // Unclamped, the maximum would be 5000000000 - 1000000 + 1 and the value 4000000000; both
    // exceed 2147483647, the largest int.
    EXPECT_EQ(bar.maximum(), std::numeric_limits<int>::max());
    EXPECT_EQ(bar.value(), std::numeric_limits<int>::max());
}

TEST_F(LineWindow, MaximisedTheCaptionIsEmptyAndMovingKeepsThePlace) {
    CVadro_ViewDoc document(app_);
    CChildFrame& frame = Open(document);
    const QString caption = frame.windowTitle();
    EXPECT_EQ(caption.toStdString(), document.GetCaption());
    frame.showMaximized();
    EXPECT_TRUE(frame.Maximised());
    EXPECT_TRUE(frame.windowTitle().isEmpty());
    frame.showNormal();
    EXPECT_EQ(frame.windowTitle(), caption);

    // Set before the move, because the move itself saves the place and clears the status.
    status_ = "cursor";
    frame.move(37, 41);
    const QRect r = frame.geometry();
    // Right and bottom are left + width and top + height, one more than QRect::right() and
    // QRect::bottom() return.
    const std::string expected = "Window Position=" + std::to_string(r.left()) + "," +
                                 std::to_string(r.top()) + "," + std::to_string(r.left() + r.width()) + "," +
                                 std::to_string(r.top() + r.height()) + ",0,1\r\n";
    EXPECT_NE(Ini().find("[General]\r\n"), std::string::npos) << Ini();
    EXPECT_NE(Ini().find(expected), std::string::npos) << Ini();
    // Saving the place clears the cursor read-out.
    EXPECT_EQ(status_, "");
    // Closing keeps it too, and lets the line go.
    frame.close();
    EXPECT_EQ(closed_, &document);
}

// A minimised window's place is not saved: the settings file keeps the place it had, and the window
// saves its place again once it is restored.
TEST_F(LineWindow, AMinimisedWindowLeavesItsSavedPlaceAlone) {
    CVadro_ViewDoc document(app_);
    CChildFrame& frame = Open(document);
    frame.move(37, 41);
    // Differs from the 37,41 the window really stands at, so a save at the wrong moment would
    // replace it and show up.
    const std::string kept = "Window Position=1,2,301,202,0,1\r\n";
    {
        Orlo::INIAccess ini;
        ini.Initialize((home_ / "LINE01.ini").string(), false);
        ini.WriteIni("General", "Window Position", "1,2,301,202,0,1");
    }
    ASSERT_NE(Ini().find(kept), std::string::npos) << Ini();
    frame.showMinimized();
    ASSERT_TRUE(frame.isMinimized());
    // Asks for a save outright, so the test does not depend on minimising to trigger one.
    frame.SaveViewState(false);
    EXPECT_NE(Ini().find(kept), std::string::npos) << Ini();
    frame.showNormal();
    frame.SaveViewState(false);
    EXPECT_EQ(Ini().find(kept), std::string::npos) << Ini();
    // Compares left and top alone; the size after restoring is left open.
    EXPECT_NE(Ini().find("Window Position=37,41,"), std::string::npos) << Ini();
}

TEST_F(LineWindow, EnterInTheSettingsEditMovesOnWithoutPressingTheDefaultButton) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* first = new CMyEdit(&dialog);
    auto* second = new CMyEdit(&dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    int pressed = 0;
    QObject::connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, [&] { ++pressed; });
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    first->setFocus();
    // Focus arrives through the event loop and needs an active window, so the test waits for it
    // before sending keys.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // The previous key moved the focus to the second edit, so it has to be brought back for
        // the keypad's Enter.
        first->setFocus();
        QTest::keyClick(first, key);
        EXPECT_TRUE(second->hasFocus());
    }
    EXPECT_EQ(pressed, 0);
    // A result of 0 is also what an unfinished dialog reports, so visibility is what proves that
    // it was not closed.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), 0);
    // A plain edit passes Enter on, and the dialog's default button takes it: the case the edit is for.
    auto* plain = new QLineEdit(&dialog);
    layout->addWidget(plain);
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace Trevan
