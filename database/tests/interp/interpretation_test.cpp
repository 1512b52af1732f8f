// Interpretations: the row with its styles, its observations and bounds written under one savepoint,
// reading with observations, templates, order and equality, and the list of observations.

#include "database/interp/interpretation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "database/interp/template.h"
#include "database/tests/interp_fixture.h"
#include "testing/interp_fakes/recording_draw_context.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;
using Orlo::S3DPoint;

namespace {

// Google Test builds a new fixture for each test, so every test starts with its own project p and
// the counts over whole tables below include only rows that the test itself caused. The helpers
// return query results as text, with a bar after each column and a line end after each row, so
// that a whole row can be compared in one string.
struct InterpFixture : ::testing::Test {
    InterpProject p;

    /// A new observation on LINE01 with a shape of the kind through the (trace, time) points.
    std::unique_ptr<CObservation> Obs(const char* kind, std::vector<S3DPoint> points) {
        // The observation comes back unattached and unwritten, so its id is still 0. The shape is
        // built from pointers into the by-value points, which is why the pointers are collected
        // only once that vector has its final size and are used before the function returns. In
        // each point the first number is the trace and the third the time; the tests leave the
        // middle one at 0.
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(p.lineId);
        o->SetTitle("o", nullptr);
        std::vector<S3DPoint*> ptrs;
        for (auto& q : points) ptrs.push_back(&q);
        o->SetShape(CShape(*p.db, kind, ptrs));
        return o;
    }

    std::string Bounds(int32_t id) {
        return Rows(
            *p.db,
            "SELECT bound_min_x, bound_max_x, bound_min_y, bound_max_y, bound_min_z, bound_max_z FROM "
            "interpretation WHERE interpretation_id = " +
                std::to_string(id) + ";");
    }
    // SQL promises no row order by itself. The ORDER BY lets two of these strings be compared
    // directly, so that a difference means other rows and not another order.
    std::string ObservationIds(int32_t interp) {
        return Rows(*p.db, "SELECT observation_id FROM observation WHERE interpretation_id = " +
                               std::to_string(interp) + " ORDER BY observation_id;");
    }
};

}  // namespace

// The bounds have three sources, taken in turn here: nothing at all, the observations in memory,
// and the stored rows when none are in memory.
TEST_F(InterpFixture, BoundsFollowTheObservationsInMemoryOrStored) {
    // Nothing in memory, nothing stored: all six bounds are 0.
    Owned empty(p.Interp("Empty", "Polyline"));
    empty->Write(false);
    EXPECT_EQ(Bounds(empty->Id()), "0|0|0|0|0|0|\n");

    // Observations without vertices: the starting values stay.
    Owned bare(p.Interp("Bare", "Polyline"));
    // Each minimum starts at the largest double and each maximum at its negative, so that the
    // first vertex would replace both. An observation without a vertex still counts as an
    // observation, hence these values and not the six zeros of the empty interpretation.
    bare->AddObservation(Obs("Polyline", {}), false);
    bare->Write(false);
    EXPECT_EQ(
        Count(*p.db,
              "SELECT COUNT(*) FROM interpretation WHERE interpretation_id = " + std::to_string(bare->Id()) +
                  " AND bound_min_x = 1.7976931348623157e308 AND bound_max_x = -1.7976931348623157e308 "
                  "AND bound_min_y = 1.7976931348623157e308 AND bound_max_z = -1.7976931348623157e308;"),
        1);

    // The extremes are spread over both observations, so neither alone gives the answer: the
    // traces 2, 7, 1 and 3 give 1 to 7, the times 10, 4, 6 and 12 give 4 to 12, and the middle
    // coordinate stays 0 to 0.
    Owned h(p.Interp("H", "Polyline"));
    h->AddObservation(Obs("Polyline", {{2, 0, 10}, {7, 0, 4}}), false);
    h->AddObservation(Obs("Polyline", {{1, 0, 6}, {3, 0, 12}}), false);
    h->Write(false);
    ASSERT_NE(h->Id(), 0);
    EXPECT_EQ(Bounds(h->Id()), "1|7|0|0|4|12|\n");
    EXPECT_EQ(
        Count(*p.db, "SELECT COUNT(*) FROM observation WHERE interpretation_id = " + std::to_string(h->Id())),
        2);
    // Another reader of the file sees the same.
    EXPECT_EQ(RowsInFile(p.project.db,
                         "SELECT bound_min_x, bound_max_x, bound_min_y, bound_max_y, bound_min_z, "
                         "bound_max_z FROM interpretation WHERE name = 'H';"),
              "1|7|0|0|4|12|\n");

    // A second write replaces every row by new ones.
    const std::string before = ObservationIds(h->Id());
    h->Write(false);
    EXPECT_NE(ObservationIds(h->Id()), before);
    // Two rows belong to H and one to Bare. Had the second write added rows without removing the
    // old ones, there would be five.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 3);

    // Read without observations and written again: the rows stay and the bounds come from them.
    p.db->Exec("UPDATE interpretation SET bound_min_x = 99;");
    // The 99 planted just before is wrong on purpose: a minimum of 1 after the write can then only
    // have been computed again. Because this object has no observations in memory, its write must
    // not take the empty list as an order to delete the stored rows.
    auto reread = std::make_shared<CInterpretation>(*p.db, h->Id(), false);
    EXPECT_EQ(reread->CountObservations(), 0);
    const std::string ids = ObservationIds(h->Id());
    reread->Write(false);
    EXPECT_EQ(ObservationIds(h->Id()), ids);
    EXPECT_EQ(Bounds(h->Id()), "1|7|0|0|4|12|\n");
}

