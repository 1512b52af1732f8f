// Merging lines: two lines of the fixture's lineset with time zeros 10 and 14 merged through the command
// and its dialog, the new pair read back by a Python struct reader and its observations by sqlite3; what
// a cancel, a failed allocation and the refused cases leave behind.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/merge_dlg.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/items/line_merger.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/panes/project_tree_view.h"
#include "apps/project_manager/panes/view_tree.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::FixtureProject;
using Orlo::Testing::RunCommand;

/// Every file below `root` with its size, relative to it.
std::set<std::string> Listing(const fs::path& root) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            names.insert(fs::relative(entry.path(), root).generic_string() + " " +
                         std::to_string(entry.file_size()));
    return names;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Sets a fixture line's time zero (1-based sample) and, when given, its frequency.
void SetHeader(FixtureProject& fixture, const char* line, double timeZero, double frequency = 0) {
    GprParam header;
    const std::string path = (fixture.WorkFolder() / "set1" / line).string() + ".HD";
    ASSERT_EQ(0, header.Load(path));
    header.GetGprParam()->TimeZeroPt = timeZero;
    if (frequency > 0) header.GetGprParam()->Freq_MHz = frequency;
    ASSERT_EQ(0, header.Save(path));
}

class MergeTest : public UiTesting::ProjectFrameTest {
protected:
    /// The fixture with LINE02 at time zero 10 and LINE03 at 14 (LINE03 at 300 MHz with `otherFrequency`).
    void Start(bool otherFrequency = false, const std::function<void(FixtureProject&)>& prepare = {}) {
        ASSERT_NO_FATAL_FAILURE(OpenFrame([otherFrequency, &prepare](FixtureProject& fixture) {
            SetHeader(fixture, "LINE02", 10);
            SetHeader(fixture, "LINE03", 14, otherFrequency ? 300 : 0);
            if (prepare) prepare(fixture);
        }));
        explorer_ = frame_->DockedPane<CProjectTreeView>(CMainFrame::kProjectExplorer);
        ASSERT_NE(explorer_, nullptr);
        work_ = doc().ProjectPtr().WorkDir();
    }
    CVADRO_ProjectDoc& doc() { return *frame_->document; }
    void Check(int lineId) { ASSERT_TRUE(frame_->CheckTreeItem(lineId, true)) << lineId; }
    /// Runs "Merge Lines" as its menu entry does; the merge dialog gets `name` and OK, every box OK. The
    /// texts of the boxes shown.
    std::vector<std::string> Merge(const QString& name) {
        std::vector<std::string> asked;
        const CScopedModalAnswer answer([&](QDialog& dialog) {
            if (auto* merge = dynamic_cast<CMergeDlg*>(&dialog)) {
                merge->OutputName()->setText(name);
                merge->accept();
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                asked.push_back(box->text().toStdString());
                box->button(QMessageBox::Ok)->click();
            }
        });
        auto& commands = frame_->app->Commands();
        commands.UpdateAll();
        QAction* action = commands.Find(kMergeLines);
        EXPECT_TRUE(action && action->isEnabled());
        if (action) action->trigger();
        return asked;
    }
    /// The line of set1 named `name`, or none.
    std::shared_ptr<DB::CDBGprLine> LineNamed(const std::string& name) {
        const auto collection = doc().ProjectPtr().Collection(frame_->lineSet);
        for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it)
            if (it->second->Name() == name) return it->second;
        return nullptr;
    }
    std::string Sql(const std::string& query) {
        return RunCommand("sqlite3 '" + (work_ / "interp.sdb").string() + "' \"" + query + "\"");
    }

    CProjectTreeView* explorer_ = nullptr;
    fs::path work_;
};

