// The active view's image: the window that holds it saved as an image file, put on the clipboard, and the
// file and attachment names asked for it.
//
// The image is of the window that holds the view together with its companion panes (rulers, status),
// drawn afresh through QWidget::grab() and framed in white.

#include "apps/project_manager/frame/controllers/view_image_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QWidget>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/project_view.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "dialogs/dialogs/input_dlg.h"
#include "dialogs/dialogs/save_file_dialog.h"

namespace Orlo::ProjectManager {

namespace fs = std::filesystem;

namespace {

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

class CViewImageController final : public IViewImageController {
public:
    explicit CViewImageController(CVADRO_ProjectApp& app) : app_(app) {}

    std::optional<QString> ActiveViewName() const override {
        CVADRO_ProjectView* view = ActiveProjectView(app_);
        if (!view || !ActiveViewWindow(app_)) return std::nullopt;
        return view->GetExportName();
    }

    fs::path AskImageFile(const QString& proposed) override {
        CDialogFolders& folders = app_.Services().dialogFolders;
        const QString title = QStringLiteral("Export View");
        const QString path = AskSaveFileName(
            app_.MainFrame(), title, folders.StartFolder(),
            QStringLiteral(
                "JPG file (*.jpg);;BMP file (*.bmp);;GIF file (*.gif);;PNG file (*.png);;TIFF file (*.tif)"),
            QStringLiteral("jpg"), proposed, title);
        folders.Remember(path);
        return path.isEmpty() ? fs::path() : fs::path(path.toStdString());
    }

    QString AskAttachmentName(const QString& proposed) override {
        return ShowInputDlg(proposed, {}, {}, app_.MainFrame());
    }

    bool SaveViewImage(const fs::path& file) override {
        QWidget* window = ActiveViewWindow(app_);
        return window && SaveWindowImage(*window, file);
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

bool SaveWindowImage(QWidget& window, const fs::path& file) {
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

std::unique_ptr<IViewImageController> MakeViewImageController(CVADRO_ProjectApp& app) {
    return std::make_unique<CViewImageController>(app);
}

}  // namespace Orlo::ProjectManager
