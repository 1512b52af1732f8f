// The application's own commands: the about text, the diagnostic mode and the intermediate-file switch
// as the settings file keeps them, restoring the default settings, removing the slice settings from a
// grid file, and the feedback form's data and start.

#include "apps/slice_viewer/app/app_commands.h"
#include "apps/slice_viewer/dialogs/about_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/code_logger.h"
#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/scripted_host.h"
#include "apps/viewer_common/widgets/registry_profile.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

TEST(AppCommands, AboutTextFollowsTheProductVersion) {
    const std::string name = "VQ_Kordel";
    struct Case {
        std::array<uint16_t, 4> version;
        const std::string* product;
        const char* expected;
    };
    // In these rows a first number of 1 drops the version line, a fourth number of 0 drops the
    // build part, and the third number picks the stage name. The figure behind Alpha, Beta or
    // Release Candidate is the fourth number without its hundreds: 120 gives Alpha 20, 210 gives
    // Beta 10, 302 gives 2. A null product leaves out the last line.
    const Case cases[] = {
        {{2, 7, 0, 150}, &name, "Version 2\nRelease 7 (build 150 64 bit)\nVQ_Kordel"},
        {{1, 3, 0, 0}, nullptr, "Release 3"},
        {{2, 7, 100, 5}, nullptr, "Version 2\nRelease 7 Pre-Alpha Demo (build 5 64 bit)"},
        {{2, 7, 150, 120}, nullptr, "Version 2\nRelease 7 Alpha 20 (build 120 64 bit)"},
        {{2, 7, 250, 210}, nullptr, "Version 2\nRelease 7 Beta 10 (build 210 64 bit)"},
        {{2, 7, 301, 302}, nullptr, "Version 2\nRelease 7 Release Candidate (Gamma) 2 (build 302 64 bit)"},
        {{2, 7, 50, 0}, nullptr, "Version 2\nRelease 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(AboutVersionText(c.version, c.product), c.expected);
    }
}

// Runs each test on a whole application started in its own home folder. Commands go through the
// main window's router, and message boxes are replaced by a recorder that keeps their texts in
// messages_ and answers OK, so a test runs unattended and can still check what the user would be
// told. Tests that need a file dialog or a program launcher swap those services themselves.
class AppCommandsTest : public Orlo::Testing::ApplicationTest {
protected:
    void SetUp() override {
        // Set before InitInstance(), so that a box shown during start-up is recorded too and does
        // not wait for a user.
        app_.Services().box = [this](const Ui::SBox& box) {
            messages_.push_back(box.text);
            return Ui::kBoxOk;
        };
        ASSERT_TRUE(app_.InitInstance({}));
    }
    Orlo::Ui::CCommandRouter& Router() { return app_.MainFrame()->Commands(); }
    // Read from disk at each call, so a comparison sees what was saved and not what the program
    // holds in memory.
    std::string Ini() { return Orlo::Testing::ReadFileBytes(app_.IniPath()); }

    // The order matters: the home folder and the environment variable are in place before app_ is
    // built, and app_ is destroyed before they are undone.
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
    CDRNApp app_;
    std::vector<std::string> messages_;
};

TEST_F(AppCommandsTest, TheAboutBoxShowsTheProgramsVersion) {
    QString shown;
    // Execute() does not return until the modal box closes, so the answer is installed first. A
    // dialog of another type is accepted too but leaves the text empty, which fails the check
    // below.
    const CScopedModalAnswer answer([&shown](QDialog& dialog) {
        if (auto* about = qobject_cast<CAboutDlg*>(&dialog)) shown = about->VersionText();
        dialog.accept();
    });
    ASSERT_TRUE(Router().Execute(kIdAppAbout));
    // The test program's own version block.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Version "))) << shown.toStdString();
}

TEST_F(AppCommandsTest, SwitchesAreKeptInTheSettingsFile) {
    ASSERT_NE(app_.Logger(), nullptr);
    // The test holds for either start level. From 1 the first run gives 2, writes LOG_LEVEL=2 and
    // checks the entry; from 2 it gives 1 and clears it. The second run returns to the start.
    const int level = app_.Logger()->GetLogLevel();
    ASSERT_TRUE(Router().Execute(kIdDiagnosticMode));
    EXPECT_EQ(app_.Logger()->GetLogLevel(), level == 2 ? 1 : 2);
    EXPECT_NE(Ini().find(level == 2 ? "LOG_LEVEL=1" : "LOG_LEVEL=2"), std::string::npos);
    EXPECT_EQ(Router().State(kIdDiagnosticMode).checked, level != 2);
    ASSERT_TRUE(Router().Execute(kIdDiagnosticMode));
    EXPECT_EQ(app_.Logger()->GetLogLevel(), level);

    // The whole file is compared, so switching twice must bring back the same bytes and not only
    // the same value.
    const std::string before = Ini();
    const bool checked = Router().State(kIdCleanIntermediateFiles).checked;
    ASSERT_TRUE(Router().Execute(kIdCleanIntermediateFiles));
    EXPECT_NE(Ini(), before);
    EXPECT_EQ(Router().State(kIdCleanIntermediateFiles).checked, !checked);
    ASSERT_TRUE(Router().Execute(kIdCleanIntermediateFiles));
    EXPECT_EQ(Ini(), before);
}

TEST_F(AppCommandsTest, RestoringDefaultsDeletesTheSettingsFile) {
    // Starting the application has already written the file; without it the check for its removal
    // would prove nothing.
    ASSERT_TRUE(fs::exists(app_.IniPath()));
    EXPECT_EQ(app_.IniPath().filename(), "VQ_Mapper.ini");
    ASSERT_TRUE(Router().Execute(kIdRestoreDefaults));
    EXPECT_FALSE(fs::exists(app_.IniPath()));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0],
              "Current settings have been deleted successfuly.\n The application must be restarted for the "
              "default settings to take effect.");
    // The file is gone by now, so the second attempt takes the failure path.
    ASSERT_TRUE(Router().Execute(kIdRestoreDefaults));
    EXPECT_EQ(
        messages_.back(),
        "An error occurred while attempting to delete VQ_Mapper.ini file.\nDefault settings could not be "
        "restored.");
}

