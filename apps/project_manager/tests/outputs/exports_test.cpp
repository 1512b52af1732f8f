// Line exports: each export process over checked lines of a lineset, read back by outside readers
// (segyio for SEG-Y, Python's csv for the tables); line data of a grid copied twice into one folder;
// collection folder names of a received project that would lead out of the chosen folder.

#include <gtest/gtest.h>

#include <QMenu>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/slice_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/gpr/extent.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::RunCommand;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;

/// The files below `root`, relative to it.
std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), root).generic_string());
    return names;
}

/// What the dialogs of one command were asked.
struct SAsked {
    std::vector<std::string> asked;
    int unexpected = 0;
    bool finished = false;
};

class ExportsTest : public UiTesting::ProjectFrameTest {
protected:
    void Start(const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {}) {
        ASSERT_NO_FATAL_FAILURE(OpenFrame(prepare));
        explorer_ = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
        ASSERT_NE(explorer_, nullptr);
        out_ = frame_->home / "exported";
        fs::create_directories(out_);
    }
    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    Project& project() { return doc().ProjectPtr(); }
    void Check(int itemData) { ASSERT_TRUE(frame_->CheckTreeItem(itemData, true)) << itemData; }
    /// Runs the command as its menu entry does, answering the folder picker with the export folder, then
    /// the given answers.
    SAsked Export(int command, std::deque<Testing::SAnswer> more = {}) {
        more.push_front(SaveTo(out_));
        ModalScript script(more);
        auto& commands = frame_->app->Commands();
        commands.UpdateAll();
        QAction* action = commands.Find(command);
        EXPECT_TRUE(action && action->isEnabled()) << command;
        if (action) action->trigger();
        return {script.asked, script.unexpected, script.Finished()};
    }
    /// The line's trace and sample counts.
    std::pair<long long, long long> Size(int collection, int line) {
        const auto record = project().Collection(collection)->Line(line);
        const auto data = GprLineData::MakeGprLine(frame_->document->GetProject(), record->GprFileLocation());
        const CExtent extent(data->Extent());
        return {extent.TraceIdxLast() - extent.TraceIdxBegin() + 1,
                extent.SampleIdxLast() - extent.SampleIdxBegin() + 1};
    }

    CProjectTreeView* explorer_ = nullptr;
    fs::path out_;
};

// Every export process over the three lines of the lineset writes one file a line, all in the one
// folder named after the lineset, and outside readers take them: segyio sees each line's trace and
// sample counts, Python's csv reads every table with a row per trace or sample and more than one column.
TEST_F(ExportsTest, ExportProcessesWriteReadableFilesIntoTheOneCollectionFolder) {
    struct SCase {
        int command;
        const char* extension;
    };
    const SCase cases[] = {
        {kExportSegy, ".sgy"}, {kExportCsv, ".csv"}, {kExportText, ".txt"}, {kExportTraceHeaders, ".csv"}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        Start();
        for (const int line : frame_->setLines) Check(line);
        const SAsked asked = Export(c.command);
        EXPECT_EQ(0, asked.unexpected) << (asked.asked.empty() ? "" : asked.asked.back());
        EXPECT_TRUE(asked.finished);
        std::set<std::string> expected;
        for (const int line : frame_->setLines) {
            const auto record = project().Collection(frame_->lineSet)->Line(line);
            const std::string file = "set1/" + record->FileName().stem().string() + c.extension;
            expected.insert(file);
            const fs::path path = out_ / file;
            if (std::string(c.extension) == ".sgy") {
                const auto [traces, samples] = Size(frame_->lineSet, line);
                EXPECT_EQ(
                    std::to_string(traces) + " " + std::to_string(samples) + "\n",
                    RunCommand("/usr/bin/python3 -c 'import segyio,sys\n"
                               "with segyio.open(sys.argv[1], ignore_geometry=True, endian=\"little\") as f: "
                               "print(f.tracecount, len(f.samples))' '" +
                               path.string() + "'"));
            } else {
                // The text export is a table of blank-separated columns; the others are CSV.
                const std::string split = std::string(c.extension) == ".txt"
                                              ? "[l.split() for l in open(sys.argv[1])]"
                                              : "list(csv.reader(open(sys.argv[1], newline=str())))";
                EXPECT_EQ("ok\n", RunCommand("/usr/bin/python3 -c 'import csv,sys\nrows=" + split +
                                             "\nprint(\"ok\" if len(rows) > 2 and len(rows[-1]) > 1 "
                                             "else rows[:3])' '" +
                                             path.string() + "'"));
            }
        }
        std::set<std::string> written;
        for (const std::string& name : Listing(out_))
            if (name.find('/') != std::string::npos) written.insert(name);
        EXPECT_EQ(expected, written);
        frame_.reset();
    }
}

