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

// A vertex keeps its trace number in X and its time in Z. Asking for metres hands back the number
// that was put in: a vertex made at trace 5 reads as X(kM) == 5, not as a distance along the line.
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

/// A shape of that kind through the given (trace, time) points.
CShape MakeShape(CDatabase& db, const char* kind, std::vector<S3DPoint> points) {
    // The pointers refer to this function's own copy of the points, so they are good only until it
    // returns. The points are taken by value so that there is something non-const to point at.
    std::vector<S3DPoint*> p;
    for (auto& q : points) p.push_back(&q);
    return CShape(db, kind, p);
}

// Each test gets a project of its own, so the row counts below start from what that test has
// written itself.
struct ObsFixture : ::testing::Test {
    InterpProject p;

    /// A new observation on LINE01 with a shape through the points.
    std::unique_ptr<CObservation> Make(const char* kind, std::vector<S3DPoint> points,
                                       const char* title = "t") {
        // The result is not written yet and has id 0. It has a line, a title and a shape but no
        // interpretation; tests that depend on the kind of interpretation attach one themselves.
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(p.lineId);
        o->SetTitle(title, nullptr);
        o->SetShape(MakeShape(*p.db, kind, std::move(points)));
        return o;
    }
};

// Takes a bare table name and gives its row count. The fixture's helper of the same name takes a
// whole query and gives text, so it is called by its full qualified name where the query is a
// plain literal.
int32_t Rows(CDatabase& db, const char* table) {
    return Count(db, std::string("SELECT COUNT(*) FROM ") + table + ";");
}

}  // namespace

// A NULL title and an empty one both read as "N/A", but the two stay apart for comments: NULL
// gives a null pointer, '' an empty string. Code that prints a comment therefore has to check for
// null first.
TEST_F(ObsFixture, ReadTurnsMissingTitlesIntoNAAndKeepsEmptyComments) {
    // Plain SQL puts NULL and '' into the columns directly; SetTitle could not, because it ignores
    // an empty title. The rows name neither a line nor a shape, which is why Line() is null and
    // HasShape() false further down.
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
    // Id 0 stands for a record that is not stored, so reading it reports -1 rather than throwing.
    // Asking for a shape that is not there does throw, so callers test HasShape() first.
    EXPECT_EQ(CObservation(*p.db).Read(0), -1);
    EXPECT_THROW(a.GetShape(), CError);
}

// Title and comment are judged separately: a null or empty text keeps the old value of that field
// only. With ("", "new") the title stays "old" while the comment becomes "new".
TEST_F(ObsFixture, SetTitleReplacesOnlyNonEmptyTexts) {
    struct Case {
        const char *title, *comment, *wantTitle, *wantComment;
    } cases[] = {
        {"", "new", "old", "new"},
        {"new", nullptr, "new", "oldc"},
        {nullptr, "", "old", "oldc"},
        {"a", "b", "a", "b"},
    };
    for (const auto& c : cases) {
        CObservation o(*p.db);
        o.SetTitle("old", "oldc");
        o.SetTitle(c.title, c.comment);
        EXPECT_STREQ(o.Get().title.get(), c.wantTitle);
        EXPECT_STREQ(o.Get().comment.get(), c.wantComment);
    }
    CObservation o(*p.db);
    // SetComment is the way to clear a comment: null removes it here, whereas SetTitle would have
    // kept "x".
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

    // A fresh object without any interpretation. This is accepted and stored as interpretation_id
    // 0, unlike the one above, which has an interpretation attached whose own id is 0.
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

    // The first Write gave the object an id, so the second has to update. The counts would show a
    // mistaken insert: two observations instead of one, or four vertices instead of two.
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
    // The finder returns a statement that already stands on its first row, so the status is
    // checked before the constructor reads from it. Stepping once more here would skip the only
    // observation.
    auto stmt = CObservation::FindByParentId(*p.db, p.lineId);
    ASSERT_EQ(p.db->Status(), DB_ROW);
    EXPECT_STREQ(CObservation(*p.db, stmt).Get().title.get(), "renamed");
}

