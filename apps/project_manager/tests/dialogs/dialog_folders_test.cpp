// Where the file and folder dialogs start: the last folder the user chose while it exists, else the open
// project's file's folder, else the home folder; never the project's work folder, which goes with it.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::SaveTo;

class DialogFoldersTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        // The project's file in a folder of its own, apart from the home folder.
        projects_ = frame_->home / "projects";
        fs::create_directories(projects_);
        ASSERT_TRUE(doc().DoSave(QString::fromStdString((projects_ / "site.qrb").string())));
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    bool Run(int command) { return frame_->app->Commands().Execute(command); }

    /// The folder each dialog started in, cancelled at once.
    std::vector<std::string> StartFolders() {
        const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
            {"Add Lineset", [this] { Run(kAddLineset); }},
            {"Add Lines", [this] { Run(kAddLines); }},
            {"Import QRB", [this] { Run(kImportQrb); }},
            {"Export View", [this] { doc().OnCommand(kExportView); }},
            {"KMZ", [this] { CKmzCommands(doc()).ExportKmz(); }},
        };
        std::vector<std::string> folders;
        for (const auto& [name, run] : dialogs) {
            std::vector<std::string> started;
            {
                const CScopedModalAnswer answer([&started](QDialog& dialog) {
                    if (auto* files = qobject_cast<QFileDialog*>(&dialog))
                        started.push_back(QDir::cleanPath(files->directory().absolutePath()).toStdString());
                    dialog.reject();
                });
                run();
            }
            EXPECT_EQ(started.size(), 1u) << name;
            folders.push_back(started.empty() ? std::string() : started.front());
        }
        return folders;
    }
    static std::vector<std::string> All(const fs::path& folder) {
        return std::vector<std::string>(
            5, QDir::cleanPath(QString::fromStdString(folder.string())).toStdString());
    }

    fs::path projects_;
};

TEST_F(DialogFoldersTest, DialogsStartInTheLastChosenFolderElseTheProjectsFolderNeverTheWorkFolder) {
    const fs::path work = doc().ProjectPtr().WorkDir();
    ASSERT_EQ(fs::current_path(), work);  // where a dialog given no folder would start
    EXPECT_EQ(StartFolders(), All(projects_));

    // A folder of lines chosen in the import: the next dialogs start there.
    const fs::path survey = frame_->home / "field" / "survey";
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = 8;
    options.samples = 16;
    fs::create_directories(survey);
    Orlo::Testing::WriteSyntheticLine(survey / "L01", options);
    {
        ModalScript script({SaveTo(survey)});
        ASSERT_TRUE(Run(kAddLineset));
    }
    EXPECT_EQ(StartFolders(), All(survey));

    // Once that folder is gone, the project's folder again; a folder in the work area is never noted.
    fs::remove_all(survey);
    CDialogFolders& folders = frame_->app->Services().dialogFolders;
    folders.Remember(QString::fromStdString(work.string()));
    EXPECT_EQ(StartFolders(), All(projects_));
    EXPECT_EQ(folders.InStartFolder(QStringLiteral("a.kmz")).toStdString(), (projects_ / "a.kmz").string());
}

}  // namespace
}  // namespace Orlo::ProjectManager
