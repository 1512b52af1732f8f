/*
 * Drives the messenger, the error box, the file and folder pickers and the progress dialog through
 * the real Qt widgets they open. A modal call blocks until its dialog ends, so a test first queues
 * the user's part with WhenModal and then makes the call; the queued lambda runs inside the
 * dialog's event loop, checks the widget and ends it. Results are checked after the call has
 * returned. Progress windows are not modal calls: those tests hold the widget and look at it
 * between steps.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "dialogs/progress_dialog.h"
#include "dialogs/win_messenger.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using Orlo::WinMessenger;

namespace {

// Runs `act` on the modal widget once its own event loop has started: the zero-time timer is posted
// before exec and fires inside it.
template <class Widget>
void WhenModal(std::function<void(Widget&)> act) {
    // `act` is copied into the timer because this function returns before it fires. What `act`
    // itself holds by reference must outlive the modal call that follows, and `act` must end the
    // dialog, or that call never returns. The assertion leaves only this lambda, not the test.
    QTimer::singleShot(0, [act] {
        auto* widget = qobject_cast<Widget*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, widget) << "no modal " << Widget::staticMetaObject.className();
        act(*widget);
    });
}

// Gives null when there is no progress window, so tests assert on it before use. Start replaces
// the window, so a pointer fetched earlier must not be used after a second Start.
QProgressDialog* ProgressOf(const WinMessenger& m) {
    return qobject_cast<QProgressDialog*>(m.ProgressWidget());
}

}  // namespace

TEST(WinMessengerTest, ProgressKeepsTotalUnlessGivenAndCountsFromReset) {
    WinMessenger m;
    m.SetProgress(5, 40);  // no window yet: nothing changes
    // 100 is the total a new messenger begins with; the 5 and 40 given before Start are dropped,
    // not kept for the window to come.
    EXPECT_EQ(100u, m.Total());
    EXPECT_EQ(0u, m.Count());
    m.Start("Please wait...", false, false);
    QProgressDialog* bar = ProgressOf(m);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("Please wait...", bar->windowTitle());

    m.SetProgress(10, 0);  // a total of 0 keeps 100
    EXPECT_EQ(100u, m.Total());
    EXPECT_EQ(10, bar->value());
    EXPECT_EQ(100, bar->maximum());
    m.SetProgress(20, 250);
    EXPECT_EQ(250u, m.Total());
    // Adds one to the count last set, so 20 becomes 21, and the bar follows at once.
    m.IncrementProgress();
    EXPECT_EQ(21u, m.Count());
    EXPECT_EQ(21, bar->value());
    EXPECT_EQ(250, bar->maximum());

    // The count goes back to 0 here, so the next increment gives 1 and not 22.
    m.ResetTimer();
    m.IncrementProgress();
    EXPECT_EQ(1u, m.Count());
    EXPECT_EQ(1, bar->value());

    // Counts past the bar's integer range keep their proportion.
    m.SetProgress(std::uint64_t{1} << 40, std::uint64_t{1} << 41);
    // 2^40 of 2^41 is one half, and neither fits the bar's int. Comparing with half the maximum
    // leaves the scale itself free.
    EXPECT_EQ(bar->maximum() / 2, bar->value());
    m.Stop();
    EXPECT_EQ(nullptr, m.ProgressWidget());
}

TEST(WinMessengerTest, TextsOnlyReachARunningWindowAndEmptyOnesAreIgnored) {
    WinMessenger m;
    m.SetTitle("before");
    m.SetLine(1, "before");
    m.Start("Title", true, true);
    QProgressDialog* bar = ProgressOf(m);
    ASSERT_NE(nullptr, bar);
    auto* label = bar->findChild<QLabel*>();
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("Title", bar->windowTitle());
    // The line set before Start has not been carried over into the new window.
    EXPECT_EQ("", label->text());
    m.SetLine(1, "Importing line 3");
    m.SetLine(3, "LINE03.DT1");
    m.SetLine(4, "no such line");
    // Empty texts do not clear what is shown: both the line and the title keep their last value.
    m.SetLine(1, "");
    m.SetTitle("");
    EXPECT_EQ("Title", bar->windowTitle());
    EXPECT_EQ("Importing line 3\nLINE03.DT1", label->text());
    // Busy: a moving bar and no Cancel.
    EXPECT_EQ(0, bar->maximum());
    EXPECT_TRUE(bar->findChildren<QPushButton*>().isEmpty());

    // Starting again replaces the window: the new one starts without texts and with Cancel.
    m.Start(nullptr, false, false);
    // A null title is accepted. From here on `bar` and `label` belong to the replaced window, so
    // the new one is fetched afresh each time.
    ASSERT_NE(nullptr, ProgressOf(m));
    EXPECT_EQ(0u, m.Count());
    EXPECT_FALSE(m.UserCancelled());
    ProgressOf(m)->cancel();
    EXPECT_TRUE(m.UserCancelled());
    m.Stop();
    // Stop also clears the cancelled state, so a caller has to ask UserCancelled before it stops
    // the window.
    EXPECT_FALSE(m.UserCancelled());
}

// Escape and closing the window both count as Cancel when the window has that button, and do
// nothing when it is busy.
TEST(WinMessengerTest, OnlyAWindowWithCancelCanBeCancelledOrClosed) {
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "busy" : "with Cancel");
        WinMessenger m;
        m.Start("Please wait...", false, busy);
        m.ShowProgressDialog();
        QWidget* window = m.ProgressWidget();
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_EQ(!busy, m.UserCancelled());
        // Started again so that the close is tested from an uncancelled state; with Cancel, the
        // Escape above has already set it.
        m.Start("Please wait...", false, busy);
        m.ShowProgressDialog();
        window = m.ProgressWidget();
        // The close is refused in both cases. With Cancel it is taken as a request to cancel,
        // which the caller then finds through UserCancelled.
        EXPECT_FALSE(window->close());
        EXPECT_EQ(!busy, m.UserCancelled());
        // Only the busy window has to stay up; whether a cancelled one remains visible is not
        // checked.
        if (busy) {
            EXPECT_TRUE(window->isVisible());
        }
    }
}

// The progress window gives way while the box waits and is shown afterwards in both passes, so
// even one hidden by HideProgressDialog beforehand comes up once the box is answered.
TEST(WinMessengerTest, BoxHidesTheProgressWindowAndShowsItAgain) {
    for (const bool hiddenBefore : {false, true}) {
        SCOPED_TRACE(hiddenBefore ? "hidden before" : "visible before");
        WinMessenger m;
        m.Start("Please wait...", false, true);
        m.ShowProgressDialog();
        QWidget* window = m.ProgressWidget();
        ASSERT_TRUE(window->isVisible());
        if (hiddenBefore) m.HideProgressDialog();
        bool seen = false;
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            seen = true;
            EXPECT_FALSE(window->isVisible());
            EXPECT_EQ("Disk full", box.text());
            EXPECT_EQ(QMessageBox::Warning, box.icon());
            EXPECT_EQ(QGuiApplication::applicationDisplayName(), box.windowTitle());
            box.button(QMessageBox::Ok)->click();
        });
        m.ErrorMessage("Disk full");
        // Without this check the test could pass with the expectations inside the lambda never
        // having run.
        EXPECT_TRUE(seen);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isMinimized());
    }
}

// Each case runs twice, once through the messenger's own calls, which return a DLG_RESULT, and
// once through IMessenger, which gives only a bool.
TEST(WinMessengerTest, QuestionsAnswerByTheButtonAndCancelForAnyOtherEnd) {
    using Orlo::DLG_RESULT;
    enum How { Yes, No, Ok, Cancel, Closed };
    const struct {
        bool yesNo;
        How how;
        DLG_RESULT expected;
    } cases[] = {
        {true, Yes, Orlo::DLG_YES}, {true, No, Orlo::DLG_NO},          {true, Closed, Orlo::DLG_CANCEL},
        {false, Ok, Orlo::DLG_OK},  {false, Cancel, Orlo::DLG_CANCEL}, {false, Closed, Orlo::DLG_CANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.yesNo ? "YesNo " : "OkCancel ") << c.how);
        for (const bool throughInterface : {false, true}) {
            WinMessenger m;
            WhenModal<QMessageBox>([&](QMessageBox& box) {
                // Yes/No keeps the kind's icon; OK/Cancel never shows one.
                EXPECT_EQ(c.yesNo ? QMessageBox::Question : QMessageBox::NoIcon, box.icon());
                switch (c.how) {
                    case Yes:
                        box.button(QMessageBox::Yes)->click();
                        break;
                    case No:
                        box.button(QMessageBox::No)->click();
                        break;
                    case Ok:
                        box.button(QMessageBox::Ok)->click();
                        break;
                    case Cancel:
                        box.button(QMessageBox::Cancel)->click();
                        break;
                    case Closed:
                        // Ends the box without any button. Yes/No has no Cancel button, yet this
                        // end must still be told apart from No.
                        box.done(QDialog::Rejected);
                        break;
                }
            });
            if (throughInterface) {
                Orlo::IMessenger& i = m;
                const bool yes = c.yesNo ? i.YesNoDialog("Save?") : i.OkCancelDialog("Go on?");
                // The bool is true for Yes and OK alone. A closed Yes/No box therefore reads as
                // false here, the same as No, though the other form returns DLG_CANCEL.
                EXPECT_EQ(c.expected == Orlo::DLG_YES || c.expected == Orlo::DLG_OK, yes);
            } else {
                // DLG_NO and DLG_OK are passed in here, but a box closed without a button still
                // returns DLG_CANCEL and not the value passed.
                const DLG_RESULT r = c.yesNo ? m.YesNoDialog("Save?", Orlo::DLG_NO, Orlo::DLG_QUESTION)
                                             : m.OkCancelDialog("Go on?", Orlo::DLG_OK, Orlo::DLG_STOP);
                EXPECT_EQ(c.expected, r);
            }
        }
    }
}

TEST(WinMessengerTest, ASplashNeverOwnsABoxSoItsClosingLeavesTheBoxUp) {
    // A program that fails while starting shows its error with only its splash up, and the splash closes
    // itself on a timer while the box waits.
    auto* splash = new QWidget(nullptr, Qt::SplashScreen);
    splash->show();
    QApplication::setActiveWindow(splash);
    // The splash must really be the active window, or the test would not show that the box passes
    // it over as a parent.
    ASSERT_EQ(splash, QApplication::activeWindow());
    bool answered = false;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(nullptr, box.parentWidget());
        // Qt deletes children with their parent: if the splash owned the box, the box would be
        // gone here and the click below would reach a destroyed object.
        delete splash;
        box.button(QMessageBox::Ok)->click();
        answered = true;
    });
    WinMessenger m;
    m.ErrorMessage("Cannot open the project");
    EXPECT_TRUE(answered);
}

TEST(WinMessengerTest, ErrorBoxShowsMessageAndCode) {
    QString text;
    WhenModal<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        box.button(QMessageBox::Ok)->click();
    });
    // The text shown is the message, a blank and the code; the 5 and "test" given to the error do
    // not appear in it.
    Orlo::DisplayCErrorMsg(Orlo::CError(-1203, "Could not open file.", 5, "test"));
    EXPECT_EQ("Could not open file. -1203", text);
}

// Each picker returns false and leaves the caller's string alone when rejected, and returns true
// with the path filled in when accepted.
TEST(WinMessengerTest, FileAndFolderPickers) {
    Orlo::Testing::ScratchDir dir;
    Orlo::Testing::WriteFileBytes(dir / "LINE01.DT1", "x");
    Orlo::Testing::WriteFileBytes(dir / "LINE02.DT1", "x");
    const QString folder = QString::fromStdString(dir.path().string());

    std::string path = "unchanged";
    WhenModal<QFileDialog>([&](QFileDialog& d) {
        EXPECT_EQ("Open line", d.windowTitle());
        EXPECT_EQ((QStringList{"Line files (*.DT1 *.dt1)", "All files (*)"}), d.nameFilters());
        d.reject();
    });
    // The filter is a list of name and pattern pairs split by bars. The patterns replace what the
    // name has in parentheses, semicolons become blanks and *.* becomes *, so the first pair turns
    // into "Line files (*.DT1 *.dt1)".
    EXPECT_FALSE(Orlo::GetFile(path, "Line files (*.DT1)|*.DT1;*.dt1|All files (*.*)|*.*||", 0, "Open line"));
    EXPECT_EQ("unchanged", path);

    WhenModal<QFileDialog>([&](QFileDialog& d) {
        d.setDirectory(folder);
        d.selectFile(folder + "/LINE02.DT1");
        static_cast<QDialog&>(d).accept();  // the file dialog's own OK, public through QDialog
    });
    ASSERT_TRUE(Orlo::GetFile(path, nullptr, 0, ""));
    EXPECT_EQ((dir / "LINE02.DT1").string(), path);

    // Several files picked: the folder that holds them, the one path a caller of this form can use.
    WhenModal<QFileDialog>([&](QFileDialog& d) {
        EXPECT_EQ(QFileDialog::ExistingFiles, d.fileMode());
        d.setDirectory(folder);
        // Several names go into the dialog's name field as quoted strings with blanks between
        // them.
        d.selectFile("\"LINE01.DT1\" \"LINE02.DT1\"");
        static_cast<QDialog&>(d).accept();  // the file dialog's own OK, public through QDialog
    });
    // With 0x200 the dialog takes several files, and the result is their folder, without any file
    // name.
    ASSERT_TRUE(Orlo::GetFile(path, nullptr, 0x200, ""));
    EXPECT_EQ(dir.path().string(), path);

    std::string picked = "unchanged";
    WhenModal<QFileDialog>([&](QFileDialog& d) {
        EXPECT_EQ(QFileDialog::Directory, d.fileMode());
        EXPECT_EQ(folder, d.directory().absolutePath());
        d.reject();
    });
    // The third argument is the folder the dialog opens in; the null passed further down is
    // accepted too.
    EXPECT_FALSE(Orlo::GetFolder("Export to", picked, folder.toUtf8().constData()));
    EXPECT_EQ("unchanged", picked);
    WhenModal<QFileDialog>([&](QFileDialog& d) {
        d.selectFile(folder);
        static_cast<QDialog&>(d).accept();  // the file dialog's own OK, public through QDialog
    });
    ASSERT_TRUE(Orlo::GetFolder("Export to", picked, nullptr));
    EXPECT_EQ(dir.path().string(), picked);
}

// Unlike the messenger, which replaces its window, this dialog keeps one widget over all rounds:
// Stop hides it and the next Start uses it again, so `bar` stays valid throughout.
TEST(ProgressDialogTest, StartsAgainAfterStopAndKeepsTheTotal) {
    Orlo::CProgressDialog dialog(nullptr, "Slices");
    auto* bar = qobject_cast<QProgressDialog*>(dialog.Widget());
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ("Slices", bar->windowTitle());
    EXPECT_FALSE(bar->isVisible());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        dialog.Start(true);
        // In the second round this shows that Start clears the cancel left by the first.
        EXPECT_FALSE(dialog.UserCancelled());
        dialog.SetProgress(3, 0);  // the total of the last round stays
        // Round 0 still has the starting total of 100; round 1 finds the 12 set in round 0, which
        // Stop and Start have not reset.
        EXPECT_EQ(round == 0 ? 100 : 12, bar->maximum());
        dialog.SetProgress(3, 12);
        EXPECT_EQ(12, dialog.Total());
        EXPECT_EQ(3, bar->value());
        dialog.SetLine(1, "");  // an empty text is shown as it is; only null is ignored
        dialog.SetLine(2, nullptr);
        bar->cancel();
        EXPECT_TRUE(dialog.UserCancelled());
        dialog.Stop();
        EXPECT_FALSE(bar->isVisible());
    }
}
