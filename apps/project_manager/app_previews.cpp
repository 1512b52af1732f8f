// The preview windows in the main window: the line preview and the 3D preview, one of each at most.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <utility>

#include "apps/project_manager/app_strings.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "apps/project_manager/views/map_frame.h"
#include "apps/project_manager/views/preview_frames.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"

namespace Orlo::ProjectManager {

namespace {

constexpr int kCloseProjectText = 118;

LinePreviewFactory& LineFactory() {
    static LinePreviewFactory factory;
    return factory;
}

SlicePreviewFactory& SliceFactory() {
    static SlicePreviewFactory factory;
    return factory;
}

void BringToTop(QMdiSubWindow& window) {
    if (QMdiArea* area = window.mdiArea()) area->setActiveSubWindow(&window);
    window.raise();
}

/// Puts a new frame's sub-window in the main window's area, shown, and tiles the area's windows.
void AddToArea(CMainFrame& main, QMdiSubWindow& window) {
    main.MdiArea()->addSubWindow(&window);
    window.show();
    main.TileChildren();
}

/// The main window when it has an MDI area to take a new frame.
CMainFrame* FrameArea(const CVADRO_ProjectApp& app) {
    CMainFrame* main = app.MainFrame();
    return main && main->MdiArea() ? main : nullptr;
}

}  // namespace

LinePreviewFactory SetLinePreviewFactory(LinePreviewFactory factory) {
    return std::exchange(LineFactory(), std::move(factory));
}

SlicePreviewFactory SetSlicePreviewFactory(SlicePreviewFactory factory) {
    return std::exchange(SliceFactory(), std::move(factory));
}

bool HasLinePreviewFactory() {
    return static_cast<bool>(LineFactory());
}

QMdiSubWindow* CVADRO_ProjectApp::ShowLinePreview(CVADRO_ProjectDoc* document,
                                                  std::shared_ptr<DB::CDBGprLine> line) {
    if (!document) {
        if (ISlicePreviewFrame* preview = SlicePreviewOf(previewFrame3D)) preview->SelectLine(line);
        return nullptr;
    }
    if (!line) return nullptr;
    if (ILinePreviewFrame* preview = LinePreviewOf(linePreviewFrame)) {
        // The same files shown again: nothing to reload.
        if (line->GprFileLocation() != preview->LineLocation()) {
            preview->SetLine(line);
            preview->UpdateTitle();
            linePreviewFrame->update();
        }
        BringToTop(*linePreviewFrame);
        return nullptr;
    }
    CMainFrame* main = FrameArea(*this);
    ILinePreviewFrame* preview = main && LineFactory() ? LineFactory()(*document) : nullptr;
    if (!preview) return nullptr;
    QMdiSubWindow* window = preview->SubWindow();
    linePreviewFrame = window;
    preview->SetLine(line);
    AddToArea(*main, *window);
    return window;
}

void CVADRO_ProjectApp::CloseLinePreview() {
    delete linePreviewFrame.data();
    linePreviewFrame = nullptr;
}

QMdiSubWindow* CVADRO_ProjectApp::ShowSlicePreview(CVADRO_ProjectDoc* document, bool replace,
                                                   std::shared_ptr<DB::CDBCollection> grid) {
    if (!document || !SliceFactory() || !grid) return nullptr;
    ISlicePreviewFrame* preview = SlicePreviewOf(previewFrame3D);
    if (preview && !preview->GridName().empty()) {
        if (replace || grid->Name() != preview->GridName()) {
            preview->SetCollection(grid);
            preview->UpdateTitle();
            previewFrame3D->update();
        }
        BringToTop(*previewFrame3D);
        return nullptr;
    }
    CMainFrame* main = FrameArea(*this);
    ISlicePreviewFrame* made = main ? SliceFactory()(*document) : nullptr;
    if (!made) return nullptr;
    // A frame that shows no grid gives way to the new one.
    CloseSlicePreview();
    QMdiSubWindow* window = made->SubWindow();
    previewFrame3D = window;
    made->SetCollection(grid);
    AddToArea(*main, *window);
    return window;
}

void CVADRO_ProjectApp::CloseSlicePreview() {
    delete previewFrame3D.data();
    previewFrame3D = nullptr;
}

bool CVADRO_ProjectApp::ConfirmCloseProject() {
    // Closing the project's last window closes the project: that is asked first.
    const int open = (CChildFrame::Current() != nullptr ? 1 : 0) + (linePreviewFrame ? 1 : 0) +
                     (previewFrame3D ? 1 : 0);
    if (open != 1) return true;
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const QString text =
        QString::fromLatin1(AppString(kCloseProjectText)).arg(document ? document->Title() : QString());
    return AppMessageBox(text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace Orlo::ProjectManager
