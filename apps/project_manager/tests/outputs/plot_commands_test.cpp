// The plot commands and their CSV reports as the menus run them on the fixture project: which lines each
// plot takes (checked lines, else the selection; the tree's the current line), the legend position kept
// from one plot to the next, and the report folder: one that does not exist is asked again, a second report
// asks before replacing, a No changes nothing and opens nothing, and a write that fails for another reason
// is reported, not asked about.

#include <gtest/gtest.h>

#include <QAbstractSeries>
#include <QAction>
#include <QChart>
#include <QMessageBox>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/plots/chart_dlg.h"
#include "database/core/interp_database.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Testing::ModalScript;
using Testing::Press;
using Testing::SaveTo;

/// A chart dialog as it was shown.
struct SShownChart {
    std::string title;
    std::vector<std::string> series;
    int legend = -1;
};

/// Notes each chart dialog shown while it lives, lets `act` work on it, then closes it. Other dialogs go
/// to the hook installed before it (a ModalScript's).
class ChartWatcher {
public:
    explicit ChartWatcher(std::function<void(CChartDlg&)> act = {}) : act_(std::move(act)) {}
    ChartWatcher(const ChartWatcher&) = delete;
    ChartWatcher& operator=(const ChartWatcher&) = delete;

    std::vector<SShownChart> shown;

private:
    std::function<void(CChartDlg&)> act_;
    ModalAnswer previous_ = CScopedModalAnswer::Current();
    CScopedModalAnswer scope_{[this](QDialog& dialog) {
        auto* chart = qobject_cast<CChartDlg*>(&dialog);
        if (!chart) {
            if (previous_) previous_(dialog);
            return;
        }
        SShownChart seen{chart->windowTitle().toStdString(), {}, chart->LegendPosition()};
        for (const QAbstractSeries* series : chart->Chart()->series())
            seen.series.push_back(series->name().toStdString());
        shown.push_back(seen);
        if (act_) act_(*chart);
        chart->reject();
    }};
};

/// A file's content digest and its inode: a file written again, even with the same bytes, gets a new
/// inode (reports are written to a new file renamed over the old).
std::pair<std::string, ino_t> Identity(const fs::path& file) {
    struct stat info {};
    const ino_t inode = ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    return {Orlo::Testing::RunCommand("sha256sum < '" + file.string() + "'"), inode};
}

class PlotCommandsTest : public UiTesting::ProjectFrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        ASSERT_EQ(frame_->setLines.size(), 3u);
    }

    void Check(int line) { ASSERT_TRUE(frame_->CheckTreeItem(line, true)) << line; }
    /// Makes an item current as the user's click does.
    void Select(int data) { ASSERT_TRUE(frame_->SelectTreeItem(data)) << data; }
    bool Enabled(int command) {
        auto& commands = frame_->app->Commands();
        commands.UpdateAll();
        QAction* action = commands.Find(command);
        return action && action->isEnabled();
    }
    /// Runs the command as its menu entry does, only while it is enabled.
    void Run(int command) {
        ASSERT_TRUE(Enabled(command)) << command;
        frame_->app->Commands().Find(command)->trigger();
    }

    /// Puts a stand-in for the file-type query that opening a file or folder starts with on PATH: it notes
    /// what it was asked (see Opened) and names no type, so nothing is started.
    void WatchOpening() {
        const fs::path bin = frame_->home / "bin";
        fs::create_directories(bin);
        Orlo::Testing::WriteFileBytes(bin / "xdg-mime",
                                      "#!/bin/sh\necho \"$@\" >> '" + OpenLog().string() + "'\n");
        fs::permissions(bin / "xdg-mime", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        path_ = std::make_unique<Orlo::Testing::ScopedEnv>("PATH", bin.string() + ":" + (path ? path : ""));
    }
    fs::path OpenLog() const { return frame_->home / "opened.log"; }
    std::string Opened() const {
        return fs::exists(OpenLog()) ? Orlo::Testing::ReadFileBytes(OpenLog()) : std::string();
    }

    std::unique_ptr<Orlo::Testing::ScopedEnv> path_;
};

// With LINE02 and LINE03 checked and "line 1" current, the View menu's plots take the two checked lines
// (the statistics plots as keys 1 and 2: a gap would end their walk) and the tree's the current line only.
TEST_F(PlotCommandsTest, ViewMenuPlotsTakeTheCheckedLinesAndTreePlotsTheCurrentLine) {
    Check(frame_->setLines[1]);
    Check(frame_->setLines[2]);
    Select(frame_->setLines[0]);
    const std::vector<std::string> checked{"set1/LINE02", "set1/LINE03"}, current{"set1/line 1"};
    struct SCase {
        int command;
        const char* title;
        const std::vector<std::string>& series;
    };
    const SCase cases[] = {
        {kAtaPlot, "Average Trace Amplitude Plot", checked},
        {kAfsPlot, "Average Frequency Spectrum Plot", checked},
        {kTracePlot, "Trace Plot", checked},
        {kAtaPlotTree, "Average Trace Amplitude Plot", current},
        {kAfsPlotTree, "Average Frequency Spectrum Plot", current},
        {kTracePlotTree, "View Traces - line 1", current},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.command);
        ModalScript script;
        ChartWatcher charts;
        Run(c.command);
        ASSERT_EQ(charts.shown.size(), 1u);
        EXPECT_EQ(charts.shown[0].title, c.title);
        EXPECT_EQ(charts.shown[0].series, c.series);
        EXPECT_EQ(script.unexpected, 0);
        EXPECT_TRUE(script.asked.empty());
    }
}

