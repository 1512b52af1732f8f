#include "apps/line_viewer/frame/my_edit.h"

#include <QKeyEvent>

namespace Trevan {

void CMyEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Taken here, so the dialog never sees it: the focus moves on as Tab moves it.
    event->accept();
    focusNextChild();
}

}  // namespace Trevan
