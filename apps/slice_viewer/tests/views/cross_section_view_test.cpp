// The cross-section view in the program's main window over a generated grid: the picture rendered at the
// data area's size and only when what it shows changes, the sensitivity and contrast steps, zooming to an
// area, panning and scrolling along the line, the slice chosen by a click, and the velocity a released
// hyperbola drag stores.

#include "apps/slice_viewer/views/drn_cross_section_view.h"

#include <gtest/gtest.h>

#include <QMessageBox>

#include <QAbstractSlider>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QTest>
#include <string>
#include <vector>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/dialogs/data_processing_dlg.h"
#include "apps/slice_viewer/dialogs/settings_dlg.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "dialogs/modal_run.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

// Drives the live view through mouse events, commands and direct calls, then reads the outcome
// back from the view, its cursor or the document's settings. Each test calls Start() first,
// because view_ and doc_ are null until then. A change is normally followed by Paint(), since
// rendering and layout are checked through what a paint leaves behind. Where work may be queued,
// the test processes events before it looks at the result.
class CrossSectionViewTest : public SliceProgramTest {
protected:
    /// The program started on a generated grid, its cross-section window shown alone.
    void Start() {
        StartOn(DiffractorGrid());
        // A fatal assertion inside StartOn returns from StartOn alone, so the failure has to be
        // checked here before lineFrame_ is used.
        if (HasFatalFailure()) return;
        view_ = lineFrame_->CrossSectionView();
        ASSERT_NE(view_, nullptr);
        doc_ = view_->GetDocument();
        Show(lineFrame_);
    }
    // grab() paints the widget synchronously, so the picture, its render count and the data
    // rectangle are current on return without waiting for the event loop.
    QImage Paint() { return view_->grab().toImage(); }
    /// Distance per pixel across the data area, in the display unit.
    double PerPixel() const {
        // Holds for the range visible at the time of the call: 20 m across 800 pixels gives 0.025
        // m per pixel, and after a zoom the same call gives less.
        const QRect d = view_->DataRect();
        return (view_->Visible().y - view_->Visible().x) / d.width();
    }

    // Both pointers are borrowed: the view comes from the line's frame and the document from the
    // view, and the fixture deletes neither.
    CDRNCrossSectionView* view_ = nullptr;
    CDRNDoc* doc_ = nullptr;
};

TEST_F(CrossSectionViewTest, ThePictureIsRenderedAtTheDataAreaAndOnlyWhenItChanges) {
    Start();
    const QImage picture = Paint();
    ASSERT_FALSE(view_->Picture().isNull());
    const QRect d = view_->DataRect();
    EXPECT_LE(view_->Picture().width(), d.width());
    EXPECT_LE(view_->Picture().height(), d.height());
    EXPECT_FALSE(view_->GetLineName().empty());
    EXPECT_NE(lineFrame_->windowTitle().toStdString().find("[" + view_->GetLineName() + "]"),
              std::string::npos);
    EXPECT_EQ(view_->Visible().x, view_->LineExtent().x) << "the view starts fitted";
    EXPECT_EQ(view_->Visible().y, view_->LineExtent().y);
    // The picture fills the data area where the line has data: not the white of the background.
    EXPECT_NE(picture.pixel(d.center()), qRgb(255, 255, 255));

    // Taken after the first paint, so the initial render is not counted and the expectations below
    // are relative to it.
    const int renders = view_->Renders();
    Paint();
    EXPECT_EQ(view_->Renders(), renders) << "a repaint only stretches the picture";
    view_->OnUpdate(nullptr, 108, 0);
    Paint();
    EXPECT_EQ(view_->Renders(), renders) << "a plan gain change rebuilds the legend only";
    view_->OnZoomZoomin();
    Paint();
    EXPECT_EQ(view_->Renders(), renders + 1) << "a zoom renders the new range";
    // The settings are copied, changed and saved through the document; the view is not told
    // directly, so the extra render shows that the save reached it. The count is cumulative: one
    // for the zoom, one for this.
    SViewSettings settings = doc_->GetViewSettings();
    settings.xsContrast = 40;
    doc_->SaveViewSettings(settings);
    Paint();
    EXPECT_EQ(view_->Renders(), renders + 2) << "new view settings render again";
    EXPECT_TRUE(view_->LegendText().contains("C%: \t40"));
}

