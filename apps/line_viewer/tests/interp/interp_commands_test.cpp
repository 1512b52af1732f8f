// The interpretation commands of a line view of the fixture project: the selector's rows, the
// properties dialog behind "<NEW>", the edit modes, clicks on the view that add observations, and the
// changes the view reports as unsaved.

#include "apps/line_viewer/interp/interp_commands.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAction>

#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/core/interp_database_keeper.h"
#include "apps/line_viewer/dialogs/edit_interp.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/frame/interp_combo.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/setup/view_setup_host.h"
#include "apps/line_viewer/tests/line_window_fixture.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/tools/tool_cursors.h"
#include "apps/line_viewer/views/view_window.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/template.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"
#include "utils/files/orlo_file.h"

namespace Trevan {
namespace {

/// The observations of the interpretation `name` in a database file, read by a connection of its own.
int ObservationRows(const std::filesystem::path& file, const std::string& name) {
    Orlo::DB::CDatabase db(file, Orlo::DB::DB_OPEN_READONLY);
    auto stmt = db.Prepare(
        "SELECT COUNT(*) AS n FROM observation o JOIN interpretation i ON o.interpretation_id = "
        "i.interpretation_id WHERE i.name = ?1;");
    db.Bind(stmt, 1, name);
    db.Step(stmt);
    int32_t n = -1;
    db.GetColumn(stmt, &n, "n");
    stmt.reset();
    db.Close();
    return n;
}

class InterpCommands : public LineWindowTest {
protected:
    void SetStatusPaneText(int pane, const std::string& text) override {
        if (pane == 0) hint_ = text;
    }

    void SetUp() override {
        fixture_ = std::make_unique<Orlo::Testing::FixtureProject>();
        // The project's database is opened, and later written, by the keeper the application uses.
        Orlo::CFileVersionInfo version;
        std::string name;
        std::string release;
        ASSERT_GE(version.Open(), 0);
        ASSERT_TRUE(version.GetString("InternalName", name) && version.GetString("ProductVersion", release));
        keeper_ = std::make_unique<CInterpDatabaseKeeper>(name, release, [this](const SBox& box) {
            errors_.push_back(box.text);
            return kBoxOk;
        });
        Orlo::DB::CInterpDatabase& db = keeper_->OpenInterpDatabase(fixture_->DatabasePath());
        OpenLineWindow(FirstLine());
        if (HasFatalFailure()) return;
        const std::string line = InterpLineName(fixture_->WorkFolder().string(), document_->GetPathName());
        auto link = std::make_unique<CInterpViewLink>(*view_, db, line, app_.InterpState());
        link->moveCursor = [](const QPoint&) {};
        link->showError = [this](const std::string& text) { errors_.push_back(text); };
        auto commands = std::make_unique<CInterpCommands>(*link, combo_, app_.InterpState(),
                                                          app_.InterpDialogMemory(), view_);
        ConnectInterpCommands(*commands, *view_);
        link_ = link.get();
        commands_ = commands.get();
        link->SetCommands(std::move(commands));
        view_->SetInterpLink(std::move(link));
        commands_->FillInterpCombo(0);
        view_->viewport()->grab();
        // The application keeps the project's work folder current while a project is open.
        workFolder_ = std::make_unique<Orlo::change_directory>(fixture_->WorkFolder().string());
    }

    void TearDown() override {
        workFolder_.reset();
        if (view_) view_->SetInterpLink(nullptr);
        LineWindowTest::TearDown();
    }

    /// Makes an interpretation of that kind through "<NEW>"; it becomes active, adding observations.
    void Create(const char* name, const char* kind) {
        Orlo::CScopedModalAnswer answer{[&](QDialog& dialog) {
            auto* edit = dynamic_cast<CEditInterp*>(&dialog);
            ASSERT_NE(edit, nullptr);
            edit->NameEdit()->setText(name);
            edit->ToolCombo()->setCurrentIndex(edit->ToolCombo()->findText(kind, Qt::MatchContains));
            dialog.accept();
        }};
        combo_.setCurrentIndex(1);
        commands_->OnInterpCombo(1);
    }

