// Mouse scripts on an offscreen view of a line of the fixture project: each script sets an edit mode and
// plays presses, moves and releases at traces and times (with pixel offsets and modifiers) through the
// view's mouse events into the interpretation handler, then the project database is read back.

#include "apps/line_viewer/interp/interp_handler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/interp/interpretation_list.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

using Orlo::POINT;
using Orlo::S3DPoint;
using Orlo::DB::CObservation;

/// A view that forwards its mouse events to its handler while an edit mode is on, as the line view does,
/// and records what the handler asks of it.
class ScriptView : public QWidget, public IInterpView {
public:
    QRect image{20, 20, 400, 300};
    CInterpHandler* handler = nullptr;
    SInterpEditState* state = nullptr;
    int invalidations = 0;
    std::vector<QRect> overlays;
    std::vector<QPoint> cursorMoves;
    std::vector<std::string> errors;
    std::deque<std::string> texts;
    std::vector<QPoint> textPrompts;
    int beeps = 0;
    int entry = -1;
    QPoint cursor;

    ScriptView() { setMouseTracking(true); }

    QRect ImageRect() const override { return image; }
    void InvalidateView() override {
        ++invalidations;
        update();
    }
    void UpdateOverlay(const QRect& area) override {
        overlays.push_back(area);
        update(area);
    }
    void UpdateCursor() override {}
    void ShowInterpretationEntry(int e) override { entry = e; }
    void RefreshShowLevel() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    bool AskText(const QPoint& at, std::string& text) override {
        textPrompts.push_back(at);
        if (texts.empty()) return false;
        text = texts.front();
        texts.pop_front();
        return true;
    }
    void Beep() override { ++beeps; }
    void MoveCursorTo(const QPoint& client) override {
        cursorMoves.push_back(client);
        cursor = client;
    }
    QPoint CursorPos() const override { return cursor; }

protected:
    bool Editing(const QPoint& p) const {
        return handler && state && state->editMode != 0 && image.contains(p);
    }
    void mousePressEvent(QMouseEvent* e) override {
        cursor = e->position().toPoint();
        if (Editing(cursor)) handler->OnLButton(false, cursor.x(), cursor.y(), e->modifiers());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        cursor = e->position().toPoint();
        if (Editing(cursor)) handler->OnLButton(true, cursor.x(), cursor.y(), e->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        cursor = e->position().toPoint();
        if (Editing(cursor)) handler->DrawTracking(cursor.x(), cursor.y(), e->modifiers());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::gray);
        if (handler) handler->Draw(painter);
    }
};

/// One step of a script: a press, move or release at a trace and time, shifted by whole pixels.
struct SStep {
    char kind;  // 'p' press, 'm' move, 'r' release, 'c' move + press + release
    double trace;
    double time;
    int dx = 0;
    int dy = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

/// A view on one line of the fixture, with its list (wired to the database's notices) and handler.
struct Pane {
    ScriptView view;
    CInterpListWatcher watcher;
    std::shared_ptr<CInterpretationList> list;
    std::unique_ptr<CInterpHandler> handler;

    Pane(Orlo::DB::CInterpDatabase& db, SInterpEditState& state, const char* line) {
        list = std::make_shared<CInterpretationList>(96, &watcher, line, db);
        watcher.list = list.get();
        handler = std::make_unique<CInterpHandler>(view, list, &state, line);
        watcher.changed = [this] {
            handler->RetakePicks();
            view.update();
        };
        view.handler = handler.get();
        view.state = &state;
        // Traces 1..40 across the data area, 10 pixels each; 0..25 ns down it, 12 pixels per ns.
        list->SetTranslation(Orlo::RECT{20, 20, 420, 320}, Orlo::SDRect{0, 0, 41, 25});
        view.resize(440, 340);
        view.show();
    }

    QPoint At(double trace, double time, int dx = 0, int dy = 0) const {
        POINT p;
        Orlo::DB::GetScreenPointXandT(S3DPoint{trace, 0, time}, list->GetScale(), p);
        return {p.x + dx, p.y + dy};
    }

    void Send(QEvent::Type type, const QPoint& at, Qt::KeyboardModifiers modifiers) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QCoreApplication::sendEvent(&view, &event);
    }

    void Play(const std::vector<SStep>& steps) {
        for (const SStep& s : steps) {
            const QPoint at = At(s.trace, s.time, s.dx, s.dy);
            switch (s.kind) {
                case 'p':
                    Send(QEvent::MouseButtonPress, at, s.modifiers);
                    break;
                case 'm':
                    Send(QEvent::MouseMove, at, s.modifiers);
                    break;
                case 'r':
                    Send(QEvent::MouseButtonRelease, at, s.modifiers);
                    break;
                default:
                    Send(QEvent::MouseMove, at, s.modifiers);
                    Send(QEvent::MouseButtonPress, at, s.modifiers);
                    Send(QEvent::MouseButtonRelease, at, s.modifiers);
            }
        }
    }
};

