/*
 * Runs the viewer's main window against projects written to a private home folder and checks what
 * a user or another process would notice. A typical test writes a project, builds the application
 * object and then the frame on it, and lets InitInstance open the project. It then drives the
 * frame through commands, drops, a close or messages on its channel, and reads back windows,
 * documents, database rows and settings files. Dialogs are answered by a script or handler that
 * has to exist before the step that may raise one. One test starts the real program as a process
 * of its own instead.
 */
#include "apps/line_viewer/frame/main_frame.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/dialogs/dlg_recover.h"
#include "apps/line_viewer/dialogs/hd_file_list.h"
#include "apps/line_viewer/frame/mod_tool_bar.h"
#include "apps/line_viewer/tests/database_rows.h"
#include "apps/line_viewer/tests/lineset_project.h"
#include "apps/line_viewer/tests/running_copy.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "container/qrb.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "dialogs/run/win_launch_manager.h"
#include "platform/ipc/message_channel.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/files/work_folder.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Ipc::ChannelMessage;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;
using Trevan::Testing::Rows;

/// The toolbars and menus as text: a bar's buttons by command, "|" a separator, "[id width]" a list; a
/// menu's items indented under it, "-" a separator, a command with its id; and the keys of the commands.
std::string Layout(CMainFrame& frame, bool withLine, bool withKeys = false) {
    // The commands and list widths are read from the live widgets, so the text changes with a
    // reordered button, a different id or a resized list. Such a change shows up as a difference
    // from the stored layout.
    std::ostringstream out;
    for (int b = 0; b < CMainFrame::kToolBarCount; ++b) {
        const QToolBar* bar = frame.ToolBar(static_cast<CMainFrame::EToolBar>(b));
        out << "toolbar " << bar->windowTitle().toStdString() << ":";
        for (QAction* action : bar->actions()) {
            if (action->isSeparator()) {
                out << " |";
            } else if (QWidget* widget = bar->widgetForAction(action); qobject_cast<QComboBox*>(widget)) {
                out << " [" << action->data().toInt() << " " << widget->width() << "]";
            } else {
                out << " " << action->data().toInt();
            }
        }
        out << "\n";
    }
    // A lambda can't name itself, so it gets itself as the last argument and passes that on for
    // each submenu. Depth sets the indent at two spaces a level: an entry directly in a top menu
    // has two, one in its submenu four.
    const auto menu = [&out](const QMenu& m, int depth, auto& self) -> void {
        for (QAction* action : m.actions()) {
            out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
            if (action->isSeparator()) {
                out << "-\n";
            } else if (action->menu()) {
                out << action->text().toStdString() << "\n";
                self(*action->menu(), depth + 1, self);
            } else {
                out << action->text().toStdString() << " (" << action->data().toInt() << ")\n";
            }
        }
    };
    // The withLine flag picks which of the frame's two menu sets is written, not what is on the
    // menu bar at the moment. Both sets can therefore be compared whether or not a line is open.
    for (const QMenu* top : frame.Menus(withLine)) {
        out << top->title().toStdString() << "\n";
        menu(*top, 1, menu);
    }
    // The keys, whichever menu shows.
    for (const int id : frame.Commands().Commands()) {
        const QList<QKeySequence> keys = frame.Commands().Find(id)->shortcuts();
        // Without withKeys the loop ends at the first command, so the text stops after the menus.
        // Commands that have no shortcut are left out rather than written as an empty row.
        if (!withKeys) break;
        if (keys.isEmpty()) continue;
        out << "keys " << id << ":";
        for (const QKeySequence& key : keys)
            out << " " << key.toString(QKeySequence::PortableText).toStdString();
        out << "\n";
    }
    return out.str();
}

// Gives each test a home folder and a runtime folder of its own, together with helpers that write
// a project, build the matching arguments and talk to the frame as another process would.
class MainFrame : public Orlo::Testing::ApplicationTest {
protected:
    // The environment variable is already set when this body runs, because members are built
    // first. The folder it names is made here, before a test body can build a frame.
    MainFrame() { fs::create_directories(home_ / "run"); }

