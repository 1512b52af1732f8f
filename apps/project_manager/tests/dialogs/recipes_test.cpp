/*
 * Drives the recipe list box, the recipe manager, the name dialog and the folder listing against
 * real files on disk, with modal dialogs answered by code instead of a user. A test queues its
 * answers in a Script, triggers a button or menu handler, then compares the dialogs noted with the
 * ones expected. Results are read back from several sides: the rows shown, the signals emitted,
 * the recipe object and the bytes in the recipe folder. The fixture supplies the application
 * object and that folder, and turns a dialog that no Script covers into a failure. A Script
 * therefore has to be alive before the call that opens its dialogs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/recipes/name_recipe_dlg.h"
#include "apps/project_manager/dialogs/recipes/recipe_folder.h"
#include "apps/project_manager/dialogs/recipes/recipe_list_box.h"
#include "apps/project_manager/dialogs/recipes/recipe_mng.h"
#include "apps/project_manager/document/app_strings.h"
#include "recipe/process_descriptor.h"
#include "recipe/recipe.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
using Answer = std::function<void(QDialog&)>;

/// Answers the dialogs shown while it lives, in order, noting each: a box by its text, a name dialog as
/// "<name CAPTION>", a file dialog as "<file>". A dialog past the script is left open (cancelled).
class Script {
public:
    explicit Script(std::deque<Answer> answers) : answers_(std::move(answers)) {
        // The handler captures this and is installed in the constructor body, when answers_, asked
        // and defaults already exist.
        scope_.emplace([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                asked.push_back(box->text().toStdString());
                // A box without a default button is noted as NoButton, so defaults gets one entry
                // per dialog and keeps the same indexes as asked.
                defaults.push_back(box->defaultButton() ? box->standardButton(box->defaultButton())
                                                        : QMessageBox::NoButton);
            } else if (qobject_cast<QFileDialog*>(&dialog)) {
                asked.push_back("<file>");
                defaults.push_back(QMessageBox::NoButton);
            } else {
                asked.push_back("<name " + dialog.windowTitle().toStdString() + ">");
                defaults.push_back(QMessageBox::NoButton);
            }
            // The dialog has been noted by this point, so one that comes after the last answer
            // still shows up in asked.
            if (answers_.empty()) return;
            // The answer leaves the queue before it runs. If it brings up another dialog from
            // inside accept() or click(), the nested call then finds the next answer at the front,
            // not this one again.
            const Answer answer = std::move(answers_.front());
            answers_.pop_front();
            answer(dialog);
        });
    }
    // A copy would hold a handler that still points at the first object, so copying is ruled out.
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    // True once the queue is used up. It does not show that no further dialog came; compare asked
    // for that.
    bool Finished() const { return answers_.empty(); }

    std::vector<std::string> asked;
    std::vector<QMessageBox::StandardButton> defaults;

private:
    std::deque<Answer> answers_;
    // Declared last so that it is destroyed first: the handler is gone before the queue and the
    // two vectors it writes to.
    std::optional<CScopedModalAnswer> scope_;
};

Answer Press(QMessageBox::StandardButton button) {
    return [button](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        // A failed ASSERT returns from this lambda alone. The dialog stays unanswered and the test
        // body carries on with the failure recorded.
        ASSERT_TRUE(box && box->button(button)) << "expected a box with that button";
        box->button(button)->click();
    };
}
Answer Named(const QString& name) {
    return [name](QDialog& dialog) {
        auto* named = dynamic_cast<CNameRecipeDlg*>(&dialog);
        ASSERT_NE(named, nullptr) << "expected the name dialog";
        // The text is set before accept(), which checks it; a refused name makes the dialog raise
        // its own message box, which takes the next answer.
        named->NameEdit()->setText(name);
        named->accept();
    };
}
Answer Choose(const fs::path& file) {
    return [file](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr) << "expected a file dialog";
        files->selectFile(QString::fromStdString(file.string()));
        static_cast<QDialog*>(files)->accept();  // QFileDialog's own accept, through the public base
    };
}

// Builds a process whose description follows from its name, so that "C" gives "What C does" and a
// test can tell from the text which step was reported.
std::shared_ptr<Processing::ProcessDescriptor> Step(const std::string& name) {
    auto step = std::make_shared<Processing::ProcessDescriptor>();
    step->Name(name);
    step->Category("Filters");
    step->Description("What " + name + " does");
    return step;
}

/// A recipe file of one chain of the named steps.
void WriteRecipe(const fs::path& file, const std::vector<std::string>& steps) {
    Processing::Recipe recipe;
    // Parent 0 stands for the start of the chain. Each id returned becomes the parent of the next
    // step: for {"Dewow", "Gain"}, Dewow goes under 0 and Gain under Dewow's id.
    long long parent = 0;
    for (const std::string& name : steps) parent = recipe.AddProcess(Step(name), parent);
    recipe.JSONWrite(file);
}

// Returns the texts from top to bottom as standard strings, so one comparison covers both content
// and order.
std::vector<std::string> Rows(const QListWidget& list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.count(); ++row) rows.push_back(list.item(row)->text().toStdString());
    return rows;
}

std::vector<std::string> Names(const std::vector<QString>& names) {
    std::vector<std::string> out;
    for (const QString& name : names) out.push_back(name.toStdString());
    return out;
}

// GoogleTest builds a new fixture for each test, so the members below are set up afresh every time
// and tests share no fixture state.
class RecipesTest : public Testing::ApplicationTest {
protected:
    // A dialog no script expects fails the test and is cancelled, rather than waiting for a user.
    void SetUp() override {
        // Installed before the test body, so a Script made later sits on top of it. Dialogs meant
        // for a Script must not get here, because each call counts as a failure.
        unexpected_.emplace([](QDialog& dialog) {
            const auto* box = qobject_cast<QMessageBox*>(&dialog);
            ADD_FAILURE() << "unexpected dialog: "
                          << (box ? box->text() : dialog.windowTitle()).toStdString();
        });
    }
    // Scripts local to the test body are already gone here, so the handlers are removed in the
    // reverse order of their installation.
    void TearDown() override { unexpected_.reset(); }

    /// The recipe folder's files, by name.
    std::vector<std::string> Files() const {
        // Tests compare this with lists written in name order, so they depend on the order in
        // which FilesBelow returns its entries.
        std::vector<std::string> names;
        for (const auto& [name, bytes] : Orlo::Testing::FilesBelow(folder_)) names.push_back(name);
        return names;
    }

    // Members are initialised in the order declared: home_ first, then app_, and RecipeFolder() is
    // called with both in place. Reordering them would change the surroundings in which the folder
    // is worked out.
    Testing::PrivateHome home_;
    CVADRO_ProjectApp app_;
    fs::path folder_ = RecipeFolder();
    std::optional<CScopedModalAnswer> unexpected_;
};

TEST_F(RecipesTest, TheListShowsTheStepsTheRecipeHoldsAsTheyAreAddedAndRemoved) {
    CRecipeListBox box;
    // A spy records what is emitted after its construction, so all three are attached before the
    // first step is added.
    QSignalSpy parameters(&box, &CRecipeListBox::refreshParameters);
    QSignalSpy description(&box, &CRecipeListBox::descriptionChanged);
    QSignalSpy enabled(&box, &CRecipeListBox::processEnabled);

    box.AddProcess(Step(""));  // a process without a name is no step
    EXPECT_EQ(box.List()->count(), 0);
    for (const char* name : {"A", "B", "C"}) box.AddProcess(Step(name));
    ASSERT_EQ(Rows(*box.List()), (std::vector<std::string>{"A", "B", "C"}));
    // The same recipe object is queried again after the deletions below, so the box has to edit it
    // in place and not swap in a new one.
    const auto recipe = box.GetRecipe();
    for (int row = 0; row < 3; ++row) {
        // The chain id is the link between a row and the recipe; looking it up must lead to the
        // process whose name the row shows.
        const auto step = recipe->GetProcess(box.ItemChainId(row));
        ASSERT_NE(step, nullptr);
        EXPECT_EQ(QString::fromStdString(step->Name()), box.List()->item(row)->text());
    }
    // Adding a step selects it: after A, B and C the current row is 2. The newest emission of each
    // signal has to match that row.
    EXPECT_EQ(box.List()->currentRow(), 2);
    EXPECT_EQ(parameters.takeLast().at(0).toInt(), 2);
    EXPECT_EQ(description.takeLast().at(0).toString(), "What C does");
    EXPECT_TRUE(enabled.takeLast().at(0).toBool());

    // Removing B keeps one chain A, C in the recipe.
    const long long a = box.ItemChainId(0), b = box.ItemChainId(1), c = box.ItemChainId(2);
    // Row 1 is B. The ids were read beforehand because rows shift: once B is gone, row 1 is C.
    box.List()->setCurrentRow(1);
    box.OnClickButton(CRecipeListBox::kDeleteProcessButton);
    EXPECT_EQ(Rows(*box.List()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(recipe->GetProcess(b), nullptr);
    // C hung below B and must now hang below A, or the chain would break where B was taken out.
    EXPECT_EQ(recipe->ProcessParentId(c, 0), a);
    // A deletion leaves no row selected, which is reported as row -1 with an empty description.
    EXPECT_EQ(parameters.takeLast().at(0).toInt(), -1);
    EXPECT_EQ(description.takeLast().at(0).toString(), "");

    // Without a selection nothing goes; the last step leaves "Process Line(s)" disabled.
    box.OnClickButton(CRecipeListBox::kDeleteProcessButton);
    EXPECT_EQ(box.List()->count(), 2);
    // Drops the emissions so far, so that the count below covers the last two deletions alone.
    enabled.clear();
    for (int left = 2; left > 0; --left) {
        // The row has to be selected again on each pass, since the previous deletion cleared the
        // selection.
        box.List()->setCurrentRow(0);
        box.OnClickButton(CRecipeListBox::kDeleteProcessButton);
    }
    EXPECT_EQ(box.List()->count(), 0);
    // Two deletions, one emission: removing A while C remains must not emit processEnabled, and
    // removing C emits it with false.
    ASSERT_EQ(enabled.count(), 1);
    EXPECT_FALSE(enabled.takeLast().at(0).toBool());
    EXPECT_EQ(recipe->FirstChainId(), 0);
}

TEST_F(RecipesTest, ASavedRecipeIsJsonThatLoadsWithItsStepsAndIds) {
    CRecipeListBox box;
    for (const char* name : {"Dewow", "Gain", "Migration"}) box.AddProcess(Step(name));
    QSignalSpy refreshed(&box, &CRecipeListBox::refreshRecipes);
    {
        // The block ends the script's handler before the next one is installed, and its single
        // answer means that just the name dialog is expected.
        Script script({Named("deep")});
        box.OnClickButton(CRecipeListBox::kAddToMyRecipesButton);
        EXPECT_EQ(script.asked, (std::vector<std::string>{"<name Create New Recipe>"}));
    }
    EXPECT_EQ(refreshed.count(), 1);
    const fs::path file = folder_ / "deep.json";
    ASSERT_EQ(Files(), (std::vector<std::string>{"deep.json"}));
    // jq prints a string with its JSON quotes and a newline, hence the escaped quotes. With -e it
    // also signals a null or false result through its exit status.
    EXPECT_EQ(RunCommand("jq -e '.process.name' '" + file.string() + "'"), "\"Dewow\"\n");

    CRecipeListBox loaded;
    EXPECT_TRUE(loaded.LoadRecipe("deep.json"));
    EXPECT_EQ(Rows(*loaded.List()), Rows(*box.List()));
    // The ids are stored in the file too, so a loaded recipe has the same ones as the recipe it
    // was saved from.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(loaded.ItemChainId(row), box.ItemChainId(row));

    // The same name in another case asks first (No by default); No writes nothing.
    const std::string before = RunCommand("sha256sum '" + file.string() + "'");
    // With a fourth step the list differs from the file, so an unwanted write would show in the
    // checksum.
    box.AddProcess(Step("Envelope"));
    {
        Script script({Named("Deep"), Press(QMessageBox::No)});
        box.OnClickButton(CRecipeListBox::kAddToMyRecipesButton);
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(script.asked[1], "Recipe Deep already exists.\n\nDo you want to overwrite it?");
        EXPECT_EQ(script.defaults[1], QMessageBox::No);
    }
    EXPECT_EQ(RunCommand("sha256sum '" + file.string() + "'"), before);
    EXPECT_EQ(Files(), (std::vector<std::string>{"deep.json"}));
    // Still the one emission from the first save: declining the overwrite must not announce a
    // change.
    EXPECT_EQ(refreshed.count(), 1);

    // Yes: the recipe is kept once, under the name now given.
    {
        Script script({Named("Deep"), Press(QMessageBox::Yes)});
        box.OnClickButton(CRecipeListBox::kAddToMyRecipesButton);
        EXPECT_TRUE(script.Finished());
    }
    // On a case-sensitive file system deep.json could remain beside Deep.json, so the listing
    // checks that the old spelling is gone.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Deep.json"}));
    EXPECT_TRUE(loaded.LoadRecipe("Deep.json"));
    // This box already held three rows. Four, and not seven, shows that loading replaces the rows
    // instead of appending to them.
    EXPECT_EQ(loaded.List()->count(), 4);
}

TEST_F(RecipesTest, AnEmptyListIsNotSaved) {
    CRecipeListBox box;
    Script script({Press(QMessageBox::Ok)});
    box.OnClickButton(CRecipeListBox::kAddToMyRecipesButton);
    // The message box is the whole exchange: with no steps to save, the name dialog does not come
    // up.
    EXPECT_EQ(script.asked,
              (std::vector<std::string>{"Unable to create new recipe.\nPlease add some processes."}));
    // Neither the fixture, the box nor the refused save may create the recipe folder.
    EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(RecipesTest, OnlyTheFoldersOwnJsonFilesAreListedAndNoneIsReadToListIt) {
    // The entries that must be left out each break one condition: Nested lies in a subfolder,
    // Deep.txt has another extension, Upper.JSON has it in capitals, and Folder.json is a
    // directory.
    fs::create_directories(folder_ / "Sub");
    WriteRecipe(folder_ / "Sub" / "Nested.json", {"A"});
    WriteRecipe(folder_ / "Deep.txt", {"A"});
    WriteRecipe(folder_ / "Upper.JSON", {"A"});
    fs::create_directories(folder_ / "Folder.json");
    WriteRecipe(folder_ / "shallow.json", {"A"});
    WriteRecipe(folder_ / "Deep.json", {"A"});
    {
        std::atomic<int> reads{0};
        // The hook lasts until the end of this block, so reads by the manager built further down
        // are not counted.
        const CScopedRecipeReadHook counting([&reads](const fs::path&) { ++reads; });
        EXPECT_EQ(Names(ListRecipes(folder_)), (std::vector<std::string>{"Deep", "shallow"}));
        EXPECT_EQ(reads.load(), 0);
    }
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListRecipes(folder_ / "missing").empty());

    CRecipeMng manager(folder_.string());
    EXPECT_EQ(Rows(*manager.List()), (std::vector<std::string>{"Deep", "shallow"}));
}

TEST_F(RecipesTest, ARecipeWithoutStepsOrThatCannotBeReadListsNothing) {
    fs::create_directories(folder_);
    WriteFileBytes(folder_ / "none.json", "{}\n");
    WriteFileBytes(folder_ / "zero.json", "");
    WriteFileBytes(folder_ / "broken.json", "{\"process\": ");
    // This file exists and holds a valid recipe, so the last case can fail only because its path
    // leads out of the recipe folder.
    WriteRecipe(folder_.parent_path() / "outside.json", {"A"});
    // Here read is the expected result of LoadRecipe. An empty JSON object is a valid recipe with
    // no steps, so it loads without a message; the other cases return false and show one box.
    const struct {
        const char* file;
        bool read;
    } cases[] = {{"none.json", true},
                 {"zero.json", false},
                 {"broken.json", false},
                 {"missing.json", false},
                 {"../outside.json", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CRecipeListBox box;
        // The box starts with a step, so the zero count below shows that a load clears the old
        // content even when it fails.
        box.AddProcess(Step("A"));
        // Attached after AddProcess, so the emission from adding the step is not mistaken for one
        // made by the load.
        QSignalSpy enabled(&box, &CRecipeListBox::processEnabled);
        Script script({Press(QMessageBox::Ok)});
        EXPECT_EQ(box.LoadRecipe(c.file), c.read);
        EXPECT_EQ(box.List()->count(), 0);
        EXPECT_EQ(box.GetRecipe()->FirstChainId(), 0);
        // In the case that loads, the queued Ok stays unused, which is why the number of boxes is
        // checked and not Finished().
        EXPECT_EQ(script.asked.size(), c.read ? 0u : 1u);
        ASSERT_FALSE(enabled.isEmpty());
        EXPECT_FALSE(enabled.takeLast().at(0).toBool());
    }
}

TEST_F(RecipesTest, TheNameDialogTakesOnlyNamesThatCanBeFileNames) {
    const std::string refusal = AppString(117);
    // Pins the wording once; the loop then compares against the same string.
    ASSERT_EQ(refusal, "Recipe name cannot contain any of the following characters:\n \\ / * ? < > : | \"");
    for (const char* name : {"", "a:b", "a*b", "a/b", "a?b", ".."}) {
        SCOPED_TRACE(name);
        CNameRecipeDlg dialog("Create New Recipe");
        Script script({Press(QMessageBox::Ok)});
        dialog.NameEdit()->setText(name);
        // accept() is called directly, without exec(). A refused name must leave the result
        // unaccepted after the message is closed.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(script.asked, (std::vector<std::string>{refusal}));
    }
    CNameRecipeDlg dialog("Rename Recipe", "Deep");
    EXPECT_EQ(dialog.windowTitle(), "Rename Recipe");
    EXPECT_EQ(dialog.Prompt()->text(), "Deep");
    // The second constructor argument appears as the prompt and is not filled in as the new name.
    EXPECT_TRUE(dialog.NameEdit()->text().isEmpty());
    dialog.NameEdit()->setText("Deep 2");
    // No script is alive here, so a message box would reach the fixture's handler and fail the
    // test.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), "Deep 2");
}

TEST_F(RecipesTest, RenameKeepsEveryRecipeItDoesNotReplace) {
    // Each row gives the files at the start, the name typed for A, the replies, and what must be
    // left. Rows without replies expect no overwrite question: A's own file, even in another case,
    // is not a conflict.
    const struct {
        const char* name;
        std::vector<std::string> existing;
        QString to;
        std::deque<QMessageBox::StandardButton> answers;  // to the overwrite question
        std::vector<std::string> files;
        const char* renamed;  // the file that holds A's steps afterwards
    } cases[] = {
        {"onto another, Yes", {"A", "B"}, "B", {QMessageBox::Yes}, {"B.json"}, "B.json"},
        {"onto another, No", {"A", "B"}, "B", {QMessageBox::No}, {"A.json", "B.json"}, "A.json"},
        {"onto another in another case", {"A", "B"}, "b", {QMessageBox::Yes}, {"b.json"}, "b.json"},
        {"a change of case", {"A"}, "a", {}, {"a.json"}, "a.json"},
        {"its own name", {"A"}, "A", {}, {"A.json"}, "A.json"},
        {"a new name", {"A", "B"}, "C", {}, {"B.json", "C.json"}, "C.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same folder, so it is emptied first; otherwise files from the previous
        // case would cause false conflicts.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (const std::string& name : c.existing) WriteRecipe(folder_ / (name + ".json"), {name + " step"});
        // The step is named after its file, so A and B differ in content and these bytes identify
        // A's recipe under whatever name it ends up.
        const std::string aBytes = ReadFileBytes(folder_ / "A.json");

        CRecipeMng manager(folder_.string());
        ASSERT_TRUE(manager.Select("A"));
        std::deque<Answer> answers{Named(c.to)};
        for (auto button : c.answers) answers.push_back(Press(button));
        Script script(answers);
        manager.OnRename();
        EXPECT_TRUE(script.Finished());
        // One name dialog plus one question per reply. For "onto another, No" that makes two
        // dialogs, for "a new name" one.
        EXPECT_EQ(script.asked.size(), 1 + c.answers.size());
        if (!c.answers.empty()) {
            EXPECT_EQ(script.asked[1], "Recipe " + c.to.toStdString() + " already exists.\n Overwrite?");
        }
        EXPECT_EQ(Files(), c.files);
        // Equal bytes show that renaming moves the file as it is, and that after a declined
        // overwrite A keeps its content.
        EXPECT_EQ(ReadFileBytes(folder_ / c.renamed), aBytes);
        // The manager must show the new state without being rebuilt: {"B.json", "C.json"} has to
        // appear as the rows B and C.
        std::vector<std::string> listed;
        for (const std::string& file : c.files) listed.push_back(fs::path(file).stem().string());
        EXPECT_EQ(Rows(*manager.List()), listed);
    }
}

TEST_F(RecipesTest, DeleteAsksAndRemovesOnlyOnYes) {
    fs::create_directories(folder_);
    WriteRecipe(folder_ / "A.json", {"A"});
    CRecipeMng manager(folder_.string());
    manager.OnDelete();  // nothing selected: nothing asked
    ASSERT_TRUE(manager.Select("A"));
    // No comes first because Yes removes the file. The second pass selects nothing itself, so the
    // selection must survive the declined deletion.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        Script script({Press(answer)});
        manager.OnDelete();
        EXPECT_EQ(script.asked, (std::vector<std::string>{"Delete recipe \"A\"?"}));
        EXPECT_EQ(script.defaults, (std::vector<QMessageBox::StandardButton>{QMessageBox::No}));
        EXPECT_EQ(fs::exists(folder_ / "A.json"), answer == QMessageBox::No);
        EXPECT_EQ(manager.List()->count(), answer == QMessageBox::No ? 1 : 0);
    }
}

TEST_F(RecipesTest, ImportStoresNameDotJsonAndExportWritesTheRecipe) {
    Orlo::Testing::ScratchDir outside{"recipes-out"};
    WriteRecipe(outside / "Deep.txt", {"Dewow", "Gain"});
    WriteFileBytes(outside / "Junk.json", "not a recipe");
    fs::create_directories(folder_);
    WriteRecipe(folder_ / "Other.json", {"X"});

    // The file dialogs start where the user last chose a file, else at home; never in the current
    // folder, which is a project's work folder while one is open.
    CDialogFolders folders;
    // The manager gets a pointer to folders, which is declared earlier and so outlives it. Imports
    // and exports share this one memory of the last folder.
    CRecipeMng manager(folder_.string(), nullptr, &folders);
    std::vector<QString> startedIn;
    // Wraps another answer and notes the dialog's folder first, because choosing a file elsewhere
    // moves the dialog to that file's folder.
    const auto noteStart = [&startedIn](Answer then) -> Answer {
        return [&startedIn, then](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog))
                startedIn.push_back(files->directory().absolutePath());
            then(dialog);
        };
    };
    {
        Script script({noteStart(Choose(outside / "Deep.txt"))});
        manager.OnImport();
    }
    // The chosen file was Deep.txt: its extension is replaced by .json, not kept or added to.
    EXPECT_EQ(Files(), (std::vector<std::string>{"Deep.json", "Other.json"}));
    EXPECT_EQ(Rows(*manager.List()), (std::vector<std::string>{"Deep", "Other"}));
    CRecipeListBox box;
    box.SetRecipeFolder(folder_);
    EXPECT_TRUE(box.LoadRecipe("Deep.json"));
    EXPECT_EQ(Rows(*box.List()), (std::vector<std::string>{"Dewow", "Gain"}));

    // A second Deep asks; No keeps the first. A file that is no recipe is reported and not stored.
    WriteRecipe(outside / "Deep.json", {"Envelope"});
    const std::string kept = ReadFileBytes(folder_ / "Deep.json");
    {
        // One script covers both imports: file dialog and overwrite question for the first, file
        // dialog and error box for the second. The question is therefore asked[1].
        Script script({Choose(outside / "Deep.json"), Press(QMessageBox::No), Choose(outside / "Junk.json"),
                       Press(QMessageBox::Ok)});
        manager.OnImport();
        manager.OnImport();
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(script.asked[1], "Recipe Deep already exists.\n Overwrite?");
    }
    EXPECT_EQ(ReadFileBytes(folder_ / "Deep.json"), kept);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Deep.json", "Other.json"}));
    {
        Script script({Choose(outside / "Deep.json"), Press(QMessageBox::Yes)});
        manager.OnImport();
    }
    // After a Yes the stored file matches the chosen one byte for byte, and the row count stays at
    // two because Deep was replaced.
    EXPECT_EQ(ReadFileBytes(folder_ / "Deep.json"), ReadFileBytes(outside / "Deep.json"));
    EXPECT_EQ(manager.List()->count(), 2);

    // Export: the recipe's file as it is, to the chosen place; an existing file is replaced after a Yes.
    ASSERT_TRUE(manager.Select("Other"));
    const fs::path exported = outside / "Other copy.json";
    // The target exists beforehand, so both passes below lead to the question; after No it must
    // still hold "old".
    WriteFileBytes(exported, "old");
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        Script script({noteStart(Choose(exported)), Press(answer)});
        manager.OnExport();
        EXPECT_EQ(ReadFileBytes(exported),
                  answer == QMessageBox::Yes ? ReadFileBytes(folder_ / "Other.json") : std::string("old"));
    }
    const QString outsideFolder = QDir(QString::fromStdString(outside.path().string())).absolutePath();
    // Three dialogs were noted: the first import, with nothing chosen before, starts at home, and
    // both exports start in the folder last used. The imports in between used plain Choose and
    // left no entry.
    EXPECT_EQ(startedIn, (std::vector<QString>{QDir::homePath(), outsideFolder, outsideFolder}));
}

}  // namespace
}  // namespace Orlo::ProjectManager
