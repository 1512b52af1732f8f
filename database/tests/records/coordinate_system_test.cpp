// Coordinate systems: the shared system object, the project system, relationship rows with their four
// points, global systems found by name, and image files with their placement.

#include "database/records/coordinate_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "database/records/image_file.h"
#include "database/tests/project_fixture.h"
#include "testing/scratch_dir.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::S2DPoint;
using Orlo::UNIT_TYPE;
using Orlo::Transform::SCoordinateRelationship;

namespace {
const Orlo::Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;
const Orlo::Enum<UNIT_TYPE> kFt = UNIT_TYPE::FOOT;
const auto kTwoPoint = Orlo::ICoordinateRelationship::eDestinationOrientation;
const auto kOnePair = Orlo::ICoordinateRelationship::eSecondaryDestination;

// The offset changes two numbers: the x of the primary source and the y of the primary
// destination. Offset 1 gives (2, 2) and (3, 5) in place of (1, 2) and (3, 4), so tests can tell
// which version was stored last.
SCoordinateRelationship Relationship(double offset) {
    return SCoordinateRelationship({1 + offset, 2}, {3, 4 + offset}, {5, 6}, {7.5, 8.25}, 0.5, kTwoPoint);
}

/// What the sqlite3 shell prints for a query on the file (another reader of the file).
std::string Shell(const std::filesystem::path& file, const std::string& sql) {
    // Error output is merged into the result, so a failed query appears in the comparison text
    // instead of vanishing.
    return Orlo::Testing::RunCommand("sqlite3 '" + file.string() + "' \"" + sql + "\" 2>&1");
}

// The shell's "command -v" exits with 0 when the program is found on the path. Its output is
// discarded because the exit status is the whole answer.
bool HaveShell() {
    return std::system("command -v sqlite3 > /dev/null 2>&1") == 0;
}
}  // namespace

// --- the coordinate-system object ---

TEST(CoordinateSystem, DefaultsAxisNamesAndUnitSuffixes) {
    ICoordinateSystem cs;
    EXPECT_EQ(cs.Name(), "");
    EXPECT_EQ(cs.Type(), TRANSFORM_UNASSIGNED);
    EXPECT_FALSE(cs.TransformDefined());
    // Unit 0 asks for the values as stored, without conversion. The default maps (0, 0) and (10,
    // 10) to themselves and is of the one-pair kind.
    const SCoordinateSystem t = cs.GetTransformation(0);
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(t),
              SCoordinateRelationship({0, 0}, {0, 0}, {10, 10}, {10, 10}, 0, kOnePair));
    Orlo::SDRect rect{1, 2, 3, 4};
    // A plain system has no bounds: the call returns false and must leave the caller's rectangle
    // as it was, which the next check samples through x1.
    EXPECT_FALSE(cs.GetBoundingRect(rect));
    EXPECT_EQ(rect.x1, 1);

    struct Case {
        // display is the unit set on the system and asked is the unit passed in the call, where 0
        // means none.
        int32_t display;
        ETransformType type;
        int32_t asked;
        const char* x;
    } cases[] = {
        {0, TRANSFORM_UNASSIGNED, 0, "X"},       // no units: the bare text
        {1, TRANSFORM_UNASSIGNED, 0, "X (m)"},   // display units
        {1, TRANSFORM_UNASSIGNED, 5, "X (ft)"},  // units asked win
        {1, TRANSFORM_GPS, 5, "X"},              // the GPS system never adds units
        {kCustomUnit, TRANSFORM_UNASSIGNED, 0, "X (chain)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        ICoordinateSystem s;
        s.DisplayUnits(c.display);
        s.Type(c.type);
        // Set in each case, yet visible in the last one alone: the text is used when the unit is
        // the custom one and ignored for metres and feet.
        s.Stored().unit_string = "chain";
        // The first argument switches the suffix on. With false the bare name comes back whatever
        // units are set or asked for.
        EXPECT_EQ(s.XAxisName(true, c.asked), c.x);
        EXPECT_EQ(s.XAxisName(false, c.asked), "X");
    }
    EXPECT_EQ(cs.UnitSuffix(0), "");
    cs.DisplayUnits(kCustomUnit);  // the custom unit without its text shows nothing
    EXPECT_EQ(cs.UnitSuffix(0), "");
}

