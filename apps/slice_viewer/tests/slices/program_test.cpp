// The program itself, started as the project manager starts it on a grid and unattended: it opens the
// grid the last argument names and saves a picture of its main window; without a grid, or from a folder
// without colour maps, it says so and ends with a failure. A file it refuses keeps its bytes and its
// folder: nothing is removed, made or rewritten for it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>

#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/folder_snapshot.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

struct SRun {
    int exitCode = -1;
    std::string errors;
};

SRun RunKordel(const QStringList& arguments,
               const fs::path& program = Orlo::Testing::ProgramDir() / "VQ_Kordel") {
    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start();
    EXPECT_TRUE(process.waitForFinished(-1));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardError().toStdString()};
}

class KordelProgramTest : public ::testing::Test {
protected:
    // The viewer and whatever it started end with the test, even when it outlives its wait.
    Orlo::Testing::CStartedPrograms started_;
    Orlo::Testing::PrivateHome home_;
    Orlo::Testing::ScopedEnv data_{"XDG_DATA_HOME", home_ / "data"};
};

TEST_F(KordelProgramTest, TheProjectManagersArgumentsOpenTheGridAndThePictureIsSaved) {
    const fs::path work = home_ / "work";
    const fs::path picture = home_ / "slice viewer.png";
    fs::create_directories(work / "Grid1");
    fs::rename(WriteGrid(work / "Grid1", CrossedGrid()), work / "Grid1" / "Grid1.jql");
    const SRun run = RunKordel({"-units=m", QString::fromStdString("-project=" + (home_ / "P.qrb").string()),
                                QString::fromStdString("-workdir=" + work.string()),
                                QString::fromStdString((work / "Grid1" / "Grid1.jql").string()),
                                QString::fromStdString("--screenshot=" + picture.string())});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_TRUE(fs::exists(picture));
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(picture).substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The first start left the settings file in the user's configuration folder.
    EXPECT_TRUE(fs::exists(home_ / "config" / "Halvex" / "VQ_Mapper.ini"));
}

TEST_F(KordelProgramTest, WithoutAGridTheUnattendedRunFails) {
    const fs::path picture = home_ / "none.png";
    const SRun run = RunKordel({"-units=m", QString::fromStdString("--screenshot=" + picture.string())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find("no grid opened"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(picture));
}

TEST_F(KordelProgramTest, FromAFolderWithoutColourMapsTheStartFails) {
    // The program copied alone into a folder of its own (it finds its libraries where it was built).
    const fs::path programs = home_ / "programs";
    fs::create_directories(programs);
    fs::copy_file(Orlo::Testing::ProgramDir() / "VQ_Kordel", programs / "VQ_Kordel");
    const fs::path picture = home_ / "none.png";
    const SRun run = RunKordel(
        {"-units=m", "/grids/Grid1/Grid1.jql", QString::fromStdString("--screenshot=" + picture.string())},
        programs / "VQ_Kordel");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(
                  "dismissed \"Colour Map files not found in ColMap directory\nRe-Install application...\""),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(picture));
}

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(KordelProgramTest, AFileItRefusesLeavesItsFolderAsItWas) {
    // Two grid folders, each with the hand-over of an earlier close; in the second a line's traces are
    // missing, so its grid is refused.
    const fs::path work = home_ / "work";
    for (const char* name : {"Grid1", "Broken"}) {
        fs::create_directories(work / name / "temp");
        fs::rename(WriteGrid(work / name, CrossedGrid()), work / name / (std::string(name) + ".jql"));
        Orlo::Testing::WriteFileBytes(work / name / "temp" / "bounds.txt",
                                      "0.000\r\n4.000\r\n4.000\r\n0.000\r\n1\r\n0.100");
        Orlo::Testing::WriteFileBytes(work / name / "temp" / "slice_0.jpg", "an earlier slice");
        Orlo::Testing::WriteFileBytes(work / name / "temp" / "slice_pcd.jpg", "an earlier average");
    }
    fs::remove(work / "Broken" / "Y1F0.DT1");
    Orlo::Testing::WriteFileBytes(work / "Grid1" / "notes.jql", "not a grid file\n");
    // A grid folder that has no hand-over folder yet.
    fs::create_directories(work / "Fresh");

    struct Case {
        const char* name;
        fs::path grid;
    };
    const Case cases[] = {
        {"a name that does not exist", work / "Grid1" / "typo.jql"},
        {"a name in a folder without a hand-over folder", work / "Fresh" / "typo.jql"},
        {"a file that is not a grid file", work / "Grid1" / "notes.jql"},
        {"a grid whose lines cannot be read", work / "Broken" / "Broken.jql"},
        {"the same grid reached from another folder",
         work / "Grid1" / ".." / ".." / "work" / "Broken" / "Broken.jql"},
        {"a name too long to open", work / "Fresh" / (std::string(120000, 'x') + ".jql")},
    };
    const auto before = FolderSnapshot(home_ / "work");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path picture = home_ / "refused.png";
        const SRun run = RunKordel({"-units=m", QString::fromStdString("-workdir=" + work.string()),
                                    QString::fromStdString(c.grid.string()),
                                    QString::fromStdString("--screenshot=" + picture.string())});
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        EXPECT_EQ(FolderSnapshot(home_ / "work"), before);
        fs::remove(picture);
        if (c.grid.filename() != "Broken.jql") continue;
        // The missing file is named once, then the one summary; no trace count is made up for it.
        EXPECT_EQ(Occurrences(run.errors, "File does not exist: "), 1u) << run.errors;
        EXPECT_NE(run.errors.find("Y1F0.DT1"), std::string::npos) << run.errors;
        EXPECT_EQ(Occurrences(run.errors, "JQL File errors. Kordel cannot process this file, exiting now."),
                  1u)
            << run.errors;
        EXPECT_EQ(run.errors.find("does not match"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("does not match"), std::string::npos) << run.errors;
    }
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
