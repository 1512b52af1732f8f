// The pavement-structure report's questions to the project: the boundaries the user can pick, their
// velocities, the report step and the layer structure of the selected lines.
//
// The boundaries' points are read here; their order and the layer thicknesses are the core's arithmetic
// (core/pavement_structure.h). Collection folders and line file names come from the project database: a line
// whose names lead out of the work folder gets no velocity of its own.

#include <QColor>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/core/pavement_structure.h"
#include "apps/project_manager/core/pavement_structure_source.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/shape_type.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"

namespace Orlo::ProjectManager {

// Reads the selected lines' polyline interpretations and works out one layer structure for them,
// and answers the questions the pavement dialog asks first. MakePavementSource wraps the lines in
// an object that passes those questions back to CDocReports. DeterminePavementStructure walks the
// lines: DetermineLineBoundaryOrder reads a line's points and order, the order is merged into a
// combined one, and then the layers are computed. Throughout the walk a boundary is known by its
// position in the names list, which the point lists, velocities and order entries share, so that
// list is reordered only once the walk is over.
int CDocReports::CollectObservationNames(std::vector<std::string>& names, bool wantPoints,
                                         bool wantLines) const {
    if (!doc_.GetProject()) return 0;
    DB::CInterpDatabase& db = *doc_.ProjectPtr().DB();
    std::set<std::string> seen;
    int added = 0;
    const auto stmt = DB::CInterpretation::FindByParentId(db, 0);
    // The query is already on its first row when the loop starts, so the status is tested first
    // and Step only moves on; stepping first would lose the first interpretation.
    for (bool row = db.Status() == DB::DB_ROW; row; row = db.Step(stmt) == DB::DB_ROW) {
        const DB::CInterpretation record(db, stmt);
        const char* name = record.Get().name.get();
        if (!name || !record.UserEdit() || !record.IsReportable()) continue;
        const auto shape = record.ShapeType();
        const bool wanted = (wantPoints && shape == DB::CShapeType::Point) ||
                            (wantLines && shape == DB::CShapeType::Polyline);
        // A name is remembered only once its record is wanted, so a point interpretation does not
        // hide a later polyline of the same name. Names the caller already had in the list are not
        // checked for duplicates.
        if (!wanted || !seen.insert(name).second) continue;
        names.emplace_back(name);
        ++added;
    }
    return added;
}

namespace {

namespace fs = std::filesystem;
using ReportPointList = CDocReports::ReportPointList;

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

// The format must hold exactly two %s, as both strings are passed on as C strings. QString reads
// them as UTF-8 and toStdString gives UTF-8 back.
std::string Format(const char* format, const std::string& a, const std::string& b) {
    return QString::asprintf(format, a.c_str(), b.c_str()).toStdString();
}

/// The interpretation's line colour as 0xRRGGBB (it is stored red in the lowest byte).
std::uint32_t Rgb(const DB::CInterpretation& interpretation) {
    const auto stored = static_cast<std::uint32_t>(interpretation.LineSettings().line_color);
    // Swaps the outer bytes and keeps the middle one: stored 0x332211 gives 0x110000 | 0x2200 |
    // 0x33 = 0x112233. A fourth, highest byte is dropped.
    return ((stored & 0xFFu) << 16) | (stored & 0xFF00u) | ((stored >> 16) & 0xFFu);
}

/// The document's answers to the pavement-structure dialog about the lines the command handed over.
class CDocumentPavementSource : public IPavementStructureSource {
public:
    CDocumentPavementSource(CVADRO_ProjectDoc& doc, LineRecords lines)
        : doc_(doc), lines_(std::move(lines)) {}