// LINE02 (time zero 10) and LINE03 (14) become one line of 80 traces whose time zero is index 13: LINE02's
// samples moved down 4, trace numbers counted on and positions continued by one step (read by Python's
// struct), the folders named in the header's comment, and the observations of both carried over: LINE03's
// 40 traces further on, LINE02's 4 samples further down.
TEST_F(MergeTest, MergedLineAlignsTimeZerosContinuesTracesAndCarriesObservations) {
    Start();
    const int line02 = frame_->setLines[1], line03 = frame_->setLines[2];
    Check(line02);
    Check(line03);
    EXPECT_TRUE(Merge(QStringLiteral("Merged")).empty());

    const auto merged = LineNamed("Merged");
    ASSERT_NE(merged, nullptr);
    const fs::path header = work_ / merged->GprFileLocation();
    GprParam read;
    ASSERT_EQ(0, read.Load(header.string()));
    constexpr uint32_t n = FixtureProject::kSetTraces, samples = FixtureProject::kSamples;
    EXPECT_EQ(2 * n, read.GetGprParam()->NumTraces);
    EXPECT_EQ(samples + 4, read.GetGprParam()->PtsPerTrace);
    EXPECT_EQ(13, read.GetGprParam()->TimeZeroPt - 1);
    EXPECT_NE(std::string::npos, Bytes(header).find("MERGED FROM FOLLOWING LINES:"));
    EXPECT_NE(std::string::npos, Bytes(header).find("set1"));

    // Count, numbering and the largest departure of a position from the one before plus one step.
    const fs::path traces = fs::path(header).replace_extension(".DT1");
    EXPECT_EQ(std::to_string(2 * n) + " True True\n",
              RunCommand("/usr/bin/python3 -c 'import struct,sys\n"
                         "d=open(sys.argv[1],\"rb\").read(); r=128+2*int(sys.argv[2]); n=len(d)//r\n"
                         "h=[struct.unpack_from(\"<ff\",d,i*r) for i in range(n)]\n"
                         "print(n, all(h[i][0]==i+1 for i in range(n)), "
                         "max(abs(h[i+1][1]-h[i][1]-float(sys.argv[3])) for i in range(n-1))<1e-4)' '" +
                         traces.string() + "' " + std::to_string(samples + 4) + " " +
                         Orlo::NumberText::Shortest(FixtureProject::kStep)));

    // LINE02's first trace: four zero samples above its own.
    const std::string source = Bytes(work_ / "set1" / "LINE02.DT1"), out = Bytes(traces);
    ASSERT_GE(out.size(), 128 + 2 * (samples + 4));
    EXPECT_EQ(std::string(8, '\0'), out.substr(128, 8));
    EXPECT_EQ(source.substr(128, 2 * samples), out.substr(128 + 8, 2 * samples));

    // Observations: (title, trace, sample) of each copy against its source's, moved.
    const std::string id = std::to_string(merged->Id());
    const std::string copied =
        Sql("SELECT title, trace_num, sample_num FROM observation WHERE gpr_line_id = " + id +
            " ORDER BY title, trace_num;");
    const std::string expected = Sql(
        "SELECT title, trace_num + (gpr_line_id = " + std::to_string(line03) + ") * " + std::to_string(n) +
        ", sample_num + (gpr_line_id = " + std::to_string(line02) +
        ") * 4 FROM observation WHERE gpr_line_id IN (" + std::to_string(line02) + ", " +
        std::to_string(line03) + ") AND interpretation_id IN (SELECT interpretation_id FROM observation " +
        "WHERE gpr_line_id = " + id + ") ORDER BY title, 2;");
    EXPECT_FALSE(copied.empty());
    EXPECT_EQ(expected, copied);
}

