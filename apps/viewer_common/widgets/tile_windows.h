#pragma once
// The viewers' Tile Horizontally and Tile Vertically, as the desktop tiles a program's windows: one
// above the other, each as wide as the area, or side by side, each as high as it.

#include <QMdiSubWindow>
#include <QSize>
#include <vector>

namespace Orlo {

/// Lays `windows` out over an area of `area` in that order, one above the other or (`sideBySide`) side
/// by side; each takes its share and the last what rounding left. A maximised window is shown normal.
void TileWindows(const std::vector<QMdiSubWindow*>& windows, QSize area, bool sideBySide);

}  // namespace Orlo