TEST_F(AppCommandsTest, RemovingTheSliceSettingsLeavesTheRestOfTheGridFile) {
    fs::create_directories(home_ / "grid");
    const std::string grid = WriteGrid(home_ / "grid", CrossedGrid()).string();
    // A close writes the settings node.
    CDRNDoc* document = app_.OpenDocumentFile(grid);
    ASSERT_NE(document, nullptr);
    document->OnCloseDocument();
    // Without this node in the file the removal below would have nothing to show.
    ASSERT_NE(Orlo::Testing::ReadFileBytes(grid).find("<VADRO_Mapper_Settings"), std::string::npos);
    // The expected file: the original without the node, through another XML reader.
    const fs::path expected = home_ / "expected.xml";
    // Works on the direct children of the root only. list() copies them first, because removing a
    // node from the live list while walking it would skip its neighbour.
    const std::string script =
        "import sys, xml.dom.minidom as m\n"
        "d = m.parse(sys.argv[1])\n"
        "for n in list(d.documentElement.childNodes):\n"
        "    if n.nodeType == n.ELEMENT_NODE and n.tagName == 'VADRO_Mapper_Settings':\n"
        "        d.documentElement.removeChild(n)\n"
        "open(sys.argv[2], 'w').write(d.documentElement.toxml())\n";
    Orlo::Testing::WriteFileBytes(home_ / "remove.py", script);
    ASSERT_EQ(Orlo::Testing::RunCommand("/usr/bin/python3 '" + (home_ / "remove.py").string() + "' '" + grid +
                                        "' '" + expected.string() + "'"),
              "");

    std::vector<std::string> titles;
    app_.Services().openFileName = [&](const Ui::SFileRequest& request) {
        titles.push_back(request.filter);
        return grid;
    };
    ASSERT_TRUE(Router().Execute(kIdRemoveSliceSettings));
    EXPECT_EQ(titles, (std::vector<std::string>{"JQL file (*.jql)"}));
    // Canonical XML evens out attribute order, quotes and empty elements, and tr turns each run of
    // white space into one blank. White space left where the node stood therefore does not count
    // as a difference.
    const auto c14n = [](const std::string& file) {
        return Orlo::Testing::RunCommand("xmllint --c14n '" + file + "' | tr -s ' \\n\\r\\t' ' '");
    };
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(grid).find("VADRO_Mapper_Settings"), std::string::npos);
    EXPECT_EQ(c14n(grid), c14n(expected.string()));
    // Success is silent, which also means that the list compared below can hold only the bad
    // file's message.
    EXPECT_TRUE(messages_.empty());

    // A file that is no grid file.
    Orlo::Testing::WriteFileBytes(home_ / "bad.jql", "not xml");
    app_.Services().openFileName = [&](const Ui::SFileRequest&) { return (home_ / "bad.jql").string(); };
    ASSERT_TRUE(Router().Execute(kIdRemoveSliceSettings));
    EXPECT_EQ(
        messages_,
        (std::vector<std::string>{"An error occurred while accessing JQL file.\nOperation aborted.\n"}));
}

TEST_F(AppCommandsTest, TheFeedbackFormGetsItsDataAndTheLogOrSaysItIsNotSet) {
    std::vector<std::vector<std::string>> started;
    auto launcher = std::make_shared<CRecordingLauncher>();
    app_.Services().launcher = launcher;
    // Keeps program and arguments in one list, program first, and starts nothing.
    launcher->start = [&](const std::string& program, const std::vector<std::string>& arguments) {
        std::vector<std::string> call = {program};
        call.insert(call.end(), arguments.begin(), arguments.end());
        started.push_back(call);
        return true;
    };
    // No program is registered yet: the user is told so, but the data file read below is written
    // all the same.
    ASSERT_TRUE(Router().Execute(kIdHelpReportForm));
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("not available"), std::string::npos) << messages_[0];
    const fs::path ini = CAppCommands::ReportFormIniPath();
    EXPECT_EQ(ini, home_ / "data" / "Halvex" / "Plintar.ini");
    const std::string text = Orlo::Testing::ReadFileBytes(ini);
    for (const char* key : {"[AppInfo]", "Name=", "Clk(s)=", "Stat=", "Log="})
        EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
    EXPECT_NE(text.find(", 320"), std::string::npos) << text;

    // The blank in the name shows whether the path stays one item when it is handed to the
    // launcher.
    const std::string program = (home_ / "feedback form").string();
    ASSERT_TRUE(WriteRegistryString("Halvex Inc.", "PLINTAR_PATH", program, program.size()));
    ASSERT_TRUE(Router().Execute(kIdHelpReportForm));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<std::string>{program, app_.Logger()->GetLogFilePath().string()}));
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
