// The 3D preview: the slice image over its bounds, the panes' layout, line selection by click, keys and
// the project tree, the legend's read-outs in both units, the drill locator, and the depth slider it
// shares with the map window.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/tests/project_frame.h"
#include "apps/project_manager/views/map/map_frame.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/previews/grid_legend_view.h"
#include "apps/project_manager/views/previews/kordel.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "apps/project_manager/views/previews/trevan.h"
#include "apps/project_manager/views/project_view.h"
#include "apps/project_manager/views/scale_view.h"
#include "apps/project_manager/views/slider_button.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/fixture_project/fixture_slices.h"
#include "testing/fixture_project/slice_images.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "utils/core/geometry/position.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {
namespace {

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

using Testing::SliceCellColour;

/// Slices of `grid` as the slice viewer leaves them: `bounds` as its "bounds.txt" and `count` images
/// `size` pixels square.
void WriteSlices(Project& project, const DB::CDBCollection& grid, int count, const std::string& bounds,
                 int size = 200) {
    const fs::path folder = project.WorkDir() / grid.Folder() / Project::SLICE_FOLDER_NAME;
    fs::create_directories(folder);
    Testing::WriteFileBytes(folder / "bounds.txt", bounds);
    ASSERT_TRUE(Testing::WriteSliceImages(folder, count, size));
}

Position<double> Drill(Project& project, const DB::CDBCollection& grid) {
    Position<double> drill;
    project.GetDrillPos(grid.Id(), drill);
    return drill;
}

bool Near(const QColor& a, const QColor& b, int tolerance = 24) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class KordelTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        {
            Testing::FixtureProject fixture;
            gridLines_ = fixture.gridLines;
            Testing::PackFixtureProject(fixture, qrb_);
        }
        std::ofstream(settings_) << "[Settings]\ndo_not_show_gettingstarted_dlg=1\n";
        app_ = std::make_unique<CVADRO_ProjectApp>(settings_);
        app_->Services().linePreview = {};
        document_ = app_->OpenDocumentFile(QString::fromStdString(qrb_.string()));
        ASSERT_NE(document_, nullptr);
        project_ = &document_->ProjectPtr();
        project_->FillCollectionCache();
        grid_ = project_->Collection("Grid1");
        ASSERT_TRUE(grid_);
    }
    void TearDown() override {
        frame_.reset();
        if (CVADRO_ProjectDoc* document = app_->ActiveDocument()) {
            document->SetModifiedFlag(false);
            app_->CloseActiveDocument();
        }
        app_.reset();
    }

    /// Grid1 with `count` slices of `size` pixels square over (0, 2)-(4, 0) metres.
    void GiveSlices(int count, int size = 200) {
        ASSERT_TRUE(Testing::MakeGridSliceCapable(*project_, "Grid1"));
        WriteSlices(*project_, *grid_, count, "0\n2\n4\n0\n" + std::to_string(count) + "\n0.5", size);
    }
    /// The frame on `grid`, shown.
    CKordelFrame& Frame(std::shared_ptr<DB::CDBCollection> grid, QSize size = {900, 700}) {
        frame_ = std::make_unique<CKordelFrame>(*document_);
        frame_->resize(size);
        frame_->show();
        frame_->SetCollection(std::move(grid));
        QApplication::processEvents();
        return *frame_;
    }
    /// The frame's picture at the plan point (x, y) metres.
    QColor ColourAt(CKordelFrame& frame, double x, double y) {
        CKordel& plan = *frame.SplitWindow()->PlanView();
        const QImage picture = frame.grab().toImage();
        const QPoint at = plan.mapTo(&frame, plan.ToPixel(x, y));
        return picture.pixelColor(at * picture.devicePixelRatio());
    }
    Position<double> Drill() {
        Position<double> drill;
        project_->GetDrillPos(grid_->Id(), drill);
        return drill;
    }
    std::shared_ptr<DB::CDBGprLine> GridLine(int index) {
        for (auto it = grid_->line_cbegin(), end = grid_->line_cend(); it != end; ++it)
            if (it->second->Id() == gridLines_.at(index)) return it->second;
        return nullptr;
    }

    Testing::PrivateHome home_;
    fs::path qrb_ = home_ / "fixture.qrb";
    fs::path settings_ = home_ / "settings.ini";
    std::unique_ptr<CVADRO_ProjectApp> app_;
    CVADRO_ProjectDoc* document_ = nullptr;
    Project* project_ = nullptr;
    std::shared_ptr<DB::CDBCollection> grid_;
    std::vector<int32_t> gridLines_;
    std::unique_ptr<CKordelFrame> frame_;
};

