// Processing lines by recipe and undoing it: the commands through a stand-in processing dialog, the run
// over a line argument list (stops, cancel, failures, refused recipes), the walk that other commands
// share, and names from a received project's database that lead out of the work folder.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/message_hub.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/line_selection.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/previews/trevan_frame.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lookup_seams.h"
#include "dialogs/win_messenger.h"
#include "processing/framework/corvel_process.h"
#include "project/project.h"
#include "recipe/i_recipe.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Testing::ModalScript;
using Testing::Press;
using UiTesting::ProjectFrame;
using Arguments = std::vector<std::string>;

/// A step that copies its source and asks the test's hook about each line it runs on; a line the hook
/// refuses finds no data, which fails the line. "Mode" "reject" has the parameters refused with
/// severity 3.
class HookStep : public Corvel4::ICorvelProcess {
public:
    /// Called with the source's file name; false fails the line.
    using Hook = std::function<bool(const std::string&)>;

    /// While it lives, the steps that run ask `hook` (none: every line passes). The catalogue makes the
    /// steps, so the hook cannot be handed to one; the scope puts it back as it was when it ends, even
    /// when an assertion ended the test.
    class CScopedHook {
    public:
        explicit CScopedHook(Hook hook) : hook_(std::move(hook)), outer_(current_) { current_ = this; }
        ~CScopedHook() { current_ = outer_; }
        CScopedHook(const CScopedHook&) = delete;
        CScopedHook& operator=(const CScopedHook&) = delete;

    private:
        friend class HookStep;
        static inline CScopedHook* current_ = nullptr;
        Hook hook_;
        CScopedHook* outer_;
    };

    static const std::string& Name() {
        static const std::string name = "Processing Test Hook";
        return name;
    }
    static bool Enroll() { return Register<HookStep>(); }
    const Corvel4::SProcessDef& ProcessDef() const override { return def_; }

protected:
    const Corvel4::ParameterDefinition* ParamDefPtr() const override { return rows_; }
    int SetParams(Corvel4::IProcessDescriptor& d, bool, Corvel4::ProcessParameterErrorInfo* info) override {
        std::string mode;
        d.GetParameterValue("Mode", mode);
        if (mode != "reject") return 1;
        if (info) {
            info->Parameter("Mode");
            info->Description("rejected");
            info->Severity(SEVERITY_ERROR);
        }
        return -1;
    }
    void ApplyProcess(IGprLineData& dst, Corvel4::EResult& result, Corvel4::IStats*, void*,
                      unsigned) override {
        const auto in = Src()->data();
        const auto out = dst.data();
        for (long long t = dst.TraceIdxBegin(); t <= dst.TraceIdxLast(); ++t)
            for (long long s = dst.SampleIdxBegin(); s <= dst.SampleIdxLast(); ++s)
                (*out)[t][s] = (*in)[t][s];
        const CScopedHook* scope = CScopedHook::current_;
        if (scope && scope->hook_ && !scope->hook_(Src()->Filename())) result = Corvel4::RESULT_NO_OVERLAP;
    }

private:
    // Hidden: the processing dialog's tests, in the same program, list every process a user may pick.
    Corvel4::SProcessDef def_{"Operations", Name(), "Hook", "A test step", "true"};
    Corvel4::ParameterDefinition rows_[2] = {{"Mode", "M", "", "text", "ok", "", "", "", "", "", "", "", ""},
                                             {}};
};
const bool hookEnrolled = HookStep::Enroll();

/// A recipe of one chain of the processes (name, and a "Mode" value for the test step).
std::shared_ptr<Processing::IRecipe> Chain(const std::vector<std::pair<std::string, std::string>>& steps) {
    EXPECT_TRUE(hookEnrolled);
    auto catalogue = Corvel4::MakeRecipe();
    Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    auto recipe = Corvel4::MakeRecipe();
    long long parent = 0;
    for (const auto& [name, mode] : steps) {
        auto process = catalogue->GetProcess(name);
        EXPECT_TRUE(process) << name;
        if (!mode.empty()) process->SetParameterValue("Mode", mode);
        parent = recipe->AddProcess(process, parent);
    }
    return recipe;
}

/// Stands in for the processing dialog: the first time it is shown it gives the recipe, after that the
/// user closes it. Counts the showings.
class FakeProcessingDialog : public IProcessingChoice {
public:
    FakeProcessingDialog(std::shared_ptr<Processing::IRecipe> recipe, int& shown)
        : recipe_(std::move(recipe)), shown_(shown) {}
    std::shared_ptr<Processing::IRecipe> Choose() override { return ++shown_ == 1 ? recipe_ : nullptr; }

private:
    std::shared_ptr<Processing::IRecipe> recipe_;
    int& shown_;
};

