// Joining and splitting polyline pieces through a line's interpretation list: the join directions, joins
// and cuts of marked pieces, cuts at a vertex, marking the ends, and two lists on one database kept in
// step by the notices while pieces are absorbed and added.

#include "database/interp/lists/interp_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape.h"
#include "database/interp/shapes/vertice.h"
#include "database/records/lines/gpr_line.h"
#include "database/tests/interp_fixture.h"
#include "testing/interp_fakes/list_watcher.h"
#include "utils/core/geometry/sd_rect.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::POINT;
using Orlo::RECT;
using Orlo::S3DPoint;
using Orlo::SDRect;

namespace {

const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;
const char* const kLine = "Coll/LINE01/LINE01.HD";

/// The traces of an observation's vertices, in order.
std::vector<double> Traces(const CObservation& o) {
    std::vector<double> out;
    for (const auto& v : o.GetShape().Vertices()) out.push_back(v->X(kM));
    return out;
}

/// Which vertices carry a mark.
std::vector<bool> Marks(const CObservation& o) {
    std::vector<bool> out;
    for (const auto& v : o.GetShape().Vertices()) out.push_back(v->Selected());
    return out;
}

void Mark(const CObservation& o, std::initializer_list<size_t> which) {
    for (size_t k : which) o.GetShape().Vertices()[k]->SetSelected(true);
}

void MarkEnds(const CObservation& o) {
    Mark(o, {0, o.GetShape().Vertices().size() - 1});
}

/// A project with the polyline interpretation "Horizon" (active, in the project's list) and a second
/// collection "Other" holding a line of the same file name as the first one's.
struct JoinFixture : ::testing::Test {
    InterpProject p;
    std::shared_ptr<CInterpretation> horizon;
    // Screens of 10 pixels per trace and per nanosecond, data 0 at the screen's 0.
    RECT screen{0, 0, 190, 100};
    SDRect data{0, 0, 20, 10};

    JoinFixture() {
        horizon = p.Interp("Horizon", "Polyline");
        horizon->SetActive(true);
        p.db->Interpretations().push_back(horizon);
    }

    /// A piece of the interpretation on that line through (trace, 3 ns) at each trace.
    CObservation* Piece(const std::shared_ptr<CInterpretation>& interp, std::vector<double> traces,
                        int32_t line = 0) {
        std::vector<S3DPoint> points;
        for (double t : traces) points.push_back({t, 0, 3});
        std::vector<S3DPoint*> pointers;
        for (auto& q : points) pointers.push_back(&q);
        auto o = std::make_unique<CObservation>(*p.db);
        o->SetLine(line ? line : p.lineId);
        o->SetShape(CShape(*p.db, "Polyline", pointers));
        return &interp->AddObservation(std::move(o), false);
    }
    CObservation* Piece(std::vector<double> traces) { return Piece(horizon, std::move(traces)); }

    std::unique_ptr<CInterpList> List(IWatcher* watcher, const char* line = kLine) {
        auto list = std::make_unique<CInterpList>(*p.db, line, watcher, 96);
        list->SetTranslation(screen, data);
        return list;
    }

    /// The line "Other/LINE01/LINE01.HD": a second collection with a line of the same file name.
    int32_t OtherLine() { return p.AddOtherLine(); }
};

}  // namespace

// --- the join directions ---

/// How the ends of A and B are offered to a join.
enum class Offer { AllEndsMarked, ASelectedBFirstMarked, BothSelected };

struct JoinCase {
    const char* name;
    std::vector<double> a, b;
    Offer offer;
    std::vector<double> joined;
};

