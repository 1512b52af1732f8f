// The application object: start-up and exit with the user's settings, its commands and their rules,
// the About box, the user's guides, Restore Factory Defaults and opening project files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/about_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "container/qrb.h"
#include "dialogs/dialogs/version_text.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "project/project.h"
#include "testing/child_process.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/core/orlo_error.h"
#include "utils/files/i_launch_manager.h"
#include "utils/files/saves/save_seams.h"

namespace Orlo::ProjectManager {
namespace {

using Testing::ReadFileBytes;
using Testing::RunCommand;
using Testing::ScratchDir;
using Testing::WriteFileBytes;

constexpr const char* kGpsRecord = R"(1,1,2,5,0,23,1,1,2,", ","Lat: ","Long: ","E: ","N: ","Z: ")";

/// What a shown message box said.
struct SBox {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class AppTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        // Never the real user's settings or work area.
        for (const char* folder : {"home", "config", "tmp"})
            std::filesystem::create_directories(scratch_ / folder);
        answer_.emplace([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes_.push_back({box->text(), box->icon(),
                                  box->defaultButton() ? box->standardButton(box->defaultButton())
                                                       : QMessageBox::NoButton});
                if (auto* button = box->button(boxAnswer_)) button->click();
                return;
            }
            dialogs_.push_back(dialog.metaObject()->className());
            if (dialogAnswer_) dialogAnswer_(dialog);
        });
    }

    void TearDown() override { answer_.reset(); }

    std::filesystem::path SettingsFile() const {
        return scratch_ / "config" / "Halvex Inc." / "VADRO_Project.ini";
    }

    /// Settings as a user's earlier run left them; no Getting Started dialog unless asked.
    void WriteSettings(const std::string& settings) {
        std::filesystem::create_directories(SettingsFile().parent_path());
        WriteFileBytes(SettingsFile(), "[Settings]\n" + settings);
    }

    // Below the program's homes: Qt keeps the configuration folder it first read for the rest of the
    // process and writes its own settings there after this test's folder has gone.
    ScratchDir scratch_{"app-test", Orlo::Testing::ProgramHomes()};
    Orlo::Testing::ScopedEnv home_{"HOME", scratch_ / "home"};
    Orlo::Testing::ScopedEnv config_{"XDG_CONFIG_HOME", scratch_ / "config"};
    Orlo::Testing::ScopedEnv tmp_{"TMPDIR", scratch_ / "tmp"};
    std::vector<SBox> boxes_;
    std::optional<CScopedModalAnswer> answer_;
    std::vector<std::string> dialogs_;
    QMessageBox::StandardButton boxAnswer_ = QMessageBox::Ok;
    std::function<void(QDialog&)> dialogAnswer_;
};

TEST_F(AppTest, AFirstStartWritesFirstRunAndTheDefaultGpsRecord) {
    {
        CVADRO_ProjectApp app;
        app.InitInstance({});  // whether a new project could be made is not the point here
        EXPECT_EQ(app.GpsFormat(), kGpsRecord);
        EXPECT_FALSE(app.GpsTokens().empty());
        app.ExitInstance();
    }
    // Byte for byte, as another INI reader sees it.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\n"
        "c.read(sys.argv[1])\n"
        "s=c['Settings']\n"
        "sys.stdout.write(s['first_run']+'|'+s['gps_config']+'|'+s['_report_interval_m']+'|'+"
        "s['_chart_legend_status'])\n";
    WriteFileBytes(scratch_ / "read.py", script);
    EXPECT_EQ(
        RunCommand("python3 '" + (scratch_ / "read.py").string() + "' '" + SettingsFile().string() + "'"),
        std::string("0|") + kGpsRecord + "|0|3");

    // A second start finds it not the first and keeps a record the user chose.
    CAppSettings(SettingsFile()).WriteString("gps_config", "0,1,2");
    CVADRO_ProjectApp app;
    app.InitInstance({});
    EXPECT_EQ(app.GpsFormat(), "0,1,2");
    app.ExitInstance();
    EXPECT_EQ(CAppSettings(SettingsFile()).GetInt("first_run", 1), 0);
    EXPECT_EQ(CAppSettings(SettingsFile()).GetString("gps_config"), "0,1,2");
}

