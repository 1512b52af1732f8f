// The project's settings row and the drawing styles.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "database/core/interp_database.h"
#include "database/records/lines/line_settings.h"
#include "database/records/project_settings.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using Orlo::CError;
using Orlo::Testing::ScratchDir;

namespace {

// Gives each test its own project database and separate defaults database, both inside a scratch
// directory. Member order matters: db is built from dir and log, so both must be declared before
// it, and reverse destruction lets db go while they still exist.
struct DbFixture : testing::Test {
    ScratchDir dir;
    std::ostringstream log;
    CInterpDatabase db{dir / "interp.sdb", dir / "defaults.sqlite", DB_OPEN_READ | DB_OPEN_CREATE, log};

    // Gives back -999 when the query yields no row, so a missing row cannot pass for the 0 or -1
    // that the tests expect as real values.
    int32_t Int(const std::string& sql) {
        auto stmt = db.Prepare(sql);
        db.Step(stmt);
        int32_t v = -999;
        if (db.Status() == DB_ROW) db.GetSingleColumn(stmt, &v);
        return v;
    }
};

/// Opens the protected delete of line settings to the tests.
class DeletableStyle : public CLineSettings {
public:
    using CLineSettings::CLineSettings;
    using CLineSettings::DeleteRow;
};

}  // namespace

using ProjectSettings = DbFixture;
using LineSettings = DbFixture;

TEST_F(ProjectSettings, MissingRowGivesDefaultsAndInserts) {
    // With no row to load, the object keeps id 0, and that makes the later Write insert one and
    // take over its id.
    db.Exec("DELETE FROM settings");
    CDBProject p(db, 1);
    EXPECT_EQ(p.Id(), 0);
    EXPECT_EQ(p.DisplayUnits().Value(), 1);
    EXPECT_EQ(p.LastUsedColour(), 0);
    EXPECT_EQ(p.UTMZone()->first, -1);
    EXPECT_EQ(p.UTMZone()->second, ' ');
    p.Write();
    EXPECT_NE(p.Id(), 0);
    EXPECT_EQ(Int("SELECT utm_zone_num FROM settings"), -1);
    // The zone letter is stored as its character code, so the default ' ' becomes 32.
    EXPECT_EQ(Int("SELECT utm_zone_char FROM settings"), 32);
    // Id 0 is refused outright, unlike id 1 above, whose missing row just gives defaults.
    EXPECT_THROW(CDBProject(db, 0), CError);
}

TEST_F(ProjectSettings, RoundTripKeepsEachTextInItsColumn) {
    CDBProject p(db, 1);
    // The three texts all differ, so two swapped columns in the read or the write would show up
    // below.
    p.ColourMapName("Dark");
    p.UnitString("ft");
    p.Name("Bridge deck");
    p.DisplayUnits(Orlo::UNIT_TYPE::FOOT);
    p.LastUsedColour(4);
    p.UTMZone(33, 'U');
    p.North(0.5);
    p.CoordinateSystem("WGS 84");
    p.Write();
    CDBProject q(db, 1);
    EXPECT_EQ(q.ColourMapName(), "Dark");
    EXPECT_EQ(q.UnitString(), "ft");
    EXPECT_EQ(q.Name(), "Bridge deck");
    EXPECT_EQ(q.DisplayUnits().Value(), 5);
    EXPECT_EQ(q.LastUsedColour(), 4);
    EXPECT_EQ(*q.UTMZone(), std::make_pair(33, 'U'));
    EXPECT_FALSE(q.North());  // memory only
    EXPECT_FALSE(q.CoordinateSystem());

    // A stored zone number of 0 reads as -1, the same as the default, and NULL texts read as empty
    // strings.
    db.Exec("UPDATE settings SET utm_zone_num = 0, colour_map_name = NULL, name = NULL");
    CDBProject r(db, 1);
    EXPECT_EQ(r.UTMZone()->first, -1);
    EXPECT_EQ(r.ColourMapName(), "");
    EXPECT_EQ(r.Name(), "");
}

TEST_F(ProjectSettings, SharedZoneAndFreshTexts) {
    CDBProject p(db, 1);
    auto zone = p.UTMZone();
    CDBProject copy(p);
    // The setter changes the pair in place, so the pointer fetched earlier and the copied object
    // both see 17. Names behave differently: setting one on a copy leaves the source alone.
    p.UTMZone(17, 'T');
    EXPECT_EQ(zone->first, 17);
    EXPECT_EQ(copy.UTMZone()->first, 17);
    p.Name("before");
    CDBProject copy2(p);
    copy2.Name("after");
    EXPECT_EQ(p.Name(), "before");
}

