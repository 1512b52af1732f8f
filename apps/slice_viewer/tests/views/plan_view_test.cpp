// The plan view in the program's main window over a generated grid: the slice drawn cell by cell at any
// zoom, the information text and title, line and slice steps by key and command, zooming, panning and the
// rubber band, the view's commands, and the switches kept in the settings file.

#include "apps/slice_viewer/views/drn_plan_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/app/drn_app.h"
#include "apps/slice_viewer/frame/child_frame.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/slice_program_fixture.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

class PlanViewTest : public SliceProgramTest {
protected:
    /// The program started on a generated grid (named `name` when given), its plan window shown alone.
    void Start(const std::string& name = {}) { StartWith(DiffractorGrid(), name); }
    void StartWith(const Grid& grid, const std::string& name = {}) {
        StartOn(grid, name);
        if (HasFatalFailure()) return;
        view_ = planFrame_->PlanView();
        ASSERT_NE(view_, nullptr);
        doc_ = &view_->GetDocument()[0];
        Show(planFrame_);
        QObject::connect(doc_, &CDRNDoc::updated,
                         [this](int hint, const QVariant&) { hints_.push_back(hint); });
    }
    /// The program started on five lines a metre apart with a target buried under lines `first` to
    /// `last`, 1.4 m to 2.6 m along and in samples kTargetTop to kTargetBottom; neither migration nor the
    /// lines' mean traces may carry it into other places or slices.
    static constexpr int kTargetTop = 70, kTargetBottom = 95;
    void StartWithTargetUnder(int first, int last) {
        Grid grid;
        for (int k = 0; k < 5; ++k)
            grid.lines.push_back(With([k, first, last](GridLine& l) {
                l.across = k;
                if (k < first || k > last) return;
                l.targetFirstTrace = 14;
                l.targetLastTrace = 26;
                l.targetFirstSample = kTargetTop;
                l.targetLastSample = kTargetBottom;
            }));
        std::filesystem::create_directories(home_ / "config" / "Halvex");
        Orlo::Testing::WriteFileBytes(home_ / "config" / "Halvex" / "VQ_Mapper.ini",
                                      "[Processing]\r\nMigration=N\r\nBackgroundSubtraction=N\r\n");
        StartWith(grid);
    }
    /// Paints the view and returns the picture.
    QImage Paint() { return view_->grab().toImage(); }
    std::string Pane(int pane) const { return frame_->StatusPane(pane)->text().toStdString(); }

    CDRNPlanView* view_ = nullptr;
    CDRNDoc* doc_ = nullptr;
    std::vector<int> hints_;
};

/// Checks that the picture shows each cell of the slice image in its own colour at the cell's centre.
void ExpectCellsAtTheirPlaces(CDRNPlanView& view, const QImage& picture) {
    const QImage& cells = view.SliceImage();
    ASSERT_FALSE(cells.isNull());
    SRectMeasure bounds;
    ASSERT_TRUE(view.GetDocument()->GetDataBounds(bounds, -1));
    const double s = view.Scale().value;
    const double cw = (bounds.right - bounds.left) / cells.width();
    const double ch = (bounds.top - bounds.bottom) / cells.height();
    int checked = 0;
    for (int row = 0; row < cells.height(); row += 3)
        for (int column = 0; column < cells.width(); column += 3) {
            const double x = bounds.left + (column + 0.5) * cw, y = bounds.top - (row + 0.5) * ch;
            const QPoint at = view.Mapping().map(QPointF(x * s, y * s)).toPoint();
            // Only the visible cells, away from the lines drawn over them.
            if (!view.ClientPlotRect().adjusted(2, 2, -2, -2).contains(at)) continue;
            bool nearLine = false;
            for (const double across : {0.0, 4.0})
                nearLine = nearLine || std::fabs(x - across) < 2 * cw || std::fabs(y - across) < 2 * ch;
            if (nearLine) continue;
            ++checked;
            ASSERT_EQ(picture.pixel(at), cells.pixel(column, row)) << "cell " << column << "," << row;
        }
    EXPECT_GT(checked, 4);
}

