// The project as the reports' source of point and line values, and the report files it has written.

#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "project/tests/project_fixture.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/synthetic/synthetic_line.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"

namespace ProjectTest {
namespace {

using Orlo::Enum;
using Orlo::UNIT_TYPE;
using Orlo::DB::CDBCollection;
using Orlo::DB::CDBGprLine;
using Orlo::Testing::FixtureProject;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ProjectReport : public OpenFixtureTest {
protected:
    /// A synthetic line written into the lineset "set1" and imported there.
    void AddSetLine(const std::string& stem, const Orlo::Testing::SyntheticLineOptions& options) {
        Orlo::change_directory here(work_);
        CDBCollection set(*project_->DB(), 1, "set1", Orlo::COLLECTION_LINESET);
        Orlo::Testing::WriteSyntheticLine(work_ / "set1" / stem, options);
        std::list<fs::path> files{stem + ".HD", stem + ".DT1"};
        const Orlo::ICollection& importer = set;
        ASSERT_GT(importer.AddLine(stem + ".HD", stem, files, nullptr, nullptr, nullptr, nullptr, false,
                                   false, Enum<UNIT_TYPE>(UNIT_TYPE::NONE)),
                  0);
    }

    /// Sets the relationship of a coordinate system to a shift by (dx, dy), metres.
    template <class System>
    static void Shift(System& system, double dx, double dy, double x0 = 0, double y0 = 0) {
        using EType = Orlo::ICoordinateRelationship::EType;
        const Orlo::Transform::SCoordinateRelationship shift({x0, y0}, {x0 + dx, y0 + dy}, {x0 + 10, y0},
                                                             {x0 + dx + 10, y0 + dy}, 0.0,
                                                             EType::eDestinationOrientation);
        system.SetTransformation(shift, Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    }
};

TEST_F(ProjectReport, PointReadOutsPlaceTheTraceAlongItsLineAndInTheProject) {
    Orlo::DB::CInterpDatabase& db = *project_->DB();
    {
        Orlo::Testing::SyntheticLineOptions velocity;
        velocity.traces = 20;
        velocity.samples = 64;
        velocity.positionUnits = "m/ns";
        velocity.startPosition = 0.05;
        velocity.stepSize = 0.005;
        AddSetLine("VELO", velocity);
        Orlo::Testing::SyntheticLineOptions gps = velocity;
        gps.positionUnits = "m";
        gps.startPosition = 0;
        gps.stepSize = 0.05;
        // Latitude and longitude in the trace headers, as the header's positions line says.
        gps.gps = true;
        gps.gpsX0 = -80;
        gps.gpsY0 = 42;
        gps.keyedLines = {"X Y Z POSITIONS ADDED = Latitude Longitude"};
        AddSetLine("TRACKED", gps);
        Orlo::Testing::SyntheticLineOptions diagonal = gps;
        diagonal.gps = false;
        diagonal.keyedLines.clear();
        AddSetLine("DIAG", diagonal);
    }
    {
        // "DIAG" runs across both axes; the grid sits 100 m east of the project origin; the GPS system
        // shifts UTM by (-500000, -4800000).
        Orlo::change_directory here(work_);
        CDBCollection set(db, 1, "set1", Orlo::COLLECTION_LINESET);
        CDBGprLine diag(db, set.Id(), "DIAG.HD");
        diag.SetPositions(*diag.PositionSetByName("Straight"),
                          Orlo::Position<float>(0, 0, 0, UNIT_TYPE::METER),
                          Orlo::Position<float>(1, 1, 0, UNIT_TYPE::METER));
        CDBCollection grid(db, 1, "Grid1", Orlo::COLLECTION_GRID);
        Shift(*grid.CoordinateSystem(), 100, 0);
        grid.Write();
        Orlo::DB::CDBGlobalCoordinateSystem gps(db, 1);
        Shift(gps, -500000, -4800000, 500000, 4800000);
        gps.Write();
    }
    const double step = FixtureProject::kStep;
    struct Case {
        const char* folder;
        const char* file;
        double trace;
        bool geo;
        bool ok;
        double position, x, y;
    };
    const std::vector<Case> cases = {
        // Along x: the position is x, y the line's own.
        {"set1", "line 1.HD", 10, true, true, 10 * step, 10 * step, 0},
        {"set1", "DIAG.HD", 4, true, true, 0, 0, 0},
        {"set1", "VELO.HD", 4, true, true, 0.05 + 4 * 0.005, kNaN, kNaN},
        // A grid line stays in the grid's frame unless asked for geographic places.
        {"Grid1", "GRIDC2B1.HD", 6, false, true, 6 * step, 6 * step, FixtureProject::kGridSpacing},
        {"Grid1", "GRIDC2B1.HD", 6, true, true, 6 * step, 100 + 6 * step, FixtureProject::kGridSpacing},
        // No such trace, no such line.
        {"set1", "line 1.HD", FixtureProject::kSetTraces + 5, true, false, 0, 0, 0},
        {"set1", "NOLINE.HD", 1, true, false, 0, 0, 0},
        {"nowhere", "line 1.HD", 1, true, false, 0, 0, 0},
    };
    const auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-6;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + "/" + c.file + " trace " + std::to_string(c.trace) +
                     (c.geo ? " geo" : ""));
        Orlo::DB::SReportDataAtPoint out;
        out.position = out.x = out.y = 7;
        ASSERT_EQ(project_->ReportDataAtPoint(c.folder, c.file, out, c.trace, 3, c.geo), c.ok);
        EXPECT_EQ(fs::current_path(), work_.parent_path() / work_.filename())
            << "the current folder is restored";
        if (!c.ok) continue;
        EXPECT_PRED2(same, out.position, c.position);
        EXPECT_PRED2(same, out.x, c.x);
        EXPECT_PRED2(same, out.y, c.y);
        EXPECT_FALSE(std::isnan(out.amplitude));
    }

