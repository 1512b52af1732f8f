#pragma once
// The small toolbar above a property pane's grid: icons of 16 pixels, tool tips, no handle, fixed in
// place; its buttons act on the pane, not on the main window's active view. Every such toolbar starts
// with the button that expands or collapses all the pane's groups.

class QAction;
class QToolBar;

namespace Orlo::ProjectManager {

class CPropertiesWnd;

/// Makes the pane's toolbar with the expand/collapse button (command 154) and returns that button's
/// action; the toolbar is the pane's child, reachable as the pane's ToolBar() once the pane takes it.
QAction* MakePaneToolBar(CPropertiesWnd& pane, QToolBar*& toolBar);

/// The icon-and-text text of command 154's button and its tool tip.
inline constexpr const char* kExpandAllText = "Expand or Collapse all lists in the current tab";
inline constexpr const char* kExpandAllTip = "Expand/Collapse All";

}  // namespace Orlo::ProjectManager
