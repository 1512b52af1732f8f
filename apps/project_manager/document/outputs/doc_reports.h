#pragma once
// The reports of the open project: the checks of the bridge-deck and pavement reports, the bridge-deck
// report's observation points, its data and its CSV file, the pavement structure, and the project's CSV
// report. The lines a report covers are handed in by its command, as the records the selection resolved
// to (CVADRO_ProjectDoc::LinesOf); the document owns one of these (CVADRO_ProjectDoc::Reports).

#include <QString>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/core/bridge_deck_report_data.h"
#include "apps/project_manager/document/line_selection.h"

namespace Orlo::DB {
class CInterpretation;
struct SReportDataAtPoint;
}  // namespace Orlo::DB

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;
class IPavementStructureSource;
struct SPavementLine;

/// The report work of one document.
class CDocReports {
public:
    explicit CDocReports(CVADRO_ProjectDoc& doc) : doc_(doc) {}
    CDocReports(const CDocReports&) = delete;
    CDocReports& operator=(const CDocReports&) = delete;

    // ------------------------------------------------ the report commands (doc_reports.cpp)
    /// "Bridge Deck Condition Report"'s check: the lines must share one nominal frequency, each have GPS or
    /// lie in a grid, and one of them carry a reportable point observation. Empty when they do, else the
    /// message saying which check failed.
    std::string BridgeDeckReportProblem(const LineRecords& lines);
    /// "Pavement Structure Report"'s check: empty once one of the lines carries a reportable line
    /// observation, else the message that there is no boundary.
    std::string PavementReportProblem(const LineRecords& lines);

    // ---------------------------------- interpretation report points (doc_report_points.cpp)
    using ReportPointList = std::list<std::shared_ptr<DB::SReportDataAtPoint>>;
    /// The user interpretation named exactly `name` (letter case counts); none for a null name.
    std::shared_ptr<DB::CInterpretation> FindInterpretation(const char* name) const;
    /// Runs the report recipe over every one of `lines` that carries the interpretation and appends one
    /// point per observation; the statistics are in metres. Amplitude type 1 turns the amplitudes into
    /// relative attenuation in dB. False when no point was gathered, the user cancelled or an error
    /// stopped the run (after its message; the processed copy of that line is removed).
    bool CollectBridgeDeckPoints(const LineRecords& lines, double* minDepth, double* maxDepth,
                                 ReportPointList& points, double* avgDepth, double* minSpacing,
                                 double* maxSpacing, double* avgSpacing, int amplitudeType,
                                 const std::shared_ptr<DB::CInterpretation>& interpretation, double velocity);
    /// The file name of the interpretation's report: "<name>.csv", the name made a plain file name
    /// ("Interpretation" when nothing is left of it).
    static std::string InterpretationReportFileName(const char* name);
    /// What writing the report file came to.
    struct SInterpretationReport {
        /// The file meant; empty when no point was gathered (the run told why, or was cancelled).
        std::filesystem::path file;
        /// The file was written whole.
        bool written = false;
    };
    /// The "Export CSV" of the bridge-deck report: the points of the interpretation on `lines` into
    /// InterpretationReportFileName in `folder`, replacing a file of that name.
    SInterpretationReport WriteInterpretationReport(const LineRecords& lines, const char* name,
                                                    int amplitudeType, double velocity,
                                                    const std::filesystem::path& folder);
    /// "Local (min - max unit)" of the lines' velocities into `text`; their average velocity in the display
    /// length unit per nanosecond (0, the text unchanged, without lines).
    double LinesVelocityText(const LineRecords& lines, QString& text) const;

    // ------------------------------------------------------ bridge-deck data (doc_bridge_deck.cpp)
    /// Fills the report record for the named interpretation on `lines`: points, variogram fit, kriged
    /// grid, statistics and geographic frame. `length` and `scale` start the variogram's range and sill
    /// (used as they are when the variogram has no lag). False when the data do not make a report.
    bool GenerateBridgeDeckData(const LineRecords& lines, double* scale, const char* name,
                                BridgeDeckReportData* data, double* length, int* lags, int amplitudeType,
                                double velocity);
    /// The zone, centre and corner latitudes and longitudes of the points' box, when the zone is valid.
    void AddGeographicFrame(const ReportPointList& points, BridgeDeckReportData& data) const;

