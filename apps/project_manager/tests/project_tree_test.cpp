// The project explorer: its items, labels, images and order, the propagation of its check boxes, the
// argument lists it builds from them, renaming, and the viewers it asks for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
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
    // Packs the fixture into the test's private home, opens it through the application and builds
    // the pane last, so that the pane finds the document already open. When no document opens, the
    // assertion leaves SetUp with `pane_` still null; GoogleTest then skips the test body but
    // still runs TearDown, where resetting null pointers does nothing.
    void SetUp() override {
        const fs::path qrb = home_ / "fixture.qrb";
        UiTesting::SFixtureIds ids = UiTesting::PackFixture(qrb);
        lineSet_ = ids.lineSet;
        grid_ = ids.grid;
        setLines_ = std::move(ids.setLines);
        gridLines_ = std::move(ids.gridLines);
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "settings.ini");
        doc_ = app_->OpenDocumentFile(QString::fromStdString(qrb.string()));
        ASSERT_NE(doc_, nullptr);
        pane_ = std::make_unique<CProjectTreeView>(*app_);
    }
    void TearDown() override {
        // The pane was built from the application, so it has to go first. `doc_` is a plain
        // pointer obtained from the application and must not be used once `app_` is reset.
        pane_.reset();
        app_.reset();
    }

    Project& project() { return doc_->ProjectPtr(); }
    CViewTree& tree() { return *pane_->Tree(); }
    QTreeWidgetItem* root() { return tree().topLevelItem(0); }
    // Finds an item by its data: 0 is the project, a negative number is a collection's id negated,
    // and a positive one is a line id looked up under one collection after another until the first
    // hit. Null when there is none, and the tests mostly dereference the result directly. The
    // search runs anew on each call, so it is better to call this again after a refresh than to
    // keep the pointer.
    QTreeWidgetItem* item(int data) {
        if (data == 0) return root();
        if (data < 0) return tree().FindChild(root(), data);
        for (int i = 0; i < root()->childCount(); ++i)
            if (auto* found = tree().FindChild(root()->child(i), data)) return found;
        return nullptr;
    }
    /// The texts of an item's children (a collection's: the line names), in tree order.
    static std::vector<std::string> Names(const QTreeWidgetItem* parent) {
        std::vector<std::string> names;
        for (int i = 0; i < parent->childCount(); ++i) {
            const std::string text = parent->child(i)->text(0).toStdString();
            // Line items have positive data, and their labels begin with flag characters and
            // blanks that NameFromLabel takes off; a collection's text is already its bare name.
            // The same helper therefore serves for the root's children and for a collection's.
            names.push_back(CViewTree::ItemData(parent->child(i)) > 0 ? CProjectTreeView::NameFromLabel(text)
                                                                      : text);
        }
        return names;
    }
    /// A check toggled as the user's click toggles it.
    void Toggle(int data, bool checked) {
        item(data)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }

    // Declared first and so destroyed last: the packed project and the settings file that the
    // application works with lie in this folder.
    Testing::PrivateHome home_;
    int lineSet_ = 0, grid_ = 0;
    std::vector<int32_t> setLines_, gridLines_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    CVADRO_ProjectDoc* doc_ = nullptr;
    std::unique_ptr<CProjectTreeView> pane_;
};

/// The line names a viewer's parser reads from an argument list, and the collections.
class CNamesParsed : public CVQCommandLineInfo {
public:
    // Runs the parser over the list as a program would receive it, with a made-up program name in
    // front because argv[0] is not an argument. The pointers refer to the strings of `arguments`,
    // which outlive the parse. The virtual call to ParseParam reaches the override below even from
    // this constructor, since `lines` and `collections` are initialized before its body runs.
    explicit CNamesParsed(const Args& arguments) {
        std::vector<const char*> argv = {"viewer"};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    }
    void ParseParam(const char* param, bool isFlag, bool isLast) override {
        // The base class interprets the parameter first; its result is then read through Line() or
        // Collection() and appended, so that repeated options are all kept in the order they came.
        CVQCommandLineInfo::ParseParam(param, isFlag, isLast);
        if (lastOption_ == OPT_LINE) lines.push_back(Line());
        if (lastOption_ == OPT_COLLECTION) collections.push_back(Collection());
        // Cleared so that a following parameter that sets no option, such as a whole-collection
        // mark, does not record the previous value a second time.
        lastOption_ = OPT_NONE;
    }
    std::vector<std::string> lines, collections;
};

