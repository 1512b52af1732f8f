// Recovery of work folders left behind: which folders are offered, and what each answer saves, deletes
// or keeps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "container/qrb.h"
#include "dialogs/modal_run.h"
#include "testing/child_process.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/files/saves/save_seams.h"
#include "utils/files/work_folder.h"
#include "utils/files/work_folder_note.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
using Testing::CancelDialog;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;

constexpr auto Yes = QMessageBox::Yes;
constexpr auto No = QMessageBox::No;
constexpr auto Cancel = QMessageBox::Cancel;

class RecoveryTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        fs::create_directories(home_ / "out");
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
    }

    /// A work folder as a program that died left it: a database, a manifest and some work, its lock free.
    /// `withManifest` false leaves the manifest out.
    /// `project` (when given) is the project file its owner noted.
    fs::path Plant(bool withManifest = true, const fs::path& project = {}) {
        CWorkFolder folder = CWorkFolder::Make(QRB::BaseDir().filename());
        if (!project.empty()) {
            EXPECT_TRUE(NoteWorkFolder(folder, project.string()));
        }
        const fs::path path = folder.Path();
        WriteFileBytes(path / "interp.sdb", "database");
        if (withManifest) WriteFileBytes(path / "manifest", "manifest");
        fs::create_directories(path / "set1");
        WriteFileBytes(path / "set1" / "LINE01.HD", "header");
        folder.Release();
        return path;
    }

    /// The numbered message's text, as the boxes show it.
    static std::string Text(int id) { return AppString(id); }

    Testing::PrivateHome home_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
};

// A folder whose owner noted its project names the project in the question, and its save proposes the
// project's own name in the project's folder.
TEST_F(RecoveryTest, TheQuestionAndTheSaveNameTheProject) {
    const fs::path project = home_ / "surveys" / "north field.qrb";
    fs::create_directories(project.parent_path());
    Plant(true, project);
    ModalScript script({Press(Yes), SaveTo(home_ / "out" / "rescued"), Press(No)});
    EXPECT_FALSE(app_->RecoverWorkFolders());
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_EQ(script.asked[0], "An unsaved project was found.\n" + project.string() +
                                   "\n\nAttempt to save and recover project?");
    EXPECT_EQ(script.folder.toStdString(), project.parent_path().string());
    EXPECT_EQ(script.offered.toStdString(), project.string());
    EXPECT_TRUE(fs::exists(home_ / "out" / "rescued.qrb"));
}

