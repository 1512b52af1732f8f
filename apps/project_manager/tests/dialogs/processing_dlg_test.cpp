/*
 * Checks the processing dialog with catalogues built by hand, with the program's own catalogue,
 * and in a full run on the fixture project. A process chosen in the tree is added to the recipe
 * list, its parameters appear as rows in the grid, and edits there are written to the recipe,
 * whose stored text the tests read back. The list's selection reaches the grid through the event
 * queue, so events must be processed between a change to the list and a look at the grid. In the
 * dialog tests, a message or dialog that no answer is waiting for counts as a failure.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/recipes/name_recipe_dlg.h"
#include "apps/project_manager/dialogs/recipes/processing_dlg.h"
#include "apps/project_manager/dialogs/recipes/recipe_folder.h"
#include "apps/project_manager/dialogs/recipes/recipe_list_box.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/collections/collection.h"
#include "processing/framework/catalogue.h"
#include "project/project.h"
#include "recipe/recipe.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"
#include "utils/files/text/encoding.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Corvel4::ParameterDefinition;
using Corvel4::SProcessDef;

/// A catalogue walked in the order its processes were made, as a catalogue of separate sources lists
/// them (a recipe's own walk sorts them by category).
class CatalogueInOrder : public Processing::Recipe {
public:
    /// Adds a process with its parameter rows.
    void Add(const SProcessDef& definition, const std::vector<ParameterDefinition>& parameters = {}) {
        // The process has to exist before its parameters, which are attached to it by name. The id
        // is kept because the walk below goes by ids.
        ids_.push_back(MakeProcess(definition));
        for (const ParameterDefinition& parameter : parameters)
            SetParameterDefinition(definition.name, parameter);
    }
    // Starts the walk again from the first process. The position belongs to the catalogue and not
    // to the caller, so two walks at the same time would disturb each other.
    std::shared_ptr<Corvel4::IProcessDescriptor> FirstProcess() override {
        next_ = 0;
        return NextProcess();
    }
    // Null marks the end, and further calls give null again until FirstProcess() is called. An
    // empty catalogue gives null at once.
    std::shared_ptr<Corvel4::IProcessDescriptor> NextProcess() override {
        return next_ < ids_.size() ? GetProcess(ids_[next_++]) : nullptr;
    }

private:
    std::vector<long long> ids_;
    std::size_t next_ = 0;
};

ParameterDefinition Parameter(const std::string& name, const std::string& type, const std::string& value,
                              const std::string& units = {}, const std::string& list = {},
                              const std::string& group = {}) {
    // The short name is the first letter and the description is built from the name, so "Length"
    // gives "L" and "What Length sets", a text the grid tests look for. Limits and resolution are
    // left unset here.
    ParameterDefinition definition;
    definition.name = name;
    definition.shortname = name.substr(0, 1);
    definition.description = "What " + name + " sets";
    definition.type = type;
    definition.default_value = value;
    definition.units = units;
    definition.list = list;
    definition.group_name = group;
    return definition;
}

/// A length in metres, 0.1 to 10 in steps of 0.1, at 0.5.
ParameterDefinition Length(const std::string& name = "Length", const std::string& resolution = "0.1") {
    ParameterDefinition definition = Parameter(name, "double", "0.5", "m");
    // The limits are texts, and in metres the grid shows them as written, for example "Max =
    // 10.0".
    definition.min = "0.1";
    definition.max = "10.0";
    // With an empty resolution there is no step to keep to, so a value such as 0.6096 can be
    // stored.
    definition.resolution = resolution;
    return definition;
}

std::shared_ptr<CatalogueInOrder> OneProcess(const std::vector<ParameterDefinition>& parameters) {
    auto catalogue = std::make_shared<CatalogueInOrder>();
    // WithStep() looks the process up by the name "Step", so the two must stay the same.
    catalogue->Add({"Filters", "Step", "S", "What the step does", ""}, parameters);
    return catalogue;
}

/// The grid's rows: name and shown value.
std::vector<std::pair<std::string, std::string>> Rows(const Ui::PropertyGrid& grid) {
    // These are the texts on display, such as "1.6" for a stored 0.5 m shown in feet; Stored()
    // gives the other side.
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < grid.GetPropertyCount(); ++i)
        rows.emplace_back(grid.GetProperty(i)->Name().toStdString(),
                          grid.GetProperty(i)->FormatProperty().toStdString());
    return rows;
}

/// The tree's roots, each with the processes under it: "A: a1, a2".
std::vector<std::string> TreeText(const QTreeWidget& tree) {
    std::vector<std::string> roots;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree.topLevelItem(i);
        std::string text = root->text(0).toStdString() + ":";
        for (int j = 0; j < root->childCount(); ++j)
            text += (j ? ", " : " ") + root->child(j)->text(0).toStdString();
        roots.push_back(text);
    }
    return roots;
}

QTreeWidgetItem* FindProcess(const QTreeWidget& tree, const QString& name) {
    // The search covers every level, so a category of the same name can turn up as well. It is
    // passed over because it has children, and the first childless match is returned, or null when
    // there is none.
    const QList<QTreeWidgetItem*> found = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    for (QTreeWidgetItem* item : found)
        if (item->childCount() == 0) return item;
    return nullptr;
}

/// Answers every dialog through its own widgets in order; a dialog past the script fails the test.
class Answers {
public:
    explicit Answers(std::vector<std::function<void(QDialog&)>> answers) : answers_(std::move(answers)) {}
    // Fails the test when fewer dialogs came than there are answers. Together with the check in
    // the handler, the number of dialogs has to match exactly.
    ~Answers() { EXPECT_EQ(next_, answers_.size()) << "dialogs not shown"; }
    // The handler holds a pointer to this object, so a copy would leave it working on the wrong
    // one.
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    // Only message boxes leave a text here. Other dialogs use up an answer without an entry, so
    // this can be shorter than the list of answers.
    std::vector<std::string> asked;

private:
    std::vector<std::function<void(QDialog&)>> answers_;
    std::size_t next_ = 0;
    // Declared last, so it is set up after the members its handler uses and taken down before
    // them.
    CScopedModalAnswer scope_{[this](QDialog& dialog) {
        if (const auto* box = qobject_cast<QMessageBox*>(&dialog)) asked.push_back(box->text().toStdString());
        if (next_ >= answers_.size()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return;
        }
        // The count goes up before the answer runs, so a dialog opened from within an answer gets
        // the next one.
        answers_[next_++](dialog);
    }};
};

void PressOk(QDialog& dialog) {
    // The cast gives null for a dialog that is not a message box. The ASSERT then leaves this
    // function before the click would use the null pointer.
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_TRUE(box && box->button(QMessageBox::Ok));
    box->button(QMessageBox::Ok)->click();
}

class ProcessingDialogTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        // Stays in place for the whole test, so a dialog that comes up outside the scope of an
        // Answers object fails it by name.
        unexpected_.emplace([](QDialog& dialog) {
            const auto* box = qobject_cast<QMessageBox*>(&dialog);
            ADD_FAILURE() << "unexpected dialog: "
                          << (box ? box->text() : dialog.windowTitle()).toStdString();
        });
    }
    void TearDown() override { unexpected_.reset(); }

    /// A dialog over `catalogue` with its one process added to the recipe and its parameters shown.
    std::unique_ptr<CProcessingDialog> WithStep(std::shared_ptr<Processing::IRecipe> catalogue, bool feet) {
        auto dialog = std::make_unique<CProcessingDialog>(document_, feet, SLineSelection{}, nullptr,
                                                          std::move(catalogue));
        // The tree's choice has to come first, since OnAddProcess() works on the current item and
        // adds nothing when that is a category.
        dialog->ProcessTree()->setCurrentItem(FindProcess(*dialog->ProcessTree(), "Step"));
        dialog->OnAddProcess();
        QCoreApplication::processEvents();  // the list's selection reaches the grid queued
        return dialog;
    }
    /// The edited recipe's value of the first step's parameter.
    static std::string Stored(const CProcessingDialog& dialog, const std::string& parameter) {
        // The recipe finds a step by its chain id, which the list supplies for row 0, so the list
        // needs at least one step. The text comes back unconverted, whatever unit the grid shows.
        return dialog.RecipeList()->GetRecipe()->GetParameterValue(dialog.RecipeList()->ItemChainId(0),
                                                                   parameter);
    }

    // The order of these members matters: the application takes its settings path from the home
    // folder, and the document takes its host and services from the application. They are torn
    // down in reverse.
    Testing::PrivateHome home_;
    CVADRO_ProjectApp app_{home_ / "settings.ini"};
    CVADRO_ProjectDoc document_{app_.DocumentHost(), app_.Services()};
    std::optional<CScopedModalAnswer> unexpected_;
};

TEST_F(ProcessingDialogTest, TheTreeGroupsProcessesAsTheCatalogueListsThemWithoutHiddenOnes) {
    // The categories arrive as A, B, A, which makes three roots: one that returns after another
    // opens a new root. The hidden process between a2 and a3 does not split theirs, so both stand
    // under the last A.
    auto catalogue = std::make_shared<CatalogueInOrder>();
    catalogue->Add({"A", "a1", "a1", "", ""});
    catalogue->Add({"B", "b1", "b1", "", ""});
    catalogue->Add({"A", "a2", "a2", "", ""});
    catalogue->Add({"A", "secret", "s", "", "true"});
    catalogue->Add({"A", "a3", "a3", "", ""});
    CProcessingDialog dialog(document_, false, {}, nullptr, catalogue);
    EXPECT_EQ(TreeText(*dialog.ProcessTree()), (std::vector<std::string>{"A: a1", "B: b1", "A: a2, a3"}));
    EXPECT_TRUE(dialog.ProcessTree()->topLevelItem(2)->isExpanded());

    // The program's catalogue: one root per category, every process shown but the hidden ones.
    CProcessingDialog real(document_, false, {});
    // Sets leave order and repeats out of the comparison. The expected names are converted to
    // UTF-8 first, because the tree's texts are read as UTF-8.
    std::set<std::pair<std::string, std::string>> expected, shown;
    for (const Corvel4::SCatalogueEntry& entry : Corvel4::Catalogue())
        if (entry.definition.hide != "true")
            expected.emplace(StoredTextToUtf8(entry.definition.category),
                             StoredTextToUtf8(entry.definition.name));
    // insert() reports false for a name already present, which is how a category with two roots is
    // caught.
    std::set<std::string> categories;
    const QTreeWidget& tree = *real.ProcessTree();
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = tree.topLevelItem(i);
        EXPECT_TRUE(categories.insert(root->text(0).toStdString()).second) << root->text(0).toStdString();
        for (int j = 0; j < root->childCount(); ++j)
            shown.emplace(root->text(0).toStdString(), root->child(j)->text(0).toStdString());
    }
    EXPECT_EQ(shown, expected);
}

TEST_F(ProcessingDialogTest, AProcessIsDescribedAddedAndRemovedWithItsParameters) {
    auto catalogue = std::make_shared<CatalogueInOrder>();
    // The byte 0x85 is the ellipsis in Windows-1252, so the description must show one U+2026
    // character in its place.
    catalogue->Add({"Filters", "Step", "S", "Values 10,20,30,\x85", ""},
                   {Length(), Parameter("Count", "long", "3")});
    CProcessingDialog dialog(document_, false, {}, nullptr, catalogue);
    QTreeWidget& tree = *dialog.ProcessTree();
    // The two buttons follow different things: Add depends on the item chosen in the tree, Process
    // on whether the recipe has a step. At the start there is neither.
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    EXPECT_FALSE(dialog.ProcessButton()->isEnabled());

    tree.setCurrentItem(tree.topLevelItem(0));  // a category adds nothing
    EXPECT_FALSE(dialog.AddButton()->isEnabled());
    // Called directly, past the disabled button, to show that the method itself also adds nothing
    // for a category.
    dialog.OnAddProcess();
    EXPECT_EQ(dialog.RecipeList()->List()->count(), 0);

    tree.setCurrentItem(FindProcess(tree, "Step"));
    EXPECT_TRUE(dialog.AddButton()->isEnabled());
    EXPECT_EQ(dialog.DescriptionBox()->toPlainText(), QStringLiteral("Values 10,20,30,\u2026"));
    dialog.DescriptionBox()->clear();  // the added step describes itself again
    // Both ways of adding are used, the button and a double click. The same process may stand in a
    // recipe twice, so two steps are expected.
    dialog.AddButton()->click();
    emit tree.itemDoubleClicked(tree.currentItem(), 0);
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.RecipeList()->List()->count(), 2);
    EXPECT_TRUE(dialog.ProcessButton()->isEnabled());
    EXPECT_EQ(dialog.DescriptionBox()->toPlainText(), QStringLiteral("Values 10,20,30,\u2026"));
    EXPECT_EQ(Rows(*dialog.ParameterGrid()),
              (std::vector<std::pair<std::string, std::string>>{{"Length (m)", "0.5"}, {"Count", "3"}}));
    EXPECT_EQ(dialog.ParameterGrid()->CurrentProperty(), dialog.ParameterGrid()->GetProperty(0));
    EXPECT_EQ(dialog.ParameterGrid()->GetProperty(0)->Description(),
              "What Length sets\nMin = 0.1\nMax = 10.0\nResolution = 0.1");

    // Row 0 is deleted each time because the rest move up. After the last step is gone, the grid,
    // the description and the Process button must all be back in their empty state.
    for (int left = 2; left > 0; --left) {
        dialog.RecipeList()->List()->setCurrentRow(0);
        dialog.RecipeList()->OnClickButton(CRecipeListBox::kDeleteProcessButton);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(dialog.ParameterGrid()->GetPropertyCount(), 0);
    EXPECT_TRUE(dialog.DescriptionBox()->toPlainText().isEmpty());
    EXPECT_FALSE(dialog.ProcessButton()->isEnabled());
}

TEST_F(ProcessingDialogTest, LengthsAndSpeedsAreShownInTheProjectUnit) {
    const struct {
        const char* units;
        bool feet;
        // The stored text, whose number of decimals the shown value keeps: "0.5" m is 1.64 ft and
        // reads "1.6", while "0.100" m/ns reads "0.328". The other way, "2.0" ft is 0.61 m and
        // reads "0.6".
        const char* value;
        std::pair<std::string, std::string> row;
    } cases[] = {
        {"m", true, "0.5", {"P (ft)", "1.6"}},
        {"m", false, "0.5", {"P (m)", "0.5"}},
        {"m/ns", true, "0.100", {"P (ft/ns)", "0.328"}},
        {"m/ns", false, "0.100", {"P (m/ns)", "0.100"}},
        {"ft", false, "2.0", {"P (m)", "0.6"}},
        {"ft", true, "2.0", {"P (ft)", "2.0"}},
        {"ft/ns", false, "0.328", {"P (m/ns)", "0.100"}},
        {"ns", true, "5.5", {"P (ns)", "5.5"}},
        // Units that only a loose reading takes for a length: millivolts, a share of a frequency.
        {"mV", true, "12", {"P (mV)", "12"}},
        {"% Freq", false, "50", {"P (% Freq)", "50"}},
        {"", true, "0.5", {"P", "0.5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.units) + (c.feet ? " in feet" : " in metres"));
        const auto dialog = WithStep(OneProcess({Parameter("P", "double", c.value, c.units)}), c.feet);
        EXPECT_EQ(Rows(*dialog->ParameterGrid()), (std::vector<std::pair<std::string, std::string>>{c.row}));
        EXPECT_EQ(Stored(*dialog, "P"), c.value);  // showing writes nothing back
    }
}

TEST_F(ProcessingDialogTest, InFeetOnlyWhatTheUserEditsIsStoredInMetres) {
    // Both start at 0.5 m and differ only in the step: Length moves in steps of 0.1 m, Offset has
    // none.
    const auto dialog = WithStep(OneProcess({Length(), Length("Offset", "")}), true);
    Ui::PropertyGrid& grid = *dialog->ParameterGrid();
    ASSERT_EQ(Rows(grid), (std::vector<std::pair<std::string, std::string>>{{"Length (ft)", "1.6"},
                                                                            {"Offset (ft)", "1.6"}}));
    // The limits are converted and rounded like the value: 0.1 m is 0.33 ft and reads 0.3, and
    // 10.0 m reads 32.8.
    EXPECT_EQ(grid.GetProperty(0)->Description(),
              "What Length sets\nMin = 0.3\nMax = 32.8\nResolution = 0.3");
    EXPECT_EQ(Stored(*dialog, "Length"), "0.5");

    ASSERT_TRUE(grid.CommitValue(grid.GetProperty(1), QStringLiteral("2.0")));
    // The conversion is stored in full, 2.0 times 0.3048, and not cut to the one decimal on
    // display. It is compared as a number, so the exact digits of the text don't matter.
    EXPECT_DOUBLE_EQ(Orlo::NumberText::ToDouble(Stored(*dialog, "Offset")), 0.6096);
    // The untouched neighbour must keep its exact text. Written back from the 1.6 on display it
    // would have become 0.48768.
    EXPECT_EQ(Stored(*dialog, "Length"), "0.5");

    // 2 ft is no whole number of 0.1 m steps: refused with the step's reason, shown and kept as before.
    {
        Answers answers({PressOk});
        // CommitValue() gives true here even though the recipe refuses the value, so the refusal
        // has to be read from the message and from the value put back. 2.0 ft is 0.6096 m, which
        // is 6.096 steps of 0.1.
        ASSERT_TRUE(grid.CommitValue(grid.GetProperty(0), QStringLiteral("2.0")));
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_NE(answers.asked[0].find("multiple of 0.3"), std::string::npos) << answers.asked[0];
    }
    EXPECT_EQ(grid.GetProperty(0)->FormatProperty(), "1.6");
    EXPECT_EQ(grid.CurrentProperty(), grid.GetProperty(0));
    EXPECT_EQ(Stored(*dialog, "Length"), "0.5");
}

TEST_F(ProcessingDialogTest, AListOffersItsEntriesWithTheDefaultMarked) {
    // The 2 stands twice in the list and is offered once. The entry equal to the default carries
    // the mark.
    auto catalogue = OneProcess({Parameter("Gain", "double", "2", "", "1,2,4,2"),
                                 Parameter("Shape", "text", "Flat", "", "Flat,Ramp"),
                                 Parameter("Window", "double", "0.5", "m", "0.5,1.0")});
    const auto dialog = WithStep(catalogue, true);
    Ui::PropertyGrid& grid = *dialog->ParameterGrid();
    Ui::PropertyGridProperty& gain = *grid.GetProperty(0);
    EXPECT_EQ(gain.Options(), (QStringList{"1", "2 (Default)", "4"}));
    EXPECT_EQ(gain.FormatProperty(), "2 (Default)");
    // A number with a list may be typed as well as chosen.
    EXPECT_TRUE(gain.AllowEdit());
    EXPECT_FALSE(grid.GetProperty(1)->AllowEdit());  // a text with a list is chosen, not typed
    // The entries are converted like any length: 0.5 m and 1.0 m read 1.6 and 3.3 ft, and the mark
    // stays with the default.
    EXPECT_EQ(grid.GetProperty(2)->Options(), (QStringList{"1.6 (Default)", "3.3"}));
    EXPECT_EQ(grid.GetProperty(2)->FormatProperty(), "1.6 (Default)");

    ASSERT_TRUE(grid.CommitValue(&gain, QStringLiteral("4")));
    EXPECT_EQ(Stored(*dialog, "Gain"), "4");
    // The mark belongs to the display only and must not end up in the recipe.
    ASSERT_TRUE(grid.CommitValue(&gain, QStringLiteral("2 (Default)")));
    EXPECT_EQ(Stored(*dialog, "Gain"), "2");
    ASSERT_TRUE(grid.CommitValue(grid.GetProperty(2), QStringLiteral("3.3")));
    // What is stored comes from the entry as shown: 3.3 times 0.3048 is 1.00584, not the 1.0 of
    // the list.
    EXPECT_NEAR(Orlo::NumberText::ToDouble(Stored(*dialog, "Window")), 1.00584, 1e-6);
}

TEST_F(ProcessingDialogTest, GroupParametersFollowTheirSelector) {
    ParameterDefinition mode = Parameter("Mode", "selector", "A", "", "A,B");
    ParameterDefinition early = Parameter("Early", "double", "1.0", "", "", "C");
    ParameterDefinition kind = Parameter("Kind", "selector", "C", "", "C,D");
    const auto dialog = WithStep(OneProcess({mode, Parameter("Width", "double", "1.0", "", "", "A"),
                                             Parameter("Depth", "double", "2.0", "", "", "B"),
                                             Parameter("Free", "double", "3.0"), early, kind}),
                                 false);
    Ui::PropertyGrid& grid = *dialog->ParameterGrid();
    // One digit for each row, 1 when enabled, in the order Mode, Width, Depth, Free, Early, Kind.
    // With Mode at A, "110101" means that Width is on, Depth is off, and Free, which has no group,
    // is on. Choosing B swaps Width and Depth and gives "101101".
    const auto enabled = [&grid] {
        std::string states;
        for (int i = 0; i < grid.GetPropertyCount(); ++i)
            states += grid.GetProperty(i)->IsEnabled() ? '1' : '0';
        return states;
    };
    // Early's selector comes after it: it stays disabled.
    EXPECT_EQ(enabled(), "110101");

    ASSERT_TRUE(grid.CommitValue(grid.GetProperty(0), QStringLiteral("B")));
    EXPECT_EQ(enabled(), "101101");  // every other group is off, whichever selector chose it
    EXPECT_EQ(Stored(*dialog, "Mode"), "B");
    ASSERT_TRUE(grid.CommitValue(grid.GetProperty(2), QStringLiteral("5.0")));
    EXPECT_EQ(Stored(*dialog, "Depth"), "5.0");

    ASSERT_TRUE(grid.CommitValue(grid.GetProperty(0), QStringLiteral("A")));
    EXPECT_EQ(enabled(), "110101");
    EXPECT_EQ(grid.GetProperty(2)->FormatProperty(), "2.0");  // shown as when the step was shown
}

TEST_F(ProcessingDialogTest, TypingReplacesTheWholeValue) {
    const auto dialog =
        WithStep(OneProcess({Parameter("Gain", "double", "2", "", "1,2,4"), Length()}), false);
    // The last check asks whether the dialog is still visible, so it has to be shown first.
    dialog->show();
    CAutoHighlightPropertyGrid& grid = *dialog->ParameterGrid();
    // Row 0 has a list of values and row 1 is a plain number, so both kinds of editor are tried.
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        QWidget* editor = grid.EditItem(grid.GetProperty(row));
        ASSERT_NE(editor, nullptr);
        // The editor may be a line edit itself or a widget that holds one, so the child is looked
        // up when the cast fails.
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit) edit = editor->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_FALSE(edit->text().isEmpty());
        EXPECT_EQ(edit->selectedText(), edit->text());
    }
    // Typed and entered: the value is taken and the dialog stays.
    QWidget* editor = grid.EditItem(grid.GetProperty(1));
    ASSERT_NE(editor, nullptr);
    // Nothing is cleared beforehand. The old text is selected as a whole, so the first key
    // replaces it; otherwise the digits would be added to the 0.5 already there.
    QTest::keyClicks(editor, QStringLiteral("2.5"));
    // Return in a Qt dialog can also press its default button, so the key must end at the editor
    // and not close the window.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Stored(*dialog, "Length"), "2.5");
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ProcessingDialogTest, MyRecipesLoadsTheChosenRecipeAndFollowsTheFolder) {
    const fs::path folder = RecipeFolder();
    // The folder must be missing at first, or the check after opening would prove nothing.
    ASSERT_FALSE(fs::exists(folder));
    auto catalogue = OneProcess({Length()});
    CProcessingDialog dialog(document_, false, {}, nullptr, catalogue);
    dialog.show();
    EXPECT_TRUE(fs::is_directory(folder));  // made on opening
    QComboBox& combo = *dialog.RecipeCombo();
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentText(), "<My Recipes>");

    // Saved from the list: the drop-down lists it at once.
    dialog.ProcessTree()->setCurrentItem(FindProcess(*dialog.ProcessTree(), "Step"));
    dialog.OnAddProcess();
    // Two steps are saved, so that loading the recipe later is recognised by a count of 2.
    dialog.OnAddProcess();
    {
        // The static_cast does not check the type, so this answer fits only the name dialog that
        // the button below opens.
        Answers answers({[](QDialog& named) {
            static_cast<CNameRecipeDlg&>(named).NameEdit()->setText(QStringLiteral("Deep"));
            named.accept();
        }});
        dialog.RecipeList()->OnClickButton(CRecipeListBox::kAddToMyRecipesButton);
    }
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), "Deep");
    EXPECT_EQ(combo.currentIndex(), 0);

    // A recipe that arrives while the manager is open is listed when it closes.
    {
        Answers answers({[&folder](QDialog& manager) {
            // The copy is later found as "Shallow", so the drop-down takes its names from the
            // files and not from the name the recipe was saved under.
            fs::copy_file(folder / "Deep.json", folder / "Shallow.json");
            manager.accept();
        }});
        dialog.ManagerButton()->click();
    }
    ASSERT_EQ(combo.count(), 3);

    // Choosing loads; "<My Recipes>" loads nothing; the drop-down reads "<My Recipes>" again either way.
    while (dialog.RecipeList()->List()->count() > 0) {
        dialog.RecipeList()->List()->setCurrentRow(0);
        dialog.RecipeList()->OnClickButton(CRecipeListBox::kDeleteProcessButton);
    }
    // The list has to be empty before the choice is tested, or steps added earlier could pass for
    // loaded ones.
    ASSERT_EQ(dialog.RecipeList()->List()->count(), 0);
    ASSERT_FALSE(dialog.ProcessButton()->isEnabled());
    dialog.OnSelChangeRecipe(0);
    EXPECT_EQ(dialog.RecipeList()->List()->count(), 0);
    dialog.OnSelChangeRecipe(combo.findText("Shallow"));
    EXPECT_EQ(dialog.RecipeList()->List()->count(), 2);
    EXPECT_TRUE(dialog.ProcessButton()->isEnabled());
    EXPECT_EQ(combo.currentIndex(), 0);
}

// "Process Line(s)" runs nothing itself: it closes the dialog with the edited recipe as the choice.
TEST_F(ProcessingDialogTest, ProcessLinesClosesTheDialogWithTheEditedRecipe) {
    auto dialog = WithStep(OneProcess({Length()}), false);
    dialog->show();
    // There is no choice until the button is pressed. Afterwards it is the very recipe the list
    // edits and not a copy, as the comparison at the end shows.
    EXPECT_EQ(dialog->ChosenRecipe(), nullptr);
    ASSERT_TRUE(dialog->ProcessButton()->isEnabled());
    dialog->ProcessButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_NE(dialog->ChosenRecipe(), nullptr);
    EXPECT_EQ(dialog->ChosenRecipe(), dialog->RecipeList()->GetRecipe());
}

/// The program on the fixture project, as a surveyor runs it.
class ProcessingRunTest : public Testing::ApplicationTest {};

TEST_F(ProcessingRunTest, AThreeStepRecipeProcessesAGeneratedLine) {
    UiTesting::ProjectFrame frame;
    ASSERT_NE(frame.document, nullptr);
    Project& project = frame.document->ProjectPtr();
    const auto collection = project.Collection("set1");
    ASSERT_NE(collection, nullptr);
    // The header is looked up on disk before the run, so that the text read at the end surely
    // belongs to a line that was there from the start.
    const fs::path header = project.WorkDir() / collection->Folder() / "LINE02.HD";
    ASSERT_TRUE(fs::exists(header));
    // The lines as the document names them for its own commands: LINE02, made current.
    frame.document->SelectItem(frame.setLines.at(1), false);
    const SLineSelection lines = frame.document->CurrentLineSelection();
    ASSERT_FALSE(lines.Empty());

    std::unique_ptr<IProcessingChoice> made =
        MakeProcessingDialog(*frame.document, false, project.WorkDir().string(), lines);
    // The factory returns only the interface, and the cast gives access to the widgets. The dialog
    // still belongs to the unique_ptr, so this pointer is valid only as long as that one is.
    auto* dialog = dynamic_cast<CProcessingDialog*>(made.get());
    ASSERT_NE(dialog, nullptr);
    for (const char* name : {"Dewow", "Constant Gain", "AGC"}) {
        QTreeWidgetItem* item = FindProcess(*dialog->ProcessTree(), QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        dialog->ProcessTree()->setCurrentItem(item);
        // click() does nothing on a disabled button, so the count after the loop shows that all
        // three steps were really added.
        dialog->AddButton()->click();
    }
    ASSERT_EQ(dialog->RecipeList()->List()->count(), 3);
    dialog->ProcessButton()->click();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // The recipe chosen, run as the command runs it.
    Testing::ModalScript script;  // whatever the run reports is noted, not waited on
    // The dialog has only made the choice; the document does the work and returns whether it
    // succeeded. On failure the first message noted is printed as the reason.
    EXPECT_TRUE(frame.document->RunProcessing(lines, dialog->ChosenRecipe()))
        << (script.asked.empty() ? "" : script.asked.front());

    // The line's header now tells its history, one comment per step applied.
    const std::string text = Testing::ReadFileBytes(header);
    // The header has its own spelling of the steps: "Constant Gain" in the tree is "ConstGain"
    // here.
    for (const char* step : {"= Dewow", "= ConstGain", "= AGC"})
        EXPECT_NE(text.find(step), std::string::npos) << step << " in\n" << text;
    // Finding the step names is not enough, so the words "Not applied" anywhere in the header also
    // fail the test.
    EXPECT_EQ(text.find("Not applied"), std::string::npos) << text;
}

}  // namespace
}  // namespace Orlo::ProjectManager
