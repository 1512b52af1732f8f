// The CAD export of the project: the drawing read back by ezdxf (audit, one layer per interpretation
// name, where the entities lie), the projection file read by GDAL as the zone's or WGS 84's code, a
// failing write told and leaving nothing behind, and the search of the coordinate-system table.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/reports/dxf_report_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/outputs/doc_exports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "dialogs/modal_run.h"
#include "drawing/cad/cad_gdc.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "transform/coordinate_relationship.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
using Testing::Press;
using Testing::SaveTo;
using Transform::CCoordinateRelationship;

// What the test compares, as ezdxf and a plain reading of the file give it: the auditor's findings after
// a recovering read, each LAYER table entry by name (a name written twice shows a count of 2), the
// number of LINE and POINT coordinates and their extent.
const char* const kEzdxfCheck = R"(
import sys, collections
from ezdxf import recover
path = sys.argv[1]
doc, auditor = recover.readfile(path)
print("audit", len(auditor.errors), len(auditor.fixes))
lines = open(path, encoding="cp1252").read().splitlines()
pairs = [(lines[i].strip(), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]
names = []
for i, (code, value) in enumerate(pairs):
    if code == "0" and value == "LAYER":
        for c, v in pairs[i + 1:]:
            if c == "0":
                break
            if c == "2":
                names.append(v)
                break
for name, n in sorted(collections.Counter(names).items()):
    print("layer", n, name)
xs, ys = [], []
for e in doc.modelspace():
    points = {"LINE": lambda: [e.dxf.start, e.dxf.end], "POINT": lambda: [e.dxf.location]}.get(e.dxftype())
    for p in points() if points else []:
        xs.append(p[0])
        ys.append(p[1])
print("points", len(xs))
if xs:
    print("extent %.6f %.6f %.6f %.6f" % (min(xs), min(ys), max(xs), max(ys)))
)";

/// What the ezdxf check found.
struct SDrawing {
    std::string audit;
    std::map<std::string, int> layers;
    int points = 0;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    std::string text;
};

SDrawing ReadDrawing(const fs::path& dxf, const fs::path& scratch) {
    const fs::path script = scratch / "check_dxf.py";
    WriteFileBytes(script, kEzdxfCheck);
    SDrawing drawing;
    drawing.text = RunCommand("/usr/bin/python3 '" + script.string() + "' '" + dxf.string() + "' 2>&1");
    std::istringstream lines(drawing.text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "audit") {
            drawing.audit = line;
        } else if (what == "layer") {
            int count = 0;
            words >> count;
            std::string name;
            std::getline(words >> std::ws, name);
            drawing.layers[name] = count;
        } else if (what == "points") {
            words >> drawing.points;
        } else if (what == "extent") {
            words >> drawing.minX >> drawing.minY >> drawing.maxX >> drawing.maxY;
        }
    }
    return drawing;
}

/// The DXF options dialog answered with a coordinate system (or cancelled); every other dialog goes to
/// the script of answers.
class DxfAnswers {
public:
    DxfAnswers(std::deque<Testing::SAnswer> answers, std::optional<int> system)
        : script(std::move(answers)), system_(system) {
        previous_ = CScopedModalAnswer::Current();
        scope_.emplace([this](QDialog& dialog) {
            if (auto* options = dynamic_cast<CDXFReportDlg*>(&dialog)) {
                ++optionsShown;
                if (system_) {
                    options->List()->setCurrentIndex(*system_);
                    options->accept();
                }
                return;
            }
            previous_(dialog);
        });
    }
    DxfAnswers(const DxfAnswers&) = delete;
    DxfAnswers& operator=(const DxfAnswers&) = delete;

    Testing::ModalScript script;
    int optionsShown = 0;

private:
    std::optional<int> system_;
    ModalAnswer previous_;
    std::optional<CScopedModalAnswer> scope_;
};

/// The interpretation names of the fixture as layer names ('/' is no layer name character).
const char* const kInterpretationLayers[] = {"_Test", "a_b", "Voids", "Notes", "Hidden pipes"};

