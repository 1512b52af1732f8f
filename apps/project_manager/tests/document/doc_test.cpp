// The project document's life cycle: new, save, save as, open, close, the save question, the display
// switches and the document's enable rules.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/interp_database.h"
#include "database/records/layer.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/save_seams.h"

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;

namespace Orlo::ProjectManager {
namespace {

/// What a test saw of a dialog the document ran.
struct SSeenDialog {
    // Stays empty for a dialog that is neither a file dialog nor a message box.
    QString kind;  ///< "file" or "box"
    QString text;  ///< a box's text; a file dialog's initially selected file
    // A file dialog's default suffix, as Qt returns it without the dot; empty for a box.
    QString suffix;
};

// Runs the application and its document in a scratch home, with modal dialogs answered by script.
// A test queues its answers before the call that opens the dialogs. `Answer` is the hook that
// meets each dialog: it notes what the dialog showed in `seen_`, then takes the next answer from
// the front of `answers_`. A test therefore checks both what was asked and, through the queue
// being empty at the end, that nothing expected failed to appear.
class DocTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        // Below the program's homes: Qt keeps the home and configuration folders it first read for the
        // rest of the process and writes there after this test's folder has gone.
        scratch_ = std::make_unique<Testing::ScratchDir>("doc51", Testing::ProgramHomes());
        home_ = scratch_->path() / "home";
        // All three folders must exist before the application starts, because the variables set
        // below point at them.
        for (const fs::path& folder : {home_ / "Documents", home_ / ".config", scratch_->path() / "tmp"})
            fs::create_directories(folder);
        env_.emplace_back("HOME", home_);
        env_.emplace_back("XDG_CONFIG_HOME", home_ / ".config");
        env_.emplace_back("TMPDIR", scratch_->path() / "tmp");
        // Opening or creating a project makes its work folder the current folder, so the starting
        // one is noted while no project exists. Tests compare with it after closing.
        startDir_ = fs::current_path();
        // Built after the environment is set, so that whatever it reads from there at start-up
        // leads into the scratch folder.
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / ".config" / "doc_test.ini");
        answer_.emplace([this](QDialog& dialog) { Answer(dialog); });
    }

    // Takes things down in the reverse order of their dependence: the dialog hook, the document,
    // the application that made it, and last the scratch folder they worked in. Each step also has
    // to work when a failed assertion ended the test early with a project still open.
    void TearDown() override {
        answer_.reset();
        // A leftover answer means that a dialog the test counted on did not open.
        EXPECT_TRUE(answers_.empty()) << answers_.size() << " dialog answers left unused";
        doc_.reset();
        app_.reset();
        // A test that stopped early may still stand in a work folder below the scratch folder, so
        // the process leaves it before that folder is removed.
        fs::current_path(startDir_);
        env_.clear();
        scratch_.reset();
    }

    /// A new document with its new project.
    CVADRO_ProjectDoc& NewDocument() {
        // The new document is made before the assignment destroys the previous one. A reference
        // returned by an earlier call is dangling from then on.
        doc_ = app_->MakeDocument();
        EXPECT_TRUE(doc_->OnNewDocument());
        return *doc_;
    }

    // The answers the next dialogs get, in order; a dialog without one fails the test.
    void PickFile(const fs::path& file) {
        // The path is captured by value because the answer runs later, when the caller's argument
        // may be gone. Choosing a file that already exists brings up a further question, which
        // needs its own answer queued after this one.
        answers_.push_back([file](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            ASSERT_NE(files, nullptr) << "expected the file dialog";
            files->selectFile(QString::fromStdString(file.string()));
            dialog.accept();  // QFileDialog's own accept, through QDialog's public one
        });
    }
    void Press(QMessageBox::StandardButton button) {
        // Clicking the real button ends the box just as a user would, so the code that ran it gets
        // that button as the result. The button must be one the box offers, which is checked
        // first.
        answers_.push_back([button](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_NE(box, nullptr) << "expected a message box";
            ASSERT_NE(box->button(button), nullptr);
            box->button(button)->click();
        });
    }
    void Cancel() {
        // Rejecting works on the base class, so this answer fits a file dialog and a message box
        // alike.
        answers_.push_back([](QDialog& dialog) { dialog.reject(); });
    }

    void Answer(QDialog& dialog) {
        SSeenDialog seen;
        if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
            seen.kind = "file";
            // `value(0)` gives an empty string instead of failing when the dialog has no file
            // selected.
            seen.text = files->selectedFiles().value(0);
            seen.suffix = files->defaultSuffix();
        } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            seen.kind = "box";
            seen.text = box->text();
        }
        // Recorded before the answer runs. An answer can open a nested dialog, and this way
        // `seen_` keeps the order in which the dialogs appeared.
        seen_.push_back(seen);
        if (answers_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << seen.kind.toStdString() << ": "
                          << seen.text.toStdString();
            // Closes the unexpected dialog, since its modal loop would otherwise wait for a user
            // and hang the test.
            dialog.reject();
            return;
        }
        // Moved out and popped before it is called: accepting one dialog may open the next and
        // re-enter this method, which must then find the following answer at the front.
        auto answer = std::move(answers_.front());
        answers_.pop_front();
        answer(dialog);
    }

    /// The layers' hidden flags as the database holds them, by content type.
    std::vector<std::pair<int, bool>> StoredLayers() {
        std::vector<std::pair<int, bool>> layers;
        Project& project = doc_->ProjectPtr();
        for (const DB::LayerPtr& layer : *project.Layers()) {
            // Reads the layer afresh by its id instead of asking the project's own object, so a
            // switch that changed the object without writing it would show up here.
            DB::CLayer stored(*project.DB(), layer->Id());
            layers.emplace_back(stored.ContentType(), stored.LayerStyle().hidden);
        }
        return layers;
    }

    std::unique_ptr<Testing::ScratchDir> scratch_;
    // A deque builds its elements in place and does not relocate them as it grows, so the guards
    // need not be movable.
    std::deque<Testing::ScopedEnv> env_;
    fs::path home_;
    fs::path startDir_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    std::unique_ptr<CVADRO_ProjectDoc> doc_;
    std::deque<std::function<void(QDialog&)>> answers_;
    // Optional so that the hook can be installed once the application exists and removed first in
    // `TearDown`.
    std::optional<CScopedModalAnswer> answer_;
    std::vector<SSeenDialog> seen_;
};