TEST_F(AppTest, TheReportIntervalReadsAsAtofAndIsWrittenAsAStreamWritesIt) {
    struct Case {
        const char* stored;
        double read;
        const char* written;
    } cases[] = {
        {"2.5", 2.5, "2.5"},
        {"abc", 0.0, "0"},
        {" 3.25 m", 3.25, "3.25"},
        {"-1e2", -100.0, "-100"},
        {"0.1234567", 0.1234567, "0.123457"},
        {"1e9", 1e9, "1e+09"},
        {"+-1", 0.0, "0"},
        {"inf", 0.0, "0"},
    };
    // A user's decimal-comma locale changes neither the reading nor the writing.
    Testing::GlobalLocale locale("de_DE.UTF-8");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteSettings(std::string("do_not_show_gettingstarted_dlg=1\n_report_interval_m=") + c.stored + "\n");
        CVADRO_ProjectApp app;
        app.InitInstance({});
        EXPECT_EQ(app.ReportInterval_m(), c.read);
        app.ExitInstance();
        EXPECT_EQ(CAppSettings(SettingsFile()).GetString("_report_interval_m"), c.written);
    }
}

TEST_F(AppTest, AnExitAfterAFailedStartWritesBackWhatItRead) {
    WriteSettings(
        "first_run=0\ndo_not_show_gettingstarted_dlg=1\ngps_config=0,1,2\n_report_interval_m=2.5\n"
        "_chart_legend_status=5\n");
    const auto before = ReadFileBytes(SettingsFile());
    CVADRO_ProjectApp app;
    EXPECT_FALSE(app.InitInstance({(scratch_ / "no such project.qrb").c_str()}));
    EXPECT_EQ(app.ActiveDocument(), nullptr);
    app.ExitInstance();
    const CAppSettings after(SettingsFile());
    EXPECT_EQ(after.GetInt("do_not_show_gettingstarted_dlg", 0), 1);
    EXPECT_EQ(after.GetString("gps_config"), "0,1,2");
    EXPECT_EQ(after.GetString("_report_interval_m"), "2.5");
    EXPECT_EQ(after.GetInt("_chart_legend_status", 0), 5);
}

TEST_F(AppTest, TheApplicationAnswersTheProjectBufferAsAnObserver) {
    CVADRO_ProjectApp app;
    IProjectObserver& observer = app;
    EXPECT_EQ(observer.AppName(), "VADRO_Project");
    EXPECT_EQ(observer.ObserverId()->id, int(::getpid()));
    EXPECT_TRUE(observer.OnBufferMessageA("line"));
    EXPECT_FALSE(observer.OnBufferMessageA(nullptr));
    EXPECT_TRUE(observer.OnBufferMessageB("line"));
    EXPECT_FALSE(observer.OnBufferMessageB(nullptr));
}

