// The line statistics plots: which lines a walk takes, the axes and series they draw, the cancel of a
// plot, and the CSV reports (names, the overwrite rule, failed writes, names that would leave the folder)
// as Python's csv module reads them.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/project_manager/views/plots/line_plots.h"
#include "apps/project_manager/views/plots/xy_plot.h"
#include "processing/analysis/line_stats.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "recipe/i_recipe.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/units/number_text.h"
#include "utils/files/saves/save_seams.h"
#include "utils/gpr/extent.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo {
namespace {

namespace fs = std::filesystem;

/// The calls a plot receives.
class RecordingPlot : public IXYPlot {
public:
    struct Axis {
        double minimum, maximum;
        std::string label, units;
        bool logarithmic;
    };
    void SetTitle(const std::string&) override {}
    bool SetAxis(int code, double minimum, double maximum, const std::string& label, const std::string& units,
                 bool logarithmic) override {
        axes[code] = {minimum, maximum, label, units, logarithmic};
        return true;
    }
    bool AddSeries(const double*, const double* y, int count, const std::string& name, int axesCode,
                   std::optional<int>, std::optional<int>, std::optional<std::uint32_t>) override {
        EXPECT_EQ(axesCode, 0x33);
        series.push_back(name);
        points.push_back(count);
        if (count > 0) firstValues.push_back(y[count / 2]);
        return true;
    }
    std::map<int, Axis> axes;
    std::vector<std::string> series;
    std::vector<int> points;
    std::vector<double> firstValues;
};

/// A messenger whose user cancels once the plot has shown its second line.
class CancelAfterTwo : public Testing::RecordingMessenger {
public:
    void SetLine(unsigned line, const std::string& text) override {
        if (line == 1 && !text.empty() && ++shown == 2) cancel = true;
    }
    int shown = 0;
};

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

/// Every regular file below the folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = ReadBytes(entry.path());
    return files;
}

/// The CSV file as Python's csv module reads it: each row's fields joined with '|', one row a line.
std::vector<std::string> PythonRows(const fs::path& file) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "with open(sys.argv[1], newline='') as f:\n"
                                 "    for row in csv.reader(f): print('|'.join(row))\n"),
                  QString::fromStdString(file.string())});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) return {};
    std::vector<std::string> rows;
    std::istringstream out(python.readAllStandardOutput().toStdString());
    for (std::string row; std::getline(out, row);) rows.push_back(row);
    return rows;
}

class LinePlotsTest : public ::testing::Test {
protected:
    LinePlotsTest() : start_(fs::current_path()) {
        fs::current_path(dir_.path());
        fs::create_directories(dir_ / "set1");
        fs::create_directories(dir_ / "out");
    }
    ~LinePlotsTest() override { fs::current_path(start_); }

    /// A line of the collection "set1", loaded as the document loads lines: by its path in the work folder.
    std::shared_ptr<IGprLineData> Line(const std::string& name, uint32_t seed = 1) {
        Testing::SyntheticLineOptions options;
        options.traces = 24;
        options.samples = 128;
        options.seed = seed;
        Testing::WriteSyntheticLine(fs::path("set1") / name, options);
        return GprLineData::MakeGprLine(nullptr, fs::path("set1") / (name + ".HD"));
    }
    template <class View>
    void Fill(View& view, const std::vector<std::pair<int, std::string>>& lines) {
        uint32_t seed = 1;
        for (const auto& [id, name] : lines) ASSERT_EQ(view.Add(Line(name, seed++), id), id);
    }
    fs::path Out() const { return dir_ / "out"; }

    Testing::ScratchDir dir_{"orlo-line-plots"};
    fs::path start_;
    std::shared_ptr<Testing::RecordingMessenger> messenger_ = std::make_shared<Testing::RecordingMessenger>();
};