/// Where the view draws the grid's data bounds, in the view's pixels.
QRectF GridOnScreen(CDRNPlanView& view) {
    SRectMeasure bounds;
    EXPECT_TRUE(view.GetDocument()->GetDataBounds(bounds, -1));
    const double s = view.Scale().value;
    return QRectF(view.Mapping().map(QPointF(bounds.left * s, bounds.top * s)),
                  view.Mapping().map(QPointF(bounds.right * s, bounds.bottom * s)))
        .normalized();
}

/// The grid is fitted: wholly inside the plot area and across all of it in one direction.
void ExpectFitted(CDRNPlanView& view) {
    view.grab();
    const QRectF grid = GridOnScreen(view);
    const QRectF plot = QRectF(view.ClientPlotRect()).adjusted(-2, -2, 2, 2);
    EXPECT_TRUE(plot.contains(grid)) << "the grid lies inside the plot area";
    const bool across = grid.width() >= view.ClientPlotRect().width() - 3;
    const bool down = grid.height() >= view.ClientPlotRect().height() - 3;
    EXPECT_TRUE(across || down) << "grid " << grid.width() << " x " << grid.height() << " in a plot of "
                                << view.ClientPlotRect().width() << " x " << view.ClientPlotRect().height();
}

// Started as the program starts, the plan window tiled above the cross-section shows the whole grid,
// across the plot area in one direction and over at least four fifths of the window; a resize of the
// window fits it again, whatever its shape, until the user zooms: then a resize keeps the zoom.
TEST_F(PlanViewTest, ThePlanFitsTheGridToItsWindowUntilTheUserZooms) {
    StartOn(DiffractorGrid());
    ASSERT_FALSE(HasFatalFailure());
    app_->SizeMainWindow(QSize(1280, 800));
    QCoreApplication::processEvents();
    ASSERT_GT(planFrame_->width(), 1000);
    view_ = planFrame_->PlanView();
    ASSERT_NE(view_, nullptr);
    ExpectFitted(*view_);
    const QRectF grid = GridOnScreen(*view_);
    EXPECT_GE(std::max(grid.width() / view_->width(), grid.height() / view_->height()), 0.8)
        << "grid " << grid.width() << " x " << grid.height() << " in a window of " << view_->width() << " x "
        << view_->height();

    for (const QSize size : {QSize(900, 300), QSize(300, 700), QSize(500, 500), QSize(1200, 400)}) {
        SCOPED_TRACE(size.width());
        planFrame_->resize(size);
        QCoreApplication::processEvents();
        ExpectFitted(*view_);
    }
    view_->OnZoomZoomin();
    planFrame_->resize(700, 500);
    QCoreApplication::processEvents();
    view_->grab();
    EXPECT_TRUE(view_->Zoomed());
    EXPECT_FALSE(QRectF(view_->ClientPlotRect()).adjusted(-2, -2, 2, 2).contains(GridOnScreen(*view_)))
        << "the user's zoom stays: the grid runs on beyond the plot";
    view_->OnZoomGrid();
    ExpectFitted(*view_);
}

TEST_F(PlanViewTest, TheSliceIsDrawnCellByCellAtAnyZoomWithoutGrowing) {
    Start();
    view_->SelectSlice(view_->GetLastSliceIndex() / 2, true);
    ExpectCellsAtTheirPlaces(*view_, Paint());
    const int builds = view_->ImageBuilds();
    const QSize cells = view_->SliceImage().size();
    for (int i = 0; i < 9; ++i) view_->OnZoomZoomin();  // about 7.5 times
    const QImage zoomed = Paint();
    ExpectCellsAtTheirPlaces(*view_, zoomed);
    EXPECT_EQ(view_->ImageBuilds(), builds) << "zooming only scales the prepared image";
    EXPECT_EQ(view_->SliceImage().size(), cells) << "the image keeps one pixel per cell";

    // Repaints, and pictures made again with unchanged GPS settings and extents, rebuild nothing.
    const int rebuilds = view_->GpsRebuilds();
    Paint();
    doc_->SetCurrentSlice(doc_->GetCurrentSlice());
    Paint();
    EXPECT_EQ(view_->GpsRebuilds(), rebuilds);
    // A change the GPS data report is taken in by the next picture the document asks for.
    doc_->GpsData().SetStatus(true);
    Paint();
    EXPECT_EQ(view_->GpsRebuilds(), rebuilds) << "a paint only shows the picture";
    doc_->UpdateAllViews(kHintViewSettings);
    Paint();
    EXPECT_EQ(view_->GpsRebuilds(), rebuilds + 1) << "a change the GPS data report";
}