// Three refusals with different causes: no line, a NaN in a vertex and an infinite reference
// trace. The counts are taken after the last one, so a row left behind by any of them would show.
TEST_F(ObsFixture, RefusedWritesTouchNoRow) {
    // Without a line: refused before the shape is stored.
    auto noLine = Make("Point", {{1, 0, 1}});
    noLine->SwapFile(nullptr);
    EXPECT_THROW(noLine->Write(false), CError);
    // A value that SQLite would keep as NULL.
    auto nan = Make("Point", {{std::nan(""), 0, 1}});
    // Caught by hand because the error code matters here, and EXPECT_THROW would check the type
    // only.
    try {
        nan->Write(false);
        ADD_FAILURE() << "a NaN vertex was written";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -120);
    }
    auto infTrace = Make("Point", {{1, 0, 1}});
    infTrace->SetTrace(std::numeric_limits<double>::infinity());
    EXPECT_THROW(infTrace->Write(false), CError);
    EXPECT_EQ(Rows(*p.db, "shape"), 0);
    EXPECT_EQ(Rows(*p.db, "vertice"), 0);
    EXPECT_EQ(Rows(*p.db, "observation"), 0);
    // The object in memory has to agree with the file: a shape that was not stored must not carry
    // an id.
    EXPECT_EQ(noLine->GetShape().Id(), 0);
}

// The observation's row carries the id of its shape, so a failure at that row must also undo the
// shape and vertices, or they would stay in the file with no owner.
TEST_F(ObsFixture, AnInsertAbortedByTheFileRollsBackShapeAndIds) {
    AllowPlantedTriggers(*p.db);
    p.db->Exec(
        "CREATE TRIGGER no_obs BEFORE INSERT ON observation BEGIN SELECT RAISE(ABORT, 'planted'); END;");
    auto o = Make("Polyline", {{1, 0, 4}, {3, 0, 6}});
    EXPECT_THROW(o->Write(false), CError);
    // The ids in memory have to go back to 0 together with the rows. An id left over from the
    // failed attempt would make the next Write treat the record as stored and update a row that
    // does not exist.
    EXPECT_EQ(o->Id(), 0);
    EXPECT_EQ(o->GetShape().Id(), 0);
    for (auto it = o->VerticesBegin(); it != o->VerticesEnd(); ++it) EXPECT_EQ((*it)->Id(), 0);
    EXPECT_EQ(Rows(*p.db, "shape"), 0);
    EXPECT_EQ(Rows(*p.db, "vertice"), 0);

    // Once the file accepts it, the same object writes whole rows.
    p.db->Exec("DROP TRIGGER no_obs;");
    o->Write(false);
    EXPECT_EQ(Rows(*p.db, "observation"), 1);
    // Joins over shape_id instead of counting vertices alone, so it also proves that both hang on
    // the shape which the new observation names.
    EXPECT_EQ(Count(*p.db,
                    "SELECT COUNT(*) FROM vertice, observation WHERE vertice.shape_id = "
                    "observation.shape_id;"),
              2);
}

// A copy drops what ties the source to its row and to the screen: its id, the id of its shape and
// the selection. Its shape is a separate object, so editing the copy leaves the source alone.
TEST_F(ObsFixture, CopiesAreNewAndEqualToTheirSource) {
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
    EXPECT_TRUE(CObservation::Equals(copy, *o));
    ASSERT_NE(copy.GetInterp(), nullptr);
    EXPECT_NE(copy.GetInterp(), interp.p);  // a copy of the interpretation, same row id
    // The interpretation keeps its row id while observation and shape lose theirs, so the written
    // copy belongs to the same stored interpretation as its source.
    EXPECT_EQ(copy.GetInterp()->Id(), interp->Id());
    EXPECT_EQ(copy.ShapeType(), CShapeType::Polyline);
    // With id 0 this inserts. Had the copy kept its ids, it would overwrite the source's row and
    // the counts would stay at 1.
    copy.Write(false);
    EXPECT_EQ(Rows(*p.db, "observation"), 2);
    EXPECT_EQ(Rows(*p.db, "shape"), 2);
}

TEST_F(ObsFixture, EqualityIgnoresTitleCaseButNotInterpretationsOrMissingShapes) {
    auto a = Make("Point", {{1, 0, 1}}, "Title");
    auto b = Make("Point", {{1, 0, 1}}, "TITLE");
    EXPECT_TRUE(CObservation::Equals(*a, *b));
    EXPECT_TRUE(*a == *b);
    // A bare record of another class. The cast below selects the operator== that takes the base
    // type, which must answer false for a foreign type instead of reading it as an observation.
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
    // The trace is made equal again first, so that only the sample can decide. NaN compares
    // unequal even to itself, hence two observations with a NaN sample are never equal.
    c.SetTrace(d.Get().trace_num).SetSample(std::nan(""));
    d.SetSample(std::nan(""));
    EXPECT_FALSE(CObservation::Equals(c, d));

    CObservation e(*p.db), f(*p.db);
    EXPECT_FALSE(CObservation::Equals(e, f));  // no shapes
}