// A left-behind folder is offered, saved to a whole archive (the lock file not in it) and deleted; a
// link inside it is removed as a link, and what it points to stays.
TEST_F(RecoveryTest, PlantedFolderIsSavedAndDeletedLeavingLinkTargets) {
    const fs::path folder = Plant();
    WriteFileBytes(home_ / "outside.txt", "keep me");
    fs::create_directories(home_ / "outside_dir");
    WriteFileBytes(home_ / "outside_dir" / "inner.txt", "keep me too");
    fs::create_symlink(home_ / "outside.txt", folder / "link_to_file");
    fs::create_directory_symlink(home_ / "outside_dir", folder / "link_to_dir");

    ModalScript script({Press(Yes), SaveTo(home_ / "out" / "rescued"), Press(No)});
    EXPECT_FALSE(app_->RecoverWorkFolders());

    EXPECT_EQ(script.asked, (std::vector<std::string>{Text(109), "<file dialog>", Text(352)}));
    EXPECT_EQ(script.suffix, "qrb");
    EXPECT_EQ(fs::path(script.offered.toStdString()).stem(), "Recovered");
    EXPECT_EQ(script.unexpected, 0);
    const fs::path archive = home_ / "out" / "rescued.qrb";
    ASSERT_TRUE(fs::exists(archive));
    EXPECT_EQ(RunCommand("unzip -tq '" + archive.string() + "'").rfind("No errors", 0), 0u);
    const std::string listing = RunCommand("unzip -Z1 '" + archive.string() + "'");
    EXPECT_NE(listing.find("interp.sdb"), std::string::npos) << listing;
    EXPECT_NE(listing.find("set1/LINE01.HD"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(CWorkFolder::kLockFile), std::string::npos) << listing;

    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_EQ(ReadFileBytes(home_ / "outside.txt"), "keep me");
    EXPECT_EQ(ReadFileBytes(home_ / "outside_dir" / "inner.txt"), "keep me too");
}

// A folder whose lock a live process holds (here another program) is neither offered nor touched, and
// neither is one without a manifest; the held one is offered once its owner is gone.
TEST_F(RecoveryTest, OnlyAbandonedProjectFoldersAreOffered) {
    const fs::path held = Plant();
    const fs::path noManifest = Plant(false);
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    // One process that keeps the lock for as long as it lives, as the folder's owner would.
    const pid_t owner = Orlo::Testing::SpawnProgram(
        {"/bin/sh", "-c", "exec 9>>\"$0\" && flock -x 9 && echo held && exec sleep 600",
         (held / CWorkFolder::kLockFile).string()},
        -1, ready[1]);
    ASSERT_GT(owner, 0);
    close(ready[1]);
    char line[5] = {};
    ASSERT_EQ(read(ready[0], line, 5), 5);  // the lock is taken once the line is written
    close(ready[0]);

    EXPECT_FALSE(CVADRO_ProjectApp::IsAbandonedWorkFolder(held));
    EXPECT_FALSE(CVADRO_ProjectApp::IsAbandonedWorkFolder(noManifest));
    {
        ModalScript script;
        EXPECT_FALSE(app_->RecoverWorkFolders());
        EXPECT_TRUE(script.asked.empty());
    }
    EXPECT_EQ(ReadFileBytes(held / "interp.sdb"), "database");
    EXPECT_TRUE(fs::exists(noManifest / "interp.sdb"));

    ::kill(owner, SIGKILL);
    Orlo::Testing::WaitForExit(owner);
    EXPECT_TRUE(CVADRO_ProjectApp::IsAbandonedWorkFolder(held));
    ModalScript script({Press(No), Press(Yes)});
    EXPECT_FALSE(app_->RecoverWorkFolders());
    EXPECT_EQ(script.asked, (std::vector<std::string>{Text(109), Text(112)}));
    EXPECT_FALSE(fs::exists(held));
    EXPECT_TRUE(fs::exists(noManifest / "interp.sdb"));
}

// What the answers to the questions keep, over two left-behind folders offered in name order.
TEST_F(RecoveryTest, AnswersDecideWhichFoldersStay) {
    struct SCase {
        const char* name;
        std::deque<Testing::SAnswer> answers;
        std::vector<int> asked;  ///< message numbers; 0 for the file dialog
        bool firstStays, secondStays;
    };
    const SCase cases[] = {
        {"cancel leaves every folder", {Press(Cancel)}, {109}, true, true},
        {"no and no keeps both",
         {Press(No), Press(No), Press(No), Press(No)},
         {109, 112, 109, 112},
         true,
         true},
        {"a cancelled save asks again for the same folder",
         {Press(Yes), CancelDialog(), Press(No), Press(Yes), Press(Cancel)},
         {109, 0, 109, 112, 109},
         false,
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path planted[2] = {Plant(), Plant()};
        std::sort(std::begin(planted), std::end(planted));
        ModalScript script(c.answers);
        EXPECT_FALSE(app_->RecoverWorkFolders());
        std::vector<std::string> expected;
        for (const int id : c.asked) expected.push_back(id ? Text(id) : "<file dialog>");
        EXPECT_EQ(script.asked, expected);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_EQ(fs::exists(planted[0] / "interp.sdb"), c.firstStays);
        EXPECT_EQ(fs::exists(planted[1] / "interp.sdb"), c.secondStays);
        // Deleting is asked with No as the default button.
        for (size_t i = 0; i < script.asked.size(); ++i) {
            if (script.asked[i] == Text(112)) {
                EXPECT_EQ(script.defaults[i], No);
            }
        }
        for (const fs::path& p : planted) fs::remove_all(p);
    }
}

// A folder that was free when the folders were listed but that another program took before its turn
// came (here while the user answered about the folder before it) is not offered: recovery asks only about
// folders whose lock it holds, and leaves the taken one as it is.
TEST_F(RecoveryTest, AFolderTakenBeforeItsTurnIsNotOffered) {
    fs::path planted[2] = {Plant(), Plant()};
    std::sort(std::begin(planted), std::end(planted));
    int taken = -1;
    std::vector<std::string> asked;
    const CScopedModalAnswer answer([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        asked.push_back(box->text().toStdString());
        if (taken < 0) {
            // Another program takes the second folder now.
            taken = ::open((planted[1] / CWorkFolder::kLockFile).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(taken, 0);
            ASSERT_EQ(::flock(taken, LOCK_EX | LOCK_NB), 0);
        }
        ASSERT_NE(box->button(No), nullptr);
        box->button(No)->click();
    });
    EXPECT_FALSE(app_->RecoverWorkFolders());
    EXPECT_EQ(asked, (std::vector<std::string>{Text(109), Text(112)}));
    for (const fs::path& folder : planted) EXPECT_EQ(ReadFileBytes(folder / "interp.sdb"), "database");
    if (taken >= 0) ::close(taken);
    for (const fs::path& p : planted) fs::remove_all(p);
}

// A save that fails keeps the folder, says where it could not save, and offers the folder again.
TEST_F(RecoveryTest, FailedSaveKeepsFolderAndAsksAgain) {
    const fs::path folder = Plant();
    const fs::path target = home_ / "out" / "rescued.qrb";
    ModalScript script({Press(Yes), SaveTo(target), Press(QMessageBox::Ok), Press(Cancel)});
    {
        const CScopedSaveFaults full(1, ENOSPC);
        EXPECT_FALSE(app_->RecoverWorkFolders());
    }
    ASSERT_EQ(script.asked.size(), 4u);
    EXPECT_EQ(script.asked[2].rfind("A problem occurred, unable to save:\n" + target.string() + "\n\n", 0),
              0u)
        << script.asked[2];
    EXPECT_EQ(script.asked[3], Text(109));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(ReadFileBytes(folder / "set1" / "LINE01.HD"), "header");
}

// An archive chosen among the work folders would be deleted with them: it is refused and asked again.
TEST_F(RecoveryTest, ArchiveAmongWorkFoldersIsRefused) {
    const fs::path folder = Plant();
    ModalScript script({Press(Yes), SaveTo(folder / "inside.qrb"), Press(QMessageBox::Ok), Press(Cancel)});
    EXPECT_FALSE(app_->RecoverWorkFolders());
    ASSERT_EQ(script.asked.size(), 4u);
    EXPECT_NE(script.asked[2].find((folder / "inside.qrb").string()), std::string::npos) << script.asked[2];
    EXPECT_EQ(script.asked[3], Text(109));
    EXPECT_FALSE(fs::exists(folder / "inside.qrb"));
    EXPECT_EQ(ReadFileBytes(folder / "interp.sdb"), "database");
}

// A recovered project that the user opens is the open document, and the folder it came from is gone.
TEST_F(RecoveryTest, RecoveredProjectOpensAndItsFolderGoes) {
    const fs::path packed = home_ / "packed.qrb";
    {
        Orlo::Testing::FixtureProject fixture;
        Orlo::Testing::PackFixtureProject(fixture, packed);
    }
    CWorkFolder made = CWorkFolder::Make(QRB::BaseDir().filename());
    const fs::path folder = made.Path();
    ASSERT_EQ(RunCommand("unzip -q '" + packed.string() + "' -d '" + folder.string() + "' && echo ok"),
              "ok\n");
    made.Release();

    const fs::path target = home_ / "out" / "rescued.qrb";
    ModalScript script({Press(Yes), SaveTo(target), Press(Yes)});
    EXPECT_TRUE(app_->RecoverWorkFolders());
    EXPECT_EQ(script.unexpected, 0);
    ASSERT_NE(app_->ActiveDocument(), nullptr);
    EXPECT_EQ(fs::path(app_->ActiveDocument()->PathName().toStdString()), target);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace Orlo::ProjectManager