TEST(CoordinateSystem, TransformationInOtherUnitsAndCopies) {
    ICoordinateSystem cs("Site", "E", "N", TRANSFORM_COLLECTION);
    cs.SetTransformation(Relationship(0), kM);
    EXPECT_TRUE(cs.TransformDefined());
    EXPECT_EQ(cs.StorageUnits().Value(), 1);
    // The system is stored in metres, so asking for metres and asking for no unit give the same
    // result.
    EXPECT_EQ(cs.GetTransformation(0), cs.GetTransformation(kM));
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(cs.GetTransformation(kM)), Relationship(0));

    // In feet every point coordinate is divided by 0.3048; the angle and kind stay.
    const SCoordinateSystem feet = cs.GetTransformation(kFt);
    // Feet have the value 5 and metres the value 1. The result names its new unit, so the
    // converted numbers cannot be mistaken for stored ones.
    EXPECT_EQ(feet.storage_units.Value(), 5);
    // A primary source x of 1 m becomes about 3.281 ft, and a secondary destination x of 7.5 m
    // about 24.606 ft. One coordinate of each of the four points is checked, so a point left out
    // of the conversion would be noticed.
    EXPECT_DOUBLE_EQ(feet.primary_source.x, 1 / 0.3048);
    EXPECT_DOUBLE_EQ(feet.primary_destination.y, 4 / 0.3048);
    EXPECT_DOUBLE_EQ(feet.secondary_source.y, 6 / 0.3048);
    EXPECT_DOUBLE_EQ(feet.secondary_destination.x, 7.5 / 0.3048);
    EXPECT_EQ(feet.destination_orientation_angle, 0.5);
    EXPECT_EQ(feet.derived_parameter, kTwoPoint);
    EXPECT_EQ(*feet.name, "Site");

    // Copies own their texts; the whole-value form replaces the texts too.
    ICoordinateSystem copy(cs);
    copy.Name(std::string("Other"));
    EXPECT_EQ(cs.Name(), "Site");
    SCoordinateSystem value = cs.GetTransformation(0);
    value.x_axis_name = "Across";
    // This form takes no separate unit and copies the whole value. The name therefore goes from
    // "Other" back to "Site", and the changed axis name arrives with it.
    copy.SetTransformation(value);
    EXPECT_EQ(copy.Name(), "Site");
    EXPECT_EQ(copy.XAxisName(false, 0), "Across");
    // Assigning an object to itself must not release its own texts before they have been copied.
    copy = copy;
    EXPECT_EQ(copy.XAxisName(false, 0), "Across");
}

TEST(CoordinateSystem, DumpAndProjectSystem) {
    ICoordinateSystem cs("Site", "X", "Y", TRANSFORM_COLLECTION);
    std::ostringstream undefined;
    undefined << cs;
    // Both unit texts are empty because no units have been set; type 2 is the collection type.
    EXPECT_EQ(undefined.str(),
              "ICoordinateSystem: 'Site' Type=2\n   X&Y Axis 'X' & 'Y'\n   Disp Units '' Storage Units ''\n"
              "   Transform defined N\n");
    cs.SetTransformation(Relationship(0), kM);
    std::ostringstream defined;
    defined << cs;
    // Checks that the relationship block follows directly after the flag, without pinning how its
    // numbers are printed.
    EXPECT_NE(defined.str().find("   Transform defined Y\nSCoordinateRelationship:\n"), std::string::npos);

    CProjectCoordinateSystem project;
    EXPECT_EQ(project.Name(), "Project Coordinate System");
    // Name() answers with a longer text than the one held in the stored value, so the two must not
    // be used interchangeably.
    EXPECT_EQ(project.Stored().name, "Project");
    EXPECT_EQ(project.XAxisName(false, 0), "X");
    EXPECT_EQ(project.YAxisName(false, 0), "Y");
    EXPECT_EQ(project.Type(), TRANSFORM_PROJECT);
    // Filled with nines so that a call that returned true without writing the rectangle would
    // leave a sum of 36.
    Orlo::SDRect rect{9, 9, 9, 9};
    ASSERT_TRUE(project.GetBoundingRect(rect));
    EXPECT_EQ(rect.x1 + rect.y1 + rect.x2 + rect.y2, 0);
    // Maps (0, 0) and (16, 16) to themselves. This is an identity like the default of a plain
    // system, but with other points and of the two-point kind.
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(project.GetTransformation(0)),
              SCoordinateRelationship({0, 0}, {0, 0}, {16, 16}, {16, 16}, 0, kTwoPoint));
    EXPECT_TRUE(project.TransformDefined());
    // The qualified call bypasses the override and reads the base flag, which was never set. The
    // project system counts as defined because its override says so, not because of stored state.
    EXPECT_FALSE(project.ICoordinateSystem::TransformDefined());
}

