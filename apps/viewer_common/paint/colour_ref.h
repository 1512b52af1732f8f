#pragma once
// Colours as the settings files and the project database store them.

#include <QColor>
#include <cstdint>

namespace Orlo {

/// The opaque colour of a stored value: red + green x 256 + blue x 65536.
inline QColor ColourFromRef(uint32_t ref) {
    return QColor(static_cast<int>(ref & 0xFFu), static_cast<int>((ref >> 8) & 0xFFu),
                  static_cast<int>((ref >> 16) & 0xFFu));
}

/// The stored value of a colour (its alpha is not stored).
inline uint32_t RefFromColour(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

}  // namespace Orlo