// A write replaces the stored observations, so a failure in the middle could lose old rows, keep
// some new ones, or leave objects with ids of rows that are gone. The test checks the file first,
// then the objects, then that the same objects can be written again.
TEST_F(InterpFixture, AWriteStoppedHalfWayLeavesTheFileAndTheIdsAsTheyWere) {
    Owned h(p.Interp("H", "Point"));
    for (int i = 0; i < 3; ++i) h->AddObservation(Obs("Point", {{double(i + 1), 0, 5}}), false);
    h->Write(false);
    const std::string ids = ObservationIds(h->Id());
    const std::string bounds = Bounds(h->Id());
    std::vector<int32_t> held;
    for (auto* o : h->Observations()) held.push_back(o->Id());

    // The third observation insert of the next write is refused by the file.
    AllowPlantedTriggers(*p.db);
    // The trigger counts the inserts in a table of its own and refuses the third. In SQLite,
    // RAISE(ABORT) undoes only the statement that failed, so the two inserts before it stay until
    // the write itself rolls back to its savepoint. Four observations are in the list by then, so
    // the failure falls in the middle of the loop.
    p.db->Exec(
        "CREATE TABLE inserted (n INTEGER); INSERT INTO inserted VALUES (0);"
        "CREATE TRIGGER third BEFORE INSERT ON observation BEGIN "
        "UPDATE inserted SET n = n + 1; "
        "SELECT RAISE(ABORT, 'third') WHERE (SELECT n FROM inserted) >= 3; END;");
    h->AddObservation(Obs("Point", {{9, 0, 9}}), false);
    h->SetName("Renamed", nullptr, nullptr, false);
    EXPECT_THROW(h->Write(false), CError);
    p.db->Exec("DROP TRIGGER third;");

    EXPECT_EQ(ObservationIds(h->Id()), ids);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 3);
    EXPECT_EQ(Bounds(h->Id()), bounds);
    EXPECT_EQ(
        Rows(*p.db, "SELECT name FROM interpretation WHERE interpretation_id = " + std::to_string(h->Id())),
        "H|\n");
    // The two observations inserted before the failure must not keep the ids of their rolled-back
    // rows. The first three objects therefore show the ids from the last good write, while the
    // fourth, which was never stored, is still at 0.
    for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(h->Observations()[i]->Id(), held[i]);
    EXPECT_EQ(h->Observations()[3]->Id(), 0);

    // The same objects write whole once the file accepts them.
    h->Write(false);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 4);
    EXPECT_EQ(
        Rows(*p.db, "SELECT name FROM interpretation WHERE interpretation_id = " + std::to_string(h->Id())),
        "Renamed|\n");
}