/// A saved container is a whole ZIP whose project database passes SQLite's own check.
void ExpectSoundContainer(const fs::path& qrb, const fs::path& scratch) {
    const std::string test = RunCommand("unzip -t '" + qrb.string() + "'");
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    // Named after the container, so containers with different stems unpack apart. Checking the
    // same one twice reuses the folder, and `-o` then overwrites without a prompt.
    const fs::path out = scratch / ("unpacked-" + qrb.stem().string());
    RunCommand("unzip -q -o '" + qrb.string() + "' -d '" + out.string() + "'");
    // SQLite prints the single line `ok` for a sound database; anything else is a list of problems
    // or an error.
    EXPECT_EQ(RunCommand("sqlite3 '" + (out / "interp.sdb").string() + "' 'PRAGMA integrity_check;'"),
              "ok\n");
}

TEST_F(DocTest, NewProjectLivesInItsWorkFolderUntilClosed) {
    CVADRO_ProjectDoc& doc = NewDocument();
    const fs::path work = doc.ProjectPtr().WorkDir();
    EXPECT_EQ(fs::current_path(), work);
    EXPECT_EQ(doc.Title(), "New Project");
    EXPECT_FALSE(doc.SavedToFile());
    EXPECT_FALSE(doc.IsModified());

    std::vector<int> refreshed;
    // The document is the context object, so the connection ends with it and the lambda cannot run
    // after the document is gone.
    QObject::connect(&app_->Hub(), &CMessageHub::refreshTree, &doc,
                     [&refreshed](int collection) { refreshed.push_back(collection); });
    std::vector<int> hints;
    QObject::connect(&doc, &Ui::CDocument::updated, &doc,
                     [&hints](int hint, const QVariant&) { hints.push_back(hint); });
    ASSERT_TRUE(doc.OnCommand(kRefresh));
    EXPECT_EQ(refreshed, std::vector<int>{0});
    EXPECT_EQ(hints, std::vector<int>{kHintRedraw});
    // Emptied so that the check after closing counts the signals of the close alone.
    refreshed.clear();

    // A holder that outlives the document (a view, a pane) keeps the project, not the current folder.
    std::shared_ptr<Project> held = doc.GetProject();
    ASSERT_TRUE(doc.OnCloseDocument());
    EXPECT_EQ(fs::current_path(), startDir_);
    EXPECT_EQ(doc.GetProject(), nullptr);
    // Drops the last reference the test holds. The project's end must remove its work folder
    // without moving the current folder a second time.
    held.reset();
    EXPECT_EQ(fs::current_path(), startDir_);
    EXPECT_FALSE(fs::exists(work)) << "the released project's work folder stays";
    EXPECT_EQ(refreshed, std::vector<int>{0});
    EXPECT_TRUE(app_->Buffer().Projects().empty());
}