// --- relationship rows ---

TEST(CoordinateRelationship, WrittenTwiceIsOneRowWithFourPointRows) {
    TestProject project;
    auto db = project.Open();
    auto cs = std::make_shared<ICoordinateSystem>("Site", "Across", "Along", TRANSFORM_COLLECTION);
    cs->SetTransformation(Relationship(0), kM);
    // Display units differ from the storage units, so the 5 expected in display_units below cannot
    // have come from the wrong one.
    cs->DisplayUnits(kFt);
    CDBCoordinateRelationship rel(*db, cs);
    rel.SetOwner(TRANSFORM_COLLECTION, 7);
    rel.Write();
    const int32_t id = rel.Id();
    ASSERT_NE(id, 0);
    // The record shares this system object, so changing it here is enough for the next Write to
    // store the new points. With offset 1 the first two rows become (2, 2) and (3, 5).
    cs->SetTransformation(Relationship(1), kM);
    rel.Write();
    EXPECT_EQ(rel.Id(), id);

    // The points in the order primary source, primary destination, secondary source, secondary
    // destination, each row its own point.
    EXPECT_EQ(
        RowsInFile(project.db, "SELECT vertice_id, x, y, vertice_id + 4 FROM vertice ORDER BY vertice_id;"),
        "1|2|2|5|\n2|3|5|6|\n3|5|6|7|\n4|7.5|8.25|8|\n");
    // The relationship still refers to points 1 to 4 after the second write, so the rows were
    // updated in place and no new ones were added.
    EXPECT_EQ(
        RowsInFile(project.db,
                   "SELECT owner_id, transform_type, type, first_source_vertice_id, "
                   "first_destination_vertice_id, second_source_vertice_id, second_destination_vertice_id, "
                   "x_axis_name, y_axis_name, display_units FROM coordinate_relationship;"),
        "7|2|2|1|2|3|4|Across|Along|5|\n");
    // The skip stands after the checks that need no shell, so on a machine without sqlite3 these
    // have already run and just the last comparison is left out.
    if (!HaveShell()) GTEST_SKIP() << "no sqlite3 shell";
    EXPECT_EQ(
        Shell(project.db, "SELECT COUNT(*) FROM coordinate_relationship; SELECT COUNT(*) FROM vertice;"),
        "1\n4\n");
}

