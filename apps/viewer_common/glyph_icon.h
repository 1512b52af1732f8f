#pragma once
// The viewers' toolbar buttons: no bitmaps ship with the programs, so each button is a short text on a
// rounded tile in the program's colours.

#include <QColor>
#include <QIcon>

namespace Orlo {

/// `glyph` (one to three characters) in white on a tile of `fill` edged with `edge`, 22 x 21 pixels and
/// drawn at twice that as well for a doubled screen.
QIcon GlyphIcon(const char* glyph, const QColor& edge, const QColor& fill);

}  // namespace Orlo
