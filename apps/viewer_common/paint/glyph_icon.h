#pragma once
// The viewers' toolbar buttons: a command with a standard image takes the desktop theme's
// (platform/ui/themed_icons.h, which holds each viewer's table); the others show a short text on a rounded
// tile in the program's colours, as no bitmaps ship with the programs.

#include <QColor>
#include <QIcon>

namespace Orlo {

/// `glyph` (one to three characters) in white on a tile of `fill` edged with `edge`, 22 x 21 pixels and
/// drawn at twice that as well for a doubled screen.
QIcon GlyphIcon(const char* glyph, const QColor& edge, const QColor& fill);

}  // namespace Orlo
