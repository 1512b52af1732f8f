// The document's host in the program: the main frame's windows and panes, and the document's questions
// over the main window (over none without one).

#include "apps/project_manager/document/document_host.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <algorithm>
#include <system_error>
#include <utility>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/frame/tree_context_menu.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kProjectFilter = "Project files (*.qrb)";

/// Whether `path` lies inside `folder` (both resolved as far as they exist).
bool IsInside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || f.empty()) return false;
    const auto mismatch = std::mismatch(f.begin(), f.end(), p.begin(), p.end());
    return mismatch.first == f.end();
}

QMessageBox::Icon IconOf(IDocumentHost::EMessageIcon icon) {
    switch (icon) {
        case IDocumentHost::EMessageIcon::kInformation:
            return QMessageBox::Information;
        case IDocumentHost::EMessageIcon::kWarning:
            return QMessageBox::Warning;
        case IDocumentHost::EMessageIcon::kCritical:
            return QMessageBox::Critical;
        default:
            return QMessageBox::NoIcon;
    }
}

/// The main frame of the application, asked each time: the frame may come and go while a document
/// lives (a test's application has none).
class CFrameHost final : public IDocumentHost {
public:
    explicit CFrameHost(CVADRO_ProjectApp& app) : app_(app) {}

    void ActivateDocument(CVADRO_ProjectDoc* document) override {
        if (CMainFrame* main = app_.MainFrame()) main->SetActiveProjectDoc(document);
    }

    void ReleaseDocument(const CVADRO_ProjectDoc& document) override {
        CMainFrame* main = app_.MainFrame();
        if (main && main->ActiveProjectDoc() == &document) main->SetActiveProjectDoc(nullptr);
    }

    CChildFrame* ShowMapView(CVADRO_ProjectDoc& document) override {
        if (CChildFrame* frame = MapFrame()) {
            if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
            frame->raise();
            return frame;
        }
        CMainFrame* main = app_.MainFrame();
        if (!document.GetProject() || !main || !main->MdiArea()) return nullptr;
        auto* frame = new CChildFrame(document);
        main->MdiArea()->addSubWindow(frame);
        frame->ActivateFrame();
        return frame;
    }

    void CloseMapView(const CVADRO_ProjectDoc& document) override {
        CChildFrame* frame = MapFrame();
        // Taken down at once, not at the next turn of the event loop: it shows this document, which may
        // go before then.
        if (frame && &frame->GetDocument() == &document) delete frame;
    }

    void RefreshPanes(bool flag) override {
        if (CMainFrame* main = app_.MainFrame()) main->RefreshPanes(flag);
    }

    void ClearPanes() override {
        if (CMainFrame* main = app_.MainFrame()) main->ClearPanes();
    }

    void ShowTreeContextMenu(const CVADRO_ProjectDoc& document, const QPoint& screenPoint) override {
        ProjectManager::ShowTreeContextMenu(document, app_.Commands(), app_.MainFrame(), screenPoint);
    }

    SLineSelection ExplorerSelection(const SSelectionOptions& options) const override {
        const CMainFrame* main = app_.MainFrame();
        const CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr;
        return explorer ? explorer->Selection(options) : SLineSelection{};
    }

    void ShowMessage(const QString& text, EMessageIcon icon) override {
        AppMessageBox(app_, text, QMessageBox::Ok, IconOf(icon));
    }

    void ShowError(const CError& error) override {
        // As DisplayCErrorMsg shows it, with the project's files named as the user knows them.
        AppMessageBox(app_,
                      QStringLiteral("%1 %2").arg(QString::fromStdString(error.what())).arg(error.Code()),
                      QMessageBox::Ok, QMessageBox::NoIcon, QGuiApplication::applicationDisplayName());
    }

    bool AskYesNo(const QString& question, EMessageIcon icon, bool defaultNo) override {
        return AppMessageBox(app_, question, QMessageBox::Yes | QMessageBox::No, IconOf(icon), {},
                             defaultNo ? QMessageBox::No : QMessageBox::NoButton) == QMessageBox::Yes;
    }

    void SetClipboard(std::unique_ptr<QMimeData> data) override {
        if (data)
            QApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
        else
            QApplication::clipboard()->clear();
    }

    const QMimeData* Clipboard() const override { return QApplication::clipboard()->mimeData(); }

    void RedrawLinePreview() override {
        if (app_.linePreviewFrame) app_.linePreviewFrame->update();
    }

