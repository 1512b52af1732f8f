// Importing other project containers, removing a line's observations and the grid item commands (swap
// X/Y lines, the drill size, zoom to and the 3D preview's enable rules), as the menus run them.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Testing::ModalScript;
using Testing::OpenFiles;
using Testing::Press;

/// Cancels every progress window as it is made (its title is set as it is made).
class CancelProgress : public QObject {
public:
    CancelProgress() { qApp->installEventFilter(this); }
    ~CancelProgress() override { qApp->removeEventFilter(this); }
    CancelProgress(const CancelProgress&) = delete;
    CancelProgress& operator=(const CancelProgress&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* progress = qobject_cast<QProgressDialog*>(watched);
        if (progress && event->type() == QEvent::WindowTitleChange) progress->cancel();
        return false;
    }
};

/// The program on the fixture project, and containers of the fixture to import.
class ImportTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        work_ = project().WorkDir();
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    std::string Sql(const std::string& query) {
        return RunCommand("sqlite3 '" + (work_ / "interp.sdb").string() + "' \"" + query + "\"");
    }
    std::string Collections() { return Sql("SELECT count(*) FROM collection"); }
    /// A container of the fixture in the test's home.
    fs::path Container(const std::string& name) {
        const fs::path qrb = frame_->home / name;
        UiTesting::PackFixture(qrb);
        fs::current_path(work_);  // the fixture left its own folder current
        return qrb;
    }
    Ui::SCommandState State(int command) {
        Ui::SCommandState state;
        EXPECT_TRUE(doc().OnUpdateCommand(command, state)) << command;
        return state;
    }

    fs::path work_;
};

// Acceptance: three containers, the second holding an entry "../outside.txt". That one is named in one
// message and nothing outside the work folder is written; the other two are imported, and the project
// is marked changed.
TEST_F(ImportTest, AContainerWithAnEscapingEntryIsReportedAndTheOthersImported) {
    const fs::path first = Container("first.qrb");
    const fs::path bad = Container("bad.qrb");
    const fs::path last = Container("last.qrb");
    RunCommand("python3 -c \"import zipfile; zipfile.ZipFile('" + bad.string() +
               "', 'a').writestr('../outside.txt', 'escaped')\"");
    ASSERT_NE(RunCommand("unzip -l '" + bad.string() + "'").find("../outside.txt"), std::string::npos);
    ASSERT_EQ(Collections(), "2\n");
    doc().SetModifiedFlag(false);

    // The program's own settings and log (in the configuration folder) may change; nothing else may.
    const std::vector<fs::path> skip{work_, frame_->home / "config"};
    const auto before = UiTesting::Snapshot(frame_->home.path(), skip);
    ModalScript script({OpenFiles({first, bad, last}), Press(QMessageBox::Ok)});
    EXPECT_TRUE(doc().OnCommand(kImportQrb));
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked[1].rfind("These projects were not imported:\n" + bad.string() + ": ", 0), 0u)
        << script.asked[1];
    EXPECT_EQ(script.asked[1].find(first.string()), std::string::npos);
    EXPECT_EQ(script.asked[1].find(last.string()), std::string::npos);
    EXPECT_EQ(script.unexpected, 0);

    EXPECT_EQ(UiTesting::Snapshot(frame_->home.path(), skip), before);
    EXPECT_EQ(RunCommand("find '" + frame_->home.path().string() + "' -name outside.txt"), "");
    EXPECT_EQ(Collections(), "6\n");
    const auto* explorer = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
    ASSERT_NE(explorer, nullptr);
    ASSERT_TRUE(explorer->Model()->Root().isValid());
    EXPECT_EQ(explorer->Model()->rowCount(explorer->Model()->Root()), 6);
    project().FlushCollectionCache();
    project().FillCollectionCache();
    int grids = 0;
    for (auto it = project().collection_begin(); it != project().collection_end(); ++it)
        grids += it->second->IsGrid() ? 1 : 0;
    EXPECT_EQ(grids, 3);
    EXPECT_TRUE(doc().IsModified());
}

// Cancelling the file dialog asks nothing more; a progress cancelled before the first file says that no
// file was handled.
TEST_F(ImportTest, CancelsBeforeTheFirstFileImportNothing) {
    const fs::path a = Container("a.qrb");
    {
        ModalScript script({Testing::CancelDialog()});
        doc().OnCommand(kImportQrb);
        EXPECT_EQ(script.asked, std::vector<std::string>{"<file dialog>"});
    }
    const CancelProgress cancel;
    ModalScript script({OpenFiles({a}), Press(QMessageBox::Ok)});
    doc().OnCommand(kImportQrb);
    EXPECT_EQ(script.asked, (std::vector<std::string>{"<file dialog>", "No file is selected"}));
    EXPECT_EQ(Collections(), "2\n");
}

// "Remove > Interpretation Observations" on the current line, after its question: that line's
// observations go but for its fiducials, the other lines' stay; No keeps them.
TEST_F(ImportTest, RemovingObservationsEmptiesTheCurrentLineOnly) {
    const std::string line = std::to_string(frame_->setLines.at(0));
    const std::string fid = std::to_string(project().DB()->GetFIDId());
    const std::string mine =
        "SELECT count(*) FROM observation WHERE gpr_line_id = " + line + " AND interpretation_id <> " + fid;
    const std::string kept =
        "SELECT count(*) FROM observation WHERE gpr_line_id <> " + line + " OR interpretation_id = " + fid;
    const std::string keptBefore = Sql(kept);
    ASSERT_NE(Sql(mine), "0\n");
    doc().SelectCollectionOrLine(frame_->lineSet, frame_->setLines.at(0));
    {
        ModalScript script({Press(QMessageBox::No)});
        doc().OnCommand(kRemoveObservations);
        EXPECT_EQ(script.asked.size(), 1u);
        EXPECT_NE(Sql(mine), "0\n");
    }
    ModalScript script({Press(QMessageBox::Yes)});
    doc().OnCommand(kRemoveObservations);
    EXPECT_EQ(Sql(mine), "0\n");
    EXPECT_EQ(Sql(kept), keptBefore);
}

