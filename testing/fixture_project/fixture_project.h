#pragma once
// The end-to-end fixture project: a whole small project made from the synthetic line, GPS and grid
// generators in a scratch work folder, which stays current while the fixture lives. It holds
//   - the project database "interp.sdb" (defaults in "GlobalDefaults.sqlite" beside it);
//   - the lineset "set1" with the lines "line 1" (a blank in its name: location "set1\line 1.HD"),
//     "LINE02" (a ".GP2" beside it: a "GPS" position set) and "LINE03" (a ".top": a "TOPO" set), each
//     with layers, hyperbolas and noise; "line 1" carries two fiducials in its trace headers, which the
//     import turns into fiducial observations, and a skipped (flagged) trace;
//   - the grid "Grid1" (its grid file "Grid1\Grid1.jql") whose three parallel lines run along X, spaced
//     0.5 m apart in Y, imported as the grid's lines with their two-point positions;
//   - interpretations of every kind, each with observations on both collections: the points "_Test",
//     the polylines "a/b", the boxes "Voids", the text boxes "Notes", the points "Hidden pipes" (report
//     flag off), the project's fiducials (one more added on a grid line) and anchors;
//   - the default map layers of the project (content id 0: "Slices", "PCD Slice" hidden, "Lines", "GPS",
//     "Flags/Fiducials", "Interpretations") and of each collection (content id = its id; the same
//     without "PCD Slice" for the lineset, none hidden), placed by their content type, as the project
//     library makes them.
// Everything is small (tens of traces a line) so that tests built on it stay quick under the sanitizers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "testing/scratch_dir.h"
#include "utils/files/orlo_file.h"

namespace Orlo::Testing {

struct FixtureProjectOptions {
    /// Every user interpretation gets its observations this many times over (each copy a little further
    /// along its line), for measurements that grow the project.
    int observationRepeat = 1;
    /// The project's "GPS" coordinate system as record 1 of the relationships, written first as a new
    /// project writes it (off by default: the fixture's other records keep their ids).
    bool gpsSystem = false;
    /// Lines added to "set1" after its three, copies of "line 1" named "EXTRA001", "EXTRA002", ...
    int extraLines = 0;
    /// Point observations of one more interpretation, "Survey points" (reported), dealt out to every
    /// line of the project in turn and spread along each line.
    int surveyPoints = 0;
    /// The grid's lines in a line set named after the grid, as a grid that the slice viewer opens holds
    /// them (off by default: then they stand directly under the grid file's data).
    bool gridLineSet = false;
};

/// The fixture project, built by the constructor; the database stays open and the work folder current
/// until the object goes. Throws (CError or std::runtime_error) when any step fails.
class FixtureProject {
public:
    explicit FixtureProject(const FixtureProjectOptions& options = {});
    ~FixtureProject();
    FixtureProject(const FixtureProject&) = delete;
    FixtureProject& operator=(const FixtureProject&) = delete;

    const std::filesystem::path& WorkFolder() const { return dir_.path(); }
    std::filesystem::path DatabasePath() const { return dir_ / "interp.sdb"; }
    std::filesystem::path DefaultsPath() const { return dir_ / "GlobalDefaults.sqlite"; }
    DB::CInterpDatabase& Db() { return *db_; }
    /// What the database logged.
    std::string Log() const { return log_.str(); }

    /// Collection ids.
    int32_t lineSetId = 0;
    int32_t gridId = 0;
    /// Line ids of "set1": "line 1", "LINE02", "LINE03", then the extra lines.
    std::vector<int32_t> setLines;
    /// Line ids of "Grid1", line 1 (smallest Y) to line 3 (greatest Y).
    std::vector<int32_t> gridLines;
    /// Interpretation ids by kind.
    int32_t pointsId = 0;        ///< "_Test"
    int32_t polylinesId = 0;     ///< "a/b"
    int32_t boxesId = 0;         ///< "Voids"
    int32_t notesId = 0;         ///< "Notes"
    int32_t unreportedId = 0;    ///< "Hidden pipes", report flag off
    int32_t surveyPointsId = 0;  ///< "Survey points", when asked for

    /// Traces and samples of the lineset's lines and of the grid's lines.
    static constexpr uint32_t kSetTraces = 40, kGridTraces = 30, kSamples = 64;
    static constexpr int kGridLines = 3;
    static constexpr double kGridSpacing = 0.5, kStep = 0.05;

private:
    void BuildLineSet(int extraLines);
    void BuildGrid(bool lineSet);
    void BuildInterpretations(int repeat);
    void BuildSurveyPoints(int points);
    void BuildLayers();

    ScratchDir dir_{"orlo-fixture"};
    std::ostringstream log_;
    std::unique_ptr<DB::CInterpDatabase> db_;
    std::unique_ptr<change_directory> here_;
};

/// One observation of an interpretation written by `AddInterpretation`: its line and its (trace, time in
/// ns) vertices.
struct FixtureObservation {
    int32_t line;
    std::vector<std::pair<double, double>> points;
};
/// Writes a user interpretation of the kind ("Point", "Polyline", "Box", ...) with the colour, report
/// flag and observations, titled "<name> 1", "<name> 2", ... as the fixture's own are; its row id.
int32_t AddInterpretation(DB::CInterpDatabase& db, const char* name, const char* kind, uint32_t colour,
                          bool report, const std::vector<FixtureObservation>& observations);

/// Packs the fixture as a current project container (database, manifest, collection folders; not the
/// defaults database) at `qrb`, replacing a file there. The fixture's database is closed first, so that
/// every change made through it is in the file; the fixture is not usable for database work afterwards.
/// Throws when any step fails.
void PackFixtureProject(FixtureProject& fixture, const std::filesystem::path& qrb);

}  // namespace Orlo::Testing
