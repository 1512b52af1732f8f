// The real line viewer started by the project manager on four lines of the fixture project, worked through
// its own windows by the test driver preloaded into it (testing/trevan_driver): points added to an
// interpretation that already has observations on other lines, saved with Ctrl+S or by the viewer's own
// exit, the project manager's save arriving before or after the viewer ends, lines switched through the
// Window menu. Whatever the viewer saved is then in the project manager's tree, its line preview and every
// container it saves, and no container holds the database's log or its index.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QMdiSubWindow>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/panes/project_tree_model.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/core/interp_database_log.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "utils/files/zip/orlo_zip.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;

/// The point interpretation of the fixture, with observations on both collections.
constexpr const char* kInterpretation = "_Test";
/// The line the points go on: a copy of "line 1" that no interpretation has reached yet.
constexpr const char* kTargetLine = "EXTRA001";
/// How long a viewer may take before the guard ends it.
constexpr int kViewerTimeoutMs = 150000;

/// Observations of the user's interpretations on `line`, counted by the connection given.
int Observations(DB::CDatabase& db, int32_t line) {
    auto stmt = db.Prepare(
        "SELECT COUNT(*) FROM observation JOIN interpretation USING (interpretation_id) WHERE "
        "observation.gpr_line_id = ?1 AND interpretation.user_edit = 1;");
    db.Bind(stmt, 1, line);
    int32_t n = -1;
    if (db.Step(stmt) == DB::DB_ROW) db.GetSingleColumn(stmt, &n);
    return n;
}

/// The path of the address sanitizer's run-time library this program runs with; empty without one. A
/// library preloaded into a program built with it must come after it.
std::string SanitizerRuntime() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && line.find("/libasan.so", slash) != std::string::npos)
            return line.substr(slash);
    }
    return {};
}

/// Ends the viewer if it still runs when the guard goes (a test that failed half-way) or when it is told
/// to (its time ran out); the viewer's wrapper writes its process id, which the viewer keeps.
class CViewerGuard {
public:
    explicit CViewerGuard(fs::path pidFile) : pidFile_(std::move(pidFile)) {}
    ~CViewerGuard() { Kill(); }
    CViewerGuard(const CViewerGuard&) = delete;
    CViewerGuard& operator=(const CViewerGuard&) = delete;

    void Kill() const {
        std::ifstream in(pidFile_);
        pid_t pid = 0;
        if (!(in >> pid) || pid <= 0) return;
        // Only this test's viewer: the id may have gone to another program since the viewer ended.
        std::ifstream command("/proc/" + std::to_string(pid) + "/cmdline");
        std::string argv0;
        std::getline(command, argv0, '\0');
        if (argv0.find("VQ_Trevan") == std::string::npos) return;
        ::kill(pid, SIGKILL);
        // The project manager's launcher reaps its child; when it has gone, this process does.
        ::waitpid(pid, nullptr, WNOHANG);
    }

private:
    fs::path pidFile_;
};

