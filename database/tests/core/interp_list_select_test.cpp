// Picking and deleting through the interpretation list: the halo rule, activation at the interpretation
// level, the show level's "nothing" bit, the deletion of marked vertices, and two lists on one database
// that hear each other's deletions, as the line viewer wires them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/lists/interp_list.h"
#include "database/records/lines/gpr_line.h"
#include "database/tests/interp_fixture.h"
#include "database/tests/project_fixture.h"
#include "testing/interp_fakes/list_watcher.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB::Testing {
namespace {

/// A list with a fixed screen scale: 10 pixels per trace and per nanosecond.
struct ScaledList : CInterpList {
    // The 96 handed to the base is the dpi that the halo arithmetic below counts on; another value
    // would change the marker's size in pixels and so the tolerances at which a click hits.
    ScaledList(CInterpDatabase& db, const char* path, IWatcher* watcher)
        : CInterpList(db, path, watcher, 96) {
        // The base declares this member, so it is set in the body, after the base has been built.
        // It must equal kScale: observations are placed through kScale while clicks are measured
        // through the list's own scale, and a difference would move each click away from its
        // target.
        scale_ = {0, 0, 10, 10};
    }
    /// Reads every observation the local copies hold, so that a freed one shows under the sanitizer.
    double Touch() const {
        // The sum has no meaning of its own. It makes each read count for something, so the
        // accesses to the observations cannot be dropped as unused.
        double sum = 0;
        for (const auto& copy : local_interps_)
            for (const CObservation* o : copy->Observations()) sum += o->Get().trace_num + o->LineId();
        return sum;
    }
};

// Used wherever a test passes a scale itself, to place an observation or to convert a vertex back
// to pixels. With origin 0, x = 55 lies five and a half traces from the left edge.
const SScaleInfo kScale{0, 0, 10, 10};
const char* const kLine = "Coll/LINE01/LINE01.HD";

/// The fixture project with its global data loaded, and helpers that put interpretations into the
/// project's global list with observations on a line.
struct ListProject : InterpProject {
    // The global data is loaded before a test adds anything, so interpretations made by Global()
    // follow whatever the load brought in. The tests count on the first of them having global
    // index 0.
    ListProject() { db->LoadGlobalData(); }
    // The body runs before the base fixture is torn down, while the database still exists. Lists
    // declared after the project in a test are already gone by then, so no local copy is left
    // pointing at the observations freed here.
    ~ListProject() {
        for (const auto& interp : db->Interpretations()) interp->DeleteAllObservations();
    }

    /// A global interpretation of that kind, displayed and active as asked, with the marker size given.
    std::shared_ptr<CInterpretation> Global(const char* name, const char* kind, bool active,
                                            int32_t markerSize = 0) {
        // The order of calls to Global() matters to the tests: the interpretation is appended to
        // the global list, and its position there is the index that the list's methods and the
        // watcher's messages use.
        auto interp = Interp(name, kind);
        SLineSettings style = interp->LineSettings();
        style.marker_size = markerSize;
        interp->SetLineSettings(style, nullptr, false);
        interp->SetActive(active);
        // A row of its own: a line's copies are told apart by their row ids.
        interp->Write(false);
        db->Interpretations().push_back(interp);
        return interp;
    }

    /// Adds a polyline (or a point, with one screen point) to the interpretation on the line.
    CObservation& Add(const std::shared_ptr<CInterpretation>& interp, const std::vector<POINT>& points,
                      int32_t line = 0) {
        // A single point has to go through the POINT overload, since the vector overload would
        // treat it as a polyline. A line of 0 stands for the fixture's own line, so 0 cannot be
        // used as a real line id here.
        if (points.size() == 1)
            return interp->AddObservation(points[0], kScale, line ? line : lineId, "", "", false);
        return interp->AddObservation(points, kScale, line ? line : lineId, "", "", false);
    }
};

/// The screen point of vertex k of the observation.
POINT At(const CObservation& o, unsigned k) {
    // Tests aim at the position converted back from the stored trace and time instead of the
    // pixels first given to Add(), so an expected distance such as "3 px away" is measured from
    // where the vertex really is.
    POINT p;
    o.GetScreenPointXandT(p, kScale, k);
    return p;
}

// Reads the marks of the vertices in drawing order. The observation has a selection flag of its
// own, which is separate and does not show here.
std::vector<bool> Marks(const CObservation& o) {
    std::vector<bool> marks;
    for (const auto& v : o.GetShape().Vertices()) marks.push_back(v->Selected());
    return marks;
}

// --- the halo rule ---

TEST(InterpListSelect, HaloOfTheMarkerWidensTheReachOfAClick) {
    // Marker 2 pt at 96 dpi: h = 1, halo = (int)(sqrt(2) + 0.5) = 1; a click 3 px away needs tolerance 2.
    struct Case {
        int tolerance;
        int hits;
    };
    // The limit is inclusive: with a halo of 1 the reach is 0 + 1 = 1 and 1 + 1 = 2 for the two
    // misses, and 2 + 1 = 3 for the first hit, exactly the distance of the click. The project is
    // rebuilt for each case so that a mark set by one cannot be seen by the next.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{5, 1}}) {
        SCOPED_TRACE(c.tolerance);
        ListProject p;
        auto interp = p.Global("Targets", "Point", true, 2);
        CObservation& o = p.Add(interp, {{105, 40}});
        ScaledList list(*p.db, kLine, nullptr);
        list.SelectionLevel(SELECT_VERTICES);
        POINT click = At(o, 0);
        // Moving along x alone keeps the distance at exactly 3, with no rounding of a diagonal.
        click.x += 3;
        EXPECT_EQ(list.PointSelect(click, ACTIVE_SELECT, c.tolerance, true), c.hits);
        EXPECT_EQ(Marks(o)[0], c.hits == 1);

        int g = -1, obs = -1, vertex = -1;
        // The search must obey the same reach as the selection, or the cursor would announce a
        // point that a click then misses. The shape type 0 means no filter by kind.
        const CObservation* nearest = list.NearestPoint(g, obs, vertex, click, c.tolerance, nullptr,
                                                        static_cast<CShapeType::EShapeType>(0));
        EXPECT_EQ(nearest != nullptr, c.hits == 1);
        EXPECT_EQ(vertex, c.hits == 1 ? 0 : -1);
    }
}

