// Position relationships and GPS corrections: the wizards, the GPS dialogs and their questions. The
// document stores what they answered.

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/items/doc_positions.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {

namespace {

using Zone = std::pair<int, char>;

// Global transforms and GPS offsets are passed in metres, whatever units the project displays.
constexpr Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

}  // namespace

void CPositionCommands::OnGridPositionWizard() {
    const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection();
    // Without a current collection or its coordinate system there is no relationship to start
    // from, so the wizard does not open.
    if (!collection || !collection->CoordinateSystem()) return;
    const Enum<UNIT_TYPE> units = doc_.ProjectPtr().DisplayUnits();
    // The wizard starts from the grid's present transformation, expressed in the project's display
    // units. Nothing is stored unless the user confirms.
    const DB::SCoordinateSystem current = collection->CoordinateSystem()->GetTransformation(units);
    const auto relationship =
        windows_.positions->AskGridRelationship(collection->Name().string(), units, current);
    if (!relationship) return;
    doc_.Positions().SetGridRelationship(*relationship);
}

void CPositionCommands::OnProjectPositionWizard() {
    Project& project = doc_.ProjectPtr();
    // The same system, id 1, is the one whose transform the enable rules look for.
    const auto global = project.GetGlobalCoordinateSystem(1);
    if (!global) return;
    const Enum<UNIT_TYPE> units = project.DisplayUnits();
    // A zone, even one not yet chosen, makes it the project-to-global wizard.
    std::shared_ptr<Zone> zone = project.UTMZone();
    if (!zone) zone = std::make_shared<Zone>(0, ' ');
    // The display units go along for the dialog, but the global transformation itself is given in
    // metres.
    const auto chosen =
        windows_.positions->AskProjectRelationship(units, global->GetTransformation(kMetres), *zone);
    if (!chosen) return;
    doc_.Positions().SetProjectRelationship(chosen->first, chosen->second);
}

// Chooses the wizard by what is current. A grid gets the grid wizard, even while one of its lines
// is current. Otherwise the project wizard opens if no line is current, and a line outside a grid
// opens nothing.
void CPositionCommands::OnItemPositionWizard() {
    if (doc_.CurrentCollection() && doc_.CurrentIsGrid())
        OnGridPositionWizard();
    else if (!doc_.CurrentLine())
        OnProjectPositionWizard();
}

SLineSelection CPositionCommands::CheckedGridLinesCommandLine() const {
    return windows_.positions->GridsSelection();
}

void CPositionCommands::OnProjectPositionAuto() {
    SLineSelection lines = Selection({});
    // The checked lines have priority; the grids' lines are used only when nothing is checked.
    if (lines.Empty()) lines = CheckedGridLinesCommandLine();
    // A true result means that the relationship has been fitted and stored, so there is nothing
    // more to say.
    if (doc_.Positions().FitProjectToGps(lines)) return;
    // Nothing was stored: without a word the click would look as if it had placed the project.
    Tell(
        "The project was not placed: the lines used (the checked lines, or every grid when no line is "
        "checked) give too few GPS positions to fit it to.\nCheck lines with GPS in the project tree and "
        "try again.",
        Ui::EBoxIcon::kInformation);
}

void CPositionCommands::OnUndefineProjectRelationship() {
    if (!AskYesNo("Are you sure you want to undo your Project->Global Relationship?", Ui::EBoxIcon::kWarning))
        return;
    doc_.Positions().UndefineProjectRelationship();
}

// True means go on. The user is asked only if the selection holds at least one processed line;
// with none the correction proceeds without a word.
bool CPositionCommands::ConfirmGpsCorrectionOfProcessedLines() {
    if (Selection({.fallBackOnSelection = true, .processedOnly = true}).Empty()) return true;
    return AskYesNo(
        "Applying GPS corrections to processed lines may produce unexpected results. It is highly "
        "recommended that the GPS corrections be applied before processing the GPR data. Are you sure you "
        "want to continue?",
        Ui::EBoxIcon::kNone);
}

void CPositionCommands::OnGpsLatency() {
    if (!ConfirmGpsCorrectionOfProcessedLines()) return;
    const std::optional<double> latency = windows_.positions->AskGpsLatency();
    if (!latency) return;
    // Only the latency is set, so the correction carries no offset from this dialog. The offset
    // command fills the other field in the same way.
    CDocPositions::SGpsCorrection correction;
    correction.latency = *latency;
    // The selection is taken after the dialogs have been answered, and it falls back on the
    // selected items when no line is checked.
    doc_.Positions().ApplyGpsCorrection(Selection({.fallBackOnSelection = true}), correction);
}

void CPositionCommands::OnGpsOffset() {
    if (!ConfirmGpsCorrectionOfProcessedLines()) return;
    const Enum<UNIT_TYPE> units = doc_.ProjectPtr().DisplayUnits();
    const std::optional<std::array<double, 3>> offset = windows_.positions->AskGpsOffset(units);
    if (!offset) return;
    // The dialog's height is up positive; the line keeps it down positive.
    const auto [lateral, surveyLine, height] = *offset;
    CDocPositions::SGpsCorrection correction;
    // All three values are converted from display units to metres, and only the height changes
    // sign. In a metre project the answer (0.5, 1, 2) is passed on as (0.5, 1, -2).
    correction.offset =
        std::array<double, 3>{Convert(lateral, units, kMetres, -1), Convert(surveyLine, units, kMetres, -1),
                              Convert(-height, units, kMetres, -1)};
    doc_.Positions().ApplyGpsCorrection(Selection({.fallBackOnSelection = true}), correction);
}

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

// The grid and item ids share handlers, for the wizard as for the automatic fit. They differ only
// in when OnUpdateCommand enables them, so a change to one handler affects both commands.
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
            doc_.Positions().OnResetToNorth();
            break;
        case kGridRelationshipWizard:
        case kItemRelationshipWizard:
            OnItemPositionWizard();
            break;
        case kGridRelationshipAuto:
        case kItemRelationshipAuto:
            doc_.Positions().OnItemPositionAuto();
            break;
        case kGpsLatency:
            OnGpsLatency();
            break;
        // Runs has filtered the ids, so only kGpsOffset arrives here. An id added to Runs without
        // its own case would open the offset dialog.
        default:
            OnGpsOffset();
            break;
    }
    return true;
}

