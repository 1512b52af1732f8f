// The project explorer: its items, labels, images and order, the propagation of its check boxes, the
// argument lists it builds from them, renaming, and the viewers it asks for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/line_selection.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/panes/project_tree_model.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/run/vq_command_line_info.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

/// The fixture project open in the application, and the explorer over it.
class ProjectTreeTest : public Testing::ApplicationTest {
protected:
    // Packs the fixture, keeps the ids it reports, opens it as a document and builds the explorer
    // last, because the explorer shows what the application has open. If the open fails, the
    // assertion leaves before the pane exists, and the test body is skipped.
    void SetUp() override {
        const fs::path qrb = home_ / "fixture.qrb";
        // options_ is read here, so a derived fixture has to fill it in before it calls this
        // SetUp.
        UiTesting::SFixtureIds ids = UiTesting::PackFixture(qrb, {}, options_);
        lineSet_ = ids.lineSet;
        grid_ = ids.grid;
        setLines_ = std::move(ids.setLines);
        gridLines_ = std::move(ids.gridLines);
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
        doc_ = app_->OpenDocumentFile(QString::fromStdString(qrb.string()));
        ASSERT_NE(doc_, nullptr);
        pane_ = std::make_unique<CProjectTreeView>(*app_);
    }
    // The pane was built over *app_, so it goes first; the other order would leave it referring to
    // a destroyed application.
    void TearDown() override {
        pane_.reset();
        app_.reset();
    }

    Project& project() { return doc_->ProjectPtr(); }
    QTreeView& tree() { return *pane_->Tree(); }
    CProjectTreeModel& model() { return *pane_->Model(); }
    QModelIndex root() { return model().Root(); }
    /// An item's row (a line's collection fetched first).
    QModelIndex item(int data) { return pane_->ItemIndex(data); }
    /// The texts of an item's children (a collection's: the line names), in tree order; a collection's
    /// rows are fetched first, as its expansion does.
    std::vector<std::string> Names(const QModelIndex& parent) {
        if (model().canFetchMore(parent)) model().fetchMore(parent);
        std::vector<std::string> names;
        for (int i = 0; i < model().rowCount(parent); ++i) {
            const QModelIndex child = model().index(i, 0, parent);
            const std::string text = CProjectTreeModel::Text(child).toStdString();
            // Only lines have positive item data, and only their labels carry flags before the
            // name, so only they need stripping; a collection's text is already its name.
            names.push_back(CProjectTreeModel::ItemData(child) > 0 ? CProjectTreeView::NameFromLabel(text)
                                                                   : text);
        }
        return names;
    }
    /// A check toggled as the user's click toggles it.
    void Toggle(int data, bool checked) {
        model().setData(item(data), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }

    Testing::FixtureProjectOptions options_;
    // Declared before app_ and pane_ and so destroyed after them: the packed project and the
    // settings file lie in this folder.
    Testing::PrivateHome home_;
    // Collection ids, kept positive. In the tree the sign of an item's data tells its kind: a line
    // is its id, a collection its negated id and the project 0, so lineset 7 would be item(-7) but
    // RefreshTree(7, 0).
    int lineSet_ = 0, grid_ = 0;
    std::vector<int32_t> setLines_, gridLines_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    CVADRO_ProjectDoc* doc_ = nullptr;
    std::unique_ptr<CProjectTreeView> pane_;
};

/// The line names a viewer's parser reads from an argument list, and the collections.
class CNamesParsed : public CVQCommandLineInfo {
public:
    // The parser calls ParseParam for each argument while this constructor runs. That reaches the
    // override below, since no further derived class exists, and both vectors are already built
    // when the body starts. argv only points into the strings of arguments, so it is used up here
    // and not kept. Its first entry fills the place of the program name.
    explicit CNamesParsed(const Args& arguments) {
        std::vector<const char*> argv = {"viewer"};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    // The base does the parsing first and leaves the option it completed in lastOption_, with the
    // value behind Line() or Collection(). Resetting lastOption_ keeps a following piece that
    // completes no option from recording the same name twice.
    void ParseParam(const char* param, bool isFlag, bool isLast) override {
        CVQCommandLineInfo::ParseParam(param, isFlag, isLast);
        if (lastOption_ == OPT_LINE) lines.push_back(Line());
        if (lastOption_ == OPT_COLLECTION) collections.push_back(Collection());
        lastOption_ = OPT_NONE;
    }
    std::vector<std::string> lines, collections;
};

// Has no fixture, so it starts and stops the application itself; a widget such as the tree cannot
// be made without one.
TEST(ViewTreeOrder, ChildrenSortInNaturalOrderIgnoringCase) {
    Testing::StartApplication();
    CViewTree tree(CViewTree::kProjectImages);
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("root")});
    for (const char* name : {"Line10", "ABD", "Line2", "abc", "line 1", "Line1"})
        new QTreeWidgetItem(root, QStringList{QString::fromLatin1(name)});
    tree.SortChildren(root, [](const QTreeWidgetItem* item) { return item->text(0).toStdString(); });
    std::vector<std::string> order;
    for (int i = 0; i < root->childCount(); ++i) order.push_back(root->child(i)->text(0).toStdString());
    // Piece by piece: "line " is a longer text piece than "Line", so the blank sorts it after the numbers.
    EXPECT_EQ(order, (std::vector<std::string>{"abc", "ABD", "Line1", "Line2", "Line10", "line 1"}));
    Testing::StopApplication();
}

