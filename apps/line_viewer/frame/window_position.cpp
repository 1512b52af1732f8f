/*
 * Turns a window's placement into one line of settings text and back, and moves a rectangle that
 * is out of reach onto a screen. Saving formats the text and writes it; reading hands the stored
 * text to the parser, which gives nothing for a value it cannot use. The screen check works on
 * plain rectangles and touches no settings.
 */
#include "apps/line_viewer/frame/window_position.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "apps/viewer_common/paint/ini_access.h"

namespace Trevan {

// An 800 by 600 window at 100,50, maximised, gives "100,50,900,650,0,3".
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
    // A minimised window leaves the stored value as it was, though `ini` already points at `file`.
    if (minimised) return;
    ini.WriteIni("General", "Window Position", WindowPositionText(normal, maximised));
}

std::optional<SWindowPlacement> ParseWindowPosition(const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(',');
    if (parts.size() != 6) return std::nullopt;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && numbers[3] == 0) return std::nullopt;
    SWindowPlacement placement;
    // The right and bottom edges lie outside the rectangle.
    placement.normal = QRect(QPoint(numbers[0], numbers[1]), QPoint(numbers[2] - 1, numbers[3] - 1));
    // Left 100 with right 100 would be 0 wide, so it is refused.
    if (!placement.normal.isValid()) return std::nullopt;
    placement.maximised = numbers[5] == kShowMaximized;
    return placement;
}

std::optional<SWindowPlacement> ReadWindowPosition(const std::string& file, Orlo::INIAccess& ini) {
    ini.Initialize(file, false);
    // The default has five numbers, so it fails the parser's count of six and yields no placement.
    return ParseWindowPosition(ini.ReadIni("General", "Window Position", "0,0,0,0,0"));
}

QRect PlaceOnScreens(const QRect& rect, const std::vector<QRect>& screens) {
    if (screens.empty()) return rect;
    // A window is within reach when a strip of its top (its title) shows on a screen.
    constexpr int kHold = 24;
    const QRect top(rect.left(), rect.top(), rect.width(), std::min(rect.height(), kHold));
    for (const QRect& screen : screens) {
        const QRect shown = screen.intersected(top);
        if (shown.width() >= std::min(kHold, rect.width()) && shown.height() >= std::min(kHold, top.height()))
            return rect;
    }
    const QRect* nearest = &screens.front();
    long long best = std::numeric_limits<long long>::max();
    for (const QRect& screen : screens) {
        // The gap along each axis, 0 where the spans overlap; on a tie the earlier screen stays.
        const long long dx = std::max({0, screen.left() - rect.right(), rect.left() - screen.right()});
        const long long dy = std::max({0, screen.top() - rect.bottom(), rect.top() - screen.bottom()});
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = &screen;
        }
    }
    QRect placed(rect.topLeft(), rect.size().boundedTo(nearest->size()));
    // Cutting the size first keeps each clamp's lower bound at or below its upper. On a screen
    // 1920 wide from 0, an 800 wide window at 1900 shows only 20 pixels and moves to 1120.
    placed.moveLeft(std::clamp(placed.left(), nearest->left(), nearest->right() + 1 - placed.width()));
    placed.moveTop(std::clamp(placed.top(), nearest->top(), nearest->bottom() + 1 - placed.height()));
    return placed;
}

}  // namespace Trevan