// Needs no project, so it uses no fixture class and starts and stops the application itself; the
// tree widget cannot exist without one.
TEST(ViewTreeOrder, ChildrenSortInNaturalOrderIgnoringCase) {
    Testing::StartApplication();
    CViewTree tree(CViewTree::kProjectImages);
    auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("root")});
    // Added out of order on purpose. Comparing plain characters would put "Line10" before "Line2"
    // and "ABD" before "abc"; the natural order compares 2 with 10 as numbers and c with d
    // regardless of case.
    for (const char* name : {"Line10", "ABD", "Line2", "abc", "line 1", "Line1"})
        new QTreeWidgetItem(root, QStringList{QString::fromLatin1(name)});
    tree.SortChildren(root, [](const QTreeWidgetItem* item) { return item->text(0).toStdString(); });
    std::vector<std::string> order;
    for (int i = 0; i < root->childCount(); ++i) order.push_back(root->child(i)->text(0).toStdString());
    // Piece by piece: "line " is a longer text piece than "Line", so the blank sorts it after the numbers.
    EXPECT_EQ(order, (std::vector<std::string>{"abc", "ABD", "Line1", "Line2", "Line10", "line 1"}));
    Testing::StopApplication();
}

TEST_F(ProjectTreeTest, FillShowsProjectCollectionsAndLinesInNaturalOrder) {
    ASSERT_EQ(tree().topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0).toStdString(), project().ProjectName().string());
    EXPECT_EQ(CViewTree::ItemData(root()), 0);
    EXPECT_TRUE(root()->font(0).bold());
    EXPECT_EQ(tree().currentItem(), root());
    EXPECT_EQ(Names(root()), (std::vector<std::string>{"Grid1", "set1"}));
    EXPECT_EQ(CViewTree::Image(item(-lineSet_)), CProjectTreeView::kImageLineSet);
    EXPECT_EQ(CViewTree::Image(item(-grid_)), CProjectTreeView::kImageGrid);
    EXPECT_EQ(Names(item(-lineSet_)), (std::vector<std::string>{"LINE02", "LINE03", "line 1"}));

    // Labels: four flag characters, blanks to nine characters, then the name; every line has its tip.
    for (const int id : setLines_) {
        const auto line = project().Collection(lineSet_)->Line(id);
        const std::string label = item(id)->text(0).toStdString();
        SCOPED_TRACE(label);
        EXPECT_EQ(label, line->twig_str() + "     " + line->Name().string());
        EXPECT_EQ(item(id)->toolTip(0).toStdString(), CProjectTreeView::kLineTip);
    }
    const std::string gps = item(setLines_[1])->text(0).toStdString();  // LINE02 has a GPS file
    EXPECT_EQ(gps[2], 'g');
    EXPECT_EQ(gps.substr(4, 5), "     ");

    // New collections join in natural order, whatever order they come in.
    for (const char* name : {"Line10", "ABD", "Line2", "abc"}) {
        const int id = project().NewCollection(COLLECTION_LINESET, name, CB_DONT_OVERWRITE);
        ASSERT_GT(id, 0) << name;
        // The line id 0 asks for the collection itself to become current. The result 1 means the
        // refresh was carried out; a refresh that is ignored answers 0.
        EXPECT_EQ(pane_->RefreshTree(id, 0), 1);
        EXPECT_EQ(tree().currentItem(), item(-id)) << "the new collection becomes current";
        EXPECT_EQ(doc_->CurrentCollection()->Id(), id);
    }
    EXPECT_EQ(Names(root()), (std::vector<std::string>{"abc", "ABD", "Grid1", "Line2", "Line10", "set1"}));
}