    fs::path Project(const std::vector<std::string>& lines) {
        return Testing::WriteLinesetProject(home_.path(), lines);
    }
    QStringList Options(const fs::path& work, const std::vector<std::string>& lines) const {
        return Testing::LinesetArguments(home_.path(), work, lines);
    }
    /// Sends one request on the frame's channel and waits for its answer.
    ChannelMessage Ask(const CMainFrame& frame, const ChannelMessage& request) {
        // The frame under test lives in this same process, so the wait has to keep the event loop
        // running; a plain blocking read would stop the frame from answering. If there is no
        // connection, or no answer within 20 seconds, the check fails and an empty message comes
        // back, so that the caller's own comparisons still run.
        auto connection = Orlo::Ipc::CChannelConnection::Connect(frame.ChannelPath());
        EXPECT_NE(connection, nullptr);
        if (!connection) return {};
        std::optional<ChannelMessage> answer;
        // The handler is set before the request goes out, so an answer can't arrive while nobody
        // listens.
        connection->OnMessage([&](const ChannelMessage& m) { answer = m; });
        EXPECT_TRUE(connection->Send(request));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        return answer.value_or(ChannelMessage{});
    }
    static ChannelMessage Request(const char* name) { return {name, 4242, 0, 0, {}}; }

    // The order of these two members matters: the runtime folder's path is built from the home
    // folder, so that one has to be constructed first and destroyed last.
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv runtime_{"XDG_RUNTIME_DIR", home_ / "run"};
};

// Collects the layout in three states (no project, a project without a line, a project with a
// line) and compares the joined text with a stored file. Between these states it checks directly
// the positions and the toggling that the stored text alone would not explain.
TEST_F(MainFrame, ToolbarsAndMenusAsTheProgramHasThem) {
    const fs::path work = Project({"A"});
    std::string layout;
    {
        // The script holds no presses, and the check at the end that nothing was asked proves that
        // none of these steps raised a dialog.
        ModalScript script;
        CVadro_ViewApp app;
        CMainFrame frame(app);
        frame.show();
        // Without a project the Interpretation toolbar's entry is the fourth of "&View".
        layout += "== no project\n" + Layout(frame, false);
        // Both menu sets are kept as they are before a project opens. They are compared again
        // after the project is marked closed, which would reveal a leftover or doubled entry.
        const std::string withoutProject = Layout(frame, false) + Layout(frame, true);
        const std::vector<QMenu*>& plain = frame.Menus(false);
        // The sizes are asserted before the indexed reads, since a shorter list would otherwise be
        // read past its end.
        ASSERT_EQ(plain.size(), 4u);
        ASSERT_EQ(plain[1]->actions().size(), 4);
        EXPECT_EQ(plain[1]->actions()[3]->text(), "Interpretation Toolbar");

        ASSERT_TRUE(app.InitInstance(Options(work, {})));
        layout += "== project, no line\n" + Layout(frame, false);
        // With a project "&Interpretation" follows "&View" in both menus.
        for (const bool withLine : {false, true}) {
            const std::vector<QMenu*>& menus = frame.Menus(withLine);
            const auto view = std::find_if(menus.begin(), menus.end(),
                                           [](const QMenu* m) { return m->title() == "&View"; });
            ASSERT_NE(view, menus.end());
            // If "&View" were the last menu, the next position would be the end of the list and
            // could not be read, so this stops the test first.
            ASSERT_NE(view + 1, menus.end());
            EXPECT_EQ((*(view + 1))->title(), "&Interpretation");
        }
        ASSERT_TRUE(app.OpenDocumentFile((work / "linesets" / "set1" / "A").string()));
        // This state alone includes the keys, which are the same whichever menu set is shown and
        // so need to be in the stored text just once.
        layout += "== project, line\n" + Layout(frame, true, true);
        // The project's menus go again with it, and both menus are as they were before it.
        app.ProjectList().open = false;
        // Changing the flag does not touch the menus by itself; this call brings them in line with
        // it. Going to closed and back to open covers both removing and inserting the project's
        // menus.
        frame.UpdateInterpretationMenus();
        EXPECT_EQ(Layout(frame, false) + Layout(frame, true), withoutProject);
        app.ProjectList().open = true;
        frame.UpdateInterpretationMenus();
        // The menu bar shows the line windows' menus while one is open.
        EXPECT_EQ(frame.menuBar()->actions().size(), static_cast<qsizetype>(frame.Menus(true).size()));

        // The line and interpretation lists ignore the wheel; the gain list does not lock it.
        QComboBox* lines = frame.Combo(kIdComboProjectLine);
        // With one entry a wheel step could not change the choice and the check below would prove
        // nothing. The project has one line, and the placeholder makes the second entry.
        ASSERT_GE(lines->count(), 2);
        lines->setCurrentIndex(0);
        // A delta of -120 is one notch downwards, which would move an ordinary combo box from
        // entry 0 to entry 1.
        QWheelEvent wheel(QPointF(5, 5), lines->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lines, &wheel);
        EXPECT_EQ(lines->currentIndex(), 0);
        EXPECT_TRUE(script.asked.empty());
    }
    // By now the frame and the application are gone, as their scope has ended. On a mismatch the
    // whole new layout is printed, ready to be compared with the file.
    const std::string golden = ReadFileBytes(Orlo::Testing::TestData() / "main_frame_layout.txt");
    EXPECT_EQ(layout, golden) << layout;
}