/// Installs a factory of stand-in dialogs with the recipe. Records what the factory was given and how
/// often the dialog was shown (once when the run went through, again after a run that did not).
class FakeDialogs {
public:
    FakeDialogs(CVADRO_ProjectApp& app, std::shared_ptr<Processing::IRecipe> recipe)
        : factory_(app.Services().processingDialog), previousFactory_(factory_) {
        factory_ = [this, recipe](CVADRO_ProjectDoc&, bool feet, const std::string& work,
                                  const SLineSelection& lines) {
            given.push_back(lines);
            this->feet = feet;
            workFolder = work;
            return std::make_unique<FakeProcessingDialog>(recipe, shown);
        };
    }
    ~FakeDialogs() { factory_ = previousFactory_; }
    FakeDialogs(const FakeDialogs&) = delete;
    FakeDialogs& operator=(const FakeDialogs&) = delete;

    std::vector<SLineSelection> given;
    int shown = 0;
    bool feet = true;
    std::string workFolder;

private:
    ProcessingDialogFactory& factory_;
    ProcessingDialogFactory previousFactory_;
};

class ProcessingTest : public Testing::ApplicationTest {
protected:
    /// The line's record as the project's cache holds it.
    static std::shared_ptr<DB::CDBGprLine> Line(ProjectFrame& frame, int collection, int line) {
        return frame.document->ProjectPtr().Collection(collection)->Line(line);
    }
    /// The line's header and trace file.
    static std::pair<fs::path, fs::path> Files(ProjectFrame& frame, int collection, int line) {
        const fs::path header =
            frame.document->ProjectPtr().WorkDir() / Line(frame, collection, line)->GprFileLocation();
        return {header, fs::path(header).replace_extension(".DT1")};
    }
    static std::string Bytes(const std::pair<fs::path, fs::path>& files) {
        return ReadFileBytes(files.first) + "|" + ReadFileBytes(files.second);
    }
    /// A selection as the project tree makes it, of the lines (collection id, line ids).
    static SLineSelection ListOf(ProjectFrame& frame,
                                 const std::vector<std::pair<int, std::vector<int32_t>>>& lines) {
        Project& project = frame.document->ProjectPtr();
        SLineSelection list;
        for (const auto& [id, ids] : lines) {
            SSelectedCollection entry{project.Collection(id), false, {}};
            for (const int32_t line : ids) entry.lines.push_back(entry.collection->Line(line));
            list.collections.push_back(std::move(entry));
        }
        return list;
    }
    /// The selection as a viewer would get it.
    static Arguments TextOf(ProjectFrame& frame, const SLineSelection& lines) {
        return SelectionArguments(frame.document->ProjectPtr().ProjectName().string(), lines);
    }
    /// The line's status as the sqlite3 program reads it from the project database.
    static int StoredStatus(CVADRO_ProjectDoc& document, int line) {
        QProcess sqlite;
        sqlite.start(
            "sqlite3",
            {"-readonly", QString::fromStdString((document.ProjectPtr().WorkDir() / "interp.sdb").string()),
             QString("SELECT status FROM gpr_line WHERE gpr_line_id = %1;").arg(line)});
        EXPECT_TRUE(sqlite.waitForFinished(-1));
        bool number = false;
        const int status = sqlite.readAllStandardOutput().trimmed().toInt(&number);
        EXPECT_TRUE(number);
        return status;
    }
    static bool Enabled(CVADRO_ProjectDoc& document, int command) {
        Ui::SCommandState state;
        EXPECT_TRUE(document.OnUpdateCommand(command, state));
        return state.enabled;
    }
};

