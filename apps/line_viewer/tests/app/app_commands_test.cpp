// The application's commands in the main window: applying the project's changes (Ctrl+S), opening,
// closing and exporting all lines, and the user's guide.

#include "apps/line_viewer/app/app_commands.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/dialogs/edit_interp.h"
#include "apps/line_viewer/frame/interp_combo.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/tests/database_rows.h"
#include "apps/line_viewer/tests/lineset_project.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "dialogs/dialogs/contact_dlg.h"
#include "dialogs/dialogs/help_err_dlg.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/files/i_launch_manager.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::CancelDialog;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::SaveTo;
using Orlo::Testing::WriteFileBytes;
using Trevan::Testing::Rows;

// Each test builds a small lineset project in a private home and runs the real application and
// main window on it. Commands go through the frame's command table or the keyboard, and results
// are read back from the windows, the project's database and the files on disk.
class AppCommands : public Orlo::Testing::ApplicationTest {
protected:
    // Returns the work folder, in which the tests expect the lines' files under linesets/set1 and
    // the database as interp.sdb.
    fs::path Project(const std::vector<std::string>& lines) {
        return Testing::WriteLinesetProject(home_.path(), lines);
    }
    QStringList Options(const fs::path& work, const std::vector<std::string>& lines) const {
        return Testing::LinesetArguments(home_.path(), work, lines);
    }
    static bool Enabled(CMainFrame& frame, int id) { return frame.Commands().State(id).enabled; }
    static std::vector<CGprTrevan*> Views(CMainFrame& frame) {
        std::vector<CGprTrevan*> views;
        for (CChildFrame* child : frame.ChildFrames())
            if (auto* view = qobject_cast<CGprTrevan*>(child->View())) views.push_back(view);
        return views;
    }
    /// Makes an interpretation through the active line's selector ("<NEW>" and its dialog).
    static void NewInterpretation(CMainFrame& frame, const char* name) {
        // The answer must be in place before the selector is used: the dialog runs modally inside
        // OnInterpretationChosen, so the test gets no turn until the handler has accepted it.
        Orlo::CScopedModalAnswer answer{[name](QDialog& dialog) {
            auto* edit = dynamic_cast<CEditInterp*>(&dialog);
            ASSERT_NE(edit, nullptr);
            edit->NameEdit()->setText(name);
            dialog.accept();
        }};
        // Entry 1 of the selector is "<NEW>", which brings up the dialog answered above.
        OnInterpretationChosen(frame.ActiveLineView(), 1);
    }
    static std::set<std::string> Names(const fs::path& folder) {
        std::set<std::string> names;
        // A directory iterator throws on a folder that does not exist, so a missing folder counts
        // as empty. The set also removes the unspecified order in which entries are listed.
        if (fs::exists(folder))
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                names.insert(entry.path().filename().string());
        return names;
    }

    Orlo::Testing::PrivateHome home_;
};