// What counts as the position depends on the kind of interpretation attached, so each observation
// gets one before LeastPosition is asked.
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
    up->SetInterpretation(line.p);
    // Both vertices lie at trace 2, so the trace cannot decide and the smaller time, 1, wins.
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
    // A fiducial yields no usable position: x comes back as the largest double, so it can't pass
    // for a real trace.
    f->LeastPosition(x, z);
    EXPECT_EQ(x, std::numeric_limits<double>::max());
}

// std::sort has undefined behaviour unless the comparison is a strict weak order. The list
// therefore holds what tends to break one: two equal entries (2/2), ties in the trace that the
// time must settle, and a NaN trace, which needs a fixed place at the end.
TEST_F(ObsFixture, SortingIsAStrictOrderByTraceThenTime) {
    Owned points(p.Interp("P", "Point"));
    std::vector<std::shared_ptr<CObservation>> list;
    const double traces[] = {3, 1, 2, 1, std::nan(""), 2, 1};
    const double times[] = {1, 5, 2, 4, 0, 2, 6};
    for (int i = 0; i < 7; ++i) {
        list.push_back(Make("Point", {{traces[i], 0, times[i]}}));
        list.back()->SetInterpretation(points.p);
    }
    for (const auto& a : list) EXPECT_FALSE(CObservation::Compare(a, a));
    std::sort(list.begin(), list.end(), &CObservation::Compare);
    std::string order;
    double x = 0, z = 0;
    for (const auto& o : list) {
        o->LeastPosition(x, z);
        // NaN is tested before the conversion, since casting it to int is undefined.
        order += std::isnan(x) ? "nan " : std::to_string(int(x)) + "/" + std::to_string(int(z)) + " ";
    }
    EXPECT_EQ(order, "1/4 1/5 1/6 2/2 2/2 3/1 nan ");
}

// --- screen geometry on a cross-section ---

namespace {

const Orlo::SScaleInfo kScale{0, 0, 2, 1};  // two pixels a trace, a pixel a nanosecond
// One pixel a trace. A pixel maps to the middle of its trace, so screen x = 10 is stored as 10.5;
// the expected values below carry that half.
const Orlo::SScaleInfo kUnit{0, 0, 1, 1};

// One interpretation for each kind used. The initialisers can use p because the base class is
// constructed first. None of them is written yet, so a test that writes an observation has to
// write its interpretation beforehand.
struct GeoFixture : ObsFixture {
    Owned points{p.Interp("P", "Point")};
    Owned boxes{p.Interp("B", "Box")};
    Owned lines{p.Interp("L", "Polyline")};
    Owned fids{p.Interp("F", "Fiducial")};

    // Unlike Make, this takes pixels and converts them with the scale, and it attaches the
    // interpretation. The vertices stay in the order in which they were drawn.
    std::unique_ptr<CObservation> On(Owned& interp, const char* kind, std::vector<Orlo::POINT> screen,
                                     const Orlo::SScaleInfo& scale) {
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(p.lineId);
        o->SetInterpretation(interp.p);
        o->SetDataShapeXandT(screen, scale, kind);
        return o;
    }
    static std::vector<double> Traces(const CObservation& o) {
        std::vector<double> t;
        for (auto it = o.VerticesBegin(); it != o.VerticesEnd(); ++it) t.push_back((*it)->X(kM));
        return t;
    }
};

}  // namespace