// Acceptance: LINE02 of the fixture processed through the tree's command and the stand-in dialog keeps
// its raw pair byte for byte, carries the recipe's comments in order and reads as processed; the
// tree's undo puts the original bytes back. The enable rules follow the line's state.
TEST_F(ProcessingTest, ProcessingALineKeepsItsRawPairAndUndoRestoresIt) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    const int line02 = frame.setLines.at(1);
    document.SelectCollectionOrLine(frame.lineSet, line02);
    const auto files = Files(frame, frame.lineSet, line02);
    const std::string original = Bytes(files);
    EXPECT_EQ(0, StoredStatus(document, line02) & DB::CDBGprLine::STATUS_PROCESSED);
    EXPECT_TRUE(Enabled(document, kProcess));
    EXPECT_TRUE(Enabled(document, kProcessTree));
    EXPECT_FALSE(Enabled(document, kUndoProcess));
    EXPECT_FALSE(Enabled(document, kUndoProcessTree));

    {
        ModalScript script;
        FakeDialogs dialogs(*frame.app, Chain({{"Dewow", ""}, {"AGC", ""}, {"Envelope", ""}}));
        QSignalSpy views(&document, &Ui::CDocument::updated);
        EXPECT_TRUE(document.OnCommand(kProcessTree));
        EXPECT_EQ(0, script.unexpected) << (script.asked.empty() ? "" : script.asked.front());
        ASSERT_EQ(1u, dialogs.given.size());
        EXPECT_EQ((Arguments{"-collection=set1", "-coldir=set1", "-line=LINE02", "-lf=LINE02.HD"}),
                  TextOf(frame, dialogs.given.front()));
        EXPECT_EQ(document.ProjectPtr().WorkDir().string(), dialogs.workFolder);
        EXPECT_FALSE(dialogs.feet);
        EXPECT_EQ(1, dialogs.shown);  // the run went through: the dialog closed
        bool contents = false;
        for (const auto& signal : views) contents = contents || signal.at(0).toInt() == kHintContents;
        EXPECT_TRUE(contents);
    }
    EXPECT_TRUE(document.IsModified());
    // The raw backups are the original files, byte for byte.
    EXPECT_EQ(original, Bytes({files.first.string() + "raw", files.second.string() + "raw"}));
    EXPECT_NE(original, Bytes(files));
    EXPECT_FALSE(fs::exists(files.first.parent_path() / "LINE02_p.HD"));
    // The header carries the run's comments, the restore point first, then the steps in order.
    std::vector<std::string> comments;
    std::ifstream header(files.first);
    for (std::string text; std::getline(header, text);)
        if (text.rfind("Processing", 0) == 0) comments.push_back(text);
    ASSERT_EQ(4u, comments.size());
    for (const auto& [index, step] : std::vector<std::pair<int, std::string>>{
             {0, "Restore point"}, {1, "Dewow"}, {2, "AGC"}, {3, "Envelope"}})
        EXPECT_NE(std::string::npos, comments[index].find(step)) << comments[index];
    // The database holds the line as processed.
    EXPECT_EQ(DB::CDBGprLine::STATUS_PROCESSED,
              StoredStatus(document, line02) & DB::CDBGprLine::STATUS_PROCESSED);
    EXPECT_TRUE(Enabled(document, kUndoProcess));
    EXPECT_TRUE(Enabled(document, kUndoProcessTree));

    ModalScript script({Press(QMessageBox::Yes)});
    EXPECT_TRUE(document.OnCommand(kUndoProcessTree));
    ASSERT_EQ(1u, script.asked.size());
    EXPECT_EQ("Are you sure you want to undo processing done to \"LINE02\"?", script.asked.front());
    EXPECT_EQ(QMessageBox::No, script.defaults.front());
    EXPECT_EQ(original, Bytes(files));
    EXPECT_EQ(0, StoredStatus(document, line02) & DB::CDBGprLine::STATUS_PROCESSED);
    EXPECT_FALSE(Enabled(document, kUndoProcessTree));
}

// Undoing processing changes the project: after a save, an undo marks it modified again, so that closing
// offers to save and the archive does not keep the processed line.
TEST_F(ProcessingTest, UndoingProcessingAfterASaveOffersToSaveAgain) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    const int line02 = frame.setLines.at(1);
    document.SelectCollectionOrLine(frame.lineSet, line02);
    {
        ModalScript script;
        FakeDialogs dialogs(*frame.app, Chain({{"Dewow", ""}}));
        ASSERT_TRUE(document.OnCommand(kProcessTree));
        ASSERT_EQ(0, script.unexpected);
    }
    ASSERT_EQ(DB::CDBGprLine::STATUS_PROCESSED,
              StoredStatus(document, line02) & DB::CDBGprLine::STATUS_PROCESSED);
    document.SetModifiedFlag(false);  // as a save leaves it
    {
        ModalScript script({Press(QMessageBox::Yes)});
        ASSERT_TRUE(document.OnCommand(kUndoProcessTree));
        ASSERT_TRUE(script.Finished());
    }
    ASSERT_EQ(0, StoredStatus(document, line02) & DB::CDBGprLine::STATUS_PROCESSED);
    EXPECT_TRUE(document.IsModified());
    ModalScript script({Press(QMessageBox::Cancel)});
    EXPECT_FALSE(document.SaveModified());
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked.front().rfind("Save changes to ", 0), 0u) << script.asked.front();
}