TEST_F(AppTest, TheApplicationsCommandsAndTheirRules) {
    WriteSettings("do_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    app.InitInstance({});
    auto& commands = app.Commands();
    // The actions are the main frame's; made here when it has not made them.
    for (int id :
         {kFileNew, kFileOpen, kAppAbout, kContactUs, kRestoreFactoryDefaults, kUserGuide, kTrevanGuide,
          kProcessingGuide, kUseGettingStarted, kGpsFormat, kAppExit, kProjectReportCsv})
        commands.Action(id, {}, {}, id == kUseGettingStarted);
    commands.UpdateAll();
    for (int id : {kFileNew, kFileOpen, kAppAbout, kContactUs, kRestoreFactoryDefaults, kUserGuide,
                   kTrevanGuide, kProcessingGuide, kUseGettingStarted, kGpsFormat, kAppExit}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(commands.Find(id)->isEnabled());
    }
    // The project report is the document's: enabled exactly while one is open.
    EXPECT_EQ(commands.State(kProjectReportCsv).enabled, app.ActiveDocument() != nullptr);

    // The Getting Started switch shows its check mark while the dialog is in use, and exit keeps it.
    EXPECT_FALSE(commands.State(kUseGettingStarted).checked);
    commands.Find(kUseGettingStarted)->trigger();
    EXPECT_TRUE(commands.Find(kUseGettingStarted)->isChecked());
    EXPECT_FALSE(app.DoNotShowGettingStarted());
    app.ExitInstance();
    EXPECT_EQ(CAppSettings(SettingsFile()).GetInt("do_not_show_gettingstarted_dlg", 1), 0);
}

TEST_F(AppTest, TheAboutBoxShowsTheProgramsVersion) {
    CVADRO_ProjectApp app;
    app.InitInstance({});
    EXPECT_EQ(app.InternalName(), "VADRO_Project");
    EXPECT_FALSE(app.ProductVersion().empty());
    QString title, version;
    dialogAnswer_ = [&](QDialog& dialog) {
        title = dialog.windowTitle();
        if (auto* label = dialog.findChild<QLabel*>("version")) version = label->text();
        dialog.accept();
    };
    dialogs_.clear();
    ASSERT_TRUE(app.Commands().Execute(kAppAbout));
    EXPECT_EQ(dialogs_, (std::vector<std::string>{"Orlo::ProjectManager::CAboutDlg"}));
    EXPECT_EQ(title, "About VADRO_Project");
    EXPECT_EQ(version.toStdString(), VersionText(3, 3, 0, 0, "VADRO_Project"));
}

/// Opens files by answering as it was told; remembers what it was asked to open.
class FakeLauncher : public ILaunchManager {
public:
    enum EAnswer { kOpens, kNoProgram, kCannotStart };
    FakeLauncher(EAnswer answer, std::vector<std::string>& opened) : answer_(answer), opened_(opened) {}
    bool LaunchAssociatedApp(const std::string& file) override {
        opened_.push_back(file);
        if (answer_ == kCannotStart)
            throw CError(-1602, "Failed to launch child process: xdg-open", 5, "test");
        return answer_ == kOpens;
    }
    bool RegisterApp(IProjectObserver*, const std::string&) override { return false; }
    bool CloseAll() override { return true; }
    bool SaveAll() override { return true; }
    bool SwitchToWindow(const std::string&) override { return false; }

private:
    EAnswer answer_;
    std::vector<std::string>& opened_;
};

TEST_F(AppTest, UserGuidesOpenInTheAssociatedProgramOrSayWhatIsMissing) {
    struct Case {
        int command;
        const char* file;
        FakeLauncher::EAnswer answer;
    } cases[] = {
        {kUserGuide, "VADRO_Project Manual.pdf", FakeLauncher::kOpens},
        {kTrevanGuide, "Trevan Manual.pdf", FakeLauncher::kNoProgram},
        {kProcessingGuide, "Processing Manual.pdf", FakeLauncher::kCannotStart},
    };
    CVADRO_ProjectApp app;
    app.InitInstance({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> opened;
        app.SetGuideLauncher(std::make_unique<FakeLauncher>(c.answer, opened));
        boxes_.clear();
        ASSERT_TRUE(app.Commands().Execute(c.command));
        EXPECT_EQ(opened, (std::vector<std::string>{app.AppDir() + "/MANUAL/" + c.file}));
        if (c.answer == FakeLauncher::kOpens) {
            EXPECT_TRUE(boxes_.empty());
        } else {
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_TRUE(boxes_[0].text.startsWith(
                "Unable to open help file, please make sure you have a pdf reader installed.\n"));
            EXPECT_EQ(boxes_[0].icon, QMessageBox::Information);
        }
    }
}

TEST_F(AppTest, RestoreFactoryDefaultsAsksThenResetsAndCloses) {
    WriteSettings("first_run=0\ndo_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    app.InitInstance({});
    ASSERT_NE(app.MainFrame(), nullptr);
    ASSERT_TRUE(app.MainFrame()->isVisible());

    // No (the default button) changes nothing.
    boxAnswer_ = QMessageBox::No;
    app.Commands().Execute(kRestoreFactoryDefaults);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.startsWith("Restore factory settings and layouts?"));
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes_[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(CAppSettings(SettingsFile()).GetInt("first_run", 1), 0);
    EXPECT_TRUE(app.DoNotShowGettingStarted());
    EXPECT_TRUE(app.MainFrame()->isVisible());

    boxAnswer_ = QMessageBox::Yes;
    app.Commands().Execute(kRestoreFactoryDefaults);
    const CAppSettings settings(SettingsFile());
    EXPECT_EQ(settings.GetInt("first_run", 0), 1);
    EXPECT_EQ(settings.GetInt("use_apply_change_tootip", 0), 1);
    EXPECT_FALSE(app.DoNotShowGettingStarted());
    EXPECT_FALSE(app.MainFrame()->isVisible());
    app.ExitInstance();
    EXPECT_EQ(CAppSettings(SettingsFile()).GetInt("do_not_show_gettingstarted_dlg", 1), 0);
}

TEST_F(AppTest, OpenLeavesAContainerItCannotUnwrapAsItWas) {
    // An enciphered envelope cut short inside its header.
    const auto container = scratch_ / "cut.qrb";
    const std::string bytes("\x00\x00\x00\xF0\x08\x8A\x80\x41\x01\x00\x00\x00", 12);
    WriteFileBytes(container, bytes);
    WriteSettings("do_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    app.InitInstance({});
    auto* open = app.ActiveDocument();

    bool nonNative = false;
    dialogAnswer_ = [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        nonNative = files->testOption(QFileDialog::DontUseNativeDialog);
        files->selectFile(QString::fromStdString(container.string()));
        static_cast<QDialog*>(files)->accept();
    };
    boxes_.clear();
    ASSERT_TRUE(app.Commands().Execute(kFileOpen));
    EXPECT_TRUE(nonNative);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.startsWith("Unable to open")) << boxes_[0].text.toStdString();
    EXPECT_EQ(app.ActiveDocument(), open);
    EXPECT_EQ(ReadFileBytes(container), bytes);
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.path()))
        EXPECT_EQ(entry.path().extension(), entry.is_directory() ? "" : ".qrb") << entry.path();
    EXPECT_TRUE(CAppSettings(SettingsFile()).RecentFiles().empty());
}

/// A saved container is a whole ZIP whose project database passes SQLite's own check.
void ExpectSoundContainer(const std::filesystem::path& qrb, const std::filesystem::path& scratch) {
    const std::string test = RunCommand("unzip -t '" + qrb.string() + "'");
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    const auto out = scratch / ("unpacked-" + qrb.stem().string());
    RunCommand("unzip -q -o '" + qrb.string() + "' -d '" + out.string() + "'");
    EXPECT_EQ(RunCommand("sqlite3 '" + (out / "interp.sdb").string() + "' 'PRAGMA integrity_check;'"),
              "ok\n");
}

TEST_F(AppTest, NewSaveAsReopenAndAFailedSave) {
    WriteSettings("do_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.ActiveDocument(), nullptr);
    EXPECT_TRUE(app.Commands().State(kProjectReportCsv).enabled);

    const auto qrb = scratch_ / "t.qrb";
    dialogAnswer_ = [&](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(qrb.string()));
            static_cast<QDialog*>(files)->accept();
        }
    };
    ASSERT_TRUE(app.Commands().Execute(kFileSaveAs));
    ExpectSoundContainer(qrb, scratch_.path());
    // Saved under a name, the project is one to find again, as an opened one is.
    EXPECT_EQ(CAppSettings(SettingsFile()).RecentFiles(), std::vector<std::string>{qrb.string()});

    // Reopened through the application: the title is the file's name, and the file heads the recent list.
    auto* reopened = app.OpenDocumentFile(QString::fromStdString(qrb.string()));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(app.ActiveDocument(), reopened);
    EXPECT_EQ(reopened->Title(), "t.qrb");
    EXPECT_EQ(app.MainFrame()->windowTitle(), "t.qrb[*] - VADRO_Project");
    reopened->SetModifiedFlag();
    EXPECT_TRUE(app.MainFrame()->isWindowModified());
    reopened->SetModifiedFlag(false);
    EXPECT_EQ(reopened->PathName().toStdString(), qrb.string());
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_EQ(CAppSettings(SettingsFile()).RecentFiles(), std::vector<std::string>{qrb.string()});

    // Messages name the project's files below the user's file, never in the private work folder.
    boxes_.clear();
    const std::string work = reopened->GetProject()->WorkDir().string();
    app.Messenger()->ErrorMessage("Cannot read " + work + "/Lineset1/L1.DT1.");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.toStdString(), "Cannot read " + qrb.string() + "/Lineset1/L1.DT1.");

    // A save that fails keeps the old path, with the message that says so.
    const auto other = scratch_ / "u.qrb";
    dialogAnswer_ = [&](QDialog& dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            files->selectFile(QString::fromStdString(other.string()));
            static_cast<QDialog*>(files)->accept();
        }
    };
    boxes_.clear();
    {
        CScopedSaveFaults full(1000, ENOSPC);
        app.Commands().Execute(kFileSaveAs);
    }
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(reopened->PathName().toStdString(), qrb.string());
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(
        boxes_.back().text,
        "The project was not saved.\nThe operation was cancelled by the user or an attachment is currently "
        "open.");
    app.ExitInstance();
    EXPECT_EQ(CAppSettings(SettingsFile()).RecentFiles(), std::vector<std::string>{qrb.string()});
}