// A quit request has to finish all its work before the answer: the database is written, the
// windows are closed and their places are stored. Everything after the answer is therefore checked
// at once, without further waiting.
TEST_F(MainFrame, QuitWritesTheEditsClosesEveryLineAndAnswersDone) {
    const fs::path work = Project({"A", "B"});
    ModalScript script;
    CVadro_ViewApp app;
    // Taken before the project opens, because the last check expects the process to be back in
    // this folder once the quit is done.
    const fs::path programFolder = app.GetDataFolder();
    // The tests that send requests through Ask pass this second argument; those that work on the
    // frame directly leave it out.
    CMainFrame frame(app, "trevan_under_test");
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {"A", "B"})));
    ASSERT_EQ(frame.ChildFrames().size(), 2u);
    // Writes one collection that can be recognised by its name. Finding exactly one such row in
    // the work folder's database later shows that the quit stored the edit.
    Orlo::DB::CDBCollection(*app.GetInterpDatabase(), 1, "edited", Orlo::COLLECTION_LINESET).Write();
    // The changed mark is set by hand, since the row was written straight to the database and not
    // through an editing command.
    app.ProjectList().modified = true;

    const ChannelMessage answer = Ask(frame, Request(Orlo::Ipc::kParentQuitting));
    EXPECT_EQ(answer.msg, Orlo::Ipc::kQuitResponse);
    EXPECT_EQ(answer.lparam, 1);
    // The answer carries the process id of the viewer, which here is the test's own, as the frame
    // runs inside it.
    EXPECT_EQ(answer.wparam, ::getpid());
    EXPECT_TRUE(frame.ChildFrames().empty());
    EXPECT_TRUE(app.GetAllDocuments().empty());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_EQ(Rows(work / "interp.sdb", "collection", "edited"), 1);
    // Each line window's place is in its line's settings file, the main window's in the program's.
    for (const char* line : {"A", "B"})
        EXPECT_NE(
            ReadFileBytes(work / "linesets" / "set1" / (std::string(line) + ".ini")).find("Window Position="),
            std::string::npos);
    // Window places are kept in two kinds of file, so both are read: the one beside each line
    // above, and the program's own here.
    EXPECT_NE(ReadFileBytes(app.GetIniPath()).find("Window Position="), std::string::npos);
    EXPECT_EQ(fs::current_path(), programFolder);
    EXPECT_TRUE(script.asked.empty());
}