// One bad observation does not stop the write, unlike an insert that the file refuses: the call
// returns normally and the other observation is written.
TEST_F(InterpFixture, ObservationsThatCannotBeWrittenKeepTheirRows) {
    Owned h(p.Interp("H", "Point"));
    h->AddObservation(Obs("Point", {{1, 0, 1}}), false);
    h->AddObservation(Obs("Point", {{2, 0, 2}}), false);
    h->Write(false);
    const int32_t second = h->Observations()[1]->Id();

    // A value the file cannot hold: skipped with a message, its stored row kept.
    h->Observations()[1]->SetTrace(std::nan(""));
    h->Write(false);
    EXPECT_EQ(h->Observations()[1]->Id(), second);
    EXPECT_EQ(
        Count(*p.db, "SELECT COUNT(*) FROM observation WHERE observation_id = " + std::to_string(second)), 1);
    // One row is the first observation's, the other is the old row of the skipped one. Removing
    // all old rows before checking the values would leave only one.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 2);
    EXPECT_NE(p.project.log.str().find("Value out of range writing Interp: H, observation skipped."),
              std::string::npos);
    // The bounds count only what was written.
    EXPECT_EQ(Bounds(h->Id()), "1|1|0|0|1|1|\n");
}

// The two cases differ in how far they get: the first has no kind at all, the second has a kind
// but no style. Both throw before the insert, so no row of either name exists and the object's id
// stays 0.
TEST_F(InterpFixture, MissingKindOrStyleIsRefusedBeforeAnyRow) {
    auto noKind = std::make_shared<CInterpretation>(*p.db, "A", "");
    EXPECT_THROW(noKind->Write(false), CError);
    auto noStyle = std::make_shared<CInterpretation>(*p.db, "B", "");
    noStyle->SetShapeType("Point", false);
    EXPECT_THROW(noStyle->Write(false), CError);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM interpretation WHERE name IN ('A', 'B');"), 0);
    EXPECT_EQ(noStyle->Id(), 0);
}

TEST_F(InterpFixture, ReadingWithObservationsLinksThemToTheOwner) {
    int32_t id = 0;
    {
        // The block ends the writing object's life before the reading starts, so everything
        // checked below has come through the file. Display is set to false because a value that
        // was not read back would otherwise look the same as the usual true.
        Owned h(p.Interp("H", "Polyline"));
        h->SetName("H", "desc", "layer", false).SetDisplay(false, false);
        h->AddObservation(Obs("Polyline", {{1, 0, 1}, {2, 0, 2}}), false);
        h->AddObservation(Obs("Polyline", {{3, 0, 3}}), false);
        h->Write(false);
        id = h->Id();
    }
    // Construction and reading are separate steps here because an observation can link back to its
    // interpretation only when a shared pointer already owns it. With the flag true, the
    // constructor would read too early, as the second half of the test shows.
    auto back = std::make_shared<CInterpretation>(*p.db, id, false);
    back->ReadObservations();
    Owned own(back);
    EXPECT_STREQ(back->Get().name.get(), "H");
    EXPECT_STREQ(back->Get().description.get(), "desc");
    EXPECT_STREQ(back->Get().layer.get(), "layer");
    EXPECT_FALSE(back->Get().display);
    EXPECT_TRUE(back->Get().report);
    EXPECT_EQ(back->ShapeType(), CShapeType::Polyline);
    EXPECT_EQ(back->LineSettings().line_color, 0x112233u);
    ASSERT_EQ(back->CountObservations(), 2);
    EXPECT_EQ(back->Observations()[0]->GetInterp(), back);
    EXPECT_EQ(back->Observations()[1]->Sequence(), 1u);
    EXPECT_EQ(back->Observations()[1]->ShapeType(), CShapeType::Polyline);

    // Read inside the constructor, before a shared pointer owns it: linked by id only.
    CInterpretation inside(*p.db, id, true);
    ASSERT_EQ(inside.CountObservations(), 2);
    EXPECT_EQ(inside.Observations()[0]->GetInterp(), nullptr);
    EXPECT_EQ(inside.Observations()[0]->InterpID(), id);

    // Equal to itself as read; a rename is a difference, in either direction of the name order.
    CInterpretation a(*p.db, id, false), b(*p.db, id, false);
    EXPECT_TRUE(a == b);
    b.SetName("A", "desc", "layer", false);
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b == a);
}