TEST(CoordinateRelationship, ReadsBackEveryColumn) {
    TestProject project;
    auto db = project.Open();
    auto cs = std::make_shared<ICoordinateSystem>("Site", "Across", "Along", TRANSFORM_COLLECTION);
    // Feet for storage and metres for display, so the two unit columns hold different values and a
    // mix-up between them would fail.
    cs->SetTransformation(Relationship(0), kFt);
    cs->DisplayUnits(kM);
    cs->Stored().unit_string = "chain";
    CDBCoordinateRelationship rel(*db, cs);
    rel.SetOwner(TRANSFORM_COLLECTION, 3);
    rel.Write();

    CDBCoordinateRelationship back(*db, rel.Id());
    ASSERT_TRUE(back.CoordinateSystem());
    const ICoordinateSystem& b = *back.CoordinateSystem();
    EXPECT_EQ(b.Name(), "Site");
    EXPECT_EQ(b.XAxisName(false, 0), "Across");  // the bare names, though display units are set
    EXPECT_EQ(b.YAxisName(false, 0), "Along");
    EXPECT_EQ(b.Type(), TRANSFORM_COLLECTION);
    EXPECT_EQ(b.StorageUnits().Value(), 5);
    EXPECT_EQ(b.DisplayUnits().Value(), 1);
    EXPECT_EQ(b.Stored().unit_string, "chain");
    EXPECT_TRUE(b.TransformDefined());
    EXPECT_EQ(back.OwnerId(), 3);
    EXPECT_TRUE(back == rel);
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(b.Stored()), Relationship(0));

    // The type read back is column `type`; `transform_type` is written, never read. A NULL unit text
    // keeps the text the system had; `defined` 0 clears the flag, except for the reader that is handed
    // a system, which marks it defined.
    db->Exec(
        "UPDATE coordinate_relationship SET transform_type = 9, type = 5, unit_string = NULL, defined = 0;");
    // Given a unit text in advance, to show that reading a NULL leaves it alone instead of
    // clearing it.
    auto mine = std::make_shared<ICoordinateSystem>();
    mine->Stored().unit_string = "rod";
    CDBCoordinateRelationship plain(*db, rel.Id());
    // Type 5 is the global type. It comes from column type, while the 9 planted in transform_type
    // has no effect.
    EXPECT_EQ(plain.CoordinateSystem()->Type(), TRANSFORM_GLOBAL);
    EXPECT_FALSE(plain.CoordinateSystem()->TransformDefined());
    // The constructor that is handed a system reads the row into that object instead of making its
    // own.
    CDBCoordinateRelationship into(*db, rel.Id(), mine);
    EXPECT_EQ(mine->Stored().unit_string, "rod");
    EXPECT_TRUE(mine->TransformDefined());

    // A point row that is gone reads as not-a-number; a missing row leaves the record unread.
    db->Exec("DELETE FROM vertice WHERE vertice_id = 2;");
    // Point 2 is the primary destination, since the rows were written in the order 1 to 4. The
    // other three points can still be read.
    CDBCoordinateRelationship holed(*db, rel.Id());
    EXPECT_TRUE(std::isnan(holed.CoordinateSystem()->Stored().primary_destination.x));
    // Indexes count from 0, so index 1 is the second point. Its id is kept even though the row
    // behind it is gone.
    EXPECT_EQ(holed.VertexId(1), 2);
    CDBCoordinateRelationship none(*db, 999);
    EXPECT_EQ(none.Id(), 0);
    EXPECT_FALSE(none.CoordinateSystem());
    // With no system there is nothing to store, so the write is refused rather than creating an
    // empty row.
    EXPECT_THROW(none.Write(), Orlo::CError);
}

TEST(CoordinateRelationship, CopiesWriteTheirOwnPointsAndDeleteTakesOnlyTheirOwn) {
    TestProject project;
    auto db = project.Open();
    auto cs = std::make_shared<ICoordinateSystem>("Site");
    cs->SetTransformation(Relationship(0), kM);
    CDBCoordinateRelationship rel(*db, cs);
    rel.Write();

    // Copying gives a new record that has no row yet but looks at the same system object.
    CDBCoordinateRelationship copy(rel);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_EQ(copy.CoordinateSystem(), cs);  // one system shared
    // Had the copy kept these ids, writing it would overwrite the points of the original, and
    // deleting one record would take the points from the other.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy.VertexId(i), 0);
    copy.Write();
    EXPECT_NE(copy.Id(), rel.Id());
    // Four points for each record, 8 in all, although both share one system in memory.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 8);

    rel.Delete();
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM coordinate_relationship"), 1);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 4);
    // Read afresh from the database to prove that the copy's points are still complete after the
    // original was deleted.
    CDBCoordinateRelationship survivor(*db, copy.Id());
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(survivor.CoordinateSystem()->Stored()),
              Relationship(0));

    // Without point rows only the relationship row goes.
    db->Exec("INSERT INTO coordinate_relationship (coordinate_relationship_id) VALUES (50);");
    CDBCoordinateRelationship bare(*db, 50);
    bare.Delete();
    // The one row left is the copy's, along with its four points: deleting a relationship without
    // point ids must not touch the points of others.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM coordinate_relationship"), 1);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 4);

    // Assignment copies the contents into its own system and keeps its own row.
    auto other = std::make_shared<ICoordinateSystem>("Other");
    // A target with a system of its own, to show that assignment fills that object instead of
    // pointing at the source's system.
    CDBCoordinateRelationship target(*db, other);
    target = survivor;
    EXPECT_EQ(target.CoordinateSystem(), other);
    EXPECT_EQ(other->Name(), "Site");
    // The id stays 0, so writing the target later would create its own row rather than overwrite
    // the survivor's.
    EXPECT_EQ(target.Id(), 0);
}

// --- global systems ---

