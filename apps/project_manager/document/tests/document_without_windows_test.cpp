// The document and its command targets on their own: built with a host that records what it was asked
// and answers from a script, and services of the test's own, in a program that links no widget and makes
// no QApplication (a QCoreApplication at most), so that nothing the document does can reach for a window.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/document_services.h"
#include "apps/project_manager/document/program_names.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/save_seams.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;

/// No active view: the zoom and tool commands are nobody's.
class CNoViews final : public IViewController {
public:
    void RunViewCommand(int) override {}
    bool UpdateViewCommand(int, Ui::SCommandState&) override { return false; }
};

/// A host that opens no window: it notes every box and every other request, and answers the boxes and
/// the save paths from the scripts it is given (a box without a scripted answer gets its default
/// button, a save path without one is cancelled).
class CRecordingHost final : public IDocumentHost {
public:
    CRecordingHost() { windows.views = std::make_unique<CNoViews>(); }

    std::vector<Ui::SBox> boxes;
    std::deque<Ui::EBoxButton> answers;
    std::vector<Ui::SFileRequest> saveRequests;
    std::deque<std::string> savePaths;
    std::vector<std::string> calls;
    std::vector<std::string> recentFiles;
    int busy = 0;
    SCommandWindows windows;

    Ui::EBoxButton ShowBox(const Ui::SBox& box) override {
        boxes.push_back(box);
        if (answers.empty()) return box.defaultButton;
        const Ui::EBoxButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
    Ui::CBusy ShowBusy() override {
        ++busy;
        return Ui::CBusy([this] { --busy; });
    }
    std::shared_ptr<IMessenger> StartProgress(const std::string& title, bool) override {
        calls.push_back("progress " + title);
        return nullptr;
    }
    std::string AskSavePath(const Ui::SFileRequest& request) override {
        saveRequests.push_back(request);
        if (savePaths.empty()) return {};
        std::string path = savePaths.front();
        savePaths.pop_front();
        return path;
    }

    void ActivateDocument(CVADRO_ProjectDoc* document) override {
        calls.push_back(document ? "activate" : "activate none");
    }
    void ReleaseDocument(const CVADRO_ProjectDoc&) override { calls.push_back("release"); }
    CChildFrame* ShowMapView(CVADRO_ProjectDoc&) override {
        calls.push_back("map");
        return nullptr;
    }
    void CloseMapView(const CVADRO_ProjectDoc&) override { calls.push_back("close map"); }
    void RefreshPanes(bool) override {}
    void ClearPanes() override {}
    void ShowTreeContextMenu(const CVADRO_ProjectDoc&, const QPoint&) override { calls.push_back("menu"); }
    SLineSelection ExplorerSelection(const SSelectionOptions&) const override { return {}; }
    void ShowError(const CError& error) override { calls.push_back(std::string("error ") + error.what()); }
    void SetClipboard(std::unique_ptr<QMimeData>) override { calls.push_back("clipboard"); }
    const QMimeData* Clipboard() const override { return nullptr; }
    void RedrawLinePreview() override {}
    bool CanShowLinePreview() const override { return false; }
    void ShowLinePreview(CVADRO_ProjectDoc&, std::shared_ptr<DB::CDBGprLine>) override {
        calls.push_back("line preview");
    }
    void RetargetLinePreview(const std::shared_ptr<DB::CDBGprLine>&) override {}
    void CloseLinePreview() override {}
    bool SlicePreviewShown() const override { return false; }
    void ShowSlicePreview(CVADRO_ProjectDoc&, bool, std::shared_ptr<DB::CDBCollection>) override {
        calls.push_back("slice preview");
    }
    void CloseSlicePreview() override {}
    void ClosePreviewsOf(const CVADRO_ProjectDoc&) override {}
    void CloseMainWindow() override { calls.push_back("close main window"); }
    bool ExplorerHasChecks(bool) const override { return false; }
    bool ExplorerLabelEditing() const override { return false; }
    void UpdateExplorerChecks() override {}
    void SelectExplorerItem(int) override {}
    bool ActiveChildShown() const override { return false; }
    std::shared_ptr<IMessenger> Messenger() const override { return nullptr; }

    void RefreshTree(int collection) override { calls.push_back("tree " + std::to_string(collection)); }
    void ViewerRunEnded() override { calls.push_back("viewer ended"); }
    void UnitsChanged() override { calls.push_back("units"); }
    void LinesProcessed() override { calls.push_back("processed"); }
    void EditLabel() override { calls.push_back("edit label"); }
    void UpdateCommands() override { calls.push_back("update commands"); }
    /// No dialog's controller: a command that would open a dialog is not run here.
    SCommandWindows& CommandWindows() override { return windows; }
    std::string ProgramFolder() const override { return {}; }
    std::string ContainerPassPhrase() const override { return {}; }
    void AddRecentFile(const std::string& path) override { recentFiles.push_back(path); }
};

/// Who the project buffer knows the test's projects by.
class CTestObserver final : public IProjectObserver {
public:
    std::string AppName() const override { return kAppName; }
    bool OnBufferMessageA(const char* object) override { return object != nullptr; }
    bool OnBufferMessageB(const char* object) override { return object != nullptr; }
    const SAppInfo* ObserverId() const override { return &id_; }
    void Wake() override {}

private:
    SAppInfo id_{4242, 0, 0};
};

/// Whether `calls` holds `call`.
bool Asked(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

constexpr const char* kNotSaved =
    "The project was not saved.\nThe operation was cancelled by the user or an attachment is currently open.";

class DocumentWithoutWindows : public ::testing::Test {
protected:
    DocumentWithoutWindows() {
        services_.buffer = &buffer_;
        services_.observer = &observer_;
        Testing::FixtureProject fixture;
        lineSet_ = fixture.lineSetId;
        line02_ = fixture.setLines.at(1);
        Testing::PackFixtureProject(fixture, qrb_);
    }

    static int argc_;
    static char name_[];
    static char* argv_[];
    // No QApplication is ever made in this program: the document makes do with the core one.
    QCoreApplication core_{argc_, argv_};
    Testing::ScratchDir scratch_{"orlo-doc-windowless"};
    // The project's work folder is made under the temporary folder: this test's own, gone with it.
    Testing::ScopedEnv tmp_{"TMPDIR", scratch_.path()};
    const fs::path qrb_ = scratch_.path() / "fixture.qrb";
    ProjectBuffer buffer_;
    CTestObserver observer_;
    SDocumentServices services_;
    CRecordingHost host_;
    int lineSet_ = 0;
    int line02_ = 0;
};
int DocumentWithoutWindows::argc_ = 1;
char DocumentWithoutWindows::name_[] = "vadro_project_document_tests";
char* DocumentWithoutWindows::argv_[] = {name_, nullptr};

// Opened, edited through its work and its command table, saved, refused a save, closed: every question
// goes to the host, and the program's other windows hear of the changes through it.
TEST_F(DocumentWithoutWindows, OpensEditsSavesAndClosesAskingOnlyItsHost) {
    ASSERT_EQ(QCoreApplication::instance(), &core_);
    CVADRO_ProjectDoc doc(host_, services_);
    ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(qrb_.string())));
    EXPECT_TRUE(host_.boxes.empty());
    EXPECT_TRUE(Asked(host_.calls, "progress Opening project"));
    EXPECT_TRUE(Asked(host_.calls, "activate"));
    EXPECT_TRUE(Asked(host_.calls, "map"));
    EXPECT_TRUE(Asked(host_.calls, "tree " + std::to_string(lineSet_)));
    EXPECT_EQ(host_.busy, 0);  // every busy sign ended with its step
    EXPECT_NE(buffer_.FindObserverByObject(doc.ProjectPtr().ProjectPath().string()), nullptr);

