#pragma once
// What a user would see wrong in a shown window: text cut off and widgets lying over each other.

#include <QStringList>
#include <QWidget>

namespace Orlo::Testing {

/// One line per fault of the visible widgets inside `top`: a label's, push button's, check box's or radio
/// button's text that its font needs more room for than the widget gives it, and two visible sibling
/// widgets whose rectangles overlap (widgets Qt makes inside its own, named "qt_...", are left to Qt).
QStringList LayoutFaults(const QWidget& top);

}  // namespace Orlo::Testing
