// The preview windows in the main window: the line preview and the 3D preview, one of each at most.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>
#include <utility>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"

namespace Orlo::ProjectManager {

namespace {

constexpr int kCloseProjectText = 118;

/// The open frame, given something else to show by `give` when `retarget`, brought to the top.
void Retarget(IPreviewFrame& frame, bool retarget, const std::function<void()>& give) {
    QMdiSubWindow& window = *frame.SubWindow();
    if (retarget) {
        give();
        frame.UpdateTitle();
        window.update();
    }
    if (QMdiArea* area = window.mdiArea()) area->setActiveSubWindow(&window);
    window.raise();
}

/// A new frame remembered in `remembered`, given what to show by `give`, and shown in the main window's
/// area with the area's windows tiled.
QMdiSubWindow* Place(CMainFrame& main, IPreviewFrame& frame, QPointer<QMdiSubWindow>& remembered,
                     const std::function<void()>& give) {
    QMdiSubWindow* window = frame.SubWindow();
    remembered = window;
    give();
    main.MdiArea()->addSubWindow(window);
    window->show();
    main.TileChildren();
    return window;
}

/// The main window when it has an MDI area to take a new frame.
CMainFrame* FrameArea(const CVADRO_ProjectApp& app) {
    CMainFrame* main = app.MainFrame();
    return main && main->MdiArea() ? main : nullptr;
}

}  // namespace

bool CVADRO_ProjectApp::HasLinePreviewFactory() const {
    return static_cast<bool>(services_->linePreview);
}

QMdiSubWindow* CVADRO_ProjectApp::ShowLinePreview(CVADRO_ProjectDoc* document,
                                                  std::shared_ptr<DB::CDBGprLine> line) {
    if (!document) {
        if (ISlicePreviewFrame* preview = SlicePreviewOf(previewFrame3D)) preview->SelectLine(line);
        return nullptr;
    }
    if (!line) return nullptr;
    // A frame of another document holds records of another project: it gives way to a new one.
    if (linePreviewFrame && linePreviewOwner_ != document) CloseLinePreview();
    if (ILinePreviewFrame* preview = LinePreviewOf(linePreviewFrame)) {
        // The same files shown again: nothing to reload.
        Retarget(*preview, line->GprFileLocation() != preview->LineLocation(),
                 [&] { preview->SetLine(line); });
        return nullptr;
    }
    CMainFrame* main = FrameArea(*this);
    const LinePreviewFactory& factory = services_->linePreview;
    ILinePreviewFrame* made = main && factory ? factory(*document) : nullptr;
    if (!made) return nullptr;
    linePreviewOwner_ = document;
    return Place(*main, *made, linePreviewFrame, [&] { made->SetLine(line); });
}

void CVADRO_ProjectApp::RetargetLinePreview(const std::shared_ptr<DB::CDBGprLine>& line) {
    // A line whose files are missing or unreadable is not given to the preview, as when it opens.
    constexpr int32_t kUnshown = DB::CDBGprLine::STATUS_HD_UNREADABLE | DB::CDBGprLine::STATUS_HD_MISSING |
                                 DB::CDBGprLine::STATUS_DT1_UNREADABLE | DB::CDBGprLine::STATUS_DT1_MISSING;
    ILinePreviewFrame* preview = LinePreviewOf(linePreviewFrame);
    if (!preview || !line || (line->Status() & kUnshown) != 0 ||
        line->GprFileLocation() == preview->LineLocation())
        return;
    preview->SetLine(line);
    preview->UpdateTitle();
    preview->SubWindow()->update();
}

void CVADRO_ProjectApp::CloseLinePreview() {
    delete linePreviewFrame.data();
    linePreviewFrame = nullptr;
    linePreviewOwner_ = nullptr;
}

QMdiSubWindow* CVADRO_ProjectApp::ShowSlicePreview(CVADRO_ProjectDoc* document, bool replace,
                                                   std::shared_ptr<DB::CDBCollection> grid) {
    if (!document || !services_->slicePreview || !grid) return nullptr;
    if (previewFrame3D && slicePreviewOwner_ != document) CloseSlicePreview();
    ISlicePreviewFrame* preview = SlicePreviewOf(previewFrame3D);
    if (preview && !preview->GridName().empty()) {
        Retarget(*preview, replace || grid->Name() != preview->GridName(),
                 [&] { preview->SetCollection(grid); });
        return nullptr;
    }
    CMainFrame* main = FrameArea(*this);
    ISlicePreviewFrame* made = main ? services_->slicePreview(*document) : nullptr;
    if (!made) return nullptr;
    // A frame that shows no grid gives way to the new one.
    CloseSlicePreview();
    slicePreviewOwner_ = document;
    return Place(*main, *made, previewFrame3D, [&] { made->SetCollection(grid); });
}

void CVADRO_ProjectApp::CloseSlicePreview() {
    delete previewFrame3D.data();
    previewFrame3D = nullptr;
    slicePreviewOwner_ = nullptr;
}

void CVADRO_ProjectApp::ClosePreviewsOf(const CVADRO_ProjectDoc& document) {
    if (linePreviewFrame && linePreviewOwner_ == &document) CloseLinePreview();
    if (previewFrame3D && slicePreviewOwner_ == &document) CloseSlicePreview();
}

bool CVADRO_ProjectApp::ConfirmCloseProject() {
    // Closing the project's last window closes the project: that is asked first.
    const int open = (MainFrame() && MainFrame()->MapFrame() ? 1 : 0) + (linePreviewFrame ? 1 : 0) +
                     (previewFrame3D ? 1 : 0);
    if (open != 1) return true;
    const CVADRO_ProjectDoc* document = ActiveDocument();
    const QString text =
        QString::fromLatin1(AppString(kCloseProjectText)).arg(document ? document->Title() : QString());
    return AppMessageBox(*this, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

}  // namespace Orlo::ProjectManager
