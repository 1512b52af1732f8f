/*
 * Builds the table of the document's command targets, gives those targets their shared helpers,
 * and carries out the file, display, unit and map window commands. A command number goes through a
 * switch that either claims it, with the work done by the document, or answers false. The enable
 * rules take the same numbers through a second switch, which reads the document's state and fills
 * in enabled and checked. Boxes, questions, errors and the explorer's selection go through the
 * document's host, so the targets hold no window of their own.
 */
#include "apps/project_manager/document/commands/document_commands.h"

#include <cstdint>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/layer.h"
#include "project/project.h"
#include "utils/core/interfaces/i_messenger.h"

namespace Orlo::ProjectManager {

CDocumentCommandTable::CDocumentCommandTable(CVADRO_ProjectDoc& document) {
    // Each Add registers a target and appends its address to domains_, so Domains() lists the
    // targets in registration order.
    Add<CViewCommands>(document);
    Add<CFileCommands>(document);
    Add<CViewerCommands>(document);
    Add<CProcessingCommands>(document);
    Add<CAddCommands>(document);
    Add<CItemCommands>(document);
    Add<CAttachCommands>(document);
    Add<CFiducialCommands>(document);
    Add<CPositionCommands>(document);
    Add<CExportCommands>(document);
    Add<CDxfCommands>(document);
    Add<CImportCommands>(document);
    Add<CKmzCommands>(document);
    Add<CMergeCommands>(document);
    Add<CReportCommands>(document);
    Add<CPlotCommands>(document);
    Add<CViewImageCommands>(document);
    Add<CProjectReportCommands>(document);
}

// Fetches the controllers from the host during construction, so the document's host must be usable
// before the command table is built. Only a reference is kept: the SCommandWindows must outlive
// the target.
CDocumentCommands::CDocumentCommands(CVADRO_ProjectDoc& document)
    : CDocumentCommands(document, document.Host().CommandWindows()) {}

// Asks the document on every call and caches nothing, so the answer follows a project opened or
// closed after the target was built.
bool CDocumentCommands::Open() const {
    return doc_.GetProject() != nullptr;
}

void CDocumentCommands::Refresh() {
    doc_.OnRefresh();
}

void CDocumentCommands::Tell(const std::string& text, Ui::EBoxIcon icon, const std::string& title) {
    doc_.Host().ShowBox({text, title, icon, Ui::kBoxOk, Ui::kBoxOk});
}

bool CDocumentCommands::AskYesNo(const std::string& text, Ui::EBoxIcon icon, bool defaultNo) {
    return doc_.Host().AskYesNo(text, icon, defaultNo);
}

void CDocumentCommands::ShowError(const std::string& text) {
    // Without a messenger the text is dropped silently. The local shared pointer keeps the
    // messenger alive during the call.
    if (const std::shared_ptr<IMessenger> messenger = doc_.Host().Messenger()) messenger->ErrorMessage(text);
}

SLineSelection CDocumentCommands::Selection(const SSelectionOptions& options) const {
    return doc_.Host().ExplorerSelection(options);
}

// ------------------------------------------------------------------- the document's own commands

bool CFileCommands::OnCommand(int id) {
    switch (id) {
        case kFileSave:
            // With no project open the command does nothing but still counts as handled.
            if (Open()) doc_.DoFileSave();
            return true;
        case kFileSaveAs:
            if (Open()) doc_.DoSaveAs();
            return true;
        case kRefresh:
            if (Open()) doc_.OnRefresh();
            return true;
        case kShowCompass:
            // The flag flips before the views are told, so a view that reads it while redrawing
            // finds the new value.
            doc_.showCompass_ = !doc_.showCompass_;
            doc_.UpdateAllViews(kHintRedraw);
            return true;
        case kShowLines:
            // One switch covers two layer contents, the map and the lines.
            doc_.ToggleLayers(doc_.showLines_, {DB::LAYER_CONTENT_MAP, DB::LAYER_CONTENT_LINES});
            return true;
        case kShowFlags:
            doc_.ToggleLayers(doc_.showFlags_, {DB::LAYER_CONTENT_FLAGS_FIDUCIALS});
            return true;
        case kShowInterpretations:
            doc_.ToggleLayers(doc_.showInterpretations_, {DB::LAYER_CONTENT_INTERPRETATIONS});
            return true;
        case kShowRawGps:
            doc_.ToggleLayers(doc_.showRawGps_, {DB::LAYER_CONTENT_GPS});
            return true;
        case kUnitsMetres:
            if (Open()) doc_.SetDisplayUnits(UNIT_TYPE::METER);
            return true;
        case kUnitsFeet:
            if (Open()) doc_.SetDisplayUnits(UNIT_TYPE::FOOT);
            return true;
        case kOpenMapView:
            if (Open()) doc_.ShowMapView();
            return true;
        default:
            return false;
    }
}

bool CFileCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    // Holding the shared pointer keeps the project alive while the rules below read it.
    const std::shared_ptr<Project> project = doc_.GetProject();
    const bool open = project != nullptr;
    switch (id) {
        case kFileSave:
        case kFileSaveAs:
        case kRefresh:
        case kOpenMapView:
            state.enabled = open;
            return true;
        case kShowCompass:
            // The test of open comes first because project is null without one; an open project
            // also needs a north rotation.
            state.enabled = open && project->GetNorthRotation_rad() != nullptr;
            state.checked = doc_.ShowCompass();
            return true;
        case kShowLines:
            state.enabled = open;
            state.checked = doc_.ShowLines();
            return true;
        case kShowFlags:
            state.enabled = open;
            state.checked = doc_.ShowFlags();
            return true;
        case kShowInterpretations:
            state.enabled = open;
            state.checked = doc_.ShowInterpretations();
            return true;
        case kShowRawGps:
            state.enabled = open;
            state.checked = doc_.ShowRawGps();
            return true;
        case kUnitsMetres:
        case kUnitsFeet: {
            // Both unit commands share this rule. With a project in metres, kUnitsFeet gives FOOT,
            // which differs from METER, so only the metres command is checked.
            const int unit = id == kUnitsMetres ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
            state.enabled = open;
            state.checked = open && static_cast<int32_t>(project->DisplayUnits()) == unit;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Orlo::ProjectManager