// Each case sets the changed mark and whether the write can succeed, then looks at the number in
// the answer: 1 for done, 0 for refused. An unchanged project also answers 1, although there is
// nothing to write.
TEST_F(MainFrame, SaveAndQuitAnswerDoneOnlyAfterAGoodWrite) {
    const fs::path work = Project({"A"});
    const struct {
        const char* name;
        const char* request;
        bool modified;
        bool writeFails;
        std::int64_t answer;
    } cases[] = {
        {"save, nothing changed", Orlo::Ipc::kParentSaving, false, false, 1},
        {"save, changed", Orlo::Ipc::kParentSaving, true, false, 1},
        {"save, the write fails", Orlo::Ipc::kParentSaving, true, true, 0},
        {"quit, the write fails", Orlo::Ipc::kParentQuitting, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one work folder. Without this the next case would find the last one's
        // "edited" row, or a database that has lost its settings table.
        fs::remove(work / "interp.sdb");
        // One press is at hand for the failing cases. The number of dialogs is checked further
        // down, so a needless message in a good case is noticed as well.
        ModalScript script({Press(QMessageBox::Ok)});
        CVadro_ViewApp app;
        CMainFrame frame(app, "trevan_under_test");
        frame.show();
        ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
        Orlo::DB::CDBCollection(*app.GetInterpDatabase(), 1, "edited", Orlo::COLLECTION_LINESET).Write();
        app.ProjectList().modified = c.modified;
        // The table is dropped through a second connection after the project has opened. The
        // opening itself therefore succeeds, and the failure comes just when the viewer writes.
        if (c.writeFails) {
            // The settings table goes behind the program's back: its write fails.
            Orlo::DB::CDatabase other(work / "interp.sdb", Orlo::DB::DB_OPEN_READ);
            other.Exec("DROP TABLE settings;");
            other.Close();
        }
        const ChannelMessage answer = Ask(frame, Request(c.request));
        EXPECT_EQ(answer.lparam, c.answer);
        // A refusal keeps the window, its line and the changed mark; the reason is shown.
        EXPECT_EQ(frame.ChildFrames().size(), 1u);
        // This holds in all four cases: two are good saves, which close nothing, and the other two
        // are refused.
        EXPECT_TRUE(frame.isVisible());
        // The mark is expected unchanged after a good save too: in "save, changed" it is true
        // before the request and still true after it.
        EXPECT_EQ(app.ProjectList().modified, c.modified);
        EXPECT_EQ(script.asked.size(), c.writeFails ? 1u : 0u);
        // A row is looked for just where a write was due and could succeed.
        if (c.modified && !c.writeFails) {
            EXPECT_EQ(Rows(work / "interp.sdb", "collection", "edited"), 1);
        }
    }
}

// Chooses entries through the line model rather than the combo box, so it also shows that the box
// and its tip follow the model.
TEST_F(MainFrame, TheLineListsTipNamesTheChosenLineInAtMost79Characters) {
    const std::string longName(90, 'L');
    const fs::path work = Project({"A", longName});
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    ASSERT_TRUE(app.InitInstance(Options(work, {})));
    QComboBox* lines = frame.Combo(kIdComboProjectLine);
    app.LineModel().Select(0);
    EXPECT_EQ(lines->currentIndex(), 0);
    EXPECT_EQ(lines->toolTip().toStdString(), "set1\\A.DT1");
    app.LineModel().Select(1);
    // The full text would have 99 characters: 5 for the set and backslash, 90 for the name, 4 for
    // the extension. Cut to 79 it keeps 74 of the name's letters and loses the extension.
    EXPECT_EQ(lines->toolTip().toStdString(), ("set1\\" + longName + ".DT1").substr(0, 79));
    // The placeholder names no line.
    app.LineModel().Select(2);
    // The project has two lines at 0 and 1, so index 2 is the placeholder. The tip has to be
    // cleared there, or it would go on naming the long line.
    EXPECT_TRUE(lines->toolTip().isEmpty());
}

// Closing by hand follows the same rule as a quit request: write first, and leave only if that
// worked. Both outcomes run through the same checks, with the expected values turned round by
// writeFails.
TEST_F(MainFrame, ClosingTheWindowWritesFirstAndStaysWhenTheWriteFails) {
    const fs::path work = Project({"A"});
    for (const bool writeFails : {true, false}) {
        SCOPED_TRACE(writeFails ? "the write fails" : "the write succeeds");
        // The failing round comes first and leaves a database without its settings table, so the
        // second round needs a new one.
        fs::remove(work / "interp.sdb");
        ModalScript script({Press(QMessageBox::Ok)});
        CVadro_ViewApp app;
        CMainFrame frame(app);
        frame.show();
        ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
        Orlo::DB::CDBCollection(*app.GetInterpDatabase(), 1, "edited", Orlo::COLLECTION_LINESET).Write();
        app.ProjectList().modified = true;
        if (writeFails) {
            Orlo::DB::CDatabase other(work / "interp.sdb", Orlo::DB::DB_OPEN_READ);
            other.Exec("DROP TABLE settings;");
            other.Close();
        }
        // Qt's close() returns false when the window refuses the close event, which is how the
        // failed write is reported to the caller here.
        EXPECT_EQ(frame.close(), !writeFails);
        EXPECT_EQ(frame.isVisible(), writeFails);
        EXPECT_EQ(frame.ChildFrames().size(), writeFails ? 1u : 0u);
        // The closing state has to be off again after a refusal, because the window stays in use.
        EXPECT_EQ(frame.Closing(), !writeFails);
        EXPECT_EQ(script.asked.size(), writeFails ? 1u : 0u);
        if (!writeFails) {
            EXPECT_EQ(Rows(work / "interp.sdb", "collection", "edited"), 1);
        }
    }
}

// Sends command lines as a second start of the program would and checks which of their file
// arguments open. Just the two that name an existing line of the project are accepted; the others
// answer 0, open nothing and show no dialog.
TEST_F(MainFrame, ASecondCommandLineOpensOnlyALineOfTheProject) {
    // The second name holds a two-byte UTF-8 letter, so the path also has to survive the way
    // through the channel and back out of the document.
    const fs::path work = Project({"A", "L\xC3\xADnea"});
    // The link makes "system/passwd" look like a path inside the work folder although it leads out
    // of it. Comparing the text of the paths alone would not notice that.
    fs::create_directory_symlink("/etc", work / "system");
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app, "trevan_under_test");
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {})));
    const struct {
        const char* given;
        std::int64_t answer;
        const char* opened;
    } cases[] = {
        {"../x", 0, nullptr},
        {"/etc/passwd", 0, nullptr},
        {"system/passwd", 0, nullptr},
        {"../work/../../P.qrb", 0, nullptr},
        {"linesets/set1/missing.HD", 0, nullptr},
        {"linesets/set1/L\xC3\xADnea.HD", 1, "L\xC3\xADnea"},
        {"linesets/set1/A.HD", 1, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // Documents stay open from case to case, so each one is judged by the growth of the list:
        // none for a refusal, one for an accepted line.
        const std::size_t before = app.GetAllDocuments().size();
        // The request carries a whole argument list with the program's name in front, as a process
        // would receive it. The same project and work folder are given each time, and just the
        // last argument varies.
        const ChannelMessage answer =
            Ask(frame, {Orlo::Ipc::kCopyData,
                        0,
                        0,
                        1,
                        {"VQ_Trevan", "-units=m", "-project=" + (home_ / "P.qrb").string(),
                         "-workdir=" + work.string(), c.given}});
        EXPECT_EQ(answer.msg, Orlo::Ipc::kCopyData);
        EXPECT_EQ(answer.lparam, c.answer);
        ASSERT_EQ(app.GetAllDocuments().size(), before + (c.opened ? 1 : 0));
        if (c.opened) {
            // A document's path has no extension: "linesets/set1/A.HD" becomes the path ending in
            // "set1/A". A newly opened document is expected at the end of the list.
            EXPECT_EQ(app.GetAllDocuments().back()->GetPathName(),
                      (work / "linesets" / "set1" / c.opened).string());
        }
    }
    // Two of the seven cases open a line, and each of them gets a window.
    EXPECT_EQ(frame.ChildFrames().size(), 2u);
    EXPECT_TRUE(script.asked.empty());
}

