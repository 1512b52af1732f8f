/*
 * Tests the small dialogs and helpers together, mostly by running the real modal code with an
 * answer installed. A scope object catches each dialog as it is run, fills it in or presses a
 * button, and lets the blocking call return, so the test can check results in straight order.
 * Message boxes are answered and their texts kept, which also lets a test prove that no box
 * appeared. Folders, settings and the printer lookup are replaced by scratch ones, so the tests do
 * not depend on the user's machine. Answer scopes must end in the reverse order of their creation.
 */
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryFile>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/dialogs/folder_dialog.h"
#include "dialogs/dialogs/help_err_dlg.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/dialogs/slice_processing_dlg.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"
#include "dialogs/widgets/persistent_frame.h"
#include "testing/scratch_dir.h"

namespace Orlo {
namespace {

// Installs a modal answer for one test and removes it afterwards; records the texts of the boxes shown.
struct Answers {
    // Message boxes are handled here and do not reach the given answer, which sees the other
    // dialogs only. Without an answer the struct serves just to record boxes.
    explicit Answers(ModalAnswer answer = {})
        : scope_([this, answer](QDialog& d) {
              if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                  boxes.push_back(box->text());
                  // Presses the default button, or OK when the box has none set.
                  box->button(box->defaultButton() ? box->standardButton(box->defaultButton())
                                                   : QMessageBox::Ok)
                      ->click();
                  return;
              }
              if (answer) answer(d);
          }) {}
    // Declared before the scope, so the list exists before the first dialog can be answered and is
    // destroyed after the scope has ended. The scope's handler keeps a pointer to this object, so
    // it must stay where it was built.
    QStringList boxes;

private:
    CScopedModalAnswer scope_;
};

TEST(InputDialog, DefaultsAndResults) {
    {
        QString caption, prompt;
        // The labels are copied while the dialog is up, because it is gone by the time
        // ShowInputDlg returns.
        Answers answers([&](QDialog& d) {
            auto& dialog = dynamic_cast<CInputDlg&>(d);
            caption = dialog.windowTitle();
            prompt = dialog.Prompt()->text();
            dialog.Field()->setText(QStringLiteral("typed"));
            d.reject();
        });
        EXPECT_TRUE(
            ShowInputDlg(QStringLiteral("start"), {}, {}).isEmpty());  // Cancel: nothing, typed or not
        // Empty caption and prompt arguments select these built-in texts.
        EXPECT_EQ(caption, QStringLiteral("File name"));
        EXPECT_EQ(prompt, QStringLiteral("Please input the name of image file you want to attach to current "
                                         "project (without extension):"));
    }
    Answers answers([](QDialog& d) {
        dynamic_cast<CInputDlg&>(d).Field()->setText(QStringLiteral("north grid"));
        d.accept();
    });
    EXPECT_EQ(ShowInputDlg(QStringLiteral("start"), QStringLiteral("Name"), QStringLiteral("Grid:")),
              QStringLiteral("north grid"));
}

TEST(HelpErrorDialog, NullTextsKeepTheBoxOwn) {
    // A null title or explanation leaves the dialog's own wording, while the error text is given
    // in both cases.
    CHelpErrDlg own(nullptr, nullptr, "No such file", nullptr, nullptr);
    EXPECT_EQ(own.TitleLabel()->text(), QStringLiteral("Unable to display help file."));
    EXPECT_EQ(own.ErrorLabel()->text(), QStringLiteral("No such file"));
    EXPECT_FALSE(own.ExplanationLabel()->text().isEmpty());
    CHelpErrDlg given(nullptr, "Unable to display KMZ file", "gone", "A KMZ reader is needed.",
                      "https://www.example.com");
    EXPECT_EQ(given.TitleLabel()->text(), QStringLiteral("Unable to display KMZ file"));
    EXPECT_EQ(given.ExplanationLabel()->text(), QStringLiteral("A KMZ reader is needed."));
    EXPECT_EQ(given.AddressButton()->text(), QStringLiteral("https://www.example.com"));
}

TEST(FolderDialog, ShortNameAndCancel) {
    // One name at the limit and one just over it. 36 characters are cut to 35 and get three dots,
    // so the short name has 38 characters, more than the original.
    const QString p35(35, QLatin1Char('a')), p36(36, QLatin1Char('b'));
    EXPECT_EQ(CFolderDialog::ShortName(p35), p35);
    EXPECT_EQ(CFolderDialog::ShortName(p36).size(), 38);
    EXPECT_EQ(CFolderDialog::ShortName(p36), QString(35, QLatin1Char('b')) + QStringLiteral("..."));

    const Testing::ScratchDir dir("orlo-folder");
    std::filesystem::create_directory(dir / "chosen");
    {
        Answers answers([](QDialog& d) {
            // The picker moves elsewhere before it is cancelled, so the unchanged path below shows
            // that the move was dropped.
            dynamic_cast<QFileDialog&>(d).setDirectory(QStringLiteral("/"));
            d.reject();
        });
        CFolderDialog picker(QStringLiteral("Pick"), "/initial", 0);
        EXPECT_EQ(picker.DoModal(), 2);
        EXPECT_EQ(picker.GetPathName(), QStringLiteral("/initial"));
    }
    const QString chosen = QString::fromStdString((dir / "chosen").string());
    Answers answers([&](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).setDirectory(chosen);
        d.accept();
    });
    // A starting text that cannot be the answer, to show that success overwrites it.
    std::string result = "unchanged";
    ASSERT_TRUE(CFolderDialog::GetFolder(QStringLiteral("Pick"), result, 1, dir.path().c_str()));
    EXPECT_EQ(QString::fromStdString(result), chosen);
}

