/*
 * Builds the bar above a pane with its one button and returns that button's action; the bar itself
 * comes back through the reference, which is overwritten. Its parent, the pane, deletes it.
 */
#include "apps/project_manager/panes/pane_toolbar.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QToolBar>

#include "apps/project_manager/panes/properties_wnd.h"

namespace Orlo::ProjectManager {

QAction* MakePaneToolBar(CPropertiesWnd& pane, QToolBar*& toolBar) {
    toolBar = new QToolBar(&pane);
    toolBar->setObjectName(QStringLiteral("paneToolBar"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setIconSize(QSize(16, 16));
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* expandAll =
        toolBar->addAction(QApplication::style()->standardIcon(QStyle::SP_TitleBarUnshadeButton),
                           QString::fromLatin1(kExpandAllTip));
    expandAll->setStatusTip(QString::fromLatin1(kExpandAllText));
    expandAll->setToolTip(QString::fromLatin1(kExpandAllTip));
    // The pane is also the connection's context, so the lambda's reference to it is not used after
    // the pane is gone.
    QObject::connect(expandAll, &QAction::triggered, &pane, [&pane] { pane.ToggleExpandAll(); });
    return expandAll;
}

}  // namespace Orlo::ProjectManager
