#pragma once
// The suite's own toolbar pictures, for the commands the desktop's icon theme has no image for
// (platform/ui/themed_icons.h holds the commands that take the theme's). Each is an SVG file of
// toolbar_pictures/, drawn as the theme's symbolic icons are: one shape in one colour, strokes of two
// weights on a 16-pixel grid, legible at 16 and 24 pixels and at twice that on a doubled screen. They are
// drawn at the size asked for, in the palette's text colour (the disabled text colour for a disabled
// button), so they follow a dark theme as the symbolic icons do.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace Orlo {

/// The picture `name` of toolbar_pictures/ (without ".svg"); a null icon when the suite has no picture
/// of that name.
QIcon DrawnIcon(const char* name);

/// Whether `icon` is one of the suite's drawn pictures (DrawnIcon), with a picture behind it.
bool IsDrawnIcon(const QIcon& icon);

/// Picture `name` drawn `side` pixels square in `colour` (a tree's item pictures keep the colour of
/// their kind); a transparent pixmap when the suite has no picture of that name.
QPixmap DrawnPixmap(const char* name, int side, const QColor& colour);

/// The resource path of picture `name`: ":/orlo/toolbar/<name>.svg".
QString DrawnIconPath(const char* name);

}  // namespace Orlo
