#include "apps/project_manager/panes/pane_toolbars.h"

#include <QStyle>

#include "platform/ui/command_router.h"

namespace Orlo::ProjectManager {

CPaneToolBar::CPaneToolBar(QWidget* pane) : QToolBar(pane) {
    setMovable(false);
    setFloatable(false);
    // The pane's own bar: no handle, no border, no entry in the main window's list of toolbars.
    toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    setIconSize(QSize(side, side));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void CPaneToolBar::AddCommands(Ui::CCommandRouter& commands, std::initializer_list<int> ids) {
    for (const int id : ids) {
        if (id == 0)
            addSeparator();
        else
            addAction(commands.Action(id));
    }
}

void CPaneToolBar::EnableTextLabels(bool enable) {
    setToolButtonStyle(enable ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
}

}  // namespace Orlo::ProjectManager