    bool CanShowLinePreview() const override { return app_.HasLinePreviewFactory(); }

    void ShowLinePreview(CVADRO_ProjectDoc& document, std::shared_ptr<DB::CDBGprLine> line) override {
        app_.ShowLinePreview(&document, std::move(line));
    }

    void RetargetLinePreview(const std::shared_ptr<DB::CDBGprLine>& line) override {
        app_.RetargetLinePreview(line);
    }

    void CloseLinePreview() override { app_.CloseLinePreview(); }

    bool SlicePreviewShown() const override { return !app_.previewFrame3D.isNull(); }

    void ShowSlicePreview(CVADRO_ProjectDoc& document, bool replace,
                          std::shared_ptr<DB::CDBCollection> grid) override {
        app_.ShowSlicePreview(&document, replace, std::move(grid));
    }

    void CloseSlicePreview() override { app_.CloseSlicePreview(); }

    void ClosePreviewsOf(const CVADRO_ProjectDoc& document) override { app_.ClosePreviewsOf(document); }

    void CloseMainWindow() override { app_.CloseMainWindow(); }

    void UpdateExplorerChecks() override {
        const CMainFrame* main = app_.MainFrame();
        if (CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr)
            explorer->UpdateParentChecks();
    }

    void SelectExplorerItem(int item) override {
        const CMainFrame* main = app_.MainFrame();
        if (CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr)
            explorer->SelectItemByData(item);
    }

    ESaveAnswer AskSaveChanges(const QString& name) override {
        const auto answer =
            ShowMessageBox(app_.MainFrame(), QMessageBox::Warning, CVADRO_ProjectApp::kAppName,
                           QObject::tr("Save changes to %1?").arg(name),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes) return ESaveAnswer::kSave;
        return answer == QMessageBox::No ? ESaveAnswer::kDiscard : ESaveAnswer::kCancel;
    }

    QString AskSaveAsPath(const QString& offered, const fs::path& workFolder) override {
        QString folder = app_.Services().dialogFolders.StartFolder();
        QString selected = offered;
        for (;;) {
            QFileDialog dialog(app_.MainFrame(), QObject::tr("Save As"), folder, kProjectFilter);
            // Qt's own overwrite question would run outside RunModal: the question is asked below.
            dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setDefaultSuffix("qrb");
            if (!selected.isEmpty()) dialog.selectFile(selected);
            if (RunModal(dialog) != kDialogOk) return {};
            const QStringList files = dialog.selectedFiles();
            if (files.isEmpty() || files.front().isEmpty()) return {};
            const QString path = QFileInfo(files.front()).absoluteFilePath();
            selected = path;
            folder = QFileInfo(path).absolutePath();
            if (IsInside(path.toStdString(), workFolder)) {
                // The work folder goes when the project closes, and the container with it.
                ShowMessageBox(
                    app_.MainFrame(), QMessageBox::Warning, QObject::tr("Save As"),
                    QObject::tr("%1\nis inside the project's work folder, which is deleted when the "
                                "project closes.\nPlease choose another folder.")
                        .arg(path));
                continue;
            }
            if (!ConfirmReplace(app_.MainFrame(), QObject::tr("Save As"), path)) continue;
            return path;
        }
    }

    // Images of the active view.
    bool ActiveChildShown() const override {
        const QMdiSubWindow* child = app_.MainFrame() ? app_.MainFrame()->CurrentChild() : nullptr;
        return child != nullptr && !child->isMinimized();
    }

    // Long steps of the document.
    CBusy ShowBusy() override {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return CBusy([] { QApplication::restoreOverrideCursor(); });
    }

    std::shared_ptr<IMessenger> Messenger() const override { return app_.Messenger(); }

    std::shared_ptr<IMessenger> StartProgress(const char* title, bool busy) override {
        const std::shared_ptr<WinMessenger> messenger = app_.Messenger();
        if (messenger) messenger->Start(title, true, busy);
        return messenger;
    }

private:
    CChildFrame* MapFrame() const { return app_.MainFrame() ? app_.MainFrame()->MapFrame() : nullptr; }

    CVADRO_ProjectApp& app_;
};

}  // namespace

std::unique_ptr<IDocumentHost> MakeDocumentHost(CVADRO_ProjectApp& app) {
    return std::make_unique<CFrameHost>(app);
}

}  // namespace Orlo::ProjectManager
