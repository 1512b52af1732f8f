// Templates: their styles in the defaults database, reading, writing and the flags.

#include "database/interp/template.h"

#include <gtest/gtest.h>

#include <cstring>

#include "database/tests/project_fixture.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;

namespace {
/// Opens the protected operations that the project database and the interpretations use.
struct OpenTemplate : CTemplate {
    using CTemplate::Compare;
    using CTemplate::CTemplate;
    using CTemplate::DeleteRow;
    using CTemplate::IsAuto;
    using CTemplate::SetAuto;
    using CTemplate::SetTemplate;
};

// Every field but the colour is fixed, so a test can tell the whole stored row from the colour it
// passed.
SLineSettings Style(uint32_t colour) {
    SLineSettings s;
    s.line_color = colour;
    s.line_weight = 3;
    s.marker_size = 7;
    std::strcpy(s.font_name, "DejaVu Sans");
    s.font_size = -100;
    return s;
}
}  // namespace

// One SetTemplate call with a single style fills both the active and the inactive settings. Write
// must store them before the template row, because that row holds their two ids.
TEST(Template, AnUnsavedTemplateWrittenOnceLandsItsStylesInTheDefaultsFile) {
    TestProject project;
    auto db = project.Open();
    // Taken before the write so the later comparison can show that the project's own line_settings
    // table gained nothing.
    const int32_t projectStyles = Count(*db, "SELECT COUNT(*) FROM main.line_settings");
    OpenTemplate mine(*db, 0);
    mine.SetTemplate("Pipes", "Polyline", "Buried pipes");
    mine.SetTemplate(Style(0x00FF00));
    mine.SetVisibility(false, true);
    mine.UserEdit(true);
    mine.Write();
    ASSERT_GT(mine.Id(), 0);
    const int32_t active = mine.Get().active_line_settings->Id();
    const int32_t inactive = mine.Get().inactive_line_settings->Id();
    ASSERT_GT(active, 0);
    ASSERT_GT(inactive, 0);
    EXPECT_NE(active, inactive);  // a row of its own for each

    // Another reader of each file: the styles are in the defaults, the template row in the project.
    const std::string style = "65280|3|7|DejaVu Sans|-100|\n";
    // The IN list matches one row per id, so the style text appearing twice proves that both rows
    // exist and are equal. 0x00FF00 reads back as decimal 65280.
    EXPECT_EQ(RowsInFile(project.defaults,
                         "SELECT line_color, line_weight, marker_size, font_name, font_size "
                         "FROM line_settings WHERE line_settings_id IN (" +
                             std::to_string(active) + ", " + std::to_string(inactive) + ")"),
              style + style);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM main.line_settings"), projectStyles);
    // The shape type is compared inside the query, so the test does not depend on its number: the
    // last column is 1 when the ids match. The flags before it read display 1, report 1, auto_set
    // 0, user_edit 1.
    EXPECT_EQ(
        RowsInFile(project.db,
                   "SELECT name, description, active_line_settings_id, inactive_line_settings_id, "
                   "display, report, auto_set, user_edit, shape_type_id = (SELECT shape_type_id "
                   "FROM shape_type WHERE title = 'Polyline') FROM template WHERE template_id = " +
                       std::to_string(mine.Id())),
        "Pipes|Buried pipes|" + std::to_string(active) + "|" + std::to_string(inactive) + "|1|1|0|1|1|\n");

    // Read back as written.
    CTemplate read(*db, mine.Id());
    EXPECT_STREQ(read.Get().name.get(), "Pipes");
    EXPECT_EQ(read.ShapeType(), CShapeType::Polyline);
    ASSERT_NE(read.LineSettings(), nullptr);
    EXPECT_EQ(read.LineSettings()->line_color, 0x00FF00u);
    EXPECT_EQ(read.Get().inactive_line_settings->Id(), inactive);
    EXPECT_TRUE(read.Get().display && read.Get().report && read.UserEdit());
    EXPECT_FALSE(read.Get().auto_set);
}