TEST_F(CrossSectionViewTest, SensitivityAndContrastStepBySnapping) {
    Start();
    struct SCase {
        int command;
        Qt::KeyboardModifiers modifiers;
        int start;
        int expected;
    };
    // Without a modifier the value goes to the next multiple of 5 strictly beyond it, so 37 gives
    // 35 but 35 gives 30. Shift snaps to tens (37 to 30, 3 to 0) and Control moves by one (37 to
    // 36).
    const SCase cases[] = {
        {kIdSensitivityDecrease, Qt::NoModifier, 37, 35},
        {kIdSensitivityDecrease, Qt::NoModifier, 35, 30},
        {kIdSensitivityDecrease, Qt::ShiftModifier, 37, 30},
        {kIdSensitivityDecrease, Qt::ControlModifier, 37, 36},
        {kIdContrastIncrease, Qt::ShiftModifier, 0, 10},
        {kIdSensitivityIncrease, Qt::NoModifier, 98, 100},
        {kIdContrastDecrease, Qt::ShiftModifier, 3, 0},
    };
    for (const SCase& c : cases) {
        // The same flag picks the field that is preset and the field that is checked, so the two
        // cannot disagree.
        const bool sensitivity = c.command == kIdSensitivityDecrease || c.command == kIdSensitivityIncrease;
        SViewSettings settings = doc_->GetViewSettings();
        (sensitivity ? settings.xsSensitivity : settings.xsContrast) = c.start;
        doc_->SaveViewSettings(settings);
        view_->ChangeViewSetting(c.command, c.modifiers);
        const SViewSettings& after = doc_->GetViewSettings();
        EXPECT_EQ(sensitivity ? after.xsSensitivity : after.xsContrast, c.expected)
            << c.command << " from " << c.start;
    }
    Orlo::Ui::SCommandState state;
    // Sensitivity is still 100 here: the last case but one raised it from 98, and the last one
    // touched contrast alone.
    ASSERT_TRUE(view_->OnUpdateCommand(kIdSensitivityIncrease, state));
    EXPECT_FALSE(state.enabled) << "at 100";

    // A slice level steps the slice pair; the default display sets the cross-section pair only.
    view_->SetProcessLevel(6);
    SViewSettings settings = doc_->GetViewSettings();
    // Three different values, so a step applied to the wrong field would show: 50 must become 45
    // while 20 stays.
    settings.sliceSensitivity = 50;
    settings.xsSensitivity = 20;
    settings.xsContrast = 30;
    doc_->SaveViewSettings(settings);
    view_->ChangeViewSetting(kIdSensitivityDecrease, Qt::NoModifier);
    EXPECT_EQ(doc_->GetViewSettings().sliceSensitivity, 45);
    EXPECT_EQ(doc_->GetViewSettings().xsSensitivity, 20);
    view_->ChangeViewSetting(kIdApplyDefaultContrast, Qt::NoModifier);
    EXPECT_EQ(doc_->GetViewSettings().xsSensitivity, 100);
    EXPECT_EQ(doc_->GetViewSettings().xsContrast, 0);
    EXPECT_EQ(doc_->GetViewSettings().sliceSensitivity, 45);
}