TEST_F(DocTest, ANewProjectThatCannotBeMadeLeavesNothingBehind) {
    // No work folder can be made under a temporary folder that is a file.
    const fs::path notAFolder = scratch_->path() / "file";
    Testing::WriteFileBytes(notAFolder, "x");
    ::setenv("TMPDIR", notAFolder.c_str(), 1);
    doc_ = app_->MakeDocument();
    // Queued before the call, because the message box opens inside `OnNewDocument`.
    Press(QMessageBox::Ok);
    EXPECT_FALSE(doc_->OnNewDocument());
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].text.toStdString(), AppString(113));
    EXPECT_EQ(doc_->GetProject(), nullptr);
    EXPECT_EQ(fs::current_path(), startDir_);
    // Accepts either no entry or a first entry that holds nothing. Emptiness is tested first, as
    // `begin()` of an empty container must not be dereferenced.
    EXPECT_TRUE(app_->Buffer().Projects().empty() || !app_->Buffer().Projects().begin()->second);
}

TEST_F(DocTest, SaveOfANewProjectAsksForAFileThenTheWatchMovesToIt) {
    CVADRO_ProjectDoc& doc = NewDocument();
    // Copied before the save, which changes the project's path; the old value is needed to show
    // that its watch is gone.
    const fs::path oldPath = doc.ProjectPtr().ProjectPath();
    const fs::path qrb = scratch_->path() / "t.qrb";
    PickFile(qrb);
    // Set so that the later check proves the save cleared the flag, which a new project does not
    // have anyway.
    doc.SetModifiedFlag(true);
    ASSERT_TRUE(doc.OnCommand(kFileSave));

    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].kind, "file");
    EXPECT_EQ(seen_[0].suffix, "qrb");
    EXPECT_EQ(QFileInfo(seen_[0].text).fileName(), "New Project.qrb");
    ASSERT_TRUE(fs::is_regular_file(qrb));
    ExpectSoundContainer(qrb, scratch_->path());
    EXPECT_EQ(doc.ProjectPtr().ProjectPath(), qrb);
    EXPECT_EQ(doc.PathName().toStdString(), qrb.string());
    EXPECT_EQ(doc.Title(), "t.qrb");
    EXPECT_TRUE(doc.SavedToFile());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_NE(app_->Buffer().FindObserverByObject(qrb.string()), nullptr);
    EXPECT_EQ(app_->Buffer().FindObserverByObject(oldPath.string()), nullptr);

    // Saved once, Save writes the same file without asking again.
    const auto before = fs::last_write_time(qrb);
    // No answer is queued, so a file dialog here would fail the test in `Answer` as well as change
    // the count.
    EXPECT_TRUE(doc.DoFileSave());
    EXPECT_EQ(seen_.size(), 1u);
    // Not older is all that can be asked: two quick saves may get the same time stamp on a file
    // system with coarse times.
    EXPECT_GE(fs::last_write_time(qrb), before);
    ExpectSoundContainer(qrb, scratch_->path());
}