// The slice over its bounds: a cell's colour where its grid coordinates fall; the slider brings the next
// slice with one decode and its depth to the title; the PCD layer switches image, export name and the
// legend's PCD row, though the slider asked before; slice 0's name has its depth.
TEST_F(KordelTest, TheSliceLiesOverItsBounds) {
    GiveSlices(3);
    CKordelFrame& frame = Frame(grid_);
    ASSERT_TRUE(frame.ShowsPanes());
    CKordel& plan = *frame.SplitWindow()->PlanView();
    EXPECT_DOUBLE_EQ(plan.Extent().x1, 4.0);
    EXPECT_DOUBLE_EQ(plan.Extent().y0, 2.0);
    // (1, 1.5) is the top-left cell, (3, 0.5) the bottom-right one.
    EXPECT_TRUE(Near(ColourAt(frame, 1.0, 1.5), SliceCellColour(0, 0, 0)));
    EXPECT_TRUE(Near(ColourAt(frame, 3.0, 0.5), SliceCellColour(0, 1, 1)));
    EXPECT_EQ(plan.GetExportName(), "Grid1 [" + QString::fromStdString(project_->GetSliceDepthStr()) + "]");
    EXPECT_EQ(frame.windowTitle(), "Grid1 [" + QString::fromStdString(project_->GetSliceDepthStr()) + "]");

    CGridLegendView& legend = *frame.SplitWindow()->Legend();
    frame.SplitWindow()->SetPcdMax(7);
    const auto pcdRows = [&legend] {
        const std::vector<std::pair<QString, QString>> rows = legend.ShownRows();
        return std::count(rows.begin(), rows.end(),
                          std::pair(QStringLiteral("PCD Max"), QStringLiteral("7")));
    };
    EXPECT_EQ(pcdRows(), 0) << "layer hidden";

    const int decodes = plan.Decodes();
    frame.OnSliceSlider(2);
    EXPECT_EQ(plan.Decodes(), decodes + 1);
    EXPECT_TRUE(Near(ColourAt(frame, 3.0, 1.5), SliceCellColour(1, 1, 0)));
    frame.repaint();
    EXPECT_EQ(plan.Decodes(), decodes + 1) << "a paint decodes nothing";
    EXPECT_EQ(frame.windowTitle(), "Grid1 [" + QString::fromStdString(project_->GetSliceDepthStr()) + "]");
    EXPECT_EQ(legend.ShownRows().front().second, QString::fromStdString(project_->GetSliceDepthStr()));

    const DB::LayerPtr pcd = project_->Layers()->GetLayer(0, DB::LAYER_CONTENT_PCD_SLICE);
    ASSERT_TRUE(pcd);
    pcd->LayerStyle().hidden = false;
    pcd->Write();
    document_->UpdateAllViews(kHintRedraw);
    EXPECT_TRUE(Near(ColourAt(frame, 1.0, 0.5), SliceCellColour(-1, 0, 1)));
    EXPECT_EQ(plan.GetExportName(), "Grid1 [PCD]");
    EXPECT_EQ(pcdRows(), 1);
}

// Without slices: a message in place of the panes, which says why; a "bounds.txt" that is no record
// leaves the plan on the lines' bounds.
TEST_F(KordelTest, WithoutSlicesTheMessageShows) {
    CKordelFrame& frame = Frame(grid_);
    EXPECT_FALSE(frame.ShowsPanes());
    EXPECT_EQ(frame.MessageText(), "Grid1 is not supported");
    EXPECT_EQ(frame.windowTitle(), "Grid1");

    ASSERT_TRUE(Testing::MakeGridSliceCapable(*project_, "Grid1"));
    const fs::path folder = project_->WorkDir() / grid_->Folder() / Project::SLICE_FOLDER_NAME;
    fs::create_directories(folder);
    Testing::WriteFileBytes(folder / "bounds.txt", "abc");
    frame.SetCollection(grid_);
    EXPECT_FALSE(frame.ShowsPanes());
    EXPECT_EQ(frame.MessageText(), "Depth slices have not\nbeen generated for Grid1");
    SRectMeasure lines;
    ASSERT_TRUE(grid_->BoundRect(lines, kMetres, "Straight"));
    const CKordel::SExtent& extent = frame.SplitWindow()->PlanView()->Extent();
    EXPECT_DOUBLE_EQ(extent.x0, lines.left);
    EXPECT_DOUBLE_EQ(extent.x1, lines.right);
    EXPECT_DOUBLE_EQ(extent.y0, lines.top);
    EXPECT_DOUBLE_EQ(extent.y1, lines.bottom);
}

