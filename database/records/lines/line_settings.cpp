/*
 * Loads, saves and deletes the drawing style of lines, markers and fonts, and converts its font
 * part to and from LOGFONTA. A style lives either in the project's line_settings table or in the
 * one of global_defaults, and the EFromTable argument picks which. The object remembers the table
 * of its last successful load or its last write in table_, and DeleteRow relies on that. Read and
 * BindStyle are the two directions of the same mapping between columns and SLineSettings, so a new
 * field has to be added to both and to the SQL texts.
 */
#include "database/records/lines/line_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Orlo::DB {

namespace {

// The text ends just before the first value, so that the caller can put either ?1 or NULL there: a
// chosen id or one the database assigns.
const char* const kColumns =
    " (line_settings_id, line_style, line_color, line_weight, line_type, line_draw_type, marker_style, "
    "marker_color, marker_bgcolor, marker_size, marker_type, marker_draw_type, font_name, font_size, "
    "font_color, "
    "font_background_color, font_style) VALUES (";
const char* const kValues = ", ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17);";
// Uses the same parameter numbers 2 to 17 as the insert, because BindStyle serves both.
const char* const kSet =
    " SET line_style = ?2, line_color = ?3, line_weight = ?4, line_type = ?5, line_draw_type = ?6, "
    "marker_style = "
    "?7, marker_color = ?8, marker_bgcolor = ?9, marker_size = ?10, marker_type = ?11, marker_draw_type = "
    "?12, "
    "font_name = ?13, font_size = ?14, font_color = ?15, font_background_color = ?16, font_style = ?17 WHERE "
    "line_settings_id = ?1;";

std::string TableName(EFromTable table) {
    return table == FROM_PROJECT ? "line_settings" : "global_defaults.line_settings";
}

/// a × b ÷ c rounded half away from zero, as the platform's MulDiv.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    // A zero divisor, such as a resolution of 0 pixels per inch, gives -1 instead of a division by
    // zero.
    if (c == 0) return -1;
    return static_cast<int32_t>(std::llround(static_cast<double>(static_cast<int64_t>(a) * b) / c));
}

}  // namespace

CLineSettings::CLineSettings(CDatabase& db, const SLineSettings& style) : CRecord(db), style_(style) {}

CLineSettings::CLineSettings(CDatabase& db, int32_t id, EFromTable table) : CRecord(db) {
    auto stmt = Find(db, id, table);
    if (db.Status() == DB_ROW) {
        Read(stmt);
        table_ = table;
    }
}

// Creates the row under a given id. If that id exists already, its row is neither overwritten nor
// read into this object. The id is taken over only once the insert has finished, so after a
// failure the object does not claim a row.
CLineSettings::CLineSettings(CDatabase& db, int32_t id, const SLineSettings& style, EFromTable table)
    : CRecord(db) {
    Find(db, id, table);
    if (db.Status() == DB_ROW) return;
    auto stmt = db.Prepare("INSERT INTO " + TableName(table) + kColumns + "?1" + kValues);
    db.Bind(stmt, 1, id);
    BindStyle(stmt, style);
    if (db.Step(stmt) == DB_DONE) {
        id_ = id;
        table_ = table;
    }
}

CLineSettings::CLineSettings(CDatabase& db, StmtPtr stmt) : CRecord(db) {
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CLineSettings::CLineSettings(const CLineSettings& other) : CRecord(other), style_(other.style_) {
    // A copy takes the style but not the row: with id 0 its first Write inserts a new row instead
    // of overwriting the one of the original.
    id_ = 0;
}

CLineSettings& CLineSettings::operator=(const CLineSettings& other) {
    style_ = other.style_;
    // The assigned style no longer belongs to the row held before, so the next Write inserts.
    id_ = 0;
    return *this;
}

// Compares the id and then the raw bytes of the style, including those of font_name after its
// terminator.
bool CLineSettings::Equals(const CLineSettings& a, const CLineSettings& b) {
    return a.id_ == b.id_ && std::memcmp(&a.style_, &b.style_, sizeof(SLineSettings)) == 0;
}

StmtPtr CLineSettings::Find(CDatabase& db, int32_t id, EFromTable table) {
    return table == FROM_PROJECT ? db.Find("line_settings", id) : FindTemplateSettings(db, id);
}

StmtPtr CLineSettings::FindTemplateSettings(CDatabase& db, int32_t id) {
    auto stmt = db.Prepare("SELECT * FROM global_defaults.line_settings WHERE line_settings_id = " +
                           std::to_string(id));
    db.Step(stmt);
    return stmt;
}

int CLineSettings::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    SLineSettings s;
    int32_t value = 0;
    db.GetColumn(stmt, &value, "line_settings_id");
    id_ = value;
    // Colours are unsigned in the style but signed in the database. The casts here and in
    // BindStyle keep the 32 bits: 0xFF000000 is stored as -16777216 and comes back unchanged.
    auto colour = [&](uint32_t& field, const char* column) {
        int32_t v = 0;
        db.GetColumn(stmt, &v, column);
        field = static_cast<uint32_t>(v);
    };
    db.GetColumn(stmt, &s.line_style, "line_style");
    colour(s.line_color, "line_color");
    db.GetColumn(stmt, &s.line_weight, "line_weight");
    db.GetColumn(stmt, &s.line_type, "line_type");
    db.GetColumn(stmt, &s.line_draw_type, "line_draw_type");
    db.GetColumn(stmt, &s.marker_style, "marker_style");
    colour(s.marker_color, "marker_color");
    colour(s.marker_bgcolor, "marker_bgcolor");
    db.GetColumn(stmt, &s.marker_size, "marker_size");
    db.GetColumn(stmt, &s.marker_type, "marker_type");
    db.GetColumn(stmt, &s.marker_draw_type, "marker_draw_type");
    const char* font = nullptr;
    db.GetColumn(stmt, &font, "font_name");
    // A null font name falls back to Arial, and below a size of 0 becomes -90, which SetLogfont
    // turns into a height of -12 at 96 pixels per inch.
    std::strncpy(s.font_name, font ? font : "Arial", sizeof s.font_name - 1);
    db.GetColumn(stmt, &s.font_size, "font_size");
    if (s.font_size == 0) s.font_size = -90;
    colour(s.font_color, "font_color");
    colour(s.font_background_color, "font_background_color");
    db.GetColumn(stmt, &s.font_style, "font_style");
    // The style is replaced in one step, after all columns have been read.
    style_ = s;
    return db.Status();
}