// A picker starts where its key was left in the folders it is handed (while that folder exists), else
// in its initial folder. Until SetGuids gives the keys ids of their own every key shares one folder;
// after, each key has its own. A picker handed no folders, or other folders, knows none of it.
TEST(FolderDialog, StartsWhereItsKeyWasLeft) {
    const Testing::ScratchDir dir("orlo-folder");
    for (const char* name : {"initial", "a", "b", "gone"}) std::filesystem::create_directory(dir / name);
    const auto path = [&dir](const char* name) { return QString::fromStdString((dir / name).string()); };
    const std::string initial = (dir / "initial").string();
    // Each picker records where it started and chooses `pick` (none: cancels).
    QString started;
    QString pick;
    // Captures by reference, so the one handler follows each new value of `pick` and reports the
    // start folder of the latest picker.
    Answers answers([&](QDialog& d) {
        auto& picker = dynamic_cast<QFileDialog&>(d);
        started = picker.directory().absolutePath();
        if (pick.isEmpty()) {
            d.reject();
            return;
        }
        picker.setDirectory(pick);
        d.accept();
    });
    // A null `chosen` empties `pick`, which makes the handler cancel, and GetFolder then returns
    // false.
    const auto run = [&](CRememberedFolders* remembered, int key, const char* chosen) {
        pick = chosen ? path(chosen) : QString();
        std::string result;
        return CFolderDialog::GetFolder(QStringLiteral("Pick"), result, key, initial.c_str(), nullptr,
                                        remembered);
    };

    CRememberedFolders folders, others;
    EXPECT_TRUE(folders.Guids()[0].isNull());
    ASSERT_TRUE(run(&folders, 0, "a"));
    EXPECT_EQ(started, path("initial"));
    EXPECT_EQ(folders.Last(0), path("a"));
    // One shared folder while the keys have no ids of their own.
    EXPECT_FALSE(run(&folders, 1, nullptr));
    EXPECT_EQ(started, path("a"));
    EXPECT_FALSE(run(&others, 0, nullptr));
    EXPECT_EQ(started, path("initial"));
    EXPECT_FALSE(run(nullptr, 0, nullptr));
    EXPECT_EQ(started, path("initial"));

    // Gives ids to keys 0 and 1 only, so key 2 stays null. A count above kKeyCount is refused.
    EXPECT_TRUE(folders.SetGuids("unused", 2));
    EXPECT_FALSE(folders.Guids()[0].isNull());
    EXPECT_NE(folders.Guids()[0], folders.Guids()[1]);
    EXPECT_TRUE(folders.Guids()[2].isNull());
    EXPECT_FALSE(folders.SetGuids("unused", CRememberedFolders::kKeyCount + 1));
    // Back in the initial folder: what was remembered under the shared folder does not pass to a
    // key with its own id.
    ASSERT_TRUE(run(&folders, 0, "a"));
    EXPECT_EQ(started, path("initial"));
    ASSERT_TRUE(run(&folders, 1, "b"));
    EXPECT_EQ(started, path("initial"));
    // Key 0 still starts in "a" although key 1 has chosen "b" since.
    EXPECT_FALSE(run(&folders, 0, nullptr));
    EXPECT_EQ(started, path("a"));
    // A cancelled picker notes nothing; a key's folder that has gone is passed over.
    EXPECT_EQ(folders.Last(0), path("a"));
    ASSERT_TRUE(run(&folders, 1, "gone"));
    // The remembered folder disappears between two runs. Key 1 then falls back to the initial
    // folder, not to "b", its choice before that.
    std::filesystem::remove(dir / "gone");
    EXPECT_FALSE(run(&folders, 1, nullptr));
    EXPECT_EQ(started, path("initial"));
    // An index that is no key remembers nothing.
    ASSERT_TRUE(run(&folders, CRememberedFolders::kKeyCount, "b"));
    EXPECT_TRUE(folders.Last(CRememberedFolders::kKeyCount).isEmpty());
    EXPECT_TRUE(folders.Last(-1).isEmpty());
}

