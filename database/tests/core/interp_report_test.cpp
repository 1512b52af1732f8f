// The interpretation report files written from the fixture project: which files come out, that Python's
// csv module reads them and their legends count the observations that follow, where empty rows go,
// names made safe and unique, nothing written outside the chosen folder, each file replaced in one step
// keeping its mode, and the same bytes under a decimal-comma locale.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/shape.h"
#include "database/records/lines/line_settings.h"
#include "database/tests/interp_fixture.h"
#include "database/tests/project_fixture.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/global_locale.h"
#include "testing/interp_fakes/point_reportable_fake.h"
#include "testing/kill_points.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/group_commit.h"
#include "utils/files/saves/save_seams.h"

using namespace Orlo::DB;
using Orlo::CError;
using Orlo::Testing::FixtureProject;
using Orlo::Testing::PointReportableFake;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::WriteFileBytes;

namespace fs = std::filesystem;

namespace {

/// Every line of the fixture as a 40-trace reflection line, 0.05 m between traces.
PointReportableFake Points() {
    PointReportableFake points;
    points.line.step = 0.05;
    points.line.sample_interval = 0.5;
    points.line.start = Orlo::SMeasure(0.0, Orlo::UNIT_TYPE::METER);
    points.line.end = 39 * 0.05;
    points.view.time_zero = 8.0;
    points.view.velocity = 0.1;
    points.traces = 40.0;
    return points;
}

/// The files below the folder, relative, sorted.
std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).generic_string());
    return files;
}

/// Runs Python's csv reader over each file and prints, per file, the legend's counts, the observations
/// that follow in the table (one per row, one per run of rows for polylines and boxes, which end their
/// runs with an empty row), the field count of the header row and the field counts of the data rows.
std::string PythonCheck(const fs::path& folder, const std::vector<std::string>& files) {
    const std::string script = R"(import csv, sys
folder = sys.argv[1]
for name in sys.argv[2:]:
    with open(folder + '/' + name, newline='', encoding='utf-8') as f:
        rows = list(csv.reader(f))
    assert rows[0] == ['Name', 'Description', 'Count'], rows[0]
    legend, i = {}, 1
    while any(rows[i]):
        legend[rows[i][0]] = legend.get(rows[i][0], 0) + int(rows[i][2])
        i += 1
    header = rows[i + 1]
    seen, run, widths = {}, False, set()
    for row in rows[i + 2:]:
        if not any(row):
            run = False
            continue
        widths.add(len(row))
        if row[0] in ('Polyline', 'Box'):
            if not run:
                seen[row[1]] = seen.get(row[1], 0) + 1
            run = True
        else:
            seen[row[1]] = seen.get(row[1], 0) + 1
            run = False
    show = lambda d: ' '.join('%s=%d' % kv for kv in sorted(d.items()))
    print('%s: %s / %s / %d %s' % (name, show(legend), show(seen), len(header), sorted(widths)))
)";
    const fs::path py = folder.parent_path() / "check_report.py";
    WriteFileBytes(py, script);
    std::string command = "/usr/bin/python3 '" + py.string() + "' '" + folder.string() + "'";
    for (const auto& f : files) command += " '" + f + "'";
    const std::string output = Orlo::Testing::RunCommand(command + " 2>&1");
    EXPECT_FALSE(output.starts_with("FAILED:")) << output;
    return output;
}

/// The rows of a file reduced to their tool's first letter, "-" for an empty row (legend and headers
/// included), so the places of the empty rows show.
std::string Shape(const fs::path& file) {
    std::string shape, line;
    const std::string text = ReadFileBytes(file);
    for (char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line.find_first_not_of(',') == std::string::npos)
            shape += '-';
        else if (line[0] == '"')
            shape += line[1];
        line.clear();
    }
    return shape;
}

/// A reported interpretation of that kind with one observation through the (trace, time) points.
void AddInterp(CInterpDatabase& db, const char* name, const char* kind, int32_t line,
               std::vector<Orlo::S3DPoint> points) {
    auto interp = std::make_shared<CInterpretation>(db, name, "added");
    interp->SetShapeType(kind, false);
    SLineSettings style;
    style.line_color = 0x123456;
    interp->SetLineSettings(style, nullptr, false);
    auto o = std::make_unique<CObservation>(db);
    o->SetLine(line);
    o->SetTitle("o", nullptr);
    std::vector<Orlo::S3DPoint*> ptrs;
    for (auto& p : points) ptrs.push_back(&p);
    o->SetShape(CShape(db, kind, ptrs));
    o->SetTrace(points.front().x);
    interp->AddObservation(std::move(o), false);
    interp->Write(false);
    interp->DeleteAllObservations();
}