// Runs the same edit twice, first with a working database and then with one whose settings table
// is gone. The menu state, the project's modified mark and the views' own marks must agree after
// each save.
TEST_F(AppCommands, CtrlSWritesTheEditsAndMarksEveryLineSavedUnlessTheWriteFails) {
    const fs::path work = Project({"A", "B"});
    for (const bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "the write fails" : "the write succeeds");
        // The first round leaves a "fresh" row behind, which would break the second round's check
        // that the row is not there before saving.
        fs::remove(work / "interp.sdb");
        // The answer is prepared in both rounds, but only the failing write may use it; the count
        // of asked dialogs below tells the two apart.
        ModalScript script({Press(QMessageBox::Ok)});
        CVadro_ViewApp app;
        CMainFrame frame(app);
        frame.show();
        ASSERT_TRUE(app.InitInstance(Options(work, {"A", "B"})));
        ASSERT_EQ(Views(frame).size(), 2u);
        // Up and settled: nothing changed yet.
        frame.activateWindow();
        // Qt delivers shortcuts only to the active window, so the test waits for activation here
        // and again before the key press.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        QCoreApplication::processEvents();
        EXPECT_FALSE(Enabled(frame, kIdApplyProjectChanges));

        // A new interpretation in the active line's window is a change of the project.
        NewInterpretation(frame, "fresh");
        EXPECT_TRUE(Enabled(frame, kIdApplyProjectChanges));
        // Until the changes are applied, the new interpretation exists in memory only.
        EXPECT_EQ(Rows(work / "interp.sdb", "interpretation", "fresh"), 0);
        if (writeFails) {
            // The settings table goes behind the program's back: its write fails.
            Orlo::DB::CDatabase other(work / "interp.sdb", Orlo::DB::DB_OPEN_READ);
            other.Exec("DROP TABLE settings;");
            // Closed before the save, so this second connection cannot hold a lock on the database
            // and make the write fail for another reason.
            other.Close();
        }

        // The interpretation dialog may have taken the activation, and without it Ctrl+S would not
        // reach the frame.
        frame.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);

        // A failed write is shown, and nothing is taken for saved.
        EXPECT_EQ(script.asked.size(), writeFails ? 1u : 0u);
        EXPECT_EQ(app.ProjectList().modified, writeFails);
        EXPECT_EQ(Enabled(frame, kIdApplyProjectChanges), writeFails);
        // One unsaved view is enough to set this. After a good write it therefore requires every
        // view to be clean, and after a failed one it requires at least one view still marked.
        bool unsaved = false;
        for (CGprTrevan* view : Views(frame)) unsaved = unsaved || view->HasUnsavedChanges();
        EXPECT_EQ(unsaved, writeFails);
        if (!writeFails) {
            EXPECT_EQ(Rows(work / "interp.sdb", "interpretation", "fresh"), 1);
        }
    }
}

// The save request comes through OnParentSaving instead of the keyboard. It must return 1, write
// the row and show no dialog.
TEST_F(AppCommands, ASaveRequestWritesAnEditMadeInALineWindow) {
    const fs::path work = Project({"A"});
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
    NewInterpretation(frame, "fresh");
    EXPECT_EQ(frame.OnParentSaving(), 1);
    EXPECT_EQ(Rows(work / "interp.sdb", "interpretation", "fresh"), 1);
    EXPECT_TRUE(script.asked.empty());
}

