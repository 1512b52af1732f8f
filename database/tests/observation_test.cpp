// Observations: reading and writing the row with its shape and line, refusals that leave the file as it
// was, copies, equality and the sort orders.

#include "database/interp/observation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "database/interp/interpretation.h"
#include "database/tests/interp_fixture.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;
using Orlo::S3DPoint;

namespace {

// Vertex coordinates are read back in metres, the unit in which the points given to Make return
// unchanged: a vertex made with x = 5 answers X(kM) == 5.
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

/// A shape of that kind through the given (trace, time) points.
CShape MakeShape(CDatabase& db, const char* kind, std::vector<S3DPoint> points) {
    // The pointers address the elements of the by-value parameter, which outlives the constructor
    // call below. The loop must bind by reference: with a copy, every entry would point at the
    // same dead loop variable.
    std::vector<S3DPoint*> p;
    for (auto& q : points) p.push_back(&q);
    return CShape(db, kind, p);
}

// GoogleTest builds a new fixture object for each test, so the tests can expect absolute row
// counts instead of differences from an earlier state.
struct ObsFixture : ::testing::Test {
    InterpProject p;

    /// A new observation on LINE01 with a shape through the points.
    std::unique_ptr<CObservation> Make(const char* kind, std::vector<S3DPoint> points,
                                       const char* title = "t") {
        // Everything here stays in memory: ids remain 0 and no row exists until the test calls
        // Write. The null comment leaves the comment unset, and no interpretation is attached.
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(p.lineId);
        o->SetTitle(title, nullptr);
        o->SetShape(MakeShape(*p.db, kind, std::move(points)));
        return o;
    }
};

// A string literal picks this overload over the query helper of the same name in
// Orlo::DB::Testing, which takes a std::string. That is why a test that wants the helper qualifies
// its name. The table name goes into the SQL unquoted, so it must be a plain identifier.
int32_t Rows(CDatabase& db, const char* table) {
    return Count(db, std::string("SELECT COUNT(*) FROM ") + table + ";");
}

}  // namespace

TEST_F(ObsFixture, ReadTurnsMissingTitlesIntoNAAndKeepsEmptyComments) {
    // The rows name neither a shape nor a line, which is what the checks for a null Line(), a
    // false HasShape() and a throwing GetShape() depend on. Row 1 has NULL texts and row 2 empty
    // ones: both titles read as "N/A", but the comment stays null in the first and "" in the
    // second.
    p.db->Exec(
        "INSERT INTO observation (observation_id, interpretation_id, title, comment, trace_num, sample_num, "
        "gps_id) VALUES (1, 7, NULL, NULL, 2.5, 3.5, 9), (2, 7, '', '', 0, 0, 0), (3, 7, 'T', 'C', 0, 0, "
        "0);");
    CObservation a(*p.db, 1), b(*p.db, 2), c(*p.db, 3);
    EXPECT_STREQ(a.Get().title.get(), "N/A");
    EXPECT_EQ(a.Get().comment, nullptr);
    EXPECT_EQ(a.Get().trace_num, 2.5);
    EXPECT_EQ(a.Get().sample_num, 3.5);
    EXPECT_EQ(a.GpsId(), 9);
    EXPECT_EQ(a.InterpID(), 7);
    EXPECT_EQ(a.Line(), nullptr);
    EXPECT_FALSE(a.HasShape());
    EXPECT_STREQ(b.Get().title.get(), "N/A");
    ASSERT_NE(b.Get().comment, nullptr);
    EXPECT_STREQ(b.Get().comment.get(), "");
    EXPECT_STREQ(c.Get().title.get(), "T");
    EXPECT_STREQ(c.Get().comment.get(), "C");
    // A missing row is reported by the return value, whereas asking for an absent shape throws.
    EXPECT_EQ(CObservation(*p.db).Read(0), -1);
    EXPECT_THROW(a.GetShape(), CError);
}