struct ReportedFixture {
    FixtureProject project;
    fs::path out = project.WorkFolder() / "reports";
    PointReportableFake points = Points();
    SReportData data;

    ReportedFixture() { fs::create_directories(out); }
    bool Report(ERptFormat format = CSV, Orlo::MessengerPtr messenger = nullptr) {
        return project.Db().Report(out.c_str(), data, points, std::move(messenger), format);
    }
};

}  // namespace

// The fixture's report: the two files of all observations, one per reported interpretation (the one
// with its flag off has none, nor have the anchors, whose kind writes no rows) and one per line in a
// folder of its collection. Python reads every file; each legend counts what follows it.
TEST(InterpReport, FixtureFilesParseAndTheirLegendsCountTheirObservations) {
    ReportedFixture f;
    auto messenger = std::make_shared<Orlo::Testing::RecordingMessenger>();
    ASSERT_TRUE(f.Report(CSV, messenger));
    EXPECT_EQ(messenger->progress,
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 3}, {2, 3}, {3, 3}}));

    EXPECT_EQ(FilesBelow(f.out),
              (std::set<std::string>{"all_by_interps.csv", "all_by_lines.csv", "Test.csv", "a_b.csv",
                                     "Voids.csv", "Notes.csv", "Flags_Fiducials.csv",
                                     "set1/line 1_interps.csv", "set1/LINE02_interps.csv",
                                     "set1/LINE03_interps.csv", "Grid1/GRIDC1B1_interps.csv",
                                     "Grid1/GRIDC2B1_interps.csv", "Grid1/GRIDC3B1_interps.csv"}));

    EXPECT_EQ(
        PythonCheck(f.out, {"Test.csv", "a_b.csv", "Flags_Fiducials.csv", "set1/line 1_interps.csv",
                            "Grid1/GRIDC2B1_interps.csv", "all_by_interps.csv", "all_by_lines.csv"}),
        "Test.csv: _Test=5 / _Test=5 / 17 [17]\n"
        "a_b.csv: a/b=3 / a/b=3 / 17 [17]\n"
        "Flags_Fiducials.csv: Flags/Fiducials=3 / Flags/Fiducials=3 / 17 [17]\n"
        "set1/line 1_interps.csv: Flags/Fiducials=2 _Test=2 a/b=1 / Flags/Fiducials=2 _Test=2 a/b=1 / 17 "
        "[17]\n"
        "Grid1/GRIDC2B1_interps.csv: Flags/Fiducials=1 a/b=1 / Flags/Fiducials=1 a/b=1 / 17 [17]\n"
        "all_by_interps.csv: Flags/Fiducials=3 Notes=1 Voids=2 _Test=5 a/b=3 / Flags/Fiducials=3 Notes=1 "
        "Voids=2 _Test=5 a/b=3 / 17 [17]\n"
        "all_by_lines.csv: Flags/Fiducials=3 Notes=1 Voids=2 _Test=5 a/b=3 / Flags/Fiducials=3 Notes=1 "
        "Voids=2 _Test=5 a/b=3 / 17 [17]\n");

    // The legend (its header, then one row per interpretation: Notes, Voids, _Test, a/b, Flags), an empty
    // row, the header row (T), then the rows: a text box and a point section end with an empty row; boxes
    // and polylines end every observation with one of their own and get no second.
    EXPECT_EQ(Shape(f.out / "all_by_interps.csv"), "NNV_aF-TA-BB-BB-PPPPP-PPPP-PPP-PP-FFF");
    // By line: the line's legend, the header, and an empty row after the points of an interpretation
    // before the next one, also for the first interpretation of a line.
    EXPECT_EQ(Shape(f.out / "set1" / "line 1_interps.csv"), "N_aF-TPP-PPP-FF");
}

// The tab format: the same files with the extension "tab", fields apart by tabs.
TEST(InterpReport, TabFormatWritesTabFiles) {
    ReportedFixture f;
    ASSERT_TRUE(f.Report(TAB));
    const auto files = FilesBelow(f.out);
    EXPECT_EQ(files.count("Test.tab"), 1u);
    EXPECT_EQ(files.count("set1/line 1_interps.tab"), 1u);
    EXPECT_EQ(files.count("Test.csv"), 0u);
    EXPECT_EQ(ReadFileBytes(f.out / "Test.tab").substr(0, 23), "Name\tDescription\tCount\n");
}