TEST_F(DocTest, SaveAsToTheCurrentFileReplacesItInPlace) {
    CVADRO_ProjectDoc& doc = NewDocument();
    const fs::path qrb = scratch_->path() / "same.qrb";
    // Saving to a given path opens no dialog, so the two dialogs counted below both come from Save
    // As.
    ASSERT_TRUE(doc.DoSave(QString::fromStdString(qrb.string())));
    PickFile(qrb);
    Press(QMessageBox::Yes);  // it exists: replace it
    EXPECT_TRUE(doc.DoSaveAs());
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_NE(seen_[1].text.indexOf("already exists"), -1);
    EXPECT_EQ(doc.ProjectPtr().ProjectPath(), qrb);
    EXPECT_TRUE(doc.SavedToFile());
    EXPECT_NE(app_->Buffer().FindObserverByObject(qrb.string()), nullptr);
    ExpectSoundContainer(qrb, scratch_->path());
}

TEST_F(DocTest, SaveAsRefusesAFileInsideTheWorkFolder) {
    // The work folder is deleted when the project closes, and a container saved there with it.
    CVADRO_ProjectDoc& doc = NewDocument();
    const fs::path inside = doc.ProjectPtr().WorkDir() / "inside.qrb";
    // Three dialogs are expected in turn: the file dialog, the refusal, then the file dialog
    // again, where cancelling makes Save As return false.
    PickFile(inside);
    Press(QMessageBox::Ok);
    Cancel();  // the dialog comes back for another choice
    EXPECT_FALSE(doc.DoSaveAs());
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_NE(seen_[1].text.indexOf("work folder"), -1);
    EXPECT_EQ(seen_[2].kind, "file");
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_FALSE(doc.SavedToFile());
}

TEST_F(DocTest, ReopeningASavedProjectSetsItsTitleAndFolder) {
    const fs::path qrb = scratch_->path() / "t.qrb";
    {
        CVADRO_ProjectDoc& doc = NewDocument();
        const fs::path work = doc.ProjectPtr().WorkDir();
        ASSERT_TRUE(doc.DoSave(QString::fromStdString(qrb.string())));
        ASSERT_TRUE(doc.OnCloseDocument());
        // Ends the document that `doc` refers to, so the reference must not be used below this
        // line.
        doc_.reset();
        // Saved under a new name, the project still leaves the buffer, and its work folder goes.
        EXPECT_TRUE(app_->Buffer().Projects().empty());
        EXPECT_FALSE(fs::exists(work));
    }
    EXPECT_EQ(fs::current_path(), startDir_);
    doc_ = app_->MakeDocument();
    // Connected before opening so that the hint sent during the open is caught; exactly one is
    // expected.
    std::vector<int> hints;
    QObject::connect(doc_.get(), &Ui::CDocument::updated, doc_.get(),
                     [&hints](int hint, const QVariant&) { hints.push_back(hint); });
    ASSERT_TRUE(doc_->OnOpenDocument(QString::fromStdString(qrb.string())));
    EXPECT_EQ(doc_->Title(), "t.qrb");
    EXPECT_TRUE(doc_->SavedToFile());
    EXPECT_EQ(fs::current_path(), doc_->ProjectPtr().WorkDir());
    EXPECT_EQ(hints, std::vector<int>{kHintContents});
    ASSERT_TRUE(doc_->OnCloseDocument());
    EXPECT_EQ(fs::current_path(), startDir_);
}

TEST_F(DocTest, AFailedOpenLeavesNoProjectAndNoWatch) {
    const fs::path bad = scratch_->path() / "bad.qrb";
    Testing::WriteFileBytes(bad, "not a container");
    doc_ = app_->MakeDocument();
    // No answer is queued, so the failure has to be reported through the return value without a
    // dialog.
    EXPECT_FALSE(doc_->OnOpenDocument(QString::fromStdString(bad.string())));
    EXPECT_EQ(doc_->GetProject(), nullptr);
    EXPECT_EQ(fs::current_path(), startDir_);
    EXPECT_EQ(app_->Buffer().FindObserverByObject(bad.string()), nullptr);
}

