/*
 * Sets up the main window around an MDI area and keeps the values other code hands it. LoadFrame
 * makes the central area, the setters store texts, the active document, the toolbar text choice
 * and the report command, and the window events go on to QMainWindow. The constructor keeps a
 * reference to the application, which must outlive the frame.
 */
#include "apps/project_manager/main_frame.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMdiArea>
#include <QToolBar>
#include <QToolButton>

#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"

namespace Orlo::ProjectManager {

CMainFrame::CMainFrame(CVADRO_ProjectApp& app) : app_(app) {}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame() {
    mdiArea_ = new QMdiArea(this);
    // setCentralWidget hands the area to the window, which deletes it; the constructor makes no
    // area, so LoadFrame has to run before mdiArea_ is used.
    setCentralWidget(mdiArea_);
    return true;
}

void CMainFrame::SetCursorPositionText(const std::string& text) {
    cursorPositionText_ = text;
}
void CMainFrame::SetCursorGpsText(const std::string& text) {
    cursorGpsText_ = text;
}
void CMainFrame::SetStatusPaneText(int, const std::string&) {}
void CMainFrame::SetActiveProjectDoc(CVADRO_ProjectDoc* document) {
    // Passing null leaves no active document.
    activeProjectDoc_ = document;
}
void CMainFrame::ShowToolbarText(bool show) {
    showToolbarText_ = show;
}
void CMainFrame::TileChildren() {}
void CMainFrame::SetReportButton(int command, bool) {
    reportCommand_ = command;
}
void CMainFrame::RefreshPanes(bool) {}
void CMainFrame::ClearPanes() {}
std::vector<int> CMainFrame::CheckedItems(bool) const {
    return {};
}
void CMainFrame::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
}
void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
}
void CMainFrame::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
}
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    QMainWindow::dragEnterEvent(event);
}
void CMainFrame::dragMoveEvent(QDragMoveEvent* event) {
    QMainWindow::dragMoveEvent(event);
}
void CMainFrame::dropEvent(QDropEvent* event) {
    QMainWindow::dropEvent(event);
}
void CMainFrame::CreateMenus() {}
void CMainFrame::CreateToolBars() {}
void CMainFrame::CreateStatusBar() {}
void CMainFrame::CreatePanes() {}

}  // namespace Orlo::ProjectManager