// The interpretation first gets a kind, description and layer that differ from the template's, so
// each later check shows a replaced value. Only the star is dropped from the name: "*Polyline"
// becomes "Polyline".
TEST_F(InterpFixture, TemplatesNameByTheRestOfAStarredNameAndClearTheLayer) {
    CTemplate pattern(*p.db, 2);
    // A precondition on the project's stored templates: if row 2 were another template, the checks
    // below would fail for a reason unrelated to applying it, so the test stops here.
    ASSERT_STREQ(pattern.Get().name.get(), "*Polyline");
    Owned h(p.Interp("H", "Point"));
    h->SetName("H", "d", "layer", false);
    h->TemplateApply(pattern, false);
    EXPECT_STREQ(h->Get().name.get(), "Polyline");
    EXPECT_STREQ(h->Get().description.get(), "Layer or horizon");
    EXPECT_EQ(h->Get().layer, nullptr);
    EXPECT_EQ(h->ShapeType(), CShapeType::Polyline);
    EXPECT_TRUE(h->Get().display);
    EXPECT_TRUE(h->Get().report);

    auto made = std::make_shared<CInterpretation>(pattern);
    EXPECT_STREQ(made->Get().name.get(), "Polyline");
    // Its style is an unsaved copy: writing gives it a row of the project's own.
    made->Write(false);
    EXPECT_EQ(Count(*p.db,
                    "SELECT COUNT(*) FROM line_settings WHERE line_settings_id = (SELECT "
                    "active_line_settings_id FROM interpretation WHERE interpretation_id = " +
                        std::to_string(made->Id()) + ");"),
              1);
}

// With five equal names only the kind can decide, and the array lists the kinds in the expected
// order. Each neighbouring pair is compared both ways, since a comparison that returned true both
// ways would not be an order.
TEST_F(InterpFixture, OrderByKindThenNameIgnoringCase) {
    const char* kinds[] = {"Annotation", "Box", "Point", "Polyline", "Fiducial"};
    std::vector<std::shared_ptr<CInterpretation>> list;
    for (const char* k : kinds) list.push_back(p.Interp("same", k));
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        EXPECT_TRUE(CInterpretation::Compare(*list[i], *list[i + 1])) << kinds[i];
        EXPECT_FALSE(CInterpretation::Compare(*list[i + 1], *list[i])) << kinds[i];
    }
    // Compared byte by byte, "BETA" would come before "alpha", because capital letters have the
    // lower codes. The last check, that nothing is less than itself, is what the standard sorting
    // functions require of a comparison.
    auto a = p.Interp("alpha", "Polyline"), b = p.Interp("BETA", "Polyline");
    EXPECT_TRUE(*a < b);
    EXPECT_FALSE(*b < a);
    EXPECT_FALSE(*a < a);
}

TEST_F(InterpFixture, NotificationsGoOnlyWhereAValueChanged) {
    CountingWatcher w;
    p.db->AddWatcher(p.lineFile, &w);
    Owned h(p.Interp("H", "Point"));
    h->AddObservation(Obs("Point", {{1, 0, 1}}), false);
    p.db->CleanAll();
    h->SetDisplay(true, true);  // already shown
    EXPECT_EQ(w.redraws, 0);
    h->SetDisplay(false, true);
    EXPECT_GT(w.redraws, 0);
    // Not among the database's interpretations: index -1, so only the redraw arrives.
    w.redraws = 0;
    h->SetName("K", nullptr, nullptr, true);
    EXPECT_EQ(w.calls, "");
    EXPECT_GT(w.redraws, 0);
    // The watcher is a local variable while the project belongs to the fixture and outlives it, so
    // it has to be unregistered before the test body ends.
    p.db->DropWatcher(&w);
}