// The line preview showing a line reads it again when the line is processed and when the processing is
// undone: it shows the processed samples as a preview opened afresh on the line does, then the raw ones.
TEST_F(ProcessingTest, TheLinePreviewFollowsProcessingAndUndo) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    const int line02 = frame.setLines.at(1);
    document.SelectCollectionOrLine(frame.lineSet, line02);
    auto* preview =
        dynamic_cast<CTrevanFrame*>(frame.app->ShowLinePreview(&document, document.CurrentLine()));
    ASSERT_NE(nullptr, preview);
    ASSERT_NE(nullptr, preview->View());
    const CTrevan& view = *preview->View();
    ASSERT_EQ(line02, view.Line() ? view.Line()->Id() : 0);
    const QImage raw = view.SectionImage();
    ASSERT_FALSE(raw.isNull());
    // What a preview opened now on the line shows.
    const auto fresh = [&] {
        CTrevan other(document);
        other.SetLine(Line(frame, frame.lineSet, line02));
        return other.SectionImage();
    };

    {
        ModalScript script;
        FakeDialogs dialogs(*frame.app, Chain({{"Envelope", ""}}));
        EXPECT_TRUE(document.OnCommand(kProcessTree));
        EXPECT_EQ(0, script.unexpected);
        ASSERT_EQ(1, dialogs.shown);  // the run went through: the dialog closed
    }
    const QImage processed = fresh();
    ASSERT_NE(raw, processed) << "the recipe is to change what the preview shows";
    EXPECT_EQ(processed, view.SectionImage());

    ModalScript script({Press(QMessageBox::Yes)});
    EXPECT_TRUE(document.OnCommand(kUndoProcessTree));
    EXPECT_EQ(1u, script.asked.size());
    EXPECT_EQ(raw, fresh());
    EXPECT_EQ(raw, view.SectionImage());
}

// A run over a line processed already says what it will do before anything changes; going on applies the
// recipe to the processed data once more. Undoing and processing again never piles up raw backups.
TEST_F(ProcessingTest, ProcessingAProcessedLineAsksFirstAndKeepsOneRawBackup) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    const int line02 = frame.setLines.at(1);
    const SLineSelection list = ListOf(frame, {{frame.lineSet, {frame.setLines[0], line02}}});
    const auto files = Files(frame, frame.lineSet, line02);
    const std::string original = Bytes(files);
    const auto backups = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(files.first.parent_path()))
            if (e.path().stem() == files.first.stem() &&
                e.path().extension().string().find("raw") != std::string::npos)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto steps = [&] {
        std::vector<std::string> comments;
        std::ifstream header(files.first);
        for (std::string text; std::getline(header, text);)
            if (text.rfind("Processing", 0) == 0) comments.push_back(text);
        return comments;
    };
    {
        ModalScript script;
        ASSERT_TRUE(
            document.RunProcessing(ListOf(frame, {{frame.lineSet, {line02}}}), Chain({{"Dewow", ""}})));
        EXPECT_TRUE(script.asked.empty());
    }
    const std::string once = Bytes(files);
    const std::vector<std::string> raw = backups();
    ASSERT_EQ((std::vector<std::string>{"LINE02.DT1raw", "LINE02.HDraw"}), raw);
    ASSERT_EQ(2u, steps().size());

    struct SCase {
        const char* name;
        QMessageBox::StandardButton answer;
        bool result;
        std::size_t steps;  ///< "Processing" comments of the header afterwards
    };
    for (const SCase& c :
         {SCase{"declined", QMessageBox::No, false, 2}, SCase{"again", QMessageBox::Yes, true, 3}}) {
        SCOPED_TRACE(c.name);
        ModalScript script({Press(c.answer)});
        EXPECT_EQ(c.result, document.RunProcessing(list, Chain({{"Dewow", ""}})));
        ASSERT_EQ(1u, script.asked.size());
        EXPECT_EQ(0u,
                  script.asked.front().rfind("The following line(s) are already processed:\nset1/LINE02\nThe "
                                             "recipe will be applied to their processed data",
                                             0))
            << script.asked.front();
        EXPECT_EQ(QMessageBox::No, script.defaults.front());
        EXPECT_EQ(c.steps, steps().size());
        EXPECT_EQ(c.result, once != Bytes(files));
        EXPECT_EQ(raw, backups());
    }
    // The restore point is written once, the steps follow one another.
    const std::vector<std::string> comments = steps();
    EXPECT_NE(std::string::npos, comments[0].find("Restore point"));
    EXPECT_NE(std::string::npos, comments[1].find("Dewow"));
    EXPECT_NE(std::string::npos, comments[2].find("Dewow"));

    // Undo and process again, twice: the same two backups, holding the raw data. (The other line of the
    // list, processed by the run that went ahead, has backups of its own beside them.)
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ModalScript script;
        document.UndoProcessing(list);
        EXPECT_EQ(original, Bytes(files));
        ASSERT_TRUE(
            document.RunProcessing(ListOf(frame, {{frame.lineSet, {line02}}}), Chain({{"Dewow", ""}})));
        EXPECT_TRUE(script.asked.empty());
        EXPECT_EQ(raw, backups());
        EXPECT_EQ(original, Bytes({files.first.string() + "raw", files.second.string() + "raw"}));
    }
}

