#include "apps/slice_viewer/app/doc_commands.h"

#include <QMenu>
#include <QMenuBar>

#include "apps/slice_viewer/app/drn_app.h"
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
    auto* file = new QMenu(QStringLiteral("&File"), frame->menuBar());
    QMenu* exports = file->addMenu(QStringLiteral("Export Data"));
    for (const int id : {kIdExportVolume, kIdExportAllSlices, kIdExportCurrentSlice})
        exports->addAction(router.Action(id));
    QObject::connect(file, &QMenu::aboutToShow, frame, [&router] { router.UpdateAll(); });
    const QList<QAction*> menus = frame->menuBar()->actions();
    frame->menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.first(), file);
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
        default:
            return false;
    }
}

}  // namespace Orlo::Kordel
