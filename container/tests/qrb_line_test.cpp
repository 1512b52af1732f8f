/*
 * Checks a single line: how it groups its files by type, reads its acquisition parameters, derives
 * two waypoints, deletes its files and finds those that share a stem. The first test works on
 * names alone, while the others read, list or delete real files. The fixture makes a fresh scratch
 * folder the current one, so relative names such as "lines1/L.HD" resolve inside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <vector>

#include "container/qrb_line.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/wpt.h"

namespace fs = std::filesystem;
using Orlo::QRBLine;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {
class QrbLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        before_ = fs::current_path();
        fs::current_path(scratch_.path());
    }
    // Runs before the members are destroyed, so the process has left the scratch folder by the
    // time scratch_ goes.
    void TearDown() override { fs::current_path(before_); }
    fs::path before_;
    ScratchDir scratch_{"qrb-line"};
};
}  // namespace

TEST_F(QrbLineTest, ItemsByTypeAndStatus) {
    const std::vector<std::string> files = {"LINE01.HD", "LINE01.DT1", "LINE01.GPS", "LINE01.raw",
                                            "LINE01.gps"};
    // The name comes from the last part of the folder path.
    const QRBLine line("lines1/LINE01", files);
    EXPECT_EQ(line.Name(), "LINE01");
    EXPECT_TRUE(line.has_gps());
    EXPECT_FALSE(line.has_topo());
    EXPECT_FALSE(line.has_wpt());
    EXPECT_FALSE(line.has_xyz());
    EXPECT_TRUE(line.has_item(Orlo::POS_GPS));
    EXPECT_FALSE(line.has_item(Orlo::POS_TOPO));
    // Each kind has a fixed place, with a dash where it is absent. GPS sets the fourth place, and
    // below .top sets the first and .xyz the fifth.
    EXPECT_EQ(line.twig_str(), "---g-");
    EXPECT_EQ(line.hd_path(), "LINE01.HD");
    // Two files are of type GPS, and the one given first is returned.
    EXPECT_EQ(line.first_item_of_type("GPS")->FileLocation(), "LINE01.GPS");
    const auto [first, last] = line.find_items_of_type("GPS");
    EXPECT_EQ(std::distance(first, last), 2);
    EXPECT_EQ(line.first_item_of_type("unknown")->FileLocation(), "LINE01.raw");
    EXPECT_EQ(line.first_item_of_type("PDF"), nullptr);
    std::vector<std::string> order;
    for (const auto& [type, item] : line) order.push_back(type);
    // Iteration is sorted by type in byte order, so the lower-case "unknown" comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"DT", "GPS", "GPS", "HD", "unknown"}));

    // Here the name is given, and it wins over the folder's "L2".
    QRBLine topo("Named", "lines1/L2", std::list<std::string>{"L2.top", "L2.HD"});
    EXPECT_EQ(topo.Name(), "Named");
    topo.AddItem("L2.xyz", "positions");
    EXPECT_EQ(topo.first_item_of_type("XYZ")->Name(), "positions");
    EXPECT_EQ(topo.twig_str(), "t---z");
    EXPECT_TRUE(QRBLine().hd_path().empty());
}

TEST_F(QrbLineTest, AcquisitionParamsAreFreshRecords) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 101;
    const auto a_files = Orlo::Testing::WriteSyntheticLine(scratch_ / "A", o);
    o.traces = 7;
    const auto b_files = Orlo::Testing::WriteSyntheticLine(scratch_ / "B", o);
    const QRBLine a("A.HD"), b(b_files.hd.string());
    const auto ra = a.AcquisitionParams(scratch_.path().string());
    const auto rb = b.AcquisitionParams("/elsewhere");  // absolute location: the folder is not used
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->NumTraces, 101u);
    EXPECT_EQ(rb->NumTraces, 7u);
    // Each call must yield a record of its own. With a shared one, reading B would turn A's 101
    // traces into 7.
    EXPECT_NE(ra.get(), rb.get());
    EXPECT_FALSE(QRBLine("missing.HD").AcquisitionParams("."));
}

// The end waypoint lies at the last trace: n - 1 steps after the start.
TEST_F(QrbLineTest, DeducedWaypointsFollowTheNameAxis) {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 101;
    o.startPosition = 2;
    o.stepSize = 0.05;
    // A capital Y before the number puts the line along Y, while the small y after it in "L12y"
    // leaves the line along X.
    for (const char* name : {"LineY12", "L12y"}) {
        SCOPED_TRACE(name);
        Orlo::Testing::WriteSyntheticLine(scratch_ / name, o);
        std::list<Orlo::Wpt> points;
        ASSERT_TRUE(QRBLine(std::string(name) + ".HD").DeduceWaypoints(points));
        ASSERT_EQ(points.size(), 2u);
        const bool along_y = std::string(name) == "LineY12";
        const auto along = [&](const Orlo::Wpt& w) {
            return along_y ? w.Y(Orlo::UNIT_TYPE::METER) : w.X(Orlo::UNIT_TYPE::METER);
        };
        EXPECT_EQ(points.front().Trace(), 1);
        EXPECT_EQ(points.back().Trace(), 101);
        EXPECT_NEAR(along(points.front()), 2.0, 1e-6);
        // 101 traces make 100 steps, so the end is 2 + 100 * 0.05 = 7.0. Counting 101 steps would
        // give 7.05, far outside the tolerance.
        EXPECT_NEAR(along(points.back()), 7.0, 1e-5);
    }
    std::list<Orlo::Wpt> none;
    EXPECT_FALSE(QRBLine("nothing.HD").DeduceWaypoints(none));
    EXPECT_TRUE(none.empty());
}

// Every file is checked before the first one goes: a line with a missing file keeps all its files.
TEST_F(QrbLineTest, DeleteChecksTheWholeLineFirst) {
    fs::create_directories("lines1");
    WriteFileBytes("lines1/L.HD", "h");
    WriteFileBytes("lines1/L.DT1", "d");
    const fs::path absolute = scratch_ / "lines1" / "L.GPS";
    WriteFileBytes(absolute, "g");

    // The missing file stands last, so the two before it have already passed the check when the
    // error comes. Deleting while checking would have lost them.
    QRBLine broken("lines1/L", std::vector<std::string>{"L.HD", "L.DT1", "L.top"});
    try {
        broken.DeleteLineData("lines1");
        FAIL() << "a missing file must throw";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(e.Severity(), 5);
        EXPECT_STREQ(e.Source(), "qrb_line");
        EXPECT_STREQ(e.what(), "File \"lines1/L.top\" does not exist in the project.");
    }
    EXPECT_TRUE(fs::exists("lines1/L.HD"));
    EXPECT_TRUE(fs::exists("lines1/L.DT1"));

    // This file lies beside the scratch folder, where "../../" leads from lines1. It really
    // exists, so the refusal below cannot be due to a missing file.
    const fs::path outside =
        scratch_.path().parent_path() / (scratch_.path().filename().string() + "-outside");
    WriteFileBytes(outside, "keep");
    QRBLine escaping("lines1/L", std::vector<std::string>{"L.HD", "../../" + outside.filename().string()});
    EXPECT_THROW(escaping.DeleteLineData("lines1"), Orlo::CError);
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists("lines1/L.HD"));
    // Outside the scratch folder, so it has to be removed by hand.
    fs::remove(outside);

    // Names are found whatever their letter case.
    QRBLine line("lines1/L", std::vector<std::string>{"l.hd", "L.DT1", absolute.string()});
    // The result is the number of files removed: "l.hd" matched L.HD, and the absolute path was
    // accepted because it lies inside "lines1".
    EXPECT_EQ(line.DeleteLineData("lines1"), 3);
    EXPECT_TRUE(fs::is_empty("lines1"));

    // A file that cannot be removed (here a folder with something in it) is the container's error.
    fs::create_directories("lines1/L.top/inside");
    // "L.top" exists and so passes the first check. The failure comes at the removal itself and
    // must carry the same code and source.
    QRBLine stuck("lines1/L", std::vector<std::string>{"L.top"});
    try {
        stuck.DeleteLineData("lines1");
        FAIL() << "a failed removal must throw";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_STREQ(e.Source(), "qrb_line");
    }
    EXPECT_TRUE(fs::is_directory("lines1/L.top/inside"));
}

TEST_F(QrbLineTest, LineFilesShareTheStem) {
    fs::create_directories("set/LINE01");
    for (const char* f :
         {"set/LINE01.HD", "set/line01.dt1", "set/LINE01.GPS", "set/LINE02.HD", "set/LINE01/a.png"}) {
        WriteFileBytes(f, "x");
    }
    std::list<fs::path> files;
    QRBLine::GetLineFiles("set/LINE01.HD", files);
    std::set<std::string> names;
    // Gathered in a set, so the checks do not depend on the order in which the folder is listed.
    for (const auto& f : files) names.insert(f.generic_string());
    EXPECT_TRUE(names.count("set/LINE01.HD"));
    // The stem is compared without regard to letter case.
    EXPECT_TRUE(names.count("set/line01.dt1"));
    EXPECT_TRUE(names.count("set/LINE01.GPS"));
    EXPECT_FALSE(names.count("set/LINE02.HD"));
}