TEST_F(ProjectTreeTest, LineImagesFollowTheFilesOfTheLine) {
    const auto collection = project().Collection(lineSet_);
    const auto folder = project().WorkDir() / collection->Folder();
    // LINE02's trace file shorter than its header promises, LINE03's gone.
    const fs::path short_ = folder / collection->Line(setLines_[1])->FileName().replace_extension(".DT1");
    // resize_file throws when the file does not exist, so a wrong path stops the test here instead
    // of passing unnoticed.
    fs::resize_file(short_, 10);
    fs::remove(folder / collection->Line(setLines_[2])->FileName().replace_extension(".DT1"));
    // The files changed on disk after the pane was filled, so the images are checked after a
    // refresh. `setLines_[0]` is left intact as the case to compare with.
    EXPECT_EQ(pane_->RefreshTree(lineSet_, setLines_[0]), 1);
    const struct {
        int line;
        int image;
    } cases[] = {{setLines_[0], CProjectTreeView::kImageLine},
                 {setLines_[1], CProjectTreeView::kImageLineUnreadable},
                 {setLines_[2], CProjectTreeView::kImageLineMissing}};
    for (const auto& c : cases) EXPECT_EQ(CViewTree::Image(item(c.line)), c.image) << c.line;
}

TEST_F(ProjectTreeTest, ChecksPropagateDownAndUp) {
    // The check goes down to the set's lines and up to the project, but not across to the grid
    // beside it.
    Toggle(-lineSet_, true);
    for (const int id : setLines_) EXPECT_TRUE(CViewTree::IsChecked(item(id)));
    EXPECT_TRUE(CViewTree::IsChecked(root()));
    EXPECT_FALSE(CViewTree::IsChecked(item(-grid_)));
    EXPECT_EQ(doc_->CurrentCollection()->Id(), lineSet_) << "a toggled item becomes current";
    EXPECT_EQ(app_->ActiveDocument(), doc_);

    // Once the last line is off, the set loses its check, and with no other collection checked the
    // project loses its own too.
    for (const int id : setLines_) Toggle(id, false);
    EXPECT_FALSE(CViewTree::IsChecked(item(-lineSet_)));
    EXPECT_FALSE(CViewTree::IsChecked(root()));

    Toggle(0, true);  // the root reaches the lines two levels down
    for (const int id : gridLines_) EXPECT_TRUE(CViewTree::IsChecked(item(id)));
    Toggle(gridLines_[0], false);
    // A parent stays checked as long as some child is. A collection's check therefore does not
    // tell whether all its lines are taken, which is why the argument lists carry a separate mark
    // for whole collections.
    EXPECT_TRUE(CViewTree::IsChecked(item(-grid_)));
    EXPECT_EQ(doc_->CurrentLine()->Id(), gridLines_[0]);
}