TEST_F(DocTest, AFailedSaveAsKeepsTheOldFileAndPath) {
    CVADRO_ProjectDoc& doc = NewDocument();
    const fs::path qrb = scratch_->path() / "t.qrb";
    ASSERT_TRUE(doc.DoSave(QString::fromStdString(qrb.string())));
    const std::string bytes = ReadFileBytes(qrb);
    doc.SetModifiedFlag(true);

    const fs::path other = scratch_->path() / "u.qrb";
    {
        // Makes saves in this scope fail with the system's "no space left" error. It ends with the
        // block, so the later save to the same path can succeed.
        CScopedSaveFaults full(1000, ENOSPC);
        Press(QMessageBox::Ok);
        EXPECT_FALSE(doc.DoSave(QString::fromStdString(other.string())));
    }
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(
        seen_[0].text,
        "The project was not saved.\nThe operation was cancelled by the user or an attachment is currently "
        "open.");
    EXPECT_FALSE(fs::exists(other));
    EXPECT_EQ(ReadFileBytes(qrb), bytes);
    EXPECT_EQ(doc.ProjectPtr().ProjectPath(), qrb);
    EXPECT_EQ(doc.PathName().toStdString(), qrb.string());
    // The path still names the old file, yet the document no longer counts as saved to it. That
    // state is why the next plain save asks for a file.
    EXPECT_FALSE(doc.SavedToFile());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_NE(app_->Buffer().FindObserverByObject(qrb.string()), nullptr) << "the watch went back";
    EXPECT_EQ(app_->Buffer().FindObserverByObject(other.string()), nullptr);

    // Not saved to its file any more, Save asks for one; the next save succeeds.
    PickFile(other);
    EXPECT_TRUE(doc.DoFileSave());
    ExpectSoundContainer(other, scratch_->path());
}

TEST_F(DocTest, TheSaveQuestionAnswers) {
    struct SCase {
        QMessageBox::StandardButton button;
        bool cancelSaveAs;  ///< Yes leads to Save As for a never-saved project
        bool result;
    };
    // Cancel gives false and stops the caller; No gives true and goes on without saving. Yes leads
    // to Save As, whose cancelling also gives false, so that case sees two dialogs.
    for (const SCase& c : {SCase{QMessageBox::Cancel, false, false}, SCase{QMessageBox::No, false, true},
                           SCase{QMessageBox::Yes, true, false}}) {
        SCOPED_TRACE(c.button);
        CVADRO_ProjectDoc& doc = NewDocument();
        // Asked before the flag is set and with no answer queued, so any question would fail the
        // test.
        EXPECT_TRUE(doc.SaveModified()) << "an unmodified document asks nothing";
        doc.SetModifiedFlag(true);
        seen_.clear();
        Press(c.button);
        if (c.cancelSaveAs) Cancel();
        EXPECT_EQ(doc.SaveModified(), c.result);
        ASSERT_FALSE(seen_.empty());
        EXPECT_EQ(seen_[0].text, "Save changes to New Project?");
        EXPECT_EQ(seen_.size(), c.cancelSaveAs ? 2u : 1u);
        // The answers are used up by now, so closing must not put the save question itself.
        ASSERT_TRUE(doc.OnCloseDocument());
        doc_.reset();
    }
}

