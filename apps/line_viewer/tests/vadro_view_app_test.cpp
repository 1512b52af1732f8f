/*
 * Starts the line viewer the way the project manager does and checks what is open, current and
 * stored afterwards. Project writes synthetic lines into a private home and Options builds the
 * argument list; InitInstance then opens the lines, the work folder and its database. Starting the
 * application changes the current folder of the whole process, so later relative paths depend on
 * it. A modal script, where a test has one, is declared before the application, answers its
 * message boxes and records their texts in asked.
 */
#include "apps/line_viewer/app/vadro_view_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/tests/database_rows.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/records/collection.h"
#include "testing/synthetic_line.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;
using Trevan::Testing::Rows;

// The adjacent pieces join into one string that is compared whole with the recorded message, so
// the spaces at the ends of the pieces count.
constexpr const char* kNotStandAlone =
    "Invalid or missing command line.\nVQ_Trevan.exe is not a stand-alone application.\nPlease use "
    "VADRO_Project "
    "application.";

class ViewApp : public Orlo::Testing::ApplicationTest {
protected:
    /// A work folder with the lineset "set1" of synthetic lines (traces each).
    fs::path Project(const std::string& name, const std::vector<std::string>& lines, uint32_t traces = 20) {
        // A different name gives a separate work folder under the same home, so one test can hold
        // two projects side by side.
        const fs::path work = home_ / name;
        fs::create_directories(work / "set1");
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = traces;
        // The memory budget test computes its limit from 20 traces and 32 samples; changing either
        // default means changing that estimate too.
        options.samples = 32;
        for (const std::string& line : lines)
            Orlo::Testing::WriteSyntheticLine(work / "set1" / line, options);
        return work;
    }
    /// What the project manager starts the viewer with for these lines of "set1".
    static QStringList Options(const fs::path& work, const std::vector<std::string>& lines) {
        // The -project option comes twice: first with the path of the project file beside the work
        // folder, then with the bare name.
        QStringList arguments{"-units=m",
                              QString::fromStdString("-project=" + (work.parent_path() / "P.qrb").string()),
                              QString::fromStdString("-workdir=" + work.string()),
                              "-project=P",
                              "-collection=set1",
                              "-coldir=set1"};
        // An empty list adds no pair here, which starts the viewer on the collection without
        // opening a line.
        for (const std::string& line : lines)
            arguments << QString::fromStdString("-line=" + line)
                      << QString::fromStdString("-lf=" + line + ".HD");
        return arguments;
    }

    Orlo::Testing::PrivateHome home_;
    // Read while the fixture is built, before a test body can start an application and change the
    // current folder.
    fs::path start_ = fs::current_path();
};

// Two argument forms have to lead to the same state, so they share one set of expectations. The
// second pass reuses the work folder after the first application has been destroyed.
TEST_F(ViewApp, BothFormsOfTheProjectManagersArgumentsOpenTheLine) {
    const fs::path work = Project("work", {"line 1", "LINE02"});
    // The short form has no collection or line options, and its line path is relative to the work
    // folder given before it. The space in the name must survive, as the path is one element of
    // the list.
    QStringList plain{"-units=ft", QString::fromStdString("-project=" + (home_ / "P.qrb").string()),
                      QString::fromStdString("-workdir=" + work.string()), "set1/line 1.HD"};
    for (const QStringList& arguments : {Options(work, {"line 1"}), plain}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        ModalScript script;
        // Declared outside the inner block because it is compared after the application is gone.
        fs::path programFolder;
        {
            // The block ends the application's life before the current folder is checked again
            // below.
            CVadro_ViewApp app;
            programFolder = app.GetDataFolder();
            ASSERT_TRUE(app.InitInstance(arguments));
            // The program's version block names it to the project database.
            EXPECT_EQ(app.GetAppName(), "VQ_Trevan");
            EXPECT_EQ(app.GetAppVersion(), "3.3.0.0");
            ASSERT_EQ(app.GetAllDocuments().size(), 1u);
            // The document's path carries no extension, although both forms name the .HD file.
            EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), (work / "set1" / "line 1").string());
            EXPECT_EQ(fs::current_path(), work);
            EXPECT_NE(app.GetInterpDatabase(), nullptr);
            EXPECT_EQ(app.Title(), QString::fromStdString(app.ProjectName()) + " - Trevan");
            EXPECT_EQ(app.GetIniPath(), home_ / "config" / "Halvex" / "VQ_Trevan.ini");
            // The list: each line's label, then the placeholder.
            EXPECT_EQ(app.LineModel().rowCount(), 3);
            // Both lines of the folder are listed though the arguments open one of them: rows 0
            // and 1 are lines, and row 2 is the placeholder, which is the selected row after the
            // start.
            EXPECT_EQ(app.LineModel().data(app.LineModel().index(0)).toString(), "set1");
            EXPECT_EQ(app.LineModel().Selection(), 2);
        }
        // While running, the application stands in the work folder; its destructor moves the
        // process to the program's folder.
        EXPECT_EQ(fs::current_path(), programFolder);
        // The streamed front() is evaluated only when the expectation fails, that is, when asked
        // has an element.
        EXPECT_TRUE(script.asked.empty()) << script.asked.front();
        // Puts the second pass on the same starting folder as the first.
        fs::current_path(start_);
    }
    EXPECT_TRUE(fs::exists(work / "interp.sdb"));
}