// Building the pane in SetUp already fills the tree and makes the project's row current, so the
// first checks need no refresh.
TEST_F(ProjectTreeTest, FillShowsProjectCollectionsAndLinesInNaturalOrder) {
    ASSERT_EQ(model().rowCount(), 1);
    EXPECT_EQ(CProjectTreeModel::Text(root()).toStdString(), project().ProjectName().string());
    EXPECT_EQ(CProjectTreeModel::ItemData(root()), 0);
    EXPECT_TRUE(root().data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(tree().currentIndex(), root());
    EXPECT_EQ(Names(root()), (std::vector<std::string>{"Grid1", "set1"}));
    EXPECT_EQ(CProjectTreeModel::Image(item(-lineSet_)), CProjectTreeView::kImageLineSet);
    EXPECT_EQ(CProjectTreeModel::Image(item(-grid_)), CProjectTreeView::kImageGrid);
    EXPECT_EQ(Names(item(-lineSet_)), (std::vector<std::string>{"LINE02", "LINE03", "line 1"}));

    // Labels: four flag characters, blanks to nine characters, then the name; every line has its tip.
    for (const int id : setLines_) {
        const auto line = project().Collection(lineSet_)->Line(id);
        const std::string label = CProjectTreeModel::Text(item(id)).toStdString();
        SCOPED_TRACE(label);
        // Four flags and five blanks put the name at offset 9. Names() relies on this layout when
        // it turns a label back into a bare name.
        EXPECT_EQ(label, line->twig_str() + "     " + line->Name().string());
        EXPECT_EQ(item(id).data(Qt::ToolTipRole).toString().toStdString(), CProjectTreeView::kLineTip);
    }
    const std::string gps =
        CProjectTreeModel::Text(item(setLines_[1])).toStdString();  // LINE02 has a GPS file
    // Flags have fixed places: the one for the GPS file is the third, index 2, whatever the other
    // three show.
    EXPECT_EQ(gps[2], 'g');
    EXPECT_EQ(gps.substr(4, 5), "     ");

    // New collections join in natural order, whatever order they come in.
    for (const char* name : {"Line10", "ABD", "Line2", "abc"}) {
        const int id = project().NewCollection(COLLECTION_LINESET, name, CB_DONT_OVERWRITE);
        ASSERT_GT(id, 0) << name;
        // The collection was made in the project directly, so the tree learns of it only through
        // this call. It takes the positive id, and the 0 names no particular line. The answer 1
        // means the refresh was carried out; a busy pane answers 0.
        EXPECT_EQ(pane_->RefreshTree(id, 0), 1);
        EXPECT_EQ(tree().currentIndex(), item(-id)) << "the new collection becomes current";
        EXPECT_EQ(doc_->CurrentCollection()->Id(), id);
    }
    EXPECT_EQ(Names(root()), (std::vector<std::string>{"abc", "ABD", "Grid1", "Line2", "Line10", "set1"}));
}

TEST_F(ProjectTreeTest, LineImagesFollowTheFilesOfTheLine) {
    const auto collection = project().Collection(lineSet_);
    const auto folder = project().WorkDir() / collection->Folder();
    // LINE02's trace file shorter than its header promises, LINE03's gone.
    const fs::path short_ = folder / collection->Line(setLines_[1])->FileName().replace_extension(".DT1");
    fs::resize_file(short_, 10);
    fs::remove(folder / collection->Line(setLines_[2])->FileName().replace_extension(".DT1"));
    // The files are damaged before this test asks for a line's row, so the images checked below
    // must come from the state on disk after the damage.
    EXPECT_EQ(pane_->RefreshTree(lineSet_, setLines_[0]), 1);
    const struct {
        int line;
        int image;
    } cases[] = {{setLines_[0], CProjectTreeView::kImageLine},
                 {setLines_[1], CProjectTreeView::kImageLineUnreadable},
                 {setLines_[2], CProjectTreeView::kImageLineMissing}};
    for (const auto& c : cases) EXPECT_EQ(CProjectTreeModel::Image(item(c.line)), c.image) << c.line;
}

// A check goes down to everything below the item and up to its parents. A parent counts as checked
// as soon as one child is, which is why the root is checked here while the grid is not.
TEST_F(ProjectTreeTest, ChecksPropagateDownAndUp) {
    Toggle(-lineSet_, true);
    for (const int id : setLines_) EXPECT_TRUE(CProjectTreeModel::IsChecked(item(id)));
    EXPECT_TRUE(CProjectTreeModel::IsChecked(root()));
    EXPECT_FALSE(CProjectTreeModel::IsChecked(item(-grid_)));
    EXPECT_EQ(doc_->CurrentCollection()->Id(), lineSet_) << "a toggled item becomes current";
    EXPECT_EQ(app_->ActiveDocument(), doc_);

    // Unchecking the last line clears the lineset, and since that was the root's only checked
    // child, the root is cleared in turn.
    for (const int id : setLines_) Toggle(id, false);
    EXPECT_FALSE(CProjectTreeModel::IsChecked(item(-lineSet_)));
    EXPECT_FALSE(CProjectTreeModel::IsChecked(root()));

    Toggle(0, true);  // the root reaches the lines two levels down
    for (const int id : gridLines_) EXPECT_TRUE(CProjectTreeModel::IsChecked(item(id)));
    // With one line off the grid still shows as checked, so a collection's check box alone does
    // not say that the collection is taken whole.
    Toggle(gridLines_[0], false);
    EXPECT_TRUE(CProjectTreeModel::IsChecked(item(-grid_)));
    EXPECT_EQ(doc_->CurrentLine()->Id(), gridLines_[0]);
}

// Each case checks some rows, builds the argument list and reads it back with the viewers' own
// parser, so what counts is what a viewer would understand, not how the list is quoted.
TEST_F(ProjectTreeTest, CommandLinesNameExactlyTheTakenLines) {
    const auto set = project().Collection(lineSet_);
    const auto grid = project().Collection(grid_);
    // Looks in the lineset first and then in the grid, so one call serves ids of both. It reads
    // the name at the moment of the call, so a renamed line must be asked for after its renaming.
    const auto name = [&](int id) {
        const auto line = set->Line(id) ? set->Line(id) : grid->Line(id);
        return line->Name().string();
    };
    // A received project may carry any name: it must stay one line's name.
    const auto received = set->Line(setLines_[0]);
    // Pasted unchanged between quotes after -line=, this text would read as two options, one for
    // line a and one for LINE02.
    received->Name(fs::path("a\" -line=\"LINE02"));
    received->Write();
    // Brings the row up to date with the name just written; the cases below then expect that name
    // from the tree.
    ASSERT_EQ(pane_->UpdateNames(lineSet_, setLines_[0]), 1);
    // Read back from the line instead of repeated as text, so the cases compare with the name the
    // project really kept.
    const std::string crafted = name(setLines_[0]);

    // One argument list to build. The checked and current members hold item data, so collections
    // are negative there. The expected names are in the order the parser meets them, and an empty
    // lines means that the whole argument list must be empty.
    struct SCase {
        const char* what;
        std::vector<int> checked;
        int current;  ///< item made current before (0: the project)
        // useSelection lets the current item stand in when nothing is checked; wholeGridsOnly
        // leaves out a grid of which only some lines are taken.
        bool useSelection, wholeGridsOnly;
        std::vector<std::string> collections, lines;
        bool wholeSet, wholeGrid;  ///< the whole-collection marks expected
        // Whether the list opens with the project's name. It is looked at only when lines are
        // expected; a single current line taken as the fallback is the one such case without it.
        bool projectPiece;
    };
    // Names come in tree order: Grid1 and its lines before set1, and the crafted name, which
    // starts with a, before LINE02. One grid line out of three earns no whole mark, while a
    // current lineset stands for all its lines and does.
    const SCase cases[] = {
        {"one line of the set", {setLines_[1]}, 0, false, false, {"set1"}, {"LINE02"}, false, false, true},
        {"the crafted name", {setLines_[0]}, 0, false, false, {"set1"}, {crafted}, false, false, true},
        {"the whole set and one grid line",
         {-lineSet_, gridLines_[1]},
         0,
         false,
         false,
         {"Grid1", "set1"},
         {name(gridLines_[1]), crafted, "LINE02", "LINE03"},
         true,
         false,
         true},
        {"a partly checked grid, whole grids only",
         {gridLines_[1]},
         0,
         false,
         true,
         {},
         {},
         false,
         false,
         false},
        {"the whole grid, whole grids only",
         {-grid_},
         0,
         false,
         true,
         {"Grid1"},
         {name(gridLines_[0]), name(gridLines_[1]), name(gridLines_[2])},
         false,
         true,
         true},
        {"nothing checked, no fallback", {}, setLines_[2], false, false, {}, {}, false, false, false},
        {"nothing checked, the current line",
         {},
         setLines_[2],
         true,
         false,
         {"set1"},
         {"LINE03"},
         false,
         false,
         false},
        {"nothing checked, the current grid line, whole grids only",
         {},
         gridLines_[0],
         true,
         true,
         {},
         {},
         false,
         false,
         false},
        {"nothing checked, the current set",
         {},
         -lineSet_,
         true,
         false,
         {"set1"},
         {crafted, "LINE02", "LINE03"},
         true,
         false,
         true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Toggling makes the toggled item current, so the cases that depend on the current item
        // check nothing and keep the one set here.
        if (c.current != 0) tree().setCurrentIndex(item(c.current));
        for (const int id : c.checked) Toggle(id, true);
        const Args args = pane_->BuildCommandLine(c.useSelection, c.wholeGridsOnly, false, false);
        SCOPED_TRACE(CProjectTreeView::JoinForLog(args));
        // With no line taken, even the project's argument must be missing, so a caller can tell
        // from empty() that there is nothing to open.
        if (c.lines.empty()) {
            EXPECT_TRUE(args.empty());
        } else {
            ASSERT_FALSE(args.empty());
            EXPECT_EQ(args.front() == "-project=" + project().ProjectName().string(), c.projectPiece);
            const CNamesParsed parsed(args);
            EXPECT_EQ(parsed.collections, c.collections);
            EXPECT_EQ(parsed.lines, c.lines);
            const auto has = [&args](const std::string& item) {
                return std::find(args.begin(), args.end(), item) != args.end();
            };
            // The lookup compares entire arguments, so the blank at the end of the mark is part of
            // what is expected.
            EXPECT_EQ(has("set1_all_checked "), c.wholeSet);
            EXPECT_EQ(has("Grid1_all_checked "), c.wholeGrid);
            // Counts the arguments that begin with -line=, as rfind at position 0 matches only
            // there. The crafted name contains that text too, but must not add an argument of its
            // own.
            EXPECT_EQ(std::count_if(args.begin(), args.end(),
                                    [](const std::string& a) { return a.rfind("-line=", 0) == 0; }),
                      static_cast<long>(c.lines.size()));
        }
        for (const int id : c.checked) Toggle(id, false);
        // Unchecking the root clears everything below it, so no check from this case reaches the
        // next one.
        Toggle(0, false);
    }

    // Every grid with all its lines, checked or not.
    const Args grids = pane_->BuildGridsCommandLine();
    // The loop above ended with nothing checked, so the lines found here come from the grid itself
    // and not from check boxes.
    const CNamesParsed parsed(grids);
    EXPECT_EQ(parsed.collections, (std::vector<std::string>{"Grid1"}));
    EXPECT_EQ(parsed.lines.size(), gridLines_.size());
    EXPECT_NE(std::find(grids.begin(), grids.end(), "Grid1_all_checked "), grids.end());
}

TEST_F(ProjectTreeTest, CheckedItemsNameWholeCollectionsAndBlockPartialGrids) {
    EXPECT_TRUE(pane_->CheckedItems(false).empty());
    Toggle(-lineSet_, true);
    Toggle(gridLines_[0], true);
    // A lineset taken whole is one entry, its negated id, while a partly taken grid lists its
    // single lines. Grid1 stands above set1, hence the order.
    EXPECT_EQ(pane_->CheckedItems(false), (std::vector<int>{gridLines_[0], -lineSet_}));
    // One partly checked grid empties the whole answer, including the lineset that was checked
    // completely.
    EXPECT_TRUE(pane_->CheckedItems(true).empty());
}

TEST_F(ProjectTreeTest, RenamingGoesThroughTheDocumentAndAGridLineKeepsItsName) {
    std::vector<std::string> asked;
    // Stands in for the rename itself: it records each name that gets as far as the handler and
    // reports success.
    pane_->SetRenameHandler([&asked](const std::string& name) {
        asked.push_back(name);
        return true;
    });
    struct SCase {
        const char* what;
        int item;
        std::string shown;  ///< what the edit box starts with
        // A read-only edit still opens and shows the name, but ending it returns false without
        // asking the handler.
        bool readOnly;
        bool renamed;
    };
    const SCase cases[] = {
        {"a line of a grid", gridLines_[0], project().Collection(grid_)->Line(gridLines_[0])->Name().string(),
         true, false},
        {"a line of a set", setLines_[1], "LINE02", false, true},
        {"a collection", -lineSet_, "set1", false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        tree().setCurrentIndex(item(c.item));
        QString text;
        bool readOnly = false;
        ASSERT_TRUE(pane_->BeginLabelEdit(item(c.item), text, readOnly));
        EXPECT_TRUE(doc_->LabelEditActive());
        // The refused call is given the same readOnly that is compared below, so a refusal must
        // leave the first call's answer untouched.
        QString second;
        EXPECT_FALSE(pane_->BeginLabelEdit(item(c.item), second, readOnly)) << "one edit at a time";
        EXPECT_EQ(text.toStdString(), c.shown);
        EXPECT_EQ(readOnly, c.readOnly);
        EXPECT_EQ(pane_->EndLabelEdit(QStringLiteral("Renamed")), c.renamed);
        EXPECT_EQ(asked.size(), c.renamed ? 1U : 0U);
        // The edit is over for both document and pane whether or not the name was accepted;
        // otherwise the next case could not begin its own.
        EXPECT_FALSE(doc_->LabelEditActive());
        EXPECT_FALSE(pane_->LabelEditing());
    }

    // In the tree's own editor, Escape keeps the typed text.
    asked.clear();
    tree().setCurrentIndex(item(setLines_[2]));
    tree().edit(item(setLines_[2]));
    auto* editor = tree().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "LINE03");
    // The editor opens with LINE03, so the text is selected for the typed name to replace it and
    // not add to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("LINE33"));
    QTest::keyClick(editor, Qt::Key_Escape);
    // Delivers whatever closing the editor has queued before the outcome is checked.
    QApplication::processEvents();
    EXPECT_EQ(asked, (std::vector<std::string>{"LINE33"}));
    EXPECT_FALSE(pane_->LabelEditing());
}

/// A stand-in for the viewers' commands: enabled or not, and what ran.
class CViewerCommands : public Ui::ICommandTarget {
public:
    bool OnCommand(int id) override {
        if (id != kOpenTrevan && id != kKordel) return false;
        ran.push_back(id);
        return true;
    }
    // Answering true means the command is known here; whether it may run is said separately in
    // state.enabled, so a disabled command is still claimed.
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override {
        if (id != kOpenTrevan && id != kKordel) return false;
        state.enabled = enabled;
        return true;
    }
    bool enabled = true;
    std::vector<int> ran;
};

TEST_F(ProjectTreeTest, EnterAndDoubleClickAskForTheViewerOfTheCurrentItem) {
    CViewerCommands viewers;
    app_->Commands().SetTargets({&viewers});
    // A line leads to kOpenTrevan whether it lies in a set or in a grid, a grid to kKordel, and a
    // lineset to no command. The last case repeats the first with the commands disabled, and then
    // nothing may run.
    const struct {
        int item;
        bool enabled;
        std::vector<int> ran;
    } cases[] = {
        {setLines_[0], true, {kOpenTrevan}}, {gridLines_[0], true, {kOpenTrevan}},
        {-grid_, true, {kKordel}},           {-lineSet_, true, {}},
        {setLines_[0], false, {}},
    };
    for (const auto& c : cases) {
        viewers.ran.clear();
        viewers.enabled = c.enabled;
        tree().setCurrentIndex(item(c.item));
        QTest::keyClick(&tree(), Qt::Key_Return);
        EXPECT_EQ(viewers.ran, c.ran) << c.item;
    }
    // The application lives on until TearDown but viewers ends with this function, so its pointer
    // must be taken out first.
    app_->Commands().SetTargets({});
}

TEST_F(ProjectTreeTest, RefreshDropsGoneItemsAndIsIgnoredWhileBusy) {
    project().DeleteLine("set1", "LINE03");
    EXPECT_EQ(pane_->RefreshTree(lineSet_, 0), 1);
    EXPECT_EQ(Names(item(-lineSet_)), (std::vector<std::string>{"LINE02", "line 1"}));
    // A refresh asked for while the selection is applied (the document refreshing from SelectItem) does
    // nothing.
    int answered = -1;
    // Only the first update is recorded, since answered starts at -1 and is then 0 or 1. With the
    // pane as context, the connection ends when the pane is destroyed.
    QObject::connect(doc_, &Ui::CDocument::updated, pane_.get(), [&] {
        if (answered < 0) answered = pane_->RefreshTree(0, 0);
    });
    tree().setCurrentIndex(item(setLines_[0]));
    // 0 proves two things: the document did send an update during the selection, or -1 would
    // remain, and the refresh asked for from it was turned away.
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(doc_->CurrentLine()->Id(), setLines_[0]);
}

/// The explorer over a project whose lineset holds many lines: the lines' rows are made per collection,
/// when it is expanded or its rows are asked for.
class ProjectTreeLazyTest : public ProjectTreeTest {
protected:
    static constexpr int kExtra = 40;
    void SetUp() override {
        // Must come before the base SetUp, which packs the project from these options.
        options_.extraLines = kExtra;
        ProjectTreeTest::SetUp();
        pane_->resize(300, 600);
        pane_->show();
    }
    /// Expands a collection as the user's click does; the view lays its rows out at once.
    void Expand(int collectionId) {
        tree().expand(item(-collectionId));
        // The rectangle itself is not needed; asking for it makes the view carry out a pending
        // layout now.
        tree().visualRect(item(-collectionId));
    }
    /// The names of a selection's lines, collection by collection.
    static std::vector<std::string> LineNames(const SLineSelection& selection) {
        std::vector<std::string> names;
        for (const SSelectedCollection& collection : selection.collections)
            for (const auto& line : collection.lines) names.push_back(line->Name().string());
        return names;
    }
};

TEST_F(ProjectTreeLazyTest, CollectionsGetTheirLineRowsOnlyWhenExpanded) {
    const int setCount = static_cast<int>(setLines_.size());
    // The fixture's three lines and 40 extra ones make 43, the figure the read counts below are
    // built on.
    ASSERT_EQ(setCount, 3 + kExtra);
    EXPECT_EQ(pane_->LinesRead(), 0);
    EXPECT_EQ(model().rowCount(root()), 2);
    for (const int collection : {lineSet_, grid_}) {
        EXPECT_EQ(model().rowCount(item(-collection)), 0) << collection;
        EXPECT_TRUE(model().hasChildren(item(-collection))) << "the expander shows before the rows exist";
    }

    Expand(lineSet_);
    EXPECT_EQ(pane_->LinesRead(), setCount);
    EXPECT_EQ(model().rowCount(item(-lineSet_)), setCount);
    EXPECT_EQ(model().rowCount(item(-grid_)), 0);
    const std::vector<std::string> names = Names(item(-lineSet_));
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"EXTRA001", "EXTRA002", "EXTRA003"}));
    EXPECT_EQ(names.back(), "line 1");

    Expand(grid_);
    EXPECT_EQ(pane_->LinesRead(), setCount + static_cast<int>(gridLines_.size()));
    // The count stays at 43 + 3 = 46; reading the lineset a second time would make it 89.
    Expand(lineSet_);  // once made, the rows stay
    EXPECT_EQ(pane_->LinesRead(), setCount + static_cast<int>(gridLines_.size()));
}