// The layout of the four rows and columns for the plan's proportions.
TEST(KordelLayoutTest, PlanPaneFollowsTheSlice) {
    // A square slice: a square plan of half the smaller size.
    for (const auto& [c, d] : {std::pair{400, 600}, {600, 400}, {301, 301}}) {
        SCOPED_TRACE(std::to_string(c) + " x " + std::to_string(d));
        const std::optional<SKordelLayout> square = KordelLayout(c, d, 1.0004);
        ASSERT_TRUE(square);
        EXPECT_EQ(square->rows[1], std::min(c, d) / 2);
        EXPECT_EQ(square->columns[1], std::min(c, d) / 2);
        EXPECT_EQ(square->rows[0], CKordelSplitWnd::kRulerRow);
        EXPECT_EQ(square->columns[0], CKordelSplitWnd::kRulerColumn);
    }
    // Too small a window keeps the layout it has.
    EXPECT_FALSE(KordelLayout(100, 600, 1.0));
    EXPECT_FALSE(KordelLayout(600, 100, 2.0));
    // No size is ever negative, for any proportions; rows 3 and column 3 keep a pixel.
    for (const double r : {0.001, 0.2, 0.5, 1.0, 1.7, 4.0, 1000.0})
        for (const int c : {101, 150, 400, 1500})
            for (const int d : {101, 170, 640, 2000}) {
                const std::optional<SKordelLayout> layout = KordelLayout(c, d, r);
                ASSERT_TRUE(layout);
                for (int i = 0; i < 4; ++i) {
                    EXPECT_GE(layout->rows[i], 0) << r << " " << c << " " << d;
                    EXPECT_GE(layout->columns[i], 0) << r << " " << c << " " << d;
                }
                EXPECT_GE(layout->rows[3], 1);
                EXPECT_GE(layout->columns[3], 1);
            }
    // A wide slice in a wide window: the plan is wider than tall, by the slice's ratio.
    const std::optional<SKordelLayout> wide = KordelLayout(500, 900, 2.0);
    ASSERT_TRUE(wide);
    EXPECT_NEAR(static_cast<double>(wide->columns[1]) / wide->rows[1], 2.0, 0.02);
}

// A zero-size extent leaves the rulers as they were and the ratio at 1.
TEST_F(KordelTest, ZeroExtentLeavesTheRulers) {
    GiveSlices(2);
    CKordelFrame& frame = Frame(grid_);
    CKordelSplitWnd& split = *frame.SplitWindow();
    const ScaleRange before = split.XRuler()->Tics().GetRange();
    split.UpdateRulers(kMetres, 1, 2, 1, 0);
    EXPECT_EQ(split.AspectRatio(), 1.0);
    EXPECT_EQ(split.XRuler()->Tics().GetRange().max, before.max);
    EXPECT_EQ(split.XRuler()->Tics().GetRange().pixelEnd, before.pixelEnd);
    split.UpdateRulers(kMetres, 0, 2, 4, 0);
    EXPECT_DOUBLE_EQ(split.AspectRatio(), 2.0);
}

// Clicks, arrow keys and the project tree select lines; the legend names them; feet relabel the rulers
// and the read-outs.
TEST_F(KordelTest, LinesFollowClicksKeysAndTheTree) {
    GiveSlices(2);
    CKordelFrame& frame = Frame(grid_);
    CKordelSplitWnd& split = *frame.SplitWindow();
    CKordel& plan = *split.PlanView();
    ASSERT_TRUE(split.XLinePane()->Line());
    EXPECT_EQ(split.XLinePane()->Line()->Id(), gridLines_[0]) << "nearest to (0, 0)";
    EXPECT_FALSE(split.YLinePane()->Line()) << "Grid1 has no line along Y";

    // A click near the middle line selects it.
    QTest::mouseClick(&plan, Qt::LeftButton, {}, plan.ToPixel(2.0, 0.6));
    ASSERT_TRUE(split.XLinePane()->Line());
    EXPECT_EQ(split.XLinePane()->Line()->Id(), gridLines_[1]);
    EXPECT_NEAR(plan.SelectedPoint().y(), 0.5, 1e-6);
    const auto rows = split.Legend()->ShownRows();
    EXPECT_EQ(rows.at(CGridLegendView::kXLine).second,
              QString::fromStdString(split.XLinePane()->Line()->Name().string()));

    // Up to the last line and no further (the database would wrap round); down likewise.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    const int builds = split.XLinePane()->ImageBuilds();
    for (const auto& [key, expected] : {std::pair{Qt::Key_Up, 2},
                                        {Qt::Key_Up, 2},
                                        {Qt::Key_Down, 1},
                                        {Qt::Key_Down, 0},
                                        {Qt::Key_Down, 0}}) {
        QTest::keyClick(&plan, key);
        EXPECT_EQ(split.XLinePane()->Line()->Id(), gridLines_[expected]);
        EXPECT_NEAR(plan.SelectedPoint().y(), 0.5 * expected, 1e-6);
    }
    EXPECT_LE(split.XLinePane()->ImageBuilds(), builds + 4) << "a line shown again is not processed again";

    // A line from the tree changes only the point's Y.
    const double x = plan.SelectedPoint().x();
    frame.SelectLine(GridLine(2));
    EXPECT_EQ(split.XLinePane()->Line()->Id(), gridLines_[2]);
    EXPECT_NEAR(plan.SelectedPoint().y(), 1.0, 1e-6);
    EXPECT_EQ(plan.SelectedPoint().x(), x);

    // Feet: rulers, velocity and drill read-outs.
    frame.OnDrillLocator();
    EXPECT_TRUE(split.XRuler()->Text().endsWith("(m)"));
    document_->SetDisplayUnits(UNIT_TYPE::FOOT);
    EXPECT_EQ(split.XRuler()->Text(), "X Position (ft)");
    EXPECT_EQ(split.YRuler()->Text(), "Y Position (ft)");
    const std::vector<CGridLegendView::SRow>& legend = split.Legend()->Rows();
    EXPECT_TRUE(legend[CGridLegendView::kSliceVelocity].value.endsWith(" ft/ns"));
    EXPECT_TRUE(legend[CGridLegendView::kDrillLocation].value.endsWith(" inch"));
    EXPECT_TRUE(legend[CGridLegendView::kDrillDiameter].value.endsWith(" inch"));
    EXPECT_NEAR(plan.SelectedPoint().y(), 1.0 / 0.3048, 1e-6);
    document_->SetDisplayUnits(UNIT_TYPE::METER);
    EXPECT_EQ(legend[CGridLegendView::kSliceVelocity].value, "0.100 m/ns");
    EXPECT_TRUE(legend[CGridLegendView::kDrillDiameter].value.endsWith(" mm"));
    EXPECT_EQ(legend[CGridLegendView::kDrillDiameter].value, "150.0 mm");
}

