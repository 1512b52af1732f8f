/*
 * Connects the document's command ids with the active document. The constructor makes the actions,
 * OnUpdateCommand sets how they show, and OnCommand carries them out. Both look up the active
 * document afresh on each call, so no document pointer is kept between commands. The result tells
 * whether the id belongs here, not whether anything was done: a known id gives true even with no
 * document open.
 */
#include "apps/slice_viewer/app/doc_commands.h"

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"

namespace Orlo::Kordel {

CDocCommands::CDocCommands(CDRNApp& app) : app_(app) {
    // Without a main frame no actions are made, and ActiveDocument then gives null until there is
    // one.
    CMainFrame* frame = app_.MainFrame();
    if (!frame) return;
    // The texts and places of the commands are the menu table's (BuildMenuBar).
    Orlo::Ui::CCommandRouter& router = frame->Commands();
    for (const int id : {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice, kIdDataProcessing,
                         kIdRemoveProcessing, kIdGpsFormat, kIdTieToGps})
        router.Action(id);
    // Made apart from the others because it carries a check mark, which OnUpdateCommand sets from
    // the calibration state.
    router.Action(kIdHyperbolaCalibration, {}, {}, true);
}

CDRNDoc* CDocCommands::ActiveDocument() const {
    return app_.MainFrame() ? app_.MainFrame()->GetActiveDocument() : nullptr;
}

bool CDocCommands::OnCommand(int id) {
    switch (id) {
        case kIdExportVolume:
        case kIdExportAllSlices:
        case kIdExportCurrentSlice: {
            CDRNDoc* document = ActiveDocument();
            // The same test that enables the exports is repeated here, so a command that arrives
            // by another way than an enabled action does nothing.
            if (!document || !document->CanExportSlices()) return true;
            if (id == kIdExportVolume)
                document->OnExportVoxler();
            else
                document->OnExportSlices(id == kIdExportCurrentSlice);
            return true;
        }
        case kIdDataProcessing:
        case kIdHyperbolaCalibration:
        case kIdGridFileErrors:
        case kIdResetGps:
        case kIdGpsFormat:
        case kIdTieToGps:
        case kIdRemoveProcessing: {
            CDRNDoc* document = ActiveDocument();
            if (!document) return true;
            // The ids exclude one another, so at most one of these calls runs. Removal stays last,
            // as the document must not be used once it has closed; if it reports false, the
            // windows stay.
            if (id == kIdDataProcessing) document->OnToolDataprocessing();
            if (id == kIdHyperbolaCalibration) document->OnToolHyperbolavelocitycalibration();
            if (id == kIdGridFileErrors) document->OnGridFileErrorPrompt();
            if (id == kIdResetGps) document->OnResetGps();
            if (id == kIdGpsFormat) document->OnGpsFormat();
            if (id == kIdTieToGps) document->OnTieToGps();
            // The document has closed: its windows go with it.
            if (id == kIdRemoveProcessing && document->OnAdvancedfileoptionsRemovevadro())
                for (CChildFrame* window : app_.MainFrame()->ChildFrames(document)) delete window;
            return true;
        }
        default:
            return false;
    }
}

bool CDocCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdExportVolume:
        case kIdExportAllSlices:
        case kIdExportCurrentSlice: {
            const CDRNDoc* document = ActiveDocument();
            state.enabled = document && document->CanExportSlices();
            return true;
        }
        case kIdGridFileErrors:
        case kIdResetGps:
            // The state is left as it came in: these two are claimed but neither enabled nor
            // disabled here.
            return true;
        case kIdRemoveProcessing:
            state.enabled = ActiveDocument() != nullptr;
            return true;
        case kIdDataProcessing:
        case kIdHyperbolaCalibration:
        case kIdGpsFormat:
        case kIdTieToGps: {
            const CDRNDoc* document = ActiveDocument();
            // An open document is the basic condition, and the lines below narrow it for single
            // commands. The early return keeps them from using a null document.
            state.enabled = document != nullptr;
            if (!document) return true;
            // While a calibration is on, Data Processing is disabled and the calibration command
            // is checked. That command stays enabled, so it can be given again in that state.
            if (id == kIdDataProcessing) state.enabled = document->CalibrationState() == 0;
            if (id == kIdHyperbolaCalibration) state.checked = document->CalibrationState() != 0;
            if (id == kIdGpsFormat) state.enabled = document->CanEditGpsFormat();
            if (id == kIdTieToGps) state.enabled = document->CanTieToGps();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Orlo::Kordel
