/*
 * Builds a small survey project for tests, with data files on disk and matching records in a
 * database. The constructor runs the steps in a fixed order: the line set and the grid are written
 * and imported first, because interpretations, survey points and layers refer to the row ids those
 * steps store in setLines, gridLines, lineSetId and gridId. Observations are placed by trace
 * number and time in ns on those lines. WriteSurveyGrid writes a grid of the same shape as files
 * only, and PackFixtureProject closes the database and zips the project folder into one container.
 */
#include "testing/fixture_project/fixture_project.h"

#include <list>
#include <stdexcept>
#include <utility>

#include "database/core/file.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "project/project.h"
#include "testing/fixture_project/survey_grid.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/geometry/position.h"
#include "utils/files/zip/orlo_zip.h"

namespace fs = std::filesystem;

namespace Orlo::Testing {

namespace {

using DB::CInterpretation;
using DB::CObservation;
using DB::CShape;

// Lines built from this share their sampling, layers and hyperbola, and differ in trace count and
// seed; a caller adds fiducials or skipped traces afterwards.
SyntheticLineOptions LineOptions(uint32_t traces, uint32_t seed) {
    SyntheticLineOptions o;
    o.traces = traces;
    o.samples = FixtureProject::kSamples;
    o.timeZeroPt = 8;
    o.timeWindow_ns = 32;
    o.stepSize = FixtureProject::kStep;
    o.layers = 2;
    o.hyperbolas = 1;
    o.seed = seed;
    return o;
}

/// Imports the header of the collection's folder as a line, with the files beside it that share its base
/// name, in the given order so that row ids do not depend on the order of a folder listing.
int32_t ImportLine(const DB::CDBCollection& collection, const fs::path& folder, const std::string& stem,
                   const IPosition* start = nullptr, const IPosition* end = nullptr, std::string name = {}) {
    // Without a name of its own the line is called after its file, so stem "LINE02" gives a line
    // named "LINE02".
    if (name.empty()) name = stem;
    std::list<fs::path> files;
    {
        // The stem is passed without a folder, so the lookup has to run from inside the folder
        // that holds the line's files.
        change_directory here(folder);
        DB::CFile::GetLikeFiles(stem + ".HD", files);
    }
    const ICollection& importer = collection;
    const int id = importer.AddLine(stem + ".HD", name, files, nullptr, nullptr, start, end, true, false,
                                    Enum<UNIT_TYPE>(UNIT_TYPE::NONE));
    // An id of 0 or less counts as a failed import. Throwing here keeps later steps from attaching
    // observations to a line that does not exist.
    if (id <= 0) throw std::runtime_error("Fixture project: line " + stem + " was not imported");
    return id;
}

/// A new observation on the line through the (trace, time in ns) points, titled after its place.
std::unique_ptr<CObservation> Observation(DB::CInterpDatabase& db, int32_t line, const char* kind,
                                          std::vector<std::pair<double, double>> points,
                                          const std::string& title) {
    // The points must not be empty, since the first one also gives the observation its trace. A
    // point {10, 12} becomes the vertex (10, 0, 12): trace in the first coordinate, time in the
    // third.
    auto o = std::make_unique<CObservation>(db);
    o->SetLine(line);
    o->SetTitle(title.c_str(), "fixture");
    std::vector<S3DPoint> vertices;
    for (const auto& [trace, time] : points) vertices.push_back(S3DPoint{trace, 0.0, time});
    // The pointers are taken in a second pass, once vertices has stopped growing; a push_back that
    // reallocates would leave earlier pointers dangling.
    std::vector<S3DPoint*> pointers;
    for (auto& v : vertices) pointers.push_back(&v);
    o->SetShape(CShape(db, kind, pointers));
    o->SetTrace(points.front().first);
    return o;
}

using Placed = FixtureObservation;

/// Writes an interpretation of that kind with the observations (each `repeat` times, the copies shifted
/// by a hundredth of a trace each); its row id.
int32_t Interpretation(DB::CInterpDatabase& db, const char* name, const char* kind, uint32_t colour,
                       bool report, const std::vector<Placed>& placed, int repeat) {
    auto interp = std::make_shared<CInterpretation>(db, name, "fixture");
    interp->SetShapeType(kind, false);
    DB::SLineSettings style;
    style.line_color = colour;
    style.marker_type = 1;
    interp->SetLineSettings(style, nullptr, false);
    interp->SetReport(report, false);
    // The first round keeps the points as given and each later one moves them on: in the third
    // round (r = 2) a point at trace 10 lands at 10.02. The number in the title restarts with each
    // round, so copies of one observation share their title.
    for (int r = 0; r < repeat; ++r) {
        int n = 0;
        for (const auto& p : placed) {
            // A copy, so that the shift of one round does not add to that of the next.
            auto points = p.points;
            for (auto& point : points) point.first += 0.01 * r;
            interp->AddObservation(
                Observation(db, p.line, kind, points, std::string(name) + " " + std::to_string(++n)), false);
        }
    }
    try {
        interp->Write(false);
    } catch (...) {
        // A failed write must break the link as well, or the interpretation and its observations
        // would keep each other alive after the exception leaves.
        interp->DeleteAllObservations();
        throw;
    }
    // Read after the write and before the observations are removed, as this id is what callers
    // keep to find the interpretation.
    const int32_t id = interp->Id();
    // The observations hold their interpretation; the link is broken so both go.
    interp->DeleteAllObservations();
    return id;
}

}  // namespace

int32_t AddInterpretation(DB::CInterpDatabase& db, const char* name, const char* kind, uint32_t colour,
                          bool report, const std::vector<FixtureObservation>& observations) {
    return Interpretation(db, name, kind, colour, report, observations, 1);
}

// The database is opened first because each build step writes to it. BuildLayers comes last and
// needs the ids of both collections.
FixtureProject::FixtureProject(const FixtureProjectOptions& options) {
    db_ = std::make_unique<DB::CInterpDatabase>(DatabasePath(), DefaultsPath(),
                                                DB::DB_OPEN_READ | DB::DB_OPEN_CREATE, log_);
    here_ = std::make_unique<change_directory>(dir_.path());
    // Its relationship is the identity, not yet defined.
    if (options.gpsSystem)
        DB::CDBGlobalCoordinateSystem(*db_, 1, "GPS", DB::SCoordinateSystem(), DB::TRANSFORM_GPS).Write();
    BuildLineSet(options.extraLines);
    BuildGrid(options.gridLineSet);
    // A repeat below 1 counts as 1, so each interpretation always gets its observations at least
    // once.
    BuildInterpretations(options.observationRepeat < 1 ? 1 : options.observationRepeat);
    if (options.surveyPoints > 0) BuildSurveyPoints(options.surveyPoints);
    BuildLayers();
}

FixtureProject::~FixtureProject() = default;

void FixtureProject::BuildLineSet(int extraLines) {
    const fs::path folder = dir_ / "set1";
    fs::create_directories(folder);

    SyntheticLineOptions first = LineOptions(kSetTraces, 11);
    first.fiducials = {{4, "start"}, {30, "pipe crossing"}};
    first.skippedTraces = {20};
    WriteSyntheticLine(folder / "line 1", first);

    SyntheticLineOptions second = LineOptions(kSetTraces, 12);
    WriteSyntheticLine(folder / "LINE02", second);
    SyntheticGpsOptions gps;
    gps.fixes = 8;
    gps.tracesPerFix = 5;
    WriteSyntheticFile(folder / "LINE02.GP2", SyntheticGp2Bytes(gps));

    SyntheticLineOptions third = LineOptions(kSetTraces, 13);
    WriteSyntheticLine(folder / "LINE03", third);
    // Named after LINE03 so that the import of that line picks it up along with the header and the
    // traces.
    WriteSyntheticFile(folder / "LINE03.top", "0 101.5\n1 101.25\n1.95 100.75\n");

    DB::CDBCollection set(*db_, 1, "set1", COLLECTION_LINESET);
    // The collection is written before its id is taken and before lines are added to it.
    set.Write();
    lineSetId = set.Id();
    for (const char* stem : {"line 1", "LINE02", "LINE03"}) setLines.push_back(ImportLine(set, folder, stem));
    for (int i = 1; i <= extraLines; ++i) {
        const std::string digits = std::to_string(1000 + i);
        // Pads the number to three digits by dropping the leading 1 of 1000 + i: i = 7 gives
        // "1007" and so EXTRA007. From 1000 on the number is used whole, as in EXTRA1000.
        const std::string stem = "EXTRA" + (i < 1000 ? digits.substr(1) : std::to_string(i));
        fs::copy_file(folder / "line 1.HD", folder / (stem + ".HD"));
        fs::copy_file(folder / "line 1.DT1", folder / (stem + ".DT1"));
        setLines.push_back(ImportLine(set, folder, stem));
    }
}

// Writes the grid file and one trace file for each grid line, then records the collection, its
// grid file and the lines. With lineSet true the grid file also names a line set, and the lines
// are called Line1, Line2 and so on.
void FixtureProject::BuildGrid(bool lineSet) {
    const fs::path folder = dir_ / "Grid1";
    fs::create_directories(folder);
    GridFileOptions grid;
    grid.lines = kGridLines;
    grid.traces = static_cast<int>(kGridTraces);
    grid.samples = static_cast<int>(kSamples);
    grid.lineSpacing = kGridSpacing;
    // A line of kGridTraces traces has one step fewer than it has traces, so its length puts the
    // last trace exactly on the end point.
    grid.lineLength = (kGridTraces - 1) * kStep;
    grid.alongY = false;
    if (lineSet) grid.lineSets = {"Grid1"};
    WriteSyntheticGrid(folder / "Grid1.jql", grid);
    // GridDataFileName gives the same stem here and at the import below, which is how each line
    // finds its files. Seeds run from 21 upwards, one for each line.
    for (int l = 1; l <= kGridLines; ++l)
        WriteSyntheticLine(folder / GridDataFileName(grid, l, 1), LineOptions(kGridTraces, 20 + l));

    DB::CDBCollection collection(*db_, 1, "Grid1", COLLECTION_GRID);
    collection.Write();
    gridId = collection.Id();
    DB::CFile(*db_, fs::path("Grid1.jql"), DB::FILE_OWNER_COLLECTION, gridId, "Grid1").Write();
    for (int l = 1; l <= kGridLines; ++l) {
        // Lines run along x and are stacked in y: the first lies at y = 0, the second at one
        // kGridSpacing, the third at two.
        const double y = (l - 1) * kGridSpacing;
        const Position<double> start(0.0, y, 0.0, UNIT_TYPE::METER);
        const Position<double> end(grid.lineLength, y, 0.0, UNIT_TYPE::METER);
        // A grid that the slice viewer opens names its lines as the grid file does, as an imported grid's
        // lines are named, so that the project can bring each line's node up to date before the viewer
        // starts.
        const std::string name = lineSet ? "Line" + std::to_string(l) : std::string();
        // Without a line set the name is empty and ImportLine falls back to the file stem.
        gridLines.push_back(ImportLine(collection, folder, GridDataFileName(grid, l, 1), &start, &end, name));
        if (!lineSet) continue;
        DB::CDBGprLine line(*db_, gridLines.back());
        line.Name(fs::path(name));
        line.Write();
    }
}

// Spreads the points in turn over the lines of both collections, so it must run after both have
// been built; the three set lines alone ensure that the list is never empty.
void FixtureProject::BuildSurveyPoints(int points) {
    std::vector<std::pair<int32_t, uint32_t>> lines;  // id, traces
    for (const int32_t id : setLines) lines.emplace_back(id, kSetTraces);
    for (const int32_t id : gridLines) lines.emplace_back(id, kGridTraces);
    std::vector<Placed> placed;
    placed.reserve(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        // With six lines, point 13 goes to lines[1] (13 % 6) as that line's point n = 2 (13 / 6),
        // counting from 0.
        const auto& [line, traces] = lines[static_cast<size_t>(i) % lines.size()];
        // The n-th point of a line sits a little further along it than the one before.
        const int n = i / static_cast<int>(lines.size());
        // Steps 7 traces at a time and wraps before the end of the line: n = 2 on a line of more
        // than 16 traces gives 14 + 0.5 + 0.0002 = 14.5002. The small last term keeps points apart
        // that wrap round to the same trace.
        const double trace = (n * 7 % static_cast<int>(traces - 2)) + 0.5 + n * 1e-4;
        // Times cycle through 4 to 23 ns, which stays inside the 32 ns window set in LineOptions.
        placed.push_back({line, {{trace, 4.0 + n % 20}}});
    }
    surveyPointsId = Interpretation(*db_, "Survey points", "Point", 0xA65628, true, placed, 1);
}

void FixtureProject::BuildLayers() {
    DB::CLayerList layers(*db_, 1);
    // The project's layers, then each collection's (a grid also has its slice of the grid), in the
    // order the project makes them.
    AddMissingLayers(layers, 0, false);
    AddMissingLayers(layers, lineSetId, false);
    AddMissingLayers(layers, gridId, true);
}

// Writes one interpretation for each purpose and keeps its row id for tests to look up. Needs at
// least three set lines and three grid lines. With repeat 3, the five points of "_Test" become 15
// observations.
void FixtureProject::BuildInterpretations(int repeat) {
    DB::CInterpDatabase& db = *db_;
    const int32_t l1 = setLines[0], l2 = setLines[1], l3 = setLines[2];
    const int32_t g1 = gridLines[0], g2 = gridLines[1], g3 = gridLines[2];

    pointsId = Interpretation(
        db, "_Test", "Point", 0xE41A1C, true,
        {{l1, {{10, 12}}}, {l1, {{25, 20}}}, {l2, {{12, 8}}}, {g1, {{8, 10}}}, {g3, {{20, 14}}}}, repeat);
    // The polylines have two, three and four vertices, in rising trace order, on lines of both
    // collections.
    polylinesId = Interpretation(db, "a/b", "Polyline", 0x377EB8, true,
                                 {{l1, {{2, 6}, {15, 7}, {35, 9}}},
                                  {l3, {{5, 10}, {30, 12}}},
                                  {g2, {{1, 5}, {10, 6}, {20, 6.5}, {29, 7}}}},
                                 repeat);
    // Two opposite corners make a box: {8, 4} and {14, 9} span traces 8 to 14 and 4 to 9 ns.
    boxesId = Interpretation(db, "Voids", "Box", 0x4DAF4A, true,
                             {{l3, {{8, 4}, {14, 9}}}, {g1, {{3, 5}, {9, 11}}}}, repeat);
    notesId = Interpretation(db, "Notes", "Annotation", 0x984EA3, true, {{l2, {{18, 6}, {22, 3}}}}, repeat);
    // The one interpretation here that is written with its report flag off.
    unreportedId = Interpretation(db, "Hidden pipes", "Point", 0xFF7F00, false,
                                  {{l1, {{15, 10}}}, {g2, {{12, 9}}}}, repeat);

    // The fiducials of "line 1" came with its trace file; one more is set by hand on a grid line, and an
    // anchor on each collection.
    DB::CDBGprLine gridLine(db, g2);
    if (gridLine.AddFID(14, "survey mark") <= 0)
        throw std::runtime_error("Fixture project: fiducial not added");
    DB::CDBGprLine third(db, l3);
    if (third.AddAnchor(6, "anchor A") <= 0) throw std::runtime_error("Fixture project: anchor not added");
    DB::CDBGprLine lastGrid(db, g3);
    if (lastGrid.AddAnchor(3, "anchor B") <= 0) throw std::runtime_error("Fixture project: anchor not added");
}

// Repeats the geometry of BuildGrid without touching a database, so the two have to be changed
// together if the grid's shape changes. The trace files go beside the grid file, in a folder made
// here if needed.
void WriteSurveyGrid(const fs::path& jql) {
    GridFileOptions grid;
    grid.lines = FixtureProject::kGridLines;
    grid.traces = static_cast<int>(FixtureProject::kGridTraces);
    grid.samples = static_cast<int>(FixtureProject::kSamples);
    grid.lineSpacing = FixtureProject::kGridSpacing;
    grid.lineLength = (FixtureProject::kGridTraces - 1) * FixtureProject::kStep;
    grid.alongY = false;
    fs::create_directories(jql.parent_path());
    WriteSyntheticGrid(jql, grid);
    // Each line's seed is ten higher than that of the same line in BuildGrid.
    for (int l = 1; l <= grid.lines; ++l)
        WriteSyntheticLine(jql.parent_path() / GridDataFileName(grid, l, 1),
                           LineOptions(FixtureProject::kGridTraces, static_cast<uint32_t>(30 + l)));
}

// Closes the fixture's database and does not reopen it, so a caller should finish its work on the
// database first. The container is put together in a separate staging folder, leaving the
// fixture's own folder without the manifest written here.
void PackFixtureProject(FixtureProject& fixture, const fs::path& qrb) {
    fixture.Db().Close();
    ScratchDir staging("orlo-fixture-pack");
    // Compared below as a prefix, so files named after the defaults database with something added
    // are left out too.
    const fs::path defaults = fixture.DefaultsPath().filename();
    for (const fs::directory_entry& entry : fs::directory_iterator(fixture.WorkFolder())) {
        const std::string name = entry.path().filename().string();
        // The defaults database is the user's, never the project's; the database's side files are empty
        // once it is closed.
        if (name.rfind(defaults.string(), 0) == 0 || name.ends_with("-wal") || name.ends_with("-shm"))
            continue;
        fs::copy(entry.path(), staging.path() / name, fs::copy_options::recursive);
    }
    // Has to come before the zip, which packs the staging folder as it stands at that moment.
    WriteProjectManifest(staging.path());
    Zip zip;
    if (zip.ZipAll(qrb.c_str(), ".", nullptr, staging.path().c_str()) != 0)
        throw std::runtime_error("Fixture project: the container could not be written");
}

}  // namespace Orlo::Testing