    /// A point of the data area, `x` and `y` in hundredths of its width and height.
    QPoint Spot(int x, int y) const {
        const QRect area = view_->ImageRect();
        return area.topLeft() + QPoint(area.width() * x / 100, area.height() * y / 100);
    }

    /// The pointer moves to `at` with no button down.
    void Move(const QPoint& at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), view_->viewport()->mapToGlobal(QPointF(at)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view_->viewport(), &move);
    }

    void Click(const QPoint& at) {
        Move(at);
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    /// A drag with the left button held from `from` to `to`.
    void Drag(const QPoint& from, const QPoint& to) {
        Move(from);
        QTest::mousePress(view_->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), view_->viewport()->mapToGlobal(QPointF(to)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view_->viewport(), &move);
        QTest::mouseRelease(view_->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }

    /// The observations of the active interpretation.
    int Observations() { return link_->List()[app_.GetActiveInterpIndex()]->CountObservations(); }

    /// Right-clicks at `at` and answers the menu with the entry `choose` (none: the menu is left), after
    /// noting its entries: "-" a separator, "(off)" after a disabled one, "[x]" after a checked one.
    /// Empty when no menu came.
    std::vector<std::string> Menu(const QPoint& at, const std::string& choose = {}) {
        std::vector<std::string> entries;
        link_->runMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                std::string text = action->isSeparator() ? "-" : action->text().toStdString();
                if (text == choose) chosen = action;
                if (!action->isEnabled()) text += " (off)";
                if (action->isChecked()) text += " [x]";
                entries.push_back(text);
            }
            return chosen;
        };
        Move(at);
        QTest::mousePress(view_->viewport(), Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(view_->viewport(), Qt::RightButton, Qt::NoModifier, at);
        link_->runMenu = nullptr;
        return entries;
    }

    /// Waits for the second after a context menu to pass.
    bool MenuGuardEnds() {
        return QTest::qWaitFor([this] { return !link_->PopupActive(); });
    }

    /// A polyline of two strokes made with the mouse: three vertices, then two.
    void DrawTwoStrokes() {
        Click(Spot(10, 40));
        Click(Spot(20, 42));
        Click(Spot(30, 44));
        commands_->OnCommand(ID_INTERP_NEW_LINE);
        Click(Spot(60, 50));
        Click(Spot(70, 52));
    }

    int RowNamed(const std::string& name) const {
        for (int row = 2; row < combo_.count(); ++row)
            if (combo_.itemText(row).endsWith(QString::fromStdString(name))) return row;
        return -1;
    }

    std::unique_ptr<CInterpDatabaseKeeper> keeper_;
    QComboBox combo_;
    CInterpCommands* commands_ = nullptr;
    std::vector<std::string> errors_;
    std::string hint_;
    std::unique_ptr<Orlo::change_directory> workFolder_;
};

TEST_F(InterpCommands, ANewInterpretationIsMadeThroughItsDialogAndTakesThreeClickedPoints) {
    EXPECT_EQ(app_.GetActiveInterpIndex(), -1);  // no interpretation is active at start
    const int ab = RowNamed("a/b");
    ASSERT_GE(ab, 2);
    commands_->OnInterpCombo(ab);
    const int abIndex = app_.GetActiveInterpIndex();
    EXPECT_EQ(std::string(link_->List().InterpNameAt(abIndex)), "a/b");

    // "<NEW>" opens the properties dialog; Cancel goes back to the interpretation chosen before.
    int dialogs = 0;
    {
        Orlo::CScopedModalAnswer answer{[&](QDialog& dialog) {
            dialogs += dynamic_cast<CEditInterp*>(&dialog) != nullptr;
            dialog.reject();
        }};
        combo_.setCurrentIndex(1);
        commands_->OnInterpCombo(1);
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(combo_.currentIndex(), ab);
    EXPECT_EQ(app_.GetActiveInterpIndex(), abIndex);
    EXPECT_FALSE(view_->HasUnsavedChanges());

    // Creating a point interpretation starts adding observations to it.
    {
        Orlo::CScopedModalAnswer answer{[&](QDialog& dialog) {
            auto* edit = dynamic_cast<CEditInterp*>(&dialog);
            ASSERT_NE(edit, nullptr);
            edit->NameEdit()->setText("fresh");
            edit->ToolCombo()->setCurrentIndex(edit->ToolCombo()->findText("Point", Qt::MatchContains));
            dialog.accept();
        }};
        combo_.setCurrentIndex(1);
        commands_->OnInterpCombo(1);
    }
    EXPECT_EQ(app_.InterpState().editMode, EDIT_ADD);
    EXPECT_EQ(view_->ViewMode(), VIEW_MODE_INTERPRETATION);
    ASSERT_EQ(combo_.currentIndex(), RowNamed("fresh"));
    EXPECT_EQ(std::string(link_->List().InterpNameAt(app_.GetActiveInterpIndex())), "fresh");

    // Three clicks of the mouse on the picture, each at another trace, add three observations.
    const QRect area = view_->ImageRect();
    ASSERT_FALSE(area.isEmpty());
    for (int i = 1; i <= 3; ++i) Click(area.topLeft() + QPoint(area.width() * i / 4, area.height() / 2));
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(link_->List()[app_.GetActiveInterpIndex()]->CountObservations(), 3);
    EXPECT_TRUE(view_->HasUnsavedChanges());

    keeper_->WriteInterpDatabase();
    EXPECT_EQ(ObservationRows(fixture_->DatabasePath(), "fresh"), 3);
    view_->OnUpdate(view_, HINT_MARK_SAVED, nullptr);
    EXPECT_FALSE(view_->HasUnsavedChanges());
}

// An interpretation the line already has, chosen in the selector: "+" adds to it at once, with no pick
// of the active interpretation first.
TEST_F(InterpCommands, AnExistingInterpretationChosenInTheSelectorTakesPointsAfterThePlus) {
    const int ab = RowNamed("a/b");
    ASSERT_GE(ab, 2);
    combo_.setCurrentIndex(ab);
    commands_->OnInterpCombo(ab);
    Orlo::Ui::SCommandState state;
    ASSERT_TRUE(commands_->OnUpdateCommand(ID_INTERP_ADD_OBSERVATIONS, state));
    ASSERT_TRUE(state.enabled);
    const int before = Observations();
    ASSERT_TRUE(commands_->OnCommand(ID_INTERP_ADD_OBSERVATIONS));
    EXPECT_EQ(app_.InterpState().editMode, EDIT_ADD);
    // Two clicks on the polyline interpretation: one new polyline of two vertices.
    Click(Spot(25, 50));
    Click(Spot(50, 52));
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(Observations(), before + 1);
    EXPECT_TRUE(view_->HasUnsavedChanges());
}

TEST_F(InterpCommands, EachRowKeepsTheListIndexOfTheInterpretationItNames) {
    CInterpretationList& list = link_->List();
    ASSERT_GE(list.InterpCount(), 2);
    for (int i = 0; i < list.InterpCount(); ++i) {
        const int row = commands_->RowOfIndex(i);
        ASSERT_GE(row, 2);
        EXPECT_TRUE(combo_.itemText(row).endsWith(QString::fromUtf8(list.InterpNameAt(i))));
        EXPECT_EQ(commands_->IndexOfRow(row), i);
    }
    EXPECT_EQ(commands_->IndexOfRow(0), -1);
    EXPECT_EQ(commands_->IndexOfRow(1), -1);
    EXPECT_EQ(commands_->IndexOfRow(combo_.count()), -1);

    // The properties command edits the interpretation its row names; Cancel keeps the row.
    const int last = list.InterpCount() - 1;
    combo_.setCurrentIndex(commands_->RowOfIndex(last));
    commands_->OnInterpCombo(combo_.currentIndex());
    std::string edited;
    {
        Orlo::CScopedModalAnswer answer{[&](QDialog& dialog) {
            auto* edit = dynamic_cast<CEditInterp*>(&dialog);
            if (edit && edit->Interpretation()) edited = edit->Interpretation()->Get().name.get();
            if (!edit) edited = std::string("another dialog: ") + dialog.metaObject()->className();
            dialog.reject();
        }};
        commands_->OnCommand(ID_INTERP_PROPERTIES);
    }
    EXPECT_EQ(edited, list.InterpNameAt(last));
    EXPECT_EQ(commands_->IndexOfRow(combo_.currentIndex()), last);
    EXPECT_EQ(app_.GetActiveInterpIndex(), last);
}

TEST_F(InterpCommands, WithAnInterpretationClosedToTheUserFirstRowTwoEditsTheOneItNames) {
    // An interpretation the user may not edit, first in the list: the selector leaves it out, so its
    // rows no longer follow the list's order one to one.
    CInterpretationList& list = link_->List();
    Orlo::DB::CTemplate pattern(*list[0]);
    pattern.SetName("Locked", nullptr);
    pattern.UserEdit(false);
    auto& interps = list.InterpDatabase()->Interpretations();
    interps.insert(interps.begin(), std::make_shared<Orlo::DB::CInterpretation>(pattern));
    ASSERT_FALSE(list[0]->UserEdit());
    commands_->FillInterpCombo(0);
    ASSERT_EQ(RowNamed("Locked"), -1);
    ASSERT_EQ(combo_.count(), list.InterpCount() + 1);

    combo_.setCurrentIndex(2);
    commands_->OnInterpCombo(2);
    EXPECT_EQ(app_.GetActiveInterpIndex(), 1);
    std::string edited;
    {
        Orlo::CScopedModalAnswer answer{[&](QDialog& dialog) {
            auto* edit = dynamic_cast<CEditInterp*>(&dialog);
            if (edit && edit->Interpretation()) edited = edit->Interpretation()->Get().name.get();
            dialog.reject();
        }};
        commands_->OnCommand(ID_INTERP_PROPERTIES);
    }
    EXPECT_EQ(edited, list.InterpNameAt(1));
    EXPECT_EQ(combo_.currentIndex(), 2);
    EXPECT_EQ(app_.GetActiveInterpIndex(), 1);
}

TEST_F(InterpCommands, TheContextMenuOffersWhatFitsTheInterpretationAndItsClickReachesNoTool) {
    const std::string earth = "Show in Google Earth (off)";  // the line has no positions
    // Without an interpretation chosen: over the data only the placemark, elsewhere nothing.
    EXPECT_EQ(Menu(Spot(50, 50)), std::vector<std::string>{earth});
    EXPECT_EQ(Menu(QPoint(1, 1)), std::vector<std::string>{});
    EXPECT_FALSE(link_->PopupActive());

    // A new polyline, adding: it has no observation yet, so no "Insert points"; never "&Delete".
    Create("trench", "Polyline");
    ASSERT_EQ(app_.InterpState().editMode, EDIT_ADD);
    EXPECT_EQ(Menu(Spot(50, 50)), (std::vector<std::string>{"Insert &New Line", "-", earth}));
    EXPECT_TRUE(link_->PopupActive());
    // The click that closed the menu, and any other in the second after it, adds nothing.
    Click(Spot(20, 40));
    EXPECT_EQ(Observations(), 0);
    ASSERT_TRUE(MenuGuardEnds());
    Click(Spot(20, 40));
    Click(Spot(40, 45));
    ASSERT_EQ(Observations(), 1);
    // The point just added is selected.
    EXPECT_EQ(Menu(Spot(60, 50)), (std::vector<std::string>{"Insert points\t[Insert]", "Insert &New Line",
                                                            "D&elete Selected", "-", earth}));
    ASSERT_TRUE(MenuGuardEnds());

    // A chosen entry runs as the command: the selected points go.
    Create("posts", "Point");
    Move(Spot(30, 60));
    EXPECT_EQ(hint_, "Add Point(s)");
    for (const int x : {30, 50, 70}) Click(Spot(x, 60));
    ASSERT_EQ(Observations(), 3);
    const std::vector<std::string> points = Menu(Spot(70, 60), "D&elete Selected");
    EXPECT_EQ(points, (std::vector<std::string>{"D&elete Selected", "-", earth}));
    EXPECT_EQ(Observations(), 2);
    ASSERT_TRUE(MenuGuardEnds());

    // While a settings dialog is open there is no menu.
    view_->Setup().Show(0, 0);
    ASSERT_NE(view_->Setup().Dialog(), nullptr);
    EXPECT_EQ(Menu(Spot(50, 50)), std::vector<std::string>{});
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(InterpCommands, ADoubleClickEndsThePolylineAndTheMouseEditsOnlyInInterpretationMode) {
    Create("trench", "Polyline");
    ASSERT_EQ(app_.InterpState().editMode, EDIT_ADD);
    Click(Spot(10, 40));
    Click(Spot(20, 42));
    // A double click: press, release, the double click in place of the second press, release.
    const QPoint end = Spot(30, 44);
    Click(end);
    QTest::mouseDClick(view_->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    QTest::mouseRelease(view_->viewport(), Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_EQ(Observations(), 1);
    // The next clicks start another polyline.
    Click(Spot(60, 50));
    Click(Spot(70, 52));
    ASSERT_EQ(Observations(), 2);
    const auto& lines = link_->List()[app_.GetActiveInterpIndex()]->Observations();
    EXPECT_EQ(lines[0]->GetShape().Vertices().size(), 3u);
    EXPECT_EQ(lines[1]->GetShape().Vertices().size(), 2u);

    // In another tool, or while the view is busy, the clicks are not edits.
    view_->SetViewMode(VIEW_MODE_PAN);
    Click(Spot(80, 60));
    // Zooming ends the tools; the pointer's next move takes the editing up again.
    view_->OnCommand(ID_ZOOM_IN);
    ASSERT_EQ(view_->ViewMode(), VIEW_MODE_NONE);
    Move(Spot(50, 50));
    EXPECT_EQ(view_->ViewMode(), VIEW_MODE_INTERPRETATION);
    view_->Setup().Show(0, 0);
    ASSERT_NE(view_->Setup().Dialog(), nullptr);
    Click(Spot(85, 60));
    EXPECT_EQ(Observations(), 2);
    EXPECT_EQ(link_->List()[app_.GetActiveInterpIndex()]->Observations()[1]->GetShape().Vertices().size(),
              2u);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(InterpCommands, AnInterpretationPickedWithTheMouseIsShownInTheSelector) {
    ASSERT_EQ(combo_.currentIndex(), 0);
    // Picking shows the inactive interpretations too; picking twice puts the show level back.
    CInterpretationList& list = link_->List();
    view_->SetViewMode(VIEW_MODE_INTERPRETATION);
    list.ShowLevel(0);
    commands_->OnCommand(ID_INTERP_PICK_ACTIVE);
    EXPECT_EQ(list.ShowLevel(), 4);
    commands_->OnCommand(ID_INTERP_PICK_ACTIVE);
    EXPECT_EQ(list.ShowLevel(), 0);
    commands_->OnCommand(ID_INTERP_PICK_ACTIVE);
    ASSERT_EQ(app_.InterpState().editMode, EDIT_PICK_INTERP);
    EXPECT_EQ(hint_, "Press F8 or Shift+F8 to copy coordinates");  // no interpretation is active yet
    // A vertex of the fixture's polyline "a/b" on this line: trace 15 at 7 ns.
    Orlo::POINT vertex;
    Orlo::DB::GetScreenPointXandT(Orlo::S3DPoint{15, 0, 7}, link_->List().GetScale(), vertex);
    ASSERT_TRUE(view_->ImageRect().contains(vertex.x, vertex.y));
    Click(QPoint(vertex.x, vertex.y));
    EXPECT_EQ(combo_.currentIndex(), RowNamed("a/b"));
    EXPECT_EQ(std::string(link_->List().InterpNameAt(app_.GetActiveInterpIndex())), "a/b");
    EXPECT_EQ(app_.InterpState().editMode, EDIT_SELECT);
    EXPECT_EQ(list.ShowLevel(), 0);  // so does a pick with the mouse
}

TEST_F(InterpCommands, InsertDeleteAndEscActAsTheEditModeAsks) {
    enum ESetup { kAdding, kSelecting, kSelected, kInserting, kJoining, kPicking, kDeletingAtVertex };
    const struct {
        const char* name;
        ESetup setup;
        Qt::Key key;
        int mode;          // the edit mode afterwards
        int observations;  // the observations afterwards (of two)
        int vertices;      // their vertices afterwards (of five)
    } cases[] = {
        {"Esc ends adding", kAdding, Qt::Key_Escape, EDIT_SELECT, 2, 5},
        {"Esc ends inserting", kInserting, Qt::Key_Escape, EDIT_SELECT, 2, 5},
        {"Esc ends joining", kJoining, Qt::Key_Escape, EDIT_SELECT, 2, 5},
        {"Esc while picking goes on picking", kPicking, Qt::Key_Escape, EDIT_PICK_INTERP, 2, 5},
        {"Insert starts inserting points", kSelecting, Qt::Key_Insert, EDIT_INSERT, 2, 5},
        {"Insert again ends it", kInserting, Qt::Key_Insert, EDIT_SELECT, 2, 5},
        {"Delete while inserting deletes nothing", kInserting, Qt::Key_Delete, EDIT_INSERT, 2, 5},
        {"Delete removes the selected stroke", kSelected, Qt::Key_Delete, EDIT_SELECT, 1, 3},
        {"Delete with nothing selected removes nothing", kSelecting, Qt::Key_Delete, EDIT_SELECT, 2, 5},
        {"Delete in delete mode removes the vertex under the pointer", kDeletingAtVertex, Qt::Key_Delete,
         EDIT_DELETE, 2, 4},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create(("trench" + std::to_string(++made)).c_str(), "Polyline");
        ASSERT_EQ(app_.InterpState().editMode, EDIT_ADD);
        DrawTwoStrokes();
        ASSERT_EQ(Observations(), 2);
        // The first stroke's middle vertex.
        const QPoint vertex = Spot(20, 42);
        switch (c.setup) {
            case kAdding:
                break;
            case kSelecting:
            case kSelected:
                commands_->OnCommand(ID_INTERP_ADD_OBSERVATIONS);
                ASSERT_EQ(app_.InterpState().editMode, EDIT_SELECT);
                // The point added last stays selected: a click on empty ground lets it go, a rectangle
                // dragged around the second stroke takes both of its vertices.
                if (c.setup == kSelecting) Click(Spot(50, 90));
                if (c.setup == kSelected) Drag(Spot(55, 45), Spot(75, 57));
                break;
            case kInserting:
                commands_->OnCommand(ID_INTERP_INSERT_POINTS);
                ASSERT_EQ(app_.InterpState().editMode, EDIT_INSERT);
                break;
            case kJoining:
                commands_->OnCommand(ID_INTERP_JOIN_POLYLINES);
                ASSERT_EQ(app_.InterpState().editMode, EDIT_JOIN);
                break;
            case kPicking:
                commands_->OnCommand(ID_INTERP_PICK_ACTIVE);
                ASSERT_EQ(app_.InterpState().editMode, EDIT_PICK_INTERP);
                break;
            case kDeletingAtVertex:
                commands_->OnCommand(ID_INTERP_DELETE_OBSERVATIONS);
                ASSERT_EQ(app_.InterpState().editMode, EDIT_DELETE);
                Move(vertex);
                break;
        }
        QTest::keyClick(view_, c.key);
        EXPECT_EQ(app_.InterpState().editMode, c.mode);
        EXPECT_EQ(Observations(), c.observations);
        int vertices = 0;
        for (const auto* observation : link_->List()[app_.GetActiveInterpIndex()]->Observations())
            vertices += static_cast<int>(observation->GetShape().Vertices().size());
        EXPECT_EQ(vertices, c.vertices);
        // Esc leaves the view's tool, and the edit mode takes the view up again.
        if (c.key == Qt::Key_Escape) {
            EXPECT_EQ(view_->ViewMode(), VIEW_MODE_INTERPRETATION);
        }
        EXPECT_FALSE(link_->Handler().Tracking());
        EXPECT_EQ(errors_, std::vector<std::string>{});
        // Back to adding for the next case.
        commands_->SetEditMode(EDIT_NONE);
        view_->SetViewMode(VIEW_MODE_NONE);
    }
}

TEST_F(InterpCommands, ThePointerShowsTheEditModeAndAVertexUnderIt) {
    Create("trench", "Polyline");
    DrawTwoStrokes();
    const QPoint away = Spot(50, 90);
    const QPoint vertex = Spot(20, 42);
    const struct {
        const char* name;
        int command;  // the command that sets the mode (0: adding, as made)
        bool atVertex;
        int cursor;
        Qt::CursorShape shape;
    } cases[] = {
        {"adding to a polyline", 0, false, 13, Qt::BitmapCursor},
        {"adding over a vertex", 0, true, 9, Qt::ArrowCursor},
        {"selecting", ID_INTERP_ADD_OBSERVATIONS, false, 9, Qt::ArrowCursor},
        {"picking an interpretation", ID_INTERP_PICK_ACTIVE, false, 8, Qt::PointingHandCursor},
        {"deleting", ID_INTERP_DELETE_OBSERVATIONS, false, 15, Qt::BitmapCursor},
        {"deleting at a vertex", ID_INTERP_DELETE_OBSERVATIONS, true, 19, Qt::BitmapCursor},
        {"inserting points", ID_INTERP_INSERT_POINTS, false, 22, Qt::BitmapCursor},
        {"joining", ID_INTERP_JOIN_POLYLINES, false, 20, Qt::DragLinkCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands_->SetEditMode(EDIT_ADD);
        view_->SetViewMode(VIEW_MODE_INTERPRETATION);
        if (c.command != 0) commands_->OnCommand(c.command);
        Move(c.atVertex ? vertex : away);
        EXPECT_EQ(view_->ToolCursor(), c.cursor);
        EXPECT_EQ(view_->viewport()->cursor().shape(), c.shape);
        // Leaving the mode puts the arrow back.
        commands_->SetEditMode(EDIT_NONE);
        view_->SetViewMode(VIEW_MODE_NONE);
        Move(away);
        EXPECT_EQ(view_->ViewMode(), VIEW_MODE_NONE);
        EXPECT_EQ(view_->viewport()->cursor().shape(), Qt::ArrowCursor);
    }
    // The drawn shapes differ from one another.
    EXPECT_NE(ToolCursorShape(13).pixmap().toImage(), ToolCursorShape(22).pixmap().toImage());
    EXPECT_NE(ToolCursorShape(12).pixmap().toImage(), ToolCursorShape(15).pixmap().toImage());
}

TEST_F(InterpCommands, TheSettingsDialogIsToldOfObservationsAndOfTheProjectsVelocities) {
    const auto listed = [](const std::vector<SVelocityChoice>& choices) {
        std::vector<std::string> texts;
        for (const SVelocityChoice& choice : choices)
            texts.push_back(Orlo::NumberText::Fixed(choice.mpns, 2) + " " + choice.description);
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    // The typical velocities a project's database starts with.
    const std::vector<std::string> typical = {"0.03 Fresh water", "0.06 Wet sand", "0.08 Clay",
                                              "0.10 Concrete",    "0.11 Asphalt",  "0.12 Limestone",
                                              "0.15 Dry sand",    "0.16 Ice",      "0.30 Air"};
    // The fixture's polyline "a/b" lies on this line, whose project names the typical velocities.
    CViewSetupHost host(*view_, SViewFileContext{}, app_.Services().setupChoices, {});
    EXPECT_TRUE(host.HasObservations());
    EXPECT_EQ(listed(host.Velocities()), typical);

    // A project whose database names two more velocities of the interpretations, and one of another
    // module, which the dialog does not offer.
    Orlo::Testing::FixtureProject other;
    {
        Orlo::DB::CDatabase db(other.DatabasePath(), Orlo::DB::DB_OPEN_READ);
        db.Exec(
            "INSERT INTO velocity (module, description, mpns) VALUES ('GEO_INTERP', 'Peat', 0.04), "
            "('GEO_INTERP', 'Granite', 0.13), ('SLICES', 'Vacuum', 0.3);");
        db.Close();
    }
    Orlo::CFileVersionInfo version;
    std::string name;
    std::string release;
    ASSERT_GE(version.Open(), 0);
    ASSERT_TRUE(version.GetString("InternalName", name) && version.GetString("ProductVersion", release));
    CInterpDatabaseKeeper keeper(name, release, [](const SBox&) { return kBoxOk; });
    std::vector<std::string> expected = typical;
    expected.insert(expected.end(), {"0.04 Peat", "0.13 Granite"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed(NamedVelocities(&keeper.OpenInterpDatabase(other.DatabasePath()))), expected);
    EXPECT_TRUE(NamedVelocities(nullptr).empty());
}

}  // namespace
}  // namespace Trevan