TEST(ValidateEditNo, CutsAtTheFirstCharacterNotAllowed) {
    // Everything from the first bad character on is dropped, so "12a4" loses the valid 4 too. A
    // second point is bad, and so is a minus sign anywhere but at the start or where negatives are
    // not allowed. The caret ends up behind the text that is left.
    const struct {
        const char* text;
        bool negative;
        const char* left;
        int caret;
    } cases[] = {
        {"12a4", false, "12", 2}, {"-5", false, "", 0}, {"1.2.3", true, "1.2", 3}, {"3-", true, "3", 1}};
    Answers answers;
    for (const auto& c : cases) {
        QLineEdit edit(QString::fromLatin1(c.text));
        EXPECT_FALSE(ValidateEditNo(&edit, c.negative, -1, -1, 2)) << c.text;
        EXPECT_EQ(edit.text().toStdString(), c.left) << c.text;
        EXPECT_EQ(edit.cursorPosition(), c.caret) << c.text;
    }
    // Cutting happens without a message, unlike the range check.
    EXPECT_TRUE(answers.boxes.isEmpty());
    QLineEdit fine(QStringLiteral("-12.5"));
    // With -1 for both limits no range applies, or -12.5 would not pass.
    EXPECT_TRUE(ValidateEditNo(&fine, true, -1, -1, 2));
    EXPECT_EQ(fine.text(), QStringLiteral("-12.5"));
}

TEST(ValidateEditNo, ClampsToTheRangeWithAMessage) {
    // A value out of range is replaced by the nearer limit, written with the given decimals, so
    // 0.5 becomes "1.0". The message uses the same decimals. Empty text passes although the
    // minimum is 1.
    const struct {
        const char* text;
        double minimum, maximum;
        int decimals;
        bool result;
        const char* after;
        const char* message;
    } cases[] = {
        {"400", 0, 360, 0, false, "360", "Valid values are 0 to 360"},
        {"360", 0, 360, 0, true, "360", nullptr},
        {"0.5", 1, 10, 1, false, "1.0", "Valid values are 1.0 to 10.0"},
        {"10.04", 1, 10, 1, true, "10.04", nullptr},  // equal to the bound at one decimal
        {"", 1, 10, 1, true, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new recorder for each row, so the count of boxes starts at zero.
        Answers answers;
        QLineEdit edit(QString::fromLatin1(c.text));
        EXPECT_EQ(ValidateEditNo(&edit, false, c.minimum, c.maximum, c.decimals), c.result);
        EXPECT_EQ(edit.text().toStdString(), c.after);
        if (c.message) {
            ASSERT_EQ(answers.boxes.size(), 1);
            EXPECT_EQ(answers.boxes[0].toStdString(), c.message);
        } else {
            EXPECT_TRUE(answers.boxes.isEmpty());
        }
    }
}

TEST(ScaleImage, FitsProportionallyAndCentres) {
    // The first is enlarged and limited by both the target's width and its shape, to about 400 by
    // 200. The second shrinks to about 300 by 150. The third is limited by height, to about 50 by
    // 100.
    const struct {
        int w, h;
        QRect into;
    } cases[] = {{100, 50, {0, 0, 400, 400}}, {1000, 500, {10, 20, 300, 300}}, {40, 80, {0, 0, 400, 100}}};
    for (const auto& c : cases) {
        const QRect r = ScaleImage(c.w, c.h, c.into);
        SCOPED_TRACE(c.w);
        // One pixel of overshoot on each side is tolerated.
        EXPECT_TRUE(c.into.adjusted(-1, -1, 1, 1).contains(r)) << r.x() << " " << r.y() << " " << r.width();
        EXPECT_NEAR(double(r.width()) / r.height(), double(c.w) / c.h, 0.05);
        // Within about one step of the side that limits it.
        EXPECT_GE(std::max(double(r.width()) / c.into.width(), double(r.height()) / c.into.height()), 0.97);
        EXPECT_NEAR(r.center().x(), c.into.center().x(), 2);
        EXPECT_NEAR(r.center().y(), c.into.center().y(), 2);
    }
    // Nothing to scale: no endless growth, an empty rectangle at the centre.
    for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}}) {
        const QRect r = ScaleImage(w, h, {0, 0, 100, 100});
        EXPECT_TRUE(r.isEmpty());
    }
    // A target without width gives an empty result as well.
    EXPECT_TRUE(ScaleImage(10, 10, {0, 0, 0, 100}).isEmpty());
}

