/*
 * Builds the document's command targets from one compile-time table and gives them shared helpers
 * for the open-project test, messages and the line selection. Each table row pairs a factory with
 * a static Runs predicate, so it can be told whether the document has a command without making a
 * target. Within a target, OnCommand and OnUpdateCommand return whether the id is theirs, not
 * whether anything was done. CFileCommands, the target written out here, answers for saving,
 * display switches and units, and its three switches have to list the same ids.
 */
#include "apps/project_manager/commands/document_commands.h"

#include <algorithm>
#include <cstdint>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/command_windows.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/layer.h"
#include "project/project.h"
#include "utils/core/interfaces/i_messenger.h"

namespace Orlo::ProjectManager {

namespace {

/// One domain: how its target is made and which commands it has the work of.
struct SDomain {
    // A plain function pointer, which a lambda without captures converts to; that lets the whole
    // table be constexpr.
    std::unique_ptr<Ui::ICommandTarget> (*make)(CVADRO_ProjectDoc& document);
    bool (*runs)(int id);
};

// Target must be constructible from the document and have a static Runs(int); a class lacking
// either stops the build at its table row.
template <class Target>
constexpr SDomain Domain() {
    return {[](CVADRO_ProjectDoc& document) -> std::unique_ptr<Ui::ICommandTarget> {
                return std::make_unique<Target>(document);
            },
            &Target::Runs};
}

/// The registration: every domain of the document, in the order it is asked.
constexpr SDomain kDomains[] = {
    Domain<CViewCommands>(),       Domain<CFileCommands>(),      Domain<CViewerCommands>(),
    Domain<CProcessingCommands>(), Domain<CAddCommands>(),       Domain<CItemCommands>(),
    Domain<CAttachCommands>(),     Domain<CFiducialCommands>(),  Domain<CPositionCommands>(),
    Domain<CExportCommands>(),     Domain<CDxfCommands>(),       Domain<CImportCommands>(),
    Domain<CKmzCommands>(),        Domain<CMergeCommands>(),     Domain<CReportCommands>(),
    Domain<CPlotCommands>(),       Domain<CViewImageCommands>(), Domain<CProjectReportCommands>(),
};

}  // namespace

// Each call makes a new set, all on the same document, in table order; that order decides who is
// asked first if two domains claim one id.
std::vector<std::unique_ptr<Ui::ICommandTarget>> MakeDocumentCommandTargets(CVADRO_ProjectDoc& document) {
    std::vector<std::unique_ptr<Ui::ICommandTarget>> targets;
    for (const SDomain& domain : kDomains) targets.push_back(domain.make(document));
    return targets;
}

// Asks the static predicates until one says yes. For kFileSave (57603) the yes comes from
// CFileCommands::Runs; an id handled in a target's OnCommand but left out of its Runs is not found
// through that target.
bool DocumentRunsCommand(int id) {
    return std::any_of(std::begin(kDomains), std::end(kDomains),
                       [id](const SDomain& domain) { return domain.runs(id); });
}

// Takes the command windows from the application, so the document must already be able to give its
// application when its targets are made.
CDocumentCommands::CDocumentCommands(CVADRO_ProjectDoc& document)
    : CDocumentCommands(document, document.App().CommandWindows()) {}

// The guard to pass before a handler works on the project.
bool CDocumentCommands::Open() const {
    return doc_.GetProject() != nullptr;
}

CVADRO_ProjectApp& CDocumentCommands::App() const {
    return doc_.app_;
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

// Without a messenger at the host the text is dropped silently.
void CDocumentCommands::ShowError(const std::string& text) {
    if (const std::shared_ptr<IMessenger> messenger = doc_.Host().Messenger()) messenger->ErrorMessage(text);
}

SLineSelection CDocumentCommands::Selection(const SSelectionOptions& options) const {
    return doc_.Host().ExplorerSelection(options);
}

// ------------------------------------------------------------------- the document's own commands

bool CFileCommands::OnCommand(int id) {
    // A known id returns true even when no project is open and nothing ran; false is left for ids
    // of other targets.
    switch (id) {
        case kFileSave:
            if (Open()) doc_.DoFileSave();
            return true;
        case kFileSaveAs:
            if (Open()) doc_.DoSaveAs();
            return true;
        case kRefresh:
            if (Open()) doc_.OnRefresh();
            return true;
        case kShowCompass:
            // Flipped before the views are told, so that they redraw with the new value.
            doc_.showCompass_ = !doc_.showCompass_;
            doc_.UpdateAllViews(kHintRedraw);
            return true;
        case kShowLines:
            // One switch covers two layer contents, the map and the lines, so both follow
            // showLines_.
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
            // The compass also needs a north rotation, which is null when the project has none;
            // the test of open comes first because project may be null. The check mark follows the
            // flag even while the command is disabled.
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
            // The two unit commands behave as a pair: with a project in feet, kUnitsFeet is
            // checked and kUnitsMetres is not. Without a project both are disabled and unchecked.
            const int unit = id == kUnitsMetres ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
            state.enabled = open;
            state.checked = open && static_cast<int32_t>(project->DisplayUnits()) == unit;
            return true;
        }
        default:
            return false;
    }
}

// Has to name the same ids as the two switches above, since DocumentRunsCommand asks only this
// one.
bool CFileCommands::Runs(int id) {
    switch (id) {
        case kFileSave:
        case kFileSaveAs:
        case kRefresh:
        case kShowCompass:
        case kShowLines:
        case kShowFlags:
        case kShowInterpretations:
        case kShowRawGps:
        case kUnitsMetres:
        case kUnitsFeet:
        case kOpenMapView:
            return true;
        default:
            return false;
    }
}

}  // namespace Orlo::ProjectManager