TEST_F(ObsFixture, SetTitleReplacesOnlyNonEmptyTexts) {
    struct Case {
        const char *title, *comment, *wantTitle, *wantComment;
    } cases[] = {
        {"", "new", "old", "new"},
        {"new", nullptr, "new", "oldc"},
        {nullptr, "", "old", "oldc"},
        {"a", "b", "a", "b"},
    };
    // Each case starts from a fresh "old"/"oldc" pair, so no result leaks into the next. In the
    // first case the empty title keeps "old" while the comment still becomes "new": the two
    // arguments are judged separately.
    for (const auto& c : cases) {
        CObservation o(*p.db);
        o.SetTitle("old", "oldc");
        o.SetTitle(c.title, c.comment);
        EXPECT_STREQ(o.Get().title.get(), c.wantTitle);
        EXPECT_STREQ(o.Get().comment.get(), c.wantComment);
    }
    CObservation o(*p.db);
    // Null clears the comment here, while a null comment given to SetTitle means keep the old one.
    o.SetComment("x").SetComment(nullptr);
    EXPECT_EQ(o.Get().comment, nullptr);
}

TEST_F(ObsFixture, WriteStoresShapeAndLineFirstThenUpdatesTheSameRow) {
    auto o = Make("Polyline", {{1, 0, 4}, {3, 0, 6}});
    o->SetTrace(1.5).SetSample(2.5).SetGps(4);
    o->SetInterpretation(0);                // no such row: an empty interpretation with id 0 is attached ...
    EXPECT_THROW(o->Write(false), CError);  // ... and refused before anything is stored
    EXPECT_EQ(Rows(*p.db, "shape"), 0);
    EXPECT_EQ(Rows(*p.db, "vertice"), 0);

    // A second object is needed because the first now carries the refused interpretation. This one
    // never had any attached, which is accepted and stored as interpretation_id 0.
    auto held = Make("Polyline", {{1, 0, 4}, {3, 0, 6}});
    held->SetTrace(1.5).SetSample(2.5).SetGps(4);
    held->Write(false);
    ASSERT_NE(held->Id(), 0);
    ASSERT_NE(held->GetShape().Id(), 0);
    EXPECT_EQ(
        Orlo::DB::Testing::Rows(
            *p.db,
            "SELECT interpretation_id, title, shape_id, gps_id, gpr_line_id, trace_num, sample_num "
            "FROM observation;"),
        "0|t|" + std::to_string(held->GetShape().Id()) + "|4|" + std::to_string(p.lineId) + "|1.5|2.5|\n");
    EXPECT_EQ(Rows(*p.db, "vertice"), 2);

    // With an id already set, Write updates: the id stays, and the counts remain at one
    // observation and two vertices rather than growing to two and four.
    const int32_t id = held->Id();
    held->SetTitle("renamed", nullptr);
    held->Write(false);
    EXPECT_EQ(held->Id(), id);
    EXPECT_EQ(Rows(*p.db, "observation"), 1);
    EXPECT_EQ(Rows(*p.db, "vertice"), 2);

    // Read back whole, by id and through the line's finder.
    CObservation back(*p.db, id);
    EXPECT_TRUE(CObservation::Equals(back, *held));
    EXPECT_EQ(back.LineId(), p.lineId);
    EXPECT_EQ(back.GprFilename(), std::filesystem::path("LINE01/LINE01.HD"));
    // The statement comes back already standing on its first row, so the constructor below reads
    // that row without another step.
    auto stmt = CObservation::FindByParentId(*p.db, p.lineId);
    ASSERT_EQ(p.db->Status(), DB_ROW);
    EXPECT_STREQ(CObservation(*p.db, stmt).Get().title.get(), "renamed");
}

TEST_F(ObsFixture, RefusedWritesTouchNoRow) {
    // Without a line: refused before the shape is stored.
    auto noLine = Make("Point", {{1, 0, 1}});
    noLine->SwapFile(nullptr);
    EXPECT_THROW(noLine->Write(false), CError);
    // A value that SQLite would keep as NULL.
    auto nan = Make("Point", {{std::nan(""), 0, 1}});
    // A plain try block is used because the error code is checked too; ADD_FAILURE covers the case
    // where nothing is thrown.
    try {
        nan->Write(false);
        ADD_FAILURE() << "a NaN vertex was written";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -120);
    }
    auto infTrace = Make("Point", {{1, 0, 1}});
    infTrace->SetTrace(std::numeric_limits<double>::infinity());
    EXPECT_THROW(infTrace->Write(false), CError);
    // Counted after all three refusals, so a row left behind by any of them would show here.
    EXPECT_EQ(Rows(*p.db, "shape"), 0);
    EXPECT_EQ(Rows(*p.db, "vertice"), 0);
    EXPECT_EQ(Rows(*p.db, "observation"), 0);
    EXPECT_EQ(noLine->GetShape().Id(), 0);
}