// The body of the other program in the test below: it holds the container ORLO_HELD_PROJECT open, says
// so on its output and lets it go when its input ends.
TEST(AppChild, DISABLED_HoldTheProjectUntilTheInputEnds) {
    const char* project = std::getenv("ORLO_HELD_PROJECT");
    ASSERT_NE(project, nullptr);
    QRB held(project, "");
    const std::string said = "\nheld\n";
    ASSERT_EQ(::write(STDOUT_FILENO, said.data(), said.size()), ssize_t(said.size()));
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

// Two programs saving one project replace each other's work: a project that another running program
// holds is opened only once the user, told so, agrees; on No nothing is opened and the open project
// stays.
TEST_F(AppTest, AProjectAnotherProgramHoldsOpensOnlyWhenTheUserAgrees) {
    WriteSettings("first_run=0\ndo_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const auto qrb = scratch_ / "held.qrb";
    ASSERT_TRUE(app.ActiveDocument()->DoSave(QString::fromStdString(qrb.string())));
    app.OnFileNew();  // this program's own hold on the file is no other program's
    auto* open = app.ActiveDocument();
    ASSERT_NE(open, nullptr);

    int in[2] = {-1, -1}, out[2] = {-1, -1};
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t other =
        Testing::SpawnProgram({std::filesystem::read_symlink("/proc/self/exe").string(),
                               "--gtest_filter=AppChild.DISABLED_HoldTheProjectUntilTheInputEnds",
                               "--gtest_also_run_disabled_tests"},
                              in[0], out[1], -1, {"ORLO_HELD_PROJECT=" + qrb.string()});
    ::close(in[0]);
    ::close(out[1]);
    ASSERT_GT(other, 0);
    // The child's test framework speaks first; the child says "held" once it holds the project.
    std::string said;
    for (char c = 0; said.find("\nheld\n") == std::string::npos && ::read(out[0], &c, 1) == 1;) said += c;
    ASSERT_NE(said.find("\nheld\n"), std::string::npos) << said;

    boxes_.clear();
    boxAnswer_ = QMessageBox::No;
    EXPECT_EQ(app.OpenDocumentFile(QString::fromStdString(qrb.string())), nullptr);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains("is open in another program (process " + QString::number(other)))
        << boxes_[0].text.toStdString();
    EXPECT_EQ(boxes_[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes_[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(app.ActiveDocument(), open);
    EXPECT_EQ(app.ActiveDocument()->PathName().toStdString().find(qrb.string()), std::string::npos);

    // Chosen from the recent list and refused there, the project stays in the list: it was not lost,
    // only held.
    const std::vector<std::string> recent = app.Settings().RecentFiles();
    const auto listed = std::find(recent.begin(), recent.end(), qrb.string());
    ASSERT_NE(listed, recent.end());
    boxes_.clear();
    app.OpenRecentFile(static_cast<int>(listed - recent.begin()));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains("is open in another program")) << boxes_[0].text.toStdString();
    EXPECT_EQ(app.ActiveDocument(), open);
    EXPECT_EQ(app.Settings().RecentFiles(), recent);

    boxes_.clear();
    boxAnswer_ = QMessageBox::Yes;
    auto* both = app.OpenDocumentFile(QString::fromStdString(qrb.string()));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->PathName().toStdString(), qrb.string());
    EXPECT_EQ(boxes_.size(), 1u);

    // Once the other program has let it go, the project opens without a question.
    ::close(in[1]);
    EXPECT_EQ(Testing::WaitForExit(other), 0);
    ::close(out[0]);
    app.OnFileNew();
    boxes_.clear();
    ASSERT_NE(app.OpenDocumentFile(QString::fromStdString(qrb.string())), nullptr);
    EXPECT_TRUE(boxes_.empty());
    app.ExitInstance();
}

// The File menu lists the recent projects, newest first, each an action that opens it; one that can no
// longer be opened is reported and leaves the list.
TEST_F(AppTest, TheFileMenuOpensTheRecentProjects) {
    WriteSettings("first_run=0\ndo_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const auto gone = scratch_ / "gone.qrb", first = scratch_ / "first.qrb", second = scratch_ / "b & c.qrb";
    for (const auto& qrb : {gone, first, second}) {
        ASSERT_TRUE(app.ActiveDocument()->DoSave(QString::fromStdString(qrb.string())));
        ASSERT_NE(app.OpenDocumentFile(QString::fromStdString(qrb.string())), nullptr);
    }
    std::filesystem::remove(gone);
    QMenu* file = nullptr;
    for (QAction* menu : app.MainFrame()->menuBar()->actions())
        if (menu->text() == "&File") file = menu->menu();
    ASSERT_NE(file, nullptr);
    // The entries the menu shows when it opens: text and the path each opens.
    const auto shown = [&]() {
        emit file->aboutToShow();
        std::vector<std::string> texts;
        for (QAction* action : file->actions())
            if (action->objectName().startsWith("recentFile") && action->isVisible())
                texts.push_back(action->text().toStdString());
        return texts;
    };
    std::vector<std::string> texts = shown();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("&1 ", 0), 0u);
    EXPECT_TRUE(texts[0].ends_with("b && c.qrb")) << texts[0];
    EXPECT_TRUE(texts[1].ends_with("first.qrb")) << texts[1];
    EXPECT_TRUE(texts[2].ends_with("gone.qrb")) << texts[2];

    // The second entry opens its project, which then heads the list.
    QAction* secondEntry = nullptr;
    for (QAction* action : file->actions())
        if (action->objectName() == "recentFile2") secondEntry = action;
    ASSERT_NE(secondEntry, nullptr);
    secondEntry->trigger();
    ASSERT_NE(app.ActiveDocument(), nullptr);
    EXPECT_EQ(app.ActiveDocument()->PathName().toStdString(), first.string());
    EXPECT_EQ(CAppSettings(SettingsFile()).RecentFiles(),
              (std::vector<std::string>{first.string(), second.string(), gone.string()}));

    // The project that went away: a message, and the list forgets it.
    boxes_.clear();
    for (QAction* action : file->actions())
        if (action->objectName() == "recentFile3") action->trigger();
    EXPECT_FALSE(boxes_.empty());
    EXPECT_EQ(CAppSettings(SettingsFile()).RecentFiles(),
              (std::vector<std::string>{first.string(), second.string()}));
    EXPECT_EQ(shown().size(), 2u);
    if (auto* document = app.ActiveDocument()) document->SetModifiedFlag(false);
    app.ExitInstance();
}

TEST_F(AppTest, CancelAtTheSaveQuestionKeepsTheModifiedProject) {
    // New, Open and Restore Factory Defaults all ask first; Cancel leaves everything as it was.
    WriteSettings("first_run=0\ndo_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    ASSERT_TRUE(app.InitInstance({}));
    auto* document = app.ActiveDocument();
    ASSERT_NE(document, nullptr);
    const auto qrb = scratch_ / "t.qrb";
    ASSERT_TRUE(document->DoSave(QString::fromStdString(qrb.string())));
    document->SetModifiedFlag(true);
    const auto work = std::filesystem::current_path();

    boxAnswer_ = QMessageBox::Cancel;
    boxes_.clear();
    app.Commands().Execute(kFileNew);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(app.OpenDocumentFile(QString::fromStdString(qrb.string())), document);
    EXPECT_EQ(boxes_.size(), 2u);
    app.Commands().Execute(kRestoreFactoryDefaults);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_TRUE(boxes_.back().text.startsWith("You must save your work before restoring factory defaults."));

    EXPECT_EQ(app.ActiveDocument(), document);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(std::filesystem::current_path(), work);
    EXPECT_EQ(CAppSettings(SettingsFile()).GetInt("first_run", 1), 0);
    EXPECT_TRUE(app.MainFrame()->isVisible());
}

TEST_F(AppTest, OpeningUnwrapsAnEnvelopeAndClosesTheOpenProject) {
    WriteSettings("do_not_show_gettingstarted_dlg=1\n");
    CVADRO_ProjectApp app;
    ASSERT_TRUE(app.InitInstance({}));
    const auto qrb = scratch_ / "plain.qrb";
    ASSERT_TRUE(app.ActiveDocument()->DoSave(QString::fromStdString(qrb.string())));
    const auto archive = ReadFileBytes(qrb);

    // The same archive in a plain envelope: a 24-byte header in front of it.
    const auto wrapped = scratch_ / "wrapped.qrb";
    std::string header("\x00\x00\x00\xF0\x08\x8A\x80\x41", 8);
    header.resize(24, '\0');
    WriteFileBytes(wrapped, header + archive);
    // The open project is closed, which deletes its document: compared by address, the new document
    // could equal the old one whenever the allocator hands the same memory out again.
    const QPointer<CVADRO_ProjectDoc> first = app.ActiveDocument();
    const QString firstPath = first->PathName();
    auto* opened = app.OpenDocumentFile(QString::fromStdString(wrapped.string()));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(app.ActiveDocument(), opened);
    EXPECT_NE(opened->PathName(), firstPath);
    EXPECT_EQ(QFileInfo(opened->PathName()).fileName(), "wrapped.qrb");
    EXPECT_EQ(ReadFileBytes(wrapped), archive);
    EXPECT_EQ(opened->Title(), "wrapped.qrb");
    app.ExitInstance();
}

// "Browse for Project File" at start-up with a file that is not a project: the message, and the program
// carries on in a new project. An archive without a project database (a map export renamed) is refused
// with a message of its own, before the open project is closed.
TEST_F(AppTest, AFileThatIsNoProjectIsRefusedAndTheProgramCarriesOn) {
    const auto notes = scratch_ / "notes.qrb";
    WriteFileBytes(notes, "survey notes, not a project\n");
    const auto map = scratch_ / "map.qrb";
    WriteFileBytes(scratch_ / "zip.py",
                   "import sys,zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                   "    z.writestr('doc.kml','<kml/>')\n"
                   "    z.writestr('files/a.png','png')\n");
    RunCommand("python3 '" + (scratch_ / "zip.py").string() + "' '" + map.string() + "'");
    const QString refused =
        QStringLiteral("Unable to open %1.\nIt is not a project: it holds no project database.")
            .arg(QString::fromStdString(map.string()));

    struct Case {
        std::filesystem::path file;
        QString message;  // empty: whatever the opening says
    } cases[] = {{notes, {}}, {map, refused}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        WriteSettings("first_run=0\n");
        boxes_.clear();
        dialogs_.clear();
        dialogAnswer_ = [&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                files->selectFile(QString::fromStdString(c.file.string()));
                static_cast<QDialog*>(files)->accept();
            } else if (auto* browse = dialog.findChild<QAbstractButton*>(QStringLiteral("choice1013"))) {
                browse->click();
            }
        };
        CVADRO_ProjectApp app;
        ASSERT_TRUE(app.InitInstance({}));
        EXPECT_NE(app.ActiveDocument(), nullptr);
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(dialogs_.size(), 2u);  // Getting Started, then the file dialog
        ASSERT_EQ(boxes_.size(), 1u);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes_.front().text, c.message);
        }
        app.ExitInstance();
    }

    // Opened over a saved project, the archive is refused and that project stays open.
    WriteSettings("do_not_show_gettingstarted_dlg=1\n");
    dialogAnswer_ = {};
    CVADRO_ProjectApp app;
    ASSERT_TRUE(app.InitInstance({}));
    auto* document = app.ActiveDocument();
    ASSERT_TRUE(document->DoSave(QString::fromStdString((scratch_ / "kept.qrb").string())));
    boxes_.clear();
    EXPECT_EQ(app.OpenDocumentFile(QString::fromStdString(map.string())), nullptr);
    EXPECT_EQ(app.ActiveDocument(), document);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_.front().text, refused);
    // A saved project still opens.
    EXPECT_NE(app.OpenDocumentFile(QString::fromStdString((scratch_ / "kept.qrb").string())), nullptr);
    app.ExitInstance();
}