class DxfTest : public UiTesting::ProjectFrameTest {
protected:
    /// The program on the fixture project, with a second "Voids" interpretation; `placed` puts the
    /// project on the globe in zone 17T.
    void Start(bool placed) {
        ASSERT_NO_FATAL_FAILURE(OpenFrame(
            [](Orlo::Testing::FixtureProject& fixture) {
                Orlo::Testing::AddInterpretation(fixture.Db(), "Voids", "Box", 0x00FF00, true, {});
            },
            Orlo::Testing::FixtureProjectOptions{.gpsSystem = placed}));
        if (placed) {
            const std::pair<int, char> zone{17, 'T'};
            doc().ProjectPtr().SetGlobalCoordinateSystem(
                CCoordinateRelationship(S2DPoint(0, 0), S2DPoint(500000, 4000000), S2DPoint(10, 10),
                                        S2DPoint(0, 0), 0.3, ICoordinateRelationship::eSecondaryDestination)
                    .Get(),
                &zone);
        }
        out_ = frame_->home / "cad";
        fs::create_directories(out_);
    }
    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    /// Runs the command as its menu entry does, which it must allow.
    void Run() {
        auto& commands = frame_->app->Commands();
        commands.UpdateAll();
        QAction* action = commands.Find(kDxfExport);
        ASSERT_TRUE(action && action->isEnabled());
        action->trigger();
    }
    /// The line of the program's coordinate-system table that begins with `key`.
    std::string TableLine(const std::string& key) {
        std::istringstream table(ReadFileBytes(doc().Exports().EpsgWktTableName()));
        for (std::string line; std::getline(table, line);)
            if (line.rfind(key, 0) == 0) return line;
        return {};
    }

    fs::path out_;
};

// In UTM and in latitude and longitude the drawing passes ezdxf's audit with one layer per
// interpretation name (the second "Voids" adds none), its entities lie where that system puts zone
// 17T, and the projection file is the table's line, without a line end, that GDAL reads as EPSG 32617
// or 4326. No message is shown.
TEST_F(DxfTest, GeographicExportsCarryTheirProjectionFile) {
    struct SCase {
        int system;
        const char* key;
        const char* epsg;
        double minX, maxX, minY, maxY;
    };
    const SCase cases[] = {
        {CDXFReportDlg::kUTM, "PROJCS[\"WGS 84 / UTM zone 17N\",", "EPSG:32617", 166000, 834000, 0, 9400000},
        {CDXFReportDlg::kLatLong, "GEOGCS[\"WGS 84\"", "EPSG:4326", -84, -78, 0, 84},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.epsg);
        Start(true);
        const fs::path dxf = out_ / "survey.dxf";
        // An earlier export's projection file of another case is replaced, not joined by a second one.
        WriteFileBytes(out_ / "survey.PRJ", "stale");
        {
            DxfAnswers answers({SaveTo(dxf)}, c.system);
            Run();
            EXPECT_EQ(answers.optionsShown, 1);
            EXPECT_EQ(answers.script.asked, std::vector<std::string>{"<file dialog>"});
            EXPECT_TRUE(answers.script.Finished());
        }
        const SDrawing drawing = ReadDrawing(dxf, frame_->home.path());
        EXPECT_EQ(drawing.audit, "audit 0 0") << drawing.text;
        for (const char* layer : kInterpretationLayers)
            EXPECT_EQ(drawing.layers.count(layer) ? drawing.layers.at(layer) : 0, 1) << layer;
        ASSERT_GT(drawing.points, 0) << drawing.text;
        EXPECT_GE(drawing.minX, c.minX);
        EXPECT_LE(drawing.maxX, c.maxX);
        EXPECT_GE(drawing.minY, c.minY);
        EXPECT_LE(drawing.maxY, c.maxY);

        const fs::path prj = out_ / "survey.PRJ";
        ASSERT_TRUE(fs::exists(prj));
        EXPECT_FALSE(fs::exists(out_ / "survey.prj"));
        const std::string wkt = ReadFileBytes(prj);
        EXPECT_FALSE(wkt.empty());
        EXPECT_EQ(wkt, TableLine(c.key));
        EXPECT_NE(RunCommand("gdalsrsinfo -o epsg '" + prj.string() + "' 2>&1").find(c.epsg),
                  std::string::npos);
    }
}

// A project with no global relationship asks no coordinate system: the drawing is in project
// coordinates (metres of the survey, not UTM) and no projection file is written; one an earlier export
// left beside it goes, whatever its case, so that a GIS does not place the new drawing by it.
TEST_F(DxfTest, UnplacedProjectDrawsInProjectCoordinatesWithoutProjectionFile) {
    Start(false);
    const fs::path dxf = out_ / "local.dxf";
    WriteFileBytes(out_ / "local.PRJ", "PROJCS[\"WGS 84 / UTM zone 17N\"]");
    {
        DxfAnswers answers({SaveTo(dxf)}, std::nullopt);
        Run();
        EXPECT_EQ(answers.optionsShown, 0);
        EXPECT_TRUE(answers.script.Finished());
        EXPECT_EQ(answers.script.unexpected, 0);
    }
    const SDrawing drawing = ReadDrawing(dxf, frame_->home.path());
    EXPECT_EQ(drawing.audit, "audit 0 0") << drawing.text;
    EXPECT_EQ(drawing.layers.count("Voids") ? drawing.layers.at("Voids") : 0, 1);
    ASSERT_GT(drawing.points, 0) << drawing.text;
    EXPECT_LT(drawing.maxX, 1000);
    EXPECT_FALSE(fs::exists(out_ / "local.prj"));
    EXPECT_FALSE(fs::exists(out_ / "local.PRJ"));
}