class InterpMouse : public Orlo::Testing::ApplicationTest {
protected:
    void SetUp() override {
        // One fixture at a time: each keeps its work folder current while it lives.
        panes_.clear();
        fixture_.reset();
        fixture_ = std::make_unique<Orlo::Testing::FixtureProject>();
        auto& db = fixture_->Db();
        const int32_t l1 = fixture_->setLines[0];
        pipesId_ = Orlo::Testing::AddInterpretation(db, "Pipes", "Polyline", 0x0000FF, true,
                                                    {{l1, {{5, 15}, {12, 16}}}, {l1, {{20, 16}, {30, 18}}}});
        // The interpretations as the viewer finds them when it opens the project.
        db.LoadGlobalData();
    }

    Pane& Open(const char* line = "set1/line 1.HD") {
        panes_.push_back(std::make_unique<Pane>(fixture_->Db(), state_, line));
        return *panes_.back();
    }

    /// Makes the named interpretation the active one, as picking it in the selector does.
    int Activate(Pane& pane, const char* name) {
        for (int i = 0; i < pane.list->InterpCount(); ++i)
            if (std::string(pane.list->InterpNameAt(i)) == name) {
                pane.list->InterpActivate(i, true);
                state_.activeIndex = i;
                return i;
            }
        ADD_FAILURE() << name;
        return -1;
    }

    void Mode(Pane& pane, int mode) { pane.handler->SetToolType(mode, true); }

    /// Writes the lists' interpretations and counts rows with a connection of its own.
    int Rows(const std::string& sql) {
        for (auto& pane : panes_) pane->list->Write(false);
        Orlo::DB::CDatabase db(fixture_->DatabasePath(), Orlo::DB::DB_OPEN_READONLY);
        auto stmt = db.Prepare("SELECT COUNT(*) AS n FROM " + sql);
        db.Step(stmt);
        int32_t n = -1;
        db.GetColumn(stmt, &n, "n");
        stmt.reset();
        db.Close();
        return n;
    }
    int PipeRows() { return Rows("observation WHERE interpretation_id = " + std::to_string(pipesId_)); }
    int PipeVertices() {
        return Rows("vertice WHERE shape_id IN (SELECT shape_id FROM observation WHERE interpretation_id = " +
                    std::to_string(pipesId_) + ")");
    }

    std::shared_ptr<Orlo::DB::CInterpretation> Pipes(Pane& pane) { return (*pane.list)[state_.activeIndex]; }

    Orlo::Testing::PrivateHome home_;
    std::unique_ptr<Orlo::Testing::FixtureProject> fixture_;
    int32_t pipesId_ = 0;
    SInterpEditState state_;
    std::vector<std::unique_ptr<Pane>> panes_;
};

TEST_F(InterpMouse, ClicksInAddModeDrawAPolylineOfFourVertices) {
    Pane& pane = Open();
    Activate(pane, "Pipes");
    ASSERT_EQ(PipeRows(), 2);
    Mode(pane, EDIT_ADD);
    pane.Play({{'c', 4, 3}, {'c', 10, 5}, {'c', 16, 4}, {'c', 22, 6}});
    pane.handler->SetNewPolyline(true);
    pane.Play({{'c', 30, 3}});  // ends the polyline: nothing is added
    EXPECT_EQ(PipeRows(), 3);
    EXPECT_EQ(PipeVertices(), 8);
    EXPECT_TRUE(pane.view.errors.empty());
}

TEST_F(InterpMouse, InSelectModeAPressNearAVertexSnapsOntoItAndTheReleaseMovesIt) {
    Pane& pane = Open();
    Activate(pane, "Pipes");
    Mode(pane, EDIT_SELECT);
    const QPoint vertex = pane.At(12, 16);
    pane.Play({{'m', 12, 16, 3, -2}, {'p', 12, 16, 3, -2}});
    ASSERT_EQ(pane.handler->PointerState(), CInterpHandler::POINTER_HELD);
    ASSERT_FALSE(pane.view.cursorMoves.empty());
    EXPECT_EQ(pane.view.cursorMoves.back(), vertex);  // exactly onto the vertex
    pane.Play({{'m', 14, 20}, {'r', 14, 20}});
    EXPECT_EQ(pane.handler->PointerState(), CInterpHandler::POINTER_HOVER);
    // The vertex lies where the button came up: trace 14, 20 ns (to the pixel).
    const std::string moved =
        "vertice WHERE abs(x - 14) < 0.1 AND abs(z - 20) < 0.1 AND shape_id IN (SELECT "
        "shape_id FROM observation WHERE interpretation_id = " +
        std::to_string(pipesId_) + ")";
    EXPECT_EQ(Rows(moved), 1);
    EXPECT_EQ(PipeVertices(), 4);
}

