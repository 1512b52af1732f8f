#include "apps/line_viewer/app/vadro_view_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/tests/database_rows.h"
#include "container/qrb.h"
#include "container/work_folder_recovery.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "utils/files/work_folder.h"

namespace Trevan {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ModalScript;
using Orlo::Testing::Press;
using Trevan::Testing::Rows;

constexpr const char* kNotStandAlone =
    "Invalid or missing command line.\nVQ_Trevan.exe is not a stand-alone application.\nPlease use "
    "VADRO_Project "
    "application.";

class ViewApp : public Orlo::Testing::ApplicationTest {
protected:
    /// A work folder with the lineset "set1" of synthetic lines (traces each).
    fs::path Project(const std::string& name, const std::vector<std::string>& lines, uint32_t traces = 20) {
        const fs::path work = home_ / name;
        fs::create_directories(work / "set1");
        Orlo::Testing::SyntheticLineOptions options;
        options.traces = traces;
        options.samples = 32;
        for (const std::string& line : lines)
            Orlo::Testing::WriteSyntheticLine(work / "set1" / line, options);
        // Made as the project manager makes its work folders: with the work-folder lock.
        std::ofstream(work / Orlo::CWorkFolder::kLockFile);
        return work;
    }
    /// What the project manager starts the viewer with for these lines of "set1".
    static QStringList Options(const fs::path& work, const std::vector<std::string>& lines) {
        QStringList arguments{"-units=m",
                              QString::fromStdString("-project=" + (work.parent_path() / "P.qrb").string()),
                              QString::fromStdString("-workdir=" + work.string()),
                              "-project=P",
                              "-collection=set1",
                              "-coldir=set1"};
        for (const std::string& line : lines)
            arguments << QString::fromStdString("-line=" + line)
                      << QString::fromStdString("-lf=" + line + ".HD");
        return arguments;
    }

    Orlo::Testing::PrivateHome home_;
    fs::path start_ = fs::current_path();
};

/// What a folder holds, for comparing before and after: each entry (links not followed) with its kind,
/// mode, size and time of change.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        entries[fs::relative(it->path(), folder).string()] =
            std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
            std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    return entries;
}

/// The permission bits of a path, the path itself (not what a link leads to).
unsigned Mode(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777u : 0u;
}

/// The permission bits of everything in a folder (links not followed).
std::map<std::string, unsigned> Modes(const fs::path& folder) {
    std::map<std::string, unsigned> modes;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        modes[fs::relative(it->path(), folder).string()] = Mode(it->path());
    return modes;
}

// Started on a folder no project manager made, the viewer opens nothing and changes no mode of
// anything there, the line's own files included. In a folder a project manager made (it holds the
// folder's lock), only the opened line's files and their folder become writable for their owner; other
// lines, other files and what a link leads to keep their modes.
TEST_F(ViewApp, OnlyTheOpenedLinesOfAProjectManagersFolderBecomeWritable) {
    for (const bool managers : {false, true}) {
        SCOPED_TRACE(managers ? "a project manager's folder" : "a plain folder");
        std::optional<Orlo::CWorkFolder> made;
        fs::path work;
        if (managers) {
            made = Orlo::CWorkFolder::Make(Orlo::QRB::BaseDir().filename());
            work = made->Path();
            Orlo::Testing::SyntheticLineOptions options;
            options.traces = 20;
            options.samples = 32;
            fs::create_directories(work / "set1");
            for (const char* line : {"L", "M"})
                Orlo::Testing::WriteSyntheticLine(work / "set1" / line, options);
        } else {
            work = Project("plain", {"L", "M"});
            fs::remove(work / Orlo::CWorkFolder::kLockFile);
        }
        std::ofstream(work / "notes.txt") << "notes";
        std::ofstream(home_ / "victim.txt") << "outside";
        fs::create_symlink(home_ / "victim.txt", work / "set1" / "L.lnk");
        for (const fs::path& file : {work / "notes.txt", work / "set1" / "L.HD", work / "set1" / "L.DT1",
                                     work / "set1" / "M.HD", work / "set1" / "M.DT1", home_ / "victim.txt"})
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // As an unpacking may leave it: the line's folder read-only too.
        if (managers) fs::permissions(work / "set1", fs::perms::owner_read | fs::perms::owner_exec);
        const std::map<std::string, unsigned> before = Modes(work);
        if (managers) {
            ModalScript script;
            CVadro_ViewApp app;
            ASSERT_TRUE(app.InitInstance(Options(work, {"L"})));
            EXPECT_EQ(app.GetAllDocuments().size(), 1u);
            EXPECT_TRUE(script.asked.empty()) << script.asked.front();
        } else {
            ModalScript script({Press(QMessageBox::Ok)});
            CVadro_ViewApp app;
            EXPECT_FALSE(app.InitInstance(Options(work, {"L"})));
            EXPECT_TRUE(app.GetAllDocuments().empty());
            EXPECT_EQ(script.asked.size(), 1u);
        }
        fs::current_path(start_);
        std::map<std::string, unsigned> after = Modes(work);
        std::map<std::string, unsigned> expected = before;
        if (managers) {
            expected["set1"] = 0700u;
            expected["set1/L.HD"] = expected["set1/L.DT1"] = 0644u;
        }
        // What the project's database adds is not compared.
        for (auto it = after.begin(); it != after.end();)
            it = before.count(it->first) ? std::next(it) : after.erase(it);
        EXPECT_EQ(after, expected);
        EXPECT_EQ(Mode(home_ / "victim.txt"), 0444u);
        fs::permissions(work / "set1", fs::perms::owner_all);
        fs::remove(home_ / "victim.txt");
        if (made) made->Remove();
    }
}

