// The document on its own: built with a host that records what it was asked and answers from a script,
// in a process with no QApplication (a QCoreApplication at most), so that nothing the document does can
// reach for a window.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/child_process.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/started_programs.h"
#include "utils/core/interfaces/i_messenger.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;

/// A host that opens no window: it notes every box and every other request, and answers the boxes and
/// the save paths from the scripts it is given (a box without a scripted answer gets its default
/// button, a save path without one is cancelled).
class CRecordingHost final : public IDocumentHost {
public:
    std::vector<Ui::SBox> boxes;
    std::deque<Ui::EBoxButton> answers;
    std::vector<Ui::SFileRequest> saveRequests;
    std::deque<std::string> savePaths;
    std::vector<std::string> calls;
    int busy = 0;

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
};

/// Whether `calls` holds `call`.
bool Asked(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

/// Set in the process the test below starts for the body.
constexpr const char* kChildVariable = "ORLO_DOCUMENT_WITHOUT_WINDOWS";

// The body the test below runs in a process of its own, where no QApplication was ever made: the
// fixture project opened by a document with a recording host, a line deleted after the host's answers,
// the save question and a Save As into the work folder. In any other process it is skipped.
TEST(DocumentWithoutWindowsChild, OpensAndEditsAProjectAskingOnlyItsHost) {
    if (!std::getenv(kChildVariable)) GTEST_SKIP() << "runs in the process DocumentWithoutWindows starts";
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    static int argc = 1;
    static char name[] = "document_host_test";
    static char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);

    Testing::ScratchDir scratch("orlo-doc-host");
    // The project's work folder is made under the temporary folder: this test's own, gone with it.
    Testing::ScopedEnv tmp("TMPDIR", scratch.path());
    const fs::path qrb = scratch.path() / "fixture.qrb";
    int lineSet = 0, line02 = 0;
    {
        Testing::FixtureProject fixture;
        lineSet = fixture.lineSetId;
        line02 = fixture.setLines.at(1);
        Testing::PackFixtureProject(fixture, qrb);
    }
    CVADRO_ProjectApp app(scratch.path() / "settings.ini");
    SAppServices services;
    CRecordingHost host;
    {
        CVADRO_ProjectDoc doc(app, host, services);
        ASSERT_TRUE(doc.OnOpenDocument(QString::fromStdString(qrb.string())));
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_TRUE(Asked(host.calls, "progress Opening project"));
        EXPECT_TRUE(Asked(host.calls, "activate"));
        EXPECT_TRUE(Asked(host.calls, "map"));
        EXPECT_EQ(host.busy, 0);  // every busy sign ended with its step

        // Deleting a line asks first, No the default: No keeps it, Yes deletes it.
        doc.SelectCollectionOrLine(lineSet, line02);
        ASSERT_NE(doc.CurrentLine(), nullptr);
        EXPECT_FALSE(doc.DeleteSelection());
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, "Are you sure you want to delete line \"LINE02\"?");
        EXPECT_EQ(host.boxes[0].icon, Ui::EBoxIcon::kWarning);
        EXPECT_EQ(host.boxes[0].buttons, Ui::kBoxYes | Ui::kBoxNo);
        EXPECT_EQ(host.boxes[0].defaultButton, Ui::kBoxNo);
        EXPECT_NE(doc.ProjectPtr().Collection(lineSet)->Line(line02), nullptr);
        host.answers.push_back(Ui::kBoxYes);
        EXPECT_TRUE(doc.DeleteSelection());
        EXPECT_EQ(host.boxes.size(), 2u);
        EXPECT_EQ(doc.ProjectPtr().Collection(lineSet)->Line(line02), nullptr);

        // The save question of the modified project: Cancel keeps it open and modified.
        doc.SetModifiedFlag(true);
        host.answers.push_back(Ui::kBoxCancel);
        EXPECT_FALSE(doc.SaveModified());
        ASSERT_EQ(host.boxes.size(), 3u);
        EXPECT_EQ(host.boxes[2].text, "Save changes to fixture.qrb?");
        EXPECT_EQ(host.boxes[2].buttons, Ui::kBoxYes | Ui::kBoxNo | Ui::kBoxCancel);
        EXPECT_TRUE(doc.IsModified());

        // Save As never into the work folder (it goes with the project): the user is told, and asked
        // again from the refused path; cancelled there, nothing is saved.
        const fs::path inside = doc.ProjectPtr().WorkDir() / "inside.qrb";
        host.savePaths.push_back(inside.string());
        EXPECT_FALSE(doc.DoSaveAs());
        ASSERT_EQ(host.saveRequests.size(), 2u);
        EXPECT_EQ(host.saveRequests[0].extension, "qrb");
        EXPECT_EQ(host.saveRequests[0].title, "Save As");
        EXPECT_EQ(host.saveRequests[1].proposed, inside.string());
        ASSERT_EQ(host.boxes.size(), 4u);
        EXPECT_NE(host.boxes[3].text.find("work folder"), std::string::npos) << host.boxes[3].text;
        EXPECT_FALSE(fs::exists(inside));

        ASSERT_TRUE(doc.OnCloseDocument());
        EXPECT_TRUE(Asked(host.calls, "release"));
    }
    EXPECT_EQ(QCoreApplication::instance(), &core);
}

// The document needs no QApplication: the body above runs in a process that never makes one.
TEST(DocumentWithoutWindows, RunsInAProcessWithoutAWindowingApplication) {
    const Testing::CStartedPrograms started;  // the child ends with the test, however it ends
    int out[2] = {-1, -1};
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    const pid_t child = Testing::SpawnProgram(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=DocumentWithoutWindowsChild.*"}, -1,
        out[1], -1, {std::string(kChildVariable) + "=1"});
    ::close(out[1]);
    ASSERT_GT(child, 0);
    Testing::SProgramRun run;
    run.out = Testing::ReadToEnd(out[0]);
    ::close(out[0]);
    run.status = Testing::WaitForExit(child);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("[  PASSED  ] 1 test"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace Orlo::ProjectManager