class JoinTable : public JoinFixture, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinTable, TheNearestOfferedEndsMeetAndBIsAbsorbedIntoA) {
    const JoinCase& c = GetParam();
    CObservation* a = Piece(c.a);
    CObservation* b = Piece(c.b);
    switch (c.offer) {
        case Offer::AllEndsMarked:
            MarkEnds(*a);
            MarkEnds(*b);
            break;
        case Offer::ASelectedBFirstMarked:
            a->SetSelected(true);
            Mark(*b, {0});
            break;
        case Offer::BothSelected:
            a->SetSelected(true);
            b->SetSelected(true);
            break;
    }
    auto list = List(nullptr);
    EXPECT_EQ(list->LineJoinsPossible(), 1);
    EXPECT_EQ(list->LineJoinSelected(), 1);
    ASSERT_EQ(horizon->CountObservations(), 1);
    EXPECT_EQ(horizon->Observations()[0], a);
    EXPECT_EQ(Traces(*a), c.joined);
    EXPECT_EQ(list->ObservationsCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, JoinTable,
    ::testing::Values(
        // Ends:                                          A            B
        JoinCase{"FirstToFirst", {10, 12, 14}, {8, 6, 4}, Offer::AllEndsMarked, {4, 6, 8, 10, 12, 14}},
        JoinCase{"LastToFirst", {2, 4, 6}, {8, 10, 12}, Offer::AllEndsMarked, {2, 4, 6, 8, 10, 12}},
        JoinCase{"FirstToLast", {10, 12, 14}, {2, 4, 6}, Offer::AllEndsMarked, {2, 4, 6, 10, 12, 14}},
        JoinCase{"LastToLast", {2, 4, 6}, {12, 10, 8}, Offer::AllEndsMarked, {2, 4, 6, 8, 10, 12}},
        // A's first and last lie as far from B's first as from B's last: a tie joins last to last.
        JoinCase{"TieJoinsLastToLast", {4, 6}, {2, 8}, Offer::AllEndsMarked, {4, 6, 8, 2}},
        // A selected offers both its ends; B offers only its first, which lies nearer A's last.
        JoinCase{"SelectedAMeetsBsMarkedFirst",
                 {2, 4, 6},
                 {8, 10},
                 Offer::ASelectedBFirstMarked,
                 {2, 4, 6, 8, 10}},
        // Whole pieces without marked ends measure nothing: last to last, B reversed.
        JoinCase{"WholePiecesJoinLastToLast", {2, 4}, {8, 10}, Offer::BothSelected, {2, 4, 10, 8}}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

TEST_F(JoinFixture, ThreeSelectedPiecesBecomeOneInOneCall) {
    CObservation* a = Piece({2, 3});
    CObservation* b = Piece({5, 6});
    CObservation* c = Piece({8, 9});
    for (CObservation* o : {a, b, c}) o->SetSelected(true);
    auto list = List(nullptr);
    EXPECT_EQ(list->LineJoinsPossible(), 2);
    EXPECT_EQ(list->LineJoinSelected(), 2);
    ASSERT_EQ(horizon->CountObservations(), 1);
    std::vector<double> traces = Traces(*horizon->Observations()[0]);
    EXPECT_EQ(traces.size(), 6u);
    std::sort(traces.begin(), traces.end());
    EXPECT_EQ(traces, (std::vector<double>{2, 3, 5, 6, 8, 9}));
    EXPECT_EQ(list->ObservationsCount(), 1);
}

TEST_F(JoinFixture, OnlyActivePolylinesWithTwoCandidatesJoin) {
    CObservation* a = Piece({2, 3});
    CObservation* b = Piece({5, 6});
    MarkEnds(*a);
    auto list = List(nullptr);
    EXPECT_EQ(list->LineJoinsPossible(), 0);  // one candidate has nothing to join
    EXPECT_EQ(list->LineJoinSelected(), 0);
    MarkEnds(*b);
    horizon->SetActive(false);
    list->LocalInterpActivate(0);
    EXPECT_EQ(list->LineJoinsPossible(), 0);
    EXPECT_EQ(list->LineJoinSelected(), 0);
    EXPECT_EQ(horizon->CountObservations(), 2);
    EXPECT_EQ(list->LineGluePossible(), 0);
    horizon->SetActive(true);
    list->LocalInterpActivate(0);
    EXPECT_EQ(list->LineGluePossible(), 1);
}

TEST_F(JoinFixture, LineJoinAbsorbsTheSecondPieceAtTheEndsGiven) {
    CObservation* a = Piece({2, 4});
    Piece({6, 8});
    auto list = List(nullptr);
    list->LineJoin(0, 0, 0, 1, 1);  // A at its first, B from its last
    ASSERT_EQ(horizon->CountObservations(), 1);
    EXPECT_EQ(Traces(*a), (std::vector<double>{6, 8, 2, 4}));
    // A piece is never joined to itself.
    list->LineJoin(0, 0, 1, 0, 0);
    EXPECT_EQ(Traces(*a), (std::vector<double>{6, 8, 2, 4}));
    EXPECT_EQ(horizon->CountObservations(), 1);
}

TEST_F(JoinFixture, AJoinDeletesTheAbsorbedPiecesRows) {
    Piece({2, 4});
    Piece({6, 8});
    horizon->Write(false);
    ASSERT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation"), 2);
    auto list = List(nullptr);
    list->LineJoin(0, 0, 1, 1, 0);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation"), 1);
    list->Write(false);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation"), 1);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice v JOIN observation o ON o.shape_id = v.shape_id"),
              4);
}

// --- splitting ---

TEST_F(JoinFixture, SplittingAtTheMarkedSegmentsLeavesThreePieces) {
    CObservation* o = Piece({0, 1, 2, 3, 4, 5, 6});
    Mark(*o, {1, 2, 4, 5});
    auto list = List(nullptr);
    EXPECT_EQ(list->LineSplitsPossible(), 2);
    EXPECT_NE(list->LineSplitSelected(), 0);
    ASSERT_EQ(horizon->CountObservations(), 3);
    EXPECT_EQ(Traces(*horizon->Observations()[0]), (std::vector<double>{0, 1}));
    EXPECT_EQ(Traces(*horizon->Observations()[1]), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(Traces(*horizon->Observations()[2]), (std::vector<double>{5, 6}));
    // The pieces belong to the project's interpretation and lie on the source's line.
    for (CObservation* piece : horizon->Observations()) {
        EXPECT_EQ(piece->GetInterp(), horizon);
        EXPECT_EQ(piece->LineId(), p.lineId);
    }
    EXPECT_EQ(list->ObservationsCount(), 3);
    EXPECT_EQ(list->LineSplitsPossible(), 0);
    EXPECT_EQ(list->LineSplitSelected(), 0);
}

TEST_F(JoinFixture, ASplitPieceKeepsTheLineOfItsSourceInAnyCollection) {
    // The same file name in two collections: the piece must stay on the source's own line.
    const int32_t other = OtherLine();
    ASSERT_NE(other, p.lineId);
    CObservation* o = Piece(horizon, {1, 2, 3, 4}, other);
    Mark(*o, {1, 2});
    auto list = List(nullptr, "Other/LINE01/LINE01.HD");
    EXPECT_EQ(list->LineSplitSelected(), 1);
    ASSERT_EQ(horizon->CountObservations(), 2);
    EXPECT_EQ(horizon->Observations()[1]->LineId(), other);
    EXPECT_EQ(list->ObservationsCount(), 2);

    auto first = List(nullptr);
    Mark(*horizon->Observations()[1], {0, 1});
    EXPECT_EQ(first->LineSplitSelected(), 0);  // nothing of Horizon on the first collection's line
}

TEST_F(JoinFixture, LineSplitMovesTheVerticesAfterTheOneGiven) {
    CObservation* o = Piece({1, 2, 3, 4, 5});
    auto list = List(nullptr);
    list->LineSplit(0, 0, 4);  // nothing follows the last vertex
    EXPECT_EQ(horizon->CountObservations(), 1);
    list->LineSplit(0, 0, 2);
    ASSERT_EQ(horizon->CountObservations(), 2);
    EXPECT_EQ(Traces(*o), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Traces(*horizon->Observations()[1]), (std::vector<double>{4, 5}));
    EXPECT_EQ(horizon->Observations()[1]->LineId(), p.lineId);
    EXPECT_EQ(list->ObservationsCount(), 2);
    // Before the first vertex: everything moves.
    list->LineSplit(0, 1, -1);
    ASSERT_EQ(horizon->CountObservations(), 3);
    EXPECT_TRUE(Traces(*horizon->Observations()[1]).empty());
    EXPECT_EQ(Traces(*horizon->Observations()[2]), (std::vector<double>{4, 5}));
    EXPECT_EQ(list->LineGluePossible(), 1);  // the emptied piece is no piece
}

TEST_F(JoinFixture, LineSplitWritesThePieceAsPartOfItsInterpretation) {
    Piece({1, 2, 3, 4, 5});
    horizon->Write(false);
    const int32_t id = horizon->Id();
    auto list = List(nullptr);
    list->LineSplit(0, 0, 1);
    // The piece's row names the interpretation and the source's line; the source's shape lost the
    // moved vertices.
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation"), 2);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation WHERE interpretation_id = " +
                               std::to_string(id) + " AND gpr_line_id = " + std::to_string(p.lineId)),
              2);
    const int32_t source = horizon->Observations()[0]->GetShape().Id();
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM vertice WHERE shape_id = " + std::to_string(source)), 2);
    // A later write of the interpretation keeps exactly the two pieces.
    list->Write(false);
    EXPECT_EQ(
        Count(*p.db, "SELECT COUNT(*) FROM observation WHERE interpretation_id = " + std::to_string(id)), 2);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation WHERE interpretation_id = 0"), 0);
}

