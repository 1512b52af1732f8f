#include "apps/slice_viewer/app/app_host.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/render/kml_writer.h"
#include "apps/slice_viewer/views/drn_plan_view.h"
#include "dialogs/dialogs/gps_config_dlg.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "utils/files/i_launch_manager.h"

namespace Orlo::Kordel {

Ui::EBoxButton CAppHost::ShowBox(const Ui::SBox& box) {
    if (box.buttons == Ui::kBoxOk) return app_.ShowBox(box.text, box.icon);
    return app_.AskBox(box.text, box.icon, box.buttons);
}

std::string CAppHost::AskSavePath(const Ui::SFileRequest& request) {
    const std::string chosen =
        app_.Services().saveFileName
            ? app_.Services().saveFileName(request)
            : AskSaveFileName(
                  app_.MainFrame(), QString::fromStdString(request.title.empty() ? "Save As" : request.title),
                  {}, QString::fromStdString(request.filter), QString::fromStdString(request.extension),
                  QString::fromStdString(request.proposed), QStringLiteral("Kordel"))
                  .toStdString();
    if (!chosen.empty()) app_.SetLastSaveFolder(std::filesystem::path(chosen).parent_path());
    return chosen;
}

std::filesystem::path CAppHost::SaveFolder() const {
    std::error_code ec;
    for (const std::filesystem::path& folder : {app_.LastSaveFolder(), app_.ProjectFolder()})
        if (!folder.empty() && std::filesystem::is_directory(folder, ec)) return folder;
    return {};
}

std::filesystem::path CAppHost::ProgramFolder() const {
    return app_.GetAppPath();
}

void CAppHost::Log(const std::string& text) {
    // What the opening could not read (the GPS import's report) goes to the program's log as well.
    if (CCodeLogger* logger = app_.Logger())
        logger->LogFunctionCall(__FILE__, __LINE__, "void CDRNDoc::ImportLinesGPSData()",
                                "ImportLinesGPSData", text.c_str());
}

bool CAppHost::ChooseGrid(const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                          int& chosen) {
    return app_.Services().chooseGrid && app_.Services().chooseGrid(names, flags, chosen);
}

void CAppHost::RunDataProcessing(CDRNDoc& document, int startMode) {
    if (app_.Services().dataProcessing) app_.Services().dataProcessing(document, startMode);
}

int CAppHost::SaveGridFile(CJQLXmlFile& file) {
    if (app_.Services().saveGridFile) return app_.Services().saveGridFile(file);
    return IDocumentHost::SaveGridFile(file);
}

bool CAppHost::HasView(const CDRNDoc& document) {
    CMainFrame* frame = app_.MainFrame();
    return frame && !frame->ChildFrames(&document).empty();
}

bool CAppHost::HasCrossSectionView(const CDRNDoc& document) {
    CMainFrame* frame = app_.MainFrame();
    if (!frame) return false;
    for (const CChildFrame* window : frame->ChildFrames(&document))
        if (window->Kind() == EViewKind::CrossSection) return true;
    return false;
}

bool CAppHost::CrossSectionActive(const CDRNDoc& document) {
    CMainFrame* frame = app_.MainFrame();
    return frame && frame->GetActiveDocument() == &document && frame->ActiveKind() == EViewKind::CrossSection;
}

bool CAppHost::MainFrameClosing() {
    return app_.MainFrame() && app_.MainFrame()->Closing();
}

void CAppHost::EditGridFile(CDRNDoc& document) {
    // The document is closed by the edit: it runs after the command that asked for it. A document closed
    // before then is not edited (and its address may be a new document's).
    QMetaObject::invokeMethod(
        &app_,
        [app = &app_, asking = QPointer<CDRNDoc>(&document)] {
            if (asking) app->EditJqlFile(asking.data());
        },
        Qt::QueuedConnection);
}

int CAppHost::ChangeGpsFormat(std::string& format) {
    return ChangeGPSFormat(format, app_.MainFrame());
}

bool CAppHost::PlanImage(CDRNDoc& document, QImage& image) {
    CDRNPlanView* plan = app_.MainFrame() ? app_.MainFrame()->LinkedPlanView(&document) : nullptr;
    if (!plan) return false;
    plan->LoadSliceImage();
    image = plan->SliceImage();
    return !image.isNull();
}

void CAppHost::OpenKmz(const std::string& path) {
    if (app_.Services().launcher)
        app_.Services().launcher->LaunchAssociatedApp(path);
    else
        CKmlWriter::ShowKmz(path,
                            [this](const std::string& text) { app_.ShowBox(text, Ui::EBoxIcon::kCritical); });
}

void CAppHost::BeginBusy() {
    app_.Busy().Begin();
}

void CAppHost::EndBusy(int levels) {
    app_.Busy().End(levels);
}

bool CAppHost::BusyCancelled() {
    return app_.Busy().CheckCancel();
}

}  // namespace Orlo::Kordel
