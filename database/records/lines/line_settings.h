#pragma once
// Drawing styles: the fixed-size style record and its row in the project's or the templates'
// `line_settings` table.

#include <cstdint>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// The marker shapes a style record keeps in `marker_style`.
enum EMarkerShape : int32_t {
    MarkerSquare = 0,
    MarkerCircle = 1,
    MarkerDiamond = 2,
    MarkerDiagonalCross = 3,
    MarkerUprightCross = 4,
    MarkerTriangleUp = 5,
    MarkerTriangleDown = 6,
    MarkerStar = 7,
};

/// One drawing style (line, marker, font); copied and compared as a block. Colours are red in the lowest
/// byte, then green, then blue.
struct SLineSettings {
    int32_t line_style = 0;
    uint32_t line_color = 0;
    int32_t line_weight = 0;
    int32_t line_type = 0;
    int32_t line_draw_type = 0;
    int32_t marker_style = 0;
    uint32_t marker_color = 0;
    uint32_t marker_bgcolor = 0;
    int32_t marker_size = 0;
    int32_t marker_type = 0;
    int32_t marker_draw_type = 0;
    char font_name[128] = {};
    /// Tenths of a point; negative for character height.
    int32_t font_size = 0;
    /// Bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
    int32_t font_style = 0;
    uint32_t font_color = 0;
    uint32_t font_background_color = 0;
};

/// The font description of the programs' font dialogs, laid out as the platform's narrow LOGFONT.
struct LOGFONTA {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};
};

/// A row of `line_settings`, in the project's own table or in the templates' table of the defaults.
class CLineSettings : public CRecord {
public:
    /// An unsaved record (id 0) holding the style.
    CLineSettings(CDatabase& db, const SLineSettings& style);
    /// Reads the row; a missing row leaves an all-zero record with id 0.
    CLineSettings(CDatabase& db, int32_t id, EFromTable table);
    /// Makes sure the row `id` exists, inserting it with the given style when missing. The object's own
    /// style stays all zero; its id is set only when it inserted the row.
    CLineSettings(CDatabase& db, int32_t id, const SLineSettings& style, EFromTable table);
    /// Same database and style, id 0: writing a copy inserts a new row.
    CLineSettings(const CLineSettings& other);
    /// Takes the other's style; the id becomes 0 and the database stays.
    CLineSettings& operator=(const CLineSettings& other);
    ~CLineSettings() override = default;

    const SLineSettings& Get() const { return style_; }
    /// Equal ids and byte-identical styles (the whole font name array included).
    static bool Equals(const CLineSettings& a, const CLineSettings& b);
    bool operator==(const CLineSettings& other) const { return Equals(*this, other); }
    bool operator!=(const CLineSettings& other) const { return !Equals(*this, other); }

    int Write() const override { return Write(FROM_PROJECT); }
    int Write(EFromTable table) const;
    void SetLineSettings(const SLineSettings& style, EFromTable table);
    /// Takes face, size and style from the font; `pixelsPerInch` of the device.
    static void SetFontStyle(SLineSettings& style, const LOGFONTA& font, int pixelsPerInch);
    const SLineSettings& SetFontStyle(const LOGFONTA& font, int pixelsPerInch);
    static void SetLogfont(LOGFONTA& font, const SLineSettings& style, int pixelsPerInch);

protected:
    /// Deletes the row from the table the record was read from or last written to.
    int DeleteRow();

private:
    friend class record_iter<CLineSettings, CDatabase>;
    CLineSettings(CDatabase& db, StmtPtr stmt);
    int Read(StmtPtr stmt) override;
    static StmtPtr Find(CDatabase& db, int32_t id, EFromTable table);
    static StmtPtr FindTemplateSettings(CDatabase& db, int32_t id);
    void BindStyle(const StmtPtr& stmt, const SLineSettings& style) const;

    SLineSettings style_;
    mutable EFromTable table_ = FROM_PROJECT;
};

}  // namespace Orlo::DB
