#pragma once
// The check the three programs' window tests share: every button of the given toolbars shows a picture,
// the icon theme's where it has the command's, else one of the suite's drawn ones; none is a bare text
// or a letter tile, and each keeps its tip.

#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QList>
#include <QToolBar>
#include <QToolButton>
#include <string>

#include "apps/viewer_common/paint/drawn_icon.h"

namespace Orlo::Testing {

/// Checks every button of `bars` (a list or a label in a command's place is no button) and returns how
/// many buttons it checked.
inline int CheckToolbarPictures(const QList<QToolBar*>& bars) {
    int buttons = 0;
    for (QToolBar* bar : bars)
        for (QAction* placed : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(placed));
            if (!button) continue;
            ++buttons;
            const QAction* action = button->defaultAction();
            const QIcon icon = button->icon();
            SCOPED_TRACE(action ? action->toolTip().toStdString() + " (" +
                                      action->data().toString().toStdString() + ")"
                                : button->objectName().toStdString());
            EXPECT_FALSE(action && action->toolTip().isEmpty()) << "the button keeps its tip";
            EXPECT_TRUE(Orlo::IsDrawnIcon(icon) ||
                        (!icon.name().isEmpty() && QIcon::hasThemeIcon(icon.name())))
                << "icon " << icon.name().toStdString();
        }
    return buttons;
}

}  // namespace Orlo::Testing
