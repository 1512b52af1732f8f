// The bridge-deck report page and its preview: the values the program writes, the colours it draws,
// the page's size and range rules, and names shown literally.

#include <QImage>
#include <fstream>

#include "apps/project_manager/reports/tests/report_fixture.h"
#include "testing/global_locale.h"

namespace Orlo::ProjectManager::ReportTesting {
namespace {

using BridgeDeckTest = PreviewTest;

// The sample is given a north rotation, so the page also has to draw a compass. The page's text is
// read back through scripts, which checks what a reader sees rather than the data passed in.
TEST_F(BridgeDeckTest, PreviewShowsTheReportValues) {
    BridgeDeckReportData data = SampleBridgeDeckReport(40, 20);
    data.hasNorthRotation = true;
    data.compassRotation = 0.5;
    CBridgeDeckPreview& preview = Open(std::move(data));
    EXPECT_EQ(Eval("document.getElementById('dataNum').textContent").toString(), "3");
    EXPECT_EQ(Eval("document.getElementById('procType').textContent").toString(), "Absolute Amplitude");
    EXPECT_EQ(Eval("document.getElementById('interpoType').textContent").toString(), "Auto (0.000 m)");
    // The cells come back row by row, so each run of four is a row title followed by that row's
    // three figures.
    const QStringList cells =
        Eval("$('#statTable td').map(function(){return this.textContent;}).get()").toStringList();
    EXPECT_EQ(cells, (QStringList{"Minimum", "0.000", "0.052", "0.150", "Maximum", "40.000", "0.094", "0.310",
                                  "Average", "20.008", "0.071", "0.205"}));
    const QString gps = Eval("document.body.textContent").toString();
    EXPECT_TRUE(gps.contains("630084")) << gps.toStdString();
    EXPECT_TRUE(gps.contains("17T"));
    EXPECT_FALSE(Eval("document.getElementById('ButtonGE').disabled").toBool());
    // The compass may appear after the page has loaded, so the test polls for it instead of
    // reading once.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Eval("!!document.getElementById('compass')").toBool(); }, kWaitMs));
    EXPECT_TRUE(preview.View().BlockedRequests().isEmpty());
}

// Clearing the zone is the only change made to the sample, so the missing location text and the
// disabled button both follow from it.
TEST_F(BridgeDeckTest, DeckWithoutGpsHasNoLocationAndNoEarthExport) {
    BridgeDeckReportData data = SampleBridgeDeckReport(20, 10);
    data.zone.clear();
    Open(std::move(data));
    EXPECT_FALSE(Eval("document.body.textContent").toString().contains("GPS Location"));
    EXPECT_TRUE(Eval("document.getElementById('ButtonGE').disabled").toBool());
    EXPECT_FALSE(Eval("!!document.getElementById('compass')").toBool());
}

// Compares pixels of a screenshot with the colour the preview gives for the same node's amplitude,
// so a flipped, shifted or wrongly scaled map fails.
TEST_F(BridgeDeckTest, RenderedMapHasTheColourOfTheNodesValue) {
    // Spans of 40 by 20 units: drawn 600 x 300.
    constexpr int kColumns = 41, kRows = 21;
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(kColumns, kRows));
    // Scrolling has to come before measuring: the rectangle is relative to the visible part of the
    // page, and the screenshot holds only that part.
    const QVariantMap box =
        Eval(
            "var m=document.getElementById('img_s');m.scrollIntoView();var r=m.getBoundingClientRect();"
            "({left:r.left,top:r.top,width:r.width,height:r.height})")
            .toMap();
    ASSERT_NEAR(box["width"].toDouble(), 600, 1);
    ASSERT_NEAR(box["height"].toDouble(), 300, 1);
    // The view repaints the scrolled page a little later: wait until the map's middle shows.
    const double ratio = preview.View().grab().toImage().width() / double(preview.View().width());
    // The rectangle is in page units and the screenshot in device pixels; at a ratio of 2, a point
    // 300 units from the left edge lies 600 pixels into the image.
    const QPoint middle(int((box["left"].toDouble() + 300) * ratio),
                        int((box["top"].toDouble() + 150) * ratio));
    QImage shot;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shot = preview.View().grab().toImage();
            // The bounds check comes first because a point outside the image yields an invalid
            // colour, which also differs from white and would end the wait too early.
            return shot.valid(middle) && shot.pixelColor(middle) != Qt::white;
        },
        kWaitMs));
    const double scale = ratio;
    for (const auto& [c, r] : {std::pair{10, 5}, std::pair{30, 15}, std::pair{20, 10}}) {
        // Forty column gaps over 600 units make 15 units each, as do twenty row gaps over 300.
        // Rows count upwards from the bottom edge, so node (10, 5) lies 150 units from the left
        // and (20 - 5) * 15 = 225 from the top.
        const double x = box["left"].toDouble() + c * box["width"].toDouble() / (kColumns - 1);
        const double y = box["top"].toDouble() + (kRows - 1 - r) * box["height"].toDouble() / (kRows - 1);
        const QColor seen = shot.pixelColor(int(x * scale), int(y * scale));
        const QColor expected = preview.ColorOf(SampleAmplitude(kColumns, kRows, c, r));
        SCOPED_TRACE(testing::Message() << "node " << c << "," << r);
        // The position is cut to whole pixels and may fall just beside the node, so each channel
        // may differ by up to 12.
        EXPECT_NEAR(seen.red(), expected.red(), 12);
        EXPECT_NEAR(seen.green(), expected.green(), 12);
        EXPECT_NEAR(seen.blue(), expected.blue(), 12);
    }
}