TEST_F(ProjectTreeTest, CommandLinesNameExactlyTheTakenLines) {
    const auto set = project().Collection(lineSet_);
    const auto grid = project().Collection(grid_);
    // Looks for the line in the set first and then in the grid; the id must belong to one of them,
    // as the result is dereferenced unchecked.
    const auto name = [&](int id) {
        const auto line = set->Line(id) ? set->Line(id) : grid->Line(id);
        return line->Name().string();
    };
    // A received project may carry any name: it must stay one line's name.
    const auto received = set->Line(setLines_[0]);
    received->Name(fs::path("a\" -line=\"LINE02"));
    received->Write();
    ASSERT_EQ(pane_->UpdateNames(lineSet_, setLines_[0]), 1);
    // Read back from the record, so that the expectations below use the name as the record gives
    // it.
    const std::string crafted = name(setLines_[0]);

    struct SCase {
        const char* what;
        std::vector<int> checked;
        int current;  ///< item made current before (0: the project)
        // `useSelection` falls back on the current item when nothing is checked; `wholeGridsOnly`
        // leaves out a grid whose lines are not all taken.
        bool useSelection, wholeGridsOnly;
        std::vector<std::string> collections, lines;
        bool wholeSet, wholeGrid;  ///< the whole-collection marks expected
        // Whether the list starts with the project's argument. It is absent when a single current
        // line is taken by fallback. Cases that expect no lines require an empty list, and there
        // neither this nor the marks are compared.
        bool projectPiece;
    };
    // Expected names follow the tree, not the order of checking: with the whole set and one grid
    // line, Grid1's line comes first, then the crafted name, LINE02 and LINE03, because "Grid1"
    // sorts before "set1" and "a" before "LINE".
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
        // Done before the toggles, since a toggled item becomes current itself. With 0 the current
        // item stays as the previous case left it, which has no effect because those cases do not
        // use the selection.
        if (c.current != 0) tree().setCurrentItem(item(c.current));
        for (const int id : c.checked) Toggle(id, true);
        const Args args = pane_->BuildCommandLine(c.useSelection, c.wholeGridsOnly, false, false);
        SCOPED_TRACE(CProjectTreeView::JoinForLog(args));
        if (c.lines.empty()) {
            EXPECT_TRUE(args.empty());
        } else {
            ASSERT_FALSE(args.empty());
            EXPECT_EQ(args.front() == "-project=" + project().ProjectName().string(), c.projectPiece);
            // Reading the list back with the viewers' own parser shows that names survive the
            // trip, not just that the text looks right.
            const CNamesParsed parsed(args);
            EXPECT_EQ(parsed.collections, c.collections);
            EXPECT_EQ(parsed.lines, c.lines);
            const auto has = [&args](const std::string& item) {
                return std::find(args.begin(), args.end(), item) != args.end();
            };
            // The trailing blank belongs to the mark, and the comparison is exact.
            EXPECT_EQ(has("set1_all_checked "), c.wholeSet);
            EXPECT_EQ(has("Grid1_all_checked "), c.wholeGrid);
            // Counts the raw arguments that begin with "-line=". The crafted name contains that
            // text in its middle and must still count as one; split in two, it would raise the
            // count above the expected number of lines.
            EXPECT_EQ(std::count_if(args.begin(), args.end(),
                                    [](const std::string& a) { return a.rfind("-line=", 0) == 0; }),
                      static_cast<long>(c.lines.size()));
        }
        // Clears the checks so that the next case starts from nothing; unchecking the project
        // afterwards covers whatever might be left.
        for (const int id : c.checked) Toggle(id, false);
        Toggle(0, false);
    }

    // Every grid with all its lines, checked or not.
    const Args grids = pane_->BuildGridsCommandLine();
    const CNamesParsed parsed(grids);
    EXPECT_EQ(parsed.collections, (std::vector<std::string>{"Grid1"}));
    EXPECT_EQ(parsed.lines.size(), gridLines_.size());
    EXPECT_NE(std::find(grids.begin(), grids.end(), "Grid1_all_checked "), grids.end());
}

TEST_F(ProjectTreeTest, CheckedItemsNameWholeCollectionsAndBlockPartialGrids) {
    EXPECT_TRUE(pane_->CheckedItems(false).empty());
    Toggle(-lineSet_, true);
    Toggle(gridLines_[0], true);
    // A fully checked collection is named once by its negated id, a partly checked one by the ids
    // of its checked lines. Grid1 comes first, as in the tree.
    EXPECT_EQ(pane_->CheckedItems(false), (std::vector<int>{gridLines_[0], -lineSet_}));
    // With whole grids demanded, one partly checked grid empties the entire result, including the
    // set that is fully checked.
    EXPECT_TRUE(pane_->CheckedItems(true).empty());
}