    int DisplayUnit() const override { return static_cast<int>(doc_.ProjectPtr().DisplayUnits()); }
    std::vector<std::string> BoundaryNames() const override {
        std::vector<std::string> names;
        doc_.Reports().CollectObservationNames(names, false, true);
        return names;
    }
    std::optional<double> BoundaryVelocity(const std::string& name) const override {
        const double velocity = doc_.Reports().AverageBoundaryVelocity(lines_, name.c_str());
        // Zero stands for an unknown interpretation or no line to average, so it becomes "no
        // answer" rather than a velocity.
        if (velocity == 0) return std::nullopt;
        return velocity;
    }
    double LargestLineStep() const override {
        double step = 0;
        doc_.Reports().MaxLineMeasure(lines_, step);
        return step;
    }
    std::string ProjectName() const override { return doc_.ProjectPtr().ProjectName().string(); }
    std::optional<std::pair<int, char>> UtmZone() const override {
        const Project& project = doc_.ProjectPtr();
        const auto zone = project.UTMZoneValid() ? project.UTMZone() : nullptr;
        if (!zone) return std::nullopt;
        return std::pair<int, char>(zone->first, zone->second);
    }
    // The mode decides what is passed on. Report mode hands over the velocities and collects
    // colours; otherwise the velocities are ignored and point lists are requested, which is what
    // makes the profiles carry GPS records. An empty velocity list goes as null because the
    // determination indexes it by boundary. When the result is false, names holds the error
    // message instead of boundaries.
    bool DeterminePavementStructure(std::vector<double>& velocities, std::vector<std::string>& names,
                                    double stepMetres, bool reportMode, std::vector<SPavementLine>& lines,
                                    std::vector<std::uint32_t>& colours) override {
        lines.clear();
        colours.clear();
        std::vector<CDocReports::LineLists> lists;
        return doc_.Reports().DeterminePavementStructure(
                   lines_, reportMode && !velocities.empty() ? &velocities : nullptr,
                   reportMode ? &colours : nullptr, lines, names, reportMode, reportMode ? nullptr : &lists,
                   stepMetres) == 1;
    }

private:
    // Held by reference, so the document must outlive this source; the lines are its own copy of
    // the list.
    CVADRO_ProjectDoc& doc_;
    const LineRecords lines_;
};

}  // namespace

double CDocReports::AverageBoundaryVelocity(const LineRecords& lines, const char* name) const {
    const auto interpretation = FindInterpretation(name);
    if (!interpretation) return 0;
    const Project& project = doc_.ProjectPtr();
    const fs::path work = project.WorkDir();
    double sum = 0;
    int count = 0;
    for (const auto& line : lines) {
        // Lines without this interpretation, or without a header path inside the work folder,
        // count neither in the sum nor in the divisor.
        if (!line || !line->HasInterp(interpretation->Id())) continue;
        const auto header = doc_.LineHeaderPath(*line);
        if (!header) continue;
        sum += project.GetVelocity(header->lexically_relative(work).string());
        ++count;
    }
    // Also covers the case where no line was counted, so the division below never has a zero
    // count.
    if (sum == 0) return 0;
    // With metres displayed, two lines at 0.10 and 0.12 give 0.22 / 2 = 0.11.
    return Convert(sum, kMetres, doc_.ProjectPtr().DisplayUnits()) / count;
}

// The value is only ever raised, so the caller must set its starting point; it stays unchanged
// when no line has a larger step.
void CDocReports::MaxLineMeasure(const LineRecords& lines, double& value) const {
    const Enum<UNIT_TYPE> unit = doc_.ProjectPtr().DisplayUnits();
    for (const auto& line : lines) {
        if (!line) continue;
        try {
            value = std::max(value, Convert(line->GprStepSize_m(), kMetres, unit, 3));
        } catch (const CError&) {
            // A line whose header cannot be read has no step to offer.
        }
    }
}

// Expects one list per name and, when velocities are given, one velocity per name. A false return
// leaves the reason in error.
bool CDocReports::DetermineLineBoundaryOrder(DB::CDBGprLine& line, std::vector<ReportPointList>& lists,
                                             const std::vector<double>* velocities,
                                             const std::vector<std::string>& names, double step,
                                             BoundaryOrder& order, std::string& error) const {
    Project& project = doc_.ProjectPtr();
    const std::shared_ptr<IMessenger> messenger = MessengerOf(doc_.Host());
    order.clear();
    bool differ = false;
    // Equal velocities need no second reading: {0.10, 0.10} leaves this false, {0.10, 0.12} sets
    // it.
    if (velocities)
        for (const double v : *velocities)
            if (!DEquals(v, velocities->front(), 3)) differ = true;

    // With velocities of their own choosing the order must stay what the line's own velocity gives.
    std::vector<ReportPointList> own(differ ? names.size() : 0);
    for (std::size_t m = 0; m < names.size(); ++m) {
        const auto interpretation = FindInterpretation(names[m].c_str());
        // The list of a name that is not found stays empty, but keeps its place so the later
        // indexes still match.
        if (!interpretation) continue;
        if (differ && !line.GetPavementReportData(own[m], interpretation, project, 0, messenger, step)) {
            error = "Canceled.";
            return false;
        }
        // Zero is also what the own lists are read with, so without chosen velocities this single
        // reading serves for the order too.
        const double velocity = velocities ? (*velocities)[m] : 0;
        if (!line.GetPavementReportData(lists[m], interpretation, project, velocity, messenger, step)) {
            error = "Canceled.";
            return false;
        }
    }
    Pavement::BoundaryOrder found;
    const bool decided = Pavement::LineBoundaryOrder(lists, differ ? &own : nullptr, names,
                                                     line.Name().string(), found, error);
    for (const Pavement::SBoundaryOrderEntry& entry : found) order.push_back({entry.depth, entry.boundary});
    return decided;
}

// On success returns 1, with names and velocities rewritten in the combined order. On failure
// returns 0 with names replaced by one message, while profiles of lines already finished stay in
// lineProfiles.
int CDocReports::DeterminePavementStructure(const LineRecords& lines, std::vector<double>* velocities,
                                            std::vector<std::uint32_t>* colours,
                                            std::vector<LineLayerProfile>& lineProfiles,
                                            std::vector<std::string>& names, bool reportMode,
                                            std::vector<LineLists>* lineLists, double step) {
    CProgress progress(doc_.Host(), "Determining pavement structure");
    const auto fail = [&](const std::string& message) {
        names.assign(1, message);
        progress.Stop();
        return 0;
    };
    Project& project = doc_.ProjectPtr();
    const Enum<UNIT_TYPE> unit = project.DisplayUnits();
    Pavement::BoundaryOrder combined;
    try {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto lists = std::make_shared<std::vector<ReportPointList>>(names.size());
            // Added before the checks below, so skipped lines get an entry here but no profile;
            // the two lists cannot be paired by index.
            if (lineLists) lineLists->push_back(lists);
            if (progress.Cancelled()) break;  // the lines done so far make the result
            const auto& line = lines[i];
            if (!line) continue;
            const std::string lineName = line->Name().string();
            const auto collection = project.Collection(line->CollectionID());
            const std::string label = lineName + " - " + (collection ? collection->Name().string() : "");
            progress.SetLine(1, "Processing line: " + label);
            progress.SetLine(2, "Retrieving positions data on all boundaries...");

            BoundaryOrder found;
            std::string error;
            if (!DetermineLineBoundaryOrder(*line, *lists, velocities, names, step, found, error))
                return fail(error);
            Pavement::BoundaryOrder order;
            for (const BoundaryOrderEntry& entry : found) order.push_back({entry.depth, entry.boundary});

            // No boundary was placed on this line, so it adds neither a profile nor a constraint
            // on the order.
            if (order.empty()) {
                progress.SetProgress(i + 1, lines.size());
                continue;
            }

            int conflict = -1;
            // The conflict is an index into names. The message is built before fail overwrites
            // that list.
            if (!Pavement::MergeOrder(combined, order, conflict))
                return fail(Format("Line [%s]\nThe boundary order for [%s] is different in selected lines.",
                                   lineName, names[static_cast<std::size_t>(conflict)]));

            LineLayerProfile profile;
            profile.name = label;
            progress.SetLine(2, "Checking the order on every position of boundaries...");
            if (!Pavement::LineLayers(*lists, order, names, step, reportMode, unit.Value(), lineName, profile,
                                      error))
                return fail(error);
            if (lineLists) profile.gps = Pavement::GpsRecords(*lists);
            lineProfiles.push_back(std::move(profile));
            progress.SetProgress(i + 1, lines.size());
        }
    } catch (const CError& error) {
        // A line that cannot be read ends the determination with its reason, not the program.
        return fail(error.what());
    }

    // Reached when every line was skipped, when the selection is empty, or when the user cancelled
    // before any line gave an order.
    if (combined.empty()) return fail(AppString(132));
    std::vector<std::string> ordered;
    std::vector<double> orderedVelocities;
    // Boundaries that no line placed drop out here. With names {A, B, C} and combined entries 2, 0
    // the result is {C, A}, and velocities {0.10, 0.11, 0.12} become {0.12, 0.10}.
    for (const Pavement::SBoundaryOrderEntry& entry : combined) {
        const auto m = static_cast<std::size_t>(entry.boundary);
        ordered.push_back(names[m]);
        if (velocities) orderedVelocities.push_back((*velocities)[m]);
        if (colours)
            if (const auto interpretation = FindInterpretation(names[m].c_str()))
                colours->push_back(Rgb(*interpretation));
    }
    // Replaced only after the loop, which still looks names up by their old positions.
    names = std::move(ordered);
    if (velocities) *velocities = std::move(orderedVelocities);
    progress.Stop();
    return 1;
}

std::unique_ptr<IPavementStructureSource> CDocReports::MakePavementSource(LineRecords lines) {
    return std::make_unique<CDocumentPavementSource>(doc_, std::move(lines));
}

}  // namespace Orlo::ProjectManager