// Lines numbered 1, 2 and 4 give two series and two files a plot; the files are CSV as Python reads it,
// with CR LF row ends, the line's name, the two column titles and one row a sample.
TEST_F(LinePlotsTest, GapsEndTheWalkAndFilesReadAsCsv) {
    CAtaPlotView ata(nullptr, messenger_);
    CAasPlotView afs(nullptr, messenger_);
    Fill(ata, {{1, "LINE01"}, {2, "LINE02"}, {4, "LINE04"}});
    Fill(afs, {{1, "LINE01"}, {2, "LINE02"}, {4, "LINE04"}});

    RecordingPlot plot;
    ASSERT_TRUE(ata.Plot(plot));
    EXPECT_EQ(plot.series, (std::vector<std::string>{"set1/LINE01", "set1/LINE02"}));
    EXPECT_EQ(plot.points, (std::vector<int>{128, 128}));

    ASSERT_TRUE(ata.WriteCsv(Out().string(), false));
    ASSERT_TRUE(afs.WriteCsv(Out().string(), false));
    const std::map<std::string, std::string> files = Snapshot(Out());
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"set1/LINE01_AFS.csv", "set1/LINE01_ATA.csv",
                                               "set1/LINE02_AFS.csv", "set1/LINE02_ATA.csv"}));

    struct Case {
        const char* file;
        const char* heading;
    };
    for (const Case& c : {Case{"set1/LINE01_ATA.csv", "Time (ns)|Average Amplitude (mV)"},
                          Case{"set1/LINE02_AFS.csv", "Frequency (MHz)|Average Amplitude (mV)"}}) {
        SCOPED_TRACE(c.file);
        const std::string& bytes = files.at(c.file);
        EXPECT_NE(bytes.find("\r\n"), std::string::npos);
        EXPECT_EQ(bytes.find("\n\n"), std::string::npos);
        const std::vector<std::string> rows = PythonRows(Out() / c.file);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0], "Line|set1/" + fs::path(c.file).stem().string().substr(0, 6));
        EXPECT_EQ(rows[1], c.heading);
        for (std::size_t i = 2; i < rows.size(); ++i) {
            const std::size_t bar = rows[i].find('|');
            ASSERT_NE(bar, std::string::npos) << rows[i];
            std::size_t used = 0;
            Orlo::NumberText::ToDouble(rows[i].substr(bar + 1), &used);
            EXPECT_EQ(used, rows[i].size() - bar - 1) << rows[i];
        }
    }
    EXPECT_EQ(PythonRows(Out() / "set1/LINE01_ATA.csv").size(), 2u + 128u);
}

// With overwrite off and one of five targets present, nothing at all is written; with overwrite on every
// file is, the present one replaced.
TEST_F(LinePlotsTest, OverwriteOffWithOneTargetPresentWritesNothing) {
    CAtaPlotView ata(nullptr, messenger_);
    Fill(ata, {{1, "L1"}, {2, "L2"}, {3, "L3"}, {4, "L4"}, {5, "L5"}});
    fs::create_directories(Out() / "set1");
    std::ofstream(Out() / "set1" / "L4_ATA.csv") << "kept";
    const auto before = Snapshot(Out());

    EXPECT_FALSE(ata.WriteCsv(Out().string(), false));
    EXPECT_TRUE(ata.TargetsExisted());
    EXPECT_EQ(Snapshot(Out()), before);

    EXPECT_TRUE(ata.WriteCsv(Out().string(), true));
    EXPECT_FALSE(ata.TargetsExisted());
    const auto after = Snapshot(Out());
    EXPECT_EQ(after.size(), 5u);
    EXPECT_NE(after.at("set1/L4_ATA.csv"), "kept");
}

// The whole name keeps its dots: A.B and A.C write two files rather than one A.csv twice.
TEST_F(LinePlotsTest, DottedNamesWriteTwoFiles) {
    CAasPlotView afs(nullptr, messenger_);
    Fill(afs, {{1, "A.B"}, {2, "A.C"}});
    ASSERT_TRUE(afs.WriteCsv(Out().string(), false));
    const auto files = Snapshot(Out());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files.count("set1/A.B_AFS.csv"));
    EXPECT_TRUE(files.count("set1/A.C_AFS.csv"));
    EXPECT_EQ(PythonRows(Out() / "set1/A.C_AFS.csv").at(0), "Line|set1/A.C");
}

// The axes: ATA is time against 0.001..100 mV, AFS frequency against 0.001..10 mV, both logarithmic
// whatever the amplitudes; the horizontal range spans every line.
TEST_F(LinePlotsTest, AxesOfTheTwoPlots) {
    CAtaPlotView ata(nullptr, messenger_);
    CAasPlotView afs(nullptr, messenger_);
    Fill(ata, {{1, "LINE01"}});
    Fill(afs, {{1, "LINE01"}, {2, "LINE02"}});
    RecordingPlot a, f;
    ASSERT_TRUE(ata.Plot(a));
    ASSERT_TRUE(afs.Plot(f));
    const RecordingPlot::Axis& at = a.axes.at(0x11);
    EXPECT_EQ(at.label + "|" + at.units, "Time|ns");
    EXPECT_FALSE(at.logarithmic);
    EXPECT_LT(at.minimum, 0);  // time zero lies inside the trace
    EXPECT_TRUE(a.axes.at(0x22).logarithmic);
    EXPECT_DOUBLE_EQ(a.axes.at(0x22).minimum, 0.001);
    EXPECT_DOUBLE_EQ(a.axes.at(0x22).maximum, 100.0);

    const RecordingPlot::Axis& ft = f.axes.at(0x11);
    EXPECT_EQ(ft.label + "|" + ft.units, "Frequency|MHz");
    EXPECT_LT(ft.minimum, ft.maximum);
    const RecordingPlot::Axis& fa = f.axes.at(0x22);
    EXPECT_EQ(fa.label + "|" + fa.units, "Amplitude|mV");
    EXPECT_TRUE(fa.logarithmic);
    EXPECT_DOUBLE_EQ(fa.minimum, 0.001);
    EXPECT_DOUBLE_EQ(fa.maximum, 10.0);
    EXPECT_EQ(f.series.size(), 2u);
}

