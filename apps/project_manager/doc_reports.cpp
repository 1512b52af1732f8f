// The bridge-deck condition and pavement structure report commands: what they check of the selected lines
// before their option dialogs open, and the bridge-deck dialog's view of the document.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/app_services.h"
#include "apps/project_manager/app_strings.h"
#include "apps/project_manager/commands.h"
#include "apps/project_manager/dialogs/bridge_deck_report_dlg.h"
#include "apps/project_manager/dialogs/pavement_structure_dlg.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shape_type.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "project/project.h"
#include "utils/core/numeric.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {

namespace {

constexpr double kFrequencyTolerance = 2.220446049250313e-16;

/// The bridge-deck dialog's questions, answered by the document.
class CBridgeDeckDocument : public IBridgeDeckReportDocument {
public:
    explicit CBridgeDeckDocument(CVADRO_ProjectDoc& document) : document_(document) {}

    QStringList CollectObservationNames() override {
        std::vector<std::string> names;
        document_.CollectObservationNames(names, true, false);
        QStringList list;
        for (const std::string& name : names) list << QString::fromStdString(name);
        return list;
    }
    double SelectedLinesVelocityText(QString& label) override {
        return document_.SelectedLinesVelocityText(label);
    }
    void WriteInterpretationReport(const QString& interpretation, int amplitudeType,
                                   double velocity) override {
        document_.WriteInterpretationReport(interpretation.toStdString().c_str(), amplitudeType, velocity);
    }
    bool GenerateBridgeDeckData(double& scale, const QString& interpretation, BridgeDeckReportData& record,
                                double& length, int& lags, int amplitudeType, double velocity) override {
        const std::string name = interpretation.toStdString();
        return document_.GenerateBridgeDeckData(&scale, name.c_str(), &record, &length, &lags, amplitudeType,
                                                velocity);
    }
    int DisplayUnits() override { return static_cast<int32_t>(document_.ProjectPtr().DisplayUnits()); }
    std::optional<double> NorthRotation() override {
        const std::shared_ptr<double> north = document_.ProjectPtr().GetNorthRotation_rad();
        return north ? std::optional<double>(*north) : std::nullopt;
    }

private:
    CVADRO_ProjectDoc& document_;
};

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

void CVADRO_ProjectDoc::OnBridgeDeckReport() {
    const auto messenger = app_.Messenger();
    const auto fail = [&messenger](const std::string& text) {
        if (messenger) messenger->ErrorMessage(text);
    };
    CollectSelectedLines(true);
    const auto& lines = *SelectedLines;
    if (lines.empty() || !project_) {
        fail("There are no selected lines for the Bridge Deck Condition Report.");
        return;
    }
    Project& project = ProjectPtr();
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
        if (!frequency || !own || !ApproximatelyEqual(*own, *frequency, kFrequencyTolerance)) {
            fail("Frequencies in all selected lines are not consistent.");
            return;
        }
        if (!line->HasGps() && !inGrid(*line)) {
            fail("Some of selected lines have no GPS or are not lines in GRID.");
            return;
        }
    }
    // The first line went through the placement check too, so the lines are placed here.
    if (found) {
        CBridgeDeckDocument document(*this);
        CBridgeDeckReportDlg dialog(document, app_.MainFrame(), app_.Services().bridgeDeckPreview);
        RunModal(dialog);
    } else {
        fail(
            "The selected lines do not contain any observations that can be used for the Bridge Deck "
            "Condition Report.");
    }
}

void CVADRO_ProjectDoc::OnPavementReport() {
    CollectSelectedLines(true);
    const auto& lines = *SelectedLines;
    if (project_) {
        CUsableObservations usable(*ProjectPtr().DB(), DB::CShapeType::Polyline);
        for (const auto& line : lines) {
            if (!usable.In(*line)) continue;
            // The source of the report's data arrives with the pavement structure; until then there is
            // nothing for the dialog to show.
            if (const std::unique_ptr<IPavementStructureSource> source = MakePavementSource()) {
                CPavementStructureReportDlg dialog(*source, app_.MainFrame(), app_.Services().pavementPreview,
                                                   app_.Services().csvFolder);
                RunModal(dialog);
            }
            return;
        }
    }
    std::string text = AppString(132);
    if (lines.size() > 1) text += "s";
    if (const auto messenger = app_.Messenger()) messenger->ErrorMessage(text);
}

}  // namespace Orlo::ProjectManager