// The line's files become writable only inside the project manager's folder: with that folder current,
// a line opened by a path outside it keeps its modes and its folder's, whether it opens or not.
TEST_F(ViewApp, ALineOutsideTheProjectManagersFolderKeepsItsModes) {
    Orlo::CWorkFolder made = Orlo::CWorkFolder::Make(Orlo::QRB::BaseDir().filename());
    const fs::path work = made.Path();
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 20;
    options.samples = 32;
    fs::create_directories(work / "set1");
    Orlo::Testing::WriteSyntheticLine(work / "set1" / "L", options);
    const fs::path outside = Project("outside", {"OUT"});
    for (const char* file : {"OUT.HD", "OUT.DT1"})
        fs::permissions(outside / "set1" / file,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(outside / "set1", fs::perms::owner_read | fs::perms::owner_exec);
    const std::map<std::string, unsigned> before = Modes(outside);
    {
        ModalScript script;
        CVadro_ViewApp app;
        ASSERT_TRUE(app.InitInstance(Options(work, {"L"})));
        ASSERT_EQ(app.GetAllDocuments().size(), 1u);
        for (const fs::path& line : {outside / "set1" / "OUT", outside / "set1" / "OUT.HD"})
            app.OpenDocumentFile(line.string());
    }
    fs::current_path(start_);
    EXPECT_EQ(Modes(outside), before);
    EXPECT_EQ(Mode(outside / "set1" / "OUT.HD"), 0444u);
    EXPECT_EQ(Mode(outside / "set1"), 0500u);
    fs::permissions(outside / "set1", fs::perms::owner_all);
    made.Remove();
}

// A line name leading out of the work folder, on the start-up command line, is refused as it is on the
// channel: by "..", as an absolute name, through a link, or, with the work folder elsewhere, as a line
// that names no collection of the work folder. Nothing opens, and nothing is written or changed outside
// the work folder (the line's settings file, the project database or the log) nor in it.
TEST_F(ViewApp, LineNamesLeadingOutOfTheWorkFolderAreRefusedAndWriteNothing) {
    const fs::path work = Project("work", {"L"});
    const fs::path outside = Project("outside", {"OUT"});
    fs::copy_file(outside / "set1" / "OUT.HD", outside / "OUT.HD");
    fs::copy_file(outside / "set1" / "OUT.DT1", outside / "OUT.DT1");
    for (const auto& entry : fs::recursive_directory_iterator(outside))
        if (entry.is_regular_file()) fs::permissions(entry.path(), fs::perms::owner_read);
    fs::create_directory_symlink(outside / "set1", work / "set1" / "away");
    const QString project = QString::fromStdString("-project=" + (home_ / "P.qrb").string());
    const QString workdir = QString::fromStdString("-workdir=" + work.string());
    const QString absolute = QString::fromStdString((outside / "set1" / "OUT.HD").string());
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"-lf with ..", {project, workdir, "-coldir=set1", "-lf=../../outside/set1/OUT.HD"}},
        {"-coldir with ..", {project, workdir, "-coldir=../outside/set1", "-lf=OUT.HD"}},
        {"plain with ..", {project, workdir, "../outside/set1/OUT.HD"}},
        {"absolute -coldir",
         {project, workdir, QString::fromStdString("-coldir=" + (outside / "set1").string()), "-lf=OUT.HD"}},
        {"absolute plain", {project, workdir, absolute}},
        {"through a link", {project, workdir, "-coldir=set1/away", "-lf=OUT.HD"}},
        {"plain through a link", {project, workdir, "set1/away/OUT.HD"}},
        {"-workdir elsewhere",
         {project, QString::fromStdString("-workdir=" + outside.string()), "-lf=OUT.HD"}},
        {"-workdir elsewhere, plain",
         {project, QString::fromStdString("-workdir=" + outside.string()), "OUT.HD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<std::string, std::string> outsideBefore = Snapshot(outside);
        const std::map<std::string, std::string> workBefore = Snapshot(work);
        {
            ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::Ok)});
            CVadro_ViewApp app;
            app.InitInstance(c.arguments);
            EXPECT_TRUE(app.GetAllDocuments().empty());
            EXPECT_EQ(app.GetInterpDatabase(), nullptr);
            ASSERT_EQ(script.asked.size(), 1u);
            const bool noCollection = std::string(c.name).rfind("-workdir", 0) == 0;
            EXPECT_NE(script.asked[0].find(noCollection ? "The line path names no collection and line"
                                                        : "Unable to access HD and/or DT1 file"),
                      std::string::npos)
                << script.asked[0];
        }
        fs::current_path(start_);
        EXPECT_EQ(Snapshot(outside), outsideBefore);
        EXPECT_EQ(Snapshot(work), workBefore);
    }
}