bool CPositionCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<Project> project = doc_.GetProject();
    if (!project) {
        state.enabled = false;
        return true;
    }
    // Walked rather than looked up: the enable rules run all the time, and a project without the
    // global system would log its absence at every turn.
    const auto globalDefined = [&project] {
        for (auto it = project->GCSBegin(), end = project->GCSEnd(); it != end; ++it)
            if (it->Id() == 1) return it->TransformDefined();
        return false;
    };
    const std::shared_ptr<DB::CDBCollection> collection = doc_.CurrentCollection();
    const bool grid = collection && doc_.CurrentIsGrid();
    // The tests run from left to right: grid already implies a collection, so the pointer can be
    // used, and the walk over the systems happens only for a grid with GPS.
    const bool gridWithGps = grid && collection->HasGps() && globalDefined();
    switch (id) {
        case kProjectRelationshipWizard:
        // These two need nothing but an open project, which was established above.
        case kResetToNorth:
            state.enabled = true;
            break;
        case kProjectRelationshipUndefine:
            // There is something to undo only while the global transform is defined.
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
            // The wizard needs just a grid, while the automatic fit also needs GPS in it and a
            // defined global transform. With a collection that is not a grid both are off. With no
            // collection the item is the project itself, and both are on as long as no line is
            // current.
            const bool forGrid = id == kItemRelationshipWizard ? grid : gridWithGps;
            if (collection)
                state.enabled = !doc_.CurrentLine() && forGrid;
            else
                state.enabled = !doc_.CurrentLine();
            break;
        }
        default:  // the automatic project fit and the GPS corrections
            // Both parts are needed: lines to work on, checked or selected, and GPS somewhere in
            // the project.
            state.enabled = !Selection({.fallBackOnSelection = true}).Empty() && project->HasGps();
            break;
    }
    return true;
}

}  // namespace Orlo::ProjectManager