TEST_F(GeoFixture, APickedPointGivesTraceTimeAndSampleOnItsLine) {
    CObservation o(*p.db);
    o.SetLine(p.lineId);
    // Pixel 9 at two pixels a trace gives 9 / 2 + 0.5 = trace 5, and pixel 40 gives 40 ns. The
    // sample follows from the line's header: 10 + 40 / 0.5 = 90.
    o.SetDataPointXandT({9, 40}, kScale, "Point");
    ASSERT_EQ(o.GetShape().Vertices().size(), 1u);
    EXPECT_EQ(o.GetShape().Vertices()[0]->X(kM), 5);
    EXPECT_EQ(o.GetShape().Vertices()[0]->Z(kM), 40);
    EXPECT_EQ(o.Get().trace_num, 5);
    EXPECT_EQ(o.Get().sample_num, 90);  // time zero at sample 10, 0.5 ns a sample
    Orlo::POINT back;
    EXPECT_EQ(o.GetScreenPointXandT(back, kScale), 0);
    EXPECT_EQ(back, (Orlo::POINT{9, 40}));

    // A line whose header cannot be read refuses, and nothing changes.
    std::filesystem::remove(p.project.dir / "Coll" / "LINE01" / "LINE01.HD");
    CObservation lost(*p.db);
    lost.SetLine(p.lineId).SetTrace(3).SetSample(4);
    EXPECT_THROW(lost.SetDataPointXandT({9, 40}, kScale, "Point"), CError);
    EXPECT_FALSE(lost.HasShape());
    EXPECT_EQ(lost.Get().sample_num, 4);
    EXPECT_THROW(lost.MoveByTraceAndSample(1, 1), CError);
    EXPECT_EQ(lost.Get().trace_num, 3);
    CObservation noLine(*p.db);
    EXPECT_THROW(noLine.SetDataPointXandT({9, 40}, kScale, "Point"), CError);
}

TEST_F(GeoFixture, BoxCornersAreOrderedOnEveryMove) {
    struct Case {
        Orlo::SScaleInfo scale;
        Orlo::POINT from, to, drag;
        int index;
    } cases[] = {
        // Drawn bottom-right to top-left, then the second corner dragged further up-left.
        {{0, 0, 2, 1}, {20, 30}, {4, 10}, {2, 5}, 1},
        // The first corner dragged past the second.
        {{0, 0, 2, 1}, {4, 10}, {20, 30}, {30, 40}, 0},
        // A mirrored axis: the left of the screen holds the larger trace.
        {{100, 0, -2, 1}, {90, 30}, {60, 10}, {50, 5}, 1},
    };
    for (const auto& c : cases) {
        auto b = On(boxes, "Box", {c.from, c.to}, c.scale);
        std::vector<Orlo::POINT> screen;
        // The screen corners come out sorted even while the stored vertices are still in drawing
        // order.
        ASSERT_EQ(b->GetScreenShapeXandT(screen, c.scale), 2);
        EXPECT_LE(screen[0].x, screen[1].x);
        EXPECT_LE(screen[0].y, screen[1].y);
        // The index counts the stored vertices. In the second case vertex 0 moves from (4, 10) to
        // (30, 40), past (20, 30), so the two change places and (20, 30) becomes vertex 0. A
        // caller that goes on dragging can't assume its corner kept its index.
        b->UpdateDataPointXandT(c.drag, c.scale, c.index, false);
        const auto& v = b->GetShape().Vertices();
        Orlo::POINT a, z;
        v[0]->GetScreenPointXandT(a, c.scale);
        v[1]->GetScreenPointXandT(z, c.scale);
        EXPECT_LE(a.x, z.x) << c.index;  // vertex 0 is the top-left corner on the screen
        EXPECT_LE(a.y, z.y) << c.index;
        // The order follows the screen and not the traces: on a mirrored axis the left corner is
        // the one with the larger trace.
        if (c.scale.x_scale < 0) {
            EXPECT_GT(v[0]->X(kM), v[1]->X(kM));
        }
        Orlo::RECT r;
        ASSERT_TRUE(b->GetRect(r, c.scale));
        EXPECT_EQ(r, (Orlo::RECT{a.x, a.y, z.x, z.y}));
    }
    // Stored as drawn: right edge left of the left one, kept in that order until edited.
    auto drawn = On(boxes, "Box", {{20, 30}, {4, 10}}, kScale);
    EXPECT_EQ(Traces(*drawn), (std::vector<double>{10.5, 2.5}));
}

