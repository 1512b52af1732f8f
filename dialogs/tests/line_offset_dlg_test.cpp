/*
 * Drives the line offset dialog offscreen or modally and checks what it returns. Most cases open
 * it without blocking, put text in the field, confirm or cancel, then read the offset, the dialog
 * result and the recorded messages. The last two go through the installed question instead: a
 * handler is queued first, then the blocking call opens the dialog, and the handler answers it
 * from inside the dialog's event loop. The default locale is shared by the whole process, so the
 * fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/dialogs/line_offset_dlg.h"
#include "gridfile/jql_xml_file.h"
#include "gridfile/line_offset.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

using Orlo::CLineOffsetDlg;

namespace {

// Keeps the validation messages instead of showing them.
class RecordingDlg : public CLineOffsetDlg {
public:
    std::vector<QString> messages;

protected:
    void ShowValidationMessage(const QString& text) override { messages.push_back(text); }
};

// Field text such as "0.1" depends on the default locale. Resetting it on the way out as well
// keeps the German setting of UserLocaleOnScreen from reaching later tests, even when an assertion
// ends that test early.
class LineOffsetDlgTest : public ::testing::Test {
protected:
    LineOffsetDlgTest() { QLocale::setDefault(QLocale::c()); }
    ~LineOffsetDlgTest() override { QLocale::setDefault(QLocale::c()); }
};

// Runs `act` on the modal dialog once the dialog's own event loop has started.
void WhenDialogShows(std::function<void(CLineOffsetDlg&)> act) {
    // A zero timer fires only once an event loop runs, so this must be called before the call that
    // blocks on the dialog. The handler is copied into the lambda because this function has
    // returned by then.
    QTimer::singleShot(0, [act] {
        auto* dialog = dynamic_cast<CLineOffsetDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        act(*dialog);
    });
}

}  // namespace

TEST_F(LineOffsetDlgTest, Layout) {
    CLineOffsetDlg dialog;
    EXPECT_EQ("Enter Line Offset", dialog.windowTitle());
    EXPECT_EQ("0.1", dialog.Field()->text());
    EXPECT_EQ(0.1, dialog.Offset());
    EXPECT_EQ("OK", dialog.OkButton()->text());
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    // The one button is OK; the unit is a fixed label.
    EXPECT_EQ(1, dialog.findChildren<QPushButton*>().size());
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(1, labels.size());
    EXPECT_EQ("m", labels.front()->text());
}

TEST_F(LineOffsetDlgTest, OkAcceptsOnlyNumbersInRange) {
    // Both bounds are valid values, and spaces around a number are ignored. "nan" counts as no
    // number, not as one out of range. Refused rows expect 0.1, the preset, because a refused
    // entry must not change the offset.
    const struct {
        const char* text;
        bool accepted;
        double offset;
        const char* message;
    } cases[] = {
        {"1000", true, 1000.0, nullptr},
        {"0", true, 0.0, nullptr},
        {" 0.5 ", true, 0.5, nullptr},
        {"2.5e2", true, 250.0, nullptr},
        {"1001", false, 0.1, "Please enter a number between 0 and 1000."},
        {"1000.0001", false, 0.1, "Please enter a number between 0 and 1000."},
        {"-1", false, 0.1, "Please enter a number between 0 and 1000."},
        {"abc", false, 0.1, "Please enter a number."},
        {"", false, 0.1, "Please enter a number."},
        {"nan", false, 0.1, "Please enter a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh dialog for each row, so the preset and an empty message list are the starting
        // point.
        RecordingDlg dialog;
        dialog.open();
        // Text set from code is not filtered as typed keys are, which is how "abc" gets as far as
        // the check made by OK.
        dialog.Field()->setText(QString::fromLatin1(c.text));
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        EXPECT_EQ(c.offset, dialog.Offset());
        if (c.accepted) {
            EXPECT_EQ(QDialog::Accepted, dialog.result());
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_TRUE(dialog.messages.empty());
        } else {
            EXPECT_TRUE(dialog.isVisible());  // stays open for another try
            ASSERT_EQ(1u, dialog.messages.size());
            EXPECT_EQ(c.message, dialog.messages.front());
        }
    }
}

TEST_F(LineOffsetDlgTest, LettersCannotBeTyped) {
    RecordingDlg dialog;
    dialog.open();
    // Without this the typed digits would join the preset "0.1".
    dialog.Field()->clear();
    QTest::keyClicks(dialog.Field(), "1x2");
    EXPECT_EQ("12", dialog.Field()->text());
}

TEST_F(LineOffsetDlgTest, EscapeKeepsThePreset) {
    RecordingDlg dialog;
    dialog.open();
    // 7 would be a valid entry, so an offset of 0.1 afterwards shows that Escape dropped it.
    dialog.Field()->setText("7");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QDialog::Rejected, dialog.result());
    EXPECT_EQ(0.1, dialog.Offset());
}

TEST_F(LineOffsetDlgTest, EnterInTheFieldIsOk) {
    RecordingDlg dialog;
    dialog.open();
    dialog.Field()->setText("3.25");
    QTest::keyClick(dialog.Field(), Qt::Key_Return);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(3.25, dialog.Offset());
}

TEST_F(LineOffsetDlgTest, UserLocaleOnScreen) {
    // Must come before the dialog is built, since the preset is already expected with a decimal
    // comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    RecordingDlg dialog;
    EXPECT_EQ("0,1", dialog.Field()->text());
    dialog.open();
    // Comma and point both work as the decimal sign here: "0.75" gives 0.75, not 75 with the point
    // read as a German group separator.
    const struct {
        const char* text;
        double offset;
    } cases[] = {{"0,5", 0.5}, {"0.75", 0.75}};
    for (const auto& c : cases) {
        dialog.Field()->setText(c.text);
        dialog.accept();
        EXPECT_EQ(c.offset, dialog.Offset()) << c.text;
        // Accepting closed the dialog, so it is opened again for the next text.
        dialog.open();
    }
}

TEST_F(LineOffsetDlgTest, InstalledDialogAnswersTheWriter) {
    // Has to be a named object: the dialog answers AskLineOffset only while this scope lives.
    const Orlo::CLineOffsetDialogScope asking;
    WhenDialogShows([](CLineOffsetDlg& dialog) {
        EXPECT_EQ("0.1", dialog.Field()->text());
        dialog.Field()->setText("0.5");
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    EXPECT_EQ(0.5, Orlo::AskLineOffset());
    WhenDialogShows([](CLineOffsetDlg& dialog) {
        dialog.Field()->setText("9");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Cancelling yields the preset, neither the 9 in the field nor the 0.5 accepted before.
    EXPECT_EQ(0.1, Orlo::AskLineOffset());
}

TEST_F(LineOffsetDlgTest, NewGridFileTakesTheOffsetEntered) {
    Orlo::Testing::ScratchDir dir("line-offset-dlg");
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 5;
    options.samples = 16;
    std::vector<std::string> files;
    for (const char* stem : {"GRIDC1B1", "GRIDC2B1", "GRIDC3B1"})
        files.push_back(Orlo::Testing::WriteSyntheticLine(dir / stem, options).dt1.string());
    const Orlo::CLineOffsetDialogScope asking;
    int shown = 0;
    // Only one handler is queued for three files, so the writer has to ask once and use the answer
    // for all lines.
    WhenDialogShows([&shown](CLineOffsetDlg& dialog) {
        ++shown;
        dialog.Field()->setText("0.5");
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    });
    Orlo::CJQLXmlFile cursor;
    ASSERT_EQ(0, cursor.CreateNewFile_V110((dir / "grid.jql").string(), {}, files, nullptr));
    EXPECT_EQ(1, shown);
    const std::string text = Orlo::Testing::ReadFileBytes(dir / "grid.jql");
    // 0.5 and 1.0 are one and two times the offset entered.
    EXPECT_NE(std::string::npos, text.find("reflateral=\"0.500000\""));
    EXPECT_NE(std::string::npos, text.find("reflateral=\"1.000000\""));
}