// Lines whose traces are numbered from 5: the merged line keeps the first line's numbers and counts on
// from its last one through the second line.
TEST_F(MergeTest, TraceNumbersContinueFromTheFirstLinesOwn) {
    constexpr uint32_t n = FixtureProject::kSetTraces, samples = FixtureProject::kSamples;
    Start(false, [](FixtureProject& fixture) {
        for (const char* line : {"LINE02", "LINE03"}) {
            const fs::path file = fixture.WorkFolder() / "set1" / (std::string(line) + ".DT1");
            std::string bytes = Bytes(file);
            const std::size_t record = 128 + 2 * std::size_t(samples);
            for (std::size_t i = 0; (i + 1) * record <= bytes.size(); ++i) {
                const float number = float(5 + i);
                std::memcpy(bytes.data() + i * record, &number, sizeof number);
            }
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
    });
    Check(frame_->setLines[1]);
    Check(frame_->setLines[2]);
    EXPECT_TRUE(Merge(QStringLiteral("Merged")).empty());
    const auto merged = LineNamed("Merged");
    ASSERT_NE(merged, nullptr);
    const fs::path traces = fs::path(work_ / merged->GprFileLocation()).replace_extension(".DT1");
    const std::string out = Bytes(traces);
    const std::size_t record = 128 + 2 * std::size_t(samples + 4);
    ASSERT_EQ(out.size(), 2 * n * record);
    for (std::size_t i = 0; i < 2 * n; ++i) {
        float number = 0;
        std::memcpy(&number, out.data() + i * record, sizeof number);
        ASSERT_EQ(number, float(5 + i)) << "trace " << i;
    }
}

// A cancel after the first line and a failed allocation of the merge's buffer leave the work folder and
// the project as they were; the failed allocation says so.
TEST_F(MergeTest, CancelAndFailedAllocationWriteNothing) {
    struct SCase {
        const char* name;
        CLineMerger::MergeHook hook;
        std::vector<std::string> asked;
    };
    const SCase cases[] = {
        {"cancel",
         [this](int line) {
             if (line == 0) {
                 const auto messenger = frame_->app->Messenger();
                 qobject_cast<QProgressDialog*>(messenger->ProgressWidget())->cancel();
             }
             return false;
         },
         {}},
        {"allocation",
         [](int line) { return line < 0; },
         {"Failed to merge line [LINE02]. Error: Out of memory."}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        Check(frame_->setLines[1]);
        Check(frame_->setLines[2]);
        const std::set<std::string> before = Listing(work_);
        int allocations = 0;
        {
            // Counts the buffers the merge makes: those it asks for and is not refused.
            const CLineMerger::CScopedMergeHook hook([&](int line) {
                const bool refused = c.hook(line);
                if (line < 0 && !refused) ++allocations;
                return refused;
            });
            EXPECT_EQ(c.asked, Merge(QStringLiteral("Merged")));
        }
        EXPECT_EQ(before, Listing(work_));
        EXPECT_EQ(nullptr, LineNamed("Merged"));
        EXPECT_FALSE(doc().IsModified());
        EXPECT_EQ(allocations, c.hook(-1) ? 0 : 1);
    }
}

// The merge takes the lines as the project holds them when it runs: a line deleted after the selection
// was read is left out, so the merge is refused for too few lines instead of reading the gone line's files.
TEST_F(MergeTest, ALineDeletedSinceTheSelectionWasReadIsLeftOut) {
    Start();
    Check(frame_->setLines[1]);
    Check(frame_->setLines[2]);
    const SLineSelection selection = doc().Selection({});
    ASSERT_EQ(2u, doc().LinesOf(selection).size());
    doc().ProjectPtr().DeleteLine("set1", "LINE03");
    const CLineMerger merger(doc(), doc().LinesOf(selection));
    EXPECT_EQ("More than one line must be checked to run Merge", merger.Refusal().toStdString());
    QStringList names;
    merger.LineNames(names);
    EXPECT_EQ(QStringList{QStringLiteral("set1/LINE02")}, names);
}

// What is refused before anything is written: one checked line, differing acquisition settings, and an
// output name that is no plain file name.
TEST_F(MergeTest, RefusedMergesWriteNothing) {
    struct SCase {
        const char* name;
        bool otherFrequency;
        int lines;
        const char* output;
        const char* message;
    };
    const SCase cases[] = {
        {"one line", false, 1, "Merged", "More than one line must be checked to run Merge"},
        {"settings", true, 2, "Merged", "The checked lines cannot be merged due to differing acquisition"},
        {"climbs out", false, 2, "../x", "\"../x\" cannot be the name of the merged line"},
        {"a folder", false, 2, "set1/x", "\"set1/x\" cannot be the name of the merged line"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.otherFrequency);
        for (int i = 0; i < c.lines; ++i) Check(frame_->setLines[std::size_t(1 + i)]);
        const std::set<std::string> before = Listing(work_);
        const std::set<std::string> above = Listing(work_.parent_path());
        const std::vector<std::string> asked = Merge(QString::fromUtf8(c.output));
        ASSERT_EQ(1U, asked.size());
        EXPECT_EQ(0U, asked[0].find(c.message)) << asked[0];
        EXPECT_EQ(before, Listing(work_));
        EXPECT_EQ(above, Listing(work_.parent_path()));
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