TEST_F(ProjectTreeLazyTest, ACollapsedCollectionCheckedIsSelectedWhole) {
    Toggle(-lineSet_, true);
    EXPECT_TRUE(CProjectTreeModel::IsChecked(root()));
    EXPECT_EQ(pane_->LinesRead(), 0) << "no line row is made for a check";
    EXPECT_EQ(pane_->CheckedItems(false), (std::vector<int>{-lineSet_}));
    // The selection finds the lines of a checked collection without rows, so LinesRead must still
    // be 0 after it.
    const SLineSelection collapsed = pane_->Selection({});
    ASSERT_EQ(collapsed.collections.size(), 1U);
    EXPECT_TRUE(collapsed.collections[0].whole);
    EXPECT_EQ(collapsed.collections[0].collection->Id(), lineSet_);
    EXPECT_EQ(pane_->LinesRead(), 0);

    // The rows made afterwards show the same lines checked, in the order the selection gave.
    Expand(lineSet_);
    EXPECT_EQ(LineNames(collapsed), Names(item(-lineSet_)));
    for (const int id : setLines_) EXPECT_TRUE(CProjectTreeModel::IsChecked(item(id))) << id;
    const SLineSelection expanded = pane_->Selection({});
    EXPECT_EQ(LineNames(expanded), LineNames(collapsed));
    EXPECT_TRUE(expanded.collections[0].whole);

    // One line unchecked: the rest, no longer whole; unchecked whole, nothing.
    Toggle(setLines_[0], false);
    const SLineSelection rest = pane_->Selection({});
    ASSERT_EQ(rest.collections.size(), 1U);
    EXPECT_FALSE(rest.collections[0].whole);
    EXPECT_EQ(rest.collections[0].lines.size(), setLines_.size() - 1);
    // The single entry -lineSet_ is replaced by the 42 lines still checked, one entry each.
    EXPECT_EQ(pane_->CheckedItems(false).size(), setLines_.size() - 1);
    Toggle(-lineSet_, false);
    EXPECT_TRUE(pane_->Selection({}).Empty());

    // A collapsed grid checked whole passes the whole-grids rule; unchecked, it falls back on nothing.
    Toggle(-grid_, true);
    const SLineSelection grid = pane_->Selection({true, false, false, false});
    ASSERT_EQ(grid.collections.size(), 1U);
    EXPECT_TRUE(grid.collections[0].whole);
    EXPECT_EQ(grid.collections[0].lines.size(), gridLines_.size());
    EXPECT_EQ(pane_->CheckedItems(true), (std::vector<int>{-grid_}));
    // The grid has no rows yet, so the root's uncheck has to clear the collection's own state, not
    // just line rows.
    Toggle(0, false);
    EXPECT_FALSE(CProjectTreeModel::IsChecked(item(-grid_)));
    EXPECT_TRUE(pane_->CheckedItems(false).empty());
}

TEST_F(ProjectTreeLazyTest, ARefreshOfOneCollectionReadsOnlyItsLines) {
    // A collection whose rows were never made has no line to bring up to date.
    EXPECT_EQ(pane_->RefreshTree(lineSet_, 0), 1);
    EXPECT_EQ(pane_->LinesRead(), 0);
    Expand(lineSet_);
    Expand(grid_);
    // Both collections are expanded by now, so this is 46. The differences below add up: 3 after
    // the grid's refresh, then 3 + 43 after the lineset's.
    const long before = pane_->LinesRead();
    EXPECT_EQ(pane_->RefreshTree(grid_, 0), 1);
    EXPECT_EQ(pane_->LinesRead() - before, static_cast<long>(gridLines_.size()));
    EXPECT_EQ(pane_->RefreshTree(lineSet_, 0), 1);
    EXPECT_EQ(pane_->LinesRead() - before, static_cast<long>(gridLines_.size() + setLines_.size()));
}

}  // namespace
}  // namespace Orlo::ProjectManager