// --- the interpretation level ---

TEST(InterpListSelect, AClickAtTheInterpretationLevelActivatesOnlyTheFirstInGlobalOrder) {
    ListProject p;
    // Both interpretations get a point at the same pixel, so distance cannot decide between them
    // and the global order has to.
    auto first = p.Global("A", "Point", false);
    auto second = p.Global("B", "Point", false);
    p.Add(first, {{55, 30}});
    p.Add(second, {{55, 30}});
    ListWatcher watcher;
    ScaledList list(*p.db, kLine, &watcher);
    // The list needs its watcher at construction and the watcher needs the list, so the second
    // link is made afterwards. Clearing then drops whatever was recorded during the setup, leaving
    // just the messages of the click.
    watcher.list = &list;
    list.SelectionLevel(SELECT_INTERPRETATIONS);
    watcher.Clear();

    // The click is one pixel off in both directions, about 1.4 px from either point and well
    // within the tolerance of 3. Both are therefore in reach, yet the result is 1.
    EXPECT_EQ(list.PointSelect({56, 31}, ACTIVE_ACTIVATE, 3, true), 1);
    EXPECT_TRUE(first->Active());
    EXPECT_FALSE(second->Active());
    // Each interpretation is cleared in order; the one hit is activated between.
    EXPECT_EQ(watcher.Text(), "Activate 0; Activate 0; Activate 1");
    EXPECT_EQ(list.InterpActiveIdx(), 0);

    // Nothing hit: everything is cleared and nothing activated.
    EXPECT_EQ(list.PointSelect({190, 75}, ACTIVE_ACTIVATE, 3, true), 0);
    EXPECT_EQ(list.InterpActiveIdx(), -1);
}

TEST(InterpListSelect, ShowBitNothingMakesPickingDoNothing) {
    ListProject p;
    auto interp = p.Global("Horizon", "Polyline", true);
    CObservation& o = p.Add(interp, {{55, 30}, {105, 40}});
    ScaledList list(*p.db, kLine, nullptr);
    list.SelectionLevel(SELECT_OBSERVATIONS);
    // 0x01 is the "nothing" bit. It wins over the other bits set with it, so adding it is enough
    // to switch picking off without losing the rest of the level.
    list.ShowLevel(0x01 | 0x06);
    const POINT click = At(o, 0);
    EXPECT_EQ(list.PointSelect(click, ACTIVE_SELECT, 5, true), 0);
    EXPECT_EQ(list.RectSelect({0, 0, 200, 80}, ACTIVE_SELECT, true), 0);
    // The outputs start at 7, a value the search would not give here, so that the -1 expected for
    // the vertex proves it was written even though nothing was found.
    int g = 7, obs = 7, vertex = 7, second = 7;
    EXPECT_EQ(list.NearestPoint(g, obs, vertex, click, 5, &second, static_cast<CShapeType::EShapeType>(0)),
              nullptr);
    EXPECT_EQ(vertex, -1);
    EXPECT_EQ(list.DeleteNearest(click, kScale, ACTIVE_SELECT, 5), 0);
    EXPECT_EQ(interp->CountObservations(), 1);
    // The vertex count is checked separately because a return of 0 does not prove that nothing
    // happened: DeleteNearest also returns 0 when it removes one vertex from a polyline.
    EXPECT_EQ(o.GetShape().Vertices().size(), 2u);
    EXPECT_EQ(list.CountSelected(), 0);

    // Without the bit the same calls reach it.
    list.ShowLevel(0x06);
    EXPECT_EQ(list.PointSelect(click, ACTIVE_SELECT, 5, true), 1);
    EXPECT_NE(list.NearestPoint(g, obs, vertex, click, 5, &second, static_cast<CShapeType::EShapeType>(0)),
              nullptr);
    EXPECT_EQ(vertex, 0);
}