TEST(Template, AnInactiveIdOfZeroReadsAsNoneAndWritesZero) {
    TestProject project;
    auto db = project.Open();
    CTemplate point(*db, 1);  // a factory template with an active style only
    ASSERT_EQ(point.Id(), 1);
    EXPECT_NE(point.Get().active_line_settings, nullptr);
    EXPECT_EQ(point.Get().inactive_line_settings, nullptr);
    point.SetName("*Point", nullptr);
    point.Write();
    // Zero in the column and a null pointer in memory stand for the same thing, no inactive style,
    // and the round trip must keep it so.
    EXPECT_EQ(Count(*db, "SELECT inactive_line_settings_id FROM template WHERE template_id = 1"), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template WHERE template_id = 1"), 1);
    EXPECT_STREQ(point.Get().description.get(), "Point target");  // a null description keeps the old

    CTemplate copy(point);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_EQ(copy.Get().inactive_line_settings, nullptr);
    EXPECT_EQ(copy.Get().active_line_settings->Id(), 0);  // a copy's style is a new row when written
    EXPECT_FALSE(copy.Get().display);                     // flags are not copied

    // An id without a row does not throw: the object stays unsaved, with id 0, null pointers and
    // shape type 0.
    CTemplate none(*db, 9999);
    EXPECT_EQ(none.Id(), 0);
    EXPECT_EQ(none.Get().name, nullptr);
    EXPECT_EQ(none.ShapeType(), 0);
    EXPECT_EQ(none.LineSettings(), nullptr);
}

TEST(Template, FlagsNamesAndOrder) {
    TestProject project;
    auto db = project.Open();
    OpenTemplate t(*db, 0);
    // Both arguments flip between the two calls, and both flags flip with them: (true, false)
    // clears display and report, (false, true) sets them.
    t.SetVisibility(true, false);
    EXPECT_FALSE(t.Get().display);
    EXPECT_FALSE(t.Get().report);
    t.SetVisibility(false, true);
    EXPECT_TRUE(t.Get().display);
    EXPECT_TRUE(t.Get().report);
    // SetAuto returns the value it replaces: false on the first call, true on the second.
    EXPECT_FALSE(t.SetAuto(true));
    EXPECT_TRUE(t.IsAuto());
    EXPECT_TRUE(t.SetAuto(false));
    t.SetName("beta", "first");
    t.SetName("Beta", nullptr);
    EXPECT_STREQ(t.Get().description.get(), "first");
    OpenTemplate alpha(*db, 0);
    alpha.SetName("ALPHA", nullptr);
    // Checked in both directions because a sort needs a strict order: when one comes first, the
    // reverse must be false.
    EXPECT_TRUE(OpenTemplate::Compare(alpha, t));
    EXPECT_FALSE(OpenTemplate::Compare(t, alpha));
    // An unknown kind given by name yields 0 without throwing, unlike an unknown id read from a
    // row, which throws.
    t.SetShape("No such kind");
    EXPECT_EQ(t.ShapeType(), 0);
}

TEST(Template, UnknownKindThrowsAndFailedWriteLeavesNothing) {
    TestProject project;
    auto db = project.Open();
    // Points the row at a shape type id that the lookup does not know, so the constructor fails
    // while reading it.
    db->Exec("UPDATE template SET shape_type_id = 999 WHERE template_id = 2");
    try {
        CTemplate broken(*db, 2);
        // Reached only if the constructor did not throw.
        FAIL();
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), 101);
    }

    const int32_t styles = Count(*db, "SELECT COUNT(*) FROM global_defaults.line_settings");
    const int32_t templates = Count(*db, "SELECT COUNT(*) FROM template");
    AllowPlantedTriggers(*db);
    // The trigger refuses only the template row, so the write fails after its styles were
    // inserted.
    db->Exec("CREATE TRIGGER refuse BEFORE INSERT ON template BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    OpenTemplate mine(*db, 0);
    mine.SetTemplate("Mine", "Point", nullptr);
    mine.SetTemplate(Style(255));
    EXPECT_THROW(mine.Write(), CError);
    // The styles written first went with the refused template row.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM global_defaults.line_settings"), styles);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template"), templates);
    // The ids in memory must return to 0 along with the rollback; otherwise the object would refer
    // to rows that no longer exist, and the retry below could not insert them afresh.
    EXPECT_EQ(mine.Id(), 0);
    EXPECT_EQ(mine.Get().active_line_settings->Id(), 0);
    db->Exec("DROP TRIGGER refuse");
    mine.Write();
    // Exactly two more, the active and the inactive style, so the failed attempt left no extra
    // rows.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM global_defaults.line_settings"), styles + 2);

    // Deleting resets the id to 0, which marks the object as unsaved again.
    EXPECT_EQ(mine.DeleteRow(), DB_OK);
    EXPECT_EQ(mine.Id(), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM template"), templates);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM global_defaults.line_settings"), styles + 2);  // styles stay
}