    // A display switch through the command table: its state follows, and the lines' layers are hidden.
    Ui::SCommandState state;
    ASSERT_TRUE(doc.OnUpdateCommand(kShowLines, state));
    EXPECT_TRUE(state.enabled);
    EXPECT_TRUE(state.checked);
    ASSERT_TRUE(doc.OnCommand(kShowLines));
    EXPECT_FALSE(doc.ShowLines());
    ASSERT_TRUE(doc.OnUpdateCommand(kShowLines, state));
    EXPECT_FALSE(state.checked);
    bool linesLayer = false;
    for (const DB::LayerPtr& layer : *doc.ProjectPtr().Layers()) {
        if (!layer || layer->ContentType() != DB::LAYER_CONTENT_LINES) continue;
        linesLayer = true;
        EXPECT_TRUE(layer->LayerStyle().hidden);
    }
    EXPECT_TRUE(linesLayer);

    // Renaming the lineset; the selection's change reaches the commands' states through the host.
    doc.SelectCollectionOrLine(lineSet_, 0);
    EXPECT_TRUE(Asked(host_.calls, "update commands"));
    ASSERT_NE(doc.CurrentCollection(), nullptr);
    ASSERT_TRUE(doc.RenameItem("RenamedSet"));
    EXPECT_NE(doc.ProjectPtr().FindCollection("RenamedSet"), nullptr);