    // ------------------------------------- observation names of the report dialogs (doc_pavement.cpp)
    /// Appends to `names` the user-editable, reportable interpretations whose shape is the point shape
    /// (`wantPoints`) or the line shape (`wantLines`), each once, in database order; the number appended.
    int CollectObservationNames(std::vector<std::string>& names, bool wantPoints, bool wantLines) const;
    /// What the pavement-structure dialog asks of this project: boundaries, velocities, the largest step
    /// and the structure of `lines` (which it keeps).
    std::unique_ptr<IPavementStructureSource> MakePavementSource(LineRecords lines);
    /// A boundary of one line at the line's latest start: its depth (metres) and its index in the names.
    struct BoundaryOrderEntry {
        double depth = 0;
        int boundary = 0;
    };
    using BoundaryOrder = std::vector<BoundaryOrderEntry>;
    /// One line's layers: "<line> - <collection>" and, per layer from the top, its boundary's name and the
    /// (position, thickness) points, both in the display unit.
    using LineLayerProfile = SPavementLine;
    /// One line's report points, one list per chosen boundary in the order of the names.
    using LineLists = std::shared_ptr<std::vector<ReportPointList>>;
    /// The average velocity (display unit per nanosecond) of `lines` carrying the named interpretation; 0
    /// when none does.
    double AverageBoundaryVelocity(const LineRecords& lines, const char* name) const;
    /// Raises `value` (display unit) to the largest trace step of `lines`.
    void MaxLineMeasure(const LineRecords& lines, double& value) const;
    /// Fills `lists` (one per name) with the line's points of each boundary every `step` metres and puts
    /// the boundaries with points in depth order at the latest start of any of them. User `velocities`
    /// (metres per nanosecond, one per name; may be null) must not change that order against the line's
    /// own velocity. False with the message in `error`.
    bool DetermineLineBoundaryOrder(DB::CDBGprLine& line, std::vector<ReportPointList>& lists,
                                    const std::vector<double>* velocities,
                                    const std::vector<std::string>& names, double step, BoundaryOrder& order,
                                    std::string& error) const;
    /// The layers of `lines` between the named boundaries every `step` metres. On success (1) `names` (and
    /// `velocities`) are in depth order, `colours` (0xRRGGBB) follow them, one profile per line with points
    /// is in `lineProfiles`, and `lineLists` (when given) holds every line's lists in the names' first
    /// order, their GPS records also put into the profiles. On failure (0) `names` holds the message.
    int DeterminePavementStructure(const LineRecords& lines, std::vector<double>* velocities,
                                   std::vector<std::uint32_t>* colours,
                                   std::vector<LineLayerProfile>& lineProfiles,
                                   std::vector<std::string>& names, bool reportMode,
                                   std::vector<LineLists>* lineLists, double step);

    // ------------------------------------------------- the project CSV report (doc_project_report.cpp)
    /// Whether the project CSV report wrote anything, and the error that stopped it (empty when none).
    struct SProjectReportResult {
        bool written = false;
        std::string error;
    };
    /// The project's CSV report files written into `folder`, with points every `interval_m` metres along
    /// polylines. What a failed report wrote before it failed stays in the folder.
    SProjectReportResult WriteProjectReport(const std::string& folder, double interval_m);
    /// The UTM zone of the first line, in collection order, whose GPS gives one; none without.
    std::shared_ptr<std::pair<int, char>> FindUtmZoneFromGps() const;

private:
    /// The header row of the interpretation report's file.
    void WriteInterpretationCsv(std::ostream& out, int amplitudeType) const;
    /// The rows of that file, one per point.
    void WriteInterpretationRows(std::ostream& out, const ReportPointList& points) const;

    CVADRO_ProjectDoc& doc_;
};

}  // namespace Orlo::ProjectManager