TEST_F(PlanViewTest, TheInformationTextAndTitleFollowTheSettings) {
    const std::string name = std::string(26, 'n') + ".jql";  // 30 characters
    Start(name);
    view_->BuildInfoText();
    const std::string text = view_->InfoText().toStdString();
    EXPECT_EQ(text.substr(0, 1 + 22 + 3 + 2), "V" + std::string(22, 'n') + "...\n\n");

    doc_->GetViewSettings().displayUnit = UNIT_TYPE::FOOT;
    doc_->GetProcessParams().sliceResolution = SMeasure(0.1, UNIT_TYPE::METER);
    view_->BuildInfoText();
    EXPECT_NE(view_->InfoText().toStdString().find("]@ 0.328 ft\n"), std::string::npos)
        << view_->InfoText().toStdString();

    const std::string title = planFrame_->windowTitle().toStdString();
    EXPECT_NE(title.find(" [Slice(ft)"), std::string::npos) << title;
    view_->TogglePCD();
    EXPECT_TRUE(planFrame_->windowTitle().endsWith(" [PCD]")) << planFrame_->windowTitle().toStdString();
    view_->BuildInfoText();
    EXPECT_NE(view_->InfoText().toStdString().find("Slice: PCD (Auto - "), std::string::npos);
    // The lines of this grid hold no per-trace values: the PCD button is off.
    Orlo::Ui::SCommandState state;
    ASSERT_TRUE(view_->OnUpdateCommand(kIdTogglePcd, state));
    EXPECT_FALSE(state.enabled);
}

TEST_F(PlanViewTest, KeysAndCommandsStepThroughLinesAndSlices) {
    Start();
    const auto state = [this](int id) {
        Orlo::Ui::SCommandState s;
        EXPECT_TRUE(view_->OnUpdateCommand(id, s));
        return s;
    };
    // Up and Down wrap round the two X lines.
    const int first = doc_->Current().currentLine;
    QTest::keyClick(view_, Qt::Key_Up);
    const int second = doc_->Current().currentLine;
    EXPECT_NE(second, first);
    EXPECT_EQ(view_->Navigation().lineType, 2);
    QTest::keyClick(view_, Qt::Key_Up);
    EXPECT_EQ(doc_->Current().currentLine, first) << "past the last X line comes the first";
    QTest::keyClick(view_, Qt::Key_Down);
    EXPECT_EQ(doc_->Current().currentLine, second) << "before the first comes the last";

    // Page Down: the next slice, with hint 102.
    const int slice = view_->GetCurrentSlice();
    hints_.clear();
    QTest::keyClick(view_, Qt::Key_PageDown);
    EXPECT_EQ(view_->GetCurrentSlice(), slice + 1);
    EXPECT_EQ(doc_->GetCurrentSlice(), slice + 1);
    EXPECT_NE(std::find(hints_.begin(), hints_.end(), kHintSliceSelected), hints_.end());
    // The last slice: Down stays enabled and changes nothing.
    QTest::keyClick(view_, Qt::Key_End);
    const int last = view_->GetLastSliceIndex();
    EXPECT_EQ(view_->GetCurrentSlice(), last);
    EXPECT_TRUE(state(kIdSliceDown).enabled);
    EXPECT_TRUE(frame_->Commands().Execute(kIdSliceDown));
    EXPECT_EQ(view_->GetCurrentSlice(), last);
    QTest::keyClick(view_, Qt::Key_Home);
    EXPECT_EQ(view_->GetCurrentSlice(), 0);
    EXPECT_FALSE(state(kIdSliceUp).enabled);

    // X lines only: Left and Right are off, and their keys do nothing.
    doc_->GetProcessParams().xySlice = 0;
    EXPECT_FALSE(state(kIdLineLeft).enabled);
    EXPECT_FALSE(state(kIdLineRight).enabled);
    EXPECT_TRUE(state(kIdLineUp).enabled);
    const int line = doc_->Current().currentLine;
    QTest::keyClick(view_, Qt::Key_Left);
    EXPECT_EQ(doc_->Current().currentLine, line);
    doc_->GetProcessParams().xySlice = 1;
    EXPECT_FALSE(state(kIdLineUp).enabled);
    EXPECT_TRUE(state(kIdLineRight).enabled);
}

