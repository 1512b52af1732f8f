#pragma once
// The project explorer's context menu for the document's selection.

#include <QPoint>
#include <memory>

class QMenu;
class QWidget;

namespace Orlo::Ui {
class CCommandRouter;
}  // namespace Orlo::Ui

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// The menu of `commands`' actions for the document's selection: a current grid adds its "Edit Grid"
/// popup; the line viewer is the default entry.
std::unique_ptr<QMenu> TreeContextMenu(const CVADRO_ProjectDoc& document, Ui::CCommandRouter& commands);
/// Shows that menu at `screenPoint` over `parent` (none: a window of its own), the actions' states
/// brought up to date first; the menu deletes itself when closed.
void ShowTreeContextMenu(const CVADRO_ProjectDoc& document, Ui::CCommandRouter& commands, QWidget* parent,
                         const QPoint& screenPoint);

}  // namespace Orlo::ProjectManager