void CLineSettings::BindStyle(const StmtPtr& stmt, const SLineSettings& s) const {
    CDatabase& db = DB();
    const int32_t values[] = {s.line_style,
                              static_cast<int32_t>(s.line_color),
                              s.line_weight,
                              s.line_type,
                              s.line_draw_type,
                              s.marker_style,
                              static_cast<int32_t>(s.marker_color),
                              static_cast<int32_t>(s.marker_bgcolor),
                              s.marker_size,
                              s.marker_type,
                              s.marker_draw_type};
    // The order of the array is the order of the columns: index 0, line_style, goes to parameter 2
    // and index 10, marker_draw_type, to 12. Moving an entry would store it in another column.
    for (int i = 0; i < 11; ++i) db.Bind(stmt, i + 2, values[i]);
    // The array may lack its terminator when filled by hand; never read past it.
    db.Bind(stmt, 13, std::string(s.font_name, strnlen(s.font_name, sizeof s.font_name)));
    db.Bind(stmt, 14, s.font_size);
    db.Bind(stmt, 15, static_cast<int32_t>(s.font_color));
    db.Bind(stmt, 16, static_cast<int32_t>(s.font_background_color));
    db.Bind(stmt, 17, s.font_style);
}

int CLineSettings::Write(EFromTable table) const {
    CDatabase& db = DB();
    StmtPtr stmt;
    if (id_ != 0) {
        stmt = db.Prepare("UPDATE " + TableName(table) + kSet);
        db.Bind(stmt, 1, id_);
    } else {
        stmt = db.Prepare("INSERT INTO " + TableName(table) + kColumns + "NULL" + kValues);
    }
    BindStyle(stmt, style_);
    const int status = StepWrite(stmt);
    // Noted whatever the status is, since DeleteRow takes its table from here.
    table_ = table;
    return status;
}

void CLineSettings::SetLineSettings(const SLineSettings& style, EFromTable table) {
    style_ = style;
    Write(table);
}

int CLineSettings::DeleteRow() {
    // A template's style lives in the defaults database; deleting it from the project's table would
    // remove an unrelated style with the same id.
    if (id_ != 0) {
        DB().Exec("DELETE FROM " + TableName(table_) + " WHERE line_settings_id = " + std::to_string(id_));
    }
    // The object keeps its style, and a later Write inserts it as a new row.
    id_ = 0;
    return DB().Status();
}

void CLineSettings::SetFontStyle(SLineSettings& style, const LOGFONTA& font, int pixelsPerInch) {
    // The copy below writes no terminator, so the zeros end the name. They also remove the rest of
    // a longer earlier name, which Equals would count as a difference.
    std::memset(style.font_name, 0, sizeof style.font_name);
    std::strncpy(style.font_name, font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
    // The size is independent of the resolution: a height of -12 at 96 pixels per inch gives -12 ×
    // 720 / 96 = -90, and SetLogfont does the reverse.
    style.font_size = MulDiv(font.lfHeight, 720, pixelsPerInch);
    style.font_style = 0;
    // Only a weight of exactly 700 counts as bold; other weights are not kept and come back from
    // SetLogfont as 400. The bits add up, so bold and underlined gives 1 + 4 = 5.
    if (font.lfWeight == 700) style.font_style |= 1;
    if (font.lfItalic) style.font_style |= 2;
    if (font.lfStrikeOut) style.font_style |= 8;
    if (font.lfUnderline) style.font_style |= 4;
}

const SLineSettings& CLineSettings::SetFontStyle(const LOGFONTA& font, int pixelsPerInch) {
    SetFontStyle(style_, font, pixelsPerInch);
    return style_;
}

void CLineSettings::SetLogfont(LOGFONTA& font, const SLineSettings& style, int pixelsPerInch) {
    font = LOGFONTA{};
    // The face name holds 31 characters and the terminator; longer names are cut.
    const size_t length =
        std::min(strnlen(style.font_name, sizeof style.font_name), sizeof font.lfFaceName - 1);
    std::memcpy(font.lfFaceName, style.font_name, length);
    // Rounding can move the height: -90 at 100 pixels per inch is -12.5 and becomes -13.
    font.lfHeight = MulDiv(style.font_size, pixelsPerInch, 720);
    font.lfWeight = (style.font_style & 1) ? 700 : 400;
    // The flags receive the masked bit itself, 2, 8 or 4, not 1, so test them for nonzero, as
    // SetFontStyle does.
    font.lfItalic = static_cast<uint8_t>(style.font_style & 2);
    font.lfStrikeOut = static_cast<uint8_t>(style.font_style & 8);
    font.lfUnderline = static_cast<uint8_t>(style.font_style & 4);
}

}  // namespace Orlo::DB