TEST(InterpListSelect, ModeNoneSelectsNothing) {
    ListProject p;
    auto interp = p.Global("Horizon", "Polyline", true);
    CObservation& o = p.Add(interp, {{55, 30}, {105, 40}});
    ScaledList list(*p.db, kLine, nullptr);
    list.SelectionLevel(SELECT_VERTICES);
    EXPECT_EQ(list.PointSelect(At(o, 0), ACTIVE_NONE, 5, true), 0);
    EXPECT_EQ(list.RectSelect({0, 0, 200, 80}, ACTIVE_NONE, true), 0);
    EXPECT_EQ(list.DeleteNearest(At(o, 0), kScale, ACTIVE_NONE, 5), 0);
    // The same rectangle with ACTIVE_SELECT takes both vertices, which shows that the zeros above
    // come from the mode and not from a rectangle that misses.
    EXPECT_EQ(list.RectSelect({0, 0, 200, 80}, ACTIVE_SELECT, true), 2);
}

// --- counting ---

TEST(InterpListSelect, CountingFollowsTheLevel) {
    ListProject p;
    auto lines = p.Global("Horizon", "Polyline", true);
    auto points = p.Global("Targets", "Point", true);
    CObservation& line = p.Add(lines, {{55, 30}, {105, 40}, {155, 30}});
    CObservation& point = p.Add(points, {{75, 60}});
    ScaledList list(*p.db, kLine, nullptr);

    list.SelectionLevel(SELECT_OBSERVATIONS);
    // The flags are set directly on the observations and vertices, bypassing the picking code, so
    // this test depends on the counting rule alone.
    line.SetSelected(true);
    point.SetSelected(true);
    line.GetShape().Vertices()[0]->SetSelected(true);
    line.GetShape().Vertices()[2]->SetSelected(true);
    point.GetShape().Vertices()[0]->SetSelected(true);
    // The polyline once plus its two marked vertices; the point observation once, its mark not counted.
    EXPECT_EQ(list.CountSelected(), 4);
    list.SelectionLevel(SELECT_VERTICES);
    // Only marked vertices count at this level: two on the polyline and one on the point make 3,
    // and the flags of the two observations are ignored.
    EXPECT_EQ(list.CountSelected(), 3);
    list.SelectionLevel(SELECT_INTERPRETATIONS);
    EXPECT_EQ(list.CountSelected(), 0);

    list.UnSelectAll();
    // The level is set back before counting again, because at the interpretation level the count
    // is 0 whatever is marked and would prove nothing about the clearing.
    list.SelectionLevel(SELECT_OBSERVATIONS);
    EXPECT_EQ(list.CountSelected(), 0);
    EXPECT_FALSE(line.Selected());
}