/// Every entry of a folder, links not followed: its kind and mode, and its bytes or where it leads.
std::map<std::string, std::string> ContentSnapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        std::string entry = std::to_string(st.st_mode) + " ";
        if (S_ISLNK(st.st_mode))
            entry += "-> " + fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode))
            entry += Orlo::Testing::ReadFileBytes(it->path());
        entries[fs::relative(it->path(), folder).string()] = entry;
    }
    return entries;
}

// Started by hand on a folder that no program of the suite made (no work-folder lock), in either form of
// naming the line or with the line in the current folder, the viewer names the folder and ends: it makes
// no database, log or settings file there, upgrades none it finds, and changes nothing at all.
TEST_F(ViewApp, AFolderTheSuiteNeverMadeIsNamedAndLeftAsItWas) {
    const fs::path foreign = home_ / "foreign";
    fs::create_directories(foreign / "sub");
    fs::create_directories(home_ / "elsewhere");
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 20;
    options.samples = 32;
    Orlo::Testing::WriteSyntheticLine(foreign / "sub" / "X", options);
    std::ofstream(foreign / "interp.sdb") << "a database of an older release";
    std::ofstream(foreign / "sub" / "notes.txt") << "the surveyor's notes";
    fs::permissions(foreign / "sub" / "notes.txt",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directory_symlink(home_ / "elsewhere", foreign / "sub" / "away");
    const QString project = QString::fromStdString("-project=" + (home_ / "P.qrb").string());
    const QString workdir = QString::fromStdString("-workdir=" + foreign.string());
    const struct {
        const char* name;
        QStringList arguments;
        bool inFolder;  // started in the folder, without "-workdir="
    } cases[] = {
        {"the line as sub/X.HD", {project, workdir, "sub/X.HD"}, false},
        {"the collection form", {project, workdir, "-collection=sub", "-coldir=sub", "-lf=X.HD"}, false},
        {"in the current folder", {project, "-collection=sub", "-coldir=sub", "-lf=X.HD"}, true},
    };
    const std::map<std::string, std::string> before = ContentSnapshot(foreign);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inFolder) fs::current_path(foreign);
        {
            ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::Ok)});
            CVadro_ViewApp app;
            EXPECT_FALSE(app.InitInstance(c.arguments));
            EXPECT_TRUE(app.GetAllDocuments().empty());
            EXPECT_EQ(app.GetInterpDatabase(), nullptr);
            ASSERT_EQ(script.asked.size(), 1u);
            EXPECT_NE(script.asked[0].find(foreign.string() + "\nis not a work folder of VADRO_Project"),
                      std::string::npos)
                << script.asked[0];
        }
        fs::current_path(start_);
        EXPECT_EQ(ContentSnapshot(foreign), before);
    }
}

// A project manager started while the viewer works in a folder it made, after the one that made it
// died, never lists the folder for recovery; once the viewer is gone, it does.
TEST_F(ViewApp, AProjectManagersRecoveryNeverListsAFolderTheViewerWorksIn) {
    Orlo::CWorkFolder made = Orlo::CWorkFolder::Make(Orlo::QRB::BaseDir().filename());
    const fs::path work = made.Path();
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 20;
    options.samples = 32;
    fs::create_directories(work / "set1");
    Orlo::Testing::WriteSyntheticLine(work / "set1" / "L", options);
    std::ofstream(work / "manifest") << "manifest";
    {
        ModalScript script;
        CVadro_ViewApp app;
        ASSERT_TRUE(app.InitInstance(Options(work, {"L"})));
        ASSERT_EQ(app.GetAllDocuments().size(), 1u);
        made.Release();  // the project manager that made the folder is gone
        EXPECT_TRUE(Orlo::ListStaleProjectFolders(Orlo::QRB::BaseDir()).empty());
        EXPECT_FALSE(Orlo::CWorkFolder::Adopt(work));
    }
    fs::current_path(start_);
    const std::vector<Orlo::SStaleWorkFolder> stale = Orlo::ListStaleProjectFolders(Orlo::QRB::BaseDir());
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(stale[0].folder, work);
    Orlo::CWorkFolder adopted = Orlo::CWorkFolder::Adopt(work);
    ASSERT_TRUE(adopted);
    adopted.Remove();
}