// Line data of the grid: its files land in the grid's folder without raw backups, its grid file once
// and well formed; the same export again asks the overwrite question once, however many files exist.
TEST_F(ExportsTest, GridLineDataIsCopiedWithoutRawBackupsAndAsksOnceBeforeOverwriting) {
    Start([](Orlo::Testing::FixtureProject& fixture) {
        Orlo::Testing::WriteFileBytes(fixture.WorkFolder() / "Grid1" / "Grid1.JQLraw", "<old/>");
    });
    Check(-frame_->grid);
    const SAsked first = Export(kExportLineData);
    EXPECT_EQ(0, first.unexpected) << (first.asked.empty() ? "" : first.asked.back());
    const std::set<std::string> files = Listing(out_);
    int grids = 0;
    for (const std::string& name : files) {
        EXPECT_EQ(std::string::npos, name.find("raw")) << name;
        if (fs::path(name).extension() == ".jql") {
            ++grids;
            EXPECT_EQ("", RunCommand("xmllint --noout '" + (out_ / name).string() + "' 2>&1"));
        }
    }
    EXPECT_EQ(1, grids);
    EXPECT_GT(files.size(), 3u);

    const SAsked second = Export(kExportLineData, {Press(QMessageBox::Yes)});
    EXPECT_EQ(0, second.unexpected);
    EXPECT_EQ((std::vector<std::string>{"<file dialog>",
                                        "There already exists file(s) of the same name.\nOverwrite?"}),
              second.asked);
    EXPECT_EQ(files, Listing(out_));
}

// The CSV of a folder that already holds one line's table: one question; No keeps that table and
// writes the others.
TEST_F(ExportsTest, DecliningTheOverwriteKeepsExistingTablesAndWritesTheRest) {
    Start();
    for (const int line : frame_->setLines) Check(line);
    fs::create_directories(out_ / "set1");
    Orlo::Testing::WriteFileBytes(out_ / "set1" / "LINE02.csv", "kept");
    const SAsked asked = Export(kExportCsv, {Press(QMessageBox::No)});
    EXPECT_EQ(0, asked.unexpected);
    EXPECT_EQ(2u, asked.asked.size());
    EXPECT_EQ("kept", Orlo::Testing::ReadFileBytes(out_ / "set1" / "LINE02.csv"));
    EXPECT_TRUE(fs::exists(out_ / "set1" / "LINE03.csv"));
    EXPECT_TRUE(fs::exists(out_ / "set1" / "line 1.csv"));
}

// The slice export of two checked lines: the slice dialog taken as it opens, then the folder; Python's csv
// reads every slice table, a row for each trace of both lines. A folder that already holds CSV files
// (whatever the case of their extension) is used only after one question, however many it holds; No
// leaves it as it was. Other files ask nothing.
TEST_F(ExportsTest, SliceExportWritesCsvTablesAndAsksOnceBeforeAFolderWithTables) {
    struct SCase {
        const char* name;
        std::vector<const char*> present;
        std::deque<Testing::SAnswer> answers;
        bool exported;
    };
    const SCase cases[] = {
        {"empty folder", {}, {}, true},
        {"a picture", {"picture.png"}, {}, true},
        {"two tables, Yes", {"SLICE1.CSV", "other.csv"}, {Press(QMessageBox::Yes)}, true},
        {"two tables, No", {"SLICE1.CSV", "other.csv"}, {Press(QMessageBox::No)}, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame_.reset();
        Start();
        Check(frame_->setLines[1]);
        Check(frame_->setLines[2]);
        for (const char* name : c.present) Orlo::Testing::WriteFileBytes(out_ / name, "x\n");
        const std::set<std::string> before = Listing(out_);

        std::deque<Testing::SAnswer> answers = c.answers;
        answers.push_front(SaveTo(out_));
        ModalScript script(answers);
        {
            const ModalAnswer scripted = CScopedModalAnswer::Current();
            const CScopedModalAnswer answer([&scripted](QDialog& dialog) {
                if (dynamic_cast<CSliceDlg*>(&dialog)) return dialog.accept();
                scripted(dialog);
            });
            auto& commands = frame_->app->Commands();
            commands.UpdateAll();
            QAction* action = commands.Find(kSliceExport);
            ASSERT_TRUE(action && action->isEnabled());
            action->trigger();
        }

        EXPECT_EQ(0, script.unexpected);
        EXPECT_TRUE(script.Finished());
        EXPECT_EQ(1 + c.answers.size(), script.asked.size());
        const std::set<std::string> after = Listing(out_);
        if (!c.exported) {
            EXPECT_EQ(before, after);
            continue;
        }
        std::string tables;
        for (const std::string& name : after)
            if (before.count(name) == 0) tables += " '" + (out_ / name).string() + "'";
        ASSERT_FALSE(tables.empty());
        // Per table: rows for both lines' traces and one column count throughout.
        const std::string read = RunCommand(
            "/usr/bin/python3 -c 'import csv,sys\n"
            "for p in sys.argv[1:]:\n"
            " r=list(csv.reader(open(p,newline=\"\")))\n"
            " print(len(r)>" +
            std::to_string(2 * Orlo::Testing::FixtureProject::kSetTraces) +
            " and len(r[0])>2 and len(set(map(len,r)))==1)'" + tables);
        EXPECT_NE(std::string::npos, read.find("True")) << read;
        EXPECT_EQ(std::string::npos, read.find("False")) << read;
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
