// The bridge-deck report data on the fixture project: the points of an interpretation, their CSV file and
// what an error in the middle leaves behind. The arithmetic on the points is tested in the core's tests.

#include <gtest/gtest.h>

#include <QMessageBox>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "apps/project_manager/document/commands/report_point_commands.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/report.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/test_paths.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;

/// Every file below `folder`, relative to it.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).string());
    return names;
}

/// The program on the fixture project with every line of it selected for the report, and `xdg-open`
/// replaced by a script that does nothing.
class BridgeDeckPointsTest : public UiTesting::ProjectFrameTest {
protected:
    void Start(const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {}) {
        ASSERT_NO_FATAL_FAILURE(OpenFrame(prepare));
        doc_ = frame_->document;
        Orlo::Testing::WriteFileBytes(bin_ / "xdg-open", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
        DB::CInterpDatabase& db = *doc_->ProjectPtr().DB();
        lines_.clear();
        for (const int32_t id : frame_->setLines) lines_.push_back(std::make_shared<DB::CDBGprLine>(db, id));
        for (const int32_t id : frame_->gridLines) lines_.push_back(std::make_shared<DB::CDBGprLine>(db, id));
        work_ = fs::current_path();
    }
    struct SCollected {
        bool result = false;
        CDocReports::ReportPointList points;
        double minDepth = 0, maxDepth = 0, avgDepth = 0, minSpacing = 0, maxSpacing = 0, avgSpacing = 0;
    };
    SCollected Collect(int type, double velocity) {
        SCollected c;
        c.result = doc_->Reports().CollectBridgeDeckPoints(
            lines_, &c.minDepth, &c.maxDepth, c.points, &c.avgDepth, &c.minSpacing, &c.maxSpacing,
            &c.avgSpacing, type, doc_->Reports().FindInterpretation("_Test"), velocity);
        return c;
    }

    CVADRO_ProjectDoc* doc_ = nullptr;
    /// The lines the report covers.
    LineRecords lines_;
    fs::path work_;
    Orlo::Testing::ScratchDir binDir_{"bridge-deck-bin"};
    fs::path bin_ = binDir_.path();
    Orlo::Testing::ScratchDir out_{"bridge-deck-csv"};
};

// Only a user interpretation of exactly that name is found.
TEST_F(BridgeDeckPointsTest, FindInterpretationMatchesUserInterpretationsByExactName) {
    Start();
    const auto found = doc_->Reports().FindInterpretation("_Test");
    ASSERT_NE(nullptr, found);
    EXPECT_STREQ("_Test", found->Get().name.get());
    EXPECT_EQ(nullptr, doc_->Reports().FindInterpretation("_TEST"));
    EXPECT_EQ(nullptr, doc_->Reports().FindInterpretation("_Tes"));
    EXPECT_EQ(nullptr, doc_->Reports().FindInterpretation(nullptr));
    // The project's own interpretations (fiducials, anchors) are not the user's.
    DB::CInterpDatabase& db = *doc_->ProjectPtr().DB();
    const auto stmt = DB::CInterpretation::FindByParentId(db, 0);
    int system = 0;
    for (bool row = db.Status() == DB::DB_ROW; row; row = db.Step(stmt) == DB::DB_ROW) {
        const DB::CInterpretation record(db, stmt);
        if (record.UserEdit() || !record.Get().name) continue;
        ++system;
        const auto same = doc_->Reports().FindInterpretation(record.Get().name.get());
        EXPECT_TRUE(!same || same->UserEdit()) << record.Get().name.get();
    }
    EXPECT_GT(system, 0);
}

// The report recipe runs over each line with the interpretation; its points come back with their
// statistics and no processed copy stays behind.
TEST_F(BridgeDeckPointsTest, PointsOfTheSelectedLinesLeaveNoProcessedCopy) {
    Start();
    const std::set<std::string> before = Listing(work_);
    for (const double velocity : {0.0, 0.1}) {
        SCOPED_TRACE(velocity);
        const SCollected c = Collect(0, velocity);
        ASSERT_TRUE(c.result);
        EXPECT_GE(c.points.size(), 4u);
        EXPECT_LE(c.minDepth, c.avgDepth);
        EXPECT_LE(c.avgDepth, c.maxDepth);
        EXPECT_GT(c.minDepth, 0);
        EXPECT_EQ(before, Listing(work_));
    }
    // Amplitude type 1: the largest amplitude first, at 0 dB (fewer than ten points).
    const SCollected db = Collect(1, 0.1);
    ASSERT_TRUE(db.result);
    EXPECT_EQ(0.0, db.points.front()->amplitude);
    for (const auto& p : db.points) EXPECT_GE(p->amplitude, 0.0);
}

// The CSV file: named after the interpretation, the header and one row per point, "N/A" four times
// without a zone, as the golden file holds it; Python's csv reads it.
TEST_F(BridgeDeckPointsTest, CsvReportEqualsTheGoldenFile) {
    Start();
    const Orlo::Testing::ScopedEnv path("PATH", bin_.string() + ":" + std::getenv("PATH"));
    {
        Testing::ModalScript script({Testing::SaveTo(out_.path())});
        EXPECT_TRUE(WriteInterpretationReport(*doc_, lines_, "_Test", 0, 0.1));
        EXPECT_EQ(0, script.unexpected);
    }
    const fs::path csv = out_ / "_Test.csv";
    ASSERT_TRUE(fs::exists(csv));
    const std::string text = Orlo::Testing::ReadFileBytes(csv);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(Orlo::Testing::TestData() / "bridge_deck_points.csv"), text);
    EXPECT_NE(std::string::npos, text.find(R"("N/A","N/A","N/A","N/A",)"));
    EXPECT_EQ("ok\n",
              Orlo::Testing::RunCommand("/usr/bin/python3 -c 'import csv,sys\nrows=list(csv.reader(open("
                                        "sys.argv[1], newline=str())))\nprint(\"ok\" if len(rows) > 4 and "
                                        "all(len(r) == 8 for r in rows) else rows)' '" +
                                        csv.string() + "'"));

