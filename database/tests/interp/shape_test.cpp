// Shapes: writing every vertex anew, in order, under one savepoint; reading with the text-box rule;
// copies, assignment and comparison.

#include "database/interp/shapes/shape.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/tests/project_fixture.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;
using Orlo::S3DPoint;
using Orlo::UNIT_TYPE;

namespace {

// One unit for the whole file, so coordinates set and read through the vertices are plain metres
// and compare directly with the numbers in the point lists.
const Orlo::Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;

/// A shape of the kind with the points (trace, 0, time).
CShape Make(CDatabase& db, const char* title, const std::vector<S3DPoint>& points) {
    // The constructor takes pointers to non-const points while the argument is const, hence the
    // local copy. Both vectors die when this function returns; the tests go on using the shape,
    // which works because it has vertices of its own.
    std::vector<S3DPoint*> pointers;
    std::vector<S3DPoint> copies = points;
    // The addresses are taken only once copies is full. Adding to it afterwards could move its
    // elements and leave the pointers dangling.
    for (auto& p : copies) pointers.push_back(&p);
    return CShape(db, title, pointers);
}

// Gives the stored vertices of one shape as text, a bar after each column and a newline after each
// row: the point (2, 0, 12.5) at sequence 1 becomes "1|2|0|12.5|\n". Ordering by sequence makes
// the string comparable whatever order the rows were inserted in.
std::string VertexRows(CDatabase& db, int32_t shapeId) {
    return Rows(db, "SELECT sequence, x, y, z FROM vertice WHERE shape_id = " + std::to_string(shapeId) +
                        " ORDER BY sequence");
}

// Counts over all shapes, so leftovers under another or a deleted shape show up too.
int32_t Vertices(CDatabase& db) {
    return Count(db, "SELECT COUNT(*) FROM vertice");
}

}  // namespace

TEST(Shape, WrittenToAFileAndReadBack) {
    // Declared before the database and the shapes: locals are destroyed in reverse order, so the
    // shapes go first, then the connection, then the project.
    TestProject project;
    auto db = project.Open();
    CShape shape = Make(*db, "Polyline", {{1, 0, 10}, {2, 0, 12.5}, {3, 0, 15}, {4, 0, 14}, {5.5, 0, 11}});
    shape.Write();
    const int32_t id = shape.Id();
    // Stops the test on failure, because the id is built into the queries below.
    ASSERT_GT(id, 0);
    // Another reader of the file sees sequence 0..4 with the values, and the shape's kind.
    const std::string expected = "0|1|0|10|\n1|2|0|12.5|\n2|3|0|15|\n3|4|0|14|\n4|5.5|0|11|\n";
    EXPECT_EQ(RowsInFile(project.db, "SELECT sequence, x, y, z FROM vertice WHERE shape_id = " +
                                         std::to_string(id) + " ORDER BY sequence"),
              expected);
    EXPECT_EQ(RowsInFile(project.db,
                         "SELECT t.title FROM shape s JOIN shape_type t USING (shape_type_id) WHERE "
                         "s.shape_id = " +
                             std::to_string(id)),
              "Polyline|\n");

    CShape read(*db, id);
    EXPECT_EQ(read.Id(), id);
    EXPECT_EQ(read.ShapeId(), CShapeType::Polyline);
    ASSERT_EQ(read.Vertices().size(), 5u);
    EXPECT_TRUE(read == shape);
    // The position in the vector and the stored sequence have to agree, and the row ids read must
    // be those that Write put into the original objects.
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(read.Vertices()[i]->Get().sequence, static_cast<int32_t>(i));
        EXPECT_EQ(read.Vertices()[i]->Get().shape_id, id);
        EXPECT_EQ(read.Vertices()[i]->Id(), shape.Vertices()[i]->Id());
    }
}

TEST(Shape, RewriteReplacesEveryVertexRowAndLeavesNoneBehind) {
    TestProject project;
    auto db = project.Open();
    CShape other = Make(*db, "Polyline", {{7, 0, 7}, {8, 0, 8}});
    other.Write();
    CShape shape = Make(*db, "Polyline", {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5}});
    shape.Write();
    // Takes out x = 3. The points behind it move up, so x = 4 goes from sequence 3 to 2 and x = 5
    // from 4 to 3 without a gap.
    shape.Vertices().erase(shape.Vertices().begin() + 2);  // removed in memory
    shape.Write();
    EXPECT_EQ(VertexRows(*db, shape.Id()), "0|1|0|1|\n1|2|0|2|\n2|4|0|4|\n3|5|0|5|\n");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice WHERE x = 3"), 0);
    // The objects name the rows just written.
    EXPECT_EQ(
        Rows(*db, "SELECT x FROM vertice WHERE vertice_id = " + std::to_string(shape.Vertices()[2]->Id())),
        "4|\n");
    // Nothing orphaned, nothing of the other shape touched.
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM vertice WHERE shape_id NOT IN (SELECT shape_id FROM shape)"),
              0);
    EXPECT_EQ(Vertices(*db), 4 + 2);
    EXPECT_EQ(VertexRows(*db, other.Id()), "0|7|0|7|\n1|8|0|8|\n");

    // A shape without vertices keeps only its row.
    shape.Vertices().clear();
    shape.Write();
    EXPECT_EQ(VertexRows(*db, shape.Id()), "");
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape WHERE shape_id = " + std::to_string(shape.Id())), 1);
}

