// Shape types: the kinds of the scripts, reading them by id and title, and the record's own rules.

#include "database/interp/shapes/shape_type.h"

#include <gtest/gtest.h>

#include <sstream>

#include "database/tests/project_fixture.h"
#include "utils/core/file_type.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;

TEST(ShapeType, EveryRowCarriesThePackingOfItsCode) {
    TestProject project;
    auto db = project.Open();
    auto stmt = db->Prepare("SELECT name, uid_int FROM shape_type");
    int rows = 0;
    for (db->Step(stmt); db->Status() == DB_ROW; db->Step(stmt), ++rows) {
        const char* name = nullptr;
        int32_t uid = 0;
        db->GetColumn(stmt, &name, "name");
        db->GetColumn(stmt, &uid, "uid_int");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(uid), Orlo::Str2UID(name)) << name;
    }
    EXPECT_EQ(rows, 6);
    // The values the code tests, by title.
    const struct {
        const char* title;
        CShapeType::EShapeType kind;
    } kinds[] = {{"Fiducial", CShapeType::Fiducial}, {"Anchor", CShapeType::Anchor},
                 {"Box", CShapeType::Box},           {"Polyline", CShapeType::Polyline},
                 {"Point", CShapeType::Point},       {"Annotation", CShapeType::TextBox}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.title);
        CShapeType type(*db, k.title);
        EXPECT_EQ(type.Type(), k.kind);
        EXPECT_STREQ(type.Name(), k.title);
        EXPECT_GT(type.Id(), 0);
    }
    // No code packs to the extra kind: its two highest bits are set.
    EXPECT_EQ(static_cast<uint32_t>(CShapeType::ExtraKind) >> 30, 3u);
    EXPECT_EQ(static_cast<int32_t>(CShapeType::ExtraKind), -582501951);
}

TEST(ShapeType, ByIdByTitleAndMissingRows) {
    TestProject project;
    auto db = project.Open();
    const int32_t polyline = Count(*db, "SELECT shape_type_id FROM shape_type WHERE title = 'Polyline'");
    CShapeType byId(*db, polyline);
    EXPECT_EQ(byId.Type(), 178476);
    EXPECT_STREQ(byId.Get().name, "LINE");
    EXPECT_EQ(byId.Get().nvertices, 0);

    CShapeType none(*db, "No such kind");
    EXPECT_EQ(none.Id(), 0);
    EXPECT_EQ(none.Type(), 0);
    EXPECT_EQ(none.Name(), nullptr);
    try {
        CShapeType missing(*db, 999);
        FAIL() << "read a missing row";
    } catch (const CError& e) {
        // The code stays what callers test; the text says what is wrong.
        EXPECT_EQ(e.Code(), 101);
        EXPECT_EQ(e.Severity(), 5);
        EXPECT_STREQ(e.Source(), "CShapeType ctor");
        EXPECT_NE(std::string(e.what()).find("No shape type with id 999"), std::string::npos) << e.what();
    }
}

TEST(ShapeType, ReadingNullsAndCopies) {
    TestProject project;
    auto db = project.Open();
    db->Exec("UPDATE shape_type SET name = NULL, description = NULL WHERE title = 'Box'");
    CShapeType box(*db, "Box");
    EXPECT_STREQ(box.Get().name, "");  // a NULL code leaves the code as it was (empty here)
    EXPECT_EQ(box.Get().description, nullptr);
    EXPECT_EQ(box.Type(), 25058);

    CShapeType point(*db, "Point");
    CShapeType copy(point);
    EXPECT_EQ(copy.Id(), point.Id());
    EXPECT_EQ(copy.Type(), point.Type());
    EXPECT_EQ(copy.Get().nvertices, 1);
    EXPECT_STREQ(copy.Name(), "Point");
    EXPECT_NE(copy.Name(), point.Name());  // strings of its own
    copy = box;
    EXPECT_EQ(copy.Type(), 25058);
    EXPECT_EQ(copy.Get().description, nullptr);

    std::ostringstream shown;
    point.Show(shown);
    EXPECT_EQ(shown.str(),
              "title:\tPoint\ndesc:\tA single point\nuid_int:\t21439984\nname:\tPOINT\nnvertices:\t1\n");
}

TEST(ShapeType, NewKindsAndTheirWrite) {
    TestProject project;
    auto db = project.Open();
    // Seven letters keep six, and the packing is that of the six.
    CShapeType wall(*db, "WALLSEG", 2, "Wall", "A wall segment");
    EXPECT_STREQ(wall.Get().name, "WALLSE");
    EXPECT_EQ(static_cast<uint32_t>(wall.Type()), Orlo::Str2UID("WALLSE"));
    EXPECT_EQ(wall.Id(), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape_type WHERE title = 'Wall'"), 0);  // not written

    for (const char* code : {"POINT", "Point"}) {
        SCOPED_TRACE(code);
        try {
            // An existing code, or the same code in other letters' case (it packs alike).
            CShapeType twice(*db, code, 1, "Spot", nullptr);
            FAIL() << "made a second kind";
        } catch (const CError& e) {
            EXPECT_EQ(e.Code(), 100);
            EXPECT_EQ(e.Severity(), 3);
            EXPECT_STREQ(e.what(), "Object already exists.");
        }
    }
    EXPECT_THROW(CShapeType(*db, "SPOT", 1, "Point", nullptr), CError);  // an existing title

    wall.Write();
    const int32_t id = wall.Id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Rows(*db,
                   "SELECT uid_int, name, title, description, nvertices FROM shape_type WHERE "
                   "shape_type_id = " +
                       std::to_string(id)),
              std::to_string(Orlo::Str2UID("WALLSE")) + "|WALLSE|Wall|A wall segment|2|\n");
    db->Exec("UPDATE shape_type SET nvertices = 5 WHERE shape_type_id = " + std::to_string(id));
    wall.Write();  // an update of the same row
    EXPECT_EQ(Count(*db, "SELECT nvertices FROM shape_type WHERE shape_type_id = " + std::to_string(id)), 2);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape_type"), 7);
}
