// The project manager's windows in the gallery: the main window with a sample project open, the start-up
// windows and the About box, each made by the program's own classes over an application whose settings
// live in a scratch folder.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>

#include "apps/project_manager/about_dlg.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/startup_windows.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/gallery/gallery.h"

namespace Orlo::Testing {

namespace {

using namespace Orlo::ProjectManager;

/// The gallery's one application object, with a settings file of its own that lists two recent
/// projects (and an empty entry the program skips). It lives as long as the gallery.
CVADRO_ProjectApp& GalleryApp() {
    static QTemporaryDir folder;
    static const auto settings = [] {
        const std::filesystem::path path = folder.filePath(QStringLiteral("VADRO_Project.ini")).toStdString();
        std::ofstream(path) << "[Recent File List]\nFile1=/home/surveyor/Projects/Bridge deck north.qrb\n"
                               "File2=\nFile3=/home/surveyor/Projects/Main street 2026-05.qrb\n";
        return path;
    }();
    static CVADRO_ProjectApp app(settings);
    return app;
}

/// The sample project (the fixture project of the tests, packed as a container) opened by the gallery's
/// application; none when it could not be made. It is closed when the gallery's QApplication ends, so its
/// work folder goes with it.
CVADRO_ProjectDoc* SampleDocument() {
    static CVADRO_ProjectDoc* document = [] {
        static QTemporaryDir folder;
        const std::filesystem::path qrb =
            folder.filePath(QStringLiteral("Bridge deck north.qrb")).toStdString();
        try {
            FixtureProjectOptions options;
            options.gpsSystem = true;
            FixtureProject fixture(options);
            PackFixtureProject(fixture, qrb);
        } catch (const std::exception&) {
            return static_cast<CVADRO_ProjectDoc*>(nullptr);
        }
        auto* opened = GalleryApp().OpenDocumentFile(QString::fromStdString(qrb.string()));
        if (opened) qAddPostRoutine([] { GalleryApp().CloseActiveDocument(); });
        return opened;
    }();
    return document;
}

/// The main window at the size a surveyor's screen gives it, with the sample project open.
class MainFrameSample : public CMainFrame {
public:
    MainFrameSample() : CMainFrame(GalleryApp()) {
        LoadFrame();
        SetActiveProjectDoc(SampleDocument());
        GalleryApp().Commands().UpdateAll();
        SetStatusPaneText(0, "Ready");
        SetCursorPositionText("X: 125.40 m  Y: 17.25 m");
        SetCursorGpsText("Lat: 45.421530  Long: -75.697193");
    }
    QSize sizeHint() const override { return {1100, 720}; }
};

}  // namespace

std::vector<GalleryEntry> ProjectManagerGalleryEntries() {
    return {
        {"project_manager_main_window",
         [] { return std::unique_ptr<QWidget>(std::make_unique<MainFrameSample>()); }},
        {"getting_started_dialog",
         [] { return std::unique_ptr<QWidget>(std::make_unique<CGettingStartedDlg>(GalleryApp(), false)); }},
        {"about_dialog", [] { return std::unique_ptr<QWidget>(std::make_unique<CAboutDlg>()); }},
        {"splash",
         [] {
             // The splash makes itself; the gallery takes it over for the picture.
             CSplashWnd::ShowSplashScreen();
             return std::unique_ptr<QWidget>(CSplashWnd::Current());
         }},
    };
}

}  // namespace Orlo::Testing