// Deletion acts on the file at once: there is no write between the call and the counts. Three
// observations of two vertices make 6 vertices, and removing one leaves 4 along with 2 shapes.
TEST_F(InterpFixture, DeletingAnObservationDeletesItsRowsAndKeepsTheOthersNumbers) {
    Owned h(p.Interp("H", "Polyline"));
    for (int i = 0; i < 3; ++i) h->AddObservation(Obs("Polyline", {{double(i + 1), 0, 1}, {9, 0, 2}}), false);
    h->Write(false);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice;"), 6);
    h->DeleteObservation(0, false);
    ASSERT_EQ(h->CountObservations(), 2);
    // The remaining observations move up in the list but keep their numbers, so place 0 now holds
    // number 1. After a deletion the place in the list and sequence_num must not be used for each
    // other.
    EXPECT_EQ(h->Observations()[0]->Get().sequence_num, 1);
    EXPECT_EQ(h->Observations()[1]->Get().sequence_num, 2);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 2);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice;"), 4);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM shape;"), 2);

    // With two observations left, 2 is the first index past the end and 5 lies well beyond it.
    // Inserting before index 2 is refused below as well, so that call cannot be used to append.
    for (unsigned bad : {2u, 5u}) {
        try {
            h->DeleteObservation(bad, false);
            ADD_FAILURE();
        } catch (const CError& e) {
            EXPECT_STREQ(e.what(), "Sequence out of range");
        }
    }
    EXPECT_THROW(h->ModifyObservation(*h->Observations()[0], 2, false), CError);
    EXPECT_THROW(h->InsertObservationBefore(Obs("Point", {{1, 0, 1}}), 2, false), CError);
    EXPECT_EQ(h->CountObservations(), 2);

    // A polyline's vertex goes alone; a negative point takes the whole observation.
    CObservation* first = h->Observations()[0];
    // One of the four stored vertices goes and three stay. The polyline then has a single vertex,
    // so index 5 names none and the call answers false without deleting anything. After the call
    // with -1 the observation is out of the list, and the test no longer uses its pointer.
    EXPECT_TRUE(first->DeleteFromInterp(h.p, 0));
    EXPECT_EQ(first->GetShape().Vertices().size(), 1u);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice;"), 3);
    EXPECT_FALSE(first->DeleteFromInterp(h.p, 5));
    EXPECT_TRUE(first->DeleteFromInterp(h.p, -1));
    EXPECT_EQ(h->CountObservations(), 1);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 1);
}

// --- observations from the screen, the nearest one, drawing ---

namespace {

// One pixel is one unit with no offset, which keeps the expected values readable. Reading a trace
// from a pixel adds a half, so pixel 3 becomes trace 3.5 and pixel 30 becomes 30.5, while drawing
// gives the original pixel back.
const Orlo::SScaleInfo kUnit{0, 0, 1, 1};

}  // namespace

