// The pavement structure report preview: the zero-filled series (ending for a point off the step grid),
// the summary with an absent boundary, the charts cut by the chart width as the PDF shows them, names
// shown literally, and the road name kept once the user typed one.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "apps/project_manager/reports/pave_struct_preview.h"
#include "apps/project_manager/reports/tests/report_fixture.h"
#include "apps/project_manager/tests/pavement_fixture.h"
#include "testing/test_paths.h"

namespace Orlo::ProjectManager::ReportTesting {
namespace {

using Testing::ModalScript;
using Testing::SaveTo;

// Tests the pavement report at three levels: the series function alone, the JSON document a
// preview builds without being shown, and the drawn page with the PDF saved from it. Input makes a
// small two-boundary report, Open shows a preview of it and waits for the page to draw, and Eval
// then reads the page by script, so Eval needs an Open before it. Previews opened in one test
// share remembered_, which carries the form entries from one preview to the next.
class PavementPreviewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Testing::StartApplication(); }
    void SetUp() override {
        // Stands in for opening a saved report: the path is only recorded in opened_. It is
        // installed before a test can open a preview.
        fileOpener_.emplace([this](const QString& file) { opened_.push_back(file); });
    }
    void TearDown() override {
        // The preview goes first, so the file opener is still in place for as long as a preview
        // exists.
        preview_.reset();
        fileOpener_.reset();
    }

    /// A report over `lines` with the boundaries "Asphalt" and "Base", in metres, width 500.
    static SPavementReportInput Input(std::vector<SPavementLine> lines) {
        SPavementReportInput input;
        input.lines = std::move(lines);
        // Names, colours and velocities are matched by index: "Asphalt" is 0xcc3300 with 0.12,
        // "Base" is 0x3366ff with 0.1.
        input.names = {"Asphalt", "Base"};
        input.colours = {0xcc3300, 0x3366ff};
        input.velocities = {0.12, 0.1};
        input.step = 5;
        input.width = 500;
        input.projectName = "Road 7";
        input.unitName = "m";
        return input;
    }

    CPaveStructPreview& Open(SPavementReportInput input) {
        preview_ = std::make_unique<CPaveStructPreview>(std::move(input), nullptr, remembered_);
        // The spy is connected before show(), so a drawn signal sent early is still counted. A
        // timeout is recorded as a failure but does not stop the test, because the method has to
        // return a reference.
        QSignalSpy drawn(preview_.get(), &CPaveStructPreview::drawn);
        preview_->resize(preview_->sizeHint());
        preview_->show();
        EXPECT_TRUE(drawn.wait(kWaitMs));
        return *preview_;
    }
    QVariant Eval(const QString& script) { return Evaluate(preview_->View(), script); }

    Testing::PrivateHome home_;
    /// The form entries the previews of one test share, as those of one program run do.
    std::shared_ptr<SPavementForm> remembered_ = std::make_shared<SPavementForm>();
    std::unique_ptr<CPaveStructPreview> preview_;
    std::vector<QString> opened_;
    std::optional<CScopedReportFileOpener> fileOpener_;
};

TEST_F(PavementPreviewTest, ZeroFillKeepsLayersAlignedAndEndsForPointsOffTheGrid) {
    using Series = std::vector<std::pair<double, double>>;
    struct Case {
        const char* what;
        std::vector<SPavementPoint> points;
        Series expected;
    };
    // Start 0, end 4 and step 1 give the grid 0, 1, 2, 3, 4. Each grid position without a point
    // gets a zero, and a point off the grid is added in order and replaces nothing: 1.5 stands
    // between the zeros at 1 and 2.
    const std::vector<Case> cases = {
        {"gap inside and at both ends", {{1, 7}, {3, 9}}, {{0, 0}, {1, 7}, {2, 0}, {3, 9}, {4, 0}}},
        {"on every step", {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}},
        {"off the grid", {{1.5, 7}, {3, 9}}, {{0, 0}, {1, 0}, {1.5, 7}, {2, 0}, {3, 9}, {4, 0}}},
        {"no point", {}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZeroFilledSeries({"B", c.points}, 0, 4, 1), c.expected);
    }
}