TEST(InterpReport, NothingReportedLeavesTheTwoFilesEmptyAndNoOther) {
    ReportedFixture f;
    f.project.Db().Exec("UPDATE interpretation SET report = 0;");
    EXPECT_TRUE(f.Report());
    EXPECT_EQ(FilesBelow(f.out), (std::set<std::string>{"all_by_interps.csv", "all_by_lines.csv"}));
    EXPECT_EQ(ReadFileBytes(f.out / "all_by_interps.csv"), "");
    EXPECT_EQ(ReadFileBytes(f.out / "all_by_lines.csv"), "");
}

TEST(InterpReport, WithoutAFolderNothingIsWritten) {
    ReportedFixture f;
    const auto before = FilesBelow(f.project.WorkFolder());
    EXPECT_FALSE(f.project.Db().Report(nullptr, f.data, f.points, nullptr, CSV));
    EXPECT_FALSE(f.project.Db().Report("", f.data, f.points, nullptr, CSV));
    EXPECT_EQ(FilesBelow(f.project.WorkFolder()), before);
    // A folder that does not exist is not made: the first file cannot be written.
    try {
        f.project.Db().Report((f.out / "missing").c_str(), f.data, f.points, nullptr, CSV);
        ADD_FAILURE() << "no error";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.Severity(), 2);
        EXPECT_STREQ(e.what(), "Could not write interpretation report file.");
    }
    EXPECT_FALSE(fs::exists(f.out / "missing"));
}

// Line locations that lead out of the report folder, or are absolute, give files of the line's own name
// in the folder; nothing is written anywhere else.
TEST(InterpReport, LocationsLeadingOutWriteNothingOutsideTheFolder) {
    ReportedFixture f;
    CInterpDatabase& db = f.project.Db();
    const fs::path escape = f.project.WorkFolder() / "escape";
    fs::create_directories(escape);
    auto setHeader = [&](int32_t line, const std::string& path) {
        auto stmt = db.Prepare(
            "UPDATE file SET pathname = ?1 WHERE file_id = (SELECT gpr_file_id FROM gpr_line WHERE "
            "gpr_line_id = ?2);");
        db.Bind(stmt, 1, path);
        db.Bind(stmt, 2, line);
        db.Step(stmt);
    };
    setHeader(f.project.setLines[0], "..\\..\\x.HD");
    setHeader(f.project.setLines[1], (escape / "y.HD").string());
    setHeader(f.project.setLines[2], "/tmp/x.HD");
    const bool tmpHadOne = fs::exists("/tmp/x_interps.csv");
    // Deep below the work folder, so "..\.." from its collection folder would still land inside it.
    f.out = f.project.WorkFolder() / "a" / "b" / "reports";
    fs::create_directories(f.out);
    const auto before = FilesBelow(f.project.WorkFolder());

    ASSERT_TRUE(f.Report());
    std::set<std::string> added;
    for (const auto& file : FilesBelow(f.project.WorkFolder()))
        if (!before.count(file)) added.insert(file);
    for (const auto& file : added) EXPECT_EQ(file.rfind("a/b/reports/", 0), 0u) << file;
    EXPECT_TRUE(fs::exists(f.out / "y_interps.csv"));
    EXPECT_TRUE(fs::is_empty(escape));
    if (!tmpHadOne) {
        EXPECT_FALSE(fs::exists("/tmp/x_interps.csv"));
    }
    // "/tmp/x.HD" sorts first and takes the line's own name; "..\..\x.HD" then gets the next free one.
    EXPECT_EQ(
        PythonCheck(f.out, {"x_interps.csv", "x_interps 2.csv"}),
        "x_interps.csv: Voids=1 a/b=1 / Voids=1 a/b=1 / 17 [17]\n"
        "x_interps 2.csv: Flags/Fiducials=2 _Test=2 a/b=1 / Flags/Fiducials=2 _Test=2 a/b=1 / 17 [17]\n");
}