TEST_F(BridgeDeckTest, DisplaySizeAndTicksFollowTheDecksShape) {
    Open(SampleBridgeDeckReport(20, 10));
    struct SCase {
        double xSpan, ySpan, width, height, xTicks, yTicks;
    };
    // The expected sizes fill a 600 by 400 box without distortion: 2 by 1 is bound by the width, 1
    // by 3 by the height, giving 400 / 3 = 133.333. The longer side has 10 ticks and the shorter
    // its share, 10 / 3 = 3.333, but the 10 by 1 deck keeps 2 where its share would be 1.
    for (const SCase& c : {SCase{2, 1, 600, 300, 10, 5}, SCase{1, 3, 133.333, 400, 3.333, 10},
                           SCase{1, 1, 400, 400, 10, 10}, SCase{10, 1, 600, 60, 10, 2}}) {
        const QVariantMap size =
            Eval(QStringLiteral("display_size(%1,%2)").arg(c.xSpan).arg(c.ySpan)).toMap();
        SCOPED_TRACE(testing::Message() << c.xSpan << " x " << c.ySpan);
        EXPECT_NEAR(size["width"].toDouble(), c.width, 0.001);
        EXPECT_NEAR(size["height"].toDouble(), c.height, 0.001);
        EXPECT_NEAR(size["xTicks"].toDouble(), c.xTicks, 0.001);
        EXPECT_NEAR(size["yTicks"].toDouble(), c.yTicks, 0.001);
    }
}

TEST_F(BridgeDeckTest, ManualRangeRulesAndLegendSteps) {
    Open(SampleBridgeDeckReport(20, 10));
    struct SCase {
        int processType;
        const char* unit;
        double min, max;
        const char* verdict;
    };
    // In mV both limits are themselves allowed, as 0 to 50 passes, and a reversed range inside
    // them gets its own message. In dB 10 to 90 passes, so the limit of 50 does not hold there,
    // while the order still matters.
    for (const SCase& c : {SCase{0, "mV", 0, 60, "expected range which is between 0 and 50."},
                           SCase{0, "mV", 20, 10, "Maximum value should be greater than minimum value."},
                           SCase{0, "mV", -1, 10, "expected range which is between 0 and 50."},
                           SCase{0, "mV", 0, 50, ""}, SCase{1, "dB", 10, 90, ""},
                           SCase{1, "dB", 90, 10, "Maximum value should be greater than minimum value."}}) {
        // Both page variables are set anew for each case, so no case depends on the one before it.
        const QString verdict = Eval(QStringLiteral("processType=%1;titleUnit='%2';check_manual_range(%3,%4)")
                                         .arg(c.processType)
                                         .arg(QLatin1String(c.unit))
                                         .arg(c.min)
                                         .arg(c.max))
                                    .toString();
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " " << c.unit);
        if (*c.verdict)
            EXPECT_TRUE(verdict.endsWith(QLatin1String(c.verdict))) << verdict.toStdString();
        else
            EXPECT_TRUE(verdict.isEmpty()) << verdict.toStdString();
    }
    const QVariantMap narrow = Eval("legend_step(0.004)").toMap();
    EXPECT_DOUBLE_EQ(narrow["step"].toDouble(), 0.001);
    EXPECT_EQ(narrow["decimals"].toInt(), 3);
    // Steps of 8 from 0 to 40 give 0, 8, 16, 24, 32 and 40: six ticks, with both ends counted.
    EXPECT_EQ(Eval("legend_ticks(0,40,8,1)").toList().size(), 6);
}

