// Colours and velocities: packing, names cut to their fields, missing rows, NULL columns.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "database/interp/shapes/colour.h"
#include "database/interp/velocity.h"
#include "database/tests/project_fixture.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;

namespace {
/// Opens the statement constructor and the row read to the test.
struct ReadableColour : CColour {
    // Takes a statement that was already stepped, so a test can build a colour from a result of
    // its choice, even one without a row.
    ReadableColour(CDatabase& db, StmtPtr stmt) : CColour(db, std::move(stmt)) {}
};
struct ReadableVelocity : CVelocity {
    using CVelocity::CVelocity;
    using CVelocity::Read;
};
}  // namespace

TEST(Colour, PackingAndItsBytes) {
    // Red is the lowest byte: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(CColour::RGB2Colour(1, 2, 3), 197121u);
    EXPECT_EQ(CColour::Red(197121), 1);
    EXPECT_EQ(CColour::Green(197121), 2);
    EXPECT_EQ(CColour::Blue(197121), 3);
    EXPECT_EQ(CColour::Red(0xFF123456u), 0x56);  // a fourth byte is not part of the colour
    EXPECT_EQ(CColour::Blue(0xFF123456u), 0x12);
}

// The row is inserted with plain SQL, so it holds the full 40 and 45 characters; the cut to 31
// happens when the object reads it.
TEST(Colour, ReadCutsLongNamesAndMissingRowsThrow) {
    TestProject project;
    auto db = project.Open();
    const std::string longMap(40, 'm'), longName(45, 'n');
    auto insert = db->Prepare(
        "INSERT INTO colour (colour_map_name, name, red, green, blue) VALUES (?1, ?2, 10, 20, 30)");
    db->Bind(insert, 1, longMap);
    db->Bind(insert, 2, longName);
    db->Step(insert);
    const int32_t id = db->LastRowId();

    CColour colour(*db, id);
    EXPECT_EQ(std::string(colour.MapName()), longMap.substr(0, 31));
    EXPECT_EQ(std::string(colour.Get().name), longName.substr(0, 31));
    EXPECT_EQ(colour.Value(), CColour::RGB2Colour(10, 20, 30));
    EXPECT_EQ(colour.Green(), 20);
    std::ostringstream shown;
    colour.Show(shown);
    EXPECT_EQ(shown.str(), "Colour map:\t" + longMap.substr(0, 31) + "\nColour:\t" + longName.substr(0, 31) +
                               "\tvalue:\t" + std::to_string(colour.Value()) + "\n");

    try {
        // The id lies far above the row just inserted, so nothing is found. FAIL is reached only
        // if the constructor returns instead of throwing.
        CColour missing(*db, id + 1000);
        FAIL();
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), 101);
        EXPECT_STREQ(e.Source(), "CColour ctor");
        EXPECT_NE(std::string(e.what()).find("No colour with id"), std::string::npos) << e.what();
    }
}

// The id decides what Write does: a colour loaded from a row updates that row, while one with id 0
// inserts a row and takes over its new id. The values are checked by SQL, not through the object.
TEST(Colour, WriteUpdatesItsRowOrInsertsANewOne) {
    TestProject project;
    auto db = project.Open();
    const int32_t id = Count(*db, "SELECT MIN(colour_id) FROM colour WHERE colour_map_name = 'default'");
    CColour colour(*db, id);
    colour.Set(1, 2, 3);
    colour.Write();
    EXPECT_EQ(Rows(*db, "SELECT red, green, blue FROM colour WHERE colour_id = " + std::to_string(id)),
              "1|2|3|\n");

    // A condition that is never true yields no row, so the colour built from this statement starts
    // with id 0.
    auto none = db->Prepare("SELECT * FROM colour WHERE 0");
    db->Step(none);
    ReadableColour fresh(*db, none);
    EXPECT_EQ(fresh.Id(), 0);
    fresh.Set(4, 5, 6);
    fresh.Write();
    ASSERT_GT(fresh.Id(), 0);
    EXPECT_EQ(Rows(*db, "SELECT colour_map_name, name, red, green, blue FROM colour WHERE colour_id = " +
                            std::to_string(fresh.Id())),
              "||4|5|6|\n");
}

// NULL is handled per column: a NULL mpns leaves the number already held, but a NULL description
// replaces "kept" with a null pointer. A column absent from the result also leaves the number
// alone.
TEST(Velocity, NullOrMissingColumnsKeepTheirValues) {
    TestProject project;
    auto db = project.Open();
    db->Exec(
        "INSERT INTO velocity (velocity_id, module, description, mpns) VALUES (100, 'GEO_INTERP', NULL, "
        "NULL)");
    ReadableVelocity velocity(*db, 0);
    EXPECT_EQ(velocity.Id(), 0);
    velocity.SetMPNS(0.125).SetDescription("kept");
    auto row = db->Find("velocity", 100);
    velocity.Read(row);
    EXPECT_EQ(velocity.Id(), 100);
    EXPECT_DOUBLE_EQ(velocity.Get().mpns, 0.125);  // NULL is no velocity, not 0
    EXPECT_STREQ(velocity.Get().module.get(), "GEO_INTERP");
    EXPECT_EQ(velocity.Get().description.get(), nullptr);

    // mpns is left out of this select, so the 0.3 set below must survive the read.
    auto partial = db->Prepare("SELECT velocity_id, module FROM velocity WHERE velocity_id = 100");
    db->Step(partial);
    velocity.SetMPNS(0.3);
    velocity.Read(partial);
    EXPECT_DOUBLE_EQ(velocity.Get().mpns, 0.3);

    // The comparison below is exact, not within a tolerance, so a value that lost digits between
    // the row and the object would fail.
    db->Exec("UPDATE velocity SET mpns = 0.1234567890123456 WHERE velocity_id = 100");
    CVelocity exact(*db, 100);
    EXPECT_EQ(exact.Get().mpns, 0.1234567890123456);  // every digit
    // Unlike a colour, a velocity whose row is missing does not throw; it stays empty with id 0,
    // so callers have to check the id.
    CVelocity missing(*db, 999);
    EXPECT_EQ(missing.Id(), 0);
    EXPECT_EQ(missing.Get().mpns, 0);
}

// Copy construction and assignment both duplicate the texts but treat the id differently: a new
// copy starts at 0, while an assigned object keeps the one it had.
TEST(Velocity, CopiesOwnTheirTexts) {
    TestProject project;
    auto db = project.Open();
    const int32_t id = Count(*db, "SELECT velocity_id FROM velocity WHERE description = 'Concrete'");
    CVelocity concrete(*db, id);
    EXPECT_DOUBLE_EQ(concrete.Get().mpns, 0.1);
    CVelocity copy(concrete);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_STREQ(copy.Get().description.get(), "Concrete");
    // Equal text at different addresses shows that the copy has its own buffer, so changing the
    // source afterwards cannot reach it.
    EXPECT_NE(copy.Get().description.get(), concrete.Get().description.get());
    concrete.SetDescription("Wet concrete");
    EXPECT_STREQ(copy.Get().description.get(), "Concrete");
    CVelocity other(*db, 0);
    other.Id(7);
    other = concrete;
    EXPECT_EQ(other.Id(), 7);  // assignment keeps the row id
    EXPECT_STREQ(other.Get().description.get(), "Wet concrete");
    // The setter returns the object, which allows the chained read, and a null text is stored as
    // null, not as an empty string.
    EXPECT_STREQ(other.SetModule(nullptr).Get().module.get(), nullptr);
}