class LineViewerRoundTrip : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        Orlo::Testing::FixtureProjectOptions options;
        options.extraLines = 1;
        ASSERT_NO_FATAL_FAILURE(OpenFrame({}, options));
        programs_ = frame_->home / "programs";
        fs::create_directories(programs_);
        app().AppDir(programs_.string());
        const auto set = project().Collection(frame_->lineSet);
        ASSERT_NE(set, nullptr);
        const auto line = set->Line(std::string(kTargetLine));
        ASSERT_NE(line, nullptr);
        target_ = line->Id();
        ASSERT_EQ(frame_->setLines.size(), 4u);
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    CVADRO_ProjectApp& app() { return *frame_->app; }
    CProjectTreeView& explorer() {
        return *frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
    }
    fs::path Log() const { return frame_->home / "driver.log"; }
    std::string Said() const {
        return fs::exists(Log()) ? Orlo::Testing::ReadFileBytes(Log()) : std::string();
    }

    /// The line viewer in the program folder: the real program, the driver preloaded into it with `steps`.
    void InstallViewer(const std::string& steps) {
        std::string preload = (Orlo::Testing::ProgramDir() / "orlo_trevan_driver.so").string();
        if (const std::string runtime = SanitizerRuntime(); !runtime.empty())
            preload = runtime + " " + preload;
        std::ostringstream script;
        script << "#!/bin/sh\necho $$ > '" << (frame_->home / "viewer.pid").string() << "'\n"
               << "LD_PRELOAD='" << preload << "' ORLO_TREVAN_DRIVE='" << steps << "' ORLO_TREVAN_DRIVE_LOG='"
               << Log().string() << "' exec '" << (Orlo::Testing::ProgramDir() / "VQ_Trevan").string()
               << "' \"$@\"\n";
        const fs::path file = programs_ / "VQ_Trevan";
        Orlo::Testing::WriteFileBytes(file, script.str());
        fs::permissions(file, fs::perms::owner_all);
    }

    /// The real line preview on the target line, which is current.
    CTrevan* OpenPreview() {
        doc().SelectItem(target_, true);
        app().Commands().UpdateAll();
        if (!app().Commands().Execute(kOpenLinePreview) || !app().linePreviewFrame) return nullptr;
        return app().linePreviewFrame->findChild<CTrevan*>();
    }

    /// The four lines of the lineset checked in the tree, the target current, and the Tools command that
    /// starts the line viewer on the checked lines; `during` runs every tenth of a second while the
    /// project manager waits for the viewer. False when the command did not run.
    bool RunViewer(const std::function<void()>& during = {}) {
        CProjectTreeModel& tree = *explorer().Model();
        for (const int32_t line : frame_->setLines) {
            const QModelIndex item = explorer().ItemIndex(line);
            if (!item.isValid()) return false;
            tree.SetChecked(item, true);
        }
        explorer().UpdateParentChecks();
        doc().SelectItem(target_, true);
        const CViewerGuard guard(frame_->home / "viewer.pid");
        QTimer tick;
        tick.setInterval(100);
        // While the viewer works, this program keeps no read open on the database: one would keep it on
        // the database as it was before the viewer wrote.
        bool looked = false;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (!looked) {
                EXPECT_EQ(DB::OpenReads(*project().DB()), std::vector<std::string>{});
            }
            looked = true;
        });
        if (during) QObject::connect(&tick, &QTimer::timeout, during);
        tick.start();
        QTimer::singleShot(kViewerTimeoutMs, &tick, [&guard] { guard.Kill(); });
        app().Commands().UpdateAll();
        return app().Commands().State(kTrevan).enabled && app().Commands().Execute(kTrevan);
    }

    /// The target line's row in the explorer has the interpretations mark ('i', the second of its flags).
    bool TreeMarksInterpretations() {
        const QModelIndex item = explorer().ItemIndex(target_);
        const QString label = item.data(Qt::DisplayRole).toString();
        return label.size() > 1 && label[1] == QLatin1Char('i');
    }

    /// The container at `qrb`: false with a failure when it holds the database's log or its index; the
    /// observations on the target line that its database holds.
    int ObservationsIn(const fs::path& qrb) {
        Zip zip;
        zip.Open(qrb.c_str(), nullptr);
        for (const char* side : {"interp.sdb-wal", "interp.sdb-shm", "interp.sdb-journal"})
            EXPECT_FALSE(zip.ItemExists(side)) << side << " in " << qrb;
        int index = -1;
        ZIPENTRY entry{};
        if (zip.FindItemInfo("interp.sdb", false, &index, &entry) != ZR_OK || index < 0) return -1;
        const Orlo::Testing::ScratchDir unpacked{"orlo-round-trip"};
        const fs::path file = unpacked / "interp.sdb";
        if (zip.UnzipItem(index, file.c_str()) != ZR_OK) return -1;
        zip.Close();
        DB::CDatabase db(file, DB::DB_OPEN_READONLY);
        return Observations(db, target_);
    }

    /// What the project manager shows once the viewer has ended: the target's mark, its points read on
    /// the project manager's own connection, and the preview as the viewer left the line, which is the
    /// picture the line gives when it is chosen again.
    void ExpectShown(CTrevan& preview, const QImage& before, int expected) {
        EXPECT_TRUE(TreeMarksInterpretations());
        EXPECT_EQ(Observations(*project().DB(), target_), expected);
        const QImage after = preview.grab().toImage();
        EXPECT_NE(after, before) << "the preview does not show the viewer's points";
        doc().SelectItem(frame_->setLines.at(0), true);
        app().ShowLinePreview(&doc(), project().Collection(frame_->lineSet)->Line(frame_->setLines.at(0)));
        doc().SelectItem(target_, true);
        app().ShowLinePreview(&doc(), doc().CurrentLine());
        EXPECT_EQ(after, preview.grab().toImage()) << "the preview changes when the line is chosen again";
    }

    fs::path programs_;
    int32_t target_ = 0;
};