    // Deleting a line asks first, No the default: No keeps it, Yes deletes it.
    doc.SelectCollectionOrLine(lineSet_, line02_);
    ASSERT_NE(doc.CurrentLine(), nullptr);
    EXPECT_FALSE(doc.DeleteSelection());
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "Are you sure you want to delete line \"LINE02\"?");
    EXPECT_EQ(host_.boxes[0].icon, Ui::EBoxIcon::kWarning);
    EXPECT_EQ(host_.boxes[0].buttons, Ui::kBoxYes | Ui::kBoxNo);
    EXPECT_EQ(host_.boxes[0].defaultButton, Ui::kBoxNo);
    EXPECT_NE(doc.ProjectPtr().Collection(lineSet_)->Line(line02_), nullptr);
    host_.answers.push_back(Ui::kBoxYes);
    EXPECT_TRUE(doc.DeleteSelection());
    EXPECT_EQ(host_.boxes.size(), 2u);
    EXPECT_EQ(doc.ProjectPtr().Collection(lineSet_)->Line(line02_), nullptr);

    // The save question of the modified project: Cancel keeps it open and modified.
    doc.SetModifiedFlag(true);
    host_.answers.push_back(Ui::kBoxCancel);
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(host_.boxes.size(), 3u);
    EXPECT_EQ(host_.boxes[2].text, "Save changes to fixture.qrb?");
    EXPECT_EQ(host_.boxes[2].buttons, Ui::kBoxYes | Ui::kBoxNo | Ui::kBoxCancel);
    EXPECT_TRUE(doc.IsModified());

    // Save As never into the work folder (it goes with the project): the user is told, and asked
    // again from the refused path; cancelled there, nothing is saved.
    const fs::path inside = doc.ProjectPtr().WorkDir() / "inside.qrb";
    host_.savePaths.push_back(inside.string());
    EXPECT_FALSE(doc.DoSaveAs());
    ASSERT_EQ(host_.saveRequests.size(), 2u);
    EXPECT_EQ(host_.saveRequests[0].extension, "qrb");
    EXPECT_EQ(host_.saveRequests[0].title, "Save As");
    EXPECT_EQ(host_.saveRequests[1].proposed, inside.string());
    ASSERT_EQ(host_.boxes.size(), 4u);
    EXPECT_NE(host_.boxes[3].text.find("work folder"), std::string::npos) << host_.boxes[3].text;
    EXPECT_FALSE(fs::exists(inside));

    // A save: the project under its new name, which joins the recent projects through the host.
    const fs::path saved = scratch_.path() / "saved.qrb";
    host_.savePaths.push_back(saved.string());
    ASSERT_TRUE(doc.DoSaveAs());
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(host_.boxes.size(), 4u);
    EXPECT_EQ(host_.recentFiles, std::vector<std::string>{fs::absolute(saved).string()});

    // A save whose writes fail: the host shows why it was not saved, and the project keeps its file.
    doc.SetModifiedFlag(true);
    const fs::path refused = scratch_.path() / "refused.qrb";
    {
        CScopedSaveFaults full(1000, ENOSPC);
        EXPECT_FALSE(doc.DoSave(QString::fromStdString(refused.string())));
    }
    ASSERT_EQ(host_.boxes.size(), 5u);
    EXPECT_EQ(host_.boxes[4].text, kNotSaved);
    EXPECT_FALSE(fs::exists(refused));
    EXPECT_EQ(doc.ProjectPtr().ProjectPath(), saved);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(host_.recentFiles.size(), 1u);

    ASSERT_TRUE(doc.OnCloseDocument());
    EXPECT_TRUE(Asked(host_.calls, "release"));
    EXPECT_EQ(doc.GetProject(), nullptr);
}

// Without a project buffer in its services the document opens nothing, and says why through its host's
// messenger rather than failing on the way.
TEST_F(DocumentWithoutWindows, WithoutABufferNothingOpens) {
    SDocumentServices none;
    CVADRO_ProjectDoc doc(host_, none);
    EXPECT_FALSE(doc.OnOpenDocument(QString::fromStdString(qrb_.string())));
    EXPECT_EQ(doc.GetProject(), nullptr);
    EXPECT_FALSE(Asked(host_.calls, "activate"));
}

}  // namespace
}  // namespace Orlo::ProjectManager
