#include "apps/project_manager/vadro_project_doc.h"

#include "apps/project_manager/vadro_project_app.h"
#include "dialogs/win_launch_manager.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {

CVADRO_ProjectDoc::CVADRO_ProjectDoc(CVADRO_ProjectApp& app)
    : app_(app), launchManager_(std::make_unique<CWinLaunchManager>()) {}

CVADRO_ProjectDoc::~CVADRO_ProjectDoc() = default;

bool CVADRO_ProjectDoc::OnNewDocument() {
    return false;
}
bool CVADRO_ProjectDoc::OnOpenDocument(const QString&) {
    return false;
}
bool CVADRO_ProjectDoc::OnSaveDocument(const QString&) {
    return false;
}
bool CVADRO_ProjectDoc::OnCloseDocument() {
    return false;
}
void CVADRO_ProjectDoc::DeleteContents() {}
bool CVADRO_ProjectDoc::SaveModified() {
    return true;
}
bool CVADRO_ProjectDoc::DoFileSave() {
    return false;
}
bool CVADRO_ProjectDoc::DoSaveAs() {
    return false;
}
bool CVADRO_ProjectDoc::DoSave(const QString&) {
    return false;
}

Project& CVADRO_ProjectDoc::ProjectPtr() const {
    if (!project_) throw CError(-1600, "No project set in this document", 5, "VADRO_ProjectDoc");
    return *project_;
}

void CVADRO_ProjectDoc::RefreshTree(int) {}
void CVADRO_ProjectDoc::RefreshAllCollections() {}
void CVADRO_ProjectDoc::RefreshCaches() {}
void CVADRO_ProjectDoc::RefreshPanes(bool) {}
void CVADRO_ProjectDoc::NotifyAppLaunched() {}
ILaunchManager& CVADRO_ProjectDoc::LaunchManager() const {
    return *launchManager_;
}

bool CVADRO_ProjectDoc::OnCommand(int) {
    return false;
}
bool CVADRO_ProjectDoc::OnUpdateCommand(int, Ui::SCommandState&) {
    return false;
}

bool CVADRO_ProjectDoc::CreateNewProject() {
    return false;
}
bool CVADRO_ProjectDoc::OpenProject(const QString&) {
    return false;
}
bool CVADRO_ProjectDoc::SaveProjectAs(const QString&) {
    return false;
}
void CVADRO_ProjectDoc::ToggleLayers(bool&, std::initializer_list<int>) {}
void CVADRO_ProjectDoc::OnRefresh() {}

}  // namespace Orlo::ProjectManager
