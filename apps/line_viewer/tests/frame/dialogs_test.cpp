// The line viewer's small dialogs: the text entry, the notice window, the About box, the header window
// with its printout, and the recovery of left-behind projects.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/line_viewer/dialogs/about_dlg.h"
#include "apps/line_viewer/dialogs/dlg_recover.h"
#include "apps/line_viewer/dialogs/hd_file_list.h"
#include "apps/line_viewer/dialogs/splash_dlg.h"
#include "apps/line_viewer/dialogs/text_edit.h"
#include "apps/line_viewer/dialogs/toolbar_combo_box.h"
#include "apps/line_viewer/tests/running_copy.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "container/qrb.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/files/work_folder.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::SaveTo;
using Orlo::Testing::WriteFileBytes;

// Gives each dialog test a private home for the files it writes; Recovery builds on the same
// fixture.
class LineViewerDialogs : public Orlo::Testing::ApplicationTest {
protected:
    Orlo::Testing::PrivateHome home_;
};

TEST_F(LineViewerDialogs, TextEntryRefusesAnEmptyTextAndTakesAtMost1024Characters) {
    CTextEdit dialog;
    dialog.show();
    auto* edit = dialog.findChild<QPlainTextEdit*>("text");
    ASSERT_NE(edit, nullptr);
    QPushButton* ok = nullptr;
    // The button is found by its caption, with any mnemonic '&' taken out first.
    for (auto* button : dialog.findChildren<QPushButton*>())
        if (button->text().remove('&') == "OK") ok = button;
    ASSERT_NE(ok, nullptr);
    {
        // Must be in place before the click, which does not return until the message box it opens
        // is answered. The block ends the script before the later click that is to succeed without
        // a question.
        ModalScript script({Press(QMessageBox::Ok)});
        ok->click();
        EXPECT_EQ(script.asked, std::vector<std::string>{"Cannot be blank."});
        EXPECT_TRUE(dialog.isVisible());
        // Rejected is also the result of a dialog that has not finished, so the visibility check
        // above carries the proof.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Inserts 1100 characters, so the tail beyond the limit has to be dropped for the size check
    // to hold.
    edit->insertPlainText(QString(1100, 'x'));
    EXPECT_EQ(edit->toPlainText().size(), CTextEdit::kMaxLength);
    // Replaces the long text altogether; the line break must come back from Text() as a plain \n.
    edit->setPlainText("pipe\nat 2 m");
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Text(), "pipe\nat 2 m");
}