    // The same name in capitals is the same report: asked, and No leaves it alone.
    fs::rename(csv, out_ / "_TEST.CSV");
    {
        Testing::ModalScript script({Testing::SaveTo(out_.path()), Testing::Press(QMessageBox::No)});
        EXPECT_FALSE(WriteInterpretationReport(*doc_, lines_, "_Test", 0, 0.1));
        EXPECT_EQ(0, script.unexpected);
        ASSERT_EQ(2u, script.asked.size());
        EXPECT_EQ("Report file exist in the target folder - report here anyway?", script.asked[1]);
    }
    EXPECT_EQ((std::set<std::string>{"_TEST.CSV"}), Listing(out_.path()));
}

// A line whose data cannot be read stops the collection with its error: no result, no CSV file and no
// processed copy left.
TEST_F(BridgeDeckPointsTest, ErrorMidWayGivesNoReportAndLeavesNoProcessedCopy) {
    Start([](Orlo::Testing::FixtureProject& fixture) {
        fs::remove(fixture.WorkFolder() / "set1" / "LINE02.DT1");
    });
    const std::set<std::string> before = Listing(work_);
    const Orlo::Testing::ScopedEnv path("PATH", bin_.string() + ":" + std::getenv("PATH"));
    Testing::ModalScript script({Testing::SaveTo(out_.path()), Testing::Press(QMessageBox::Ok)});
    EXPECT_FALSE(WriteInterpretationReport(*doc_, lines_, "_Test", 0, 0.1));
    EXPECT_EQ(0, script.unexpected);
    EXPECT_EQ(2u, script.asked.size());
    EXPECT_TRUE(Listing(out_.path()).empty());
    EXPECT_EQ(before, Listing(work_));
}

// The velocity reaches the report recipe's migration with a decimal point under a user's decimal-comma
// locale: the points are those of the "C" locale, and differ from those at another velocity, so the value
// was taken rather than refused. Each line's own velocity (the fixture's grid lines have none: 0.1) too.
TEST_F(BridgeDeckPointsTest, TheMigrationVelocityIsTheSameUnderADecimalCommaLocale) {
    Start([](Orlo::Testing::FixtureProject& fixture) {
        for (const char* line : {"line 1", "LINE02", "LINE03"})
            Orlo::Testing::WriteFileBytes(fixture.WorkFolder() / "set1" / (std::string(line) + ".ini"),
                                          "[Velocity]\r\nCurrent_Velocity=0.06 m/ns\r\n");
    });
    using Point = std::vector<double>;
    const auto collect = [&](double velocity) {
        const SCollected c = Collect(0, velocity);
        EXPECT_TRUE(c.result);
        std::vector<Point> points;
        for (const auto& p : c.points) points.push_back({p->position, p->x, p->y, p->depth, p->amplitude});
        return points;
    };
    // 0 takes each line's own velocity, read from its settings.
    const std::vector<Point> perLine = collect(0.0), fixed = collect(0.06), other = collect(0.13);
    ASSERT_FALSE(perLine.empty());
    ASSERT_NE(fixed, other) << "the velocity must change the points for this test to mean anything";
    Orlo::Testing::GlobalLocale user(Orlo::Testing::kDecimalCommaLocale);
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    EXPECT_EQ(collect(0.0), perLine);
    EXPECT_EQ(collect(0.06), fixed);
    EXPECT_EQ(collect(0.13), other);
}

// The velocity group's text: the range of the selected lines' velocities and their average, in the
// display unit per nanosecond.
TEST_F(BridgeDeckPointsTest, VelocityTextShowsTheRangeOfTheSelectedLines) {
    Start([](Orlo::Testing::FixtureProject& fixture) {
        Orlo::Testing::WriteFileBytes(fixture.WorkFolder() / "set1" / "line 1.ini",
                                      "[Velocity]\r\nCurrent_Velocity=0.12 m/ns\r\n");
    });
    lines_.resize(2);  // "line 1" at 0.12 m/ns, "LINE02" at the default 0.1
    QString text = QStringLiteral("unchanged");
    EXPECT_NEAR(0.11, doc_->Reports().LinesVelocityText(lines_, text), 1e-12);
    EXPECT_EQ("Local (0.100 - 0.120 m/ns)", text.toStdString());
    doc_->ProjectPtr().DisplayUnits(Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    EXPECT_NEAR(0.11 / 0.3048, doc_->Reports().LinesVelocityText(lines_, text), 1e-12);
    EXPECT_EQ("Local (0.328 - 0.394 ft/ns)", text.toStdString());
    lines_.clear();
    text = QStringLiteral("unchanged");
    EXPECT_EQ(0.0, doc_->Reports().LinesVelocityText(lines_, text));
    EXPECT_EQ("unchanged", text.toStdString());
}

}  // namespace
}  // namespace Orlo::ProjectManager
