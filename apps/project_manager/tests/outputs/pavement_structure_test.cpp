// The pavement structure of the selected lines on the fixture project: boundaries drawn as line-shaped
// observations on its lines, put in order per line and over all lines, turned into layer thicknesses in
// report and CSV mode, with every message of a structure that cannot be made; and the report dialog run
// on the document's answers.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "database/interp/report.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"

namespace Orlo::ProjectManager {
namespace {

namespace fs = std::filesystem;
using ReportPointList = CDocReports::ReportPointList;

/// A boundary drawn on lines of "set1": per line (0 "line 1", 1 "LINE02", 2 "LINE03") its (trace, time in
/// ns) vertices.
struct SBoundary {
    const char* name;
    std::uint32_t colour;  // as stored: red in the lowest byte
    std::map<int, std::vector<std::pair<double, double>>> lines;
};

/// What one determination gave.
struct SResult {
    int result = 0;
    std::vector<std::string> names;
    std::vector<double> velocities;
    std::vector<std::uint32_t> colours;
    std::vector<CDocReports::LineLayerProfile> profiles;
    std::vector<CDocReports::LineLists> lists;
};

class PavementStructureTest : public UiTesting::ProjectFrameTest {
protected:
    /// The fixture with the boundaries; `selected` lines of "set1" make the selection.
    void Start(const std::vector<SBoundary>& boundaries, const std::vector<int>& selected,
               const std::function<void(Orlo::Testing::FixtureProject&)>& prepare = {}) {
        ASSERT_NO_FATAL_FAILURE(OpenFrame([&](Orlo::Testing::FixtureProject& fixture) {
            for (const SBoundary& b : boundaries) {
                std::vector<Orlo::Testing::FixtureObservation> placed;
                for (const auto& [line, vertices] : b.lines)
                    placed.push_back({fixture.setLines[static_cast<std::size_t>(line)], vertices});
                Orlo::Testing::AddInterpretation(fixture.Db(), b.name, "Polyline", b.colour, true, placed);
            }
            if (prepare) prepare(fixture);
        }));
        doc_ = frame_->document;
        DB::CInterpDatabase& db = *doc_->ProjectPtr().DB();
        lines_.clear();
        for (const int line : selected)
            lines_.push_back(
                std::make_shared<DB::CDBGprLine>(db, frame_->setLines[static_cast<std::size_t>(line)]));
    }

    SResult Determine(std::vector<std::string> names, bool reportMode, std::vector<double> velocities = {},
                      double step = 0.05) {
        SResult r;
        r.names = std::move(names);
        r.velocities = std::move(velocities);
        r.result = doc_->Reports().DeterminePavementStructure(
            lines_, r.velocities.empty() ? nullptr : &r.velocities, reportMode ? &r.colours : nullptr,
            r.profiles, r.names, reportMode, &r.lists, step);
        return r;
    }

