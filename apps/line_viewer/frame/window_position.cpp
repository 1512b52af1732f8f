#include "apps/line_viewer/frame/window_position.h"

#include <cstdio>

#include "apps/viewer_common/ini_access.h"

namespace Trevan {

std::string WindowPositionText(const QRect& normal, bool maximised) {
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", normal.left(), normal.top(),
                  normal.left() + normal.width(), normal.top() + normal.height(), 0,
                  maximised ? kShowMaximized : kShowNormal);
    return text;
}

void SaveWindowPosition(const std::string& file, Orlo::INIAccess& ini, const QRect& normal, bool maximised,
                        bool minimised) {
    ini.Initialize(file, false);
    if (minimised) return;
    ini.WriteIni("General", "Window Position", WindowPositionText(normal, maximised));
}

}  // namespace Trevan
