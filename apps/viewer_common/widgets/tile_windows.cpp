/*
 * Splits an area into equal strips, one per window, computing both edges of a strip from the
 * window's index so that neighbours share an edge with no gap or overlap.
 */
#include "apps/viewer_common/widgets/tile_windows.h"

namespace Orlo {

void TileWindows(const std::vector<QMdiSubWindow*>& windows, QSize area, bool sideBySide) {
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* window = windows[static_cast<std::size_t>(i)];
        if (window->isMaximized()) window->showNormal();
        if (sideBySide) {
            // Multiplying before dividing spreads the rounding: a width of 100 for three windows
            // gives edges 0, 33, 66 and 100.
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            window->setGeometry(left, 0, right - left, area.height());
        } else {
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            window->setGeometry(0, top, area.width(), bottom - top);
        }
    }
}

}  // namespace Orlo