TEST_F(ViewApp, WithoutTheProjectFirstItDoesNotStart) {
    const fs::path work = Project("work", {"L"});
    // The cases are no arguments at all, a line placed ahead of the project, and a work folder
    // with a line but no project. The second shows that order matters, since its project option
    // does follow.
    const std::vector<QStringList> cases = {
        {},
        {"set1/L.HD", "-project=P", QString::fromStdString("-workdir=" + work.string())},
        {QString::fromStdString("-workdir=" + work.string()), "-coldir=set1", "-lf=L.HD"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // A fresh script for each case keeps asked down to that case's own message.
        ModalScript script({Press(QMessageBox::Ok)});
        CVadro_ViewApp app;
        EXPECT_FALSE(app.InitInstance(arguments));
        EXPECT_EQ(script.asked, std::vector<std::string>{kNotStandAlone});
    }
}

// With an estimate of E per line the budget is 2E. A brings the total to E and opens, B would
// bring it to 2E and is refused, and C is passed over without a second message. The start itself
// still succeeds.
TEST_F(ViewApp, AfterTheBudgetIsUsedUpLaterLinesAreSkipped) {
    const fs::path work = Project("work", {"A", "B", "C"});
    ModalScript script({Press(QMessageBox::Ok)});
    CVadro_ViewApp app;
    // Two lines' estimates exactly: the second line reaches the budget and is refused.
    app.Services().memoryBudget = 2 * CVadro_ViewDoc::MemoryEstimate(20, 32);
    ASSERT_TRUE(app.InitInstance(Options(work, {"A", "B", "C"})));
    ASSERT_EQ(app.GetAllDocuments().size(), 1u);
    EXPECT_EQ(fs::path(app.GetAllDocuments()[0]->GetPathName()).filename(), "A");
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_NE(script.asked[0].find("Insufficient memory, too many data Lines displayed."), std::string::npos);
    // The limit reads false once the start is over, even though a line was refused.
    EXPECT_FALSE(app.MemoryLimit());
}

TEST_F(ViewApp, ASecondWorkFolderGetsTheEditsFromThenOn) {
    const fs::path first = Project("first", {"L"});
    const fs::path second = Project("second", {"M"});
    ModalScript script;
    CVadro_ViewApp app;
    QStringList arguments = Options(first, {"L"});
    // Arguments take effect in order: this work folder applies to the line named after it, while
    // the first line has already been opened from the first folder.
    arguments << QString::fromStdString("-workdir=" + second.string()) << "-coldir=set1"
              << "-lf=M.HD";
    ASSERT_TRUE(app.InitInstance(arguments));
    EXPECT_EQ(app.GetAllDocuments().size(), 2u);
    EXPECT_EQ(fs::current_path(), second);
    Orlo::DB::CInterpDatabase* db = app.GetInterpDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->DatabasePath(), second / "interp.sdb");
    Orlo::DB::CDBCollection(*db, 1, "edited", Orlo::COLLECTION_LINESET).Write();
    app.WriteInterpDatabase();
    EXPECT_EQ(app.PrepareToQuit(), CVadro_ViewApp::kIdYes);
    // The counts are taken from the database files by path, after the write and the quit, so they
    // show where the edit was stored.
    EXPECT_EQ(Rows(second / "interp.sdb", "collection", "edited"), 1);
    EXPECT_EQ(Rows(first / "interp.sdb", "collection", "edited"), 0);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(ViewApp, AFailedWriteAnswersNotDoneAndKeepsTheMarks) {
    const fs::path work = Project("work", {"L"});
    ModalScript script({Press(QMessageBox::Ok)});
    CVadro_ViewApp app;
    ASSERT_TRUE(app.InitInstance(Options(work, {"L"})));
    ASSERT_NE(app.GetInterpDatabase(), nullptr);
    // Set by hand, so that the check after the failed write can tell a kept mark from a cleared
    // one.
    app.ProjectList().modified = true;
    // The settings table goes behind the program's back: its write fails.
    {
        Orlo::DB::CDatabase other(work / "interp.sdb", Orlo::DB::DB_OPEN_READ);
        other.Exec("DROP TABLE settings;");
        // Closed before quitting, so that the missing table is what makes the write fail and not a
        // second open connection.
        other.Close();
    }
    // A refused quit must leave the session usable: one message, the mark still set, the database
    // still open and the current folder unchanged.
    EXPECT_EQ(app.PrepareToQuit(), CVadro_ViewApp::kIdNo);
    EXPECT_EQ(script.asked.size(), 1u);
    EXPECT_TRUE(app.ProjectList().modified);
    EXPECT_NE(app.GetInterpDatabase(), nullptr);
    EXPECT_EQ(fs::current_path(), work);
}

TEST_F(ViewApp, ChoosingAListEntryOpensItsLineOnce) {
    const fs::path work = Project("work", {"A", "B"});
    ModalScript script;
    CVadro_ViewApp app;
    // No lines are passed, so the list is filled from the folder: A is row 0, B is row 1 and the
    // placeholder is row 2.
    ASSERT_TRUE(app.InitInstance(Options(work, {})));
    ASSERT_TRUE(app.GetAllDocuments().empty());
    CProjectLineModel& list = app.LineModel();
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.Selection(), 2);
    // The placeholder names no line.
    app.OnLineSelChange();
    EXPECT_TRUE(app.GetAllDocuments().empty());
    list.Select(1);
    app.OnLineSelChange();
    ASSERT_EQ(app.GetAllDocuments().size(), 1u);
    EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), (work / "set1" / "B").string());
    // An open line is not opened again.
    list.Select(1);
    app.OnLineSelChange();
    EXPECT_EQ(app.GetAllDocuments().size(), 1u);
    // A line named by its full path selects its entry.
    app.OpenProjectLine((work / "set1" / "A.DT1").string());
    EXPECT_EQ(list.Selection(), 0);
    // Closing the line's window leaves the placeholder selected.
    app.CloseDocument(app.GetAllDocuments()[0]);
    EXPECT_EQ(list.Selection(), 2);
    EXPECT_TRUE(script.asked.empty());
}

// No start is needed here. The project name is empty, so the title begins with the separator.
TEST_F(ViewApp, AReadOnlyProjectFileShowsInTheTitle) {
    CVadro_ViewApp app;
    auto record = std::make_shared<CPrj>();
    record->attributes = kAttrReadOnly;
    app.SetProject(record);
    app.UpdateMainWindowTitle();
    EXPECT_EQ(app.Title(), " - Trevan (Read-Only)");
    // The record is changed in place after SetProject, and the next title update sees it. With the
    // directory bit set, the read-only bit no longer shows.
    record->attributes = kAttrDirectory | kAttrReadOnly;
    app.UpdateMainWindowTitle();
    EXPECT_EQ(app.Title(), " - Trevan");
}

}  // namespace
}  // namespace Trevan