TEST_F(ObsFixture, AnInsertAbortedByTheFileRollsBackShapeAndIds) {
    // Without this the planted trigger would not fire and the insert would succeed.
    AllowPlantedTriggers(*p.db);
    p.db->Exec(
        "CREATE TRIGGER no_obs BEFORE INSERT ON observation BEGIN SELECT RAISE(ABORT, 'planted'); END;");
    auto o = Make("Polyline", {{1, 0, 4}, {3, 0, 6}});
    // RAISE(ABORT) undoes only the failing statement, not earlier ones of the same transaction.
    // Shape and vertices are stored before the observation, so Write itself has to roll them back.
    EXPECT_THROW(o->Write(false), CError);
    // The ids must return to 0 along with the rows; otherwise the retry below would take the
    // object for a stored one and update rows that do not exist.
    EXPECT_EQ(o->Id(), 0);
    EXPECT_EQ(o->GetShape().Id(), 0);
    for (auto it = o->VerticesBegin(); it != o->VerticesEnd(); ++it) EXPECT_EQ((*it)->Id(), 0);
    EXPECT_EQ(Rows(*p.db, "shape"), 0);
    EXPECT_EQ(Rows(*p.db, "vertice"), 0);

    // Once the file accepts it, the same object writes whole rows.
    p.db->Exec("DROP TRIGGER no_obs;");
    o->Write(false);
    EXPECT_EQ(Rows(*p.db, "observation"), 1);
    EXPECT_EQ(Count(*p.db,
                    "SELECT COUNT(*) FROM vertice, observation WHERE vertice.shape_id = "
                    "observation.shape_id;"),
              2);
}

TEST_F(ObsFixture, CopiesAreNewAndEqualToTheirSource) {
    // The interpretation is written first so that it has a row id for the copy to share.
    Owned interp(p.Interp("H", "Polyline"));
    interp->Write(false);
    auto o = Make("Polyline", {{1, 0, 4}, {3, 0, 6}});
    o->SetInterpretation(interp.p).SetSelected(true);
    o->Write(false);
    CObservation copy(*o);
    EXPECT_EQ(copy.Id(), 0);
    EXPECT_FALSE(copy.Selected());
    EXPECT_EQ(copy.GetShape().Id(), 0);
    EXPECT_NE(&copy.GetShape(), &o->GetShape());
    // Equality looks past row ids and the selected flag, which differ between the two at this
    // point.
    EXPECT_TRUE(CObservation::Equals(copy, *o));
    ASSERT_NE(copy.GetInterp(), nullptr);
    EXPECT_NE(copy.GetInterp(), interp.p);  // a copy of the interpretation, same row id
    EXPECT_EQ(copy.GetInterp()->Id(), interp->Id());
    EXPECT_EQ(copy.ShapeType(), CShapeType::Polyline);
    copy.Write(false);
    EXPECT_EQ(Rows(*p.db, "observation"), 2);
    EXPECT_EQ(Rows(*p.db, "shape"), 2);
}

TEST_F(ObsFixture, EqualityIgnoresTitleCaseButNotInterpretationsOrMissingShapes) {
    auto a = Make("Point", {{1, 0, 1}}, "Title");
    auto b = Make("Point", {{1, 0, 1}}, "TITLE");
    EXPECT_TRUE(CObservation::Equals(*a, *b));
    EXPECT_TRUE(*a == *b);
    // A record of another type, to show that comparison through the base class answers false
    // instead of failing on the cast.
    struct Other : IteratableRecord {
        explicit Other(CDatabase& db) : IteratableRecord(db) {}
        int Write() const override { return 0; }
        bool operator==(const IteratableRecord&) const override { return false; }
        int Read(StmtPtr) override { return 0; }
    } other(*p.db);
    EXPECT_FALSE(a->operator==(static_cast<const IteratableRecord&>(other)));

    CObservation c(*a), d(*b);
    c.SetTrace(2);
    EXPECT_FALSE(CObservation::Equals(c, d));
    // The traces are made equal again, so only the NaN samples can make the result false: NaN
    // never equals itself.
    c.SetTrace(d.Get().trace_num).SetSample(std::nan(""));
    d.SetSample(std::nan(""));
    EXPECT_FALSE(CObservation::Equals(c, d));

    CObservation e(*p.db), f(*p.db);
    EXPECT_FALSE(CObservation::Equals(e, f));  // no shapes
}