TEST_F(InterpFixture, ObservationsFromTheScreenTakeTheKindOfTheirUse) {
    Owned anchors(p.Interp("A", "Anchor"));
    Owned points(p.Interp("P", "Point"));
    Owned boxes(p.Interp("B", "Box"));
    Owned notes(p.Interp("N", "Annotation"));
    CObservation& a = anchors->AddObservation(Orlo::POINT{9, 40}, kUnit, p.lineId, "t", "c", false);
    EXPECT_EQ(a.GetShape().ShapeId(), CShapeType::Anchor);
    CObservation& pt = points->AddObservation(Orlo::POINT{9, 40}, kUnit, p.lineId, "", "c", false);
    EXPECT_EQ(pt.GetShape().ShapeId(), CShapeType::Point);
    // An empty title is kept as null, not as an empty string.
    EXPECT_EQ(pt.Get().title, nullptr);
    EXPECT_STREQ(pt.Get().comment.get(), "c");
    EXPECT_EQ(pt.GetInterp(), points.p);
    EXPECT_EQ(pt.Get().sequence_num, 0);
    EXPECT_EQ(points->AddObservation(Orlo::POINT{1, 1}, kUnit, p.lineId, "", "", false).Get().sequence_num,
              1);

    // A rectangle is stored as given, right edge left of the left one included.
    CObservation& b = boxes->AddObservation(Orlo::RECT{30, 5, 10, 25}, kUnit, p.lineId, "b", nullptr, false);
    ASSERT_EQ(b.GetShape().Vertices().size(), 2u);
    EXPECT_EQ(b.GetShape().Vertices()[0]->X(Orlo::UNIT_TYPE::METER), 30.5);
    EXPECT_EQ(b.GetShape().Vertices()[1]->X(Orlo::UNIT_TYPE::METER), 10.5);

    CObservation& n =
        notes->AddObservation(Orlo::POINT{5, 5}, Orlo::POINT{15, 5}, kUnit, p.lineId, "note", false);
    EXPECT_STREQ(n.Get().comment.get(), "note");
    EXPECT_EQ(n.GetShape().ShapeId(), CShapeType::TextBox);

    // Placed before an index by the line's file: the line is set before the sample is read.
    points->InsertObservationBefore(Orlo::POINT{9, 40}, Orlo::SScaleInfo{0, 0, 2, 1}, 1, p.lineFile, "ins",
                                    nullptr, false);
    // The insertion went before index 1, so the new observation stands between the two earlier
    // points. With three in the list, index 3 is the first one refused by the insert and the move
    // that follow.
    ASSERT_EQ(points->CountObservations(), 3);
    EXPECT_STREQ(points->Observations()[1]->Get().title.get(), "ins");
    EXPECT_EQ(points->Observations()[1]->Get().sample_num, 90);
    EXPECT_EQ(points->Observations()[1]->LineId(), p.lineId);
    EXPECT_THROW(
        points->InsertObservationBefore(Orlo::POINT{9, 40}, kUnit, 3, p.lineFile, "x", nullptr, false),
        CError);
    EXPECT_THROW(points->MoveObservation(Orlo::POINT{1, 1}, kUnit, 3, false), CError);
    points->MoveObservation(Orlo::POINT{3, 7}, kUnit, 0, false);
    EXPECT_EQ(points->Observations()[0]->Get().trace_num, 3.5);

    // Replaced by a copy of the given one, which takes the place's number.
    CObservation given(*points->Observations()[2]);
    // The given observation is a local copy of the one at place 2. The list must hold an object of
    // its own, hence the check that the addresses differ, and the new object takes number 0 from
    // the place it fills, not the number it was copied with.
    given.SetTitle("replaced", nullptr);
    points->ModifyObservation(given, 0, false);
    EXPECT_STREQ(points->Observations()[0]->Get().title.get(), "replaced");
    EXPECT_NE(points->Observations()[0], &given);
    EXPECT_EQ(points->Observations()[0]->Get().sequence_num, 0);
    EXPECT_EQ(points->Observations()[0]->GetInterp(), points.p);

    // Everything lands under this interpretation when written.
    points->Write(false);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation WHERE interpretation_id = " +
                               std::to_string(points->Id()) + ";"),
              3);
}