TEST_F(BridgeDeckTest, RefusedManualRangeIsReportedThroughTheProgram) {
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(20, 10));
    // The scripted answer and the signal spy must exist before the click, or the message box would
    // find no reply and the signal could be missed.
    Testing::ModalScript script({Testing::Press(QMessageBox::Ok)});
    QSignalSpy shown(&preview.View().Bridge(), &CReportBridge::messageShown);
    Eval(
        "$('.colorRange[value=Manual]').click();$('#inputRangeMin').val('0');$('#inputRangeMax').val('60');"
        "$('#BtnResetRange').click();1;");
    // The signal may already have come while the script ran; waiting alone would then look for a
    // second one and time out.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(kWaitMs));
    EXPECT_TRUE(shown.first().first().toString().contains("between 0 and 50"));
    // The refused 60 must not replace the maximum in force, which stays at 40.
    EXPECT_EQ(Eval("colorManualRangeMax").toDouble(), 40.0);
}

// The map's colours are read with a decimal point whatever the user's locale, as the line preview reads
// the same files.
TEST_F(BridgeDeckTest, ColourMapFractionsReadUnderADecimalCommaLocale) {
    {
        std::ofstream out(home_ / "app/COLMAP/bd/0 halves.cmp", std::ios::binary);
        // Fractions scale to 255 and round: 0.5 gives 127.5, so 128 or 80 in hex, and 0.25 gives
        // 63.75, so 64 or 40. Read with a decimal comma, 0.5 would stop at the point and become 0.
        out << "halves\n0.5, 0.25, 1\n0.75,0.125,0\n";
    }
    // Set before the preview opens and kept to the end of the test, so the colour files are read
    // under this locale.
    Orlo::Testing::GlobalLocale user(Orlo::Testing::kDecimalCommaLocale);
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(20, 10));
    EXPECT_EQ(preview.Colors(), (QStringList{"#8040ff", "#bf2000"}));
}

TEST_F(BridgeDeckTest, NamesShowLiterally) {
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(20, 10));
    EXPECT_EQ(preview.ColorMapNames(), (QStringList{"a'b<c>", "grey"}));
    EXPECT_EQ(
        Eval("$('#colorMapSelect option').map(function(){return this.textContent;}).get()").toStringList(),
        preview.ColorMapNames());
    // Had a name been inserted as markup, its angle brackets would have made elements called c or
    // b; finding none shows it stayed text.
    EXPECT_EQ(Eval("document.querySelectorAll('#colorMapSelect c, #divColorMap b').length").toInt(), 0);
    // The apostrophe, double quotes and tags would each upset a different kind of careless
    // insertion: a script string, an attribute or markup.
    const QString name = QStringLiteral("O'Brien <b>\"x\"</b>");
    preview.View().SetElementProperty(QStringLiteral("bridgeName"), name, EElementProperty::Value);
    preview.View().SetElementProperty(QStringLiteral("velLabel"), name, EElementProperty::InnerText);
    EXPECT_EQ(Eval("document.getElementById('bridgeName').value").toString(), name);
    EXPECT_EQ(Eval("document.getElementById('velLabel').textContent").toString(), name);
    EXPECT_EQ(Eval("document.querySelectorAll('b').length").toInt(), 0);
}

TEST_F(BridgeDeckTest, FormEntriesOutliveThePreview) {
    Open(SampleBridgeDeckReport(20, 10));
    // Setting a selection from a script fires no change event, so it is raised by hand for the
    // page's handlers to run.
    Eval(
        "document.getElementById('surfMat').value='asphalt';var g=document.getElementById('GPRSys');"
        "g.selectedIndex=2;$(g).change();1;");
    preview_->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview_->isVisible(); }, kWaitMs));
    Open(SampleBridgeDeckReport(20, 10));
    // The entries may return some time after the page opens. Only the first is waited for, so the
    // selection and its label must be back by then too.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Eval("document.getElementById('surfMat').value").toString() == "asphalt"; }, kWaitMs));
    EXPECT_EQ(Eval("document.getElementById('GPRSys').selectedIndex").toInt(), 2);
    EXPECT_EQ(Eval("document.getElementById('labelGPRSys').textContent").toString(), "Quorvak");
}

}  // namespace
}  // namespace Orlo::ProjectManager::ReportTesting
