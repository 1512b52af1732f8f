#pragma once
// The slice viewer's menu bar, built from one table: every command of the main window, the grid windows'
// views, the document and the application, with its menu text, its status-bar text and its keys. The
// commands' actions are the router's, shared with the toolbar.

#include <vector>

namespace Orlo::Ui {
class CCommandRouter;
}

namespace Orlo::Kordel {

class CMainFrame;

/// Makes the actions of the document's commands (commands/document_commands.h) in `router`; their texts
/// and places are the menu table's.
void MakeDocumentCommandActions(Orlo::Ui::CCommandRouter& router);

/// Replaces the main window's menus by the program's menus and gives the commands their keys.
void BuildMenuBar(CMainFrame& frame);

/// The commands that have an action but no menu item, toolbar button or key, on purpose: the feedback
/// form and the diagnostic mode (run only when their number reaches the program) and print preview
/// (always disabled).
const std::vector<int>& CommandsLeftOut();

}  // namespace Orlo::Kordel