// The index passed by reference has three outcomes: the place of the observation found, -1 when
// those on the line are all too far away, and no change when none lies on the line. It is set to 7
// beforehand so that a write to it can be seen.
TEST_F(InterpFixture, NearestObservationOnALine) {
    Owned lines(p.Interp("L", "Polyline"));
    lines->AddObservation(std::vector<Orlo::POINT>{{0, 0}, {10, 10}}, kUnit, p.lineId, "diag", nullptr,
                          false);
    Owned points(p.Interp("P", "Point"));
    points->AddObservation(Orlo::POINT{50, 50}, kUnit, p.lineId, "far", nullptr, false);
    points->AddObservation(Orlo::POINT{20, 20}, kUnit, p.lineId, "near", nullptr, false);
    const char* file = "line01/LINE01.hd";  // compared as text, case ignored

    int index = 7;
    // 8 pixels across the diagonal: 5.66 pixels away, which counts as 5.
    EXPECT_NE(lines->GetNearest(Orlo::POINT{0, 8}, kUnit, file, index, 5), nullptr);
    EXPECT_EQ(index, 0);
    index = 7;
    EXPECT_EQ(points->GetNearest(Orlo::POINT{20, 26}, kUnit, file, index, 5), nullptr);  // 6.0 away
    EXPECT_EQ(index, -1);
    // The same pixel, 6 away, was refused with a maximum of 5 and is accepted with 6, so the limit
    // itself is included.
    EXPECT_EQ(points->GetNearestObservationSequence(Orlo::POINT{20, 26}, kUnit, file, 6), 1);
    EXPECT_EQ(points->GetNearestObservationSequence(Orlo::POINT{49, 49}, kUnit, file, 0), 0);
    // Any distance with maximum 0; ties keep the earlier one.
    CObservation* o = points->GetNearest(Orlo::POINT{35, 35}, kUnit, file, index, 0);
    // Pixel (35,35) lies 15 across and 15 down from both (50,50) and (20,20), about 21.2 from
    // each. The earlier entry in the list, "far", wins the tie.
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->Get().title.get(), "far");
    // Nothing on that line: none, and the index stays.
    index = 7;
    EXPECT_EQ(points->GetNearest(Orlo::POINT{20, 20}, kUnit, "OTHER/OTHER.HD", index, 0), nullptr);
    EXPECT_EQ(index, 7);
    Owned fids(p.Interp("F", "Fiducial"));
    fids->AddObservation(Orlo::POINT{20, 20}, kUnit, p.lineId, "f", nullptr, false);
    EXPECT_EQ(fids->GetNearest(Orlo::POINT{20, 20}, kUnit, file, index, 0), nullptr);
    EXPECT_EQ(index, 7);
}

