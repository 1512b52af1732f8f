// Images of the active view: saved as an image file, put on the clipboard, or attached to the project.
//
// The image is of the window that holds the view together with its companion panes (rulers, status),
// drawn afresh through QWidget::grab() and framed in white. The name typed for an attachment becomes a
// plain file name in a private temporary folder of its own, so nothing the user types can lead the
// image, or its removal afterwards, anywhere else.

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QTemporaryDir>
#include <filesystem>
#include <optional>
#include <string>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/attachment_wnd.h"
#include "apps/project_manager/views/project_view.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

/// The width of the white frame drawn along the image's edges (half of it falls inside the image).
constexpr int kFrameWidth = 4;

/// The image format of a file extension, in any case; none for an extension the command does not save.
const char* ImageFormat(const fs::path& file) {
    const QString suffix = QFileInfo(QString::fromStdString(file.string())).suffix().toLower();
    if (suffix == QLatin1String("jpg")) return "JPG";
    if (suffix == QLatin1String("bmp")) return "BMP";
    if (suffix == QLatin1String("gif")) return "GIF";
    if (suffix == QLatin1String("png")) return "PNG";
    if (suffix == QLatin1String("tif")) return "TIFF";
    return nullptr;
}

/// The main window's active project view; none without a main window or such a view.
CVADRO_ProjectView* ActiveProjectView(const CVADRO_ProjectApp& app) {
    return app.MainFrame() ? app.MainFrame()->ActiveProjectView() : nullptr;
}

/// The window the image is taken of: the one holding the active project view and its panes.
QWidget* ActiveViewWindow(const CVADRO_ProjectApp& app) {
    CVADRO_ProjectView* view = ActiveProjectView(app);
    if (!view) return nullptr;
    return view->parentWidget() ? view->parentWidget() : view;
}

/// The image file the user names for "Export View", starting with `proposed`; empty when cancelled or
/// when the user would not replace an existing file.
fs::path AskImagePath(QWidget* parent, CDialogFolders& folders, const QString& proposed) {
    const QString title = QStringLiteral("Export View");
    const QString path = AskSaveFileName(
        parent, title, folders.StartFolder(),
        QStringLiteral(
            "JPG file (*.jpg);;BMP file (*.bmp);;GIF file (*.gif);;PNG file (*.png);;TIFF file (*.tif)"),
        QStringLiteral("jpg"), proposed, title);
    folders.Remember(path);
    return path.isEmpty() ? fs::path() : fs::path(path.toStdString());
}

}  // namespace

bool CViewImageCommands::Runs(int id) {
    return id == kExportView || id == kCopyView || id == kSaveView;
}

bool CViewImageCommands::OnCommand(int id) {
    switch (id) {
        case kExportView:
            if (Open()) OnExportView();
            return true;
        case kCopyView:
            if (Open()) OnCopyView();
            return true;
        case kSaveView:
            if (Open()) OnSaveViewToProject();
            return true;
        default:
            return false;
    }
}

bool CViewImageCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    state.enabled = Open() && doc_.ActiveChildShown();
    return true;
}

bool CViewImageCommands::SaveWindowImage(QWidget& window, const fs::path& file) {
    const QRect client = window.rect().normalized();
    if (client.isEmpty()) return false;
    const char* format = nullptr;
    if (!file.empty() && (format = ImageFormat(file)) == nullptr) return false;

    // grab() has the window paint itself at once into the picture, over drawings made now if due.
    RenderPendingViews(window);
    QImage image = window.grab(client).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    {
        QPainter painter(&image);
        painter.setPen(QPen(Qt::white, kFrameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const int w = image.width(), h = image.height();
        painter.drawPolyline(
            QPolygon({QPoint(0, 0), QPoint(w, 0), QPoint(w, h), QPoint(0, h), QPoint(0, 0)}));
    }
    if (file.empty()) {
        QClipboard* clipboard = QApplication::clipboard();
        if (!clipboard) return false;
        clipboard->clear();
        clipboard->setImage(image);
        return true;
    }
    return WriteImage(image, file, format);
}

void CViewImageCommands::OnExportView() {
    CVADRO_ProjectView* view = ActiveProjectView(App());
    QWidget* window = ActiveViewWindow(App());
    if (!view || !window) return;
    const fs::path file = AskImagePath(App().MainFrame(), App().Services().dialogFolders,
                                       view->GetExportName() + QStringLiteral(".jpg"));
    if (file.empty()) return;
    SaveWindowImage(*window, file);
}

void CViewImageCommands::OnCopyView() {
    if (QWidget* window = ActiveViewWindow(App())) SaveWindowImage(*window, {});
}

void CViewImageCommands::OnSaveViewToProject() {
    CVADRO_ProjectView* view = ActiveProjectView(App());
    QWidget* window = ActiveViewWindow(App());
    if (!view || !window) return;
    const QString answer = ShowInputDlg(view->GetExportName(), {}, {}, App().MainFrame());
    if (answer.isEmpty()) return;
    // The typed text names one file: separators and the like become "_", a bare "." or ".." a plain name.
    std::string name = answer.toStdString();
    if (!cfile::SanitizeName(name, false) || name.empty()) name = "View";
    const QTemporaryDir temporary;
    if (!temporary.isValid()) return;
    const fs::path image = fs::path(temporary.path().toStdString()) / (name + ".png");
    if (!SaveWindowImage(*window, image)) return;

    // The temporary folder goes with its image however the attaching ends.
    const std::optional<fs::path> attached = doc_.AttachViewImage(image);
    if (!attached) return;
    if (attached->filename() != image.filename())
        AppMessageBox(App(),
                      QStringLiteral("File name has been changed to \"%1\" because of naming conflict.")
                          .arg(QString::fromStdString(attached->stem().string())),
                      QMessageBox::Ok, QMessageBox::Warning, QStringLiteral("Warning"));
    if (CMainFrame* frame = App().MainFrame()) {
        QDockWidget* dock = frame->Pane(CMainFrame::kAttachments);
        if (auto* pane = dock ? qobject_cast<CAttachmentWnd*>(dock->widget()) : nullptr) pane->Populate(0);
    }
}

}  // namespace Orlo::ProjectManager