TEST(GlobalCoordinateSystem, GpsSurvivesReopenAndSaveAsOneRow) {
    TestProject project;
    SCoordinateSystem placement;
    // Assigning through the base sets the points, angle and kind and leaves the names, units and
    // defined flag at their defaults. That is why the new system does not count as defined below.
    static_cast<SCoordinateRelationship&>(placement) = Relationship(0);
    int32_t id = 0;
    {
        // The inner scope lets go of this database handle before the file is read below and opened
        // again in the loop.
        auto db = project.Open();
        CDBGlobalCoordinateSystem gps(*db, 1, "GPS", placement, TRANSFORM_GPS);
        EXPECT_EQ(gps.Id(), 0);
        // No axis names were given, so this one comes from the GPS type.
        EXPECT_EQ(gps.XAxisName(false, 0), "Easting");
        EXPECT_FALSE(gps.TransformDefined());
        gps.Write();
        id = gps.Id();
        ASSERT_NE(id, 0);
    }
    EXPECT_EQ(
        RowsInFile(project.db,
                   "SELECT owner_id, transform_type, type, name, x_axis_name, y_axis_name, storage_units, "
                   "destination_orientation_angle_rad FROM coordinate_relationship;"),
        "1|4|4|GPS|Easting|Northing|5|0.5|\n");
    // Each pass opens the project, expects what the previous pass stored, and saves something new.
    // Passes 0 and 1 both expect offset 0, first from the initial write and then from pass 0; pass
    // 2 expects offset 1.
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        auto db = project.Open();
        // The lookup is by name. The empty value passed here is a fallback for a system not found
        // and must not replace the stored placement.
        CDBGlobalCoordinateSystem gps(*db, 1, "GPS", SCoordinateSystem(), TRANSFORM_GPS);
        EXPECT_EQ(gps.Id(), id);
        EXPECT_EQ(static_cast<const SCoordinateRelationship&>(gps.GetTransformation(0)),
                  Relationship(cycle == 0 ? 0 : cycle - 1));
        gps.SetTransformation(Relationship(cycle), kM);
        gps.Write();
        EXPECT_EQ(gps.Id(), id);
    }
    // A count of 1 together with the original id shows that the repeated saves updated one row
    // rather than adding copies.
    EXPECT_EQ(RowsInFile(project.db,
                         "SELECT COUNT(*), MIN(coordinate_relationship_id) FROM coordinate_relationship "
                         "WHERE name = 'GPS';"),
              "1|" + std::to_string(id) + "|\n");
    auto db = project.Open();
    CDBGlobalCoordinateSystem found(*db, 1, "GPS", SCoordinateSystem(), TRANSFORM_GPS);
    // The last pass, number 2, stored offset 2.
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(found.GetTransformation(kM)), Relationship(2));
    EXPECT_TRUE(found.TransformDefined());
    CDBGlobalCoordinateSystem byId(*db, id);
    EXPECT_EQ(byId.Id(), id);
    // Code that loads a system by id has to go through its relationship to get the stored name.
    EXPECT_EQ(byId.Name(), "");  // the own view of a system read by id stays as constructed
    EXPECT_EQ(byId.Relationship()->CoordinateSystem()->Name(), "GPS");
}

TEST(GlobalCoordinateSystem, RowsLeftWithOwnerZeroAreFoundAndTakeTheirOwner) {
    TestProject project;
    auto db = project.Open();
    // As older versions wrote a new system: owner 0, the plain type, "X" and "Y".
    db->Exec(
        "INSERT INTO coordinate_relationship (coordinate_relationship_id, transform_type, owner_id, type, "
        "name, "
        "x_axis_name, y_axis_name) VALUES (20, 6, 0, 6, 'GPS', 'X', 'Y');"
        // A collection's row of that name is not a global system.
        "INSERT INTO coordinate_relationship (coordinate_relationship_id, transform_type, owner_id, type, "
        "name) "
        "VALUES (10, 2, 0, 2, 'GPS');");
    // The lookup has to pass over row 10, which has the same name and a lower id but is of the
    // collection type, and accept row 20 in spite of its owner 0.
    CDBGlobalCoordinateSystem gps(*db, 1, "GPS", SCoordinateSystem(), TRANSFORM_GPS);
    EXPECT_EQ(gps.Id(), 20);
    // Saving repairs the row: owner 0 becomes 1 and type 6 becomes 4.
    gps.Write();
    EXPECT_EQ(
        Rows(*db,
             "SELECT owner_id, type FROM coordinate_relationship WHERE coordinate_relationship_id = 20;"),
        "1|4|\n");
    // The row must still be found now that its owner and type have changed, or each session would
    // add another GPS row.
    CDBGlobalCoordinateSystem again(*db, 1, "GPS", SCoordinateSystem(), TRANSFORM_GPS);
    EXPECT_EQ(again.Id(), 20);
}