TEST_F(PavementPreviewTest, SummaryCountsEveryLineAndGivesNaForAnAbsentBoundary) {
    SPavementLine deep{"L2", {{"Asphalt", {{0, 12.5}, {5, 14}}}}, {}};  // 12.5 m: 12500 mm
    // The lines go in as L10, L2, so the order checked below comes from sorting. The document is
    // read without showing the preview.
    CPaveStructPreview preview(Input({UiTesting::PavementLine("L10", 0, 10, 5, {"Asphalt"}), deep}));
    const QJsonObject document = QJsonDocument::fromJson(preview.ReportDocument()).object();
    const QJsonArray summary = document["summary"].toArray();
    ASSERT_EQ(summary.size(), 2);
    // Both lines are pooled. The greatest value, 14 m or 14000 mm, is from L2, and the least, 50
    // mm, from L10. The average is taken over the points: L2 alone averages 13250 mm, so a mean of
    // the two lines' means could not be as low as 5336.
    EXPECT_EQ(summary[0].toArray(), (QJsonArray{"Asphalt", "0.120", "50", "14000", "5336"}));
    // No line has "Base", yet it keeps its row and its velocity; only the thicknesses are "N/A".
    EXPECT_EQ(summary[1].toArray(), (QJsonArray{"Base", "0.100", "N/A", "N/A", "N/A"}));
    const QJsonArray lines = document["lines"].toArray();
    ASSERT_EQ(lines.size(), 2);
    // Sorted as a person would: L2 before L10.
    EXPECT_EQ(lines[0].toObject()["name"].toString(), "L2");
    // A line lists colours only for the boundaries it holds, so that of "Base" is left out.
    EXPECT_EQ(lines[0].toObject()["colors"].toArray(), QJsonArray{"#cc3300"});
    EXPECT_EQ(document["thicknessUnit"].toString(), "mm");

    // In feet: thicknesses in inches with two decimals, velocities in feet per nanosecond.
    SPavementReportInput feet = Input({deep});
    // Only the unit changes; the velocity stays 0.12 metres per nanosecond and is divided by
    // 0.3048, giving 0.394. Depths now count as feet: 12.5 and 14 times 12 are 150 and 168 inches,
    // with the mean 159.
    feet.unitName = "ft";
    const QJsonObject imperial = QJsonDocument::fromJson(CPaveStructPreview(feet).ReportDocument()).object();
    EXPECT_EQ(imperial["summary"].toArray()[0].toArray(),
              (QJsonArray{"Asphalt", "0.394", "150.00", "168.00", "159.00"}));
    EXPECT_EQ(imperial["thicknessUnit"].toString(), "inches");
}