    // A line with GPS outside a grid is placed through the GPS system.
    Orlo::DB::SReportDataAtPoint out;
    ASSERT_TRUE(project_->ReportDataAtPoint("set1", "TRACKED.HD", out, 5, 3, true));
    ASSERT_FALSE(std::isnan(out.easting));
    EXPECT_NEAR(out.x, out.easting - 500000, 1e-6);
    EXPECT_NEAR(out.y, out.northing - 4800000, 1e-6);
}

TEST_F(ProjectReport, LineValuesComeFromTheHeaderAndTheLinesView) {
    Orlo::Testing::SyntheticLineOptions transill;
    transill.traces = 10;
    transill.samples = 64;
    transill.surveyMode = "TRANSILLUMINATION";
    AddSetLine("TRANS", transill);

    struct Case {
        const char* file;
        const char* ini;  // nullptr: no view settings
        int mode;
        bool topography;
    };
    const std::vector<Case> cases = {
        {"line 1.HD", nullptr, 0, false},
        {"line 1.HD", "[Processing]\r\nApply_Topo=N\r\n", 0, false},
        {"line 1.HD", "[Processing]\r\nApply_Topo=Y\r\n", 0, true},
        {"TRANS.HD", "[Other]\r\nApply_Topo=Y\r\n", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.ini ? c.ini : " without settings"));
        const fs::path ini = work_ / "set1" / fs::path(c.file).replace_extension(".ini");
        fs::remove(ini);
        if (c.ini) WriteFileBytes(ini, c.ini);
        Orlo::DB::SReportLineData line;
        Orlo::DB::SReportViewData view;
        project_->ReportDataAtLine("set1", c.file, line, view);
        EXPECT_EQ(line.survey_mode, c.mode);
        EXPECT_EQ(view.topography, c.topography);
        EXPECT_NEAR(line.step, FixtureProject::kStep, 1e-12);
        EXPECT_GT(line.sample_interval, 0);
        EXPECT_STREQ(line.collection, "set1");
        EXPECT_STREQ(line.line, c.file);
        EXPECT_EQ(fs::current_path(), work_.parent_path() / work_.filename());
    }

    // A header that cannot be read, or a folder that leads out of the project, gives an empty header's
    // values instead of taking the program down (the map draws through these).
    for (const auto& [folder, file] : {std::pair{"set1", "GONE.HD"}, std::pair{"../x", "../../e.HD"}}) {
        SCOPED_TRACE(std::string(folder) + " " + file);
        Orlo::DB::SReportLineData line;
        Orlo::DB::SReportViewData view;
        project_->ReportDataAtLine(folder, file, line, view);
        EXPECT_EQ(line.sample_interval, 0);
        EXPECT_STREQ(line.line, file);
    }
}