TEST_F(CrossSectionViewTest, ZoomingToAnAreaPanningAndScrolling) {
    Start();
    Paint();
    // The rectangle, the full range and the pixel size are taken before any zoom and reused below,
    // so the later expectations are all measured against the fitted view.
    const QRect d = view_->DataRect();
    const S2DMeasure full = view_->Visible();
    // The 0.01 below and kNarrowest are compared as metres, so the display unit must be metres.
    ASSERT_EQ(full.units, UNIT_TYPE::METER);
    const double perPixel = PerPixel();

    // An area 1 cm wide shows 0.03 m from its left edge.
    const int left = d.left() + 40;
    // Truncation could give an empty drag: at 0.025 m per pixel, 0.01 m is 0.4 pixels, which
    // becomes 0 and is raised to 1.
    const int width = std::max(1, int(0.01 / perPixel));
    ASSERT_TRUE(frame_->Commands().Execute(kIdZoomSelect));
    QTest::mousePress(view_, Qt::LeftButton, {}, QPoint(left, d.center().y()));
    QTest::mouseMove(view_, QPoint(left + width, d.center().y()));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(left + width, d.center().y()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view_->Zoomed());
    EXPECT_NEAR(view_->Visible().y - view_->Visible().x, CDRNCrossSectionView::kNarrowest, 1e-12);
    // The left edge comes from a whole pixel, hence a tolerance of one pixel; the width is a fixed
    // constant and is held to rounding error.
    EXPECT_NEAR(view_->Visible().x, full.x + (left - d.left()) * perPixel, perPixel);
    // Zooming in any further keeps 0.03 m.
    view_->OnZoomZoomin();
    EXPECT_NEAR(view_->Visible().y - view_->Visible().x, CDRNCrossSectionView::kNarrowest, 1e-12);

    // At the line's end the narrow range ends there.
    view_->OnZoomGrid();
    EXPECT_FALSE(view_->Zoomed());
    Paint();
    ASSERT_TRUE(frame_->Commands().Execute(kIdZoomSelect));
    // The last pixel column of the area. A 0.03 m range starting there would run past the line, so
    // it is moved back to end at full.y.
    const int right = d.left() + d.width() - 1;
    QTest::mousePress(view_, Qt::LeftButton, {}, QPoint(right - 1, d.center().y()));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(right, d.center().y()));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(view_->Visible().y, full.y);
    EXPECT_NEAR(view_->Visible().x, full.y - CDRNCrossSectionView::kNarrowest, 1e-12);

    // A pan from 300 to 200 pixels moves 100 pixels' worth to greater distances.
    view_->OnZoomGrid();
    Paint();
    // The drag starts at pixel 300, which has to lie inside the data area.
    ASSERT_GT(d.right(), 300);
    ASSERT_TRUE(frame_->Commands().Execute(kIdPan));
    const int y = d.center().y();
    QTest::mousePress(view_, Qt::LeftButton, {}, QPoint(300, y));
    QTest::mouseMove(view_, QPoint(200, y));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, QPoint(200, y));
    QCoreApplication::processEvents();
    // Both ends move by the same distance, at 0.025 m per pixel by 2.5 m. The far end passes the
    // end of the fitted range, so a pan is not held to it as the page steps below are.
    EXPECT_NEAR(view_->Visible().x, full.x + 100 * perPixel, 1e-9);
    EXPECT_NEAR(view_->Visible().y, full.y + 100 * perPixel, 1e-9);
    ASSERT_TRUE(frame_->Commands().Execute(kIdPan));

    // Zoom out doubles the range about its centre; the page steps keep to the line's extent.
    view_->OnZoomGrid();
    view_->OnZoomZoomin();
    Paint();
    const S2DMeasure half = view_->Visible();
    EXPECT_NEAR(half.y - half.x, (full.y - full.x) / 2, 1e-12);
    view_->OnHScroll(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(view_->Visible().y, full.y, 1e-6);
    // From the far end the start is one whole visible range away, half the line; two steps back
    // are enough, and any excess must stop at the start.
    view_->OnHScroll(QAbstractSlider::SliderPageStepSub);
    view_->OnHScroll(QAbstractSlider::SliderPageStepSub);
    EXPECT_NEAR(view_->Visible().x, full.x, 1e-6);
    const S2DMeasure before = view_->Visible();
    view_->OnHScroll(QAbstractSlider::SliderMove);
    EXPECT_EQ(view_->Visible().x, before.x) << "an unmoved thumb changes nothing";
    view_->OnZoomZoomout();
    EXPECT_NEAR(view_->Visible().y - view_->Visible().x, full.y - full.x, 1e-9);
}

TEST_F(CrossSectionViewTest, AClickChoosesTheSliceItsTimeFallsIn) {
    Start();
    // Starting from another slice makes sure that the 2 found below comes from the click.
    doc_->SetCurrentSlice(0);
    Paint();
    const CProcessedLineMng* mng = doc_->GetProcessedLineMng();
    ASSERT_GE(mng->Slices().size(), 3u);
    CCursor* cursor = view_->Cursor();
    ASSERT_NE(cursor, nullptr);
    const S2DMeasure time = mng->Slices()[2].time;
    const QRect area = cursor->Area();
    // The middle of the slice leaves the most room for truncating to a whole pixel row without
    // landing in a neighbour.
    const double mid = (time.x + time.y) / 2;
    // Linear mapping of time to a row: with the area's top at 50, a height of 300 and a range of 0
    // to 60, a time of 10 lands on row 50 + 10 / 60 * 300 = 100.
    const int y = int(area.top() +
                      (mid - cursor->Range().x) / (cursor->Range().y - cursor->Range().x) * (area.height()));
    QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(area.center().x(), y));
    EXPECT_EQ(doc_->GetCurrentSlice(), 2);
    EXPECT_EQ(cursor->CurrentSlice(), 2);
    EXPECT_LE(cursor->SliceTopLine(), y);
    EXPECT_GE(cursor->SliceBottomLine(), y);
    // While a mouse mode is on a click chooses nothing.
    ASSERT_TRUE(frame_->Commands().Execute(kIdMeasure));
    QTest::mouseClick(view_, Qt::LeftButton, {}, QPoint(area.center().x(), area.top() + 2));
    EXPECT_EQ(doc_->GetCurrentSlice(), 2);
}

