#include "apps/line_viewer/frame/mod_tool_bar.h"

#include <QEvent>

namespace Trevan {

CModToolBar::CModToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
    connect(this, &QToolBar::topLevelChanged, this, [this](bool) { OnWindowPosChanged(); });
}

bool CModToolBar::event(QEvent* event) {
    const bool handled = QToolBar::event(event);
    if (event->type() == QEvent::Move || event->type() == QEvent::Show) OnWindowPosChanged();
    return handled;
}

void CModToolBar::OnWindowPosChanged() {
    if (isFloating()) {
        if (systemMenuRemoved_) return;
        // Marked first: putting the flags back shows the window again, which comes back here.
        systemMenuRemoved_ = true;
        const Qt::WindowFlags flags = windowFlags();
        // Without the customize hint the system would give a tool window its close box back.
        const Qt::WindowFlags without =
            (flags & ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)) | Qt::CustomizeWindowHint;
        if (without != flags) {
            // Changing the flags hides the window; a floating bar stays where it was, shown.
            const bool shown = isVisible();
            setWindowFlags(without);
            if (shown) show();
        }
        return;
    }
    systemMenuRemoved_ = false;
}

}  // namespace Trevan