TEST_F(ProjectReport, ReportFilesAreCsvThatPythonReads) {
    const fs::path out = files_.path() / "report out";
    fs::create_directories(out);
    Orlo::DB::SReportData options;
    EXPECT_FALSE(project_->Report("", options, Orlo::DB::CSV));
    ASSERT_TRUE(project_->Report(out.string(), options, Orlo::DB::CSV));

    // Every row of both files parses; the interpretations with their report flag set are there, the one
    // without is not.
    const std::string script =
        "import csv, sys\n"
        "for name in sys.argv[1:]:\n"
        "    with open(name, newline='', encoding='utf-8') as f:\n"
        "        rows = list(csv.reader(f, strict=True))\n"
        "    text = ' '.join(' '.join(r) for r in rows)\n"
        "    print(len(rows) > 5, '_Test' in text, 'a/b' in text, 'Hidden pipes' in text)\n";
    WriteFileBytes(out / "read.py", script);
    const std::string read =
        RunCommand("python3 '" + (out / "read.py").string() + "' '" + (out / "all_by_interps.csv").string() +
                   "' '" + (out / "all_by_lines.csv").string() + "'");
    EXPECT_EQ(read, "True True True False\nTrue True True False\n");

    ASSERT_TRUE(project_->Report(out.string(), options, Orlo::DB::TAB));
    EXPECT_TRUE(fs::exists(out / "all_by_interps.tab"));
    EXPECT_TRUE(fs::exists(out / "all_by_lines.tab"));
}

TEST_F(ProjectReport, WithinAReportEachLineIsPlacedByItsOwnCollection) {
    // A report looks each line and collection up once and shares what it read among their rows: the grid
    // moved 100 m east must move the rows of its lines, each along its own Y, and no row of the lineset.
    {
        Orlo::change_directory here(work_);
        CDBCollection grid(*project_->DB(), 1, "Grid1", Orlo::COLLECTION_GRID);
        Shift(*grid.CoordinateSystem(), 100, 0);
        grid.Write();
    }
    const fs::path out = files_.path() / "placed";
    fs::create_directories(out);
    ASSERT_TRUE(project_->Report(out.string(), Orlo::DB::SReportData{}, Orlo::DB::CSV));
    const std::string script =
        "import csv, sys\n"
        "xs, ys = {}, {}\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for r in csv.reader(f, strict=True):\n"
        "        if len(r) < 6 or '/' not in r[2]: continue\n"
        "        try: x, y = float(r[4]), float(r[5])\n"
        "        except ValueError: continue\n"
        "        folder = r[2].split('/')[0]\n"
        "        xs.setdefault(folder, []).append(x)\n"
        "        if folder == 'Grid1': ys.setdefault(r[2], set()).add('%.3f' % y)\n"
        "print(min(xs['Grid1']) >= 100, max(xs['set1']) < 100)\n"
        "print(' '.join(sorted('/'.join(sorted(v)) for v in ys.values())))\n";
    WriteFileBytes(out / "read.py", script);
    EXPECT_EQ(RunCommand("python3 '" + (out / "read.py").string() + "' '" +
                         (out / "all_by_lines.csv").string() + "'"),
              "True True\n0.000 0.500 1.000\n");
}

TEST_F(ProjectReport, EveryReportReadsEachLinesOwnViewSettingsAfresh) {
    // The depths' velocity of each row is that of its own line's view settings as they stand when the
    // report runs: a report that kept one line's values for another, or kept them from an earlier
    // report, shows the wrong velocity.
    const fs::path out = files_.path() / "velocities";
    fs::create_directories(out);
    const std::string script =
        "import csv, sys\n"
        "found = set()\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for r in csv.reader(f, strict=True):\n"
        "        if len(r) > 10 and r[2] in ('set1/line 1', 'set1/LINE02'):\n"
        "            found.add('%s=%.3f' % (r[2], float(r[10])))\n"
        "print(' '.join(sorted(found)))\n";
    WriteFileBytes(out / "read.py", script);
    const auto velocities = [&] {
        EXPECT_TRUE(project_->Report(out.string(), Orlo::DB::SReportData{}, Orlo::DB::CSV));
        return RunCommand("python3 '" + (out / "read.py").string() + "' '" +
                          (out / "all_by_lines.csv").string() + "'");
    };
    WriteFileBytes(work_ / "set1" / "line 1.ini", "[Velocity]\nCurrent_Velocity=0.05 m/ns\n");
    WriteFileBytes(work_ / "set1" / "LINE02.ini", "[Velocity]\nCurrent_Velocity=0.12 m/ns\n");
    EXPECT_EQ(velocities(), "set1/LINE02=0.120 set1/line 1=0.050\n");
    WriteFileBytes(work_ / "set1" / "line 1.ini", "[Velocity]\nCurrent_Velocity=0.08 m/ns\n");
    EXPECT_EQ(velocities(), "set1/LINE02=0.120 set1/line 1=0.080\n");
}

}  // namespace
}  // namespace ProjectTest
