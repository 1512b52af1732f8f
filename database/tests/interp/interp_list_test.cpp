// The interpretation list of one line: its local copies, the notice protocol between several lists on
// one project, activation, display and show levels, drawing and writing.

#include "database/interp/lists/interp_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/tests/interp_list_fixture.h"
#include "testing/interp_fakes/recording_draw_context.h"
#include "utils/core/orlo_error.h"

using namespace Orlo::DB;
using namespace Orlo::DB::Testing;
using Orlo::CError;
using Orlo::POINT;
using Orlo::RECT;
using Orlo::SDRect;

namespace {

TEST_F(ListFixture, AListHoldsCopiesOfTheInterpretationsOnItsOwnLineOnly) {
    Stored("Pipes", "Point", 2, 3, 1);
    Stored("Rebar", "Point", 0, 2, 4);  // nothing on this collection's LINE01
    Stored("Voids", "Point", 1, 0, 0);
    p.db->LoadGlobalData();

    WiredList a(*p.db, kLine1);
    EXPECT_EQ(a.list->ShowLevel(), 6);
    EXPECT_EQ(a.list->Line().Id(), p.lineId);
    EXPECT_EQ(a.list->GprLinename(), std::filesystem::path("LINE01/LINE01.HD"));
    EXPECT_EQ(Names(a.list->Local()), (std::vector<std::string>{"Pipes", "Voids"}));
    EXPECT_EQ(a.list->Local()[0]->CountObservations(), 2);
    EXPECT_EQ(a.list->ObservationsCount(), 3);
    EXPECT_EQ(a.list->InterpCount(), 3);
    EXPECT_STREQ(a.list->InterpNameAt(1), "Rebar");
    EXPECT_EQ(a.list->InterpShapeAt(1), CShapeType::Point);
    EXPECT_EQ(a.list->GlobalInterpIdx(Globals()[2]), 2);
    EXPECT_EQ(a.list->GlobalInterpIdx(a.list->Local()[0]), -1);  // a copy is not the project's
    EXPECT_FALSE(p.db->AddWatcher(kLine1, &a.watcher));          // registered under the line's text

    // The same file name in the other lineset is another line.
    WiredList other(*p.db, kOtherLine1);
    EXPECT_EQ(other.list->Line().Id(), otherLine);
    EXPECT_EQ(Names(other.list->Local()), (std::vector<std::string>{"Pipes", "Rebar"}));
    EXPECT_FALSE(a.list->OnLine(*other.list->Local()[0]->Observations()[0]));
    EXPECT_TRUE(other.list->OnLine(*other.list->Local()[0]->Observations()[0]));

    // A reload starts afresh, under the same registration.
    a.list->Reload(&a.watcher);
    EXPECT_EQ(a.list->ObservationsCount(), 3);
    a.watcher.Clear();
    a.list->SetDisplay(0, true);
    EXPECT_EQ(a.watcher.Text(), "Hide 0");  // told once, not once per name
}

TEST_F(ListFixture, TheLinePathNamesTheCollectionAndTheLine) {
    // After "linesets" or "grids" the collection is the second part, and the line's path keeps it.
    TestList sets(*p.db, "linesets/Coll/LINE01/LINE01.HD", nullptr, 96);
    EXPECT_EQ(sets.Line().CollectionID(), 1);
    EXPECT_EQ(sets.Line().FileName(), std::filesystem::path("Coll/LINE01/LINE01.HD"));
    TestList plain(*p.db, "Other\\LINE01\\LINE01.HD", nullptr, 96);
    EXPECT_EQ(plain.Line().Id(), otherLine);
    EXPECT_THROW(TestList(*p.db, "LINE01.HD", nullptr, 96), CError);
    EXPECT_THROW(TestList(*p.db, "grids/Coll", nullptr, 96), CError);
}

TEST_F(ListFixture, DeletionsThroughOneListLeaveNoPointerInAnother) {
    Stored("Pipes", "Point", 3, 1, 0);
    Stored("Voids", "Polyline", 2, 0, 0);
    p.db->LoadGlobalData();
    WiredList a(*p.db, kLine1);
    WiredList b(*p.db, kLine1);
    WiredList c(*p.db, kLine2);
    ASSERT_EQ(b.list->ObservationsCount(), 5);

    // An observation: announced with global indices, then destroyed.
    const CObservation* doomed = a.list->Local()[0]->Observations()[1];
    DeleteByProtocol(*a.list, 0, 1);
    for (WiredList* w : {&a, &b, &c}) EXPECT_EQ(w->watcher.Text(), "ObsDelete 0 1");
    for (WiredList* w : {&a, &b}) {
        EXPECT_EQ(w->list->ObservationsCount(), 4);
        for (const CObservation* o : w->list->Local()[0]->Observations()) EXPECT_NE(o, doomed);
        EXPECT_EQ(Touch(*w->list), 4);
    }
    EXPECT_EQ(Globals()[0]->CountObservations(), 3);  // LINE02's stays
    EXPECT_EQ(c.list->ObservationsCount(), 1);

    // A whole interpretation: announced before it goes, its observations with it.
    for (WiredList* w : {&a, &b, &c}) w->watcher.Clear();
    EXPECT_TRUE(a.list->InterpDelete(Globals()[1]));
    for (WiredList* w : {&a, &b, &c}) EXPECT_EQ(w->watcher.Text(), "Delete 1");
    EXPECT_EQ(Names(b.list->Local()), (std::vector<std::string>{"Pipes"}));
    EXPECT_EQ(Touch(*b.list), 2);
    EXPECT_EQ(Globals().size(), 1u);
    EXPECT_EQ(Count(*p.db, "SELECT COUNT(*) FROM interpretation WHERE name = 'Voids'"), 0);
    EXPECT_FALSE(a.list->InterpDelete(std::make_shared<CInterpretation>(*p.db, "Pipes", "")));

    // A list destroyed before the others drops its registration; the others still hear.
    a.list.reset();
    b.watcher.Clear();
    DeleteByProtocol(*b.list, 0, 0);
    EXPECT_EQ(b.watcher.Text(), "ObsDelete 0 0");
    EXPECT_EQ(Touch(*b.list), 1);
}

TEST_F(ListFixture, AddedObservationsReachTheListsOfTheirLineOnly) {
    Stored("Pipes", "Point", 1, 1, 0);
    Stored("Voids", "Point", 0, 1, 0);
    p.db->LoadGlobalData();
    WiredList a(*p.db, kLine1);
    WiredList b(*p.db, kLine1);
    WiredList c(*p.db, kLine2);

    // Onto LINE01: both of its lists take it; Voids gets a copy where it had none, in name order.
    CObservation& added = Globals()[1]->AddObservation(Obs(p.lineId, "Point", 9), false);
    p.db->NotifyAll(INTERP_ADD_OBSERVATION, 1, &added);
    for (WiredList* w : {&a, &b, &c}) EXPECT_EQ(w->watcher.Text(), "Add 1 obs");
    for (WiredList* w : {&a, &b}) {
        EXPECT_EQ(Names(w->list->Local()), (std::vector<std::string>{"Pipes", "Voids"}));
        EXPECT_EQ(w->list->Local()[1]->Observations()[0], &added);
    }
    EXPECT_EQ(c.list->ObservationsCount(), 2);
    // Still linked to the project's interpretation, which owns it.
    EXPECT_EQ(added.GetInterp(), Globals()[1]);

    // Onto the other lineset's LINE01, of the same file name: not this line.
    CObservation& elsewhere = Globals()[0]->AddObservation(Obs(otherLine, "Point", 4), false);
    p.db->NotifyAll(INTERP_ADD_OBSERVATION, 0, &elsewhere);
    EXPECT_EQ(a.list->ObservationsCount(), 2);

    // By index, as the other form of the notice gives it.
    Globals()[0]->AddObservation(Obs(p.lineId, "Point", 6), false);
    a.list->AddLocalInterp(0, 3);
    EXPECT_EQ(a.list->Local()[0]->CountObservations(), 2);

    // Deleting the added one through the other list.
    b.watcher.Clear();
    int local = 1, obs = 0;
    b.list->InterpIdxLocal2Global(local, obs);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(obs, 1);  // its place in the project's interpretation
    DeleteByProtocol(*b.list, 1, 0);
    EXPECT_EQ(Touch(*a.list), 2);
    EXPECT_EQ(Touch(*b.list), 1);
}

TEST_F(ListFixture, ActivationDisplayAndReportReachEveryList) {
    Stored("Alpha", "Point", 1, 0, 0);
    Stored("Beta", "Point", 1, 0, 0);
    Stored("Gamma", "Point", 1, 0, 0);
    p.db->LoadGlobalData();
    WiredList a(*p.db, kLine1);
    WiredList b(*p.db, kLine1);

    EXPECT_EQ(a.list->InterpActiveIdx(), -1);
    a.list->InterpActivate(2, true);
    EXPECT_EQ(b.watcher.Text(), "Activate 0; Activate 1; Activate 2; Activate 2");
    EXPECT_EQ(b.watcher.redraws, 4);
    EXPECT_TRUE(b.list->Local()[2]->Active());
    EXPECT_EQ(a.list->InterpActiveIdx(), 2);
    Globals()[0]->SetActive(true);
    EXPECT_EQ(a.list->InterpActiveIdx(), -2);
    b.watcher.Clear();
    a.list->DeActivateAll();
    EXPECT_EQ(b.watcher.Text(), "Activate 0; Activate 1; Activate 2");
    EXPECT_FALSE(b.list->Local()[2]->Active());

    b.watcher.Clear();
    a.list->SetDisplay(1, false);
    a.list->SetReport(1, true);
    SLineSettings look;
    look.line_color = 0xABCDEF;
    a.list->InterpSetLineSettings(0, look, nullptr);
    EXPECT_EQ(b.watcher.Text(), "Hide 1; Report 1; LineSettings 0");
    EXPECT_FALSE(b.list->Local()[1]->Get().display);
    EXPECT_TRUE(b.list->Local()[1]->IsReportable());
    EXPECT_EQ(b.list->Local()[0]->LineSettings().line_color, 0xABCDEFu);

    // A rename arrives with the old name, by which the copy is found.
    b.watcher.Clear();
    Globals()[2]->SetName("Zeta", "renamed", "layer", true);
    EXPECT_EQ(b.watcher.Text(), "Info 2 Gamma");
    EXPECT_EQ(Names(b.list->Local()), (std::vector<std::string>{"Alpha", "Beta", "Zeta"}));
    EXPECT_STREQ(b.list->Local()[2]->Get().layer.get(), "layer");

    // The show level is the list's own; setting it tells nobody of a change.
    b.watcher.Clear();
    EXPECT_EQ(a.list->ShowLevel(0x14), 0x14);
    EXPECT_TRUE(b.watcher.notices.empty());
    EXPECT_EQ(b.list->ShowLevel(), 6);
    // The selection level is the database's, shared by every list.
    a.list->SelectionLevel(SELECT_OBSERVATIONS);
    EXPECT_EQ(b.list->SelectionLevel(), SELECT_OBSERVATIONS);
    EXPECT_TRUE(b.watcher.notices.empty());
}

TEST_F(ListFixture, NamesDifferingInCaseReachTheFirst) {
    Stored("pipes", "Point", 1, 0, 0);
    Stored("Pipes", "Point", 1, 0, 0);
    p.db->LoadGlobalData();
    WiredList a(*p.db, kLine1);
    ASSERT_EQ(Names(a.list->Local()), (std::vector<std::string>{"Pipes", "pipes"}));
    // The second copy's name leads to the first of the two; its observation is not there, so the
    // observation index stays.
    int local = 1, obs = 0;
    a.list->InterpIdxLocal2Global(local, obs);
    EXPECT_EQ(local, 0);
    EXPECT_EQ(obs, 0);
    p.db->CleanAll();

    // An existing name in another case with the same kind is that interpretation; nothing is added.
    const SLineSettings look;
    const auto found = a.list->NewInterpretation("point", look, nullptr, "PIPES", nullptr);
    EXPECT_EQ(found, Globals()[0]);
    EXPECT_EQ(Globals().size(), 2u);
    EXPECT_FALSE(p.db->Changed());

    // Another kind makes a new one: active, in name order, the project marked changed, no copy made.
    const auto made = a.list->NewInterpretation("Polyline", look, nullptr, "Cracks", "new");
    ASSERT_EQ(Globals().size(), 3u);
    EXPECT_EQ(Globals()[0], made);
    EXPECT_TRUE(made->Active());
    EXPECT_EQ(made->ShapeType(), CShapeType::Polyline);
    EXPECT_TRUE(p.db->Changed());
    EXPECT_EQ(a.list->Local().size(), 2u);
    EXPECT_TRUE(a.watcher.notices.empty());
}

TEST_F(ListFixture, LocalCopiesAndProjectInterpretationsAreMatchedByName) {
    Stored("Pipes", "Point", 1, 0, 0);
    Stored("Voids", "Point", 0, 1, 0);
    p.db->LoadGlobalData();
    WiredList a(*p.db, kLine1);

    // Looking for a copy makes one only when asked, in name order; the answer tells whether it was there.
    EXPECT_FALSE(a.list->CheckAddLocalInterp(1, false, nullptr));
    EXPECT_EQ(a.list->Local().size(), 1u);
    EXPECT_FALSE(a.list->CheckAddLocalInterp(Globals()[1], true, nullptr));
    EXPECT_EQ(Names(a.list->Local()), (std::vector<std::string>{"Pipes", "Voids"}));
    EXPECT_TRUE(a.list->CheckAddLocalInterp(1, true, nullptr));
    EXPECT_EQ(a.list->Local().size(), 2u);

    // An observation given to the project through a copy belongs to the project's interpretation.
    auto owned = Obs(p.lineId, "Point", 7);
    CObservation* given = owned.get();
    EXPECT_TRUE(a.list->ObservationAddToGlobal(a.list->Local()[1], std::move(owned)));
    EXPECT_EQ(Globals()[1]->CountObservations(), 2);
    EXPECT_EQ(given->GetInterp(), Globals()[1]);
    auto stranger = std::make_shared<CInterpretation>(*p.db, "Nobody", "");
    auto unowned = Obs(p.lineId, "Point", 8);
    EXPECT_FALSE(a.list->ObservationAddToGlobal(stranger, std::move(unowned)));
    EXPECT_NE(unowned, nullptr);  // still the caller's

    // Destroyed through the copy's name, in whichever interpretation of that name holds it.
    a.list->CheckAddLocalInterp(1, true, given);
    Globals()[1]->Write(false);
    EXPECT_EQ(Rows(p.lineId), 2);
    a.list->DeleteGlobalObs(a.list->Local()[1], given);
    EXPECT_EQ(Globals()[1]->CountObservations(), 1);
    EXPECT_EQ(a.list->Local()[1]->CountObservations(), 0);
    EXPECT_EQ(Rows(p.lineId), 1);

    // Notices about indices the project no longer has are ignored.
    a.list->DeleteLocalObs(7, 0);
    a.list->DeleteLocalObs(0, 5);
    a.list->AddLocalInterp(-1, nullptr);
    a.list->LocalInterpActivate(9);
    EXPECT_EQ(a.list->ObservationsCount(), 1);
}

TEST_F(ListFixture, TranslationMapsTheDataWindowOntoTheScreen) {
    p.db->LoadGlobalData();
    TestList list(*p.db, kLine1, nullptr, 96);
    struct Case {
        RECT screen;
        SDRect data;
        double xScale, xOrigin, yScale, yOrigin;
    };
    const Case cases[] = {
        // 11 traces (1 to 11, plus one) across 100 pixels, 0 to 50 ns down 200.
        {{0, 0, 100, 200}, {1, 0, 12, 50}, 10, -10, 4, 0},
        // Mirrored: the right edge left of the left one.
        {{100, 10, 0, 210}, {12, 0, 1, 50}, 10, -10, 4, 10},
        // One trace wide: maps as one unit instead of dividing by zero; a zero time span likewise.
        {{0, 0, 40, 100}, {5, 20, 6, 20}, 40, -200, 100, -2000},
        {{40, 0, 0, 100}, {6, 0, 5, 10}, 40, -200, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.left) + " " + std::to_string(c.data.x1));
        list.SetTranslation(c.screen, c.data);
        EXPECT_DOUBLE_EQ(list.GetScale().x_scale, c.xScale);
        EXPECT_DOUBLE_EQ(list.GetScale().x_origin, c.xOrigin);
        EXPECT_DOUBLE_EQ(list.GetScale().y_scale, c.yScale);
        EXPECT_DOUBLE_EQ(list.GetScale().y_origin, c.yOrigin);
    }
    EXPECT_EQ(list.PointsToPixelsHalved(2.0), 1);
    EXPECT_EQ(list.PointsToPixelsHalved(3.0), 2);
    EXPECT_EQ(list.PointsToPixelsHalved(0.0), 0);
}

