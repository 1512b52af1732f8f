#pragma once
// The program's display font, which the views and their scales and legends draw their texts with. The
// font itself is kept in the program's settings file by the settings access; this object holds the font
// and can also keep its description in a 60-byte font file. The font dialog that chooses one is
// apps/viewer_common/widgets/font_dialog.h.

#include <QFont>
#include <filesystem>
#include <optional>

#include "apps/viewer_common/paint/log_font.h"

namespace Orlo {

/// The program font: empty until a font is created from a description.
class CPrgFont {
public:
    CPrgFont() = default;

    /// Replaces the font by one made from the description; false (the font kept) when the description
    /// names no face.
    bool CreateFromLogFont(const SLogFont& description);
    /// direction < 0: saves the description to `file` (exactly 60 bytes, replaced atomically); false when
    /// there is no font or the file cannot be written. Otherwise loads the file and creates the font from
    /// it: true only when the file holds exactly 60 bytes and the font was created.
    bool LoadOrSave(int direction, const std::filesystem::path& file);

    /// The system's general font; false when no GUI application runs to ask.
    static bool GetSystemFontDescription(SLogFont& description);

    bool IsCreated() const { return description_.has_value(); }
    /// The font (Qt's default font before one was created).
    const QFont& Font() const { return font_; }
    /// The description the font was made from, when there is one.
    const std::optional<SLogFont>& Description() const { return description_; }

    /// The font file's bytes of a description, and back (nothing unless exactly 60 bytes).
    static std::string EncodeFontFile(const SLogFont& description);
    static std::optional<SLogFont> DecodeFontFile(std::string_view bytes);

private:
    QFont font_;
    std::optional<SLogFont> description_;
};

}  // namespace Orlo