// Nothing checked: the View menu's plots take the selection, a line or a whole collection; with a
// collection current the tree's plots have no line and stay disabled.
TEST_F(PlotCommandsTest, NothingCheckedPlotsTheSelection) {
    Select(frame_->setLines[2]);
    for (const int command : {kAfsPlot, kTracePlot}) {
        SCOPED_TRACE(command);
        ChartWatcher charts;
        Run(command);
        ASSERT_EQ(charts.shown.size(), 1u);
        EXPECT_EQ(charts.shown[0].series, (std::vector<std::string>{"set1/LINE03"}));
    }

    Select(-frame_->lineSet);
    for (const int command : {kAtaPlotTree, kAfsPlotTree, kTracePlotTree}) EXPECT_FALSE(Enabled(command));
    ChartWatcher charts;
    Run(kAtaPlot);
    ASSERT_EQ(charts.shown.size(), 1u);
    EXPECT_EQ(charts.shown[0].series,
              (std::vector<std::string>{"set1/line 1", "set1/LINE02", "set1/LINE03"}));
}

// The legend moved through the chart dialog's legend menu is where the next plot opens it.
TEST_F(PlotCommandsTest, LegendPositionCarriesToTheNextPlot) {
    Select(frame_->setLines[1]);
    {
        ChartWatcher charts([](CChartDlg& dialog) {
            for (QAction* action : dialog.findChildren<QAction*>())
                if (action->text() == QStringLiteral("&Left")) action->trigger();
        });
        Run(kAtaPlotTree);
        ASSERT_EQ(charts.shown.size(), 1u);
        EXPECT_NE(charts.shown[0].legend, 4);
    }
    EXPECT_EQ(frame_->app->ChartLegendStatus(), 4);
    ChartWatcher charts;
    Run(kTracePlot);
    ASSERT_EQ(charts.shown.size(), 1u);
    EXPECT_EQ(charts.shown[0].legend, 4);
}

// The AFS report of two checked lines, three times into one folder: written and the folder opened; then
// the replace question, whose No leaves the first files untouched and opens nothing; then Yes, which
// writes them anew and opens the folder. Opening a folder is seen by the file-type query it starts with
// (a stand-in answers it on PATH and names no program, so nothing is started).
TEST_F(PlotCommandsTest, SecondReportAsksAndNoLeavesTheFirstFiles) {
    const fs::path out = frame_->home / "reports";
    fs::create_directories(out);
    WatchOpening();
    const std::string query = "query filetype " + out.string() + "\n";

    Check(frame_->setLines[1]);
    Check(frame_->setLines[2]);
    const std::vector<fs::path> files{out / "set1" / "LINE02_AFS.csv", out / "set1" / "LINE03_AFS.csv"};
    const auto identities = [&files] {
        std::vector<std::pair<std::string, ino_t>> all;
        for (const fs::path& file : files) all.push_back(Identity(file));
        return all;
    };
    {
        ModalScript script({SaveTo(out)});
        Run(kAfsReportCsv);
        EXPECT_EQ(script.asked, std::vector<std::string>{"<file dialog>"});
        EXPECT_EQ(script.unexpected, 0);
    }
    for (const fs::path& file : files) EXPECT_GT(fs::file_size(file), 0u) << file;
    EXPECT_EQ(Opened(), query);
    const auto first = identities();

    {
        ModalScript script({SaveTo(out), Press(QMessageBox::No)});
        Run(kAfsReportCsv);
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_EQ(
            script.asked[1],
            "The folder already has one or more report files.\n\nDo you want to replace existing files?");
        EXPECT_EQ(script.defaults[1], QMessageBox::No);
        EXPECT_TRUE(script.Finished());
    }
    EXPECT_EQ(identities(), first);
    EXPECT_EQ(Opened(), query);

    {
        ModalScript script({SaveTo(out), Press(QMessageBox::Yes)});
        Run(kAfsReportCsv);
        EXPECT_TRUE(script.Finished());
    }
    const auto again = identities();
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(again[i].first, first[i].first) << files[i];  // the same lines give the same figures
        EXPECT_NE(again[i].second, first[i].second) << files[i];
    }
    EXPECT_EQ(Opened(), query + query);
}

