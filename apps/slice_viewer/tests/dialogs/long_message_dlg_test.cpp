// A long notice (the GPS notice of 200 bad sentences) scrolls in a window that fits the screen, with its
// OK button, and lists every bad sentence; a short one stays a message box, and so does a question.

#include "apps/slice_viewer/dialogs/long_message_dlg.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <string>

#include "apps/slice_viewer/tests/gps_notice.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

class LongMessageTest : public Orlo::Testing::ApplicationTest {};

TEST_F(LongMessageTest, TheNoticeOfTwoHundredBadSentencesScrollsInAWindowThatFitsTheScreen) {
    Orlo::Testing::ScratchDir grid("kordel-notice");
    const QString notice = QString::fromStdString(BadGpsNotice(grid.path(), 200));
    // Both kinds of bad sentence, each named by the file's name in the grid.
    EXPECT_EQ(notice.count("Malformed GPS data for Trace"), 100);
    EXPECT_EQ(notice.count("Checksum error in GPS data for Trace"), 100);
    EXPECT_EQ(notice.count(" in Line1/Line1.GPS"), 200);
    EXPECT_FALSE(notice.contains(QString::fromStdString(grid.path().string())));

    bool shown = false;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    CScopedModalAnswer answer([&](QDialog& dialog) {
        auto* window = dynamic_cast<CLongMessageDlg*>(&dialog);
        ASSERT_NE(window, nullptr) << "a message box";
        shown = true;
        EXPECT_EQ(window->windowTitle(), "Kordel");
        EXPECT_LE(window->frameGeometry().height(), screen.height());
        EXPECT_LE(window->frameGeometry().width(), screen.width());
        EXPECT_TRUE(window->Heading()->text().startsWith("The following errors occurred"));
        // Every bad sentence is there, and the list scrolls to the last.
        EXPECT_EQ(window->List()->toPlainText().count(" for Trace"), 200);
        EXPECT_GT(window->List()->verticalScrollBar()->maximum(), 0);
        auto* ok = window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        ok->click();
    });
    EXPECT_EQ(ShowMessageOrList(nullptr, QMessageBox::NoIcon, "Kordel", notice, QMessageBox::Ok),
              QMessageBox::Ok);
    EXPECT_TRUE(shown);
}

TEST_F(LongMessageTest, AShortNoticeAndAQuestionStayMessageBoxes) {
    QString many;
    for (int k = 0; k < 40; ++k) many += QString("line %1\n").arg(k);
    const struct {
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton answer;
    } cases[] = {{"A short notice.", QMessageBox::Ok, QMessageBox::Ok},
                 {many, QMessageBox::Yes | QMessageBox::No, QMessageBox::No}};
    for (const auto& c : cases) {
        Orlo::Testing::ModalScript script({Orlo::Testing::Press(c.answer)});
        EXPECT_EQ(ShowMessageOrList(nullptr, QMessageBox::NoIcon, "Kordel", c.text, c.buttons), c.answer);
        EXPECT_EQ(script.asked.size(), 1u) << "answered as a message box";
    }
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