TEST_F(LineViewerDialogs, NoticeWithoutAPictureGoesByItselfWithOneAtAClickItKeeps) {
    {
        CSplashDlg notice;
        // Connected before Start, so the closing signal cannot be missed. The wait runs the event
        // loop, which the notice's timer needs in order to fire.
        QSignalSpy closed(&notice, &CSplashDlg::noticeClosed);
        notice.Start();
        EXPECT_EQ(notice.Interval(), CSplashDlg::kShortMs);
        ASSERT_TRUE(closed.wait(10000));
        EXPECT_TRUE(notice.Closed());
        EXPECT_FALSE(notice.isVisible());
    }
    QPushButton under("under");
    under.show();
    int clicks = 0;
    QObject::connect(&under, &QPushButton::clicked, [&clicks] { ++clicks; });
    CSplashDlg notice(&under);
    QPixmap picture(40, 30);
    picture.fill(Qt::darkBlue);
    // The picture is set before Start, since the tests expect the longer interval and the
    // picture's own size, 40 by 30, right after it.
    notice.SetBitmap(picture);
    QSignalSpy closed(&notice, &CSplashDlg::noticeClosed);
    notice.Start();
    EXPECT_EQ(notice.Interval(), CSplashDlg::kLongMs);
    EXPECT_EQ(notice.size(), QSize(40, 30));
    // Handles pending events once, to show that the notice stays up rather than closing at the
    // first turn of the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.count(), 0);
    // The click closes the notice and goes no further; the next one reaches the button.
    QTest::mouseClick(&under, Qt::LeftButton);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(notice.Closed());
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(&under, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // The second click must not announce the closing again.
    EXPECT_EQ(closed.count(), 1);
}

TEST_F(LineViewerDialogs, ToolbarComboTakesTheButtonsPlaceAndLeavesTheWheelWhenLocked) {
    QToolBar bar;
    QAction* before = bar.addAction("before");
    QAction* replaced = bar.addAction("replaced");
    QAction* after = bar.addAction("after");
    // Created without a parent; once placed, it belongs to the tool bar, which deletes it.
    auto* combo = new CToolbarComboBox;
    ASSERT_TRUE(combo->CreateOnToolBar(&bar, 120, 1203, replaced));
    // Still three actions: the combo stands in for the middle one and is not added beside it.
    ASSERT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(bar.actions()[0], before);
    EXPECT_EQ(bar.widgetForAction(bar.actions()[1]), combo);
    EXPECT_EQ(bar.actions()[2], after);
    EXPECT_EQ(combo->width(), 120);
    EXPECT_EQ(combo->ToolBar(), &bar);
    EXPECT_EQ(combo->ControlId(), 1203);
    // Can live on the stack because the call is refused, so the tool bar never takes it over.
    CToolbarComboBox other;
    EXPECT_FALSE(other.CreateOnToolBar(&bar, 80, 1204, replaced));  // no longer there

    // Filling an empty combo selects its first entry, so the index starts at 0.
    combo->addItems({"1", "2", "3"});
    bar.show();
    const auto wheel = [combo] {
        // An angle of -120 is one notch downwards, which moves an unlocked combo from entry 0 to
        // entry 1. sendEvent delivers it at once, so the index can be checked right after.
        QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &down);
    };
    combo->SetWheelLocked(true);
    wheel();
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->SetWheelLocked(false);
    wheel();
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST_F(LineViewerDialogs, AboutBoxNamesVersionReleaseStageAndBuild) {
    // The four numbers give the version, release, stage and build. In {4, 2, 205, 17} the third
    // shows as "Beta 5" and the last as "(build 17)". A zero stage or build leaves its part out,
    // and version 1 drops the whole "Version" line, so {1, 3, 0, 0} begins with "Release 3".
    struct Case {
        std::array<int, 4> version;
        const char* expected;
    } cases[] = {
        {{4, 2, 205, 17}, "Version 4\nRelease 2 Beta 5 (build 17)\nVQ_Trevan"},
        {{1, 3, 0, 0}, "Release 3\nVQ_Trevan"},
        {{4, 3, 0, 7164}, "Version 4\nRelease 3 (build 7164)\nVQ_Trevan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        CAboutDlg about(SAboutTexts{c.version, "VQ_Trevan", "(C) A & B", "Line viewer."});
        EXPECT_EQ(about.windowTitle(), "About Trevan");
        EXPECT_EQ(about.findChild<QLabel*>("version")->text().toStdString(), c.expected);
        EXPECT_EQ(about.findChild<QLabel*>("legal")->text(), "(C) A & B");
        EXPECT_EQ(about.findChild<QLabel*>("comments")->text(), "Line viewer.");
    }
    // The program's own block: the test program carries the viewer's.
    Orlo::CFileVersionInfo info;
    // A negative result means the version block could not be opened, and the texts read below
    // would have no source.
    ASSERT_GE(info.Open(), 0);
    const auto texts = ReadAboutTexts(info);
    ASSERT_TRUE(texts);
    CAboutDlg about(texts);
    EXPECT_EQ(about.findChild<QLabel*>("version")->text(), "Version 3\nRelease 3\nVQ_Trevan");
    EXPECT_FALSE(about.findChild<QLabel*>("legal")->text().isEmpty());
}

TEST_F(LineViewerDialogs, HeaderWindowShowsLinesAsTheyAreAndPrintsThemWithoutLeadingBlanks) {
    const fs::path header = home_ / "LINE07.HD";
    // The sample mixes an unindented line, a blank one and lines led by spaces or by a tab, so
    // that display and printout can be told apart.
    WriteFileBytes(header,
                   "1234\r\nData Collected with GPR\r\n   NUMBER OF TRACES   = 20\r\n\r\n\t  "
                   "TIMEZERO AT POINT  = 12\r\n");
    CHDFileList window(header.string(), QFont());
    EXPECT_EQ(window.windowTitle(), "GPR Line Properties:LINE07");
    // Text() keeps the bytes of the file, \r\n and indents included, while the edit widget below
    // gives its lines back with \n alone.
    EXPECT_EQ(window.Text(),
              "1234\r\nData Collected with GPR\r\n   NUMBER OF TRACES   = 20\r\n\r\n\t  "
              "TIMEZERO AT POINT  = 12\r\n");
    EXPECT_TRUE(window.findChild<QPlainTextEdit*>("header")->toPlainText().contains("\n   NUMBER OF"));

    // Printed to a PDF file, through the print dialog.
    const fs::path pdf = home_ / "header.pdf";
    // Installed before the click because the print dialog runs inside it. The printer is pointed
    // at the PDF file before the dialog is accepted, so no real printer is involved.
    Orlo::CScopedModalAnswer answer([&pdf](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        ASSERT_NE(print, nullptr);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(QString::fromStdString(pdf.string()));
        print->done(QDialog::Accepted);
    });
    window.findChild<QPushButton*>("print")->click();
    // Printing must leave the window usable again once the click returns.
    EXPECT_TRUE(window.isEnabled());
    ASSERT_TRUE(fs::exists(pdf));
    // The -layout option keeps horizontal positions as blanks, without which comparing indents
    // would mean nothing.
    std::istringstream text(RunCommand("pdftotext -layout '" + pdf.string() + "' -"));
    std::vector<std::string> lines;
    // Lines of blanks and form feeds are dropped, and a form feed ahead of text is cut off, since
    // it would count as an indent.
    for (std::string line; std::getline(text, line);)
        if (line.find_first_not_of(" \f") != std::string::npos)
            lines.push_back(line.substr(line.find_first_not_of('\f')));
    // The path and the four header lines that hold text; the blank header line has been dropped
    // above.
    ASSERT_EQ(lines.size(), 5u) << RunCommand("pdftotext -layout '" + pdf.string() + "' -");
    // Every line starts where the path does.
    const auto indent = [](const std::string& line) { return line.find_first_not_of(' '); };
    EXPECT_NE(lines[0].find("LINE07.HD"), std::string::npos);
    for (const std::string& line : lines) EXPECT_EQ(indent(line), indent(lines[0])) << line;
    // Its indent equals the path's, so the three blanks of the file are gone; the last line has
    // likewise lost its tab and two blanks.
    EXPECT_EQ(lines[3].substr(indent(lines[3]), 16), "NUMBER OF TRACES");
    EXPECT_EQ(lines[4].substr(indent(lines[4]), 8), "TIMEZERO");
}

TEST_F(LineViewerDialogs, HeaderWindowOfAMissingFileSaysSoAndStaysEmpty) {
    // The script must exist before the window, because the message appears while the constructor
    // runs.
    ModalScript script({Press(QMessageBox::Ok)});
    CHDFileList window((home_ / "NONE.HD").string(), QFont());
    EXPECT_EQ(script.asked, std::vector<std::string>{"Unable to open HD File."});
    EXPECT_TRUE(window.Text().isEmpty());
    // The window counts as open from its construction, even before it is shown and with no file
    // read, until it is accepted.
    EXPECT_TRUE(window.IsOpen());
    window.show();
    window.accept();
    EXPECT_FALSE(window.IsOpen());
}

/// Every entry below a folder, links as links, with the bytes of each file.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    // The iterator does not descend into linked folders unless told to.
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        // Links are tested first because is_regular_file follows a link and would answer for its
        // target.
        if (e.is_symlink())
            entries[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            entries[name] = ReadFileBytes(e.path());
        else
            entries[name] = "<folder>";
    }
    return entries;
}

// Recovery asks how many copies of the program run: this one alone, whatever else runs on the machine,
// and another "VQ_Trevan" does run meanwhile.
class Recovery : public LineViewerDialogs {
protected:
    void SetUp() override {
        // Gives the archives a folder outside the work folders, since recovery refuses to save
        // among those.
        fs::create_directories(home_ / "out");
        ASSERT_TRUE(other_.Started());
    }

    /// A work folder as a program that died left it: a database, a manifest, a line; its lock free.
    static fs::path Plant(bool withManifest = true) {
        Orlo::CWorkFolder folder = Orlo::CWorkFolder::Make(Orlo::QRB::BaseDir().filename());
        const fs::path path = folder.Path();
        WriteFileBytes(path / "INTERP.SDB", "database");
        // The manifest is what makes a folder count as a project; without it recovery neither
        // offers nor deletes the folder.
        if (withManifest) WriteFileBytes(path / "manifest", "manifest");
        fs::create_directories(path / "set1");
        WriteFileBytes(path / "set1" / "LINE01.HD", "header");
        // Frees the lock but leaves the folder on disk. With the lock still held, recovery would
        // take the folder for a live program's and pass it by.
        folder.Release();
        return path;
    }

    /// Runs the recovery, pressing `choice` ("recover", "delete", "later") in the recovery dialog and
    /// answering the other dialogs from `script`.
    bool Recover(const char* choice, ModalScript& script, std::string* first = nullptr) {
        // Takes the script's handler before installing its own, so a ModalScript must already be
        // alive. Looking it up inside the new handler would find that handler itself.
        const Orlo::ModalAnswer others = Orlo::CScopedModalAnswer::Current();
        Orlo::CScopedModalAnswer scope([&](QDialog& dialog) {
            // The recovery dialog is known by its type and its button by object name, so the
            // script lists just the file dialogs and message boxes.
            if (auto* recover = qobject_cast<DlgRecover*>(&dialog)) {
                ++recoverShown_;
                recover->findChild<QPushButton*>(choice)->click();
            } else {
                others(dialog);
            }
        });
        (void)script;
        // `first` receives the path of the first archive saved. The result is true even when
        // nothing is left to offer, and false when the base folder does not exist.
        return RecoverTemporaryProjects(nullptr, Orlo::QRB::BaseDir(), "VQ_Trevan", first);
    }

    int recoverShown_ = 0;
    Testing::CRunningCopy other_{home_.path()};
    // Fixes the process count at 1, although other_ is a second running copy.
    Orlo::CScopedProcessCount alone_{1};
};

TEST_F(Recovery, AskMeLaterChangesNothing) {
    Plant();
    Plant();
    // Names and contents are both recorded, so a changed file would show as surely as a missing
    // one.
    const auto before = Snapshot(Orlo::QRB::BaseDir());
    ModalScript script;
    EXPECT_TRUE(Recover("later", script));
    // Two folders were planted, yet the dialog appears once for both.
    EXPECT_EQ(recoverShown_, 1);
    EXPECT_TRUE(script.asked.empty());
    EXPECT_EQ(Snapshot(Orlo::QRB::BaseDir()), before);
    // And the question comes again at the next start.
    EXPECT_TRUE(Recover("later", script));
    EXPECT_EQ(recoverShown_, 2);
}

// Each folder is packed into the file the user names; a link inside is neither followed nor packed, and
// what it points to stays; the folder goes once its archive is whole.
TEST_F(Recovery, FoldersArePackedIntoWholeProjectFilesWithoutFollowingLinks) {
    const fs::path first = Plant();
    WriteFileBytes(home_ / "secret.txt", "not for the archive");
    fs::create_directories(home_ / "outside_dir");
    WriteFileBytes(home_ / "outside_dir" / "inner.txt", "keep me too");
    fs::create_symlink(home_ / "secret.txt", first / "link_to_file");
    fs::create_directory_symlink(home_ / "outside_dir", first / "link_to_dir");
    const fs::path second = Plant();
    const fs::path held = Plant();
    // `live` holds the folder's lock until the test ends, so it has to outlive the call to
    // Recover.
    Orlo::CWorkFolder live = Orlo::CWorkFolder::Adopt(held);  // a live program's folder
    ASSERT_TRUE(live);
    const fs::path base = Orlo::QRB::BaseDir();
    // Name order decides which folder comes first.
    const bool firstFirst = first.filename() < second.filename();

    // The second folder: first a name among the work folders (refused), then an existing file (No:
    // the next number is offered), then a fresh name.
    ModalScript script({SaveTo(home_ / "out" / "one"), SaveTo(base / "inside"), Press(QMessageBox::Ok),
                        SaveTo(home_ / "out" / "one.qrb"), Press(QMessageBox::No),
                        SaveTo(home_ / "out" / "two")});
    std::string saved;
    EXPECT_TRUE(Recover("recover", script, &saved));
    // Together these two checks show that the scripted answers were used up and that no further
    // dialog came.
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(recoverShown_, 1);
    // Entry 0 is the first folder's file dialog. The second folder accounts for the rest: a
    // refused place and its message, then an existing file and the overwrite question, then the
    // name that is taken.
    ASSERT_EQ(script.asked.size(), 6u);
    EXPECT_EQ(script.asked[3], "<file dialog>");
    EXPECT_EQ(script.asked[4], "File exists.\nOverwrite " + (home_ / "out" / "one.qrb").string() + "?");
    // No is the default, so pressing Enter by habit does not overwrite an archive.
    EXPECT_EQ(script.defaults[4], QMessageBox::No);
    EXPECT_EQ(fs::path(script.offered.toStdString()).stem(), "Project3");
    EXPECT_EQ(script.suffix, "qrb");
    // The name was given as "one" and the suffix was added. It is the first archive that is
    // reported, not the last.
    EXPECT_EQ(saved, (home_ / "out" / "one.qrb").string());

    const fs::path withLinks = home_ / "out" / (firstFirst ? "one.qrb" : "two.qrb");
    for (const fs::path& archive : {home_ / "out" / "one.qrb", home_ / "out" / "two.qrb"}) {
        ASSERT_TRUE(fs::exists(archive)) << archive;
        // rfind with position 0 tests whether the output begins with "No errors"; unzip -t reads
        // each member and checks its checksum.
        EXPECT_EQ(RunCommand("unzip -tq '" + archive.string() + "'").rfind("No errors", 0), 0u) << archive;
        const std::string listing = RunCommand("unzip -Z1 '" + archive.string() + "'");
        EXPECT_NE(listing.find("INTERP.SDB"), std::string::npos) << listing;
        EXPECT_NE(listing.find("set1/LINE01.HD"), std::string::npos) << listing;
        EXPECT_EQ(listing.find(Orlo::CWorkFolder::kLockFile), std::string::npos) << listing;
        // The shared prefix covers the file link and the folder link; inner.txt would appear if
        // the folder link had been followed.
        EXPECT_EQ(listing.find("link_to"), std::string::npos) << listing;
        EXPECT_EQ(listing.find("inner.txt"), std::string::npos) << listing;
    }
    // Searches the unpacked contents, so the linked file's text would be found under whatever name
    // it had been packed. grep -c prints 0 but exits with 1 when nothing matches, hence the `||
    // true`.
    EXPECT_EQ(RunCommand("unzip -p '" + withLinks.string() + "' | grep -c 'not for the archive' || true"),
              "0\n");
    // symlink_status looks at the path itself and does not follow it, so even a dangling link left
    // there would count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(first)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(second)));
    EXPECT_FALSE(fs::exists(base / "inside.qrb"));
    // Removing the first folder had to delete the links in it and not what they point to.
    EXPECT_EQ(ReadFileBytes(home_ / "secret.txt"), "not for the archive");
    EXPECT_EQ(ReadFileBytes(home_ / "outside_dir" / "inner.txt"), "keep me too");
    EXPECT_TRUE(fs::exists(held / "INTERP.SDB"));
}

// Delete removes every left-behind project folder, asked once; a live program's folder and a folder that
// holds no project stay.
TEST_F(Recovery, DeleteRemovesLeftBehindProjectsOnly) {
    const fs::path a = Plant();
    const fs::path b = Plant();
    // Has a database but no manifest, so it stands for a folder that is not a project.
    const fs::path noManifest = Plant(false);
    const fs::path held = Plant();
    Orlo::CWorkFolder live = Orlo::CWorkFolder::Adopt(held);
    ASSERT_TRUE(live);
    ModalScript script;
    EXPECT_TRUE(Recover("delete", script));
    EXPECT_EQ(recoverShown_, 1);
    EXPECT_TRUE(script.asked.empty());
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(b));
    EXPECT_TRUE(fs::exists(noManifest / "INTERP.SDB"));
    EXPECT_TRUE(fs::exists(held / "INTERP.SDB"));
    // Nothing left to offer: no question.
    EXPECT_TRUE(Recover("delete", script));
    // The folder without a manifest and the held one are still there, but neither brings the
    // dialog up again.
    EXPECT_EQ(recoverShown_, 1);
    // No folder of work folders at all: nothing is asked either.
    fs::remove_all(Orlo::QRB::BaseDir());
    // False here, against true just above, tells a missing base folder from one with nothing to
    // recover.
    EXPECT_FALSE(Recover("delete", script));
    EXPECT_EQ(recoverShown_, 1);
}

}  // namespace
}  // namespace Trevan