TEST_F(CrossSectionViewTest, AReleasedHyperbolaDragIsHeldToTheVelocityBounds) {
    Start();
    Paint();
    // The unit packs metres in the upper 16 bits and nanoseconds in the lower, which makes it
    // metres per nanosecond.
    view_->StartCalibration(
        SMeasure(0.1, Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND))));
    EXPECT_TRUE(view_->Calibrating());
    Paint();
    EXPECT_FALSE(view_->HyperbolaShape().extent.isEmpty()) << "the marker is drawn";
    // Velocities outside 0.06 to 0.18 are stored as the nearer bound, so 0.25 becomes 0.18 and
    // 0.05 becomes 0.06.
    view_->ReleaseVelocityDrag(0.25);
    EXPECT_DOUBLE_EQ(view_->CalibratedVelocity(), 0.18);
    view_->ReleaseVelocityDrag(0.05);
    EXPECT_DOUBLE_EQ(view_->CalibratedVelocity(), 0.06);
    double finished = 0;
    // A new calibration replaces the 0.06 left by the last drag. Nothing is dragged this time, so
    // ending it must hand the callback the starting value.
    view_->StartCalibration(
        SMeasure(0.12, Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND))),
        [&finished](double v) { finished = v; });
    view_->EndCalibration();
    EXPECT_FALSE(view_->Calibrating());
    EXPECT_DOUBLE_EQ(finished, 0.12);
}

TEST_F(CrossSectionViewTest, TheVelocityEstimateOfDataProcessingRunsInTheViewAndReturns) {
    Start();
    int shown = 0;
    std::string velocity;
    int asked = 0;
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        // The message box is sorted out first, because the assertion below would fail on any
        // dialog that is not the processing dialog.
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            // The document asks whether the velocity found is to be kept.
            ++asked;
            box->button(QMessageBox::Yes)->click();
            return;
        }
        auto* d = dynamic_cast<CDataProcessingDlg*>(&dialog);
        ASSERT_NE(d, nullptr);
        // The first showing asks for the hyperbola, which leaves the view calibrating; the second
        // reads the velocity brought back and closes the dialog so that its modal run ends.
        if (++shown == 1) {
            d->RequestHyperbola();
        } else {
            velocity = d->Edit(1056)->text().toStdString();
            d->reject();
        }
    });
    app_->Services().dataProcessing(*doc_, 0);
    EXPECT_TRUE(view_->Calibrating());
    view_->ReleaseVelocityDrag(0.12);
    ASSERT_TRUE(view_->OnCommand(kIdHyperbolaCalibration));
    EXPECT_FALSE(view_->Calibrating());
    // Lets queued work run while the answer is still installed, so that the question and the
    // reopened dialog are both met by it.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(shown, 2) << "the dialog opens again";
    EXPECT_EQ(velocity, "0.12");
}

TEST_F(CrossSectionViewTest, CalibrationFromTheToolbarShowsTheHyperbolaAndEndsInTheDocument) {
    Start();
    doc_->OnToolHyperbolavelocitycalibration();
    EXPECT_EQ(doc_->CalibrationState(), 1);
    EXPECT_TRUE(view_->Calibrating()) << "the view shows the hyperbola to fit";
    // Ending where it started asks nothing and leaves the velocity.
    Orlo::CScopedModalAnswer unexpected(
        [](QDialog& dialog) { ADD_FAILURE() << "asked: " << dialog.windowTitle().toStdString(); });
    ASSERT_TRUE(view_->OnCommand(kIdHyperbolaCalibration));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view_->Calibrating());
    EXPECT_EQ(doc_->CalibrationState(), 0);
}

TEST_F(CrossSectionViewTest, TheSettingsCommandOpensTheSettingsDialog) {
    Start();
    bool opened = false;
    Orlo::CScopedModalAnswer answer([&](QDialog& dialog) {
        // The cast gives null for any other dialog, so the flag tells which one opened. Rejecting
        // it lets the modal run, and with it OnCommand, return.
        opened = dynamic_cast<CSettingsDlg*>(&dialog) != nullptr;
        dialog.reject();
    });
    ASSERT_TRUE(view_->OnCommand(kIdViewSettings));
    EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