TEST(InterpListSelect, RectangleSelectionMarksVerticesInsideAndWholeObservationsItMeets) {
    ListProject p;
    auto lines = p.Global("Horizon", "Polyline", true);
    auto boxes = p.Global("Areas", "Box", true);
    CObservation& line = p.Add(lines, {{55, 30}, {105, 40}, {155, 30}});
    // Add() handles points and polylines only, so the box is added through the RECT overload
    // directly.
    CObservation& box = boxes->AddObservation(RECT{20, 50, 60, 70}, kScale, p.lineId, "", "", false);
    ScaledList list(*p.db, kLine, nullptr);
    list.SelectionLevel(SELECT_OBSERVATIONS);
    // The rectangle holds the vertices at x = 55 and x = 105 but not the one at 155. It overlaps
    // the box from x = 40 to 60 and y = 50 to 65 without containing it, and that is enough for a
    // box. Two vertices and one box give 3.
    EXPECT_EQ(list.RectSelect({40, 20, 110, 65}, ACTIVE_SELECT, true), 3);
    EXPECT_EQ(Marks(line), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(box.Selected());
    // A second rectangle with clearing forgets the first.
    EXPECT_EQ(list.RectSelect({150, 20, 160, 35}, ACTIVE_SELECT, true), 1);
    EXPECT_EQ(Marks(line), (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(box.Selected());
}

// --- searches ---

TEST(InterpListSelect, NearestPointGivesTheNearerEndOfTheNearestSegment) {
    ListProject p;
    auto interp = p.Global("Horizon", "Polyline", true);
    CObservation& o = p.Add(interp, {{55, 30}, {105, 30}, {155, 30}});
    ScaledList list(*p.db, kLine, nullptr);
    list.SelectionLevel(SELECT_OBSERVATIONS);
    const POINT v1 = At(o, 1), v2 = At(o, 2);
    struct Case {
        POINT click;
        int tolerance;
        int point;
        int second;
    };
    // The vertices are 50 px apart. A click 10 px past vertex 1 is 40 px from vertex 2, so the
    // huge tolerance brings in both ends and the nearer one comes first. From the middle each end
    // is 25 px away, beyond a tolerance of 4, while the segment itself is only 2 px off.
    const Case cases[] = {
        {{v1.x + 2, v1.y + 1}, 4, 1, -1},            // on a vertex: the other end is out of reach
        {{v1.x + 10, v1.y + 2}, 32767, 1, 2},        // between, nearer vertex 1
        {{v2.x - 12, v2.y + 2}, 32767, 2, 1},        // between, nearer vertex 2
        {{(v1.x + v2.x) / 2, v1.y + 2}, 4, -1, -1},  // on the segment, both ends out of reach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click.x);
        // The second end starts at -9, since -1 is itself an expected answer and an output left
        // untouched would otherwise pass.
        int g = -1, obs = -1, vertex = -1, second = -9;
        // The observation is returned in each case, even in the last, where the vertex is -1. A
        // caller must therefore test the vertex index as well as the pointer before using it.
        EXPECT_EQ(list.NearestPoint(g, obs, vertex, c.click, c.tolerance, &second,
                                    static_cast<CShapeType::EShapeType>(0)),
                  &o);
        EXPECT_EQ(g, 0);
        EXPECT_EQ(obs, 0);
        EXPECT_EQ(vertex, c.point);
        EXPECT_EQ(second, c.second);
    }
    // A filter of another kind finds nothing.
    int g = -1, obs = -1, vertex = 5;
    // The pointer for the second end may be null when the caller has no use for it.
    EXPECT_EQ(list.NearestPoint(g, obs, vertex, v1, 5, nullptr, CShapeType::Point), nullptr);
    EXPECT_EQ(vertex, -1);
}

TEST(InterpListSelect, ClosestSegmentOfASinglePointOutOfReachKeepsTheTolerance) {
    ListProject p;
    auto interp = p.Global("Targets", "Point", true);
    CObservation& o = p.Add(interp, {{55, 30}});
    ScaledList list(*p.db, kLine, nullptr);
    int g = 0, obs = 0, first = 5, second = 5;
    POINT far = At(o, 0);
    far.x += 40;
    // A return equal to the tolerance means that nothing closer was found. The indices tell a miss
    // apart: both are reset to -1 from the 5 they held.
    EXPECT_EQ(list.LineClosestSegment(far, g, obs, first, second, 7), 7.0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    POINT near = At(o, 0);
    near.y += 3;
    EXPECT_EQ(list.LineClosestSegment(near, g, obs, first, second, 7), 3.0);
    EXPECT_EQ(first, 0);
}

TEST(InterpListSelect, ObservationInARectangleIsTheLastActiveCopysHit) {
    ListProject p;
    auto a = p.Global("A", "Point", true);
    auto b = p.Global("B", "Point", true);
    p.Add(a, {{55, 30}});
    CObservation& later = p.Add(b, {{65, 35}});
    ScaledList list(*p.db, kLine, nullptr);
    int vertex = -1;
    const POINT pa = At(*a->Observations()[0], 0), pb = At(later, 0);
    // The rectangle runs from 2 px outside one point to 2 px outside the other, so both are hit
    // and the answer shows which one wins. In the nearest search below, the first point is about
    // 11 px from the click, beyond the tolerance of 5, so there is no tie to settle.
    EXPECT_EQ(list.GetObsInRect({pa.x - 2, pa.y - 2, pb.x + 2, pb.y + 2}, &vertex), &later);
    EXPECT_EQ(vertex, 0);
    EXPECT_EQ(list.GetNearestObs(At(later, 0), &vertex, 5), &later);
}

TEST(InterpListSelect, SelectedPointWithoutAnActiveInterpretationIsAnError) {
    ListProject p;
    auto interp = p.Global("Horizon", "Polyline", false);
    CObservation& o = p.Add(interp, {{55, 30}, {105, 40}});
    ScaledList list(*p.db, kLine, nullptr);
    try {
        // With no observation handed in, the list has to look in the active interpretation, and
        // here there is none.
        list.LinePointSelected(nullptr);
        FAIL() << "no error";
    } catch (const CError& e) {
        EXPECT_STREQ(e.what(), "No active interp");
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.Severity(), 3);
        EXPECT_STREQ(e.Source(), "interp_list");
    }
    o.GetShape().Vertices()[1]->SetSelected(true);
    // An observation handed in is used as it is, so the call succeeds although its interpretation
    // is still inactive.
    CObservation* given = &o;
    EXPECT_EQ(list.LinePointSelected(&given), 1);
    interp->SetActive(true);
    // A pointer that holds null asks for a search instead: the active interpretation is looked
    // through and the observation with the marked vertex is written back.
    CObservation* found = nullptr;
    EXPECT_EQ(list.LinePointSelected(&found), 1);
    EXPECT_EQ(found, &o);
}

// --- deleting ---

TEST(InterpListSelect, DeletingOneMarkedVertexMarksItsPredecessor) {
    struct Case {
        unsigned marked;
        std::vector<bool> after;
    };
    // Removing vertex 1 leaves the old 0 and 2, and 0 becomes marked. Removing vertex 0 leaves no
    // predecessor, so the new first vertex takes the mark. Removing vertex 2 marks the old 1, now
    // the last. Some vertex thus stays marked, and repeated deletes can go on without a new click.
    for (const Case& c : {Case{1, {true, false}}, Case{0, {true, false}}, Case{2, {false, true}}}) {
        SCOPED_TRACE(c.marked);
        ListProject p;
        auto interp = p.Global("Horizon", "Polyline", true);
        CObservation& o = p.Add(interp, {{55, 30}, {105, 40}, {155, 30}});
        ScaledList list(*p.db, kLine, nullptr);
        list.SelectionLevel(SELECT_OBSERVATIONS);
        // The neighbours are about 50 px away, so a tolerance of 2 marks exactly the one vertex
        // under test.
        ASSERT_EQ(list.PointSelect(At(o, c.marked), ACTIVE_SELECT, 2, true), 1);
        EXPECT_EQ(list.DeleteSelected(), 1);
        EXPECT_EQ(Marks(o), c.after);
        // The next Delete takes the marked neighbour.
        EXPECT_EQ(list.DeleteSelected(), 1);
        EXPECT_EQ(o.GetShape().Vertices().size(), 1u);
    }
}

TEST(InterpListSelect, DeletingTheOnlyVertexDeletesTheObservationEverywhere) {
    ListProject p;
    auto interp = p.Global("Targets", "Point", true);
    CObservation& o = p.Add(interp, {{55, 30}});
    // A second point stays behind, so the counts of 1 below show that one observation was removed
    // and not the whole interpretation's contents.
    p.Add(interp, {{155, 60}});
    ListWatcher seen, other;
    ScaledList list(*p.db, kLine, &seen);
    ScaledList second(*p.db, kLine, &other);
    seen.list = &list;
    other.list = &second;
    list.SelectionLevel(SELECT_VERTICES);
    ASSERT_EQ(list.PointSelect(At(o, 0), ACTIVE_SELECT, 2, true), 1);
    // Selecting may send messages as well. Both logs are emptied so that the text compared below
    // comes from the deletion alone.
    seen.Clear();
    other.Clear();
    EXPECT_EQ(list.DeleteSelected(), 1);
    EXPECT_EQ(interp->CountObservations(), 1);
    EXPECT_EQ(list.ObservationsCount(), 1);
    EXPECT_EQ(second.ObservationsCount(), 1);
    // The message carries the index of the interpretation and then that of the observation within
    // it. The second list was not called at all, so this message and its lower count come from the
    // deletion made through the first.
    EXPECT_EQ(other.Text(), "ObsDelete 0 0");
    second.Touch();
}

TEST(InterpListSelect, SelectedObservationsGoAndTheNeighbourIsSelectedNext) {
    ListProject p;
    auto interp = p.Global("Areas", "Box", true);
    std::vector<CObservation*> boxes;
    for (int i = 0; i < 3; ++i)
        boxes.push_back(
            &interp->AddObservation(RECT{10 + 50 * i, 10, 40 + 50 * i, 40}, kScale, p.lineId, "", "", false));
    // The boxes span x = 10 to 40, 60 to 90 and 110 to 140, so they do not touch, and the last one
    // has a neighbour on one side only.
    ScaledList list(*p.db, kLine, nullptr);
    list.SelectionLevel(SELECT_OBSERVATIONS);
    boxes[2]->SetSelected(true);
    EXPECT_EQ(list.DeleteSelected(), 1);
    // The deleted box must not be reached through the vector any more, so the survivors are read
    // from the interpretation. Stopping here on a wrong count keeps index 1 below in range.
    ASSERT_EQ(interp->CountObservations(), 2);
    EXPECT_TRUE(interp->Observations()[1]->Selected());
    EXPECT_FALSE(interp->Observations()[0]->Selected());
    // At the interpretation level nothing is deleted.
    list.SelectionLevel(SELECT_INTERPRETATIONS);
    // The box that inherited the selection is still marked, so this 0 comes from the level and not
    // from an empty selection.
    EXPECT_EQ(list.DeleteSelected(), 0);
    EXPECT_EQ(interp->CountObservations(), 2);
}

TEST(InterpListSelect, DeleteNearestTakesVerticesInReachOrTheObservationUnderTheCursor) {
    ListProject p;
    auto lines = p.Global("Horizon", "Polyline", true);
    auto points = p.Global("Targets", "Point", true);
    CObservation& line = p.Add(lines, {{55, 30}, {105, 40}, {155, 30}});
    CObservation& point = p.Add(points, {{75, 60}});
    ScaledList list(*p.db, kLine, nullptr);
    list.SelectionLevel(SELECT_OBSERVATIONS);
    // Vertex by vertex for the polyline: it returns 0, and the point observation is not in reach.
    EXPECT_EQ(list.DeleteNearest(At(line, 1), kScale, ACTIVE_SELECT, 2), 0);
    EXPECT_EQ(line.GetShape().Vertices().size(), 2u);
    // A point has a single vertex, so taking it removes the whole observation, and the result is 1
    // where the polyline gave 0.
    EXPECT_EQ(list.DeleteNearest(At(point, 0), kScale, ACTIVE_SELECT, 2), 1);
    EXPECT_EQ(points->CountObservations(), 0);
    EXPECT_EQ(list.ObservationsCount(), 1);
}

TEST(InterpListSelect, DeletingOnALineLeavesTheSameNamedLineOfAnotherCollection) {
    ListProject p;
    const int32_t other = p.AddOtherLine();
    // The two lines share a name, so the id is all that tells them apart. With equal ids the rest
    // of the test would prove nothing.
    ASSERT_NE(other, p.lineId);
    auto interp = p.Global("Targets", "Point", true);
    p.Add(interp, {{55, 30}});
    p.Add(interp, {{55, 30}}, other);
    p.Add(interp, {{105, 30}}, other);
    // The observations were added in memory, so they are written here to give the row counts
    // something to find.
    interp->Write(false);
    const std::string perLine =
        "SELECT COUNT(*) FROM observation WHERE gpr_line_id = " + std::to_string(other);
    ASSERT_EQ(Count(*p.db, perLine), 2);

    ScaledList list(*p.db, kLine, nullptr);
    EXPECT_EQ(list.ObservationsCount(), 1);
    list.SelectionLevel(SELECT_OBSERVATIONS);
    // A click with clearing clears this line's marks only; the other line's belong to its own view.
    interp->Observations()[1]->SetSelected(true);
    // The click hits nothing, but with clearing on it still removes marks from what the list
    // holds.
    EXPECT_EQ(list.PointSelect({190, 75}, ACTIVE_SELECT, 0, true), 0);
    EXPECT_TRUE(interp->Observations()[1]->Selected());
    interp->Observations()[1]->SetSelected(false);
    // The other line's observation at the same place is neither picked nor deleted.
    EXPECT_EQ(list.RectSelect({0, 0, 200, 80}, ACTIVE_SELECT, true), 1);
    EXPECT_EQ(list.DeleteSelected(), 1);
    EXPECT_EQ(interp->CountObservations(), 2);
    // This line has nothing left by now, so deleting its contents must return 0 instead of falling
    // back on the other line's observations.
    EXPECT_EQ(list.LineDeleteObs(false), 0);
    EXPECT_EQ(interp->CountObservations(), 2);
    int g = -1, obs = -1, vertex = -1;
    EXPECT_EQ(list.NearestPoint(g, obs, vertex, {55, 30}, 5, nullptr, static_cast<CShapeType::EShapeType>(0)),
              nullptr);
    EXPECT_EQ(Count(*p.db, perLine), 2);
    // The test does not call Write() after the deletion, so the missing row shows that deleting
    // through the list reaches the database by itself.
    EXPECT_EQ(
        Count(*p.db, "SELECT COUNT(*) FROM observation WHERE gpr_line_id = " + std::to_string(p.lineId)), 0);
}

// --- two lists on one database ---

/// Two lists on one line of one database, each wired to its own watcher as the line viewer wires them.
struct TwoLists {
    // The order of the members matters. The interpretations are made from the project, so it comes
    // first, and destruction runs backwards: the lists go before the watchers they report to, and
    // those before the project.
    ListProject p;
    std::shared_ptr<CInterpretation> lines = p.Global("Horizon", "Polyline", true);
    std::shared_ptr<CInterpretation> points = p.Global("Targets", "Point", true);
    ListWatcher seenA, seenB;
    std::unique_ptr<ScaledList> a, b;

    TwoLists() {
        // The observations are added before the lists exist, so both lists pick them up when they
        // are built. Index 0 then holds two polylines and index 1 two points, four observations in
        // all.
        p.Add(lines, {{55, 30}, {105, 40}, {155, 30}});
        p.Add(lines, {{25, 70}, {65, 75}});
        p.Add(points, {{75, 60}});
        p.Add(points, {{175, 20}});
        a = std::make_unique<ScaledList>(*p.db, kLine, &seenA);
        b = std::make_unique<ScaledList>(*p.db, kLine, &seenB);
        seenA.list = a.get();
        seenB.list = b.get();
        seenA.Clear();
        seenB.Clear();
    }
    /// Both lists hold exactly what the project holds on the line, and nothing freed.
    void Consistent() const {
        const int held = lines->CountObservations() + points->CountObservations();
        EXPECT_EQ(a->ObservationsCount(), held);
        EXPECT_EQ(b->ObservationsCount(), held);
        a->Touch();
        b->Touch();
        int g = -1, obs = -1, vertex = -1;
        // The result is not checked. The search is run so that the second list walks its copies by
        // another route than Touch(), and a stale entry would be read here.
        b->NearestPoint(g, obs, vertex, {75, 60}, 0, nullptr, static_cast<CShapeType::EShapeType>(0));
    }
};

TEST(InterpListSelect, EveryDeletionThroughOneListReachesTheOther) {
    {
        SCOPED_TRACE("DeleteFromInterp with no vertex");
        TwoLists t;
        // A vertex of -1 means the whole observation.
        t.a->DeleteFromInterp(1, 0, -1);
        EXPECT_EQ(t.seenB.Text(), "ObsDelete 1 0");
        t.Consistent();
    }
    {
        SCOPED_TRACE("an observation deleting itself through a list");
        TwoLists t;
        CObservation* o = t.lines->Observations()[1];
        // The observation is removed by its own method, so the pointer must not be used after this
        // call.
        EXPECT_TRUE(o->DeleteFromInterp(t.a.get(), -1));
        EXPECT_EQ(t.seenB.Text(), "ObsDelete 0 1");
        t.Consistent();
    }
    {
        SCOPED_TRACE("an observation deleting itself through a list that has no watcher");
        TwoLists t;
        ScaledList quiet(*t.p.db, kLine, nullptr);
        EXPECT_EQ(quiet.ObservationsCount(), 4);
        // A list without a watcher has nobody of its own to tell, but the deletion must still
        // reach the other lists on the database; Consistent() checks that both of them dropped the
        // observation.
        EXPECT_TRUE(t.points->Observations()[0]->DeleteFromInterp(&quiet, -1));
        EXPECT_EQ(quiet.ObservationsCount(), 3);
        quiet.Touch();
        t.Consistent();
        EXPECT_TRUE(t.lines->Observations()[0]->DeleteFromInterp(&quiet, 0));
        EXPECT_EQ(t.lines->Observations()[0]->GetShape().Vertices().size(), 2u);
    }
    {
        SCOPED_TRACE("DeleteFromInterp with a vertex sends nothing");
        TwoLists t;
        // One vertex of three goes and the observation keeps its place. The indices held by the
        // other list remain right, which is why no message is needed.
        t.a->DeleteFromInterp(0, 0, 1);
        EXPECT_EQ(t.seenB.Text(), "");
        EXPECT_EQ(t.lines->Observations()[0]->GetShape().Vertices().size(), 2u);
        t.Consistent();
    }
    {
        SCOPED_TRACE("DeleteNearest");
        TwoLists t;
        // The level is set on the database here and not through a list, and the list works by it
        // all the same.
        t.p.db->SelectLevel(SELECT_OBSERVATIONS);
        EXPECT_EQ(t.a->DeleteNearest({175, 20}, kScale, ACTIVE_SELECT, 3), 1);
        EXPECT_EQ(t.seenB.Text(), "ObsDelete 1 1");
        t.Consistent();
    }
    {
        SCOPED_TRACE("DeleteSelected of a whole polyline");
        TwoLists t;
        t.p.db->SelectLevel(SELECT_VERTICES);
        // The rectangle holds both vertices of the short polyline, and the point at y = 60 lies on
        // its top edge, which counts as inside.
        EXPECT_EQ(t.a->RectSelect({0, 60, 80, 80}, ACTIVE_SELECT, true), 3);
        // The polyline's first vertex, then the polyline that its second empties; the point.
        EXPECT_EQ(t.a->DeleteSelected(), 3);
        // Three deletions give two messages, because taking the first vertex of the polyline
        // leaves the observation alive.
        EXPECT_EQ(t.seenB.Text(), "ObsDelete 0 1; ObsDelete 1 0");
        t.Consistent();
    }
    {
        SCOPED_TRACE("DeleteAllObservationsInInterp");
        TwoLists t;
        t.a->DeleteAllObservationsInInterp(0, true);
        // The observations go from the last to the first, so each index is still valid in the
        // receiving list when its message arrives. Going forwards would have sent index 0 twice.
        EXPECT_EQ(t.seenB.Text(), "ObsDelete 0 1; ObsDelete 0 0");
        EXPECT_TRUE(t.p.db->Changed());
        t.Consistent();
    }
    {
        SCOPED_TRACE("LineDeleteObs");
        TwoLists t;
        EXPECT_EQ(t.a->LineDeleteObs(false), 4);
        EXPECT_EQ(t.a->ObservationsCount(), 0);
        EXPECT_EQ(t.b->ObservationsCount(), 0);
        t.b->Touch();
    }
}

TEST(InterpListSelect, AddingThroughOneListReachesTheOther) {
    TwoLists t;
    // The first argument is the global index of the interpretation. No line is passed: the list
    // supplies its own, as the check of the line id below confirms.
    CObservation& added = t.a->AddObservation(1, POINT{125, 50}, kScale, "new", "", false);
    EXPECT_EQ(t.seenB.Text(), "Add 1 obs");
    EXPECT_EQ(added.LineId(), t.p.lineId);
    t.Consistent();
    t.seenB.Clear();
    t.a->AddObservation(0, std::vector<POINT>{{15, 15}, {35, 25}}, kScale, "", "", false);
    t.a->AddObservation(1, RECT{10, 10, 20, 20}, kScale, "", "", false);
    EXPECT_EQ(t.seenB.Text(), "Add 0 obs; Add 1 obs");
    t.Consistent();
}

TEST(InterpListSelect, AnAnchorIsAddedToTheProjectAndShownByTheLine) {
    ListProject p;
    ScaledList list(*p.db, kLine, nullptr);
    const auto anchors = p.db->GetAnchor();
    ASSERT_TRUE(anchors);
    // The count is taken first and compared afterwards, so the test does not depend on how many
    // anchors the project starts with.
    const int before = anchors->CountObservations();
    SScaleInfo scale{5, 7, 10, 10};
    CObservation& o = list.AddAnchor({55, 30}, scale, "A1", "", false);
    EXPECT_EQ(scale.y_origin, 7);  // the caller's scale stays
    EXPECT_EQ(anchors->CountObservations(), before + 1);
    EXPECT_EQ(anchors->Observations().back(), &o);
    EXPECT_EQ(o.LineId(), p.lineId);
}

TEST(InterpListSelect, APointTooCloseToAnotherOfItsInterpretationIsNotValid) {
    ListProject p;
    auto targets = p.Global("Targets", "Point", true);
    auto empty = p.Global("Empty", "Point", true);
    CObservation& o = p.Add(targets, {{55, 30}});
    ScaledList list(*p.db, kLine, nullptr);
    EXPECT_FALSE(list.IsPointValid(0, At(o, 0)));
    EXPECT_TRUE(list.IsPointValid(0, {155, 70}));
    // The distance is tested within one interpretation only. The same pixel that is refused for
    // the first is accepted for the second, which has no observation here to be close to.
    EXPECT_TRUE(list.IsPointValid(1, At(o, 0)));  // no copy of it on this line
    // Asking about an interpretation that the line does not show must not create anything in it.
    EXPECT_EQ(empty->CountObservations(), 0);
    // The stored name is compared with a std::string so that the text is compared and not two
    // addresses.
    EXPECT_EQ(list.InterpGetNearest({56, 31}, 5)->Get().name.get(), std::string("Targets"));
    EXPECT_EQ(list.InterpGetNearest({190, 75}, 5), nullptr);
}

TEST(InterpListSelect, InsertingAPointNeedsTheInterpretationOnTheLine) {
    ListProject p;
    auto there = p.Global("Horizon", "Polyline", true);
    auto elsewhere = p.Global("Other", "Polyline", true);
    CObservation& o = p.Add(there, {{55, 30}, {155, 30}});
    const int32_t otherLine = p.AddLine("LINE02");
    p.Add(elsewhere, {{55, 30}, {155, 30}}, otherLine);
    ScaledList list(*p.db, kLine, nullptr);
    // The new point lies between the two existing vertices, and the polyline grows from two to
    // three.
    EXPECT_TRUE(list.LineInsertPointXandT(0, 0, {105, 40}, kScale, 1, false, 3));
    EXPECT_EQ(o.GetShape().Vertices().size(), 3u);
    try {
        // Index 1 is valid in the project, but that interpretation has its only observation on
        // LINE02, so this line has no polyline to extend. The list reports that with an error and
        // not with a false result.
        list.LineInsertPointXandT(1, 0, {105, 40}, kScale, 1, false, 3);
        FAIL() << "no error";
    } catch (const CError& e) {
        EXPECT_STREQ(e.what(), "Adding a point to a Polyline that does not exist in the line");
    }
    // The index is looked up within the given interpretation, so the same observation gives -1
    // when asked for under another one.
    EXPECT_EQ(list.ObservationIndex(0, &o), 0);
    EXPECT_EQ(list.ObservationIndex(1, &o), -1);
}

}  // namespace
}  // namespace Orlo::DB::Testing