// A run over five lines of two collections: what each kind of stop, failure or refusal leaves processed,
// what the user is told, and that each collection's tree item is refreshed once.
TEST_F(ProcessingTest, RunOverFiveLinesStopsCancelsNamesFailuresAndRefusesRecipes) {
    struct SCase {
        const char* name;
        std::vector<std::pair<std::string, std::string>> recipe;
        HookStep::Hook hook;  ///< may fail a line, or cancel; nullptr runs all
        std::deque<Testing::SAnswer> answers;
        bool result;
        std::vector<bool> processed;     ///< of the five lines
        std::vector<std::string> asked;  ///< the start of each text shown
        bool modified;
        const char* blocked = nullptr;  ///< a processed pair's name taken by folders in "set1"
    };
    // The application of the case being run: its messenger shows the progress window a hook cancels.
    CVADRO_ProjectApp* running = nullptr;
    const auto progress = [&running] {
        return qobject_cast<QProgressDialog*>(running->Messenger()->ProgressWidget());
    };
    int runs = 0;
    const SCase cases[] = {
        {"all lines", {{"Dewow", ""}}, nullptr, {}, true, {true, true, true, true, true}, {}, true},
        {"severity 3 on the first line",
         {{HookStep::Name(), "reject"}},
         nullptr,
         {Press(QMessageBox::Ok)},
         false,
         {false, false, false, false, false},
         {"Unable to process Line(s).\r\nrejected\r\n"},
         true},
        {"cancel after the second line",
         {{HookStep::Name(), ""}},
         [&](const std::string&) {
             if (++runs == 2) progress()->cancel();
             return true;
         },
         {},
         true,
         {true, true, false, false, false},
         {},
         true},
        {"a failing line is named",
         {{HookStep::Name(), ""}},
         [](const std::string& file) { return file.find("LINE02") == std::string::npos; },
         {Press(QMessageBox::Ok)},
         false,
         {true, false, true, true, true},
         {"Unable to process Line(s).\r\nset1/LINE02\r\n"},
         true},
        {"a save failure keeps the texts before it",
         {{HookStep::Name(), ""}},
         [](const std::string& file) { return file.find("line 1") == std::string::npos; },
         {Press(QMessageBox::Ok)},
         false,
         {false, false, true, true, true},
         {"Unable to process Line(s).\r\nset1/line 1\r\nFailed to save processed output: "},
         true,
         "LINE02_p"},
        {"an export step is refused",
         {{"Dewow", ""}, {"Export CSV", ""}},
         nullptr,
         {Press(QMessageBox::Ok)},
         false,
         {false, false, false, false, false},
         {"The current recipe includes an export process (Export CSV), which cannot be run while processing "
          "lines.\nExport lines with the Export commands instead."},
         false},
        {"deleting observations declined",
         {{"Delete Traces", ""}},
         nullptr,
         {Press(QMessageBox::No)},
         false,
         {false, false, false, false, false},
         {"The current recipe includes a process (Delete Traces) which may delete observations from the "
          "line. "
          "\nThis process cannot be undone, are you sure you want to continue?"},
         false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        runs = 0;
        ProjectFrame frame;
        ASSERT_NE(nullptr, frame.document);
        running = frame.app.get();
        CVADRO_ProjectDoc& document = *frame.document;
        const std::vector<std::pair<int, int>> lines = {{frame.lineSet, frame.setLines[0]},
                                                        {frame.lineSet, frame.setLines[1]},
                                                        {frame.lineSet, frame.setLines[2]},
                                                        {frame.grid, frame.gridLines[0]},
                                                        {frame.grid, frame.gridLines[1]}};
        std::vector<std::string> before;
        for (const auto& [collection, line] : lines) before.push_back(Bytes(Files(frame, collection, line)));
        const SLineSelection list =
            ListOf(frame, {{frame.lineSet, {frame.setLines[0], frame.setLines[1], frame.setLines[2]}},
                           {frame.grid, {frame.gridLines[0], frame.gridLines[1]}}});
        if (c.blocked)
            for (const char* extension : {".HD", ".hd", ".DT1", ".dt1"})
                fs::create_directories(document.ProjectPtr().WorkDir() / "set1" /
                                       (std::string(c.blocked) + extension));
        QSignalSpy refreshed(&frame.app->Hub(), &CMessageHub::refreshTree);
        const HookStep::CScopedHook hook(c.hook);
        ModalScript script(c.answers);
        EXPECT_EQ(c.result, document.RunProcessing(list, Chain(c.recipe)));
        ASSERT_EQ(c.asked.size(), script.asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(0u, script.asked[i].rfind(c.asked[i], 0)) << script.asked[i];
        EXPECT_EQ(0, script.unexpected);
        EXPECT_EQ(c.modified, document.IsModified());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(c.processed[i], before[i] != Bytes(Files(frame, lines[i].first, lines[i].second))) << i;
        // Each collection the run reached is refreshed once, when the run leaves it.
        std::vector<int> collections;
        for (const auto& signal : refreshed) collections.push_back(signal.at(0).toInt());
        if (c.modified) {
            EXPECT_EQ((c.processed.back() ? std::vector<int>{frame.lineSet, frame.grid}
                                          : std::vector<int>{frame.lineSet}),
                      collections);
        }
    }
}

// The command runs the recipe the dialog gives; a run that does not go through (here refused, after its
// message) leaves the dialog for another choice, and nothing is processed.
TEST_F(ProcessingTest, ARefusedRunShowsTheDialogAgain) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    const int line02 = frame.setLines.at(1);
    document.SelectCollectionOrLine(frame.lineSet, line02);
    const std::string before = Bytes(Files(frame, frame.lineSet, line02));
    ModalScript script({Press(QMessageBox::Ok)});
    FakeDialogs dialogs(*frame.app, Chain({{"Dewow", ""}, {"Export CSV", ""}}));
    EXPECT_TRUE(document.OnCommand(kProcessTree));
    EXPECT_EQ(2, dialogs.shown);
    ASSERT_EQ(1u, script.asked.size());
    EXPECT_EQ(0u, script.asked[0].rfind("The current recipe includes an export process (Export CSV)", 0))
        << script.asked[0];
    EXPECT_EQ(before, Bytes(Files(frame, frame.lineSet, line02)));
}

// The walk that other commands share: a call per collection and per line in the list's order, true
// when a call said so, the last collection's tree item refreshed, and a cancel in the progress ends it
// with false. Corrupted lines are listed by the check the commands make first.
TEST_F(ProcessingTest, ForEachLineWalksCollectionsAndLinesAndCorruptedLinesAreListed) {
    ProjectFrame frame([](Orlo::Testing::FixtureProject& fixture) {
        // LINE03 has lost its trace file.
        fs::remove(fixture.WorkFolder() / "set1" / "LINE03.DT1");
        fixture.Db().Exec(
            "UPDATE gpr_line SET status = " + std::to_string(DB::CDBGprLine::STATUS_DT1_MISSING) +
            " WHERE gpr_line_id = " + std::to_string(fixture.setLines.at(2)) + ";");
    });
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    const SLineSelection list = ListOf(
        frame, {{frame.lineSet, {frame.setLines[1], frame.setLines[2]}}, {frame.grid, {frame.gridLines[0]}}});
    std::vector<std::string> calls;
    auto record = [&calls](bool answer) {
        return [&calls, answer](std::shared_ptr<DB::CDBCollection> collection,
                                std::shared_ptr<DB::CDBGprLine> line, std::shared_ptr<void> extra) {
            calls.push_back(collection->Name().string() + (line ? "/" + line->Name().string() : "") +
                            (extra ? " +" : ""));
            return answer;
        };
    };
    {
        QSignalSpy refreshed(&frame.app->Hub(), &CMessageHub::refreshTree);
        EXPECT_FALSE(document.ForEachLine(list, {}, record(false), std::make_shared<int>(1)));
        EXPECT_EQ((std::vector<std::string>{
                      "set1 +", "set1/LINE02 +", "set1/LINE03 +", "Grid1 +",
                      "Grid1/" + Line(frame, frame.grid, frame.gridLines[0])->Name().string() + " +"}),
                  calls);
        ASSERT_EQ(1, refreshed.size());
        EXPECT_EQ(frame.grid, refreshed.front().at(0).toInt());
    }
    calls.clear();
    EXPECT_TRUE(document.ForEachLine(list, {}, record(true), nullptr));
    EXPECT_EQ(5u, calls.size());

    // A cancel in the progress window ends the walk after the argument that saw it.
    calls.clear();
    CVADRO_ProjectApp& app = *frame.app;
    const auto cancelling = [&calls, &app](std::shared_ptr<DB::CDBCollection>,
                                           std::shared_ptr<DB::CDBGprLine> line, std::shared_ptr<void>) {
        calls.push_back(line ? line->Name().string() : "");
        if (line) qobject_cast<QProgressDialog*>(app.Messenger()->ProgressWidget())->cancel();
        return true;
    };
    EXPECT_FALSE(document.ForEachLine(list, "Walking...", cancelling, nullptr));
    EXPECT_EQ((std::vector<std::string>{"", "LINE02"}), calls);

    std::string corrupted;
    EXPECT_FALSE(document.FindCorruptedLines(corrupted, list));
    EXPECT_EQ("set1/LINE03: its trace file is missing\n", corrupted);
    // The corrupted line as the current one: the tree's command says so and opens nothing.
    document.SelectCollectionOrLine(frame.lineSet, frame.setLines[2]);
    ModalScript script({Press(QMessageBox::Ok)});
    FakeDialogs dialogs(*frame.app, Chain({{"Dewow", ""}}));
    EXPECT_TRUE(document.OnCommand(kProcessTree));
    EXPECT_EQ(std::vector<std::string>{"This line cannot be processed: its trace file is missing."},
              script.asked);
    EXPECT_TRUE(dialogs.given.empty());
}

// Left clicks in the explorer move the Process command's state at once: selecting a line enables it,
// selecting the project disables it, and checking the lines of the current lineset enables it, with no
// context menu opened in between.
TEST_F(ProcessingTest, ProcessFollowsTheSelectionAndTheChecksAtOnce) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    auto* explorer = frame.DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
    ASSERT_NE(nullptr, explorer);
    QTreeView& tree = *explorer->Tree();
    QAction* process = frame.app->Commands().Find(kProcess);
    ASSERT_NE(nullptr, process);
    const QModelIndex root = explorer->ItemIndex(0);
    const QModelIndex lineset = explorer->ItemIndex(-frame.lineSet);
    ASSERT_TRUE(lineset.isValid());
    const QModelIndex line = explorer->ItemIndex(frame.setLines.at(0));
    ASSERT_TRUE(line.isValid());

    tree.setCurrentIndex(line);
    EXPECT_TRUE(process->isEnabled());
    tree.setCurrentIndex(root);
    EXPECT_FALSE(process->isEnabled());
    tree.setCurrentIndex(lineset);
    EXPECT_FALSE(process->isEnabled());
    // The current item's own check box: the selection stays, the checked lines change.
    explorer->Model()->setData(lineset, Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(process->isEnabled());
    explorer->Model()->setData(lineset, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_FALSE(process->isEnabled());
}

// A run from the checked lines through the Process command, and its undo, work on the records the tree
// hands over: the checked lines of two collections are processed and put back, the others stay as they
// are, and no collection or line is looked up by its name on the way.
TEST_F(ProcessingTest, ARunFromTheChecksLooksNoRecordUpByName) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    auto* explorer = frame.DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
    ASSERT_NE(nullptr, explorer);
    CProjectTreeModel& tree = *explorer->Model();
    const std::vector<std::pair<int, int>> checked = {{frame.lineSet, frame.setLines.at(0)},
                                                      {frame.lineSet, frame.setLines.at(2)},
                                                      {frame.grid, frame.gridLines.at(1)}};
    // The lines are checked again before the undo: the refresh after the run may fill the tree anew.
    const auto check = [&] {
        for (const auto& [collection, line] : checked) {
            const QModelIndex item = explorer->ItemIndex(line);
            ASSERT_TRUE(item.isValid());
            ASSERT_EQ(tree.parent(item), tree.FindChild(tree.Root(), -collection));
            tree.SetChecked(item, true);
        }
        explorer->UpdateParentChecks();
    };
    std::vector<std::string> before;
    for (const auto& [collection, line] : checked) before.push_back(Bytes(Files(frame, collection, line)));
    check();
    const auto unchecked = Files(frame, frame.lineSet, frame.setLines.at(1));
    const std::string untouched = Bytes(unchecked);

    const DB::CScopedNameLookupCount lookups;
    {
        // The seam sees a look-up by name (and keeps it from the outer count).
        const DB::CScopedNameLookupCount inner;
        EXPECT_NE(nullptr, document.ProjectPtr().Collection(std::string("set1")));
        EXPECT_EQ(1, inner.Count());
    }
    {
        ModalScript script;
        FakeDialogs dialogs(*frame.app, Chain({{"Dewow", ""}}));
        EXPECT_TRUE(document.OnCommand(kProcess));
        EXPECT_EQ(0, script.unexpected) << (script.asked.empty() ? "" : script.asked.front());
        EXPECT_EQ(1, dialogs.shown);  // the run went through: the dialog closed
    }
    for (size_t i = 0; i < checked.size(); ++i)
        EXPECT_NE(before[i], Bytes(Files(frame, checked[i].first, checked[i].second))) << i;
    EXPECT_EQ(untouched, Bytes(unchecked));
    check();
    {
        ModalScript script({Press(QMessageBox::Yes)});
        EXPECT_TRUE(document.OnCommand(kUndoProcess));
        EXPECT_EQ(1u, script.asked.size());
    }
    for (size_t i = 0; i < checked.size(); ++i)
        EXPECT_EQ(before[i], Bytes(Files(frame, checked[i].first, checked[i].second))) << i;
    EXPECT_EQ(0, lookups.Count());
}

// Acceptance: a received project whose database names a collection folder "../x" and a line file
// "../../e.HD", with line files waiting there: processing and undo refuse those lines, name them, and
// change nothing outside the work folder.
TEST_F(ProcessingTest, NamesFromAReceivedDatabaseNeverLeadOutOfTheWorkFolder) {
    ProjectFrame frame;
    ASSERT_NE(nullptr, frame.document);
    CVADRO_ProjectDoc& document = *frame.document;
    Project& project = document.ProjectPtr();
    const fs::path work = project.WorkDir();
    const fs::path outside = work.parent_path();
    const int line02 = frame.setLines.at(1), gridLine = frame.gridLines.at(0);
    // The map window would draw the bent lines, which is not what this test is about: it goes, as the
    // document takes it down.
    for (QMdiSubWindow* window : frame.app->MainFrame()->MdiArea()->subWindowList()) delete window;
    // LINE02 is processed before its names are bent, so that its undo has something to do.
    {
        ModalScript script;
        ASSERT_TRUE(
            document.RunProcessing(ListOf(frame, {{frame.lineSet, {line02}}}), Chain({{"Dewow", ""}})));
    }
    // Line pairs where the bent names lead.
    const auto gridFiles = Files(frame, frame.grid, gridLine);
    fs::create_directories(outside / "x");
    fs::copy_file(gridFiles.first, outside / "x" / gridFiles.first.filename());
    fs::copy_file(gridFiles.second, outside / "x" / gridFiles.second.filename());
    const auto lineFiles = Files(frame, frame.lineSet, line02);
    fs::copy_file(lineFiles.first, outside / "e.HD");
    fs::copy_file(lineFiles.second, outside / "e.DT1");
    const auto line03Files = Files(frame, frame.lineSet, frame.setLines.at(2));
    fs::copy_file(line03Files.first, outside / "LINE03.HD");
    fs::copy_file(line03Files.second, outside / "LINE03.DT1");

    DB::CInterpDatabase& db = *project.DB();
    // The grid's folder leads up and out, LINE02's file further up, and the lineset's folder is an
    // absolute one outside.
    db.Exec(
        "UPDATE file SET pathname = '../x' WHERE file_id = (SELECT file_id FROM collection WHERE "
        "collection_id = " +
        std::to_string(frame.grid) + ");");
    db.Exec(
        "UPDATE file SET pathname = '../../e.HD' WHERE file_id = (SELECT gpr_file_id FROM gpr_line WHERE "
        "gpr_line_id = " +
        std::to_string(line02) + ");");
    db.Exec("UPDATE file SET pathname = '" + outside.string() +
            "' WHERE file_id = (SELECT file_id FROM collection WHERE collection_id = " +
            std::to_string(frame.lineSet) + ");");
    project.FlushCollectionCache();
    project.FillCollectionCache();
    const SLineSelection bent = ListOf(frame, {{frame.lineSet, {line02}}, {frame.grid, {gridLine}}});
    const Arguments bentText = TextOf(frame, bent);
    ASSERT_NE(bentText.end(), std::find(bentText.begin(), bentText.end(), "-coldir=../x"));
    ASSERT_NE(bentText.end(), std::find(bentText.begin(), bentText.end(), "-lf=../../e.HD"));
    const std::string gridLineName = Line(frame, frame.grid, gridLine)->Name().string();
    const SLineSelection absolute = ListOf(frame, {{frame.lineSet, {frame.setLines.at(2)}}});
    const Arguments absoluteText = TextOf(frame, absolute);
    ASSERT_NE(absoluteText.end(),
              std::find(absoluteText.begin(), absoluteText.end(), "-coldir=" + outside.string()));

    const auto before = UiTesting::Snapshot(frame.home.path(), {work});
    {
        ModalScript script({Press(QMessageBox::Ok), Press(QMessageBox::Ok)});
        EXPECT_FALSE(document.RunProcessing(bent, Chain({{"Dewow", ""}})));
        EXPECT_FALSE(document.RunProcessing(absolute, Chain({{"Dewow", ""}})));
        ASSERT_EQ(2u, script.asked.size());
        EXPECT_EQ(
            "Unable to process Line(s).\r\nset1/LINE02: its folder or file lies outside the "
            "project\r\nGrid1/" +
                gridLineName + ": its folder or file lies outside the project\r\n",
            script.asked[0]);
        EXPECT_EQ(
            "Unable to process Line(s).\r\nset1/LINE03: its folder or file lies outside the project\r\n",
            script.asked[1]);
    }
    {
        ModalScript script({Press(QMessageBox::Ok)});
        document.UndoProcessing(bent);
        ASSERT_EQ(1u, script.asked.size());
        EXPECT_EQ(
            "Unable to undo processing of Line(s) whose folder or file lies outside the "
            "project:\r\nset1/LINE02\r\nGrid1/" +
                gridLineName + "\r\n",
            script.asked[0]);
    }
    EXPECT_EQ(before, UiTesting::Snapshot(frame.home.path(), {work}));
}

}  // namespace
}  // namespace Orlo::ProjectManager