// A report that cannot be written for another reason (a file where the collection's folder should be)
// is reported by the view; nothing asks to replace anything and no folder opens.
TEST_F(PlotCommandsTest, FailedReportIsToldNotAskedAbout) {
    const fs::path out = frame_->home / "reports";
    fs::create_directories(out);
    Orlo::Testing::WriteFileBytes(out / "set1", "in the way");
    WatchOpening();
    Select(frame_->setLines[1]);
    ModalScript script({SaveTo(out), Press(QMessageBox::Ok)});
    Run(kAtaReportCsv);
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_TRUE(script.asked[1].starts_with("Some report files could not be written:")) << script.asked[1];
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(out / "set1"), "in the way");
    EXPECT_EQ(Opened(), "");
}

// The plots read a line from the header its record names, only below the work folder: a stored name
// that leads out of it, is absolute, or names no file (which would give the collection's folder) gives
// no header.
TEST_F(PlotCommandsTest, ALineHeaderIsFoundOnlyBelowTheWorkFolder) {
    CVADRO_ProjectDoc& doc = *frame_->document;
    DB::CInterpDatabase& db = *doc.ProjectPtr().DB();
    const int32_t id = frame_->setLines[1];
    const auto header = doc.LineHeaderPath(DB::CDBGprLine(db, id));
    ASSERT_TRUE(header);
    EXPECT_EQ(*header, (doc.ProjectPtr().WorkDir() / "set1" / "LINE02.HD").lexically_normal());
    for (const std::string stored : {"", ".", "../../e.HD", "/etc/e.HD"}) {
        SCOPED_TRACE(stored);
        db.Exec("UPDATE file SET pathname = '" + stored +
                "' WHERE file_id = (SELECT gpr_file_id FROM gpr_line WHERE gpr_line_id = " +
                std::to_string(id) + ");");
        EXPECT_FALSE(doc.LineHeaderPath(DB::CDBGprLine(db, id)));
    }
}

/// The report folder picker and writer answered from a script: the folders it hands out in turn (none
/// past the end: cancelled), the writes it was asked for, and whether report files are in the way.
class CScriptedReports final : public IPlotController {
public:
    std::deque<fs::path> folders;
    bool targetsExist = false;
    std::vector<fs::path> writtenTo;
    std::vector<bool> replaceAnswers;

    void ShowStatsPlot(CVADRO_ProjectDoc&, bool, bool) override {}
    void ShowTracePlot(CVADRO_ProjectDoc&) override {}
    void ShowCurrentLineTracePlot(CVADRO_ProjectDoc&) override {}
    std::optional<fs::path> ChooseFolder(const std::string&) override {
        if (folders.empty()) return std::nullopt;
        const fs::path folder = folders.front();
        folders.pop_front();
        return folder;
    }
    bool WriteStatsReport(CVADRO_ProjectDoc&, bool, const fs::path& folder,
                          const std::function<bool()>& replace) override {
        writtenTo.push_back(folder);
        if (!targetsExist) return true;
        replaceAnswers.push_back(replace());
        return replaceAnswers.back();
    }
};

// A folder that does not exist is told and the picker comes back until the user picks one that does (or
// cancels); only that one is written to, and the folder opens only when the report was written: not after
// a No to replacing the report files there.
TEST_F(PlotCommandsTest, TheReportFolderIsAskedAgainUntilItExists) {
    const fs::path out = frame_->home / "reports";
    fs::create_directories(out);
    WatchOpening();
    Check(frame_->setLines[1]);
    auto reports = std::make_unique<CScriptedReports>();
    CScriptedReports& script = *reports;
    SCommandWindows windows;
    windows.plots = std::move(reports);
    CPlotCommands commands(*frame_->document, windows);

    script.folders = {frame_->home / "missing", out};
    {
        ModalScript boxes({Press(QMessageBox::Ok)});
        ASSERT_TRUE(commands.OnCommand(kAtaReportCsv));
        EXPECT_EQ(boxes.asked,
                  std::vector<std::string>{"That folder does not exist, please select another folder."});
        EXPECT_TRUE(boxes.Finished());
    }
    EXPECT_EQ(script.writtenTo, std::vector<fs::path>{out});
    EXPECT_EQ(Opened(), "query filetype " + out.string() + "\n");

    // Cancelled after a missing folder: nothing is written.
    script.folders = {frame_->home / "missing"};
    {
        ModalScript boxes({Press(QMessageBox::Ok)});
        ASSERT_TRUE(commands.OnCommand(kAfsReportCsv));
        EXPECT_TRUE(boxes.Finished());
    }
    EXPECT_EQ(script.writtenTo.size(), 1u);

    script.targetsExist = true;
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        script.folders = {out};
        ModalScript boxes({Press(answer)});
        ASSERT_TRUE(commands.OnCommand(kAtaReportCsv));
        EXPECT_TRUE(boxes.Finished()) << answer;
        ASSERT_EQ(boxes.defaults.size(), 1u);
        EXPECT_EQ(boxes.defaults[0], QMessageBox::No);
    }
    EXPECT_EQ(script.replaceAnswers, (std::vector<bool>{false, true}));
    const std::string query = "query filetype " + out.string() + "\n";
    EXPECT_EQ(Opened(), query + query);
}

}  // namespace
}  // namespace Orlo::ProjectManager