TEST(Shape, FailedRewriteKeepsEveryOldRow) {
    TestProject project;
    auto db = project.Open();
    CShape shape = Make(*db, "Polyline", {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}});
    shape.Write();
    const std::string before = VertexRows(*db, shape.Id());
    std::vector<int32_t> ids;
    for (const auto& v : shape.Vertices()) ids.push_back(v->Id());

    // The third vertex insert of the rewrite is refused, after the old rows were deleted.
    AllowPlantedTriggers(*db);
    // The counter goes up after each vertex insert, so it stands at 2 just when the third is about
    // to start. ABORT undoes only the failing statement; bringing back the deleted rows and
    // removing the two new ones is left to the savepoint of the write. That rollback also returns
    // the counter to 0.
    db->Exec(
        "CREATE TABLE inserted (n INTEGER); INSERT INTO inserted VALUES (0);"
        "CREATE TRIGGER count_inserts AFTER INSERT ON vertice BEGIN UPDATE inserted SET n = n + 1; END;"
        "CREATE TRIGGER third_fails BEFORE INSERT ON vertice WHEN (SELECT n FROM inserted) = 2 "
        "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    // Makes the new rows differ from the old ones. Otherwise a half-finished rewrite could pass
    // for the old state. The value stays in memory after the failure, which is why the later write
    // stores 20.
    shape.Vertices()[1]->Z(20, kM);
    EXPECT_THROW(shape.Write(), CError);
    EXPECT_EQ(VertexRows(*db, shape.Id()), before);
    EXPECT_EQ(Vertices(*db), 4);
    // The objects name the rows that are there again.
    for (size_t i = 0; i < ids.size(); ++i) {
        // Two inserts had succeeded before the fault, so ids taken from them would now name rows
        // that no longer exist.
        EXPECT_EQ(shape.Vertices()[i]->Id(), ids[i]);
        EXPECT_EQ(shape.Vertices()[i]->Get().sequence, static_cast<int32_t>(i));
    }

    // Without the fault the same write goes through.
    db->Exec("DROP TRIGGER third_fails");
    shape.Write();
    EXPECT_EQ(VertexRows(*db, shape.Id()), "0|1|0|1|\n1|2|0|20|\n2|3|0|3|\n3|4|0|4|\n");

    // A new shape whose vertices fail leaves no shape row and keeps row id 0.
    db->Exec(
        "UPDATE inserted SET n = 0; CREATE TRIGGER first_fails BEFORE INSERT ON vertice BEGIN SELECT "
        "RAISE(ABORT, 'no'); END;");
    const int32_t shapes = Count(*db, "SELECT COUNT(*) FROM shape");
    CShape fresh = Make(*db, "Point", {{9, 0, 9}});
    EXPECT_THROW(fresh.Write(), CError);
    // Vertex rows carry the id of their shape, so the shape row is inserted first and has to be
    // undone along with its id.
    EXPECT_EQ(fresh.Id(), 0);
    EXPECT_EQ(fresh.Vertices()[0]->Id(), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape"), shapes);
}

TEST(Shape, WriteWithoutAKindThrowsBeforeWritingAnything) {
    TestProject project;
    auto db = project.Open();
    CShape empty(*db, 12345);  // no such row: an empty shape, no kind
    EXPECT_EQ(empty.Id(), 0);
    EXPECT_EQ(empty.ShapeType(), nullptr);
    EXPECT_EQ(empty.ShapeId(), 0);
    // Caught by hand rather than with EXPECT_THROW, because the code, text and source are checked
    // too.
    try {
        empty.Write();
        FAIL();
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_STREQ(e.what(), "Missing shape_type in shape");
        EXPECT_STREQ(e.Source(), "shape");
    }
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape"), 0);
}

TEST(Shape, TextBoxesOfMoreThanTwoVerticesAreBroughtToTwo) {
    // Each case pairs the stored points with those expected after reading. The middle is taken per
    // coordinate: (2, 0, 10) and (6, 4, 30) give (4, 2, 20). The last two cases show that two
    // vertices, or another kind, are left alone.
    struct Case {
        const char* title;
        std::vector<S3DPoint> stored;
        std::vector<S3DPoint> read;
    } cases[] = {
        // A, B, C: A and the middle of A and B; C goes.
        {"Annotation", {{2, 0, 10}, {6, 4, 30}, {9, 9, 9}}, {{2, 0, 10}, {4, 2, 20}}},
        // A, B, C, D: only the third goes.
        {"Annotation", {{2, 0, 10}, {6, 4, 30}, {9, 9, 9}, {1, 1, 1}}, {{2, 0, 10}, {4, 2, 20}, {1, 1, 1}}},
        {"Annotation", {{2, 0, 10}, {6, 4, 30}}, {{2, 0, 10}, {6, 4, 30}}},
        {"Polyline", {{2, 0, 10}, {6, 4, 30}, {9, 9, 9}}, {{2, 0, 10}, {6, 4, 30}, {9, 9, 9}}},
    };
    TestProject project;
    auto db = project.Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " of " + std::to_string(c.stored.size()));
        CShape shape = Make(*db, c.title, c.stored);
        shape.Write();
        // Taken before the read, so that the final comparison can tell whether reading changed the
        // database.
        const std::string rows = VertexRows(*db, shape.Id());
        CShape read(*db, shape.Id());
        ASSERT_EQ(read.Vertices().size(), c.read.size());
        for (size_t i = 0; i < c.read.size(); ++i) {
            EXPECT_DOUBLE_EQ(read.Vertices()[i]->X(kM), c.read[i].x);
            EXPECT_DOUBLE_EQ(read.Vertices()[i]->Y(kM), c.read[i].y);
            EXPECT_DOUBLE_EQ(read.Vertices()[i]->Z(kM), c.read[i].z);
        }
        EXPECT_EQ(VertexRows(*db, shape.Id()), rows);  // the rows wait for the next write
    }
}