// The drill locator: centred with the default radius on a grid without one, dragged with its radius
// kept, and a stored position at negative coordinates left where it is.
TEST_F(KordelTest, TheDrillLocatorStaysWhereItIsPut) {
    GiveSlices(2);
    CKordelFrame& frame = Frame(grid_);
    CKordel& plan = *frame.SplitWindow()->PlanView();
    EXPECT_LT(Drill().Z(kMetres), 0) << "no drill position yet";
    EXPECT_EQ(frame.SplitWindow()->Legend()->ShownRows().size(), 4u) << "depth, lines, velocity";
    frame.OnDrillLocator();
    EXPECT_EQ(frame.SplitWindow()->Legend()->ShownRows().size(), 6u);
    EXPECT_DOUBLE_EQ(Drill().X(kMetres), 2.0);
    EXPECT_DOUBLE_EQ(Drill().Y(kMetres), 1.0);
    EXPECT_DOUBLE_EQ(Drill().Z(kMetres), Project::_default_drill_size);

    const QPoint from = plan.DrillCentre();
    const QPoint to = plan.ToPixel(3.0, 0.5);
    QTest::mousePress(&plan, Qt::LeftButton, {}, from);
    EXPECT_TRUE(plan.DraggingDrill());
    QTest::mouseMove(&plan, to);
    QTest::mouseRelease(&plan, Qt::LeftButton, {}, to);
    EXPECT_FALSE(plan.DraggingDrill());
    EXPECT_NEAR(Drill().X(kMetres), 3.0, 0.05);
    EXPECT_NEAR(Drill().Y(kMetres), 0.5, 0.05);
    EXPECT_DOUBLE_EQ(Drill().Z(kMetres), Project::_default_drill_size);

    Position<double> negative(-1.5, -0.25, 0.05, kMetres);
    project_->SetDrillPos(grid_->Id(), negative);
    frame.OnDrillLocator();
    frame.OnDrillLocator();
    frame.repaint();
    EXPECT_DOUBLE_EQ(Drill().X(kMetres), -1.5);
    EXPECT_DOUBLE_EQ(Drill().Y(kMetres), -0.25);
    EXPECT_DOUBLE_EQ(Drill().Z(kMetres), 0.05);
}

// The frame's slider moves the project's slice and the map's slider with it; Page Up at the first slice
// and Page Down at the last change nothing.
TEST_F(KordelTest, TheSliderMovesTheSliceAndTheMapsSlider) {
    GiveSlices(4);
    CChildFrame map(*document_);
    map.show();
    CKordelFrame& frame = Frame(grid_);
    CCustomSliderCtrl* mine = frame.SliceToolBar()->findChild<CCustomSliderCtrl*>();
    CCustomSliderCtrl* maps = map.SliceToolBar()->findChild<CCustomSliderCtrl*>();
    ASSERT_TRUE(mine && maps);
    int count = 0;
    QTest::keyClick(mine, Qt::Key_PageUp);
    EXPECT_EQ(project_->GetSliceIdx(count), 0);
    QTest::keyClick(mine, Qt::Key_PageDown);
    EXPECT_EQ(project_->GetSliceIdx(count), 1);
    EXPECT_EQ(maps->value(), 2);
    for (int i = 0; i < 4; ++i) QTest::keyClick(mine, Qt::Key_PageDown);
    EXPECT_EQ(project_->GetSliceIdx(count), 3);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(maps->value(), 4);
    EXPECT_EQ(mine->value(), 4);
}