// Each case compares the full list of drawing calls, so an extra call or another order fails as
// well. The colour 1122867 is the decimal form of the style's 0x112233.
TEST_F(InterpFixture, DrawingCallsPerKind) {
    Owned points(p.Interp("P", "Point"));
    Owned boxes(p.Interp("B", "Box"));
    Owned handles(p.Interp("H", "Polyline"));
    Owned markers(p.Interp("M", "Polyline", 1));
    Owned notes(p.Interp("N", "Annotation"));
    Owned fids(p.Interp("F", "Fiducial"));
    points->AddObservation(Orlo::POINT{4, 6}, kUnit, p.lineId, "", "", false);
    boxes->AddObservation(Orlo::RECT{30, 40, 10, 20}, kUnit, p.lineId, "", "", false);
    handles->AddObservation(std::vector<Orlo::POINT>{{1, 2}, {3, 4}}, kUnit, p.lineId, "", "", false);
    // One of the two vertices is selected so that the handles differ in their last number, 0 for
    // the first and 1 for the second.
    handles->Observations()[0]->GetShape().Vertices()[1]->SetSelected(true);
    markers->AddObservation(std::vector<Orlo::POINT>{{1, 2}, {3, 4}}, kUnit, p.lineId, "", "", false);
    notes->AddObservation(Orlo::POINT{10, 10}, Orlo::POINT{20, 10}, kUnit, p.lineId, "abc", false);
    fids->AddObservation(Orlo::POINT{5, 5}, kUnit, p.lineId, "", "", false);

    // For markers, rectangles and text boxes the last two numbers are selected, then active; for
    // polylines selected comes first and active third. The box was given with its edges swapped,
    // 30 before 10, and is drawn from the smaller corner to the larger. Handles appear only on an
    // active polyline that is not selected, and a fiducial sets its style but draws nothing.
    struct Case {
        CInterpretation* interp;
        bool active, selected;
        const char* want;
    } cases[] = {
        {points.p.get(), true, false, "SetLineSettings colour=1122867 marker_type=0\nDrawMarker (4,6) 0 1\n"},
        {points.p.get(), false, true, "SetLineSettings colour=1122867 marker_type=0\nDrawMarker (4,6) 1 0\n"},
        {boxes.p.get(), true, false,
         "SetLineSettings colour=1122867 marker_type=0\nDrawRect (10,20)(30,40) 0 1\n"},
        {handles.p.get(), true, false,
         "SetLineSettings colour=1122867 marker_type=0\nDrawPolyline (1,2)(3,4) 0 0 1 0\n"
         "DrawHandle (1,2) 0\nDrawHandle (3,4) 1\n"},
        // Inactive without markers: the line alone; selected: the line alone, marked.
        {handles.p.get(), false, false,
         "SetLineSettings colour=1122867 marker_type=0\nDrawPolyline (1,2)(3,4) 0 0 0 0\n"},
        {handles.p.get(), true, true,
         "SetLineSettings colour=1122867 marker_type=0\nDrawPolyline (1,2)(3,4) 1 0 1 0\n"},
        {markers.p.get(), false, false,
         "SetLineSettings colour=1122867 marker_type=1\nDrawPolyline (1,2)(3,4) 0 0 0 0\n"
         "DrawMarker (1,2) 0 0\nDrawMarker (3,4) 0 0\n"},
        // The text box is measured in the interpretation's style, then drawn to the right of its pointer.
        {notes.p.get(), true, false,
         "SetLineSettings colour=1122867 marker_type=0\nSetLineSettings colour=1122867 marker_type=0\n"
         "MeasureTextBox \"abc\" (10,10)(20,10)\nDrawTextBox (10,10)(20,10) [20,2,22,16] \"abc\" 0 1\n"},
        {fids.p.get(), true, false, "SetLineSettings colour=1122867 marker_type=0\n"},
    };
    for (const auto& c : cases) {
        // A new context for each case keeps the calls of earlier cases out of the text. Both flags
        // are set every time because the same interpretation occurs in several cases.
        RecordingDrawContext context;
        c.interp->SetActive(c.active).SetSelected(c.selected);
        c.interp->Draw(kUnit, context);
        EXPECT_EQ(context.Text(), c.want) << c.interp->Get().name.get();
    }

    // The measured box is what picking uses afterwards.
    CObservation* note = notes->Observations()[0];
    // This depends on the drawing above, which measured the box as left 20, top 2, width 22 and
    // height 16. It covers 20 to 42 across and 2 to 18 down, so (30,8) is inside and the distance
    // is 0. The rectangle of the next check overlaps that box, but the pointer from (10,10) to
    // (20,10) ends left of its edge at 25.
    EXPECT_EQ(note->DistanceFromPointXandT(Orlo::POINT{30, 8}, kUnit), 0);
    EXPECT_EQ(note->IntersectedByRect(Orlo::RECT{25, 0, 40, 20}, kUnit), false);  // only the pointer counts
}

TEST_F(InterpFixture, DeletingTheInterpretationDeletesItsStylesAndObservations) {
    Owned h(p.Interp("H", "Polyline"));
    SLineSettings style;
    // Giving both the style and the second, optional one makes the interpretation own two
    // line_settings rows, which is why the count falls by 2 at the end.
    h->SetLineSettings(style, &style, false);
    h->AddObservation(Obs("Polyline", {{1, 0, 1}, {2, 0, 2}}), false);
    h->Write(false);
    const int32_t styles = Count(*p.db, "SELECT COUNT(*) FROM line_settings;");
    // A derived struct may name an inherited member that outside code cannot reach. The member
    // pointer formed this way still applies to any CInterpretation, so the object need not be an
    // Open.
    struct Open : CInterpretation {
        static int Delete(CInterpretation& i) { return (i.*(&Open::DeleteRow))(false); }
    };
    Open::Delete(*h);
    EXPECT_EQ(h->Id(), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM interpretation WHERE name = 'H';"), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation;"), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice;"), 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM line_settings;"), styles - 2);
    // The first deletion set the id to 0, so there is no row left to delete, and the second call
    // reports that with -1.
    EXPECT_EQ(Open::Delete(*h), -1);
}