TEST_F(InterpMouse, APressAtAPolylinesEndJoinsItToTheEndWhereTheButtonComesUp) {
    Pane& pane = Open();
    Activate(pane, "Pipes");
    Mode(pane, EDIT_JOIN);
    pane.list->LineSelectEnds();
    // More than 10 pixels from every end: nothing starts, and the release repaints nothing.
    pane.Play({{'m', 8, 10}, {'p', 8, 10}});
    EXPECT_FALSE(pane.handler->JoinArmed());
    const int repaints = pane.view.invalidations;
    pane.Play({{'r', 8, 10}});
    EXPECT_EQ(pane.view.invalidations, repaints);
    EXPECT_EQ(PipeRows(), 2);
    // From the end of the first piece to the start of the second.
    pane.Play({{'m', 12, 16, 2, 1},
               {'p', 12, 16, 2, 1},
               {'m', 16, 16},
               {'m', 20, 16, -1, 0},
               {'r', 20, 16, -1, 0}});
    EXPECT_EQ(PipeRows(), 1);
    EXPECT_EQ(PipeVertices(), 4);
    EXPECT_EQ(state_.editMode, EDIT_SELECT);  // nothing left to join
    EXPECT_EQ(pane.handler->Picked(), nullptr);
    EXPECT_TRUE(pane.view.errors.empty());
}

TEST_F(InterpMouse, InsertingBeyondAnEndAddsAVertexBeforeTheFirstOrAfterTheLast) {
    const struct {
        const char* name;
        double trace, time;  // pressed just beyond this end
        double newTrace, newTime;
        bool first;
    } cases[] = {
        {"before the first vertex", 5, 15, 3, 14, true},
        {"after the last vertex", 30, 18, 33, 19, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Pane& pane = Open();
        Activate(pane, "Pipes");
        Mode(pane, EDIT_INSERT);
        const int dx = c.first ? -3 : 3;
        pane.Play({{'m', c.trace, c.time, dx, 0},
                   {'p', c.trace, c.time, dx, 0},
                   {'m', c.newTrace, c.newTime},
                   {'r', c.newTrace, c.newTime}});
        EXPECT_EQ(pane.view.beeps, 0);
        EXPECT_EQ(PipeVertices(), 5);
        // The new vertex is the observation's first or last.
        CObservation* piece = nullptr;
        for (CObservation* o : Pipes(pane)->Observations())
            if (o->GetShape().Vertices().size() == 3) piece = o;
        ASSERT_NE(piece, nullptr);
        POINT end;
        ASSERT_TRUE(piece->GetScreenPointXandT(end, pane.list->GetScale(), c.first ? 0u : 2u));
        EXPECT_EQ(QPoint(end.x, end.y), pane.At(c.newTrace, c.newTime));
    }
}

TEST_F(InterpMouse, ARectangleInDeleteModeDeletesWhatItHoldsAndAZeroSizeOneOnlySelects) {
    Pane& pane = Open();
    Activate(pane, "Pipes");
    Mode(pane, EDIT_DELETE);
    // A press and release on one spot over a vertex, without a hover first: a zero-size rectangle.
    pane.Play({{'p', 12, 16}, {'r', 12, 16}});
    EXPECT_EQ(PipeRows(), 2);
    EXPECT_GT(pane.list->CountSelected(), 0);
    // A rectangle around the second piece deletes it.
    pane.Play({{'m', 18, 13}, {'p', 18, 13}, {'m', 25, 16}, {'m', 32, 20}, {'r', 32, 20}});
    EXPECT_EQ(PipeRows(), 1);
    EXPECT_EQ(pane.handler->Picked(), nullptr);
    pane.view.repaint();
}

TEST_F(InterpMouse, AnAnnotationReleasedNearItsPointerGetsItsBox30PixelsAway) {
    const struct {
        int dx, dy;      // the release from the press, in pixels
        int boxX, boxY;  // where the box end is stored, from the press
    } cases[] = {
        {4, 50, 30, 50},      // near in x: pushed right
        {-6, -40, -30, -40},  // near in x, to the left: pushed left
        {60, 3, 60, 30},      // near in y: pushed down
        {5, 5, 30, 30},       // near in both
        {60, 40, 60, 40},     // far: stays
    };
    Pane& pane = Open("set1/LINE02.HD");
    Activate(pane, "Notes");
    Mode(pane, EDIT_ADD);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        pane.view.texts.push_back("pipe");
        const QPoint press = pane.At(10, 10);
        pane.Play({{'m', 10, 10}, {'p', 10, 10}, {'m', 10, 10, c.dx, c.dy}, {'r', 10, 10, c.dx, c.dy}});
        ASSERT_NE(pane.handler->Picked(), nullptr);
        EXPECT_EQ(pane.view.textPrompts.back(), press);
        POINT end;
        ASSERT_TRUE(pane.handler->Picked()->GetScreenPointXandT(end, pane.list->GetScale(), 1u));
        EXPECT_NEAR(end.x, press.x() + c.boxX, 1);
        EXPECT_NEAR(end.y, press.y() + c.boxY, 1);
    }
    // A cancelled prompt adds nothing.
    const auto before = (*pane.list)[state_.activeIndex]->CountObservations();
    pane.Play({{'m', 20, 10}, {'p', 20, 10}, {'m', 25, 15}, {'r', 25, 15}});
    EXPECT_EQ((*pane.list)[state_.activeIndex]->CountObservations(), before);
}

