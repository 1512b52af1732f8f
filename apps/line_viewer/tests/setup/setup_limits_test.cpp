// The limits page: what a line without elevations and a CMP line show and allow, the order of top and
// bottom put right when a box is left, and the fit box that follows whether the limits differ from the
// view's.
#include "apps/line_viewer/setup/setup_limits_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <string>

#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/tests/setup_test_host.h"
#include "testing/ui/modal_script.h"

namespace Trevan {
namespace {

class SetupLimitsTest : public Orlo::Testing::ApplicationTest {
protected:
    CSetupLimitsDlg& Open() {
        host_.params.settings.currentTab = CEditSetup::kTabLimits;
        dialog_ = std::make_unique<CEditSetup>(host_);
        dialog_->show();
        auto* page = dynamic_cast<CSetupLimitsDlg*>(dialog_->Page());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    SViewParamSettings& Working() { return dialog_->Working().settings; }

    /// Types `text` over the box's text, then leaves the box.
    static void TypeAndLeave(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
        emit edit->editingFinished();
    }

    Orlo::Testing::PrivateHome home_;
    Testing::CSetupTestHost host_;
    std::unique_ptr<CEditSetup> dialog_;
};

TEST_F(SetupLimitsTest, ALineWithoutElevationsShowsNotAvailableAndItsRangeWithoutElevation) {
    auto& page = Open();
    for (QLineEdit* box : {page.TopElevation(), page.BottomElevation()}) {
        EXPECT_EQ(box->text().toStdString(), "N/A");
        EXPECT_FALSE(box->isEnabled());
    }
    EXPECT_FALSE(page.TopDepth()->isEnabled());
    EXPECT_TRUE(page.BottomDepth()->isEnabled());
    const std::string range = page.Range()->toPlainText().toStdString();
    EXPECT_EQ(range.find("Elevation"), std::string::npos) << range;
    // Sample 500 of a 0.4 ns line with time zero at point 20, less half an interval.
    const double end = (500 + 1 - 20) * 0.4 - 0.2;
    EXPECT_NE(range.find(QString::asprintf(" to %.3f ns", end).toStdString()), std::string::npos) << range;
    // The bottom user-elevation choice enables its box.
    page.BottomRadio(CSetupLimitsDlg::kBottomElevation)->click();
    EXPECT_TRUE(page.BottomElevation()->isEnabled());
    EXPECT_EQ(Working().endLimit, int(CSetupLimitsDlg::kBottomElevation));
}

TEST_F(SetupLimitsTest, ACmpLineFixesTheBottomAtMax) {
    for (const bool analysis : {false, true}) {
        SCOPED_TRACE(analysis);
        host_.source.header.cmpSurvey = !analysis;
        host_.source.header.cmpVelocityAnalysis = analysis;
        host_.params.settings.endLimit = CSetupLimitsDlg::kBottomTime;
        auto& page = Open();
        EXPECT_EQ(Working().endLimit, int(CSetupLimitsDlg::kBottomMax));
        EXPECT_TRUE(page.BottomRadio(CSetupLimitsDlg::kBottomMax)->isChecked());
        EXPECT_TRUE(page.BottomRadio(CSetupLimitsDlg::kBottomDepth)->isHidden());
        EXPECT_TRUE(page.BottomRadio(CSetupLimitsDlg::kBottomElevation)->isHidden());
        EXPECT_FALSE(page.BottomDepth()->isEnabled());
        EXPECT_FALSE(page.BottomElevation()->isEnabled());
    }
}

TEST_F(SetupLimitsTest, LeavingABoxPutsTheOrderOfTopAndBottomRight) {
    auto& page = Open();
    const double bottom = Working().timeRange.y;
    const QString beyond = QString::asprintf("%.3f", bottom + 50);
    page.TopTime()->selectAll();
    QTest::keyClicks(page.TopTime(), beyond);
    // While typing the text stays as typed.
    EXPECT_EQ(page.TopTime()->text(), beyond);
    EXPECT_EQ(Working().startLimit, int(CSetupLimitsDlg::kTopTime));
    emit page.TopTime()->editingFinished();
    EXPECT_NEAR(Working().timeRange.x, Working().timeRange.y - 0.001, 1e-9);
    EXPECT_EQ(page.TopTime()->text(), QString::asprintf("%.3f", Working().timeRange.x));

    // A bottom depth above the top one becomes the top + 0.001.
    page.TopRadio(CSetupLimitsDlg::kTopZero)->click();
    TypeAndLeave(page.TopTime(), QStringLiteral("100"));
    const double top = Working().depthRange.x;
    ASSERT_GT(top, 0.01);
    TypeAndLeave(page.BottomDepth(), QString::asprintf("%.3f", top / 2));
    // Written back with three decimals, and read back as typed.
    EXPECT_NEAR(Working().depthRange.y, top + 0.001, 0.0005);
    EXPECT_EQ(page.BottomDepth()->text(), QString::asprintf("%.3f", Working().depthRange.y));

    // A negative bottom under a top above the surface (the first sample, before time zero) becomes 0.
    page.TopRadio(CSetupLimitsDlg::kTopMin)->click();
    ASSERT_LT(Working().depthRange.x, 0);
    EXPECT_EQ(page.TopDepth()->text().toStdString(), "N/A");
    TypeAndLeave(page.BottomDepth(), QStringLiteral("-1"));
    EXPECT_DOUBLE_EQ(Working().depthRange.y, 0);
    EXPECT_EQ(page.BottomDepth()->text().toStdString(), "0.000");
}

TEST_F(SetupLimitsTest, TheFitBoxIsLiveOnlyWhileTheLimitsDifferFromTheViews) {
    auto& page = Open();
    EXPECT_TRUE(page.FitViewBox()->isChecked());
    EXPECT_FALSE(page.FitViewBox()->isEnabled());
    EXPECT_FALSE(Working().fitView);
    page.BottomRadio(CSetupLimitsDlg::kBottomTime)->click();
    EXPECT_TRUE(page.FitViewBox()->isEnabled());
    EXPECT_TRUE(Working().fitView);
    page.BottomRadio(CSetupLimitsDlg::kBottomMax)->click();
    EXPECT_FALSE(page.FitViewBox()->isEnabled());
    EXPECT_FALSE(Working().fitView);
}

}  // namespace
}  // namespace Trevan
