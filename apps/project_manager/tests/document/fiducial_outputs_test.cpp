// The fiducials of a line that the import placed in a folder of its own, as every import places lines:
// drawn on the map with the flags layer on, written as placemarks of the KMZ, on the DXF's "Fiducial"
// layer and as rows of the project CSV report.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/kmz_style_dlg.h"
#include "apps/project_manager/dialogs/reports/dxf_report_dlg.h"
#include "apps/project_manager/dialogs/reports/project_report_options_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/ui/modal_script.h"
#include "utils/core/interfaces/i_collection.h"
#include "utils/core/units/measure.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::FixtureProject;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
using Testing::ModalScript;
using Testing::SaveTo;

constexpr int kMarks = 3;

/// Answers the options dialog of an export as `answer` does; every other dialog goes to the script.
class OptionsAnswer {
public:
    OptionsAnswer(std::deque<Testing::SAnswer> answers, std::function<bool(QDialog&)> answer)
        : script(std::move(answers)), answer_(std::move(answer)) {}
    OptionsAnswer(const OptionsAnswer&) = delete;
    OptionsAnswer& operator=(const OptionsAnswer&) = delete;

    ModalScript script;

private:
    std::function<bool(QDialog&)> answer_;
    // The script's hook, made just above: every dialog the options answer leaves goes to it.
    ModalAnswer previous_ = CScopedModalAnswer::Current();
    CScopedModalAnswer scope_{[this](QDialog& dialog) {
        if (!answer_(dialog) && previous_) previous_(dialog);
    }};
};

/// Adds the line "OWN" to the fixture's lineset as the program's import places every line: in a folder of
/// its own name, its header stored as "OWN\\OWN.HD" and its files relative to the lineset's folder, with
/// a ".GP2" (its "GPS" set, written into the trace headers) and `kMarks` fiducials in its trace headers. The
/// fiducials of every other line are taken out, so that whatever fiducial shows is one of OWN's. The line's
/// id.
int32_t AddLineInItsOwnFolder(FixtureProject& fixture) {
    const fs::path folder = fixture.WorkFolder() / "set1" / "OWN";
    fs::create_directories(folder);
    Orlo::Testing::SyntheticLineOptions line;
    line.traces = FixtureProject::kSetTraces;
    line.samples = FixtureProject::kSamples;
    line.stepSize = FixtureProject::kStep;
    line.fiducials = {{3, "VALVE BOX"}, {17, "VALVE BOX"}, {33, "VALVE BOX"}};
    Orlo::Testing::WriteSyntheticLine(folder / "OWN", line);
    Orlo::Testing::SyntheticGpsOptions gps;
    gps.fixes = 8;
    gps.tracesPerFix = 5;
    Orlo::Testing::WriteSyntheticFile(folder / "OWN.GP2", Orlo::Testing::SyntheticGp2Bytes(gps));

    std::list<fs::path> files;
    {
        change_directory here(folder);
        DB::CFile::GetLikeFiles("OWN.HD", files);
    }
    for (fs::path& file : files) file = fs::path("OWN") / file;
    const DB::CDBCollection set(fixture.Db(), fixture.lineSetId);
    const ICollection& importer = set;
    // As the import records a line it has copied: the files stay, and the GPS goes into the trace headers.
    std::pair<int, char> zone{0, 0};
    const int32_t own = importer.AddLine("OWN\\OWN.HD", "OWN", files, nullptr, &zone, nullptr, nullptr, false,
                                         true, Enum<UNIT_TYPE>(UNIT_TYPE::NONE));
    const int32_t fid = fixture.Db().GetFIDId();
    EXPECT_GT(own, 0);
    EXPECT_GT(fid, 0);
    fixture.Db().Exec("DELETE FROM observation WHERE interpretation_id = " + std::to_string(fid) +
                      " AND gpr_line_id <> " + std::to_string(own));
    return own;
}

/// The fixture project with the line "OWN", placed on the globe at the line's first GPS fix.
class FiducialOutputsTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(
            OpenFrame([this](FixtureProject& fixture) { own_ = AddLineInItsOwnFolder(fixture); },
                      Orlo::Testing::FixtureProjectOptions{.gpsSystem = true}));
        ASSERT_GT(own_, 0);
        const auto line = project().Collection(frame_->lineSet)->Line(own_);
        ASSERT_TRUE(line);
        ASSERT_EQ(line->FileName().generic_string(), "OWN/OWN.HD");
        ASSERT_TRUE(UiTesting::TieProjectToFirstFix(project(), *line));
        doc().UpdateAllViews(kHintContents);
        out_ = frame_->home / "out";
        fs::create_directories(out_);
    }

    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    /// Runs the command as its menu entry does, which it must allow.
    void Run(int command) {
        auto& commands = frame_->app->Commands();
        commands.UpdateAll();
        QAction* action = commands.Find(command);
        ASSERT_TRUE(action && action->isEnabled()) << command;
        action->trigger();
    }
    /// Every flags layer of the project shown or hidden.
    void ShowFlags(bool shown) {
        for (const DB::LayerPtr& layer : *project().Layers()) {
            if (layer->ContentType() != DB::LAYER_CONTENT_FLAGS_FIDUCIALS) continue;
            layer->LayerStyle().hidden = !shown;
            layer->Write();
        }
        doc().UpdateAllViews(kHintRedraw);
    }

    int32_t own_ = 0;
    fs::path out_;
};