TEST_F(InterpMouse, ARectangleOnOneTraceActsAsAClickAndCtrlExtendsTheSelection) {
    Pane& pane = Open();
    Activate(pane, "Pipes");
    Mode(pane, EDIT_SELECT);
    // From 20 pixels above the vertex to 3 pixels beside it, within one trace: a click there.
    pane.Play({{'m', 12, 16, 0, -20}, {'p', 12, 16, 0, -20}, {'m', 12, 16, 2, 0}, {'r', 12, 16, 2, 0}});
    EXPECT_EQ(pane.list->CountSelected(), 1);
    ASSERT_NE(pane.handler->Picked(), nullptr);
    // The same across traces selects what the rectangle holds: nothing.
    pane.Play({{'m', 12, 16, -15, -20}, {'p', 12, 16, -15, -20}, {'m', 12, 16, -4, 4}, {'r', 12, 16, -4, 4}});
    EXPECT_EQ(pane.list->CountSelected(), 0);
    // Clicks select one piece, then with Ctrl the other as well; a plain click keeps one.
    pane.Play({{'c', 5, 15}});
    EXPECT_EQ(pane.list->CountSelected(), 1);
    pane.Play({{'c', 30, 18, 0, 0, Qt::ControlModifier}});
    EXPECT_EQ(pane.list->CountSelected(), 2);
    pane.Play({{'c', 20, 16}});
    EXPECT_EQ(pane.list->CountSelected(), 1);
}

TEST_F(InterpMouse, MovesInSelectModeRepaintOnlyTheMarksStrip) {
    Pane& pane = Open();
    Activate(pane, "Pipes");
    Mode(pane, EDIT_SELECT);
    pane.Play({{'m', 12, 16}, {'p', 12, 16}});
    const int repaints = pane.view.invalidations;
    pane.view.overlays.clear();
    pane.Play({{'m', 13, 17}, {'m', 14, 18}});
    EXPECT_EQ(pane.view.invalidations, repaints);
    ASSERT_FALSE(pane.view.overlays.empty());
    for (const QRect& strip : pane.view.overlays) EXPECT_LT(strip.width() * strip.height(), 400 * 300 / 4);
    pane.Play({{'r', 14, 18}});
}

TEST_F(InterpMouse, TwoViewsOfOneInterpretationLetGoOfWhatTheOtherDeletes) {
    Pane& a = Open();
    Pane& b = Open();
    Pane& c = Open("set1/LINE03.HD");
    Activate(a, "Pipes");
    // The second view holds the second piece; the first deletes it by rectangle.
    Mode(b, EDIT_SELECT);
    b.Play({{'m', 20, 16}, {'p', 20, 16}});
    ASSERT_NE(b.handler->Picked(), nullptr);
    Mode(a, EDIT_DELETE);
    a.Play({{'m', 18, 13}, {'p', 18, 13}, {'m', 32, 20}, {'r', 32, 20}});
    EXPECT_EQ(b.handler->Picked(), nullptr);
    state_.editMode = EDIT_SELECT;
    b.Play({{'m', 22, 17}, {'r', 22, 17}});
    for (Pane* p : {&a, &b, &c}) p->view.repaint();
    EXPECT_EQ(PipeRows(), 1);
    // The first view deletes the interpretation's last piece on this line through its picked point.
    Mode(a, EDIT_SELECT);
    a.Play({{'m', 12, 16}, {'p', 12, 16}, {'r', 12, 16}});
    a.handler->SetToolType(EDIT_SELECT, true);
    EXPECT_TRUE(a.handler->DeletePickedPoint());
    for (Pane* p : {&a, &b, &c}) p->view.repaint();
    EXPECT_EQ(b.handler->Picked(), nullptr);
}

}  // namespace
}  // namespace Trevan