TEST_F(PlanViewTest, TheScaleSwitchTakesTheGridAlongAndTheSettingsFileKeepsThem) {
    Start();
    INIAccess& ini = app_->Ini();
    ini.WriteLogical("View", "ScaleGrid", true);
    ASSERT_TRUE(view_->ShowScale());
    ASSERT_TRUE(frame_->Commands().Execute(kIdShowScale));
    EXPECT_FALSE(view_->ShowScale());
    EXPECT_FALSE(view_->ShowScaleGrid()) << "the grid goes with the scale";
    EXPECT_FALSE(ini.ReadLogical("View", "Scale", 1));
    ASSERT_TRUE(frame_->Commands().Execute(kIdShowScale));
    EXPECT_TRUE(view_->ShowScale());
    EXPECT_TRUE(view_->ShowScaleGrid()) << "and comes back as the settings file has it";
    ASSERT_TRUE(frame_->Commands().Execute(kIdShowSlice));
    EXPECT_FALSE(view_->ShowSlice());
    EXPECT_FALSE(ini.ReadLogical("View", "Slice", 1));
    ASSERT_TRUE(frame_->Commands().Execute(kIdShowLines));
    EXPECT_FALSE(ini.ReadLogical("View", "Lines", 1));
}

TEST_F(PlanViewTest, AFailedDrawIsToldOnceAfterThePaint) {
    Start();
    Paint();
    ASSERT_FALSE(view_->SliceImage().isNull());
    // Data bounds of no width: the image has nowhere to go.
    doc_->GetProcessParams().dataLimitType = 3;
    doc_->GetProcessParams().dataLimit = SRectMeasure(1.0, 2.0, 1.0, 1.0, UNIT_TYPE::METER);
    Orlo::Testing::ModalScript script({Orlo::Testing::Press(QMessageBox::Ok)});
    // The picture is made again (the document selects its slice again) and painted.
    doc_->SetCurrentSlice(doc_->GetCurrentSlice());
    Paint();
    EXPECT_TRUE(script.asked.empty()) << "not from inside the drawing or the paint";
    QCoreApplication::processEvents();
    EXPECT_EQ(script.asked, std::vector<std::string>{CDRNPlanView::kDrawFailedText});
    doc_->SetCurrentSlice(doc_->GetCurrentSlice());
    Paint();
    QCoreApplication::processEvents();
    EXPECT_EQ(script.asked.size(), 1u) << "once until a draw succeeds";
}