// Index -1 appends, another index inserts before that vertex. The last argument is a distance in
// pixels that must be exceeded: 35 is exactly 5 from the end at 30 and is refused, 36 is accepted.
// An index past the list is refused as well.
TEST_F(GeoFixture, InsertingKeepsAMinimumDistance) {
    auto line = On(lines, "Polyline", {{10, 10}, {30, 10}}, kUnit);
    EXPECT_FALSE(line->LineInsertPointXandT({35, 10}, kUnit, -1, false, 5));  // 5 px from the last
    EXPECT_EQ(line->GetShape().Vertices().size(), 2u);
    EXPECT_TRUE(line->LineInsertPointXandT({36, 10}, kUnit, -1, false, 5));
    EXPECT_FALSE(line->LineInsertPointXandT({12, 10}, kUnit, 0, false, 5));
    EXPECT_TRUE(line->LineInsertPointXandT({20, 20}, kUnit, 1, false, 5));
    EXPECT_FALSE(line->LineInsertPointXandT({50, 50}, kUnit, 9, false, 5));
    EXPECT_EQ(Traces(*line), (std::vector<double>{10.5, 20.5, 30.5, 36.5}));

    // A marker value: a refused query must leave the caller's point as it was. The line now has
    // four vertices, 0 to 3, so there is nothing before 0, nothing after 3 and no vertex 4.
    Orlo::POINT q{-1, -1};
    EXPECT_FALSE(line->LinePreviousPoint(q, kUnit, 0));
    EXPECT_FALSE(line->LineNextPoint(q, kUnit, 3));
    EXPECT_FALSE(line->LineCurrentPoint(q, kUnit, 4));
    EXPECT_EQ(q, (Orlo::POINT{-1, -1}));
    EXPECT_TRUE(line->LineNextPoint(q, kUnit, 2));
    EXPECT_EQ(q, (Orlo::POINT{36, 10}));
    EXPECT_TRUE(line->LinePreviousPoint(q, kUnit, 1));
    EXPECT_EQ(q, (Orlo::POINT{10, 10}));

    line->LineDeletePoint(1, false);
    // An index past the end is ignored, so only the vertex at 20.5 is gone.
    line->LineDeletePoint(7, false);
    EXPECT_EQ(Traces(*line), (std::vector<double>{10.5, 30.5, 36.5}));
}

// Distances are in pixels. A box counts as filled, so its inside and its edge give 0; a polyline
// of one vertex acts as a point, a longer one is measured to its segments. A fiducial answers with
// the largest double even at its own place, so it is not picked this way.
TEST_F(GeoFixture, PickingByDistanceAndByRectangle) {
    auto box = On(boxes, "Box", {{10, 10}, {30, 40}}, kUnit);
    auto pt = On(points, "Point", {{50, 50}}, kUnit);
    auto one = On(lines, "Polyline", {{70, 70}}, kUnit);
    auto two = On(lines, "Polyline", {{0, 100}, {20, 100}}, kUnit);
    auto fid = On(fids, "Fiducial", {{5, 5}}, kUnit);
    const double far = std::numeric_limits<double>::max();
    struct Case {
        CObservation* o;
        Orlo::POINT at;
        double want;
    } cases[] = {
        {box.get(), {20, 20}, 0}, {box.get(), {10, 40}, 0}, {box.get(), {35, 20}, 5}, {pt.get(), {50, 57}, 7},
        {one.get(), {70, 73}, 3}, {two.get(), {10, 96}, 4}, {fid.get(), {5, 5}, far},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.o->DistanceFromPointXandT(c.at, kUnit), c.want, 1e-6);

    // For rectangles a box is only its outline, unlike for distances: a rectangle that touches no
    // edge misses it.
    EXPECT_FALSE(box->IntersectedByRect({15, 15, 25, 25}, kUnit));  // wholly inside
    EXPECT_TRUE(box->IntersectedByRect({5, 15, 15, 25}, kUnit));    // across the left edge
    EXPECT_TRUE(pt->IntersectedByRect({40, 40, 50, 50}, kUnit));    // edges count
    EXPECT_FALSE(pt->IntersectedByRect({40, 40, 49, 49}, kUnit));
    // Neither end of the line, at 0 and 20, lies within 5 to 8; the segment between them has to be
    // tested.
    EXPECT_TRUE(two->IntersectedByRect({5, 90, 8, 110}, kUnit));
    EXPECT_FALSE(fid->IntersectedByRect({0, 0, 100, 100}, kUnit));
}