TEST(Shape, ConstructionAssignmentAndComparison) {
    TestProject project;
    auto db = project.Open();
    // Built from a title alone, a box starts with two vertices at zero, while an unknown title
    // gives kind 0 and no vertices instead of an error.
    CShape box(*db, "Box");
    ASSERT_EQ(box.Vertices().size(), 2u);
    EXPECT_DOUBLE_EQ(box.Vertices()[1]->X(kM), 0);
    CShape unknown(*db, "No such kind");
    EXPECT_EQ(unknown.ShapeId(), 0);
    EXPECT_TRUE(unknown.Vertices().empty());

    CShape three = Make(*db, "Polyline", {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}});
    three.Write();
    // The copy takes the points but not the row ids, so equality can't depend on ids.
    CShape copy(three);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_TRUE(copy == three);
    EXPECT_NE(copy.Vertices()[0], three.Vertices()[0]);  // vertices of its own
    EXPECT_EQ(copy.Vertices()[0]->Id(), 0);

    // Kinds take no part in the comparison; coordinates do.
    CShape point = Make(*db, "Point", {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}});
    EXPECT_TRUE(point == three);
    // Moves z of the first vertex from 1 to 1.5, which is enough to make the shapes unequal.
    point.SetVertice(S3DPoint{1, 0, 1.5}, 0);
    point.SetVertice(S3DPoint{9, 9, 9}, 3);  // outside: nothing
    EXPECT_TRUE(point != three);

    CShape two = Make(*db, "Box", {{5, 0, 5}, {6, 0, 6}});
    // Unlike the vector assignments below, this replaces the kind and all three vertices, and
    // drops the row id that the earlier write had given.
    three = two;
    EXPECT_EQ(three.Id(), 0);
    EXPECT_EQ(three.ShapeId(), CShapeType::Box);
    ASSERT_EQ(three.Vertices().size(), 2u);
    S3DPoint p1{7, 0, 7}, p2{8, 0, 8};
    three = std::vector<S3DPoint*>{&p1, &p2};  // appends
    ASSERT_EQ(three.Vertices().size(), 4u);
    Orlo::Position<double> gps(3, 4, 5, kM);
    // Positions are appended like points: four vertices become five, and the new one is last.
    three = std::vector<Orlo::IPosition*>{&gps};
    ASSERT_EQ(three.Vertices().size(), 5u);
    EXPECT_DOUBLE_EQ(three.Vertices()[4]->Y(kM), 4);
}

TEST(Shape, DeleteRowRemovesTheRowsAndKeepsTheShapeInMemory) {
    TestProject project;
    auto db = project.Open();
    // The using declarations take over the constructors and make DeleteRow public here, so the
    // test can call it directly.
    struct Deleting : CShape {
        using CShape::CShape;
        using CShape::DeleteRow;
    };
    std::vector<S3DPoint> pts = {{1, 0, 1}, {2, 0, 2}};
    std::vector<S3DPoint*> pointers = {&pts[0], &pts[1]};
    Deleting shape(*db, "Polyline", pointers);
    shape.Write();
    EXPECT_EQ(shape.DeleteRow(), DB_OK);
    EXPECT_EQ(shape.Id(), 0);
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM shape"), 0);
    EXPECT_EQ(Vertices(*db), 0);
    ASSERT_EQ(shape.Vertices().size(), 2u);
    // With the id back at 0 the write inserts a new shape row and both vertices from what is still
    // in memory.
    shape.Write();  // everything again
    EXPECT_EQ(Vertices(*db), 2);
}
