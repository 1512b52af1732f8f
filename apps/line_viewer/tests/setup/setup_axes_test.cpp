// The axes page: opening it changes nothing, the grids of time and depth exclude each other, the switch
// between depth and elevation resets the limits, a zero velocity is corrected when the box is left, the
// unit switch converts lengths but not times, and titles keep 34 characters.
#include "apps/line_viewer/setup/setup_axes_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <string>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/tests/setup_test_host.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

// Each test first fills host_ with view parameters and a line header, then lets Open() build the
// whole setup dialog on the axes tab, and drives the page's own widgets with clicks and
// keystrokes. Results are read back from Working(), from the widgets and from the message boxes
// host_ has collected. The order matters: what the page shows at opening comes from host_, so it
// must be set before Open(), while later edits arrive in Working(), which exists only once Open()
// has run.
class SetupAxesTest : public Orlo::Testing::ApplicationTest {
protected:
    // The tab is chosen before the dialog is built, since the dialog opens on the stored tab. A
    // second call replaces the dialog, so a page reference from an earlier call must not be used
    // afterwards.
    CSetupAxesDlg& Open() {
        host_.params.settings.currentTab = CEditSetup::kTabAxes;
        dialog_ = std::make_unique<CEditSetup>(host_);
        dialog_->show();
        auto* page = dynamic_cast<CSetupAxesDlg*>(dialog_->Page());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    CViewParam& Working() { return dialog_->Working(); }

    // Members are destroyed in reverse order, so dialog_ goes first, while the host it was built
    // on still lives. Keep dialog_ last.
    Orlo::Testing::PrivateHome home_;
    Testing::CSetupTestHost host_;
    std::unique_ptr<CEditSetup> dialog_;
};

TEST_F(SetupAxesTest, OpeningThePageChangesNothing) {
    // A velocity with more than three decimals would be rounded by a refresh that passed through the
    // change handlers.
    host_.params.settings.currentVelocity.Set(0.1234, Orlo::UNIT_TYPE::METER);
    // Deliberately unlike the current velocity: typing a velocity writes both, so a refresh that
    // ran that handler would overwrite the 0.2.
    host_.params.processing.topoVelocity.Set(0.2, Orlo::UNIT_TYPE::METER);
    // Built before the snapshot, so that the title comparison below is made against finished
    // titles.
    for (int i = 0; i < kAxisCount; ++i) CViewParam::BuildAxisTitles(i, &host_.source, host_.params);
    const CViewParam before = host_.params;
    Open();
    // Called directly instead of waiting for it; the Preview button must still be disabled
    // afterwards.
    dialog_->OnTimer();
    EXPECT_FALSE(dialog_->PreviewButton()->isEnabled());
    EXPECT_DOUBLE_EQ(Working().settings.currentVelocity.value, 0.1234);
    EXPECT_DOUBLE_EQ(Working().processing.topoVelocity.value, 0.2);
    EXPECT_EQ(CViewParam::IsDifferent(before, Working()), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(before.settings.title[i], Working().settings.title[i]);
    EXPECT_EQ(before.settings.fitView, Working().settings.fitView);
}

TEST_F(SetupAxesTest, TheTimeAndDepthGridsExcludeEachOther) {
    // The array runs position, time, depth. Starting from depth on, a click on time gives {true,
    // true, false}, and a click on depth turns it back. Position is independent: its click changes
    // the first entry only.
    host_.params.settings.enableGrid = {true, false, true};
    auto& page = Open();
    page.GridBox(kAxisTime)->click();
    EXPECT_EQ(Working().settings.enableGrid, (std::array<bool, kAxisCount>{true, true, false}));
    EXPECT_FALSE(page.GridBox(kAxisDepth)->isChecked());
    page.GridBox(kAxisDepth)->click();
    EXPECT_EQ(Working().settings.enableGrid, (std::array<bool, kAxisCount>{true, false, true}));
    EXPECT_FALSE(page.GridBox(kAxisTime)->isChecked());
    page.GridBox(kAxisPosition)->click();
    EXPECT_EQ(Working().settings.enableGrid, (std::array<bool, kAxisCount>{false, false, true}));
}

TEST_F(SetupAxesTest, SwitchingBetweenDepthAndElevationResetsTheLimits) {
    host_.source.header.elevationRange.Set(120, 100, Orlo::UNIT_TYPE::METER);
    host_.params.settings.enableAxis[kAxisDepth] = true;
    host_.params.processing.applyTopo = false;
    // Any choice but 0 will do here, so that the reset to 0 can be seen.
    host_.params.settings.startLimit = 2;
    host_.params.settings.endLimit = 1;
    auto& page = Open();
    EXPECT_TRUE(page.ElevationBox()->isEnabled());
    EXPECT_TRUE(page.AxisBox(kAxisDepth)->isChecked());
    page.ElevationBox()->click();
    EXPECT_TRUE(Working().processing.applyTopo);
    EXPECT_FALSE(page.AxisBox(kAxisDepth)->isChecked());
    EXPECT_EQ(Working().settings.startLimit, 0);
    EXPECT_EQ(Working().settings.endLimit, 0);
    // The first switch has cleared both limits, so they are set again, directly in the working
    // parameters because the page is already open, to prove that the way back resets them too.
    Working().settings.startLimit = 2;
    Working().settings.endLimit = 1;
    page.AxisBox(kAxisDepth)->click();
    EXPECT_FALSE(Working().processing.applyTopo);
    EXPECT_FALSE(page.ElevationBox()->isChecked());
    EXPECT_EQ(Working().settings.startLimit, 0);
    EXPECT_EQ(Working().settings.endLimit, 0);

    // A line without elevations has no elevation axis.
    host_.source.header.elevationRange.Set(-1, -1, Orlo::UNIT_TYPE::METER);
    auto& flat = Open();
    EXPECT_FALSE(flat.ElevationBox()->isEnabled());
    EXPECT_FALSE(flat.ElevationBox()->isChecked());
}

TEST_F(SetupAxesTest, AZeroVelocityIsCorrectedWhenTheBoxIsLeft) {
    auto& page = Open();
    const double before = Working().settings.currentVelocity.value;
    page.VelocityEdit()->selectAll();
    QTest::keyClicks(page.VelocityEdit(), QStringLiteral("0"));
    // A zero still being typed may be the start of 0.12, so it neither reaches the setting nor
    // raises a message.
    EXPECT_DOUBLE_EQ(Working().settings.currentVelocity.value, before);
    EXPECT_TRUE(host_.boxes.empty());
    // Keystrokes alone do not leave the box, so the signal that ends the edit is sent by hand.
    emit page.VelocityEdit()->editingFinished();
    const double least = SDisplayProcessing::GetMinimumVelocity(host_.params, host_.source.header,
                                                                Orlo::SMeasure(0.0, Orlo::UNIT_TYPE::METER));
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text,
              QString::asprintf("Incorrect Velocity.\nSetting to %.3f.", least).toStdString());
    EXPECT_EQ(host_.boxes[0].title, "Error");
    // The setting holds the exact minimum while the box shows three decimals: writing the
    // corrected text back must not store the rounded number.
    EXPECT_DOUBLE_EQ(Working().settings.currentVelocity.value, least);
    EXPECT_EQ(page.VelocityEdit()->text(), QString::asprintf("%.3f", least));

    // A typed velocity becomes the topography velocity too.
    page.VelocityEdit()->selectAll();
    QTest::keyClicks(page.VelocityEdit(), QStringLiteral("0.12"));
    EXPECT_DOUBLE_EQ(Working().settings.currentVelocity.value, 0.12);
    EXPECT_DOUBLE_EQ(Working().processing.topoVelocity.value, 0.12);
}

// One metre becomes 3.2808 ft, 0.5 m becomes 1.6404 ft and 0.1 m/ns becomes 0.328 ft/ns, while the
// 10 ns increment stays 10.
TEST_F(SetupAxesTest, FeetConvertTheLengthsButNotTheTimes) {
    host_.params.settings.unitOfMeasure = Orlo::UNIT_TYPE::METER;
    host_.params.settings.inc[kAxisPosition].Set(1.0, Orlo::UNIT_TYPE::METER);
    host_.params.settings.inc[kAxisTime].Set(10.0, Orlo::UNIT_TYPE::NANOSECOND);
    host_.params.settings.inc[kAxisDepth].Set(0.5, Orlo::UNIT_TYPE::METER);
    host_.params.settings.currentVelocity.Set(0.1, Orlo::UNIT_TYPE::METER);
    auto& page = Open();
    EXPECT_TRUE(page.MetricRadio()->isChecked());
    page.FeetRadio()->click();
    const SViewParamSettings& s = Working().settings;
    EXPECT_EQ(s.unitOfMeasure, Orlo::UNIT_TYPE::FOOT);
    EXPECT_NEAR(s.inc[kAxisPosition].value, 3.2808, 1e-3);
    EXPECT_NEAR(s.inc[kAxisDepth].value, 1.6404, 1e-3);
    EXPECT_DOUBLE_EQ(s.inc[kAxisTime].value, 10.0);
    EXPECT_NEAR(s.currentVelocity.Feet(), 0.328, 1e-3);
    EXPECT_EQ(s.currentVelocity.units, Orlo::UNIT_TYPE::FOOT);
    EXPECT_EQ(page.VelocityLabel()->text().toStdString(), "Velocity(ft/ns):");
}

TEST_F(SetupAxesTest, ATitleKeepsThirtyFourCharactersAndAZeroIncrementIsRefused) {
    host_.params.settings.defaultTitle = false;
    host_.params.settings.autoInc[kAxisPosition] = false;
    host_.params.settings.inc[kAxisPosition].Set(2.5, Orlo::UNIT_TYPE::METER);
    host_.params.settings.incDecimals[kAxisPosition] = 1;
    auto& page = Open();
    page.TitleEdit(kAxisPosition)->selectAll();
    QTest::keyClicks(page.TitleEdit(kAxisPosition), QString(36, QLatin1Char('t')));
    // Of the 36 characters typed the box takes 35, and the setting keeps the first 34 of those.
    EXPECT_EQ(page.TitleEdit(kAxisPosition)->text().size(), 35);
    EXPECT_EQ(Working().settings.title[kAxisPosition], std::string(34, 't'));

    page.IncrementEdit(kAxisPosition)->selectAll();
    QTest::keyClicks(page.IncrementEdit(kAxisPosition), QStringLiteral("0.25"));
    EXPECT_DOUBLE_EQ(Working().settings.inc[kAxisPosition].value, 0.25);
    EXPECT_EQ(Working().settings.incDecimals[kAxisPosition], 2);
    // No editingFinished follows the 0.25, so it never counts as the previous value: the refused
    // zero goes back to the 2.5 the page opened with, and its text to one decimal.
    page.IncrementEdit(kAxisPosition)->selectAll();
    QTest::keyClicks(page.IncrementEdit(kAxisPosition), QStringLiteral("0"));
    emit page.IncrementEdit(kAxisPosition)->editingFinished();
    ASSERT_EQ(host_.boxes.size(), 1u);
    EXPECT_EQ(host_.boxes[0].text, "Invalid increment value\nResetting to previous value.");
    EXPECT_DOUBLE_EQ(Working().settings.inc[kAxisPosition].value, 2.5);
    EXPECT_EQ(page.IncrementEdit(kAxisPosition)->text().toStdString(), "2.5");
}

}  // namespace
}  // namespace Trevan