TEST_F(DocTest, ADisplaySwitchInvertsThenWritesItsLayers) {
    struct SCase {
        int command;
        std::vector<int> kinds;
        // The getter matching the command, held as a member pointer so that one loop can check all
        // four switches.
        bool (CVADRO_ProjectDoc::*value)() const;
    };
    const SCase cases[] = {
        {kShowLines, {DB::LAYER_CONTENT_MAP, DB::LAYER_CONTENT_LINES}, &CVADRO_ProjectDoc::ShowLines},
        {kShowFlags, {DB::LAYER_CONTENT_FLAGS_FIDUCIALS}, &CVADRO_ProjectDoc::ShowFlags},
        {kShowInterpretations, {DB::LAYER_CONTENT_INTERPRETATIONS}, &CVADRO_ProjectDoc::ShowInterpretations},
        {kShowRawGps, {DB::LAYER_CONTENT_GPS}, &CVADRO_ProjectDoc::ShowRawGps},
    };
    CVADRO_ProjectDoc& doc = NewDocument();
    std::vector<int> hints;
    QObject::connect(&doc, &Ui::CDocument::updated, &doc,
                     [&hints](int hint, const QVariant&) { hints.push_back(hint); });
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        const auto before = StoredLayers();
        const auto mine = [&c](int kind) {
            return std::find(c.kinds.begin(), c.kinds.end(), kind) != c.kinds.end();
        };
        // Without a layer of the switch's own kind, the comparison below would pass without having
        // tested the switch.
        ASSERT_TRUE(std::any_of(before.begin(), before.end(), [&](const auto& l) { return mine(l.first); }));
        // A new project shows these layers, so the first command hides them and the second shows
        // them again. Each case thus leaves the layers as the next one expects them.
        for (const bool shown : {false, true}) {
            hints.clear();
            ASSERT_TRUE(doc.OnCommand(c.command));
            EXPECT_EQ((doc.*c.value)(), shown);
            Ui::SCommandState state;
            ASSERT_TRUE(doc.OnUpdateCommand(c.command, state));
            EXPECT_EQ(state.checked, shown) << "the check mark shows what was written";
            EXPECT_EQ(hints, std::vector<int>{kHintRedraw});
            const auto after = StoredLayers();
            ASSERT_EQ(after.size(), before.size());
            // The switch's own layers must hold the opposite of `shown`, the others their earlier
            // flag. For `kShowLines`, the first command gives `shown` false, so the map and line
            // layers are stored with hidden true while the flags layer keeps its value; the second
            // stores hidden false for the same two.
            for (size_t i = 0; i < after.size(); ++i)
                EXPECT_EQ(after[i].second, mine(after[i].first) ? !shown : before[i].second)
                    << "layer " << i << " of content type " << after[i].first;
        }
    }
}

TEST_F(DocTest, TheDocumentsEnableRules) {
    doc_ = app_->MakeDocument();
    struct SCase {
        int command;
        bool enabledOpen;
        bool checkedOpen;
    };
    // A new project has no north (the compass has nothing to show) and shows metres.
    const SCase cases[] = {
        {kFileSave, true, false},    {kFileSaveAs, true, false}, {kRefresh, true, false},
        {kShowCompass, false, true}, {kShowLines, true, true},   {kUnitsMetres, true, true},
        {kUnitsFeet, true, false},
    };
    // The same document is checked first without a project and then with one, so the order of the
    // two passes matters.
    for (const bool open : {false, true}) {
        if (open) {
            ASSERT_TRUE(doc_->OnNewDocument());
        }
        for (const SCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.command << (open ? " open" : " empty"));
            Ui::SCommandState state;
            // True means that the document handles the command, which holds even while the command
            // is disabled for lack of a project.
            ASSERT_TRUE(doc_->OnUpdateCommand(c.command, state));
            // Without a project every listed command must be disabled. With one, the compass alone
            // stays disabled, though its check mark is set.
            EXPECT_EQ(state.enabled, open && c.enabledOpen);
            if (open) {
                EXPECT_EQ(state.checked, c.checkedOpen);
            }
        }
    }
    // Without a project the document's commands do nothing, and ask nothing.
    doc_ = app_->MakeDocument();
    for (const int command : {kFileSave, kFileSaveAs, kRefresh}) EXPECT_TRUE(doc_->OnCommand(command));
}

TEST_F(DocTest, ProjectPtrWithoutAProjectThrowsItsError) {
    // Built directly and given neither a new nor an opened project, so it has none to return.
    CVADRO_ProjectDoc doc(app_->DocumentHost(), app_->Services());
    try {
        doc.ProjectPtr();
        // Reached only if nothing was thrown, since a missing exception would otherwise let the
        // test pass.
        FAIL() << "no error";
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(e.Severity(), 5);
        EXPECT_STREQ(e.what(), "No project set in this document");
        EXPECT_STREQ(e.Source(), "VADRO_ProjectDoc");
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