// Covers the whole path between two processes: start, second command line, save and close. The
// viewer's state can't be read from here, so the test goes by the manager's results and by the
// files the viewer leaves.
TEST_F(MainFrame, TheLaunchManagerReachesTheRunningViewer) {
    const fs::path work = Project({"A", "B"});
    Orlo::CWinLaunchManager manager;
    const std::string program = (Orlo::Testing::ProgramDir() / "VQ_Trevan").string();
    const std::string arguments = "-units=m -project=" + (home_ / "P.qrb").string() +
                                  " -workdir=" + work.string() +
                                  " -project=P -collection=set1 -coldir=linesets/set1 -line=A -lf=A.HD";
    ASSERT_TRUE(manager.LaunchApp(program, arguments, true));
    std::int64_t pid = 0;
    ASSERT_TRUE(manager.GetProcessInformation(program, pid));
    const std::string channel = Orlo::Ipc::ChannelPath("VQ_Trevan", pid);
    // The process exists before it can listen, so the test waits for the channel's entry in the
    // file system. The link status is used so that the entry itself is looked at, without
    // following it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(fs::symlink_status(channel)); }, 60000));
    // A real process may have to open a project and write files before it answers, hence the long
    // limit.
    manager.SetAnswerTimeout(std::chrono::seconds(60));
    // A second command line goes to the running viewer, which opens its line: the line's window keeps its
    // place beside it as it opens.
    const std::string second = "-units=m -project=" + (home_ / "P.qrb").string() +
                               " -workdir=" + work.string() + " linesets/set1/B.HD";
    // False is the expected result here: the command line was handed over and no new process was
    // started.
    EXPECT_FALSE(manager.LaunchApp(program, second, true));
    // The return value above doesn't tell whether the line was opened. The settings file of B
    // does, and it has to hold the window entry and not merely exist, since the viewer may still
    // be writing it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const fs::path ini = work / "linesets" / "set1" / "B.ini";
            return fs::exists(ini) && ReadFileBytes(ini).find("Window Position=") != std::string::npos;
        },
        60000));
    // Saving comes before closing so that both requests meet a viewer that is still running. After
    // the second one the manager must no longer know the process.
    EXPECT_TRUE(manager.SaveAll());
    EXPECT_TRUE(manager.CloseAll());
    EXPECT_FALSE(manager.GetProcessInformation(program, pid));
    EXPECT_TRUE(fs::exists(work / "interp.sdb"));
    EXPECT_NE(ReadFileBytes(work / "linesets" / "set1" / "A.ini").find("Window Position="),
              std::string::npos);
}