// Slices cut in time: both sliders are named for time, and the titles give the slice's time, not a
// depth.
TEST_F(KordelTest, TimeSlicesAreNamedAsSuch) {
    ASSERT_TRUE(Testing::MakeGridSliceCapable(*project_, "Grid1"));
    const fs::path jql = project_->WorkDir() / grid_->Filename();
    std::string text = Testing::ReadFileBytes(jql);
    text.insert(text.rfind("</ORLO_JQL>"),
                "<VADRO_Mapper_Settings><Processing><GPRVelocity units=\"m/ns\">0.1</GPRVelocity>"
                "<SliceByTime>Y</SliceByTime></Processing></VADRO_Mapper_Settings>");
    Testing::WriteFileBytes(jql, text);
    ASSERT_TRUE(project_->LoadGridSettings(grid_));
    WriteSlices(*project_, *grid_, 4, "0\n2\n4\n0\n4\n0.1");
    CChildFrame map(*document_);
    map.show();
    CKordelFrame& frame = Frame(grid_);
    frame.OnSliceSlider(3);
    const auto label = [](QToolBar* bar) {
        for (QAction* action : bar->actions())
            if (qobject_cast<CToolbarLabel*>(action)) return action->text();
        return QString();
    };
    EXPECT_EQ(label(frame.SliceToolBar()), "Time Slice Slider");
    EXPECT_EQ(label(map.SliceToolBar()), "Time Slice Slider");
    EXPECT_EQ(frame.windowTitle(), "Grid1 [4 ns]");
    map.MapView()->RenderPending();
    EXPECT_TRUE(map.windowTitle().endsWith(" [4 ns]")) << map.windowTitle().toStdString();
}

// Grid1 turned round (its lines along Y): the Y-line pane shows them, turned on its side, and the left
// and right keys step through them.
TEST_F(KordelTest, LinesAlongYFillTheTurnedPane) {
    ASSERT_TRUE(Testing::MakeGridSliceCapable(*project_, "Grid1"));
    grid_->SwapXY();
    project_->FlushCollectionCache();
    project_->FillCollectionCache();
    grid_ = project_->Collection("Grid1");
    WriteSlices(*project_, *grid_, 2, "0\n3\n2\n0\n2\n0.5");
    CKordelFrame& frame = Frame(grid_);
    ASSERT_TRUE(frame.ShowsPanes());
    CKordelSplitWnd& split = *frame.SplitWindow();
    CKordel& plan = *split.PlanView();
    ASSERT_TRUE(split.YLinePane()->Line());
    EXPECT_FALSE(split.XLinePane()->Line());
    EXPECT_TRUE(split.YLinePane()->Transposed());
    QTest::mouseClick(&plan, Qt::LeftButton, {}, plan.ToPixel(0.6, 1.5));
    EXPECT_NEAR(plan.SelectedPoint().x(), 0.5, 1e-6);
    EXPECT_EQ(split.YLinePane()->Line()->Id(), gridLines_[1]);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    for (const auto& [key, expected] : {std::pair{Qt::Key_Right, 2},
                                        {Qt::Key_Right, 2},
                                        {Qt::Key_Left, 1},
                                        {Qt::Key_Left, 0},
                                        {Qt::Key_Left, 0}}) {
        QTest::keyClick(&plan, key);
        EXPECT_EQ(split.YLinePane()->Line()->Id(), gridLines_[expected]);
        EXPECT_NEAR(plan.SelectedPoint().x(), 0.5 * expected, 1e-6);
    }
    // The turned pane's picture is as tall as the pane.
    EXPECT_EQ(split.YLinePane()->Frame().size() / split.YLinePane()->Frame().devicePixelRatio(),
              split.YLinePane()->size());
}