// The map with the flags layer on differs from the map with it off: the line's fiducials are drawn.
TEST_F(FiducialOutputsTest, TheMapDrawsTheFlags) {
    CMapView view(doc());
    view.resize(800, 600);
    // The map draws outside paint: each picture is taken once its drawing is made (the first drawing
    // finds the data and fits, the second shows the fit).
    const auto drawn = [&view] {
        view.RenderPending();
        view.RenderPending();
        return view.grab().toImage();
    };
    ShowFlags(false);
    const QImage without = drawn();
    ShowFlags(true);
    view.Invalidate();
    const QImage with = drawn();
    ASSERT_EQ(with.size(), without.size());
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) changed += with.pixel(x, y) != without.pixel(x, y);
    EXPECT_GT(changed, 0) << "no flag is drawn";
}

// ogrinfo reads one placemark a fiducial in the lineset's flags folder of the KMZ's document.
TEST_F(FiducialOutputsTest, TheKmzHoldsAPlacemarkForEachFlag) {
    // No program opens ".kmz" files here: the export says so and starts nothing.
    const fs::path bin = frame_->home / "bin";
    fs::create_directories(bin);
    WriteFileBytes(bin / "xdg-mime", "#!/bin/sh\nexit 0\n");
    fs::permissions(bin / "xdg-mime", fs::perms::owner_all);
    const Orlo::Testing::ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));

    const fs::path kmz = out_ / "survey.kmz";
    {
        OptionsAnswer answers({SaveTo(kmz)}, [](QDialog& dialog) {
            if (!dynamic_cast<CKmzStyleDlg*>(&dialog)) return false;
            dialog.reject();
            return true;
        });
        ASSERT_NO_FATAL_FAILURE(Run(kKmzExport));
        ASSERT_EQ(answers.script.asked.size(), 2u);
        EXPECT_EQ(answers.script.asked.back().rfind("Kmz file created", 0), 0u)
            << answers.script.asked.back();
    }
    ASSERT_TRUE(fs::exists(kmz));
    const fs::path kml = out_ / "doc.kml";
    RunCommand("unzip -p '" + kmz.string() + "' doc.kml > '" + kml.string() + "'");
    const std::string listing =
        RunCommand("ogrinfo -ro -so '" + kml.string() + "' 'set1/Flags_Fiducials' 2>&1");
    EXPECT_NE(listing.find("Feature Count: " + std::to_string(kMarks) + "\n"), std::string::npos) << listing;
}

// ezdxf finds a mark a fiducial on the drawing's "Fiducial" layer.
TEST_F(FiducialOutputsTest, TheDxfFiducialLayerHoldsTheFlags) {
    const fs::path dxf = out_ / "survey.dxf";
    {
        OptionsAnswer answers({SaveTo(dxf)}, [](QDialog& dialog) {
            auto* options = dynamic_cast<CDXFReportDlg*>(&dialog);
            if (!options) return false;
            options->List()->setCurrentIndex(CDXFReportDlg::kUTM);
            options->accept();
            return true;
        });
        ASSERT_NO_FATAL_FAILURE(Run(kDxfExport));
        EXPECT_TRUE(answers.script.Finished());
    }
    const fs::path script = out_ / "fiducials.py";
    WriteFileBytes(script,
                   "import sys\n"
                   "import ezdxf\n"
                   "doc = ezdxf.readfile(sys.argv[1])\n"
                   "print(sorted(e.dxftype() for e in doc.modelspace() if e.dxf.layer == 'Fiducial'))\n");
    const std::string found =
        RunCommand("/usr/bin/python3 '" + script.string() + "' '" + dxf.string() + "' 2>&1");
    EXPECT_EQ(found, "['POINT', 'POINT', 'POINT']\n") << "a point a fiducial";
}

// The project CSV report's flags file holds a row a fiducial, each naming the line.
TEST_F(FiducialOutputsTest, TheProjectReportListsTheFlags) {
    {
        OptionsAnswer answers({SaveTo(out_)}, [](QDialog& dialog) {
            auto* options = dynamic_cast<CProjectReportOptionsDlg*>(&dialog);
            if (!options) return false;
            options->accept();
            return true;
        });
        EXPECT_TRUE(doc().OnCommand(kProjectReportCsv));
        EXPECT_TRUE(answers.script.Finished());
        EXPECT_EQ(answers.script.unexpected, 0);
    }
    const fs::path script = out_ / "rows.py";
    WriteFileBytes(script,
                   "import csv, sys\n"
                   "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                   "header = next(i for i, r in enumerate(rows) if r and r[0] == 'Tool')\n"
                   "marks = [r for r in rows[header + 1:] if any(r)]\n"
                   "print(len(marks), sorted(set(r[2] for r in marks)), rows[header][14])\n");
    const std::string found = RunCommand("/usr/bin/python3 '" + script.string() + "' '" +
                                         (out_ / "Flags_Fiducials.csv").string() + "' 2>&1");
    EXPECT_EQ(found, std::to_string(kMarks) + " ['set1/OWN/OWN'] Longtitude\n");
}

}  // namespace
}  // namespace Orlo::ProjectManager