TEST_F(PavementPreviewTest, PdfNumbersTheChartsOfEachLineAndShowsNamesLiterally) {
    ASSERT_FALSE(FindPdfProgram().isEmpty()) << "wkhtmltopdf is not installed (scripts/setup)";
    // The apostrophe would end a quoted script string and the tags would turn into elements if the
    // name were inserted unescaped.
    const std::string odd = "O'Neil <b>Rd</b>";
    CPaveStructPreview& preview = Open(Input({UiTesting::PavementLine(odd, 0, 1250, 5, {"Asphalt", "Base"}),
                                              UiTesting::PavementLine("short", 0, 300, 5, {"Asphalt"})}));
    EXPECT_TRUE(preview.View().BlockedRequests().isEmpty())
        << preview.View().BlockedRequests().join(' ').toStdString();
    // At a chart width of 500, the line of 1250 is cut at 500 and 1000 into three charts, and the
    // line of 300 fits in one. Numbering starts again for each line.
    EXPECT_EQ(Eval("$('.chartTitle').map(function(){return this.textContent;}).get()").toStringList(),
              (QStringList{QString::fromStdString(odd) + " - Profile 1 of 3",
                           QString::fromStdString(odd) + " - Profile 2 of 3",
                           QString::fromStdString(odd) + " - Profile 3 of 3", "short - Profile 1 of 1"}));
    // A "b" element here would mean that the name was parsed as markup.
    EXPECT_EQ(Eval("document.querySelectorAll('#divLayer b, #sumTable b').length").toInt(), 0);
    // One area per boundary and chart: three charts with two boundaries and one chart with one
    // make 7.
    EXPECT_EQ(Eval("document.querySelectorAll('#divLayer svg .nv-area').length").toInt(), 7);
    EXPECT_EQ(Eval("document.getElementById('roadName').value").toString(), "Road 7");
    // The charts' transitions ended: the chart library marks an element while a transition of it runs.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return Eval(
                       "Array.prototype.every.call(document.querySelectorAll('*'),"
                       "function(e){return !e.__transition__;})")
                .toBool();
        },
        kWaitMs));

    const auto pdf = home_ / "out" / "pave.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    // The script has to be in place before the save starts, since it answers the file dialog with
    // this path.
    ModalScript script({SaveTo(pdf)});
    bool finished = false, written = false;
    preview.OnButtonPdf([&](bool ok) {
        finished = true;
        written = ok;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs));
    ASSERT_TRUE(written);
    // The offered file name is taken from the road name in the form.
    EXPECT_EQ(script.offered.section('/', -1), "Road 7.pdf");
    const QString file = QString::fromStdString(pdf.string());
    const QString text = ToolOutput("pdftotext", {"-enc", "UTF-8", file, "-"});
    for (const char* expected :
         {"Profile 1 of 3", "Profile 2 of 3", "Profile 3 of 3", "short - Profile 1 of 1",
          "GPR Pavement Structure Report", "Signal Velocity (m/ns)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // Tags read as markup would be missing from the extracted text, so finding the whole name
    // shows it was printed as typed.
    EXPECT_TRUE(text.contains(QString::fromStdString(odd))) << text.toStdString();
    EXPECT_FALSE(text.contains("Exit"));
    EXPECT_GE(ExpectDisclaimerFootOnEveryPage(file), 2);

    // The second page is kept as a picture beside the test program; the tool adds ".png" to this
    // name.
    const QString review =
        QString::fromStdString((Orlo::Testing::ProgramDir() / "report_review" / "pavement").string());
    std::filesystem::create_directories(std::filesystem::path(review.toStdString()).parent_path());
    ToolOutput("pdftoppm", {"-png", "-f", "2", "-l", "2", "-singlefile", file, review});
}

TEST_F(PavementPreviewTest, RoadNameFollowsTheProjectUntilTheUserTypesOne) {
    Open(Input({UiTesting::PavementLine("L1", 0, 20, 5, {"Asphalt"})}));
    EXPECT_EQ(Eval("document.getElementById('roadName').value").toString(), "Road 7");
    preview_->close();
    // Wait until the window is hidden before destroying it; the form entries have to be in
    // remembered_ by the time the next preview opens.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview_->isVisible(); }, kWaitMs));
    preview_.reset();
    SPavementReportInput other = Input({UiTesting::PavementLine("L1", 0, 20, 5, {"Asphalt"})});
    other.projectName = "Road 8";
    Open(other);
    // The first preview closed with "Road 7" untouched, so that name was not remembered and the
    // new project's name shows.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Eval("document.getElementById('roadName').value").toString() == "Road 8"; }, kWaitMs));
    // Setting the value by script fires no input event, so the edit can be told only from what the
    // field holds. The closing "1;" gives the script a plain result.
    Eval("document.getElementById('roadName').value='Highway 401';1;");
    preview_->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview_->isVisible(); }, kWaitMs));
    preview_.reset();
    // The project is "Road 7" again, but the typed name takes precedence over it.
    Open(Input({UiTesting::PavementLine("L1", 0, 20, 5, {"Asphalt"})}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Eval("document.getElementById('roadName').value").toString() == "Highway 401"; },
        kWaitMs));
}

}  // namespace
}  // namespace Orlo::ProjectManager::ReportTesting