    CVADRO_ProjectDoc* doc_ = nullptr;
    /// The lines the report covers.
    LineRecords lines_;
};

/// A flat boundary at `time` ns over the traces from `first` to `last`.
std::vector<std::pair<double, double>> Flat(double time, double first = 0, double last = 39) {
    return {{first, time}, {(first + last) / 2, time}, {last, time}};
}

/// The depth of the list's point at `position` (metres, to a millimetre), or none.
std::optional<double> DepthAt(const ReportPointList& list, double position) {
    for (const auto& p : list)
        if (DEquals(p->position, position, 3)) return p->depth;
    return std::nullopt;
}

// The order of each line at its latest start; the orders of all lines merged: a boundary found on one line
// only takes the place its line gives it, and names, velocities and colours follow the order from the top.
TEST_F(PavementStructureTest, BoundaryOnOneLineOnlyIsInsertedInItsPlace) {
    Start({{"Base", 0x0000FF, {{0, Flat(20)}, {1, Flat(20)}}},
           {"Binder", 0x00FF00, {{1, Flat(14)}}},
           {"Surface", 0xFF0000, {{0, Flat(12)}, {1, Flat(12)}}}},
          {0, 1});
    const SResult r = Determine({"Base", "Binder", "Surface"}, true, {0.1, 0.12, 0.13});
    ASSERT_EQ(1, r.result) << r.names.front();
    EXPECT_EQ((std::vector<std::string>{"Surface", "Binder", "Base"}), r.names);
    EXPECT_EQ((std::vector<double>{0.13, 0.12, 0.1}), r.velocities);
    EXPECT_EQ((std::vector<std::uint32_t>{0x0000FF, 0x00FF00, 0xFF0000}), r.colours);
    ASSERT_EQ(2u, r.profiles.size());
    EXPECT_EQ("line 1 - set1", r.profiles[0].name);
    EXPECT_EQ("LINE02 - set1", r.profiles[1].name);
    ASSERT_EQ(2u, r.profiles[0].boundaries.size());
    EXPECT_EQ("Surface", r.profiles[0].boundaries[0].name);
    EXPECT_EQ("Base", r.profiles[0].boundaries[1].name);
    ASSERT_EQ(3u, r.profiles[1].boundaries.size());
    EXPECT_EQ("Binder", r.profiles[1].boundaries[1].name);
    // Every line's lists, in the names' first order.
    ASSERT_EQ(2u, r.lists.size());
    EXPECT_TRUE((*r.lists[0])[1].empty());
    EXPECT_FALSE((*r.lists[1])[1].empty());

    // The same boundaries with the line that lacks one first.
    const SResult swapped = Determine({"Surface", "Base", "Binder"}, false);
    ASSERT_EQ(1, swapped.result);
    EXPECT_EQ((std::vector<std::string>{"Surface", "Binder", "Base"}), swapped.names);
}

// The failures, each with its message: two lines giving two boundaries the other way round; boundaries
// that do not overlap; a boundary crossing the one above it; user velocities turning the order round; and
// no point on any chosen boundary, with string 132.
TEST_F(PavementStructureTest, StructuresThatCannotBeMadeGiveTheirMessage) {
    Start({{"Upper", 0x0000FF, {{0, Flat(10)}, {1, Flat(18)}}},
           {"Lower", 0x00FF00, {{0, Flat(18)}, {1, Flat(10)}}},
           {"Early", 0xFF0000, {{2, Flat(10, 0, 12)}}},
           {"Late", 0xFF00FF, {{2, Flat(16, 20, 39)}}},
           {"Rising", 0x00FFFF, {{2, {{0, 8}, {39, 20}}}}},
           {"Falling", 0xFFFF00, {{2, {{0, 18}, {39, 6}}}}},
           {"Near", 0x808080, {{2, Flat(10)}}},
           {"Far", 0x404040, {{2, Flat(12)}}},
           {"Elsewhere", 0x202020, {}}},
          {0, 1, 2});
    struct Case {
        std::vector<std::string> names;
        std::vector<double> velocities;
        std::string message;
    };
    const Case cases[] = {
        {{"Upper", "Lower"},
         {},
         "Line [LINE02]\nThe boundary order for [Upper] is different in selected lines."},
        {{"Early", "Late"},
         {},
         "Line [LINE03]\nThe boundary order for [Early] cannot be decided because there is no overlapped "
         "area "
         "between [Early] and [Late]."},
        {{"Rising", "Falling"},
         {},
         "Line [LINE03]\nThe boundary order for [Falling] is incorrect at 0.800m! It should be between "
         "[Rising] "
         "and [Bottom]\n"},
        {{"Near", "Far"},
         {0.2, 0.1},
         "The user defined velocities are impossible, because the order of layers, between Near and Far, "
         "will "
         "be changed by using these velocities.\n"},
        {{"Elsewhere"}, {}, "There is no boundary in the selected line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const bool reportMode : {true, false}) {
            if (!reportMode && !c.velocities.empty()) continue;  // the CSV export has no velocities
            const SResult r = Determine(c.names, reportMode, c.velocities);
            EXPECT_EQ(0, r.result);
            EXPECT_EQ(std::vector<std::string>{c.message}, r.names);
        }
    }
    // Velocities that differ but keep the order, and equal ones, pass.
    EXPECT_EQ(1, Determine({"Near", "Far"}, true, {0.1, 0.12}).result);
    EXPECT_EQ(1, Determine({"Near", "Far"}, true, {0.2, 0.2004}).result);
}

// Where a boundary has no point, the layer under it gets none in either mode; a deeper layer gets 0 in
// report mode and, in CSV mode, its depth less that of the last boundary above with a point. Report mode
// walks the top boundary's span only; CSV mode every position of any boundary.
TEST_F(PavementStructureTest, ThicknessesAtAMissingBoundary) {
    Start({{"Top", 0x0000FF, {{0, Flat(6, 0, 30)}}},
           {"Gap", 0x00FF00, {{0, Flat(10, 0, 14)}}},
           {"Mid", 0xFF0000, {{0, Flat(14, 0, 39)}}},
           {"Deep", 0xFF00FF, {{0, Flat(22, 0, 39)}}}},
          {0});
    const double step = 0.05;
    for (const bool reportMode : {true, false}) {
        SCOPED_TRACE(reportMode ? "report" : "CSV");
        const SResult r = Determine({"Top", "Gap", "Mid", "Deep"}, reportMode, {}, step);
        ASSERT_EQ(1, r.result) << r.names.front();
        ASSERT_EQ(1u, r.profiles.size());
        const auto& layers = r.profiles[0].boundaries;
        ASSERT_EQ(4u, layers.size());
        const std::vector<ReportPointList>& lists = *r.lists[0];
        const ReportPointList &top = lists[0], &gap = lists[1], &mid = lists[2], &deep = lists[3];
        ASSERT_FALSE(top.empty());
        const double gapEnd = gap.back()->position, topEnd = top.back()->position;
        ASSERT_LT(gapEnd + step, topEnd);
        ASSERT_LT(topEnd + step, deep.back()->position);

        // Each layer's points, by position.
        std::vector<std::map<long, double>> points(4);
        for (std::size_t k = 0; k < 4; ++k)
            for (const SPavementPoint& p : layers[k].points)
                points[k][std::lround(p.position * 1000)] = p.thickness;
        const auto at = [](double x) { return std::lround(x * 1000); };

        // Where the gap boundary has points, every layer is the depth difference to the one above.
        const double x0 = top.front()->position;
        EXPECT_NEAR(*DepthAt(top, x0), points[0].at(at(x0)), 1e-12);
        EXPECT_NEAR(*DepthAt(gap, x0) - *DepthAt(top, x0), points[1].at(at(x0)), 1e-12);
        EXPECT_NEAR(*DepthAt(mid, x0) - *DepthAt(gap, x0), points[2].at(at(x0)), 1e-12);
        EXPECT_NEAR(*DepthAt(deep, x0) - *DepthAt(mid, x0), points[3].at(at(x0)), 1e-12);

        // Past the gap boundary: no gap layer and no layer below it; the deepest layer 0 or to "Mid".
        const double x1 = gapEnd + 4 * step;
        EXPECT_EQ(0u, points[1].count(at(x1)));
        EXPECT_EQ(0u, points[2].count(at(x1)));
        ASSERT_EQ(1u, points[3].count(at(x1)));
        EXPECT_NEAR(reportMode ? 0.0 : *DepthAt(deep, x1) - *DepthAt(mid, x1), points[3].at(at(x1)), 1e-12);

        // Past the top boundary: nothing in report mode; in CSV mode the deepest layer still.
        const double x2 = topEnd + 2 * step;
        EXPECT_EQ(0u, points[0].count(at(x2)));
        EXPECT_EQ(reportMode ? 0u : 1u, points[3].count(at(x2)));
        EXPECT_EQ(reportMode ? at(topEnd) : at(deep.back()->position), points[3].rbegin()->first);
    }
}

// A line's "Current_Velocity" reads the same to the line preview, the bridge-deck report and the pavement
// boundaries: a bare number is metres per nanosecond, a unit starting with "f" feet; the user's
// decimal-comma locale changes nothing.
TEST_F(PavementStructureTest, EveryReaderTakesTheLinesVelocityAlike) {
    Start({{"Top", 0x0000FF, {{0, Flat(6)}}}}, {0});
    const fs::path header = doc_->ProjectPtr().WorkDir() / "set1" / "line 1.HD";
    const struct {
        const char* text;
        double velocity;
    } cases[] = {{"0.1", 0.1}, {"0.13", 0.13}, {"0.12 m/ns", 0.12}, {"0.4 ft/ns", 0.4 * 0.3048}};
    Orlo::Testing::GlobalLocale user(Orlo::Testing::kDecimalCommaLocale);
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Orlo::Testing::WriteFileBytes(fs::path(header).replace_extension(".ini"),
                                      std::string("[Velocity]\r\nCurrent_Velocity=") + c.text + "\r\n");
        EXPECT_NEAR(c.velocity, ReadLineVelocity(header), 1e-12) << "line preview";
        QString label;
        EXPECT_NEAR(c.velocity, doc_->Reports().LinesVelocityText(lines_, label), 1e-12)
            << "bridge-deck report";
        EXPECT_NEAR(c.velocity, doc_->Reports().AverageBoundaryVelocity(lines_, "Top"), 1e-12)
            << "pavement boundaries";
    }
}

// The layers in feet: positions and thicknesses in the display unit; velocities of the boundaries come from
// the lines carrying them, the largest step of the selected lines in the display unit too.
TEST_F(PavementStructureTest, VelocitiesStepAndThicknessesFollowTheDisplayUnit) {
    Start(
        {{"Top", 0x0000FF, {{0, Flat(6)}, {2, Flat(6)}}}, {"Base", 0x00FF00, {{0, Flat(16)}, {2, Flat(16)}}}},
        {0, 1, 2}, [](Orlo::Testing::FixtureProject& fixture) {
            Orlo::Testing::WriteFileBytes(fixture.WorkFolder() / "set1" / "line 1.ini",
                                          "[Velocity]\r\nCurrent_Velocity=0.12 m/ns\r\n");
        });
    // "line 1" at 0.12 m/ns and "LINE03" at the default 0.1 carry "Top"; "LINE02" does not.
    EXPECT_NEAR(0.11, doc_->Reports().AverageBoundaryVelocity(lines_, "Top"), 1e-12);
    EXPECT_EQ(0.0, doc_->Reports().AverageBoundaryVelocity(lines_, "Nothing"));
    double step = 0;
    doc_->Reports().MaxLineMeasure(lines_, step);
    EXPECT_DOUBLE_EQ(0.05, step);
    step = 0.2;
    doc_->Reports().MaxLineMeasure(lines_, step);
    EXPECT_DOUBLE_EQ(0.2, step);

    const SResult metres = Determine({"Top", "Base"}, true);
    ASSERT_EQ(1, metres.result);
    doc_->ProjectPtr().DisplayUnits(Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    EXPECT_NEAR(0.11 / 0.3048, doc_->Reports().AverageBoundaryVelocity(lines_, "Top"), 1e-12);
    step = 0;
    doc_->Reports().MaxLineMeasure(lines_, step);
    EXPECT_DOUBLE_EQ(0.164, step);
    const SResult feet = Determine({"Top", "Base"}, true);
    ASSERT_EQ(1, feet.result);
    ASSERT_EQ(metres.profiles.size(), feet.profiles.size());
    const SPavementPoint& m = metres.profiles[0].boundaries[1].points.at(3);
    const SPavementPoint& f = feet.profiles[0].boundaries[1].points.at(3);
    EXPECT_NEAR(m.position / 0.3048, f.position, 1e-9);
    EXPECT_NEAR(m.thickness / 0.3048, f.thickness, 1e-9);
    EXPECT_GT(m.thickness, 0);
}

// The report dialog on the document's answers: its layers are the project's line-shaped boundaries, and
// Export CSV writes one table per line with a boundary, named after the line and its collection.
TEST_F(PavementStructureTest, DialogExportsTheDocumentsStructure) {
    Start(
        {{"Top", 0x0000FF, {{0, Flat(6)}, {1, Flat(6)}}}, {"Base", 0x00FF00, {{0, Flat(16)}, {1, Flat(16)}}}},
        {0, 1, 2});
    const Orlo::Testing::ScratchDir out("pavement-csv");
    std::vector<QString> opened;
    const std::unique_ptr<IPavementStructureSource> source = doc_->Reports().MakePavementSource(lines_);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ("fixture", source->ProjectName());
    {
        CPavementStructureReportDlg dialog(*source, nullptr, {},
                                           [&opened](const QString& f) { opened.push_back(f); });
        QTableWidget* layers = dialog.Layers();
        std::vector<std::string> shown;
        for (int row = 0; row < layers->rowCount(); ++row)
            shown.push_back(layers->item(row, 1)->text().toStdString());
        EXPECT_EQ((std::vector<std::string>{"a/b", "Top", "Base"}), shown);
        EXPECT_EQ("0.100", layers->item(1, 2)->text().toStdString());
        layers->item(0, 0)->setCheckState(Qt::Unchecked);  // "a/b" lies on "line 1" and "LINE03"
        dialog.StepEdit()->setText(QStringLiteral("0.500"));

        Testing::ModalScript script({Testing::SaveTo(out.path())});
        dialog.OnExportCsv();
        EXPECT_EQ(0, script.unexpected);
        EXPECT_TRUE(script.Finished());
    }
    ASSERT_EQ(1u, opened.size());
    for (const char* name : {"line 1 - set1.csv", "LINE02 - set1.csv"}) {
        SCOPED_TRACE(name);
        const std::string text = Orlo::Testing::ReadFileBytes(out / name);
        EXPECT_EQ(0u, text.rfind(R"x("Position(m)","Top(m)","Base(m)","Latitude",)x", 0)) << text;
        EXPECT_NE(std::string::npos, text.find("\r\n0.000,")) << text;
    }
    EXPECT_FALSE(fs::exists(out / "LINE03 - set1.csv"));
}

}  // namespace
}  // namespace Orlo::ProjectManager