TEST_F(ProjectTreeTest, RenamingGoesThroughTheDocumentAndAGridLineKeepsItsName) {
    std::vector<std::string> asked;
    // Stands in for the real renaming: it notes the name it is given and reports success, so
    // `asked` shows whether a rename was requested at all.
    pane_->SetRenameHandler([&asked](const std::string& name) {
        asked.push_back(name);
        return true;
    });
    struct SCase {
        const char* what;
        int item;
        std::string shown;  ///< what the edit box starts with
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
        tree().setCurrentItem(item(c.item));
        QString text;
        bool readOnly = false;
        // Fills `text` with the bare name, without the label's flag characters, and `readOnly`
        // with whether the name may be changed.
        ASSERT_TRUE(pane_->BeginLabelEdit(item(c.item), text, readOnly));
        EXPECT_TRUE(doc_->LabelEditActive());
        QString second;
        // The refused call is given the same `readOnly` as the first, so the check further down
        // also requires that it does not upset that answer.
        EXPECT_FALSE(pane_->BeginLabelEdit(item(c.item), second, readOnly)) << "one edit at a time";
        EXPECT_EQ(text.toStdString(), c.shown);
        EXPECT_EQ(readOnly, c.readOnly);
        // For the grid's line the new text is dropped: the result is false and the handler is not
        // called. The edit still ends, so the flags of the document and the pane are clear in
        // either case.
        EXPECT_EQ(pane_->EndLabelEdit(QStringLiteral("Renamed")), c.renamed);
        EXPECT_EQ(asked.size(), c.renamed ? 1U : 0U);
        EXPECT_FALSE(doc_->LabelEditActive());
        EXPECT_FALSE(pane_->LabelEditing());
    }

    // In the tree's own editor, Escape keeps the typed text.
    asked.clear();
    tree().setCurrentItem(item(setLines_[2]));
    tree().editItem(item(setLines_[2]));
    // Qt creates the editor as a descendant of the tree when editing starts, so it can be searched
    // for only after editItem.
    auto* editor = tree().findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "LINE03");
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("LINE33"));
    // A Qt item view normally discards the typed text on Escape; here the rename handler must
    // receive it.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(asked, (std::vector<std::string>{"LINE33"}));
    EXPECT_FALSE(pane_->LabelEditing());
}

/// A stand-in for the viewers' commands: enabled or not, and what ran.
class CViewerCommands : public Ui::ICommandTarget {
public:
    // Answers false for other ids, leaving them unclaimed; a claimed command is noted in the order
    // it ran.
    bool OnCommand(int id) override {
        if (id != kOpenTrevan && id != kKordel) return false;
        ran.push_back(id);
        return true;
    }
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override {
        if (id != kOpenTrevan && id != kKordel) return false;
        // The state reported here decides whether the key press may lead to OnCommand: with
        // `enabled` false, `ran` must stay empty.
        state.enabled = enabled;
        return true;
    }
    bool enabled = true;
    std::vector<int> ran;
};

TEST_F(ProjectTreeTest, EnterAndDoubleClickAskForTheViewerOfTheCurrentItem) {
    CViewerCommands viewers;
    app_->Commands().SetTargets({&viewers});
    // A line asks for one viewer, whether it lies in a set or a grid, and a grid for the other. A
    // line set has none, so Return on it runs nothing.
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
        tree().setCurrentItem(item(c.item));
        QTest::keyClick(&tree(), Qt::Key_Return);
        EXPECT_EQ(viewers.ran, c.ran) << c.item;
    }
    // `viewers` is a local object while the application lives until TearDown, so its address must
    // be withdrawn before the test returns.
    app_->Commands().SetTargets({});
}

TEST_F(ProjectTreeTest, RefreshDropsGoneItemsAndIsIgnoredWhileBusy) {
    project().DeleteLine("set1", "LINE03");
    // The line was deleted in the project behind the tree's back; the refresh of its collection is
    // what removes the item.
    EXPECT_EQ(pane_->RefreshTree(lineSet_, 0), 1);
    EXPECT_EQ(Names(item(-lineSet_)), (std::vector<std::string>{"LINE02", "line 1"}));
    // A refresh asked for while the selection is applied (the document refreshing from SelectItem) does
    // nothing.
    int answered = -1;
    QObject::connect(doc_, &Ui::CDocument::updated, pane_.get(), [&] {
        if (answered < 0) answered = pane_->RefreshTree(0, 0);
    });
    // Making the item current passes the selection to the document, whose `updated` signal arrives
    // while the pane is still busy; the nested refresh then runs from the handler above.
    tree().setCurrentItem(item(setLines_[0]));
    EXPECT_EQ(answered, 0);
    // The ignored refresh must not disturb the selection under way, so the chosen line still ends
    // up current in the document.
    EXPECT_EQ(doc_->CurrentLine()->Id(), setLines_[0]);
}

}  // namespace
}  // namespace Orlo::ProjectManager
