#pragma once
// The description of a font as the programs store it: the fields of the Windows font structure, in its
// order, which the settings file's "Font" line and the 60-byte font file both keep.

#include <cstdint>
#include <string>

class QFont;

namespace Orlo {

/// A font description; the face name holds at most `kFaceNameChars` characters.
struct SLogFont {
    static constexpr std::size_t kFaceNameChars = 31;

    int32_t height = 0;  ///< negative: the character height in pixels; positive: the cell height
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;  ///< 100..900, 400 normal, 700 bold; 0 the default weight
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName;

    bool operator==(const SLogFont&) const = default;
};

/// The name the programs' code uses for the description.
using LOGFONT = SLogFont;

/// 8-point Arial, the programs' default font: "-11,0,0,0,400,0,0,0,0,3,2,1,34,Arial".
SLogFont DefaultLogFont();
/// The face name cut to `SLogFont::kFaceNameChars` characters (never inside a UTF-8 sequence).
std::string CutFaceName(std::string face);

/// The Qt font a description stands for.
QFont FontFromLogFont(const SLogFont& description);
/// The description of a Qt font (height as the negative pixel height).
SLogFont LogFontFromFont(const QFont& font);

}  // namespace Orlo