// A line already dewowed is rectified as it is; a raw line is dewowed first.
TEST_F(LinePlotsTest, OnlyRawLinesAreDewowed) {
    const std::shared_ptr<IGprLineData> raw = Line("RAW");
    const std::shared_ptr<IGprLineData> dewowed = Line("DONE");
    dewowed->IsDewowed(true);
    CAtaPlotView ata(nullptr, messenger_);
    ASSERT_EQ(ata.Add(raw, 1), 1);
    ASSERT_EQ(ata.Add(dewowed, 2), 2);
    RecordingPlot plot;
    ASSERT_TRUE(ata.Plot(plot));
    ASSERT_EQ(plot.firstValues.size(), 2u);

    // What "Rectify" alone gives, and what "Dewow" then "Rectify" gives, at the sample the plot noted.
    const auto expected = [&](bool dewowFirst) {
        const std::shared_ptr<Processing::IRecipe> catalogue = Corvel4::MakeRecipe();
        Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
        const std::shared_ptr<Processing::IRecipe> recipe = Corvel4::MakeRecipe();
        long long parent = 0;
        if (dewowFirst) parent = recipe->AddProcess(catalogue->GetProcess("Dewow"), 0);
        recipe->AddProcess(catalogue->GetProcess("Rectify"), parent);
        std::shared_ptr<IGprLineData> out = GprLineData::MakeGprLine(nullptr);
        EXPECT_GE(recipe->Run(nullptr, *raw, out, CExtent(raw->Extent()), nullptr, nullptr, 0), 1);
        const Corvel4::LineStats stats(out.get());
        return stats.Data(Corvel4::ILineStats::AVERAGE, nullptr, nullptr, nullptr, nullptr)[stats.Size() / 2];
    };
    const double rectified = expected(false), dewowedFirst = expected(true);
    ASSERT_NE(rectified, dewowedFirst);
    EXPECT_DOUBLE_EQ(plot.firstValues[0], dewowedFirst);
    EXPECT_DOUBLE_EQ(plot.firstValues[1], rectified);
}

// A cancel while the second of five lines is shown leaves a plot of two series.
TEST_F(LinePlotsTest, CancelAfterTwoLinesLeavesTwoSeries) {
    auto messenger = std::make_shared<CancelAfterTwo>();
    CAasPlotView afs(nullptr, messenger);
    Fill(afs, {{1, "L1"}, {2, "L2"}, {3, "L3"}, {4, "L4"}, {5, "L5"}});
    RecordingPlot plot;
    EXPECT_TRUE(afs.Plot(plot));
    EXPECT_EQ(plot.series, (std::vector<std::string>{"set1/L1", "set1/L2"}));
    EXPECT_EQ(messenger->progress.back(), (std::pair<std::uint64_t, std::uint64_t>{2, 5}));
}

// The report after a plot of the same lines processes nothing again; a replaced line is processed anew,
// and its new statistics are what is written.
TEST_F(LinePlotsTest, ReportAfterPlotReusesTheStatistics) {
    CAtaPlotView ata(nullptr, messenger_);
    Fill(ata, {{1, "L1"}, {2, "L2"}});
    RecordingPlot plot;
    ASSERT_TRUE(ata.Plot(plot));
    EXPECT_EQ(ata.Runs(), 2);
    ASSERT_TRUE(ata.WriteCsv(Out().string(), false));
    EXPECT_EQ(ata.Runs(), 2);
    const std::string first = ReadBytes(Out() / "set1" / "L1_ATA.csv");

    ASSERT_TRUE(ata.Update(Line("L1", 99), 1));
    ASSERT_TRUE(ata.WriteCsv(Out().string(), true));
    EXPECT_EQ(ata.Runs(), 3);
    EXPECT_NE(ReadBytes(Out() / "set1" / "L1_ATA.csv"), first);
}