TEST_F(AppTest, TheProgramSavesAPictureOfItsWindowWithoutADisplay) {
    const std::string program = (Orlo::Testing::ProgramDir() / "VADRO_Project").string();
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "the program is not built";
    const auto picture = scratch_ / "shot.png";
    const std::string environment = "QT_QPA_PLATFORM=offscreen HOME='" + (scratch_ / "home").string() +
                                    "' XDG_CONFIG_HOME='" + (scratch_ / "config").string() + "' TMPDIR='" +
                                    (scratch_ / "tmp").string() + "' ";
    // A new project (its Getting Started dialog dismissed), then a project file that cannot be opened.
    EXPECT_EQ(RunCommand(environment + program + " --screenshot '" + picture.string() + "' 2>/dev/null"), "");
    ASSERT_TRUE(std::filesystem::exists(picture));
    EXPECT_EQ(ReadFileBytes(picture).substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_EQ(RunCommand(environment + program + " --screenshot '" + (scratch_ / "no.png").string() + "' '" +
                         (scratch_ / "no such.qrb").string() + "' 2>/dev/null")
                  .rfind("FAILED:", 0),
              0u);
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "no.png"));
    // Nothing of the new project is left in the work area.
    EXPECT_TRUE(std::filesystem::is_empty(scratch_ / "tmp" / "orlo_qrb"));

    // Names relative to the folder the program starts in, though opening a project changes the folder.
    {
        Orlo::Testing::FixtureProject fixture;
        Orlo::Testing::PackFixtureProject(fixture, scratch_ / "sample.qrb");
    }
    EXPECT_EQ(RunCommand("cd '" + scratch_.path().string() + "' && " + environment + program +
                         " --screenshot sample.png sample.qrb 2>/dev/null"),
              "");
    EXPECT_EQ(ReadFileBytes(scratch_ / "sample.png").substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
}

}  // namespace
}  // namespace Orlo::ProjectManager