TEST_F(LineSettings, ReadDefaultsAndWriteToEitherTable) {
    db.Exec(
        "INSERT INTO line_settings (line_settings_id, font_name, font_size, line_color) VALUES (7, NULL, 0, "
        "-1)");
    CLineSettings read(db, 7, FROM_PROJECT);
    EXPECT_STREQ(read.Get().font_name, "Arial");
    EXPECT_EQ(read.Get().font_size, -90);
    // The column holds a signed -1; its 32 bits read as unsigned give 0xFFFFFFFF.
    EXPECT_EQ(read.Get().line_color, 0xFFFFFFFFu);

    SLineSettings style;
    std::strcpy(style.font_name, "DejaVu Sans");
    style.line_color = 0x00FF8040;
    CLineSettings templ(db, style);
    templ.Write(FROM_TEMPLATES);
    const int32_t id = templ.Id();
    EXPECT_EQ(Int("SELECT line_color FROM global_defaults.line_settings WHERE line_settings_id = " +
                  std::to_string(id)),
              0x00FF8040);
    templ.Write(FROM_TEMPLATES);
    EXPECT_EQ(templ.Id(), id);  // updated, not inserted again

    // A copy takes the style but not the id, so writing it adds a new row instead of overwriting
    // the template.
    CLineSettings copy(templ);
    EXPECT_EQ(copy.Id(), 0);
    copy.Write();
    EXPECT_NE(copy.Id(), 0);
    EXPECT_EQ(CLineSettings(db, 12345, FROM_PROJECT).Id(), 0);  // missing row: all zero
}

TEST_F(LineSettings, EnsureRowAndDeleteFromItsOwnTable) {
    SLineSettings style;
    style.marker_size = 9;
    const int32_t projectRows = Int("SELECT COUNT(*) FROM line_settings");
    // This constructor inserts the style only if the id is free in the chosen table. Since 15 is
    // taken, the object is left with id 0.
    CLineSettings exists(db, 15, style, FROM_TEMPLATES);  // the defaults have 15
    EXPECT_EQ(exists.Id(), 0);
    DeletableStyle made(db, 500, style, FROM_TEMPLATES);
    EXPECT_EQ(made.Id(), 500);
    // Only the row receives the style: the object takes the id, but its own marker_size stays 0
    // while the table holds 9.
    EXPECT_EQ(made.Get().marker_size, 0);
    EXPECT_EQ(Int("SELECT marker_size FROM global_defaults.line_settings WHERE line_settings_id = 500"), 9);

    // A project style with the same id must survive deleting the template's row.
    db.Exec("INSERT INTO line_settings (line_settings_id) VALUES (500)");
    DeletableStyle templ(db, 500, FROM_TEMPLATES);
    // DeleteRow is given no table, so it relies on the one the object was constructed with.
    templ.DeleteRow();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM global_defaults.line_settings WHERE line_settings_id = 500"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM line_settings"), projectRows + 1);
}

TEST_F(LineSettings, EqualityOverTheWholeRecord) {
    SLineSettings s;
    std::strcpy(s.font_name, "Arial");
    SLineSettings t = s;
    // "Arial" ends at index 5, so both names are the same C string, yet the records differ:
    // leftover bytes in the name buffer count in a comparison.
    t.font_name[20] = 'x';  // behind the terminator
    EXPECT_TRUE(CLineSettings(db, s) == CLineSettings(db, s));
    EXPECT_FALSE(CLineSettings(db, s) == CLineSettings(db, t));
}

TEST(LineSettingsFont, LogfontConversion) {
    SLineSettings s;
    LOGFONTA font;
    std::strcpy(font.lfFaceName, "Serif");
    font.lfHeight = -12;
    font.lfWeight = 600;
    CLineSettings::SetFontStyle(s, font, 96);
    // 12 pixels at 96 dpi are 12 * 72 / 96 = 9 points, kept as tenths with the sign: -90.
    EXPECT_EQ(s.font_size, -90);
    EXPECT_EQ(s.font_style, 0);
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    CLineSettings::SetFontStyle(s, font, 96);
    // Bold is 1, italic 2 and underline 4, together 7. Weight 600 above did not count as bold, 700
    // does.
    EXPECT_EQ(s.font_style, 7);
    LOGFONTA back;
    CLineSettings::SetLogfont(back, s, 96);
    EXPECT_EQ(back.lfHeight, -12);
    EXPECT_EQ(back.lfWeight, 700);
    // The flags come back as their masked bits, 2 and 4, not as 1, so test them for non-zero.
    EXPECT_EQ(back.lfItalic, 2);
    EXPECT_EQ(back.lfUnderline, 4);
    EXPECT_STREQ(back.lfFaceName, "Serif");
}