// The plan scales the slice to its size once per slice: repaints only show it.
TEST_F(KordelTest, APaintDoesNotScaleTheSliceAgain) {
    GiveSlices(2);
    CKordelFrame& frame = Frame(grid_);
    CKordel& plan = *frame.SplitWindow()->PlanView();
    plan.repaint();
    const int scales = plan.Scales();
    plan.repaint();
    plan.repaint();
    EXPECT_EQ(plan.Scales(), scales);
    frame.OnSliceSlider(2);
    plan.repaint();
    plan.repaint();
    EXPECT_EQ(plan.Scales(), scales + 1);
    EXPECT_TRUE(Near(ColourAt(frame, 3.0, 1.5), SliceCellColour(1, 1, 0)));
    frame.resize(frame.size() + QSize(60, 40));
    QApplication::processEvents();
    EXPECT_TRUE(Near(ColourAt(frame, 3.0, 1.5), SliceCellColour(1, 1, 0))) << "scaled again to the new size";
    EXPECT_GT(plan.Scales(), scales + 1);
}

// A plan smaller than half the slice has it decoded shrunk by the reader, to no fewer pixels than it
// shows, once per slice; a larger plan has it decoded again at its new size. The cells stay where they
// lie.
TEST_F(KordelTest, TheSliceIsDecodedAtThePlansSize) {
    constexpr int kSize = 1600;
    GiveSlices(2, kSize);
    CKordelFrame& frame = Frame(grid_);
    CKordel& plan = *frame.SplitWindow()->PlanView();
    const auto fitsThePlan = [&plan] {
        const QSize pixels = (QSizeF(plan.size()) * plan.devicePixelRatioF()).toSize();
        const QSize decoded = plan.SliceImage().size();
        return decoded.width() >= pixels.width() && decoded.height() >= pixels.height();
    };
    ASSERT_FALSE(plan.SliceImage().isNull());
    EXPECT_TRUE(fitsThePlan()) << plan.SliceImage().width() << " for " << plan.width();
    EXPECT_LT(plan.SliceImage().width(), kSize) << "shrunk while decoding";
    EXPECT_TRUE(Near(ColourAt(frame, 1.0, 1.5), SliceCellColour(0, 0, 0)));
    EXPECT_TRUE(Near(ColourAt(frame, 3.0, 0.5), SliceCellColour(0, 1, 1)));

    const int decodes = plan.Decodes();
    frame.OnSliceSlider(2);
    frame.repaint();
    EXPECT_EQ(plan.Decodes(), decodes + 1);
    EXPECT_TRUE(fitsThePlan());
    EXPECT_TRUE(Near(ColourAt(frame, 3.0, 1.5), SliceCellColour(1, 1, 0)));

    const int width = plan.SliceImage().width();
    frame.resize(frame.size() * 2);
    QApplication::processEvents();
    EXPECT_TRUE(fitsThePlan()) << plan.SliceImage().width() << " for " << plan.width();
    EXPECT_GT(plan.SliceImage().width(), width);
    EXPECT_TRUE(Near(ColourAt(frame, 1.0, 0.5), SliceCellColour(1, 0, 1)));
}

// A slice whose header claims more pixels than the reader's allocation limit allows is refused as a full
// decode would refuse it, though the plan would have it decoded at an eighth of that: the plan stays
// white.
TEST_F(KordelTest, ASliceBeyondTheAllocationLimitIsRefused) {
    GiveSlices(2);
    const fs::path file = project_->WorkDir() / grid_->Folder() / Project::SLICE_FOLDER_NAME / "slice_0.jpg";
    std::string bytes = Testing::ReadFileBytes(file);
    // The frame header: marker, length, precision, then height and width, two bytes each.
    const size_t header = bytes.find("\xFF\xC0");
    ASSERT_NE(header, std::string::npos);
    for (const size_t at : {header + 5, header + 7}) {
        bytes[at] = static_cast<char>(20000 >> 8);
        bytes[at + 1] = static_cast<char>(20000 & 0xFF);
    }
    Testing::WriteFileBytes(file, bytes);
    ASSERT_EQ(QImageReader(QString::fromStdString(file.string())).size(), QSize(20000, 20000));

    CKordelFrame& frame = Frame(grid_);
    CKordel& plan = *frame.SplitWindow()->PlanView();
    EXPECT_GE(plan.Decodes(), 1);
    EXPECT_TRUE(plan.SliceImage().isNull());
    EXPECT_TRUE(Near(ColourAt(frame, 1.0, 1.5), Qt::white, 0));
}

/// The program with its main window on the fixture project, for what goes through the main window.
class KordelProgramTest : public Testing::ApplicationTest {
protected:
    void SetUp() override { ASSERT_TRUE(program_.document); }
    QMdiArea& Area() { return *program_.app->MainFrame()->MdiArea(); }
    /// A 3D preview of `grid` as a window of the main window, made current.
    CKordelFrame& OpenFrame(std::shared_ptr<DB::CDBCollection> grid, QSize size) {
        auto* frame = new CKordelFrame(*program_.document);
        Area().addSubWindow(frame);
        frame->resize(size);
        frame->show();
        frame->SetCollection(std::move(grid));
        Area().setActiveSubWindow(frame);
        QApplication::processEvents();
        return *frame;
    }
    /// The read-out of the main window's status bar after the pointer moved to `at` in `pane`:
    /// position and depth.
    QPointF ReadoutAt(QWidget& pane, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), pane.mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&pane, &move);
        const std::string text = program_.app->MainFrame()->CursorPositionText();
        double position = 0, depth = 0;
        const Orlo::Testing::GlobalLocale classic("C");  // the read-out has a decimal point in every locale
        EXPECT_EQ(std::sscanf(text.c_str(), "Pos(m): %lf, Depth(m): %lf", &position, &depth), 2) << text;
        return {position, depth};
    }

    UiTesting::ProjectFrame program_;
};