// A grid with a buried target under the middle of its middle lines: each slice shows the target where it
// lies (against the plan beside it) and nowhere else, stepping down through the slices with the view's
// keys and back up, with nothing exported in between.
TEST_F(PlanViewTest, EachSliceShowsTheBuriedTargetOnlyWhereItLies) {
    constexpr int kTop = kTargetTop, kBottom = kTargetBottom;
    StartWithTargetUnder(1, 3);
    ASSERT_FALSE(HasFatalFailure());
    const CProcessedLineMng* mng = doc_->GetProcessedLineMng();
    const CProcessedGridLine* line = mng->GetProcessedLine(0, 2);
    ASSERT_NE(line, nullptr);

    // Which slices lie inside the target, and which well away from it (in samples; the others touch its
    // edges, where processing blurs it).
    enum EPlace { kInside, kAway, kEdge };
    std::vector<EPlace> places;
    for (const auto& slice : mng->Slices()) {
        double first = line->Time2SampleIdx(slice.time.X(UNIT_TYPE::NANOSECOND));
        double last = line->Time2SampleIdx(slice.time.Y(UNIT_TYPE::NANOSECOND));
        if (last < first) std::swap(first, last);
        places.push_back(first >= kTop && last <= kBottom           ? kInside
                         : last < kTop - 12 || first > kBottom + 12 ? kAway
                                                                    : kEdge);
    }
    ASSERT_GE(std::count(places.begin(), places.end(), kInside), 1);
    ASSERT_GE(std::count(places.begin(), places.end(), kAway), 2);

    // The picture over the target's middle and beside the target, between the same two lines (off the
    // lines drawn over the slice).
    const auto contrast = [&] {
        const QImage picture = Paint();
        const double s = view_->Scale().value;
        const auto at = [&](double x, double y) {
            return picture.pixelColor(view_->Mapping().map(QPointF(x * s, y * s)).toPoint());
        };
        const QColor target = at(2.0, 1.5), beside = at(0.5, 1.5);
        return std::abs(target.red() - beside.red()) + std::abs(target.green() - beside.green()) +
               std::abs(target.blue() - beside.blue());
    };
    const auto expectSlice = [&](int k) {
        ASSERT_EQ(view_->GetCurrentSlice(), k);
        const int seen = contrast();
        if (places[size_t(k)] == kInside) {
            EXPECT_GT(seen, 120) << "slice " << k << " hides the target";
        } else if (places[size_t(k)] == kAway) {
            EXPECT_LT(seen, 60) << "slice " << k << " shows a target not there";
        }
    };
    const int last = int(places.size()) - 1;
    QTest::keyClick(view_, Qt::Key_Home);
    expectSlice(0);
    for (int k = 1; k <= last; ++k) {
        QTest::keyClick(view_, Qt::Key_PageDown);
        expectSlice(k);
    }
    for (int k = last - 1; k >= 0; --k) {
        QTest::keyClick(view_, Qt::Key_PageUp);
        expectSlice(k);
    }
}

// The plan shows north up: a target buried under the northern lines only is seen where those lines lie
// on the screen (the larger y up), and the southern strip shows none.
TEST_F(PlanViewTest, TheSliceIsShownNorthUp) {
    constexpr int kTop = kTargetTop, kBottom = kTargetBottom;
    StartWithTargetUnder(3, 4);
    ASSERT_FALSE(HasFatalFailure());
    const CProcessedLineMng* mng = doc_->GetProcessedLineMng();
    const CProcessedGridLine* line = mng->GetProcessedLine(0, 2);
    ASSERT_NE(line, nullptr);
    // A slice wholly inside the target's samples.
    int inside = -1;
    for (int k = 0; k < int(mng->Slices().size()) && inside < 0; ++k) {
        const auto& slice = mng->Slices()[size_t(k)];
        double first = line->Time2SampleIdx(slice.time.X(UNIT_TYPE::NANOSECOND));
        double last = line->Time2SampleIdx(slice.time.Y(UNIT_TYPE::NANOSECOND));
        if (last < first) std::swap(first, last);
        if (first >= kTop && last <= kBottom) inside = k;
    }
    ASSERT_GE(inside, 0);
    view_->SelectSlice(inside, true);
    const QImage picture = Paint();
    const double s = view_->Scale().value;
    const auto at = [&](double x, double y) {
        const QPoint point = view_->Mapping().map(QPointF(x * s, y * s)).toPoint();
        EXPECT_TRUE(view_->ClientPlotRect().contains(point)) << x << "," << y;
        return picture.pixelColor(point);
    };
    // The target against the same row away from it.
    const auto contrast = [&](double y) {
        const QColor target = at(2.0, y), beside = at(0.5, y);
        return std::abs(target.red() - beside.red()) + std::abs(target.green() - beside.green()) +
               std::abs(target.blue() - beside.blue());
    };
    EXPECT_GT(contrast(3.5), 120) << "the northern lines' target is not where they lie";
    EXPECT_LT(contrast(0.5), 60) << "the southern strip shows a target";
    // North is up on the screen.
    EXPECT_LT(view_->Mapping().map(QPointF(2.0 * s, 3.5 * s)).y(),
              view_->Mapping().map(QPointF(2.0 * s, 0.5 * s)).y());
}

