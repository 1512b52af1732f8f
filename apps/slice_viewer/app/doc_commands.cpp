#include "apps/slice_viewer/app/doc_commands.h"

#include <QMenu>
#include <QMenuBar>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"

namespace Orlo::Kordel {

CDocCommands::CDocCommands(CDRNApp& app) : app_(app) {
    CMainFrame* frame = app_.MainFrame();
    if (!frame) return;
    Orlo::Ui::CCommandRouter& router = frame->Commands();
    router.Action(kIdExportVolume,
                  QStringLiteral("&3D...\nExport the data-volume as a CSV (coma-seperated-values) "
                                 "file of XYZ coordinate values."));
    router.Action(kIdExportAllSlices, QStringLiteral("&All Slices..."));
    router.Action(kIdExportCurrentSlice, QStringLiteral("&Current Slice..."));
    router.Action(kIdDataProcessing,
                  QStringLiteral("Data &Processing...\nSelect data processing parameters.\nData Processing"));
    router.Action(
        kIdHyperbolaCalibration,
        QStringLiteral("Hyperbola &Velocity Calibration\nEnter (press) or exit (un-depress) hyperbola "
                       "velocity calibration mode.\nHyperbola Velocity Calibration"),
        {}, true);
    router.Action(kIdRemoveProcessing, QStringLiteral("Remove Kordel &Processing from JQL\nRemove Kordel "
                                                      "processing settings from the JQL file\nRemove Kordel "
                                                      "Processing from JQL"));
    router.Action(kIdGpsFormat,
                  QStringLiteral("GPS Format\nEdit GPS latitude-longtitude and/or UTM display "
                                 "format\nEdit GPS latitude-longtitude and/or UTM display format"));
    auto* file = new QMenu(QStringLiteral("&File"), frame->menuBar());
    QMenu* exports = file->addMenu(QStringLiteral("Export Data"));
    for (const int id : {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice})
        exports->addAction(router.Action(id));
    file->addAction(router.Action(kIdRemoveProcessing));
    QMenu* tool = new QMenu(QStringLiteral("&Tool"), frame->menuBar());
    tool->addAction(router.Action(kIdDataProcessing));
    tool->addAction(router.Action(kIdHyperbolaCalibration));
    tool->addAction(router.Action(kIdGpsFormat));
    QObject::connect(tool, &QMenu::aboutToShow, frame, [&router] { router.UpdateAll(); });
    QObject::connect(file, &QMenu::aboutToShow, frame, [&router] { router.UpdateAll(); });
    const QList<QAction*> menus = frame->menuBar()->actions();
    frame->menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.first(), file);
    frame->menuBar()->insertMenu(menus.size() > 1 ? menus[1] : nullptr, tool);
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
        case kIdRemoveProcessing: {
            CDRNDoc* document = ActiveDocument();
            if (!document) return true;
            if (id == kIdDataProcessing) document->OnToolDataprocessing();
            if (id == kIdHyperbolaCalibration) document->OnToolHyperbolavelocitycalibration();
            if (id == kIdGridFileErrors) document->OnGridFileErrorPrompt();
            if (id == kIdResetGps) document->OnResetGps();
            if (id == kIdGpsFormat) document->OnGpsFormat();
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
        case kIdRemoveProcessing:
            return true;
        case kIdDataProcessing:
        case kIdHyperbolaCalibration:
        case kIdGpsFormat: {
            const CDRNDoc* document = ActiveDocument();
            state.enabled = document != nullptr;
            if (!document) return true;
            if (id == kIdDataProcessing) state.enabled = document->CalibrationState() == 0;
            if (id == kIdHyperbolaCalibration) state.checked = document->CalibrationState() != 0;
            if (id == kIdGpsFormat) state.enabled = document->CanEditGpsFormat();
            return true;
        }
        default:
            return false;
    }
}

}  // namespace Orlo::Kordel