TEST_F(GeoFixture, MovesInPixelsTracesAndSamples) {
    auto line = On(lines, "Polyline", {{10, 10}, {30, 20}}, kUnit);
    const Orlo::SScaleInfo tenth{0, 0, 10, 1};
    line->MoveXandT({0, 0}, {1, 3}, tenth, false);
    // One pixel at ten pixels a trace is a shift of 0.1, computed in single precision. The long
    // constant is 0.1 as a float widened to double; a plain 0.1 would fail this exact comparison.
    EXPECT_EQ(line->GetShape().Vertices()[0]->X(kM), 10.5 + 0.10000000149011612);
    EXPECT_EQ(line->GetShape().Vertices()[1]->Z(kM), 23);

    auto pt = On(points, "Point", {{10, 10}}, kUnit);
    pt->SetTrace(10.5).SetSample(30);
    pt->MoveByTraceAndSample(2, 4);
    EXPECT_EQ(pt->Get().trace_num, 12.5);
    EXPECT_EQ(pt->Get().sample_num, 30);  // the reference sample stays
    EXPECT_EQ(pt->GetShape().Vertices()[0]->X(kM), 12.5);
    EXPECT_EQ(pt->GetShape().Vertices()[0]->Z(kM), 12);  // 4 samples of 0.5 ns

    // Within half a trace and half a sample of the other's reference point.
    CObservation other(*p.db);
    // The test uses the point's vertex and not its reference sample, which is still 30. The vertex
    // at 12 ns is sample 10 + 12 / 0.5 = 34, so 34.4 is 0.4 away and too close, while 34.5 is
    // exactly half a sample away and no longer counts.
    other.SetTrace(12.9).SetSample(9 + 24 + 1 + 0.4);  // time 12 ns is sample 34
    EXPECT_TRUE(pt->IsPointTooClose(other));
    other.SetSample(34.5);
    EXPECT_FALSE(pt->IsPointTooClose(other));
}

TEST_F(GeoFixture, TracesRemovedOrInsertedMoveOrDropTheVertices) {
    // Write refuses an observation whose attached interpretation has id 0, so the interpretation
    // is stored first.
    lines->Write(false);
    auto line = On(lines, "Polyline", {{3, 0}, {6, 0}, {9, 0}, {12, 0}}, kUnit);  // traces 3.5 .. 12.5
    line->Write(false);
    // Traces 5 to 7 removed (shift -3 at 5): 6.5 goes, 9.5 and 12.5 move down by 3.
    line->SetTrace(5, -3, 17);
    EXPECT_EQ(Traces(*line), (std::vector<double>{3.5, 6.5, 9.5}));
    // The reference trace ends up at the first vertex that is left. No Write follows the call:
    // SetTrace has already brought the file up to date, as the vertex count and the reread
    // observation show.
    EXPECT_EQ(line->Get().trace_num, 3.5);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice;"), 3);
    CObservation stored(*p.db, line->Id());
    EXPECT_EQ(Traces(stored), (std::vector<double>{3.5, 6.5, 9.5}));

    // No shift: only what lies beyond the last trace goes.
    line->SetTrace(1, 0, 7);
    EXPECT_EQ(Traces(*line), (std::vector<double>{3.5, 6.5}));

    // A removal covering every vertex deletes the observation's rows.
    line->SetTrace(1, -10, 5);
    EXPECT_EQ(line->Id(), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM shape;"), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice;"), 0);
}

// This constructor builds the whole observation in memory: the trace goes into both the reference
// trace and the single vertex, while sample and time stay 0.
TEST_F(ObsFixture, FiducialsMadeByTheLineRecordsHoldOneVertexAtTheirTrace) {
    CObservation fid(*p.db, p.lineId, "FID 1", 12.5, "Fiducial");
    EXPECT_EQ(fid.LineId(), p.lineId);
    EXPECT_STREQ(fid.Get().title.get(), "FID 1");
    EXPECT_EQ(fid.Get().trace_num, 12.5);
    EXPECT_EQ(fid.Get().sample_num, 0);
    ASSERT_EQ(fid.GetShape().Vertices().size(), 1u);
    EXPECT_EQ(fid.GetShape().ShapeId(), CShapeType::Fiducial);
    EXPECT_EQ(fid.GetShape().Vertices()[0]->X(kM), 12.5);
    EXPECT_EQ(fid.GetShape().Vertices()[0]->Z(kM), 0);
    // With nothing selected the answer is -1, so it must be checked before it is used as an index
    // into the vertices.
    EXPECT_EQ(fid.FirstSelectedPoint(), -1);
    fid.GetShape().Vertices()[0]->SetSelected(true);
    EXPECT_EQ(fid.FirstSelectedPoint(), 0);

    // Built from a line's path instead of its id: the line is looked up, but no shape is made, so
    // one must be set before its vertices are used.
    CObservation onFile(*p.db, std::string(p.lineFile), 3, 4);
    EXPECT_EQ(onFile.LineId(), p.lineId);  // the line of that path in lineset 1
    EXPECT_EQ(onFile.CollectionID(), 1);
    EXPECT_FALSE(onFile.HasShape());
    EXPECT_EQ(onFile.Sequence(), 2147483647u);
}