TEST_F(ListFixture, DrawingFollowsTheShowLevelAndPutsActiveOnesOnTop) {
    Stored("A-text", "Annotation", 1, 0, 0, 10);
    Stored("B-point", "Point", 1, 0, 0, 20);
    Stored("C-line", "Polyline", 1, 0, 0, 30);
    Stored("D-box", "Box", 1, 0, 0, 40);
    Stored("E-hidden", "Point", 1, 0, 0, 50);
    p.db->LoadGlobalData();
    Globals()[4]->SetDisplay(false, false);
    WiredList a(*p.db, kLine1);
    a.list->SetTranslation({0, 0, 200, 100}, {1, 0, 21, 8});
    // The copies follow the project through the notices.
    a.list->SetDisplay(4, false);

    auto colours = [&](int showLevel) {
        a.list->ShowLevel(showLevel);
        RecordingDrawContext context;
        a.list->Draw(context);
        std::string out;
        for (const std::string& call : context.calls)
            if (call.rfind("SetLineSettings", 0) == 0) {
                const size_t from = call.find('=') + 1;
                out += call.substr(from, call.find(' ', from) - from) + " ";
            }
        return out;
    };
    // The line's anchors come last, whatever the level says.
    const std::string anchors = std::to_string(p.db->GetAnchor()->LineSettings().line_color) + " ";
    // Boxes, polylines, points, text boxes (a text box sets its look twice); hidden ones with 0x10 only.
    EXPECT_EQ(colours(6), "40 30 20 10 10 " + anchors);
    EXPECT_EQ(Names(a.list->Local()),
              (std::vector<std::string>{"D-box", "C-line", "B-point", "E-hidden", "A-text"}));
    EXPECT_EQ(colours(0x04 | 0x10), "40 30 20 50 " + anchors);  // inactive text boxes need 0x02
    EXPECT_EQ(colours(0x04 | 0x20 | 0x10), "40 30 20 50 10 10 " + anchors);
    EXPECT_EQ(colours(0x07), "");
    // Level 0 hides everything inactive; an active one still shows, on top.
    a.list->InterpActivate(2, true);  // C-line
    EXPECT_EQ(colours(0), "30 " + anchors);
    EXPECT_EQ(colours(6), "40 20 10 10 30 " + anchors);
}