// Only B is open at the start, so the test can tell a line that was already open from those the
// command adds.
TEST_F(AppCommands, OpenAllOpensEachClosedLineOnceAndCloseAllClosesThemAll) {
    const fs::path work = Project({"A", "B", "C"});
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {"B"})));
    ASSERT_EQ(app.GetAllDocuments().size(), 1u);
    ASSERT_TRUE(Enabled(frame, kIdOpenAllLines));

    frame.Commands().Execute(kIdOpenAllLines);
    std::vector<std::string> open;
    for (CVadro_ViewDoc* document : app.GetAllDocuments())
        open.push_back(fs::path(document->GetPathName()).filename().string());
    // B keeps its place as the first document, and the closed lines follow in project order.
    EXPECT_EQ(open, (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(frame.ChildFrames().size(), 3u);
    // The project's first line is the one in front, and the list shows it.
    ASSERT_NE(frame.MdiArea()->activeSubWindow(), nullptr);
    // Document 1 is A, the project's first line, although B was opened before it. The cast to a
    // reference throws if the window holds another kind of view.
    EXPECT_EQ(frame.ActiveLineView(),
              &dynamic_cast<CGprTrevan&>(*frame.ChildFrameOf(app.GetAllDocuments()[1])->View()));
    EXPECT_EQ(app.LineModel().Selection(), 0);
    // Again: nothing more opens.
    frame.Commands().Execute(kIdOpenAllLines);
    EXPECT_EQ(app.GetAllDocuments().size(), 3u);

    EXPECT_TRUE(Enabled(frame, kIdCloseAllLines));
    frame.Commands().Execute(kIdCloseAllLines);
    EXPECT_TRUE(frame.ChildFrames().empty());
    EXPECT_TRUE(app.GetAllDocuments().empty());
    // Each closed window kept its line's settings.
    for (const char* line : {"A", "B", "C"})
        EXPECT_TRUE(fs::exists(work / "linesets" / "set1" / (std::string(line) + ".ini"))) << line;
    EXPECT_TRUE(script.asked.empty());
}

// Checks two separate states: no project at all before InitInstance, then a project without lines.
// Closing all lines stays enabled even with no window open.
TEST_F(AppCommands, OpenAllAndExportAllNeedAProjectWithLines) {
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    for (const int id : {kIdOpenAllLines, kIdExportAllLines}) EXPECT_FALSE(Enabled(frame, id)) << id;
    ASSERT_TRUE(app.InitInstance(Options(Project({}), {})));
    for (const int id : {kIdOpenAllLines, kIdExportAllLines}) EXPECT_FALSE(Enabled(frame, id)) << id;
    EXPECT_TRUE(Enabled(frame, kIdCloseAllLines));
}

TEST_F(AppCommands, ExportAllCopiesEveryLineAndTheLogAskingOnceBeforeReplacing) {
    const fs::path work = Project({"A", "B"});
    WriteFileBytes(work / "exceptions.log", "logged\n");
    // The expected export is taken from the line folder before the application runs, so files it
    // might add there later are not expected in the copy.
    std::set<std::string> everything{"exceptions.log"};
    for (const std::string& name : Names(work / "linesets" / "set1")) everything.insert(name);
    // The log and at least two files for each of the two lines make 1 + 2 * 2 = 5; fewer would
    // mean the comparison below proves little.
    ASSERT_GE(everything.size(), 5u);

    const fs::path out = home_ / "out";
    // NoButton means that no overwrite question may come up, so such a case scripts one dialog and
    // the others two.
    const struct {
        const char* name;
        bool stale;                             // the folder holds an old B.DT1
        bool cancelFolder;                      // the folder choice is cancelled
        QMessageBox::StandardButton overwrite;  // the answer to the overwrite question
        bool copied;
    } cases[] = {
        {"an empty folder", false, false, QMessageBox::NoButton, true},
        {"the folder choice cancelled", false, true, QMessageBox::NoButton, false},
        {"an old line kept", true, false, QMessageBox::No, false},
        {"an old line replaced", true, false, QMessageBox::Yes, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies left by an earlier case would bring up the overwrite question where none is
        // expected.
        fs::remove_all(out);
        fs::create_directories(out);
        // Only B clashes. When the replacement is refused, A must not be copied either, so the
        // folder ends up holding just the old B.DT1.
        if (c.stale) WriteFileBytes(out / "B.DT1", "old");
        // Answers are used in the order the dialogs appear: the folder choice, then the overwrite
        // question.
        std::deque<Orlo::Testing::SAnswer> answers{c.cancelFolder ? CancelDialog() : SaveTo(out)};
        if (c.overwrite != QMessageBox::NoButton) answers.push_back(Press(c.overwrite));
        ModalScript script(answers);
        CVadro_ViewApp app;
        CMainFrame frame(app);
        // No line is opened, which shows that the export works from the project's list and not
        // from the open windows.
        ASSERT_TRUE(app.InitInstance(Options(work, {})));
        ASSERT_TRUE(Enabled(frame, kIdExportAllLines));

        frame.Commands().Execute(kIdExportAllLines);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0);
        // One question covers the whole export: with an old B.DT1 exactly two dialogs appear,
        // however many files are copied.
        EXPECT_EQ(script.asked.size(), answers.size());
        if (c.overwrite != QMessageBox::NoButton) {
            // Stops the test here if the question never came, because entry 1 is read next; entry
            // 0 belongs to the folder choice.
            ASSERT_EQ(script.defaults.size(), 2u);
            // No is the default button, so pressing Enter without reading keeps the existing
            // lines.
            EXPECT_EQ(script.defaults[1], QMessageBox::No);
            EXPECT_EQ(script.asked[1], "GPR lines with the same name already exist in the folder:\n" +
                                           out.string() + ".\n\nOverwrite existing lines?");
        }
        if (c.copied) {
            EXPECT_EQ(Names(out), everything);
            EXPECT_EQ(ReadFileBytes(out / "B.DT1"), ReadFileBytes(work / "linesets" / "set1" / "B.DT1"));
            EXPECT_EQ(ReadFileBytes(out / "exceptions.log"), "logged\n");
        } else {
            EXPECT_EQ(Names(out), c.stale ? std::set<std::string>{"B.DT1"} : std::set<std::string>{});
            if (c.stale) {
                EXPECT_EQ(ReadFileBytes(out / "B.DT1"), "old");
            }
        }
    }
}

/// Records the files it is asked to open and answers as told.
class FakeLauncher : public Orlo::ILaunchManager {
public:
    explicit FakeLauncher(bool opens) : opens_(opens) {}
    bool LaunchAssociatedApp(const std::string& file) override {
        // Recorded before answering, so a refused file shows up in the list too.
        opened.push_back(file);
        return opens_;
    }
    // The remaining calls only complete the interface and give fixed answers.
    bool RegisterApp(Orlo::IProjectObserver* /*observer*/, const std::string& /*name*/) override {
        return false;
    }
    bool CloseAll() override { return true; }
    bool SaveAll() override { return true; }
    bool SwitchToWindow(const std::string& /*name*/) override { return false; }

    std::vector<std::string> opened;

private:
    bool opens_;
};

TEST_F(AppCommands, HelpOpensTheGuideOrSaysWhyItCannot) {
    const fs::path manual = home_ / "MANUAL" / "Trevan Manual.pdf";
    // The system's reason, in the user's language.
    const std::string missing = std::strerror(ENOENT);
    // The last reason points into the string `missing`, which therefore has to outlive this table.
    const struct {
        const char* name;
        bool installed;
        bool opens;
        const char* reason;  // the start of the error shown; none when the guide opens
    } cases[] = {
        {"the guide opens", true, true, nullptr},
        {"no program opens it", true, false, "No program is associated with PDF files."},
        {"the guide is missing", false, true, missing.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the guide installed by the previous case; otherwise the last case would find it.
        fs::remove_all(manual.parent_path());
        if (c.installed) {
            fs::create_directories(manual.parent_path());
            WriteFileBytes(manual, "%PDF-1.4\n");
        }
        CVadro_ViewApp app;
        // The test keeps its own share of the launcher, so it can read the recorded files after
        // the command has run.
        auto launcher = std::make_shared<FakeLauncher>(c.opens);
        app.Services().launcher = launcher;
        app.Services().manual = manual;
        CMainFrame frame(app);
        EXPECT_TRUE(Enabled(frame, kIdHelpTopics));
        std::vector<std::string> errors;
        {
            // Every dialog is accepted so that the command can return, but only the help error box
            // adds its text to the list.
            Orlo::CScopedModalAnswer answer{[&errors](QDialog& dialog) {
                if (auto* box = dynamic_cast<Orlo::CHelpErrDlg*>(&dialog))
                    errors.push_back(box->ErrorLabel()->text().toStdString());
                dialog.accept();
            }};
            frame.Commands().Execute(kIdHelpTopics);
        }
        // A missing guide is noticed before the launcher is asked: the last case would let it
        // open, yet nothing may be recorded.
        EXPECT_EQ(launcher->opened,
                  c.installed ? std::vector<std::string>{manual.string()} : std::vector<std::string>{});
        if (!c.reason) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        // The reason and the guide's full path stand on separate lines, as in "No program is
        // associated with PDF files." followed by "Help File is" and the path.
        EXPECT_EQ(errors[0], std::string(c.reason) + "\nHelp File is " + manual.string());
    }
}

TEST_F(AppCommands, ContactInformationShowsTheMakersContacts) {
    CVadro_ViewApp app;
    CMainFrame frame(app);
    int shown = 0;
    {
        Orlo::CScopedModalAnswer answer{[&shown](QDialog& dialog) {
            // The comparison adds 1 for a contact dialog and 0 for any other, so the final count
            // of 1 means it was shown exactly once.
            shown += dynamic_cast<Orlo::CContactDlg*>(&dialog) != nullptr;
            dialog.accept();
        }};
        EXPECT_TRUE(Enabled(frame, kIdContactInformation));
        frame.Commands().Execute(kIdContactInformation);
    }
    EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace Trevan