// The line preview shows what a viewer added as soon as the viewer ends: here the stand-in viewer, the
// points written meanwhile on a connection of another program's, the preview composed before.
TEST_F(LineViewerRoundTrip, ThePreviewShowsTheViewersPointsAsSoonAsItEnds) {
    ModalScript script;
    CTrevan* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const QImage before = preview->grab().toImage();
    const fs::path programs = programs_ / "VQ_Trevan";
    Orlo::Testing::WriteFileBytes(
        programs, "#!/bin/sh\nexec '" + (Orlo::Testing::ProgramDir() / "orlo_fake_viewer").string() + "' '" +
                      (frame_->home / "argv.jsonl").string() + "' exit \"$@\"\n");
    fs::permissions(programs, fs::perms::owner_all);
    {
        // The viewer's commit, on its own connection.
        std::ostringstream log;
        DB::CInterpDatabase viewer(project().DB()->DatabasePath(), project().DB()->DefaultsPath(),
                                   DB::DB_OPEN_READ | DB::DB_OPEN_WRITE, log);
        Orlo::Testing::AddInterpretation(viewer, "Drawn", "Point", 0xFF0000u, true,
                                         {{target_, {{10, 20}, {20, 30}, {30, 40}}}});
        viewer.Close();
    }
    doc().SelectItem(target_, true);
    app().Commands().UpdateAll();
    ASSERT_TRUE(app().Commands().Execute(kOpenTrevan));
    ExpectShown(*preview, before, 1);
    EXPECT_TRUE(script.asked.empty());
}

// Ctrl+S in the viewer, the viewer exits, and only then does the project manager save.
TEST_F(LineViewerRoundTrip, PointsSavedWithCtrlSAreShownAndSavedAfterTheViewerExits) {
    ModalScript script;
    CTrevan* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const QImage before = preview->grab().toImage();
    const int already = Observations(*project().DB(), target_);
    ASSERT_EQ(already, 0);
    ASSERT_FALSE(TreeMarksInterpretations());

    InstallViewer(std::string("lines=4;window=") + kTargetLine + ";pick=" + kInterpretation +
                  ";points=2;save;exit");
    ASSERT_TRUE(RunViewer());
    ASSERT_NE(Said().find("done exit"), std::string::npos) << Said();
    ExpectShown(*preview, before, 2);

    const fs::path saved = frame_->home / "after.qrb";
    ASSERT_TRUE(doc().DoSave(QString::fromStdString(saved.string())));
    EXPECT_EQ(ObservationsIn(saved), 2);
    EXPECT_TRUE(script.asked.empty());
}

// The project manager saves while the viewer still runs, after the viewer's Ctrl+S: the container has the
// points (the viewer's connection still open on the database), and so has the one saved after the exit.
TEST_F(LineViewerRoundTrip, ASaveWhileTheViewerRunsHoldsWhatItSavedAndSoDoesTheOneAfter) {
    ModalScript script;
    CTrevan* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const QImage before = preview->grab().toImage();
    const fs::path go = frame_->home / "go";
    const fs::path during = frame_->home / "during.qrb";
    InstallViewer(std::string("lines=4;window=") + kTargetLine + ";pick=" + kInterpretation +
                  ";points=2;save;wait=" + go.string() + ";exit");
    bool savedDuring = false, triedDuring = false;
    ASSERT_TRUE(RunViewer([&] {
        if (triedDuring || Said().find("done save") == std::string::npos) return;
        triedDuring = true;
        savedDuring = doc().DoSave(QString::fromStdString(during.string()));
        Orlo::Testing::WriteFileBytes(go, "go");
    }));
    ASSERT_TRUE(triedDuring) << Said();
    EXPECT_TRUE(savedDuring);
    EXPECT_EQ(ObservationsIn(during), 2);
    ExpectShown(*preview, before, 2);

    const fs::path after = frame_->home / "after.qrb";
    ASSERT_TRUE(doc().DoSave(QString::fromStdString(after.string())));
    EXPECT_EQ(ObservationsIn(after), 2);
    EXPECT_TRUE(script.asked.empty());
}

// Lines switched through the Window menu, points on one of them, another line chosen after, and no
// Ctrl+S: the viewer's own exit saves them.
TEST_F(LineViewerRoundTrip, PointsLeftToTheExitsOwnSaveAfterSwitchingLinesAreKept) {
    ModalScript script;
    CTrevan* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    const QImage before = preview->grab().toImage();
    InstallViewer(std::string("lines=4;window=LINE02;window=") + kTargetLine + ";pick=" + kInterpretation +
                  ";points=3;window=LINE03;exit");
    ASSERT_TRUE(RunViewer());
    ASSERT_NE(Said().find("done exit"), std::string::npos) << Said();
    ExpectShown(*preview, before, 3);

    const fs::path saved = frame_->home / "after.qrb";
    ASSERT_TRUE(doc().DoSave(QString::fromStdString(saved.string())));
    EXPECT_EQ(ObservationsIn(saved), 3);
    EXPECT_TRUE(script.asked.empty());
}

}  // namespace
}  // namespace Orlo::ProjectManager
