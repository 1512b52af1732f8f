/*
 * Holds the application object of the project manager, which owns the settings, the command
 * router, the main window and at most one document. Constructing it registers it as the instance
 * that Instance() returns, and destroying it takes down the document and window first and
 * unregisters it last. SetDocument hands over the document that ActiveDocument lends out.
 */
#include "apps/project_manager/vadro_project_app.h"

#include <QCoreApplication>

#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "dialogs/win_messenger.h"
#include "drawing/cad/cad_gdc.h"
#include "drawing/gdc/d2d_resource.h"

namespace Orlo::ProjectManager {

namespace {
// Not owned: the constructor sets it and the destructor clears it, so it is null before the first
// application exists.
CVADRO_ProjectApp* theApp = nullptr;
}

// An empty path selects the default settings file for kAppName; any other path is used as given.
CVADRO_ProjectApp::CVADRO_ProjectApp(std::filesystem::path settingsPath)
    : settings_(std::make_unique<CAppSettings>(settingsPath.empty() ? CAppSettings::DefaultPath(kAppName)
                                                                    : std::move(settingsPath))),
      commands_(std::make_unique<Ui::CCommandRouter>()) {
    // Runs after the settings and router are built, so an exception from either leaves the earlier
    // registration in place. The latest application constructed wins.
    theApp = this;
}

CVADRO_ProjectApp::~CVADRO_ProjectApp() {
    // The document goes before the window, and both go while theApp, settings_ and commands_ still
    // exist, so their destructors can still reach these.
    document_.reset();
    mainFrame_.reset();
    // With A built and then B, destroying A leaves B registered.
    if (theApp == this) theApp = nullptr;
}

CVADRO_ProjectApp* CVADRO_ProjectApp::Instance() {
    return theApp;
}

bool CVADRO_ProjectApp::InitInstance(const QStringList&) {
    return false;
}

int CVADRO_ProjectApp::ExitInstance() {
    return 0;
}

CVADRO_ProjectDoc* CVADRO_ProjectApp::OpenDocumentFile(const QString&) {
    return nullptr;
}

// The pointer is borrowed and null when no document is held; it dangles once SetDocument replaces
// the document.
CVADRO_ProjectDoc* CVADRO_ProjectApp::ActiveDocument() const {
    return document_.get();
}

CVADRO_ProjectDoc* CVADRO_ProjectApp::CloseActiveDocument() {
    return nullptr;
}

void CVADRO_ProjectApp::CloseMainWindow() {}

QMessageBox::StandardButton CVADRO_ProjectApp::AppMessageBox(const QString&, QMessageBox::StandardButtons,
                                                             QMessageBox::Icon, const QString&,
                                                             QMessageBox::StandardButton) {
    return QMessageBox::Cancel;
}

QMessageBox::StandardButton CVADRO_ProjectApp::AppMessageBoxRes(int, QMessageBox::StandardButtons,
                                                                QMessageBox::Icon,
                                                                QMessageBox::StandardButton) {
    return QMessageBox::Cancel;
}

bool CVADRO_ProjectApp::ReadVersionInfo() {
    return false;
}

void CVADRO_ProjectApp::Wake() {}

bool CVADRO_ProjectApp::OnCommand(int) {
    return false;
}

bool CVADRO_ProjectApp::OnUpdateCommand(int, Ui::SCommandState&) {
    return false;
}

void CVADRO_ProjectApp::OnFileNew() {}
void CVADRO_ProjectApp::OnFileOpen() {}
void CVADRO_ProjectApp::OnAppAbout() {}
void CVADRO_ProjectApp::OnContactUs() {}
void CVADRO_ProjectApp::OnRestoreFactoryDefaults() {}
void CVADRO_ProjectApp::OpenUserGuide(int) {}
void CVADRO_ProjectApp::OnUseGettingStarted() {}
void CVADRO_ProjectApp::OnGpsFormat() {}
void CVADRO_ProjectApp::ReadSettings() {}
void CVADRO_ProjectApp::WriteSettings() {}
// Takes ownership and destroys the previous document; passing null leaves none active.
// ActiveDocument already returns the new one while the old one is being destroyed.
void CVADRO_ProjectApp::SetDocument(std::unique_ptr<CVADRO_ProjectDoc> document) {
    document_ = std::move(document);
}

}  // namespace Orlo::ProjectManager