// "Drill Locator" of the main window's menu and toolbar works the current 3D preview's toggle, shows
// its state, and is off while the current window is another one.
TEST_F(KordelProgramTest, TheMainWindowsDrillLocatorReachesThePreview) {
    Project& project = program_.document->ProjectPtr();
    const std::shared_ptr<DB::CDBCollection> grid = Testing::CrossedSlicedGrid(project, "Crossed");
    ASSERT_TRUE(grid);
    Ui::CCommandRouter& router = program_.app->Commands();
    QAction* drill = router.Find(kDrillLocator);
    ASSERT_TRUE(drill);
    QMdiSubWindow* map = Area().currentSubWindow();
    ASSERT_TRUE(map) << "the map window opens with the project";
    router.UpdateAll();
    EXPECT_FALSE(drill->isEnabled()) << "no 3D preview";

    CKordelFrame& frame = OpenFrame(grid, {900, 700});
    EXPECT_TRUE(drill->isEnabled());
    EXPECT_FALSE(drill->isChecked());
    drill->trigger();
    EXPECT_TRUE(frame.DrillLocatorOn());
    EXPECT_TRUE(drill->isChecked());
    EXPECT_EQ(frame.SplitWindow()->Legend()->ShownRows().size(), 6u) << "the drill rows show";
    EXPECT_GE(Drill(project, *grid).Z(kMetres), 0) << "the locator was placed";
    // The preview's own button and the main window's show the same state.
    frame.DrillAction()->trigger();
    EXPECT_FALSE(frame.DrillLocatorOn());
    EXPECT_FALSE(drill->isChecked());

    Area().setActiveSubWindow(map);
    QApplication::processEvents();
    EXPECT_FALSE(drill->isEnabled()) << "the map window is current";
    drill->trigger();
    EXPECT_FALSE(frame.DrillLocatorOn());
}

// The preview's Measure and Drill Locator are the program's own commands, one action each: the preview's
// toolbar and the main window's show the same action, and Measure, while the preview is current, puts
// every pane of the preview in the measure tool and checks the action.
TEST_F(KordelProgramTest, ThePreviewsToolsAreTheProgramsActions) {
    Project& project = program_.document->ProjectPtr();
    const std::shared_ptr<DB::CDBCollection> grid = Testing::CrossedSlicedGrid(project, "Crossed");
    ASSERT_TRUE(grid);
    Ui::CCommandRouter& router = program_.app->Commands();
    CKordelFrame& frame = OpenFrame(grid, {900, 700});
    ASSERT_TRUE(frame.ShowsPanes());
    EXPECT_EQ(frame.MeasureAction(), router.Find(kMeasure));
    EXPECT_EQ(frame.DrillAction(), router.Find(kDrillLocator));
    router.UpdateAll();
    QAction* measure = router.Find(kMeasure);
    ASSERT_TRUE(measure);
    EXPECT_TRUE(measure->isEnabled());
    EXPECT_FALSE(measure->isChecked());
    measure->trigger();
    EXPECT_TRUE(frame.MeasureOn());
    EXPECT_TRUE(measure->isChecked());
    CKordelSplitWnd& split = *frame.SplitWindow();
    for (CVADRO_ProjectView* pane :
         std::initializer_list<CVADRO_ProjectView*>{split.PlanView(), split.XLinePane(), split.YLinePane()})
        EXPECT_EQ(pane->ToolMode(), CVADRO_ProjectView::kMeasureTool);
    measure->trigger();
    EXPECT_FALSE(frame.MeasureOn());
    EXPECT_FALSE(measure->isChecked());
}