TEST_F(ListFixture, WritingKeepsOtherLinesObservations) {
    Stored("Pipes", "Point", 2, 3, 4);
    Stored("Voids", "Polyline", 1, 2, 1);
    p.db->LoadGlobalData();
    const int before2 = Rows(line2), beforeOther = Rows(otherLine);
    ASSERT_EQ(before2, 5);
    ASSERT_EQ(beforeOther, 5);

    WiredList a(*p.db, kLine1);
    WiredList b(*p.db, kLine2);
    a.list->Write(false);
    EXPECT_EQ(Rows(p.lineId), 3);
    EXPECT_EQ(Rows(line2), before2);
    EXPECT_EQ(Rows(otherLine), beforeOther);

    // Deleting everything this list shows on LINE01 leaves the other lineset's LINE01 alone.
    while (!a.list->Local().empty() && a.list->ObservationsCount() > 0) {
        for (int l = 0; l < static_cast<int>(a.list->Local().size()); ++l)
            if (a.list->Local()[static_cast<size_t>(l)]->CountObservations() > 0) {
                DeleteByProtocol(*a.list, l, 0);
                break;
            }
    }
    a.list->Write(false);
    p.db->Write();
    EXPECT_EQ(FileRows(p.lineId), 0);
    EXPECT_EQ(FileRows(line2), before2);
    EXPECT_EQ(FileRows(otherLine), beforeOther);
    EXPECT_EQ(b.list->ObservationsCount(), 5);
    EXPECT_EQ(Touch(*b.list), 5);
}

}  // namespace