TEST(GlobalCoordinateSystem, IterationSuffixesAndComparison) {
    TestProject project;
    auto db = project.Open();
    // Types 5, 4 and 6 count as global here. Types 2, 3 and 1 belong to collections, projects and
    // images, and the last row has another owner, so four of the seven must be left out.
    db->Exec(
        "INSERT INTO coordinate_relationship (coordinate_relationship_id, transform_type, owner_id, type, "
        "name) "
        "VALUES (1, 5, 1, 5, 'Zulu'), (2, 4, 1, 4, 'GPS'), (3, 6, 1, 6, 'Mid'), (4, 2, 1, 2, 'Collection'), "
        "(5, 3, 1, 3, 'Project'), (6, 1, 1, 1, 'Image'), (7, 5, 2, 5, 'Elsewhere');");
    std::vector<std::string> names;
    std::vector<int32_t> types;
    for (record_iter<CDBGlobalCoordinateSystem> it(*db, 1), end(*db, 0); it != end; ++it) {
        names.push_back(it->Name());
        types.push_back(it->Type());
    }
    // The rows come sorted by name: the ids would be 2, 3, 1 and the types 4, 6, 5, so neither of
    // those gives the order.
    EXPECT_EQ(names, (std::vector<std::string>{"GPS", "Mid", "Zulu"}));
    EXPECT_EQ(types, (std::vector<int32_t>{4, 6, 5}));

    CDBGlobalCoordinateSystem utm(*db, 1);
    EXPECT_EQ(utm.Type(), TRANSFORM_GLOBAL);
    // For a global system the unit asked for makes no difference.
    for (int32_t unit : {0, 1, 5, 8}) EXPECT_EQ(utm.UnitSuffix(unit), "UTM");
    EXPECT_EQ(utm.UnitSuffix(Orlo::GPS_FORMAT_UTM), "UTM");
    for (auto f : {Orlo::GPS_FORMAT_DMS, Orlo::GPS_FORMAT_DDM, Orlo::GPS_FORMAT_DD})
        EXPECT_EQ(utm.UnitSuffix(f), "Lat/Long");
    // A value outside the known formats gives an empty suffix rather than a wrong one.
    EXPECT_EQ(utm.UnitSuffix(static_cast<Orlo::EGPSFormat>(9)), "");
    CDBGlobalCoordinateSystem gps(*db, 2);
    // A system read by id does not take the stored type into its own view, so the type is set by
    // hand here.
    gps.Type(TRANSFORM_GPS);
    gps.DisplayUnits(kM);
    // The system's own display unit is metres and the one in its relationship is feet. Keeping
    // them different shows which of the two each suffix comes from.
    gps.Relationship()->CoordinateSystem()->DisplayUnits(kFt);
    EXPECT_EQ(gps.UnitSuffix(kM), "(m)");
    EXPECT_EQ(gps.UnitSuffix(kFt), "(ft)");  // feet take the stored display units
    // The UTM format gives the system's own metres here, not the feet set on the relationship.
    EXPECT_EQ(gps.UnitSuffix(Orlo::GPS_FORMAT_UTM), "(m)");

    CDBGlobalCoordinateSystem same(*db, 1);
    EXPECT_TRUE(utm == same);
    EXPECT_FALSE(utm == gps);
    CDBCoordinateRelationship plain(*db, 1);
    CDBGlobalCoordinateSystem copy(utm);
    EXPECT_TRUE(copy == utm);
    // The copy has no row yet but was equal to the original above, so equality does not depend on
    // the relationship's id.
    EXPECT_EQ(copy.Relationship()->Id(), 0);
    // A minimal record of an unrelated class, whose overrides do nothing. It exists to be compared
    // with a global system.
    class Other : public IteratableRecord {
    public:
        using IteratableRecord::IteratableRecord;
        int Write() const override { return 0; }
        bool operator==(const IteratableRecord&) const override { return false; }

    protected:
        int Read(StmtPtr) override { return 0; }
    } other(*db);
    // The argument is passed as the common base type. A record of a different class must give
    // false, not be treated as a coordinate system.
    EXPECT_FALSE(utm.operator==(other));
}

