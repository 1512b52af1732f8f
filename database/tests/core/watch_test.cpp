// Watchers of the project database, the dirty state and the text-box placement of the drawing interface.

#include <gtest/gtest.h>

#include <sstream>

#include "database/core/interp_database.h"
#include "database/interp/shapes/draw_context.h"
#include "testing/scratch_dir.h"

using namespace Orlo::DB;
using Orlo::POINT;
using Orlo::Testing::ScratchDir;

namespace {

// Each callback appends one token closed by a blank, so a single string comparison checks which
// calls came, in what order and with which arguments. The two InterpAdd overloads write different
// tokens, which tells them apart.
class Recorder : public IWatcher {
public:
    std::string calls;
    void Redraw() override { calls += "R "; }
    void InterpActivate(int i) override { calls += "Act" + std::to_string(i) + " "; }
    void InterpDelete(int i) override { calls += "Del" + std::to_string(i) + " "; }
    void InterpAdd(int i, CObservation*) override { calls += "Add" + std::to_string(i) + " "; }
    void InterpAdd(int i, int) override { calls += "AddIdx" + std::to_string(i) + " "; }
    void ObservationDelete(int i, int o) override {
        calls += "ObsDel" + std::to_string(i) + "/" + std::to_string(o) + " ";
    }
    void InterpHide(int i) override { calls += "Hide" + std::to_string(i) + " "; }
    void InterpReport(int i) override { calls += "Rep" + std::to_string(i) + " "; }
    void InterpSetLineSettings(int i) override { calls += "LS" + std::to_string(i) + " "; }
    void InterpSetInfo(int i, const char* t) override {
        calls += "Info" + std::to_string(i) + (t ? t : "") + " ";
    }
};

// The database is built from dir and log, so both must be declared before it: members are built in
// this order and destroyed in reverse.
struct WatchFixture : testing::Test {
    ScratchDir dir;
    std::ostringstream log;
    CInterpDatabase db{dir / "interp.sdb", dir / "defaults.sqlite", DB_OPEN_READ | DB_OPEN_CREATE, log};
    Recorder a, b;
};

}  // namespace

// Names compare without case, so "line1.dt1" is refused as a duplicate, while a second name for
// the same watcher counts separately. One notice then reaches a twice, each time as a change call
// followed by a redraw.
TEST_F(WatchFixture, RegistrationsByWatcherAndName) {
    EXPECT_TRUE(db.AddWatcher("LINE1.DT1", &a));
    EXPECT_FALSE(db.AddWatcher("line1.dt1", &a));
    EXPECT_TRUE(db.AddWatcher("LINE2.DT1", &a));
    EXPECT_TRUE(db.AddWatcher("LINE1.DT1", &b));
    db.NotifyAll(INTERP_ACTIVATE, 1);
    EXPECT_EQ(a.calls, "Act1 R Act1 R ");
    // Dropping a watcher removes every registration of it, so it is never called again.
    db.DropWatcher(&a);
    a.calls = b.calls = "";
    db.NotifyAll(INTERP_ACTIVATE, 1);
    EXPECT_EQ(a.calls, "");
    EXPECT_EQ(b.calls, "Act1 R ");
}

TEST_F(WatchFixture, NotifyOrder) {
    db.AddWatcher("L", &a);
    db.NotifyAll(INTERP_ADD_OBSERVATION | INTERP_ACTIVATE, 3);
    EXPECT_EQ(a.calls, "Add3 Act3 R ");
    a.calls = "";
    // Nine set bits give nine change calls and then a single redraw. The 4 shows up only in
    // ObsDel2/4 and the text only in Info2x.
    db.NotifyAll(0x1FF, 2, nullptr, 4, "x");
    EXPECT_EQ(a.calls, "LS2 Info2x Del2 Add2 Add2 ObsDel2/4 Act2 Hide2 Rep2 R ");
    a.calls = "";
    db.NotifyAll(0x1FF, -1);  // no index: no change calls, and a clean watcher is not redrawn
    EXPECT_EQ(a.calls, "");
}

TEST_F(WatchFixture, DirtyState) {
    db.AddWatcher("A", &a);
    db.AddWatcher("B", &b);
    db.SetDirty("a");
    EXPECT_EQ(a.calls, "R ");
    EXPECT_TRUE(db.Changed());
    a.calls = "";
    db.NotifyAll(0, -1);  // changed: everybody redraws
    EXPECT_EQ(a.calls + "|" + b.calls, "R |R ");
    // Resets the overall changed state but leaves A marked dirty, which is why the next notice
    // redraws a and not b.
    db.CleanAll();
    a.calls = b.calls = "";
    db.NotifyAll(0, -1);  // only the dirty one
    EXPECT_EQ(a.calls + "|" + b.calls, "R |");
    db.SetDirty("B");
    db.SetClean("A");
    EXPECT_TRUE(db.Changed());  // B is still dirty
    db.SetClean("B");
    EXPECT_FALSE(db.Changed());
    a.calls = b.calls = "";
    db.NotifyAll(0, -1);
    EXPECT_EQ(a.calls + "|" + b.calls, "|");
    // Without a name no watcher is singled out, yet the database still counts as changed.
    db.SetDirty(nullptr);
    EXPECT_TRUE(db.Changed());
}

// The longer axis of the pointer picks the side, and the box is centred on the other axis. For
// (10, 3) and a 20 by 10 box, the left edge sits at 10 and the top at 3 - 5 = -2; for (-10, 0) the
// left edge is -10 - 20 = -30. A pointer of no length is treated as pointing left.
TEST(DrawContext, AttachRectToPointer) {
    struct Case {
        POINT p1;
        int x, y;
    } cases[] = {
        {{10, 3}, 10, -2}, {{3, 10}, -7, 10}, {{-10, 0}, -30, -5}, {{0, -10}, -10, -20}, {{0, 0}, -20, -5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p1.x) + "," + std::to_string(c.p1.y));
        // The 99s must be overwritten, while the size has to survive.
        Rect r{99, 99, 20, 10};
        IDrawContext::AttachRectToPointer({POINT{0, 0}, c.p1}, r);
        EXPECT_EQ(r, (Rect{c.x, c.y, 20, 10}));
    }
}