// Names that sanitise to nothing, that collide after sanitising, or that are the name of a file of all
// observations, get unique names; every file still states its own interpretation.
TEST(InterpReport, UnusableAndCollidingNamesGetUniqueFiles) {
    ReportedFixture f;
    CInterpDatabase& db = f.project.Db();
    const int32_t line = f.project.setLines[2];
    AddInterp(db, "A|B", "Polyline", line, {{3, 0, 6}, {9, 0, 7}});
    AddInterp(db, "___", "Point", line, {{4, 0, 5}});
    AddInterp(db, "..", "Point", line, {{5, 0, 5}});
    AddInterp(db, "all_by_lines", "Point", line, {{6, 0, 5}});
    ASSERT_TRUE(f.Report());

    const auto files = FilesBelow(f.out);
    for (const char* name : {"a_b.csv", "A_B 2.csv", "Interpretation.csv", "Interpretation 2.csv",
                             "all_by_lines 2.csv", "all_by_lines.csv", "all_by_interps.csv"})
        EXPECT_EQ(files.count(name), 1u) << name;
    EXPECT_EQ(PythonCheck(f.out, {"a_b.csv", "A_B 2.csv", "Interpretation.csv", "Interpretation 2.csv",
                                  "all_by_lines 2.csv"}),
              "a_b.csv: a/b=3 / a/b=3 / 17 [17]\n"
              "A_B 2.csv: A|B=1 / A|B=1 / 17 [17]\n"
              "Interpretation.csv: ..=1 / ..=1 / 17 [17]\n"
              "Interpretation 2.csv: ___=1 / ___=1 / 17 [17]\n"
              "all_by_lines 2.csv: all_by_lines=1 / all_by_lines=1 / 17 [17]\n");
    // The file of all observations by line is still that table.
    EXPECT_NE(ReadFileBytes(f.out / "all_by_lines.csv").find("\"_Test\",\"fixture\",5"), std::string::npos);
}