TEST(GlobalCoordinateSystem, TransformationGoesThroughTheStoredView) {
    TestProject project;
    auto db = project.Open();
    CDBGlobalCoordinateSystem gps(*db, 1, "Site grid", SCoordinateSystem(), TRANSFORM_GLOBAL);
    gps.SetTransformation(Relationship(0), kM);
    EXPECT_TRUE(gps.TransformDefined());
    // Setting the transformation on the global system must also reach the system in its
    // relationship.
    EXPECT_TRUE(gps.Relationship()->CoordinateSystem()->TransformDefined());
    gps.TransformDefined(false);
    // Clearing has to work on both levels: the flag in the base and the answer of the override are
    // checked separately.
    EXPECT_FALSE(gps.ICoordinateSystem::TransformDefined());
    EXPECT_FALSE(gps.TransformDefined());

    auto cs = std::make_shared<ICoordinateSystem>();
    cs->SetTransformation(Relationship(3), kM);
    CDBCoordinateRelationship source(*db, cs);
    // The source has never been written, so what is taken over is its transformation; offset 3
    // makes it distinct from the one set above.
    gps.SetRelationship(source);
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(gps.GetTransformation(0)), Relationship(3));
    EXPECT_EQ(gps.Write(), DB_DONE);
    // The id is new: the system gets a row of its own on its first write.
    EXPECT_NE(gps.Id(), 0);
}

// --- image files ---

TEST(ImageFile, KeepsItsPlacementThroughWriteAndRead) {
    TestProject project;
    auto db = project.Open();
    SCoordinateSystem placement;
    static_cast<SCoordinateRelationship&>(placement) = Relationship(0);
    // The value is filled in directly rather than through SetTransformation, so the flag and the
    // units have to be set by hand.
    placement.transform_defined = true;
    placement.storage_units = kM;
    CDBImageFile image(*db, "photo.png", FILE_OWNER_COLLECTION, 4, placement);
    image.Write();
    ASSERT_NE(image.Id(), 0);
    image.Write();  // the same two rows again
    // Type 1 is the image type, and the owner is the image's own file id, not the collection 4
    // that owns the file.
    EXPECT_EQ(Rows(*db, "SELECT transform_type, owner_id FROM coordinate_relationship;"),
              "1|" + std::to_string(image.Id()) + "|\n");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice"), 4);

    CDBImageFile back(*db, image.Id());
    EXPECT_EQ(back.Name(), "photo.png");
    EXPECT_EQ(back.Relationship()->Id(), image.Relationship()->Id());
    // Compares the pointers: the local system is the very object in the relationship, so a change
    // made through one is seen through the other.
    EXPECT_EQ(back.LocalSystem(), back.Relationship()->CoordinateSystem());
    EXPECT_EQ(static_cast<const SCoordinateRelationship&>(back.LocalSystem()->Stored()), Relationship(0));
    EXPECT_TRUE(back.LocalSystem()->TransformDefined());

    // Made again for the same path, the image takes over both rows; a new placement replaces the old.
    CDBImageFile again(*db, "PHOTO.png", FILE_OWNER_COLLECTION, 4, placement);
    // "PHOTO.png" finds the row of "photo.png", so image paths are matched without regard to case.
    EXPECT_EQ(again.Id(), image.Id());
    again.SetLocalPositionTransformation(placement, kFt);
    again.Write();
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM coordinate_relationship"), 1);
    // Read through a temporary record, so the 5 for feet comes from the database and not from the
    // object that was just written.
    EXPECT_EQ(CDBImageFile(*db, image.Id()).LocalSystem()->StorageUnits().Value(), 5);

    // Copies share the placement.
    CDBImageFile copy(back);
    // The copy holds the same relationship object. This differs from copying a
    // CDBCoordinateRelationship itself, which gives a separate record with id 0.
    EXPECT_EQ(copy.Relationship(), back.Relationship());
    // An image without a row still has a relationship object, whose id is 0.
    EXPECT_EQ(CDBImageFile(*db, 0).Relationship()->Id(), 0);
}