TEST_F(JoinFixture, LineSplitOfAnUnsavedInterpretationLeavesTheRowsToItsWrite) {
    Piece({1, 2, 3});
    auto list = List(nullptr);
    list->LineSplit(0, 0, 0);
    EXPECT_EQ(horizon->CountObservations(), 2);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM observation"), 0);
}

// --- ends and clicks ---

TEST_F(JoinFixture, SelectingEndsMarksBothEndsOfEveryPieceButNotOfALonePiece) {
    CObservation* a = Piece({2, 3, 4});
    {
        auto list = List(nullptr);
        EXPECT_EQ(list->LineSelectEnds(), 0);
        EXPECT_EQ(Marks(*a), (std::vector<bool>{false, false, false}));
    }
    CObservation* b = Piece({6, 7});
    auto list = List(nullptr);
    EXPECT_EQ(list->LineSelectEnds(), 4);
    EXPECT_EQ(Marks(*a), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Marks(*b), (std::vector<bool>{true, true}));
    EXPECT_EQ(list->LineJoinsPossible(), 1);
}

TEST_F(JoinFixture, AClickOnAMarkedEndReportsItOnceAndUnmarksBothEnds) {
    CObservation* a = Piece({2, 3, 4});
    Piece({8, 9});
    auto list = List(nullptr);
    list->LineSelectEnds();
    POINT last;
    ASSERT_TRUE(a->GetScreenPointXandT(last, list->GetScale(), 2u));
    const POINT click{last.x + 2, last.y + 1};
    EXPECT_TRUE(list->LinePointIsJoinCandidate(click, 3));
    EXPECT_FALSE(list->LinePointIsJoinCandidate(click, 2));  // distance 2.24 is not below 2

    POINT end{};
    int local = -1, observation = -1, vertex = -1;
    EXPECT_FALSE(list->LineClickForJoin(click, end, local, observation, vertex, 2));
    ASSERT_TRUE(list->LineClickForJoin(click, end, local, observation, vertex, 3));
    EXPECT_EQ(end, last);
    EXPECT_EQ(local, 0);
    EXPECT_EQ(observation, 0);
    EXPECT_EQ(vertex, 2);
    EXPECT_EQ(Marks(*a), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(list->LineClickForJoin(click, end, local, observation, vertex, 3));
    EXPECT_FALSE(list->LinePointIsJoinCandidate(click, 3));
}

TEST_F(JoinFixture, InsertingAPointGoesThroughTheListsScale) {
    CObservation* a = Piece({2, 6});
    auto list = List(nullptr);
    POINT at;
    S3DPoint middle{4, 0, 3};
    GetScreenPointXandT(middle, list->GetScale(), at);
    EXPECT_TRUE(list->LineInsertPoint(at, 0, 0, 1, 2));
    EXPECT_EQ(Traces(*a), (std::vector<double>{2, 4, 6}));
    EXPECT_FALSE(list->LineInsertPoint(at, 0, 0, 1, 2));  // too close to the vertex now there
}

TEST_F(JoinFixture, TheClosestTwoPointsAreOnTheNearestPolylineWhateverLiesNearer) {
    Piece({2, 6, 10});
    // A point nearer to the click, of another kind: not a polyline, so not looked at.
    auto marker = p.Interp("Marker", "Point");
    marker->SetActive(true);
    p.db->Interpretations().push_back(marker);
    Piece(marker, {5});
    auto list = List(nullptr);
    POINT click;
    S3DPoint near{5, 0, 3.5};
    GetScreenPointXandT(near, list->GetScale(), click);
    int interp = -1, observation = -1, first = -1, second = -1;
    CObservation* found = list->LineClosestTwoPointsIn(click, interp, observation, first, second);
    ASSERT_EQ(found, horizon->Observations()[0]);
    EXPECT_EQ(interp, 0);
    EXPECT_EQ(observation, 0);
    EXPECT_EQ(first, 1);  // the nearer end of the nearest segment
    EXPECT_EQ(second, 0);
}

// --- two lists on one database ---

/// Two lists on LINE01 and one on a line of another collection, each wired to its watcher as the line
/// viewer wires its view.
struct TwoLists : JoinFixture {
    ListWatcher wa, wb, wc;
    std::unique_ptr<CInterpList> a, b, c;

    void Open() {
        OtherLine();
        a = List(&wa);
        b = List(&wb);
        c = List(&wc, "Other/LINE01/LINE01.HD");
        wa.list = a.get();
        wb.list = b.get();
        wc.list = c.get();
    }

    void Clear() {
        wa.Clear();
        wb.Clear();
        wc.Clear();
    }
};

TEST_F(TwoLists, AJoinThroughOneListLeavesTheOtherWithoutTheAbsorbedPiece) {
    CObservation* first = Piece({2, 4});
    CObservation* second = Piece({6, 8});
    Piece(horizon, {3, 5}, OtherLine());
    a = List(&wa);
    b = List(&wb);
    wa.list = a.get();
    wb.list = b.get();
    ASSERT_EQ(b->ObservationsCount(), 2);
    MarkEnds(*first);
    MarkEnds(*second);

    EXPECT_EQ(a->LineJoinSelected(), 1);
    // Each list heard of the deletion once, with the piece's global place, before it was destroyed.
    EXPECT_EQ(wa.notices, std::vector<std::string>{"ObsDelete 0 1"});
    EXPECT_EQ(wb.notices, std::vector<std::string>{"ObsDelete 0 1"});
    EXPECT_EQ(b->ObservationsCount(), 1);
    EXPECT_EQ(a->ObservationsCount(), 1);
    ASSERT_EQ(horizon->CountObservations(), 2);
    // The other list works on what is left; a dangling pointer would be read here.
    EXPECT_EQ(b->LineJoinsPossible(), 0);
    EXPECT_EQ(b->LineGluePossible(), 0);
    // The marks travelled with the copied vertices: every segment of the joined piece can be cut.
    EXPECT_EQ(Marks(*first), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(b->LineSplitsPossible(), 3);
}

TEST_F(TwoLists, ASplitThroughOneListReachesEveryListOnThatLineOnly) {
    Open();
    CObservation* o = Piece({0, 1, 2, 3, 4, 5, 6});
    // The lists were made before the piece: they learn of it as the viewer would.
    p.db->NotifyAll(INTERP_ADD_OBSERVATION, 0, o);
    ASSERT_EQ(b->ObservationsCount(), 1);
    ASSERT_EQ(c->ObservationsCount(), 0);
    Clear();

    Mark(*o, {1, 2, 4, 5});
    EXPECT_EQ(a->LineSplitSelected(), 2);
    ASSERT_EQ(horizon->CountObservations(), 3);
    const std::vector<std::string> expected{"Add 0 obs", "Add 0 obs"};
    EXPECT_EQ(wa.notices, expected);
    EXPECT_EQ(wb.notices, expected);
    EXPECT_EQ(wc.notices, expected);
    EXPECT_EQ(a->ObservationsCount(), 3);
    EXPECT_EQ(b->ObservationsCount(), 3);
    EXPECT_EQ(c->ObservationsCount(), 0);  // the same file name in another collection

    // Joined again through the other list: every list lets go of the absorbed pieces.
    Clear();
    b->LineSelectEnds();
    EXPECT_EQ(b->LineJoinSelected(), 2);
    EXPECT_EQ(horizon->CountObservations(), 1);
    EXPECT_EQ(wa.notices.size(), 2u);
    EXPECT_EQ(wa.notices, wb.notices);
    EXPECT_EQ(wc.notices, wb.notices);
    EXPECT_EQ(a->ObservationsCount(), 1);
    EXPECT_EQ(b->ObservationsCount(), 1);
    EXPECT_EQ(a->LineGluePossible(), 0);
}

TEST_F(TwoLists, LineSplitAndLineJoinAnnounceTheirPieces) {
    Open();
    Piece({1, 2, 3, 4, 5});
    p.db->NotifyAll(INTERP_ADD_OBSERVATION, 0, horizon->Observations()[0]);
    Clear();

    a->LineSplit(0, 0, 2);
    EXPECT_EQ(wa.notices, std::vector<std::string>{"Add 0 obs"});
    EXPECT_EQ(wb.notices, std::vector<std::string>{"Add 0 obs"});
    EXPECT_EQ(b->ObservationsCount(), 2);
    Clear();

    b->LineJoin(0, 0, 1, 1, 0);
    EXPECT_EQ(wa.notices, std::vector<std::string>{"ObsDelete 0 1"});
    EXPECT_EQ(wb.notices, std::vector<std::string>{"ObsDelete 0 1"});
    EXPECT_EQ(a->ObservationsCount(), 1);
    EXPECT_EQ(b->ObservationsCount(), 1);
    EXPECT_EQ(Traces(*horizon->Observations()[0]), (std::vector<double>{1, 2, 3, 4, 5}));
}