// The two kinds of file belonging to a line differ when dropped: the header also brings up the
// properties, the trace file just opens the line.
TEST_F(MainFrame, ADroppedHeaderOpensItsLineAndShowsItsPropertiesOnce) {
    const fs::path work = Project({"A", "B"});
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {})));
    int shown = 0;
    CVadro_ViewDoc* shownFor = nullptr;
    // A counter takes the place of the real properties window and also keeps the document it was
    // called for, so the test sees both how often and for which line it opened.
    frame.SetLinePropertiesOpener([&](CVadro_ViewDoc& document) {
        ++shown;
        shownFor = &document;
    });
    // Lines beside the project file are copied into its work folder, and open from there.
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 12;
    options.samples = 16;
    fs::create_directories(home_ / "NEW");
    // Both lines are written outside the work folder. The document's path checked below lies in
    // the work folder's own "NEW", which shows that the copy was opened and not the dropped file.
    for (const char* line : {"C", "D"}) Orlo::Testing::WriteSyntheticLine(home_ / "NEW" / line, options);
    frame.OnDropFiles({QString::fromStdString((home_ / "NEW" / "C.HD").string())});
    ASSERT_EQ(app.GetAllDocuments().size(), 1u);
    EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), (work / "NEW" / "C").string());
    // The properties may come up after the drop call has returned, so the event loop is run until
    // the counter moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown > 0; }));
    EXPECT_EQ(shownFor, app.GetAllDocuments()[0]);
    // A trace file dropped opens its line without the properties.
    frame.OnDropFiles({QString::fromStdString((home_ / "NEW" / "D.DT1").string())});
    // That something does not happen can't be waited for. Two rounds of the event loop give a
    // posted call, and one posted by it in turn, the chance to run before the counter is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.GetAllDocuments().size(), 2u);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(script.asked.empty());
}

// When a drop holds both a project file and lines, the project takes precedence and the lines are
// ignored, even if the project then can't be opened.
TEST_F(MainFrame, AProjectFileDroppedWithLinesOpensOnlyTheProject) {
    const fs::path work = Project({"A"});
    // The content is no valid project, so opening it is expected to fail. The script has two
    // presses ready for the messages this may bring; their number is not checked.
    std::ofstream(home_ / "Other.qrb") << "not a container";
    ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::Ok)});
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.InitInstance(Options(work, {})));
    // Counts the files and folders at all levels below the work folder; the empty braces stand for
    // the end iterator. An imported line would raise the number.
    const auto filesBefore = std::distance(fs::recursive_directory_iterator(work), {});
    // The line comes first in the list, so the result can't be due to the project file merely
    // being handled first.
    frame.OnDropFiles({QString::fromStdString((work / "linesets" / "set1" / "A.HD").string()),
                       QString::fromStdString((home_ / "Other.qrb").string())});
    EXPECT_TRUE(app.GetAllDocuments().empty());
    EXPECT_TRUE(frame.ChildFrames().empty());
    // The line was neither imported nor touched.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(work), {}), filesBefore);
}

