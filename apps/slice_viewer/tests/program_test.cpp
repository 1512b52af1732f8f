// The program itself, started as the project manager starts it on a grid and unattended: it opens the
// grid the last argument names and saves a picture of its main window; without a grid, or from a folder
// without colour maps, it says so and ends with a failure.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <string>

#include "apps/slice_viewer/slices/tests/slice_grid.h"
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

}  // namespace
}  // namespace Orlo::Kordel::Testing