// The Y-line pane shows its line turned on its side; the pointer over it reads the position and depth
// that the X-line pane, upright, reads over the same sample of an identical line.
TEST_F(KordelProgramTest, TheTurnedPaneReadsTurnedAxes) {
    Project& project = program_.document->ProjectPtr();
    const std::shared_ptr<DB::CDBCollection> grid = Testing::CrossedSlicedGrid(project, "Crossed");
    ASSERT_TRUE(grid);
    CKordelFrame& frame = OpenFrame(grid, {900, 700});
    ASSERT_TRUE(frame.ShowsPanes());
    CKordelSplitWnd& split = *frame.SplitWindow();
    CTrevan& upright = *split.XLinePane();
    CTrevan& turned = *split.YLinePane();
    ASSERT_TRUE(upright.Line());
    ASSERT_TRUE(turned.Line());
    // A square grid: the two panes are each other turned.
    // A square grid: the two panes are each other turned, to the pixel the splitter allows.
    ASSERT_EQ(turned.height(), upright.width());
    ASSERT_LE(std::abs(turned.width() - upright.height()), 1);
    const QImage a = upright.Frame(), b = turned.Frame();
    const int length = upright.width();
    const double pixel = 2.0 / length;
    const double depthPixel = ReadoutAt(upright, {0, upright.height() - 1}).y() / (upright.height() - 1);
    for (const double across : {0.1, 0.5, 0.85})
        for (const double down : {0.15, 0.5, 0.9}) {
            const QPoint u(static_cast<int>(across * upright.width()),
                           static_cast<int>(down * upright.height()));
            const QPoint t(static_cast<int>(down * turned.width()), length - 1 - u.x());
            SCOPED_TRACE(std::to_string(u.x()) + ", " + std::to_string(u.y()));
            ASSERT_TRUE(
                Near(a.pixelColor(u * a.devicePixelRatio()), b.pixelColor(t * b.devicePixelRatio()), 8))
                << "the same sample";
            const QPointF expected = ReadoutAt(upright, u);
            const QPointF read = ReadoutAt(turned, t);
            EXPECT_NEAR(read.x(), expected.x(), pixel + 1e-3) << "position";
            EXPECT_NEAR(read.y(), expected.y(), depthPixel + 1e-3) << "depth";
        }
}

// File > Print reaches the active window through the print dialog: the map, the line preview and the 3D
// preview each print one page whose text names what it shows; a cancelled dialog prints nothing.
TEST_F(KordelProgramTest, PrintingTheActiveWindowToAPdfNamesWhatItShows) {
    CVADRO_ProjectDoc& doc = *program_.document;
    auto& commands = program_.app->Commands();
    QMdiSubWindow* map = program_.app->MainFrame()->MapFrame();
    ASSERT_NE(map, nullptr);
    doc.SelectCollectionOrLine(program_.lineSet, program_.setLines.at(1));
    doc.OpenLinePreview();
    QMdiSubWindow* line = program_.app->linePreviewFrame.data();
    ASSERT_NE(line, nullptr);
    const auto grid = doc.ProjectPtr().Collection(program_.grid);
    QMdiSubWindow* slices = &OpenFrame(grid, {700, 500});

    // The print dialog's printer is set to a PDF file, then the dialog is accepted as its OK button
    // would, without reading its own widgets back.
    const auto printTo = [](const fs::path& pdf, bool accept) {
        return ModalAnswer([pdf, accept](QDialog& dialog) {
            auto* print = qobject_cast<QPrintDialog*>(&dialog);
            ASSERT_NE(print, nullptr);
            if (!accept) return dialog.reject();
            print->printer()->setOutputFormat(QPrinter::PdfFormat);
            print->printer()->setOutputFileName(QString::fromStdString(pdf.string()));
            dialog.QDialog::accept();
        });
    };
    struct SCase {
        QMdiSubWindow* window;
        const char* file;
        std::vector<std::string> names;
    } cases[] = {
        // pdftotext gives the "fi" of "fixture" as one ligature character.
        {map, "map.pdf", {"xture.qrb"}},
        {line, "line.pdf", {"set1", "LINE02"}},
        {slices, "slices.pdf", {"Grid1"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.file);
        Area().setActiveSubWindow(c.window);
        commands.UpdateAll();
        ASSERT_TRUE(commands.State(kFilePrint).enabled);
        const fs::path pdf = program_.home / c.file;
        {
            const CScopedModalAnswer cancel(printTo(pdf, false));
            ASSERT_TRUE(commands.Execute(kFilePrint));
            EXPECT_FALSE(fs::exists(pdf)) << "cancelled";
        }
        {
            const CScopedModalAnswer print(printTo(pdf, true));
            ASSERT_TRUE(commands.Execute(kFilePrint));
        }
        ASSERT_TRUE(fs::exists(pdf));
        const std::string info = Testing::RunCommand("pdfinfo '" + pdf.string() + "'");
        const std::size_t pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << info;
        EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
        const std::string text = Testing::RunCommand("pdftotext '" + pdf.string() + "' -");
        for (const std::string& name : c.names) EXPECT_NE(text.find(name), std::string::npos) << text;
    }
    program_.app->CloseLinePreview();
}

}  // namespace
}  // namespace Orlo::ProjectManager