// Swap X/Y asks first: No changes nothing; Yes swaps the X and Y of the grid lines' positions, marks the
// project changed and shows the grid again in the 3D preview. The command is enabled for a grid alone.
// The 3D preview command shows the current grid, opening the window when there is none.
TEST_F(ImportTest, SwapXYExchangesTheGridLinesCoordinatesAfterAYes) {
    frame_->app->Services().slicePreview = [](CVADRO_ProjectDoc&) { return new UiTesting::FakeSlicePreview; };
    const auto positions = [this](const char* xy) {
        return Sql("SELECT group_concat(" + std::string(xy) +
                   ", ';') FROM (SELECT x, y FROM line_position JOIN position_set USING (position_set_id) "
                   "JOIN gpr_line USING (gpr_line_id) WHERE collection_id = " +
                   std::to_string(frame_->grid) + " ORDER BY line_position_id)");
    };
    const std::string before = positions("x || ' ' || y");
    ASSERT_NE(before, positions("y || ' ' || x"));

    doc().SelectCollectionOrLine(frame_->lineSet, 0);
    EXPECT_FALSE(State(kSwapXYLines).enabled);
    doc().SelectCollectionOrLine(frame_->grid, frame_->gridLines.at(0));
    EXPECT_FALSE(State(kSwapXYLines).enabled);
    doc().SelectCollectionOrLine(frame_->grid, 0);
    EXPECT_TRUE(State(kSwapXYLines).enabled);
    doc().OnCommand(kPreview3D);
    doc().OnCommand(kPreview3D);
    auto* preview = dynamic_cast<UiTesting::FakeSlicePreview*>(frame_->app->previewFrame3D.data());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->grid, "Grid1");
    EXPECT_EQ(preview->loads, 1);
    doc().SetModifiedFlag(false);
    {
        ModalScript script({Press(QMessageBox::No)});
        doc().OnCommand(kSwapXYLines);
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].rfind("Swapping the X and Y lines of the grid", 0), 0u);
        EXPECT_EQ(positions("x || ' ' || y"), before);
        EXPECT_FALSE(doc().IsModified());
    }
    ModalScript script({Press(QMessageBox::Yes)});
    doc().OnCommand(kSwapXYLines);
    EXPECT_EQ(positions("y || ' ' || x"), before);
    EXPECT_TRUE(doc().IsModified());
    EXPECT_EQ(preview->loads, 2);
}

// The drill size is asked as a diameter in inches (feet) or millimetres (metres) and kept as a radius
// in metres; an empty answer changes nothing and a text that is no number gives 0.
TEST_F(ImportTest, DrillSizeIsAskedAsADiameterInTheDisplayUnit) {
    const double kept = project().GetDrillSize();
    struct SCase {
        int unit;
        double radius;
        const char* answer;  ///< nullptr cancels
        const char* offered;
        const char* prompt;
        double stored;
    };
    const SCase cases[] = {
        {UNIT_TYPE::FOOT, 0.05, "2", "3.9", "Please input the new diameter (inch):", 0.0254},
        {UNIT_TYPE::METER, 0.05, "150", "100.0", "Please input the new diameter (mm):", 0.075},
        {UNIT_TYPE::METER, 0.05, nullptr, "100.0", "Please input the new diameter (mm):", 0.05},
        {UNIT_TYPE::METER, 0.05, "wide", "100.0", "Please input the new diameter (mm):", 0.0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.offered + std::string(" ") + (c.answer ? c.answer : "cancel"));
        doc().SetDisplayUnits(c.unit);
        project().SetDrillSize(c.radius);
        QString offered, prompt;
        {
            const CScopedModalAnswer answer([&](QDialog& dialog) {
                auto* input = dynamic_cast<CInputDlg*>(&dialog);
                if (!input) return;
                offered = input->Field()->text();
                prompt = input->Prompt()->text();
                if (!c.answer) return dialog.reject();
                input->Field()->setText(QString::fromLatin1(c.answer));
                input->accept();
            });
            doc().OnCommand(kEditDrillSize);
        }
        EXPECT_EQ(offered.toStdString(), c.offered);
        EXPECT_EQ(prompt.toStdString(), c.prompt);
        EXPECT_NEAR(project().GetDrillSize(), c.stored, 1e-6);
    }
    project().SetDrillSize(kept);
}

// "Zoom To": a line counts when its collection is a grid or it has GPS, a collection when it is a grid;
// with nothing selected the command stays enabled. The 3D preview needs a grid with slices, which the
// fixture's grid has not.
TEST_F(ImportTest, ZoomToAnd3DPreviewFollowTheSelection) {
    struct SCase {
        const char* what;
        int collection, line;
        bool zoom;
    };
    const SCase cases[] = {
        {"the project", 0, 0, true},
        {"a lineset", frame_->lineSet, 0, false},
        {"a grid", frame_->grid, 0, true},
        {"a lineset line without GPS", frame_->lineSet, frame_->setLines.at(0), false},
        {"a lineset line with GPS", frame_->lineSet, frame_->setLines.at(1), true},
        {"a grid line", frame_->grid, frame_->gridLines.at(0), true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        doc().SelectCollectionOrLine(c.collection, c.line);
        EXPECT_EQ(State(kZoomTo).enabled, c.zoom);
        EXPECT_FALSE(State(kPreview3D).enabled);
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