// A file that cannot be written is reported (false, its path among the failures, an error shown) and
// does not stop the others; a name that would lead out of the folder writes nothing outside it.
TEST_F(LinePlotsTest, FailedWritesAndEscapingNamesAreReported) {
    CAtaPlotView ata(nullptr, messenger_);
    Fill(ata, {{1, "L1"}, {2, "L2"}, {3, "L3"}});
    fs::create_directories(Out() / "set1" / "L2_ATA.csv");  // a folder where the file should go
    (*ata.Fetch(3))->Filename("../../x/L3.HD");
    const auto outside = Snapshot(dir_.path());

    EXPECT_FALSE(ata.WriteCsv(Out().string(), true));
    EXPECT_FALSE(ata.TargetsExisted());
    ASSERT_EQ(ata.Failures().size(), 2u);
    EXPECT_NE(ata.Failures()[0].find("../"), std::string::npos);
    EXPECT_NE(ata.Failures()[1].find("L2_ATA.csv"), std::string::npos);
    ASSERT_EQ(messenger_->messages.size(), 1u);
    EXPECT_NE(messenger_->messages[0].find("L2_ATA.csv"), std::string::npos);

    auto now = Snapshot(dir_.path());
    EXPECT_EQ(now.erase("out/set1/L1_ATA.csv"), 1u);
    EXPECT_EQ(now, outside);
    EXPECT_FALSE(fs::exists(dir_.path().parent_path() / "x"));
}

// A line's file holds exactly its statistics: the name, the titles, then every time and average in the
// "%g" form (six significant digits, exponents where that form takes them), CR LF row ends.
TEST_F(LinePlotsTest, FileHoldsEveryValueInSixSignificantDigits) {
    const std::shared_ptr<IGprLineData> line = Line("L1");
    line->IsDewowed(true);
    CAtaPlotView ata(nullptr, messenger_);
    ASSERT_EQ(ata.Add(line, 1), 1);
    ASSERT_TRUE(ata.WriteCsv(Out().string(), false));

    const std::shared_ptr<Processing::IRecipe> catalogue = Corvel4::MakeRecipe();
    Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    const std::shared_ptr<Processing::IRecipe> recipe = Corvel4::MakeRecipe();
    recipe->AddProcess(catalogue->GetProcess("Rectify"), 0);
    std::shared_ptr<IGprLineData> out = GprLineData::MakeGprLine(nullptr);
    ASSERT_GE(recipe->Run(nullptr, *line, out, CExtent(line->Extent()), nullptr, nullptr, 0), 1);
    const Corvel4::LineStats stats(out.get());
    const double* x = stats.Data(Corvel4::ILineStats::TIME, nullptr, nullptr, nullptr, nullptr);
    const double* y = stats.Data(Corvel4::ILineStats::AVERAGE, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(x && y);
    std::string expected = "Line,set1/L1\r\nTime (ns),Average Amplitude (mV)\r\n";
    // The expected rows in the file's notation, whatever the locale the test runs in.
    for (unsigned i = 0; i < stats.Size(); ++i)
        expected += NumberText::General6(x[i]) + "," + NumberText::General6(y[i]) + "\r\n";
    EXPECT_EQ(ReadBytes(Out() / "set1" / "L1_ATA.csv"), expected);
}

// The files of one report go in place together: when putting one of them in place fails, every file of
// the report keeps its old bytes, and each is reported.
TEST_F(LinePlotsTest, FailedPlacementLeavesTheWholeOldReport) {
    CAtaPlotView ata(nullptr, messenger_);
    Fill(ata, {{1, "L1"}, {2, "L2"}, {3, "L3"}});
    ASSERT_TRUE(ata.WriteCsv(Out().string(), false));
    const auto before = Snapshot(Out());
    ASSERT_TRUE(ata.Update(Line("L3", 99), 3));

    {
        CScopedSaveFaults fault(1, ENOSPC);
        EXPECT_FALSE(ata.WriteCsv(Out().string(), true));
    }
    EXPECT_EQ(ata.Failures().size(), 3u);
    EXPECT_EQ(Snapshot(Out()), before);

    ASSERT_TRUE(ata.WriteCsv(Out().string(), true));
    EXPECT_NE(Snapshot(Out()).at("set1/L3_ATA.csv"), before.at("set1/L3_ATA.csv"));
}

}  // namespace
}  // namespace Orlo