// A scope answers while it lives and gives the dialogs back to the one around it when its block ends,
// also when an exception (as a failed assertion) ends the block; none is left after the last.
TEST(ModalAnswer, ScopesNestAndEndWithTheirBlock) {
    std::vector<std::string> answered;
    // Builds a handler that notes its name and accepts, so the list shows which scope answered
    // each run.
    const auto by = [&answered](const char* who) {
        return [&answered, who](QDialog& d) {
            answered.emplace_back(who);
            d.accept();
        };
    };
    QDialog dialog;
    {
        const CScopedModalAnswer outer(by("outer"));
        EXPECT_EQ(RunModal(dialog), kDialogOk);
        try {
            const CScopedModalAnswer inner(by("inner"));
            EXPECT_EQ(RunModal(dialog), kDialogOk);
            // Leaving the block by an exception runs the inner scope's destructor, which must hand
            // the dialogs back to the outer one before the next run.
            throw std::runtime_error("the block ends early");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(RunModal(dialog), kDialogOk);
    }
    EXPECT_EQ(answered, (std::vector<std::string>{"outer", "inner", "outer"}));
    EXPECT_FALSE(CScopedModalAnswer::Current());
}

TEST(DefaultPrinter, NameOrAMessageAndNothingStarted) {
    Answers answers;
    char name[64] = {};
    // Goes in as the size of the buffer and comes out as the size needed, with the terminating
    // null: 12 characters + 1 = 13.
    uint32_t size = sizeof name;
    {
        const CScopedPrinterLookup office([] { return std::optional<std::string>("office-laser"); });
        EXPECT_TRUE(ORLOGetDefaultPrinter(name, &size));
        EXPECT_STREQ(name, "office-laser");
        EXPECT_EQ(size, 13u);
        // Too small for the name: the call fails and reports 13, but shows no box, since a printer
        // does exist.
        char small[4] = {};
        size = sizeof small;
        EXPECT_FALSE(ORLOGetDefaultPrinter(small, &size));
        EXPECT_EQ(size, 13u);
        EXPECT_TRUE(answers.boxes.isEmpty());
    }

    const CScopedPrinterLookup none([] { return std::optional<std::string>(); });
    // The last call left 13 here, so the real size is set again.
    size = sizeof name;
    EXPECT_FALSE(ORLOGetDefaultPrinter(name, &size));
    ASSERT_EQ(answers.boxes.size(), 1);
    EXPECT_EQ(answers.boxes[0], QStringLiteral("No Default Printer configured\n"));
}

class Frame : public CPersistentFrame {
public:
    explicit Frame(QSettings* settings) : CPersistentFrame(nullptr, settings) {}
};

TEST(PersistentFrame, PlacementIsSavedAndRestored) {
    // An empty file of its own, so the first frame finds no saved placement and takes the default
    // rectangle.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    QSettings settings(file.fileName(), QSettings::IniFormat);
    {
        Frame frame(&settings);
        frame.ActivateFrame();
        EXPECT_EQ(frame.geometry(), CPersistentFrame::s_rectDefault);
        // Set before maximizing, so that the rectangle saved on closing is the normal one and not
        // the maximized size.
        frame.setGeometry(30, 40, 320, 240);
        frame.showMaximized();
        frame.close();
    }
    // Left, top, right and bottom, where right is 30 + 320 = 350 and bottom 40 + 240 = 280.
    EXPECT_EQ(settings.value(QStringLiteral("Window size/Rect")).toString(),
              QStringLiteral("0030 0040 0350 0280"));
    EXPECT_EQ(settings.value(QStringLiteral("Window size/max")).toInt(), 1);
    EXPECT_EQ(settings.value(QStringLiteral("Window size/icon")).toInt(), 0);
    Frame again(&settings);
    again.ActivateFrame();
    EXPECT_TRUE(again.windowState().testFlag(Qt::WindowMaximized));
    // Leaving the maximized state must bring back the saved rectangle.
    again.showNormal();
    EXPECT_EQ(again.normalGeometry(), QRect(30, 40, 320, 240));
    // A rectangle beyond four characters a number comes back whole.
    settings.setValue(QStringLiteral("Window size/Rect"), QStringLiteral("-1200 0040 12000 0500"));
    settings.setValue(QStringLiteral("Window size/max"), 0);
    Frame wide(&settings);
    wide.ActivateFrame();
    // The saved right and bottom lie one past the last pixel, while QRect's corner is the last
    // pixel inside, hence 11999 and 499.
    EXPECT_EQ(wide.geometry(), QRect(QPoint(-1200, 40), QPoint(11999, 499)));
}

TEST(SliceProcessing, NumberOfSlices) {
    // Slices advance by the part of the thickness that does not overlap: 0.5 at 50 percent moves
    // 0.25, so (5 - 0.5) / 0.25 + 1 = 19. A slice thicker than the depth still counts as one, and
    // so does an overlap of 100 percent, where the advance would be 0.
    const struct {
        double thickness;
        int overlap;
        double depth;
        int slices;
    } cases[] = {{0.5, 50, 5, 19}, {5, 50, 5, 1}, {6, 0, 5, 1}, {1, 0, 5, 5}, {1, 100, 5, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CSliceProcessingDlg::SliceCount(c.thickness, c.overlap, c.depth), c.slices) << c.thickness;
}

TEST(SliceProcessing, UnitSwitchAndRangeChecks) {
    Answers answers;
    // The dialog takes these by reference, so its changes are read straight from the variables.
    double thickness = 0.5, velocity = 0.1, depth = 5;
    int overlap = 50;
    Enum<UNIT_TYPE> current = UNIT_TYPE::METER;
    CSliceProcessingDlg dialog(thickness, overlap, velocity, depth, UNIT_TYPE::METER, current);
    EXPECT_EQ(dialog.SlicesField()->text(), QStringLiteral("19"));
    dialog.TimeRadio()->click();
    // Depth turns into two-way travel time: 2 * 5 / 0.1 = 100 ns, and the thickness likewise, 2 *
    // 0.5 / 0.1 = 10 ns. Switching back must return the 5 without drift.
    EXPECT_DOUBLE_EQ(depth, 100);
    EXPECT_DOUBLE_EQ(thickness, 10);
    EXPECT_EQ(current, Enum<UNIT_TYPE>(UNIT_TYPE::NANOSECOND));
    dialog.DistanceRadio()->click();
    EXPECT_DOUBLE_EQ(depth, 5);
    EXPECT_EQ(current, Enum<UNIT_TYPE>(UNIT_TYPE::METER));

    // One above the largest valid overlap. The dialog shows a message and is not accepted, so the
    // same object can be corrected and accepted later.
    dialog.OverlapField()->setText(QStringLiteral("100"));
    dialog.accept();
    EXPECT_FALSE(dialog.result() == QDialog::Accepted);
    ASSERT_EQ(answers.boxes.size(), 1);
    EXPECT_EQ(answers.boxes[0], QStringLiteral("Please enter an integer between 0 and 99."));
    dialog.OverlapField()->setText(QStringLiteral("25"));
    dialog.UserRadio()->click();
    // With the user's own depth selected, 6 is refused with a second message and 4 is taken. The
    // depth at opening was 5.
    dialog.DepthField()->setText(QStringLiteral("6"));
    dialog.accept();
    ASSERT_EQ(answers.boxes.size(), 2);
    dialog.DepthField()->setText(QStringLiteral("4"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(overlap, 25);
    EXPECT_DOUBLE_EQ(depth, 4);
    EXPECT_TRUE(CSliceProcessingDlg::VelocityHelp().endsWith(QStringLiteral("\tIce\t\t0.16\t0.52\n")));
}

}  // namespace
}  // namespace Orlo