TEST(KeyStepTest, CtrlShiftAndPlainStepsSnapToTheirMultiples) {
    struct Case {
        int position;
        bool forward;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Case cases[] = {
        {7, false, Qt::NoModifier, 2},
        {7, true, Qt::NoModifier, 3},
        {10, false, Qt::NoModifier, 5},
        {10, true, Qt::NoModifier, 5},
        {7, false, Qt::ShiftModifier, 7},
        {7, true, Qt::ShiftModifier, 3},
        {20, true, Qt::ShiftModifier, 10},
        {7, true, Qt::ControlModifier, 1},
        {7, false, Qt::ControlModifier | Qt::ShiftModifier, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDRNView::GetKeyStep(c.position, c.forward, c.modifiers), c.step)
            << c.position << (c.forward ? " up" : " down");
}

TEST_F(PlanViewTest, ZoomingPanningAndTheRubberBand) {
    Start();
    Paint();
    const SRectMeasure start = view_->PlanMap().GetRequestedDimensions();
    for (int i = 0; i < 3; ++i) view_->OnZoomZoomin();
    EXPECT_TRUE(view_->Zoomed());
    for (int i = 0; i < 3; ++i) view_->OnZoomZoomout();
    const SRectMeasure back = view_->PlanMap().GetRequestedDimensions();
    EXPECT_NEAR(back.left, start.left, 1e-12);
    EXPECT_NEAR(back.top, start.top, 1e-12);
    EXPECT_NEAR(back.right, start.right, 1e-12);
    EXPECT_NEAR(back.bottom, start.bottom, 1e-12);
    view_->OnZoomGrid();
    EXPECT_FALSE(view_->Zoomed());
    // The view's own end-of-drag messages are out of the routed commands' way: the grid file's errors
    // (1281) and the next command are not the view's.
    EXPECT_FALSE(view_->OnCommand(1281));
    EXPECT_FALSE(view_->OnCommand(1282));
    Paint();

    const QRect plot = view_->ClientPlotRect();
    const QPoint centre = plot.center();
    // A band of 2 pixels changes nothing.
    ASSERT_TRUE(frame_->Commands().Execute(kIdZoomSelect));
    EXPECT_EQ(view_->MouseMode(), kModeZoomSelect);
    QTest::mousePress(view_, Qt::LeftButton, {}, centre);
    QTest::mouseMove(view_, centre + QPoint(2, 2));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, centre + QPoint(2, 2));
    EXPECT_EQ(view_->MouseMode(), kModeNone);
    const SRectMeasure fitted = view_->PlanMap().GetRequestedDimensions();
    EXPECT_DOUBLE_EQ(fitted.left, start.left);
    EXPECT_DOUBLE_EQ(fitted.right, start.right);
    // One over the left scale is clipped to the plot area.
    ASSERT_TRUE(frame_->Commands().Execute(kIdZoomSelect));
    const QPoint from(plot.left() + 20, plot.top() + 20), to(plot.left() - 15, plot.top() + 120);
    QTest::mousePress(view_, Qt::LeftButton, {}, from);
    QTest::mouseMove(view_, to);
    QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
    EXPECT_EQ(view_->RubberBand().left(), plot.left());
    EXPECT_TRUE(view_->Zoomed());

    // A pan of 100 pixels to the right moves the window 100 pixels' worth to the left.
    view_->OnZoomGrid();
    Paint();
    const SRectMeasure before = view_->PlanMap().GetRequestedDimensions();
    const double perPixel = view_->DeviceToWorld(QPoint(1, 0)).x - view_->DeviceToWorld(QPoint(0, 0)).x;
    ASSERT_TRUE(frame_->Commands().Execute(kIdPan));
    EXPECT_EQ(view_->MouseMode(), kModePanArmed);
    QTest::mousePress(view_, Qt::LeftButton, {}, centre);
    EXPECT_EQ(view_->MouseMode(), kModePanning);
    QTest::mouseMove(view_, centre + QPoint(100, 0));
    QTest::mouseRelease(view_, Qt::LeftButton, {}, centre + QPoint(100, 0));
    EXPECT_EQ(view_->MouseMode(), kModePanArmed) << "armed again for the next drag";
    const SRectMeasure after = view_->PlanMap().GetRequestedDimensions();
    EXPECT_NEAR(after.left, before.left - 100 * perPixel, 1e-9);
    EXPECT_NEAR(after.right, before.right - 100 * perPixel, 1e-9);
    EXPECT_NEAR(after.top, before.top, 1e-9);
}

TEST_F(PlanViewTest, ContrastAndSensitivityStepThroughTheViewSettings) {
    Start();
    SViewSettings settings = doc_->GetViewSettings();
    settings.sliceContrast = 7;
    settings.sliceSensitivity = 98;
    doc_->SaveViewSettings(settings);
    const int builds = view_->ImageBuilds();
    ASSERT_TRUE(frame_->Commands().Execute(kIdContrastDecrease));
    EXPECT_EQ(doc_->GetViewSettings().sliceContrast, 5);
    EXPECT_GT(view_->ImageBuilds(), builds) << "the slice is coloured again";
    ASSERT_TRUE(frame_->Commands().Execute(kIdSensitivityIncrease));
    EXPECT_EQ(doc_->GetViewSettings().sliceSensitivity, 100);
    Orlo::Ui::SCommandState state;
    ASSERT_TRUE(view_->OnUpdateCommand(kIdSensitivityIncrease, state));
    EXPECT_FALSE(state.enabled);
    ASSERT_TRUE(frame_->Commands().Execute(kIdApplyDefaultContrast));
    EXPECT_EQ(doc_->GetViewSettings().sliceContrast, 0);
    EXPECT_EQ(doc_->GetViewSettings().sliceSensitivity, 100);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing

namespace Orlo::Kordel::Testing {
namespace {

/// A view whose data area maps one pixel to a hundredth of the display unit, y growing upwards.
class RulerView : public CDRNView {
public:
    explicit RulerView(CDRNDoc* document) : CDRNView(document, nullptr, EViewKind::Plan) {
        EnsureCursor().SetArea(QRect(0, 0, 1000, 1000), S2DMeasure(0.0, 0.0, UNIT_TYPE::METER));
    }
    S2DMeasure PixelToWorld(QPoint point) const override {
        return S2DMeasure(point.x() * 0.01, (1000 - point.y()) * 0.01,
                          GetDocument()->GetViewSettings().displayUnit);
    }
    bool PositionText(QPoint, std::string&, S2DMeasure&) override { return false; }
};

class MeasureToolTest : public Orlo::Testing::ApplicationTest {};

TEST_F(MeasureToolTest, TheDistanceReadsInTheDisplayUnitAndEndsInsideTheArea) {
    CDRNDoc document(1);
    struct Case {
        Enum<UNIT_TYPE> unit;
        const char* text;
    };
    for (const Case& c :
         {Case{UNIT_TYPE::METER, "Distance=5.00 m"}, Case{UNIT_TYPE::FOOT, "Distance=5.0 ft"}}) {
        document.GetViewSettings().displayUnit = c.unit;
        RulerView view(&document);
        CMeasureTool& tool = view.MeasureTool();
        const QPoint start(100, 900);
        EXPECT_EQ(tool.Update(view, start, false), "Copy coordinates with F8/Shift-F8 ->")
            << "a start measures nothing";
        // 3 east and 4 north.
        EXPECT_EQ(tool.Update(view, QPoint(400, 500), true), c.text);
        // Past the data area the line keeps its last end inside, and its length.
        EXPECT_EQ(tool.Update(view, QPoint(1500, 500), true), c.text);
        EXPECT_EQ(tool.CurrentPoint(), QPoint(400, 500));
        EXPECT_EQ(tool.StartPoint(), start);
        // Back onto the start: the hint again.
        EXPECT_EQ(tool.Update(view, start, true), "Copy coordinates with F8/Shift-F8 ->");
    }
    EXPECT_DOUBLE_EQ(PlanarDistance(3, 0, 4, 0), 5.0);
    EXPECT_DOUBLE_EQ(PlanarDistance(2, 2, -4, 3), 7.0);
}

TEST_F(PlanViewTest, MeasuringInOneViewAndSwitchingItOffClearsTheOthers) {
    Start();
    ASSERT_TRUE(frame_->Commands().Execute(kIdNewSliceWindow));
    CDRNPlanView* other = frame_->ChildFrames().back()->PlanView();
    ASSERT_NE(other, nullptr);
    frame_->MdiArea()->tileSubWindows();
    QCoreApplication::processEvents();
    other->grab();
    Paint();
    ASSERT_FALSE(other->ClientPlotRect().isEmpty());
    ASSERT_TRUE(frame_->Commands().Execute(kIdMeasure));
    EXPECT_EQ(view_->MouseMode(), kModeMeasure) << "the mode is the application's";
    const QPoint from = other->ClientPlotRect().center();
    QTest::mousePress(other, Qt::LeftButton, {}, from);
    QTest::mouseMove(other, from + QPoint(30, -40));
    QTest::mouseRelease(other, Qt::LeftButton, {}, from + QPoint(30, -40));
    EXPECT_TRUE(other->MeasureTool().HasLine());
    const S2DMeasure a = other->DeviceToWorld(from), b = other->DeviceToWorld(from + QPoint(30, -40));
    EXPECT_EQ(Pane(0), "Distance=" + NumberText::Fixed(PlanarDistance(b.x, a.x, b.y, a.y), 2) + " m");
    view_->OnMeasure();
    EXPECT_EQ(view_->MouseMode(), kModeNone);
    EXPECT_FALSE(other->MeasureTool().HasLine()) << "switched off in one view, cleared in the others";
}

TEST_F(PlanViewTest, AMeasureStartedOnThePlotsEdgeDrawsItsLine) {
    Start();
    Paint();
    ASSERT_FALSE(view_->ClientPlotRect().isEmpty());
    ASSERT_TRUE(frame_->Commands().Execute(kIdMeasure));
    const QRect plot = view_->ClientPlotRect();
    // The drawn edge: one pixel right of and below the area the cursor reads.
    for (const QPoint edge :
         {QPoint(plot.right() + 1, plot.center().y()), QPoint(plot.center().x(), plot.bottom() + 1),
          QPoint(plot.left() - 1, plot.top() - 1)}) {
        SCOPED_TRACE(std::to_string(edge.x()) + "," + std::to_string(edge.y()));
        const QPoint to = plot.center();
        QTest::mousePress(view_, Qt::LeftButton, {}, edge);
        QTest::mouseMove(view_, to);
        QTest::mouseRelease(view_, Qt::LeftButton, {}, to);
        EXPECT_TRUE(view_->MeasureTool().HasLine());
        EXPECT_NE(Pane(0).find("Distance="), std::string::npos) << Pane(0);
    }
}

TEST_F(PlanViewTest, TheCursorReadsThePositionAndLeavesNoTrace) {
    Start();
    view_->SelectSlice(2, true);
    const QImage before = Paint();
    const QPoint at = view_->ClientPlotRect().center();
    QTest::mouseMove(view_, at);
    const S2DMeasure world = view_->DeviceToWorld(at);
    const auto& slice = doc_->GetProcessedLineMng()->Slices()[2];
    EXPECT_EQ(Pane(1), "Slice(m): " + NumberText::Fixed(slice.depth.x, 3) + "-" +
                           NumberText::Fixed(slice.depth.y, 3) + ",  X(m): " + NumberText::Fixed(world.x, 3) +
                           ", Y(m): " + NumberText::Fixed(world.y, 3));
    EXPECT_TRUE(Pane(2) == "GPS: N/A" || Pane(2) == "GPS: Disabled") << Pane(2);
    ASSERT_TRUE(view_->Cursor()->HasCrosshair());
    const QImage crossed = Paint();
    EXPECT_NE(crossed, before) << "the crosshair shows";
    EXPECT_EQ(crossed.pixel(at.x(), view_->ClientPlotRect().top() + 3),
              before.pixel(at.x(), view_->ClientPlotRect().top() + 3) ^ 0x00FFFFFF)
        << "the hair inverts what lies beneath";
    // A printed picture has no crosshair.
    QImage printed(before.size(), QImage::Format_RGB32);
    printed.fill(Qt::gray);
    const QImage blank = printed;
    {
        QPainter painter(&printed);
        view_->Cursor()->Draw(painter, true);
    }
    EXPECT_EQ(printed, blank);
    // Leaving the view empties both panes and takes the crosshair away without a trace.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(view_, &leave);
    EXPECT_EQ(Pane(1), "");
    EXPECT_EQ(Pane(2), "");
    EXPECT_FALSE(view_->Cursor()->HasCrosshair());
    EXPECT_EQ(Paint(), before);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
