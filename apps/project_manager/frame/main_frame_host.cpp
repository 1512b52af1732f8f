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
#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/frame/main_frame_host.h"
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

// An icon value outside the four named kinds falls to the default branch, and the box then appears
// without an icon.
QMessageBox::Icon IconOf(Ui::EBoxIcon icon) {
    switch (icon) {
        case Ui::EBoxIcon::kInformation:
            return QMessageBox::Information;
        case Ui::EBoxIcon::kWarning:
            return QMessageBox::Warning;
        case Ui::EBoxIcon::kCritical:
            return QMessageBox::Critical;
        case Ui::EBoxIcon::kQuestion:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

/// The box buttons and the message box's buttons, in one table.
constexpr std::pair<Ui::EBoxButton, QMessageBox::StandardButton> kButtons[] = {
    {Ui::kBoxOk, QMessageBox::Ok}, {Ui::kBoxCancel, QMessageBox::Cancel}, {Ui::kBoxYes, QMessageBox::Yes},
    {Ui::kBoxNo, QMessageBox::No}, {Ui::kBoxRetry, QMessageBox::Retry},
};

/// The answer of a box closed without a button: its Cancel, else its No, else its Ok.
Ui::EBoxButton ClosedAnswer(int buttons) {
    // The order of the tests is the rule. A box with Yes, No and Cancel answers Cancel, one with
    // Yes and No answers No, and one with Ok alone passes both tests and answers Ok.
    if (buttons & Ui::kBoxCancel) return Ui::kBoxCancel;
    if (buttons & Ui::kBoxNo) return Ui::kBoxNo;
    return Ui::kBoxOk;
}

/// The main frame of the application, asked each time: the frame may come and go while a document
/// lives (a test's application has none).
class CFrameHost final : public IDocumentHost {
public:
    explicit CFrameHost(CVADRO_ProjectApp& app) : app_(app) {}

    CVADRO_ProjectApp& App() const { return app_; }

    void ActivateDocument(CVADRO_ProjectDoc* document) override {
        // Without a main frame the call does nothing, so a document can use its host in an
        // application that has no window.
        if (CMainFrame* main = app_.MainFrame()) main->SetActiveProjectDoc(document);
    }

    void ReleaseDocument(const CVADRO_ProjectDoc& document) override {
        CMainFrame* main = app_.MainFrame();
        // The panes are emptied of a document only if it is the one they show. Releasing another
        // document leaves the active one in place, and comparing addresses is enough because the
        // frame keeps a plain pointer to it.
        if (main && main->ActiveProjectDoc() == &document) main->SetActiveProjectDoc(nullptr);
    }

    CChildFrame* ShowMapView(CVADRO_ProjectDoc& document) override {
        // An open map window is brought forward and returned, so a second call builds no second
        // window. The lookup has to come before the construction below for that to hold.
        if (CChildFrame* frame = MapFrame()) {
            if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
            frame->raise();
            return frame;
        }
        CMainFrame* main = app_.MainFrame();
        // Building a window needs a loaded project, a main frame and its MDI area. If one is
        // absent the result is null, which callers must be ready for.
        if (!document.GetProject() || !main || !main->MdiArea()) return nullptr;
        auto* frame = new CChildFrame(document);
        // Adding the window hands it to the MDI area as its Qt parent, which is why the raw
        // pointer is not deleted here. CloseMapView may still delete it earlier, since a Qt child
        // takes itself off its parent when destroyed.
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
        // A missing frame and a missing explorer are treated alike: both end in a
        // default-constructed selection, so the caller needs no check of its own.
        const CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr;
        return explorer ? explorer->Selection(options) : SLineSelection{};
    }

    /// A box with a title is captioned with the title alone, else with the program's name.
    Ui::EBoxButton ShowBox(const Ui::SBox& box) override {
        // The set starts empty and gathers one Qt flag per offered button, so Yes and No together
        // become QMessageBox::Yes | QMessageBox::No. The default is compared as a single value,
        // not as a mask; when it matches no table entry, NoButton stays.
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        for (const auto& [ours, qt] : kButtons) {
            if (box.buttons & ours) buttons |= qt;
            if (box.defaultButton == ours) defaultButton = qt;
        }
        const QMessageBox::StandardButton pressed =
            AppMessageBox(app_, QString::fromStdString(box.text), buttons, IconOf(box.icon),
                          QString::fromStdString(box.title), defaultButton);
        // The same table is read backwards to turn the pressed button into the document's own
        // value. A result that was not among the offered buttons, such as NoButton, matches
        // nothing and goes on to ClosedAnswer. A button added to the boxes needs a row in
        // kButtons, or it is neither shown nor recognised.
        for (const auto& [ours, qt] : kButtons)
            if (pressed == qt && (box.buttons & ours)) return ours;
        return ClosedAnswer(box.buttons);
    }

    void ShowError(const CError& error) override {
        // As DisplayCErrorMsg shows it, with the project's files named as the user knows them.
        AppMessageBox(app_,
                      QStringLiteral("%1 %2").arg(QString::fromStdString(error.what())).arg(error.Code()),
                      QMessageBox::Ok, QMessageBox::NoIcon, QGuiApplication::applicationDisplayName());
    }

    void SetClipboard(std::unique_ptr<QMimeData> data) override {
        // Null data is a valid request and empties the clipboard. Otherwise release() gives up the
        // unique_ptr's ownership at the moment the clipboard takes it, which avoids a double
        // delete.
        if (data)
            QApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
        else
            QApplication::clipboard()->clear();
    }

    // The object stays the clipboard's property: callers must not delete it or keep the pointer,
    // because it can become invalid when the clipboard's contents change.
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

    bool ExplorerHasChecks(bool wholeGridsOnly) const override {
        const CMainFrame* main = app_.MainFrame();
        // The answer comes from the list that CheckedItems builds, so both follow one rule. With
        // `wholeGridsOnly`, a grid with three of its five lines checked adds nothing, and the
        // result is false if nothing else is checked.
        return main != nullptr && !main->CheckedItems(wholeGridsOnly).empty();
    }

    bool ExplorerLabelEditing() const override {
        const CMainFrame* main = app_.MainFrame();
        const CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr;
        return explorer != nullptr && explorer->LabelEditing();
    }

    void UpdateExplorerChecks() override {
        const CMainFrame* main = app_.MainFrame();
        // The frame is only read here, but ProjectExplorer() is a const method that returns a
        // non-const pointer, so the view can still be changed through it.
        if (CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr)
            explorer->UpdateParentChecks();
    }

    void SelectExplorerItem(int item) override {
        const CMainFrame* main = app_.MainFrame();
        if (CProjectTreeView* explorer = main ? main->ProjectExplorer() : nullptr)
            explorer->SelectItemByData(item);
    }

    /// The save-file dialog over the main window; an existing file only once the user agreed to replace
    /// it (else the dialog comes back).
    std::string AskSavePath(const Ui::SFileRequest& request) override {
        // A saveFileName function set in the services replaces the dialog entirely. Its answer is
        // returned as it stands, without the replace question asked below.
        if (const auto& ask = app_.Services().saveFileName) return ask(request);
        QString selected = QString::fromStdString(request.proposed);
        // An absolute proposal opens the dialog in its own folder: "/data/plan.kml" starts in
        // "/data". A bare "plan.kml" or an empty proposal starts in the folder the application's
        // dialogFolders give.
        QString folder = QFileInfo(selected).isAbsolute() ? QFileInfo(selected).absolutePath()
                                                          : app_.Services().dialogFolders.StartFolder();
        const QString title = QString::fromStdString(request.title);
        // Each pass builds a new dialog from `selected` and `folder`. The loop ends when the user
        // cancels, when no file name comes back, or when ConfirmReplace agrees.
        for (;;) {
            QFileDialog dialog(app_.MainFrame(), title, folder, QString::fromStdString(request.filter));
            // Qt's own overwrite question would run outside RunModal: the question is asked below.
            dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            // Qt appends this suffix to a typed name that has none, so with the extension "kml"
            // the name "plan" comes back as "plan.kml". The replace question below is therefore
            // asked about the name that will really be written.
            dialog.setDefaultSuffix(QString::fromStdString(request.extension));
            if (!selected.isEmpty()) dialog.selectFile(selected);
            // An empty string is the sign for "no file chosen", so callers have to test for it
            // before writing.
            if (RunModal(dialog) != kDialogOk) return {};
            const QStringList files = dialog.selectedFiles();
            if (files.isEmpty() || files.front().isEmpty()) return {};
            const QString path = QFileInfo(files.front()).absoluteFilePath();
            // Both values are updated before the question, so that after a refusal the dialog
            // reopens in the folder the user had reached, with the refused name filled in.
            selected = path;
            folder = QFileInfo(path).absolutePath();
            if (ConfirmReplace(app_.MainFrame(), title, path)) return path.toStdString();
        }
    }

    // Images of the active view.
    bool ActiveChildShown() const override {
        const QMdiSubWindow* child = app_.MainFrame() ? app_.MainFrame()->CurrentChild() : nullptr;
        // A minimized window counts as not shown, even though it may still be the MDI area's
        // current one.
        return child != nullptr && !child->isMinimized();
    }

    // Long steps of the document.
    Ui::CBusy ShowBusy() override {
        // Qt keeps override cursors on a stack, so each set needs exactly one restore; two nested
        // busy steps need two. The restore travels in the returned CBusy, and the caller has to
        // hold on to that object while the work runs.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return Ui::CBusy([] { QApplication::restoreOverrideCursor(); });
    }

    std::shared_ptr<IMessenger> Messenger() const override { return app_.Messenger(); }

    std::shared_ptr<IMessenger> StartProgress(const std::string& title, bool busy) override {
        const std::shared_ptr<WinMessenger> messenger = app_.Messenger();
        // Without a messenger nothing is started and the caller receives null, so the result must
        // be checked before progress is reported to it.
        if (messenger) messenger->Start(title.c_str(), true, busy);
        return messenger;
    }

    // What the document tells the other windows: the hub's messages.
    void RefreshTree(int collection) override { emit app_.Hub().refreshTree(collection); }
    // The hub's signal has a different name from the method: code that waits for the end of a
    // viewer run has to connect to appLaunched. Slots connected directly run before the emit
    // returns.
    void ViewerRunEnded() override { emit app_.Hub().appLaunched(); }
    void UnitsChanged() override { emit app_.Hub().unitsChanged(); }
    // Here too the names differ: finished processing is announced through the hub's general update
    // signal.
    void LinesProcessed() override { emit app_.Hub().update(); }
    void EditLabel() override { emit app_.Hub().editLabel(); }
    // This one bypasses the hub and goes straight to the command router.
    void UpdateCommands() override { app_.Commands().UpdateAll(); }

    // What the application keeps.
    SCommandWindows& CommandWindows() override { return app_.CommandWindows(); }
    std::string ProgramFolder() const override { return app_.AppDir(); }
    std::string ContainerPassPhrase() const override { return app_.ContainerPassPhrase(); }
    void AddRecentFile(const std::string& path) override { app_.Settings().AddRecentFile(path); }

private:
    // The window is looked up on each call and not stored, so a map window closed in the meantime
    // leaves no stale pointer in the host.
    CChildFrame* MapFrame() const { return app_.MainFrame() ? app_.MainFrame()->MapFrame() : nullptr; }

    // Held by reference and not owned, so the application must outlive every host made for it.
    CVADRO_ProjectApp& app_;
};

}  // namespace

// CFrameHost is local to this file, so other code gets it only as an IDocumentHost. The caller
// owns the result.
std::unique_ptr<IDocumentHost> MakeDocumentHost(CVADRO_ProjectApp& app) {
    return std::make_unique<CFrameHost>(app);
}

CVADRO_ProjectApp& AppOf(const CVADRO_ProjectDoc& document) {
    // The pointer form of dynamic_cast yields null for a host of another class instead of
    // throwing. Such a document, for example one given a different IDocumentHost, leads to the
    // error -1600 below, so callers never receive an invalid reference.
    if (const auto* host = dynamic_cast<const CFrameHost*>(&document.Host())) return host->App();
    throw CError(-1600, "The document was not made by the application", 5, "VADRO_ProjectDoc");
}

}  // namespace Orlo::ProjectManager
