// Position relationships and GPS corrections: the wizards, the GPS dialogs and their questions. The
// document stores what they answered.

#include <QMessageBox>
#include <QString>
#include <array>
#include <memory>
#include <utility>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/dialogs/positions/gps_latency_dlg.h"
#include "apps/project_manager/dialogs/positions/gps_offset_dlg.h"
#include "apps/project_manager/dialogs/positions/transformation_wizard.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "database/records/collection.h"
#include "database/records/coordinate_system.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/measure.h"

namespace Orlo::ProjectManager {

namespace {

using Zone = std::pair<int, char>;

constexpr Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

}  // namespace

// Needs a current collection that has a coordinate system, and otherwise returns without a word.
// The present relationship is only the wizard's starting point; the document stores a new one only
// when the wizard is accepted.
void CPositionCommands::OnGridPositionWizard() {
    const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection();
    if (!collection || !collection->CoordinateSystem()) return;
    const Enum<UNIT_TYPE> units = doc_.ProjectPtr().DisplayUnits();
    // Read in the display unit, the same unit the wizard is given below, so its figures and its
    // labels agree.
    const DB::SCoordinateSystem current = collection->CoordinateSystem()->GetTransformation(units);
    // The null zone keeps this the grid wizard; passing a zone would turn it into the
    // project-to-global one.
    CTransformationWizard wizard(QString::fromStdString(collection->Name().string()), units, current, nullptr,
                                 App().MainFrame());
    if (RunModal(wizard) != QDialog::Accepted) return;
    doc_.SetGridRelationship(wizard.Relationship().Get());
}

// Works on the coordinate system with id 1, the project's global one, and does nothing when the
// project has none.
void CPositionCommands::OnProjectPositionWizard() {
    Project& project = doc_.ProjectPtr();
    const auto global = project.GetGlobalCoordinateSystem(1);
    if (!global) return;
    const Enum<UNIT_TYPE> units = project.DisplayUnits();
    // A zone, even one not yet chosen, makes it the project-to-global wizard.
    std::shared_ptr<Zone> zone = project.UTMZone();
    // UTMZone() may give null, and a null zone would select the other kind of wizard. Zone 0 with
    // a blank hemisphere stands for "not yet chosen".
    if (!zone) zone = std::make_shared<Zone>(0, ' ');
    // Unlike the grid wizard, this one gets its transformation in metres whatever the display unit
    // is; the unit is passed beside it.
    CTransformationWizard wizard(QStringLiteral("Project to Global Transformation"), units,
                                 global->GetTransformation(kMetres), zone, App().MainFrame());
    if (RunModal(wizard) != QDialog::Accepted) return;
    // The zone and hemisphere go to the document together with the relationship, in the same
    // number and letter pair that UTMZone() uses.
    doc_.SetProjectRelationship(wizard.Relationship().Get(), {wizard.Zone(), wizard.Hemisphere()});
}

// Chooses the wizard by what is current. A grid gets its own wizard, and a line gets none. With
// neither, the project wizard opens.
void CPositionCommands::OnItemPositionWizard() {
    if (doc_.CurrentCollection() && doc_.CurrentIsGrid())
        OnGridPositionWizard();
    else if (!doc_.CurrentLine())
        OnProjectPositionWizard();
}

// The main window and its explorer may each be absent; the result is then an empty selection, not
// a failure.
SLineSelection CPositionCommands::CheckedGridLinesCommandLine() const {
    const CMainFrame* main = App().MainFrame();
    const CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr;
    return explorer ? explorer->GridsSelection() : SLineSelection{};
}

// Tries the checked lines first and turns to the explorer's grid selection only when no line is
// checked. FitProjectToGps tells whether a placement was stored, and only a failed fit brings up a
// message.
void CPositionCommands::OnProjectPositionAuto() {
    SLineSelection lines = Selection({});
    if (lines.Empty()) lines = CheckedGridLinesCommandLine();
    if (doc_.FitProjectToGps(lines)) return;
    // Nothing was stored: without a word the click would look as if it had placed the project.
    AppMessageBox(App(),
                  QStringLiteral("The project was not placed: the lines used (the checked lines, or every "
                                 "grid when no line is checked) give too few GPS positions to fit it "
                                 "to.\nCheck lines with GPS in the project tree and try again."),
                  QMessageBox::Ok, QMessageBox::Information);
}

// Asks first, and any answer other than Yes, closing the box included, leaves the relationship as
// it is.
void CPositionCommands::OnUndefineProjectRelationship() {
    if (AppMessageBox(App(),
                      QStringLiteral("Are you sure you want to undo your Project->Global Relationship?"),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) != QMessageBox::Yes)
        return;
    doc_.UndefineProjectRelationship();
}

// Returns true when the correction may go on: at once if the selection holds no processed line,
// otherwise only after a Yes. Both GPS handlers call it before they open their dialog, so a No
// costs the user no typing.
bool CPositionCommands::ConfirmGpsCorrectionOfProcessedLines() {
    if (Selection({.fallBackOnSelection = true, .processedOnly = true}).Empty()) return true;
    return AppMessageBox(App(),
                         QStringLiteral(
                             "Applying GPS corrections to processed lines may produce unexpected results. It "
                             "is highly recommended that the GPS corrections be applied before processing "
                             "the GPR data. Are you sure you want to continue?"),
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CPositionCommands::OnGpsLatency() {
    if (!ConfirmGpsCorrectionOfProcessedLines()) return;
    CGPSLatencyDlg dialog(App().MainFrame());
    if (RunModal(dialog) != QDialog::Accepted) return;
    CVADRO_ProjectDoc::SGpsCorrection correction;
    // Only the latency is filled in; the offset keeps the value a new correction starts with, just
    // as OnGpsOffset leaves the latency alone.
    correction.latency = dialog.Latency();
    // The fallback is the same as in the question about processed lines, so the lines asked about
    // are among those corrected.
    doc_.ApplyGpsCorrection(Selection({.fallBackOnSelection = true}), correction);
}

void CPositionCommands::OnGpsOffset() {
    if (!ConfirmGpsCorrectionOfProcessedLines()) return;
    const Enum<UNIT_TYPE> units = doc_.ProjectPtr().DisplayUnits();
    CGPSOffsetDlg dialog(units, App().MainFrame());
    if (RunModal(dialog) != QDialog::Accepted) return;
    // The dialog's height is up positive; the line keeps it down positive.
    CVADRO_ProjectDoc::SGpsCorrection correction;
    // The order is lateral, along the survey line, height, each converted from the display unit to
    // metres. With metres displayed, a lateral of 0.2, a survey line offset of 1 and a height of
    // 1.5 are passed on as 0.2, 1 and -1.5.
    correction.offset = std::array<double, 3>{Convert(dialog.Lateral(), units, kMetres, -1),
                                              Convert(dialog.SurveyLine(), units, kMetres, -1),
                                              Convert(-dialog.Height(), units, kMetres, -1)};
    doc_.ApplyGpsCorrection(Selection({.fallBackOnSelection = true}), correction);
}

// The gate for OnCommand and OnUpdateCommand alike. Both switches end in a default that does real
// work, so a new id listed here needs its own case in each of them.
bool CPositionCommands::Runs(int id) {
    switch (id) {
        case kProjectRelationshipWizard:
        case kProjectRelationshipAuto:
        case kProjectRelationshipUndefine:
        case kResetToNorth:
        case kGridRelationshipWizard:
        case kGridRelationshipAuto:
        case kItemRelationshipWizard:
        case kItemRelationshipAuto:
        case kGpsLatency:
        case kGpsOffset:
            return true;
        default:
            return false;
    }
}

bool CPositionCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kProjectRelationshipWizard:
            OnProjectPositionWizard();
            break;
        case kProjectRelationshipAuto:
            OnProjectPositionAuto();
            break;
        case kProjectRelationshipUndefine:
            OnUndefineProjectRelationship();
            break;
        case kResetToNorth:
            doc_.OnResetToNorth();
            break;
        // The grid id shares the item handler, so it is also judged by what is current and does
        // not go straight to the grid wizard.
        case kGridRelationshipWizard:
        case kItemRelationshipWizard:
            OnItemPositionWizard();
            break;
        case kGridRelationshipAuto:
        case kItemRelationshipAuto:
            doc_.OnItemPositionAuto();
            break;
        case kGpsLatency:
            OnGpsLatency();
            break;
        // Only kGpsOffset is left here, since Runs() has turned away the ids that are not listed.
        default:
            OnGpsOffset();
            break;
    }
    return true;
}

// Answers for each id in Runs(), with or without a project. The facts that several rules share are
// worked out once, ahead of the switch.
bool CPositionCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<Project> project = doc_.GetProject();
    // Leaving here keeps the rules below free of null checks: they use the project directly.
    if (!project) {
        state.enabled = false;
        return true;
    }
    // Walked rather than looked up: the enable rules run all the time, and a project without the
    // global system would log its absence at every turn.
    const auto globalDefined = [&project] {
        // Stops at the system with id 1, the one OnProjectPositionWizard edits. A project without
        // it counts as undefined, the same as one whose transform is not set.
        for (auto it = project->GCSBegin(), end = project->GCSEnd(); it != end; ++it)
            if (it->Id() == 1) return it->TransformDefined();
        return false;
    };
    const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection();
    const bool grid = collection && doc_.CurrentIsGrid();
    // The order matters: grid is true only with a collection, so HasGps() is not called on null,
    // and the walk through the systems runs only when the first two hold.
    const bool gridWithGps = grid && collection->HasGps() && globalDefined();
    switch (id) {
        case kProjectRelationshipWizard:
        case kResetToNorth:
            state.enabled = true;
            break;
        case kProjectRelationshipUndefine:
            state.enabled = globalDefined();
            break;
        case kGridRelationshipWizard:
            state.enabled = grid;
            break;
        case kGridRelationshipAuto:
            state.enabled = gridWithGps;
            break;
        case kItemRelationshipWizard:
        case kItemRelationshipAuto: {
            // The wizard needs just a grid, while the automatic fit also needs GPS in the grid and
            // a defined global system.
            const bool forGrid = id == kItemRelationshipWizard ? grid : gridWithGps;
            // A current line disables both item commands. Without one, a grid with no GPS enables
            // the wizard but not the automatic fit, and a collection that is not a grid enables
            // neither. With no collection the project is meant, and both are enabled.
            if (collection)
                state.enabled = !doc_.CurrentLine() && forGrid;
            else
                state.enabled = !doc_.CurrentLine();
            break;
        }
        default:  // the automatic project fit and the GPS corrections
            state.enabled = !Selection({.fallBackOnSelection = true}).Empty() && project->HasGps();
            break;
    }
    return true;
}

}  // namespace Orlo::ProjectManager
