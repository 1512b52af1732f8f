// The bridge-deck condition and pavement structure report commands: what they check of the selected lines
// before their option dialogs open (the dialogs are the controller's, commands/report_commands.cpp).

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape_type.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {

namespace {

constexpr double kFrequencyTolerance = 2.220446049250313e-16;

/// Whether the line carries an observation of a reportable interpretation of that shape. Each
/// interpretation is read once per command, however many observations name it.
class CUsableObservations {
public:
    CUsableObservations(DB::CInterpDatabase& db, DB::CShapeType::EShapeType shape) : db_(db), shape_(shape) {}

    bool In(const DB::CDBGprLine& line) {
        for (auto it = line.ObservationsBegin(); it != line.ObservationsEnd(); ++it)
            if (Usable(it->InterpID())) return true;
        return false;
    }

private:
    bool Usable(int32_t interpretationId) {
        const auto [at, added] = usable_.try_emplace(interpretationId, false);
        if (added && interpretationId > 0) {
            const DB::CInterpretation interpretation(db_, interpretationId, false);
            at->second = interpretation.ShapeType() == shape_ && interpretation.IsReportable();
        }
        return at->second;
    }

    DB::CInterpDatabase& db_;
    DB::CShapeType::EShapeType shape_;
    std::map<int32_t, bool> usable_;
};

/// The line's nominal frequency in MHz; none when its header cannot be read.
std::optional<double> NominalFrequency(const DB::CDBGprLine& line) {
    const auto header = line.GetGprParam();
    const auto record = header ? header->GetGprParam() : nullptr;
    return record ? std::optional<double>(record->Freq_MHz) : std::nullopt;
}

}  // namespace

std::string CDocReports::BridgeDeckReportProblem(const LineRecords& lines) {
    if (lines.empty() || !doc_.GetProject())
        return "There are no selected lines for the Bridge Deck Condition Report.";
    Project& project = doc_.ProjectPtr();
    const auto inGrid = [&project](const DB::CDBGprLine& line) {
        const auto collection = project.Collection(line.CollectionID());
        return collection && collection->IsGrid();
    };
    // A line whose header cannot be read has no frequency to agree with: it fails the frequency check.
    const std::optional<double> frequency = NominalFrequency(*lines.front());
    CUsableObservations usable(*project.DB(), DB::CShapeType::Point);
    bool found = false;
    for (const auto& line : lines) {
        if (!found) found = usable.In(*line);
        const std::optional<double> own = NominalFrequency(*line);
        if (!frequency || !own || !ApproximatelyEqual(*own, *frequency, kFrequencyTolerance))
            return "Frequencies in all selected lines are not consistent.";
        if (!line->HasGps() && !inGrid(*line))
            return "Some of selected lines have no GPS or are not lines in GRID.";
    }
    // The first line went through the placement check too, so the lines are placed here.
    if (found) return {};
    return "The selected lines do not contain any observations that can be used for the Bridge Deck "
           "Condition Report.";
}

std::string CDocReports::PavementReportProblem(const LineRecords& lines) {
    if (doc_.GetProject()) {
        CUsableObservations usable(*doc_.ProjectPtr().DB(), DB::CShapeType::Polyline);
        for (const auto& line : lines)
            if (usable.In(*line)) return {};
    }
    std::string text = AppString(132);
    if (lines.size() > 1) text += "s";
    return text;
}

}  // namespace Orlo::ProjectManager