// A report file is replaced in one step: it keeps the mode of the file it replaces, and a save that
// fails leaves the old file as it was, and no temporary file, and ends the report with the error.
TEST(InterpReport, FilesAreReplacedInOneStepKeepingTheirMode) {
    ReportedFixture f;
    WriteFileBytes(f.out / "Test.csv", "old\n");
    ASSERT_EQ(chmod((f.out / "Test.csv").c_str(), 0640), 0);
    ASSERT_TRUE(f.Report());
    struct stat st {};
    ASSERT_EQ(stat((f.out / "Test.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(ReadFileBytes(f.out / "Test.csv"), "old\n");

    // The first file put in place is the first interpretation's ("Notes"), before the file of all
    // observations by interpretation.
    WriteFileBytes(f.out / "Notes.csv", "old notes\n");
    WriteFileBytes(f.out / "all_by_interps.csv", "old all\n");
    {
        Orlo::CScopedSaveFaults faults(1, ENOSPC);
        try {
            f.Report();
            ADD_FAILURE() << "no error";
        } catch (const CError& e) {
            EXPECT_EQ(e.Code(), -1);
            EXPECT_EQ(e.Severity(), 2);
            EXPECT_STREQ(e.what(), "Error opening individual interp report file.");
        }
    }
    EXPECT_EQ(ReadFileBytes(f.out / "Notes.csv"), "old notes\n");
    EXPECT_EQ(ReadFileBytes(f.out / "all_by_interps.csv"), "old all\n");
    for (const auto& file : FilesBelow(f.out)) EXPECT_EQ(file.find(".tmp-"), std::string::npos) << file;

    // A failing file of all observations by line keeps its old text too.
    WriteFileBytes(f.out / "all_by_lines.csv", "old lines\n");
    const std::string lineFile = ReadFileBytes(f.out / "set1" / "line 1_interps.csv");
    {
        Orlo::CScopedSaveFaults faults(100, ENOSPC);
        EXPECT_THROW(f.Report(), CError);
    }
    EXPECT_EQ(ReadFileBytes(f.out / "all_by_lines.csv"), "old lines\n");
    EXPECT_EQ(ReadFileBytes(f.out / "set1" / "line 1_interps.csv"), lineFile);
}

// A report killed just before either rename of the two files of all observations, or at a random moment:
// both files come from one run, and once they are read nothing else of them is left.
TEST(InterpReport, AKilledReportLeavesBothFilesOfOneRun) {
    ReportedFixture f;
    ASSERT_TRUE(f.Report());
    const fs::path interps = f.out / "all_by_interps.csv", lines = f.out / "all_by_lines.csv";
    const std::string newInterps = ReadFileBytes(interps), newLines = ReadFileBytes(lines);
    auto reset = [&] {
        for (const fs::path& file : {interps, lines}) fs::remove(file);
        WriteFileBytes(interps, "old interps\n");
        WriteFileBytes(lines, "old lines\n");
    };
    auto read = [&]() -> std::string {
        for (const fs::path& file : {interps, lines}) Orlo::FinishInterruptedSaves(file);
        const std::string a = ReadFileBytes(interps), b = ReadFileBytes(lines);
        if (a == "old interps\n" && b == "old lines\n") return "old";
        if (a == newInterps && b == newLines) return "new";
        return "torn";
    };
    auto leftovers = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(f.out))
            if (e.path().filename().string().rfind(".all_by_", 0) == 0)
                names.insert(e.path().filename().string());
        return names;
    };
    auto report = [&] {
        try {
            f.Report();
        } catch (const CError&) {
        }
    };

    for (const std::size_t member : {std::size_t(0), std::size_t(1)}) {
        SCOPED_TRACE(member);
        reset();
        ASSERT_TRUE(Orlo::Testing::KilledAtGroupRename(report, member));
        EXPECT_EQ(read(), "new");
        EXPECT_EQ(leftovers(), std::set<std::string>{});
    }

    reset();
    const long took = long(Orlo::Testing::TimeOf(report).count());
    std::mt19937 random(20261215);
    for (int k = 0; k < 20; ++k) {
        reset();
        Orlo::Testing::KilledAfter(report, std::chrono::microseconds(random() % (2 * took + 200)), false);
        ASSERT_NE(read(), "torn") << "after kill " << k;
        ASSERT_EQ(leftovers(), std::set<std::string>{}) << "after kill " << k;
    }
}

// Numbers are written the same whatever the user's locale.
TEST(InterpReport, DecimalCommaLocaleWritesTheSameBytes) {
    ReportedFixture f;
    ASSERT_TRUE(f.Report());
    const std::string inC = ReadFileBytes(f.out / "all_by_lines.csv");
    Orlo::Testing::GlobalLocale german("de_DE.UTF-8");
    if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    ASSERT_TRUE(f.Report());
    EXPECT_EQ(ReadFileBytes(f.out / "all_by_lines.csv"), inC);
}

// Two collections may hold lines of the same file name; each line's legend counts its own observations.
TEST(InterpReport, LineLegendsTellLinesOfTheSameNameApart) {
    Orlo::DB::Testing::InterpProject p;
    const int32_t other = p.AddOtherLine();
    AddInterp(*p.db, "P", "Point", p.lineId, {{2, 0, 1}});
    AddInterp(*p.db, "P", "Point", p.lineId, {{3, 0, 1}});
    AddInterp(*p.db, "P", "Point", other, {{4, 0, 1}});
    const fs::path out = p.project.dir / "reports";
    fs::create_directories(out);
    PointReportableFake points = Points();
    ASSERT_TRUE(p.db->Report(out.c_str(), SReportData{}, points, nullptr, CSV));
    EXPECT_EQ(PythonCheck(out, {"Coll/LINE01/LINE01_interps.csv", "Other/LINE01/LINE01_interps.csv"}),
              "Coll/LINE01/LINE01_interps.csv: P=2 / P=2 / 17 [17]\n"
              "Other/LINE01/LINE01_interps.csv: P=1 / P=1 / 17 [17]\n");
}

// The files by line repeat the rows written by interpretation: each point is asked of the point source
// once, and every file by line, taken together, holds exactly the rows of the files by interpretation.
TEST(InterpReport, FilesByLineHoldTheRowsByInterpretationAskedOnce) {
    ReportedFixture f;
    ASSERT_TRUE(f.Report());
    // The data rows of a file: a quoted tool name and every field after it (the header rows excluded).
    const auto rows = [](const fs::path& file, std::multiset<std::string>& into) {
        std::string line;
        for (const char c : ReadFileBytes(file)) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line.starts_with('"') && !line.starts_with("\"Tool\"") &&
                std::count(line.begin(), line.end(), ',') >= 16)
                into.insert(line);
            line.clear();
        }
    };
    std::multiset<std::string> byInterps, byLines, lineFiles, interpFiles;
    rows(f.out / "all_by_interps.csv", byInterps);
    rows(f.out / "all_by_lines.csv", byLines);
    for (const auto& name : FilesBelow(f.out)) {
        if (name.starts_with("all_by_")) continue;
        rows(f.out / name, name.ends_with("_interps.csv") ? lineFiles : interpFiles);
    }
    ASSERT_FALSE(byInterps.empty());
    EXPECT_EQ(byLines, byInterps);
    EXPECT_EQ(lineFiles, byLines);
    EXPECT_EQ(interpFiles, byInterps);
    EXPECT_EQ(f.points.points_asked.size(), byInterps.size());
}
