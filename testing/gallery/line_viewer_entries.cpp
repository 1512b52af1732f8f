// The line viewer's windows in the gallery: the main window with two line windows of a small project,
// made by the program's own classes over an application whose settings and project live in scratch
// folders.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/app/version_block.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/frame/main_frame.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "testing/gallery/gallery.h"
#include "testing/synthetic/synthetic_line.h"

// The viewer's application reads its name and version from the running program, as in the program.
ORLO_VERSION_BLOCK(TREVAN_VERSION_BLOCK_TEXT);

namespace Orlo::Testing {

namespace {

namespace fs = std::filesystem;

/// The application comes before the window that shows it and goes after it.
struct SViewerApp {
    SViewerApp() : app(std::make_unique<Trevan::CVadro_ViewApp>()) {
        // Nobody is there to answer: a message would be dismissed (and the picture show what is left).
        app->Services().boxes = [](const Trevan::SBox& box) {
            std::fprintf(stderr, "orlo_gallery: line viewer: %s\n", box.text.c_str());
            return Trevan::kBoxOk;
        };
    }
    std::unique_ptr<Trevan::CVadro_ViewApp> app;
};

/// The main window over a project of two synthetic lines in the lineset "set1", both open and tiled.
class LineViewerMainSample : private SViewerApp, public Trevan::CMainFrame {
public:
    LineViewerMainSample() : CMainFrame(*app) {
        static QTemporaryDir folder;
        const fs::path root = folder.path().toStdString();
        const fs::path work = root / "work";
        fs::create_directories(work / "linesets" / "set1");
        SyntheticLineOptions options;
        options.traces = 60;
        options.samples = 64;
        QStringList arguments{"-units=m",
                              QString::fromStdString("-project=" + (root / "Bridge deck.qrb").string()),
                              QString::fromStdString("-workdir=" + work.string()),
                              "-project=Bridge deck",
                              "-collection=set1",
                              "-coldir=linesets/set1"};
        for (const char* line : {"LINE01", "LINE02"}) {
            WriteSyntheticLine(work / "linesets" / "set1" / line, options);
            arguments << QString("-line=%1").arg(line) << QString("-lf=%1.HD").arg(line);
        }
        resize(sizeHint());
        app->InitInstance(arguments);
        MdiArea()->tileSubWindows();
        SetStatusPaneText(0, "Ready");
        SetStatusText("12.50 m, 35.20 ns");
        SetStatusPaneText(2, "Lat: 45.421530  Long: -75.697193");
    }
    ~LineViewerMainSample() override {
        // The lines close with the window, before the application goes.
        for (QMdiSubWindow* window : MdiArea()->subWindowList()) window->close();
    }
    QSize sizeHint() const override { return {1100, 720}; }
};

/// One generated line in its window, maximised in a 1,280 x 800 area: the colour image with its axes,
/// legend and trace marks, as the view draws it from the line's default settings.
class LineViewSample : private SViewerApp, public QMdiArea, private Trevan::IChildFrameHost {
public:
    LineViewSample() : document_(*app) {
        static QTemporaryDir folder;
        const fs::path line = fs::path(folder.path().toStdString()) / "LINE07";
        SyntheticLineOptions options;
        options.traces = 400;
        options.samples = 256;
        options.stepSize = 0.05;
        options.fiducials = {{50, "Pipe"}, {200, "Fence"}, {350, ""}};
        options.skippedTraces = {120, 121};
        WriteSyntheticLine(line, options);
        document_.OnOpenDocument(line.string() + ".HD");
        auto* frame = new Trevan::CChildFrame(document_, *this);
        Trevan::SViewFileContext context;
        context.ini = &app->Ini();
        context.programIni = app->GetIniPath();
        context.dataFolder = app->GetDataFolder();
        context.boxes = app->Services().boxes;
        new Trevan::CGprTrevan(*frame, document_, std::move(context));
        addSubWindow(frame);
        resize(sizeHint());
        frame->showMaximized();
    }
    ~LineViewSample() override {
        for (QMdiSubWindow* window : subWindowList()) delete window;
    }
    QSize sizeHint() const override { return {1280, 800}; }

private:
    void SetStatusText(const std::string& /*text*/) override {}
    void LineWindowClosed(Trevan::CVadro_ViewDoc* /*document*/) override {}

    Trevan::CVadro_ViewDoc document_;
};

/// The same view calibrating the velocity: the model hyperbola over the image, its apex moved a third
/// of the way in and half-way down.
class LineViewCalibratingSample : public LineViewSample {
public:
    LineViewCalibratingSample() {
        auto* frame = qobject_cast<Trevan::CChildFrame*>(subWindowList().value(0));
        auto* view = frame ? dynamic_cast<Trevan::CGprTrevan*>(frame->View()) : nullptr;
        if (!view) return;
        view->viewport()->grab();
        view->Calibration().Toggle();
        view->viewport()->grab();
        const QRect image = view->ImageRect();
        const QPoint apex(image.left() + image.width() / 3, image.top() + image.height() / 3);
        view->Calibration().tool.OnLButtonDown(false, apex, view->Calibration().hyperbola);
        view->Calibration().tool.OnLButtonUp();
    }
};

}  // namespace

std::vector<GalleryEntry> LineViewerGalleryEntries() {
    return {
        {"line_viewer_main_window",
         [] { return std::unique_ptr<QWidget>(std::make_unique<LineViewerMainSample>()); }},
        {"line_view", [] { return std::unique_ptr<QWidget>(std::make_unique<LineViewSample>()); }},
        {"line_view_calibrating",
         [] { return std::unique_ptr<QWidget>(std::make_unique<LineViewCalibratingSample>()); }},
    };
}

}  // namespace Orlo::Testing