TEST_F(ObsFixture, LeastPositionAndNormalisingPolylines) {
    Owned line(p.Interp("L", "Polyline"));
    Owned box(p.Interp("B", "Box"));
    Owned fid(p.Interp("F", "Fiducial"));
    double x = 0, z = 0;

    // Right to left: the leftmost vertex; normalising turns the list around.
    auto pl = Make("Polyline", {{5, 0, 1}, {3, 0, 2}, {1, 0, 3}});
    pl->SetInterpretation(line.p);
    pl->LeastPosition(x, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(z, 3);
    EXPECT_EQ(pl->GetShape().Vertices().front()->X(kM), 5);  // the answer does not turn the list
    pl->NormaliseDirection();
    EXPECT_EQ(pl->GetShape().Vertices().front()->X(kM), 1);

    // Vertical, drawn upwards: turned to run downwards.
    auto up = Make("Polyline", {{2, 0, 9}, {2, 0, 1}});
    // Both vertices share trace 2, so the smaller time decides: 1, not 9.
    up->SetInterpretation(line.p);
    up->LeastPosition(x, z);
    EXPECT_EQ(z, 1);
    up->NormaliseDirection();
    EXPECT_EQ(up->GetShape().Vertices().front()->Z(kM), 1);

    auto b = Make("Box", {{2, 0, 10}, {6, 0, 20}});
    b->SetInterpretation(box.p);
    // A box answers with its centre: (2 + 6) / 2 = 4 and (10 + 20) / 2 = 15.
    b->LeastPosition(x, z);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(z, 15);
    b->NormaliseDirection();  // other kinds are left alone
    EXPECT_EQ(b->GetShape().Vertices().front()->X(kM), 2);

    auto f = Make("Fiducial", {{2, 0, 0}});
    f->SetInterpretation(fid.p);
    // A fiducial gives the largest double as its trace, although its vertex lies at 2.
    f->LeastPosition(x, z);
    EXPECT_EQ(x, std::numeric_limits<double>::max());
}

TEST_F(ObsFixture, SortingIsAStrictOrderByTraceThenTime) {
    Owned points(p.Interp("P", "Point"));
    std::vector<std::shared_ptr<CObservation>> list;
    // Read in pairs by index, such as 3/1 and 1/5. The list holds a duplicate (2/2 twice), three
    // equal traces with different times, and a NaN trace.
    const double traces[] = {3, 1, 2, 1, std::nan(""), 2, 1};
    const double times[] = {1, 5, 2, 4, 0, 2, 6};
    for (int i = 0; i < 7; ++i) {
        list.push_back(Make("Point", {{traces[i], 0, times[i]}}));
        list.back()->SetInterpretation(points.p);
    }
    // std::sort requires that no element orders before itself; breaking that is undefined
    // behaviour. NaN needs a fixed place as well, since a bare < would make it equivalent to every
    // number; here it goes last.
    for (const auto& a : list) EXPECT_FALSE(CObservation::Compare(a, a));
    std::sort(list.begin(), list.end(), &CObservation::Compare);
    std::string order;
    double x = 0, z = 0;
    for (const auto& o : list) {
        o->LeastPosition(x, z);
        // NaN is tested first because converting it to int is undefined.
        order += std::isnan(x) ? "nan " : std::to_string(int(x)) + "/" + std::to_string(int(z)) + " ";
    }
    EXPECT_EQ(order, "1/4 1/5 1/6 2/2 2/2 3/1 nan ");
}