TEST_F(ViewApp, BothFormsOfTheProjectManagersArgumentsOpenTheLine) {
    const fs::path work = Project("work", {"line 1", "LINE02"});
    QStringList plain{"-units=ft", QString::fromStdString("-project=" + (home_ / "P.qrb").string()),
                      QString::fromStdString("-workdir=" + work.string()), "set1/line 1.HD"};
    for (const QStringList& arguments : {Options(work, {"line 1"}), plain}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        ModalScript script;
        fs::path programFolder;
        {
            CVadro_ViewApp app;
            programFolder = app.GetDataFolder();
            ASSERT_TRUE(app.InitInstance(arguments));
            // The program's version block names it to the project database.
            EXPECT_EQ(app.GetAppName(), "VQ_Trevan");
            EXPECT_EQ(app.GetAppVersion(), "3.3.0.0");
            ASSERT_EQ(app.GetAllDocuments().size(), 1u);
            EXPECT_EQ(app.GetAllDocuments()[0]->GetPathName(), (work / "set1" / "line 1").string());
            EXPECT_EQ(fs::current_path(), work);
            EXPECT_NE(app.GetInterpDatabase(), nullptr);
            // The project's name alone, though the project manager hands over its file's whole path.
            EXPECT_EQ(app.Title(), QStringLiteral("P - Trevan"));
            EXPECT_EQ(app.GetIniPath(), home_ / "config" / "Halvex" / "VQ_Trevan.ini");
            // The list: each line's label, then the placeholder.
            EXPECT_EQ(app.LineModel().rowCount(), 3);
            EXPECT_EQ(app.LineModel().data(app.LineModel().index(0)).toString(), "set1");
            EXPECT_EQ(app.LineModel().Selection(), 2);
        }
        EXPECT_EQ(fs::current_path(), programFolder);
        EXPECT_TRUE(script.asked.empty()) << script.asked.front();
        fs::current_path(start_);
    }
    EXPECT_TRUE(fs::exists(work / "interp.sdb"));
}

TEST_F(ViewApp, WithoutTheProjectFirstItDoesNotStart) {
    const fs::path work = Project("work", {"L"});
    const std::vector<QStringList> cases = {
        {},
        {"set1/L.HD", "-project=P", QString::fromStdString("-workdir=" + work.string())},
        {QString::fromStdString("-workdir=" + work.string()), "-coldir=set1", "-lf=L.HD"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        ModalScript script({Press(QMessageBox::Ok)});
        CVadro_ViewApp app;
        EXPECT_FALSE(app.InitInstance(arguments));
        EXPECT_EQ(script.asked, std::vector<std::string>{kNotStandAlone});
        // The command line is checked before anything of it is acted on.
        EXPECT_TRUE(app.GetAllDocuments().empty());
        EXPECT_EQ(app.GetProject(), nullptr);
        EXPECT_FALSE(fs::exists(work / "interp.sdb"));
    }
}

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
    EXPECT_FALSE(app.MemoryLimit());
}

TEST_F(ViewApp, ASecondWorkFolderGetsTheEditsFromThenOn) {
    const fs::path first = Project("first", {"L"});
    const fs::path second = Project("second", {"M"});
    ModalScript script;
    CVadro_ViewApp app;
    QStringList arguments = Options(first, {"L"});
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
    app.ProjectList().modified = true;
    // The settings table goes behind the program's back: its write fails.
    {
        Orlo::DB::CDatabase other(work / "interp.sdb", Orlo::DB::DB_OPEN_READ);
        other.Exec("DROP TABLE settings;");
        other.Close();
    }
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

TEST_F(ViewApp, AReadOnlyProjectFileShowsInTheTitle) {
    CVadro_ViewApp app;
    auto record = std::make_shared<CPrj>();
    record->attributes = kAttrReadOnly;
    app.SetProject(record);
    app.UpdateMainWindowTitle();
    EXPECT_EQ(app.Title(), " - Trevan (Read-Only)");
    record->attributes = kAttrDirectory | kAttrReadOnly;
    app.UpdateMainWindowTitle();
    EXPECT_EQ(app.Title(), " - Trevan");
}

}  // namespace
}  // namespace Trevan