// Floats and docks the bar twice, because the close box has to be taken away again on each
// floating and the first time alone would not show that.
TEST_F(MainFrame, TheFloatingProjectBarHasNoCloseBoxAlsoAfterDocking) {
    ModalScript script;
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    CModToolBar& bar = *frame.ProjectToolBar();
    const Qt::WindowFlags closeBox = Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Floating, as the bar's own drag makes it: a tool window of its own, asked for a close box.
        bar.setWindowFlags(Qt::Tool | Qt::WindowTitleHint | closeBox);
        // Changing the window flags hides a widget in Qt, so the bar has to be shown again before
        // its state is read.
        bar.show();
        EXPECT_TRUE(bar.isFloating());
        EXPECT_TRUE(bar.SystemMenuRemoved());
        EXPECT_FALSE(bar.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(bar.windowFlags() & Qt::WindowSystemMenuHint);
        EXPECT_TRUE(bar.isVisible());
        // Docking turns the bar back into a child of the frame. The removed mark must be reset
        // with it, or the next floating could be taken as already handled.
        frame.addToolBar(Qt::TopToolBarArea, &bar);
        bar.show();
        EXPECT_FALSE(bar.isFloating());
        EXPECT_FALSE(bar.SystemMenuRemoved());
    }
    // It comes back through the frame's toggle only.
    frame.Commands().Execute(kIdProjectToolbar);
    // The same command hides and then shows the bar, so the user can get it back although it has
    // no close box.
    EXPECT_FALSE(bar.isVisible());
    frame.Commands().Execute(kIdProjectToolbar);
    EXPECT_TRUE(bar.isVisible());
}

// Follows a start with a left-behind work folder to the recover dialog, then uses the menu
// commands on the open line. The list of dialog class names records what came up and in which
// order.
TEST_F(MainFrame, StartUpOffersLeftBehindProjectsAndTheMenusReachTheAboutBoxAndHeaderWindows) {
    // The program runs alone as far as it is told, while another "VQ_Trevan" runs on the machine.
    const Testing::CRunningCopy other(home_.path());
    ASSERT_TRUE(other.Started());
    // The start is told that one process is running, although a second copy really is; the offer
    // checked below therefore depends on the count given here.
    const Orlo::CScopedProcessCount alone(1);
    // A work folder a viewer that died left behind: its lock is free, it holds a project.
    Orlo::CWorkFolder left = Orlo::CWorkFolder::Make(Orlo::QRB::BaseDir().filename());
    const fs::path leftPath = left.Path();
    WriteFileBytes(leftPath / "INTERP.SDB", "database");
    WriteFileBytes(leftPath / "manifest", "manifest");
    // The files are written while the folder is still held. Releasing it then leaves an unlocked
    // folder with its contents, just as a dead process would.
    left.Release();

    std::vector<std::string> shown;
    // One handler answers whatever dialog comes up and notes its class first. The recover dialog
    // is put off and the others are accepted, so none of them can block the test.
    Orlo::CScopedModalAnswer answer([&shown](QDialog& dialog) {
        shown.push_back(dialog.metaObject()->className());
        if (auto* recover = qobject_cast<DlgRecover*>(&dialog))
            recover->reject();  // "Ask Me Later"
        else
            dialog.accept();
    });
    const fs::path work = Project({"A"});
    CVadro_ViewApp app;
    CMainFrame frame(app);
    frame.show();
    // Started as the project manager starts it (no plain file argument): the left-behind project is
    // offered once the window is up.
    ASSERT_TRUE(app.InitInstance(Options(work, {"A"})));
    // The offer comes from the event loop after the start has returned, so checking the list right
    // away could find it still empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, std::vector<std::string>{"Trevan::DlgRecover"});
    EXPECT_TRUE(fs::exists(leftPath / "INTERP.SDB")) << "asked later: nothing touched";

    ASSERT_TRUE(frame.Commands().Execute(kIdAppAbout));
    EXPECT_EQ(shown.back(), "Trevan::CAboutDlg");
    // One header window per line, brought back while it is open.
    ASSERT_TRUE(frame.Commands().Execute(kIdLineProperties));
    // The second call must find the window of the first. If it made another one, the search below
    // would return two.
    ASSERT_TRUE(frame.Commands().Execute(kIdLineProperties));
    const auto windows = frame.findChildren<CHDFileList*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->Path(), app.GetAllDocuments()[0]->RawLine().GetHDFile().GetPath());
    fs::remove_all(leftPath);
}

}  // namespace
}  // namespace Trevan