// A write that fails is told with the writer's reason, not passed off as done: the file the user chose
// to replace keeps its old contents and no projection file appears. Cancelling the options writes
// nothing at all.
TEST_F(DxfTest, FailedOrCancelledExportWritesNothing) {
    Start(true);
    const fs::path dxf = out_ / "old.dxf";
    WriteFileBytes(dxf, "old drawing");
    frame_->app->Cad()->Writer().FailWritesAfter(200);
    {
        DxfAnswers answers({SaveTo(dxf), Press(QMessageBox::Yes), Press(QMessageBox::Ok)},
                           CDXFReportDlg::kUTM);
        Run();
        EXPECT_TRUE(answers.script.Finished());
        ASSERT_EQ(answers.script.asked.size(), 3U);
        EXPECT_EQ(
            answers.script.asked[2].rfind("The DXF export failed.\nThe DXF file could not be written", 0), 0U)
            << answers.script.asked[2];
    }
    EXPECT_EQ(ReadFileBytes(dxf), "old drawing");
    EXPECT_FALSE(fs::exists(out_ / "old.prj"));

    frame_->app->Cad()->Writer().FailWritesAfter(static_cast<std::size_t>(-1));
    DxfAnswers answers({}, std::nullopt);
    Run();
    EXPECT_EQ(answers.optionsShown, 1);
    EXPECT_TRUE(answers.script.asked.empty());
    EXPECT_EQ(fs::directory_iterator(out_)->path(), dxf);
    EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 1);
}

// Without a zone no point converts to latitude and longitude: the drawing is still written (in UTM
// metres), the user is told how many points that concerns, and there is no projection file to write.
TEST_F(DxfTest, UnconvertedPointsAreTold) {
    Start(true);
    doc().ProjectPtr().ResetUTMZone();
    const fs::path dxf = out_ / "nozone.dxf";
    {
        DxfAnswers answers({SaveTo(dxf), Press(QMessageBox::Ok)}, CDXFReportDlg::kLatLong);
        Run();
        EXPECT_TRUE(answers.script.Finished());
        ASSERT_EQ(answers.script.asked.size(), 2U);
        EXPECT_NE(answers.script.asked[1].find("could not be converted to latitude and longitude"),
                  std::string::npos)
            << answers.script.asked[1];
    }
    const SDrawing drawing = ReadDrawing(dxf, frame_->home.path());
    EXPECT_EQ(drawing.audit, "audit 0 0") << drawing.text;
    ASSERT_GT(drawing.points, 0) << drawing.text;
    EXPECT_FALSE(fs::exists(out_ / "nozone.prj"));
}

// The table is read as pairs of lines and only the second of each is compared, from its first
// character; the zone number has no leading zero and bands before 'N' are southern. A line longer than
// the reader takes never matches. An invalid zone or a missing table give nothing.
TEST_F(DxfTest, ProjectionTextSearch) {
    Start(true);
    const fs::path programs = frame_->home / "programs";
    fs::create_directories(programs);
    frame_->app->AppDir(programs.string());
    const std::string key = "PROJCS[\"WGS 84 / UTM zone 9S\",";
    WriteFileBytes(programs / "EPSG2WKT-2.txt", key + "on the name line\n" +                          //
                                                    "PROJCS[\"WGS 84 / UTM zone 19S\",nineteen\n" +   //
                                                    "name\n " + key + "indented\n" +                  //
                                                    "name\n" + key + std::string(1100, 'x') + "\n" +  //
                                                    "name\n" + key + "found\n" +                      //
                                                    "name\nGEOGCS[\"WGS 84\",geographic\n");
    Project& project = doc().ProjectPtr();
    struct SCase {
        std::pair<int, char> zone;
        bool latLong;
        const char* expected;  // null: not found
    };
    const SCase cases[] = {
        {{9, 'C'}, false, "found"}, {{9, 'M'}, false, "found"},
        {{9, 'N'}, false, nullptr}, {{9, 'C'}, true, "GEOGCS[\"WGS 84\",geographic"},
        {{0, 'C'}, true, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.zone.first) + c.zone.second + (c.latLong ? " latlong" : ""));
        if (c.zone.first > 0)
            project.UTMZone(c.zone.first, c.zone.second);
        else
            project.ResetUTMZone();
        std::string text = "untouched";
        const bool found = doc().Exports().BuildPrjText(text, c.latLong);
        EXPECT_EQ(found, c.expected != nullptr);
        if (c.expected) {
            EXPECT_EQ(text, std::string(c.expected) == "found" ? key + "found" : std::string(c.expected));
        }
    }
    project.UTMZone(9, 'C');
    fs::remove(programs / "EPSG2WKT-2.txt");
    std::string text;
    EXPECT_FALSE(doc().Exports().BuildPrjText(text, false));
}

}  // namespace
}  // namespace Orlo::ProjectManager
