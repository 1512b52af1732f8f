// The map view: fitting the extent to the window, zooming, panning, the coordinate system, the drawing of
// the fixture project (fit, GPS, compass, grey on failure, no database write), zoom to the selection and
// printing.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/previews/preview_frames.h"
#include "apps/project_manager/views/scale_view.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/records/position_set.h"
#include "dialogs/modal_run.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "testing/ui/modal_script.h"
#include "transform/transform_matrix_2d.h"
#include "utils/gps/ll2utm.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {
namespace {

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};

class MapViewTest : public Testing::ApplicationTest {
protected:
    void SetUp() override {
        // Without a line preview, opening the project makes no line current (the map draws none marked).
        app_ = std::make_unique<CVADRO_ProjectApp>(home_ / "map_test.ini");
        app_->Services().linePreview = {};
        doc_ = app_->MakeDocument();
    }
    void TearDown() override {
        view_.reset();
        doc_.reset();
        app_.reset();
    }

    /// A view of `w` x `h` pixels on the document, without a project unless one was opened.
    CMapView& View(int w = 800, int h = 600) {
        view_ = std::make_unique<CMapView>(*doc_);
        view_->resize(w, h);
        return *view_;
    }

    /// The fixture project opened in the document, LINE02's GPS tied to project coordinates with its
    /// first fix at (0, 0), and a north.
    Project& OpenFixture() {
        const fs::path qrb = home_ / "fixture.qrb";
        {
            Testing::FixtureProject fixture({.gpsSystem = true});
            lineSetId_ = fixture.lineSetId;
            gridId_ = fixture.gridId;
            setLines_ = fixture.setLines;
            gridLines_ = fixture.gridLines;
            Testing::PackFixtureProject(fixture, qrb);
        }
        EXPECT_TRUE(doc_->OnOpenDocument(QString::fromStdString(qrb.string())));
        Project& project = doc_->ProjectPtr();
        const auto set = Line(lineSetId_, setLines_[1])->PositionSetByType("GPS");
        EXPECT_TRUE(set);
        auto first = set->utm_begin();
        firstFix_ = {(*first)->X(kMetres), (*first)->Y(kMetres)};
        const std::pair<int, char> zone{17, 'T'};
        const Transform::SCoordinateRelationship tie(
            S2DPoint(firstFix_.first, firstFix_.second), S2DPoint(0, 0),
            S2DPoint(firstFix_.first + 10, firstFix_.second + 10), S2DPoint(10, 10), 0,
            ICoordinateRelationship::eSecondaryDestination);
        project.SetGlobalCoordinateSystem(tie, &zone);
        project.SetNorth(&tie, ELLIPSOID_WGS84);
        doc_->UpdateAllViews(kHintContents);
        return project;
    }

    std::shared_ptr<DB::CDBGprLine> Line(int collection, int line) {
        return doc_->ProjectPtr().Collection(collection)->Line(line);
    }

    /// The view's picture once its drawings are made: the map draws outside paint, and a first drawing
    /// that finds the data and fits asks for a second.
    static QImage Grab(CMapView& view) {
        view.RenderPending();
        view.RenderPending();
        return view.grab().toImage();
    }
    QImage Painted(CMapView& view) { return Grab(view); }

    /// The test's own copy of the fit rule: the map extent widened to the client's aspect, then a map
    /// point to its pixel.
    static QPointF ToPixel(const CMapView& view, double x, double y) {
        SDRect e = view.MapExtent();
        const double r = double(view.width()) / view.height();
        const double a = std::fabs(e.y2 - e.y1), c = std::fabs(e.x2 - e.x1);
        if (c / a < r) {
            const double m = (e.x1 + e.x2) / 2, w = a * r;
            e.x1 = m - w / 2;
            e.x2 = m + w / 2;
        } else {
            const double m = (e.y1 + e.y2) / 2, h = c / r;
            e.y1 = m + h / 2;
            e.y2 = m - h / 2;
        }
        return {(x - e.x1) / (e.x2 - e.x1) * view.width(), (e.y1 - y) / (e.y1 - e.y2) * view.height()};
    }

    void HideAllLayers(bool hidden) {
        for (const DB::LayerPtr& layer : *doc_->ProjectPtr().Layers()) {
            layer->LayerStyle().hidden = hidden;
            layer->Write();
        }
    }

    Testing::PrivateHome home_;
    std::unique_ptr<CVADRO_ProjectApp> app_;
    std::unique_ptr<CVADRO_ProjectDoc> doc_;
    std::unique_ptr<CMapView> view_;
    int lineSetId_ = 0;
    int gridId_ = 0;
    std::vector<int32_t> setLines_;
    std::vector<int32_t> gridLines_;
    std::pair<double, double> firstFix_;
};

void ExpectRect(const SDRect& got, const SDRect& expected, const std::string& name, double tolerance = 1e-9) {
    EXPECT_NEAR(got.x1, expected.x1, tolerance) << name;
    EXPECT_NEAR(got.y1, expected.y1, tolerance) << name;
    EXPECT_NEAR(got.x2, expected.x2, tolerance) << name;
    EXPECT_NEAR(got.y2, expected.y2, tolerance) << name;
}

TEST_F(MapViewTest, TheExtentFitsTheWindowsAspectAboutItsCentre) {
    struct Case {
        const char* name;
        int w, h;
        SDRect extent, expected;
    };
    const Case cases[] = {
        {"same aspect: unchanged", 800, 600, {0, 30, 40, 0}, {0, 30, 40, 0}},
        {"wider window: widened about the centre",
         800,
         600,
         {0, 10, 10, 0},
         {-1.6666666666666667, 10, 11.666666666666666, 0}},
        {"taller window: heightened about the centre", 600, 600, {0, 10, 20, 0}, {0, 15, 20, -5}},
        {"x running right to left keeps its order",
         800,
         600,
         {10, 10, 0, 0},
         {11.666666666666666, 10, -1.6666666666666667, 0}},
        {"zero height counts as a tiny one", 800, 600, {0, 5, 8, 5}, {0, 8, 8, 2}},
        {"no client: unchanged", 0, 600, {0, 10, 10, 0}, {0, 10, 10, 0}},
    };
    for (const Case& c : cases) ExpectRect(View(c.w, c.h).FitExtentToClient(c.extent), c.expected, c.name);
}

TEST_F(MapViewTest, SetExtentAndZoomStopAtOneCentimetre) {
    CMapView& view = View();
    struct Case {
        const char* name;
        SDRect set, expected;
    };
    const Case cases[] = {
        {"a normal extent is taken", {1, 9, 5, 2}, {1, 9, 5, 2}},
        {"too narrow: widened about its centre", {1, 9, 1.004, 2}, {0.997, 9, 1.007, 2}},
        {"too low: raised about its centre", {1, 2.004, 5, 2}, {1, 2.007, 5, 1.997}},
        {"upside down: turned the right way", {1, 2, 5, 3}, {1, 2.505, 5, 2.495}},
    };
    for (const Case& c : cases) {
        view.SetExtent(c.set);
        ExpectRect(view.MapExtent(), c.expected, c.name, 1e-12);
    }
    view.SetExtent({0, 1, 1, 0});
    for (int i = 0; i < 20; ++i) view.ZoomIn();
    EXPECT_NEAR(view.MapExtent().x2 - view.MapExtent().x1, 0.01, 1e-12);
    EXPECT_NEAR(view.MapExtent().y1 - view.MapExtent().y2, 0.01, 1e-12);
    view.SetExtent({0, 4, 4, 0});
    view.ZoomOut();
    ExpectRect(view.MapExtent(), {-2, 6, 6, -2}, "zoom out doubles about the centre");
    ExpectRect(CMapView::ScaleExtent({4, 0, 0, 4}, 0.5), {3, 1, 1, 3},
               "a reversed extent keeps its orientation");
}

TEST_F(MapViewTest, AZoomWindowKeepsTheWindowsAspectAndTheDragDirection) {
    CMapView& view = View(400, 200);
    struct Case {
        const char* name;
        DragRect drag, expected;
    };
    const Case cases[] = {
        {"tall and narrow: widened to the aspect", {10, 10, 20, 110}, {10, 10, 210, 110}},
        {"wide and flat: heightened to the aspect", {10, 10, 210, 20}, {10, 10, 210, 110}},
        {"dragged up and left", {300, 150, 290, 50}, {300, 150, 100, 50}},
        {"dragged up and right", {10, 150, 20, 50}, {10, 150, 210, 50}},
        {"dragged down and left, flat", {300, 10, 100, 20}, {300, 10, 100, 110}},
        {"a click", {5, 5, 5, 5}, {5, 5, 5, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(view.AdjustToClientAspect(c.drag), c.expected) << c.name;
}

TEST_F(MapViewTest, ANewRelationshipKeepsTheGroundPointInTheMiddle) {
    OpenFixture();
    CMapView& view = View();
    view.SetExtent({0, 20, 40, 0});
    // Map coordinates 100 m east and turned a quarter: the same ground point stays in the middle.
    const Transform::SCoordinateRelationship turned(S2DPoint(0, 0), S2DPoint(100, 0), S2DPoint(10, 0),
                                                    S2DPoint(100, 10), 0,
                                                    ICoordinateRelationship::eSecondaryDestination);
    view.ApplyRelationship(turned);
    const SDRect e = view.MapExtent();
    double cx = (e.x1 + e.x2) / 2, cy = (e.y1 + e.y2) / 2;
    Transform::CTransformMatrix2D toProject;
    toProject.SetTransform(Transform::CCoordinateRelationship(turned));
    toProject.Transform(cx, cy);
    EXPECT_NEAR(cx, 20, 1e-9);
    EXPECT_NEAR(cy, 10, 1e-9);
    EXPECT_NEAR(e.x2 - e.x1, 40, 1e-9) << "the size stays";
    EXPECT_NEAR(e.y1 - e.y2, 20, 1e-9);
}

// The fixture drawn into 800 x 600: the first paint finds the data and fits it with 5 % on each side; the
// GPS track lies where the fit rule puts its first fix, the background elsewhere; the compass sits in the
// top right square; a second paint writes nothing to the project.
TEST_F(MapViewTest, TheFixtureIsDrawnFittedWithItsGpsTrackAndCompass) {
    Project& project = OpenFixture();
    CMapView& view = View();
    QImage image = Painted(view);
    ASSERT_TRUE(view.DataExtentValid());
    EXPECT_FALSE(view.NothingToShow());
    EXPECT_FALSE(view.FitPending());
    const SDRect d = view.DataExtent();
    ExpectRect(view.MapExtent(),
               {d.x1 - 0.05 * (d.x2 - d.x1), d.y1 - 0.05 * (d.y2 - d.y1), d.x2 + 0.05 * (d.x2 - d.x1),
                d.y2 + 0.05 * (d.y2 - d.y1)},
               "5 % around the data");
    ASSERT_EQ(image.size(), QSize(800, 600));

    const uint32_t c =
        DB::CLineSettings(*project.DB(), Project::_GPS_DRAW_SETTINGS_ID, DB::FROM_PROJECT).Get().line_color;
    const QColor gps(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    const QPoint fix = ToPixel(view, 0, 0).toPoint();
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx)
        for (int dy = -1; dy <= 1 && !found; ++dy) {
            const QColor got = image.pixelColor(fix + QPoint(dx, dy));
            found = std::abs(got.red() - gps.red()) < 40 && std::abs(got.green() - gps.green()) < 40 &&
                    std::abs(got.blue() - gps.blue()) < 40;
        }
    EXPECT_TRUE(found) << "GPS colour " << gps.name().toStdString() << " not at " << fix.x() << "," << fix.y()
                       << ": " << image.pixelColor(fix).name().toStdString();
    EXPECT_EQ(image.pixelColor(2, 598), QColor(Qt::white)) << "the background off every line";

    // The compass: the top right square changes when the compass is switched off, and only that square.
    ASSERT_TRUE(doc_->OnCommand(kShowCompass));
    const QImage without = Grab(view);
    ASSERT_TRUE(doc_->OnCommand(kShowCompass));
    const QString compass = QCoreApplication::applicationDirPath() + "/Compass.png";
    if (QFileInfo::exists(compass)) {
        EXPECT_NE(image.copy(736, 0, 64, 64), without.copy(736, 0, 64, 64));
        EXPECT_EQ(image.copy(0, 64, 800, 536), without.copy(0, 64, 800, 536));
    } else {
        EXPECT_EQ(image, without) << "without the file, no compass";
    }

    // Paints with nothing changed leave the project's database and modified state alone: the project's
    // own connection counts every row it changed, committed or not.
    DB::CInterpDatabase& db = *project.DB();
    const auto changes = [&db] {
        const auto stmt = db.Prepare("SELECT total_changes();");
        db.Step(stmt);
        int32_t count = -1;
        db.GetSingleColumn(stmt, &count);
        return count;
    };
    doc_->SetModifiedFlag(false);
    const int before = changes();
    for (int i = 0; i < 2; ++i) {
        view.Invalidate();
        Grab(view);
    }
    EXPECT_EQ(changes(), before);
    EXPECT_FALSE(doc_->IsModified());
    // The counter itself sees a write.
    project.Layers()->GetLayer(0, DB::LAYER_CONTENT_GPS)->Write();
    EXPECT_EQ(changes(), before + 1);
}

// Paints of an unchanged project draw what the first of them read of its database; a style changed in
// the database between two paints is drawn by the second.
TEST_F(MapViewTest, AStyleChangedBetweenTwoPaintsIsDrawnByTheSecond) {
    Project& project = OpenFixture();
    CMapView& view = View();
    const QImage before = Painted(view);
    const QPoint fix = ToPixel(view, 0, 0).toPoint();
    // Whether the colour leads in a pixel next to the fix: the track is anti-aliased, so its pixels are
    // the colour blended with what lies under it.
    const auto hasColour = [&fix](const QImage& image, Qt::GlobalColor colour) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor got = image.pixelColor(fix + QPoint(dx, dy));
                const int lead = colour == Qt::green ? got.green() - std::max(got.red(), got.blue())
                                                     : got.blue() - std::max(got.red(), got.green());
                if (lead > 60) return true;
            }
        return false;
    };
    // Green, unless the track is green already, then blue (stored as 0x00BBGGRR).
    const Qt::GlobalColor colour = hasColour(before, Qt::green) ? Qt::blue : Qt::green;
    ASSERT_FALSE(hasColour(before, colour));
    DB::CInterpDatabase& db = *project.DB();
    const int id = Project::_GPS_DRAW_SETTINGS_ID;
    DB::SLineSettings changed = DB::CLineSettings(db, id, DB::FROM_PROJECT).Get();
    changed.line_color = colour == Qt::green ? 0x00FF00u : 0xFF0000u;

    // Nothing changed: the same picture.
    view.Invalidate();
    EXPECT_EQ(Grab(view), before);
    // The fixture's project may draw tracks in the default style, without a row of its own.
    DB::CLineSettings(db, id, changed, DB::FROM_PROJECT);
    DB::CLineSettings(db, id, DB::FROM_PROJECT).SetLineSettings(changed, DB::FROM_PROJECT);
    view.Invalidate();
    EXPECT_TRUE(hasColour(Grab(view), colour)) << "the track keeps its old colour";
}

// The map keeps each track's fixes converted to UTM from one drawing to the next. A fix moved after a
// picture, and then a new tie of the project to its GPS zone, must each be drawn at the new place by the
// next picture, not where the kept fixes were.
TEST_F(MapViewTest, AMovedFixAndANewZoneTieAreDrawnAtTheNewPlaceByTheNextPicture) {
    Project& project = OpenFixture();
    CMapView& view = View();
    const QImage first = Painted(view);
    // Whether something is drawn next to the map point: only the track moves into the blank places below
    // (its anti-aliased hairline shows a shade of its colour).
    const auto hasTrack = [&](const QImage& image, const S2DPoint& at) {
        const QPoint pixel = ToPixel(view, at.x, at.y).toPoint();
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor got = image.pixelColor(pixel + QPoint(dx, dy));
                if (3 * 255 - got.red() - got.green() - got.blue() > 60) return true;
            }
        return false;
    };
    // Places on the map well away from everything drawn.
    const SDRect e = view.MapExtent();
    std::vector<S2DPoint> free;
    for (const double fx : {0.15, 0.5, 0.85})
        for (const double fy : {0.15, 0.5, 0.85}) {
            const S2DPoint at(e.x1 + fx * (e.x2 - e.x1), e.y2 + fy * (e.y1 - e.y2));
            const QPoint pixel = ToPixel(view, at.x, at.y).toPoint();
            bool blank = true;
            for (int dx = -6; dx <= 6 && blank; ++dx)
                for (int dy = -6; dy <= 6 && blank; ++dy)
                    blank = first.pixelColor(pixel + QPoint(dx, dy)) == QColor(Qt::white);
            if (blank) free.push_back(at);
        }
    ASSERT_GE(free.size(), 2u);

    // The track's first fix moves to the first free place, through the record the map drew.
    const auto zone = project.UTMZone();
    ASSERT_TRUE(zone);
    const auto set = Line(lineSetId_, setLines_[1])->PositionSetByType("GPS");
    const auto fix = std::dynamic_pointer_cast<DB::CDBGps>(*set->utm_begin());
    ASSERT_TRUE(fix);
    SUTM utm{free[0].y + firstFix_.second, free[0].x + firstFix_.first, ELLIPSOID_WGS84, zone->first,
             zone->second};
    SLatLong ll{};
    GPS_UTMtoLL(&utm, &ll);
    fix->Set(ll.latitude, ll.longitude, fix->Z(kMetres));
    fix->Write();
    view.Invalidate();
    const QImage moved = Grab(view);
    EXPECT_TRUE(hasTrack(moved, free[0])) << "the moved fix is not drawn where it is now";
    ASSERT_FALSE(hasTrack(moved, free[1]));

    // The project is tied to its zone again, so that the moved fix lies at the second free place.
    const S2DPoint shift(free[0].x - free[1].x, free[0].y - free[1].y);
    const S2DPoint origin(firstFix_.first + shift.x, firstFix_.second + shift.y);
    const std::pair<int, char> tieZone{zone->first, zone->second};
    project.SetGlobalCoordinateSystem(
        Transform::SCoordinateRelationship(origin, S2DPoint(0, 0), S2DPoint(origin.x + 10, origin.y + 10),
                                           S2DPoint(10, 10), 0,
                                           ICoordinateRelationship::eSecondaryDestination),
        &tieZone);
    view.Invalidate();
    EXPECT_TRUE(hasTrack(Grab(view), free[1])) << "the track is not drawn through the new tie";
}

TEST_F(MapViewTest, TheStatusPaneShowsWhereTheDataLieAsTheyArePannedOut) {
    OpenFixture();
    CMapView& view = View();
    CScaleView vertical, horizontal;
    CStatusView status;
    view.AttachRulers(&vertical, &horizontal, &status);
    Painted(view);
    EXPECT_EQ(status.State(), CStatusView::kNoIcon) << "the fitted data lie inside the view";
    const SDRect d = view.DataExtent();
    const double w = d.x2 - d.x1;
    const SDRect fitted = view.MapExtent();
    // Half the data out of the view to the left, then all of it.
    view.SetExtent({fitted.x1 + w / 2, fitted.y1, fitted.x2 + w / 2, fitted.y2});
    Grab(view);
    EXPECT_EQ(status.State(), CStatusView::kSomeOutside);
    view.SetExtent({fitted.x1 + 3 * w, fitted.y1, fitted.x2 + 3 * w, fitted.y2});
    Grab(view);
    EXPECT_EQ(status.State(), CStatusView::kAllOutside);
    EXPECT_TRUE(status.HoverText().startsWith(QStringLiteral("*NO DATA TO SHOW*")))
        << status.HoverText().toStdString();
}

TEST_F(MapViewTest, AFailingDrawingPaintsGreyAndDisablesTheTools) {
    OpenFixture();
    CMapView& view = View(200, 100);
    Painted(view);
    ASSERT_FALSE(view.NothingToShow());
    CScaleView vertical, horizontal;
    CStatusView status;
    view.AttachRulers(&vertical, &horizontal, &status);
    {
        const CMapView::CScopedDrawSeam failing([] { throw std::runtime_error("drawing failed"); });
        view.Invalidate();
        const QImage image = Grab(view);
        EXPECT_EQ(image.pixelColor(100, 50), QColor(128, 128, 128));
        EXPECT_TRUE(view.NothingToShow());
        EXPECT_FALSE(view.CanZoomIn() || view.CanZoomOut() || view.CanZoomToFit() || view.CanZoomWindow() ||
                     view.CanPan() || view.CanMeasure());
        EXPECT_FALSE(vertical.IsValid());
        EXPECT_FALSE(horizontal.IsValid());
        EXPECT_FALSE(status.IsValid());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor goes with the failed paint";
    }
    view.Invalidate();
    Grab(view);
    EXPECT_FALSE(view.NothingToShow());
    EXPECT_TRUE(vertical.IsValid());
}

TEST_F(MapViewTest, SwitchingToFeetRelabelsTheRulersAndKeepsTheMap) {
    OpenFixture();
    CMapView& view = View();
    CScaleView vertical, horizontal;
    CStatusView status;
    view.AttachRulers(&vertical, &horizontal, &status);
    Painted(view);
    EXPECT_TRUE(horizontal.Text().contains("(m)")) << horizontal.Text().toStdString();
    const SDRect before = view.MapExtent();
    ASSERT_TRUE(doc_->OnCommand(kUnitsFeet));
    Grab(view);
    EXPECT_TRUE(horizontal.Text().contains("(ft)")) << horizontal.Text().toStdString();
    EXPECT_TRUE(vertical.Text().contains("(ft)")) << vertical.Text().toStdString();
    EXPECT_NEAR(view.UnitFactor(), 0.3048, 1e-12);
    ExpectRect(view.MapExtent(), before, "the map stays");
    // The ruler values are feet: a map coordinate over the unit factor.
    EXPECT_NEAR(horizontal.Tics().GetRange().min, view.FitExtentToClient(before).x1 / 0.3048, 1e-9);
}

TEST_F(MapViewTest, PanAndZoomWindowMoveTheMapWithThePointer) {
    OpenFixture();
    CMapView& view = View(400, 200);
    view.SetExtent({0, 100, 200, 0});
    view.RenderPending();
    // The ground point under the anchor, (50, 50), ends under the pointer.
    ASSERT_NEAR(view.X(100), 50, 1e-9);
    ASSERT_NEAR(view.Y(100), 50, 1e-9);
    view.PanByDrag({100, 100, 150, 120});
    ExpectRect(view.MapExtent(), {-25, 110, 175, 10}, "panned");
    view.RenderPending();
    EXPECT_NEAR(view.X(150), 50, 1e-9);
    EXPECT_NEAR(view.Y(120), 50, 1e-9);
    view.PanByDrag({10, 10, 10, 10});
    ExpectRect(view.MapExtent(), {-25, 110, 175, 10}, "a click does not pan");
    view.ZoomToRect({100, 50, 200, 100});
    ExpectRect(view.MapExtent(), {25, 85, 75, 60}, "the dragged window");
}

// The tools' feedback is painted over the map: a measuring line while the button is held and after, gone
// with the next button down.
TEST_F(MapViewTest, TheMeasuringLineIsPaintedOverTheMapUntilTheNextButtonDown) {
    CMapView& view = View(200, 100);
    const QColor background = Grab(view).pixelColor(35, 10);
    view.OnMeasure();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent drag(QEvent::MouseMove, QPointF(60, 10), QPointF(60, 10), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&view, &drag);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(60, 10));
    const QColor line = Grab(view).pixelColor(35, 10);
    EXPECT_TRUE(line == QColor(Qt::black) || line == QColor(Qt::white)) << line.name().toStdString();
    EXPECT_NE(line, background);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 80));
    EXPECT_EQ(Grab(view).pixelColor(35, 10), background);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(150, 80));
}

TEST_F(MapViewTest, ZoomToFramesWhatTheVisibleLayersShowOfTheSelection) {
    Project& project = OpenFixture();
    CMapView& view = View();
    Painted(view);

    // A grid line: its two-point ends through the grid's coordinate system, 5 % on every side.
    doc_->SelectCollectionOrLine(gridId_, gridLines_[0]);
    for (const int type :
         {DB::LAYER_CONTENT_GPS, DB::LAYER_CONTENT_INTERPRETATIONS, DB::LAYER_CONTENT_FLAGS_FIDUCIALS}) {
        const DB::LayerPtr layer = project.Layers()->GetLayer(0, static_cast<DB::ELayerContentType>(type));
        ASSERT_TRUE(layer);
        layer->LayerStyle().hidden = true;
        layer->Write();
    }
    const auto line = Line(gridId_, gridLines_[0]);
    const auto twoPoint = line->PositionSetByType("2PT");
    ASSERT_TRUE(twoPoint);
    Transform::CTransformMatrix2D toProject;
    toProject.SetTransform(Transform::CCoordinateRelationship(
        project.Collection(gridId_)->CoordinateSystem()->GetTransformation(project.DisplayUnits())));
    SDRect ends{1e300, -1e300, -1e300, 1e300};
    for (auto it = twoPoint->path_begin(); it != twoPoint->path_end(); ++it) {
        double x = (*it)->X(kMetres), y = (*it)->Y(kMetres);
        toProject.Transform(x, y);
        ends = {std::min(ends.x1, x), std::max(ends.y1, y), std::max(ends.x2, x), std::min(ends.y2, y)};
    }
    const double mx = 0.05 * (ends.x2 - ends.x1), my = 0.05 * (ends.y1 - ends.y2);
    SDRect expected{ends.x1 - mx, ends.y1 + my, ends.x2 + mx, ends.y2 - my};
    // A line along X has no height: the frame is raised to a centimetre.
    if (expected.y1 - expected.y2 < 0.01) {
        expected.y1 = (expected.y1 + expected.y2 + 0.01) / 2;
        expected.y2 = expected.y1 - 0.01;
    }
    doc_->UpdateAllViews(kHintZoomTo);
    ExpectRect(view.MapExtent(), expected, "grid line", 1e-6);

    // A lineset line: its two-point set is not used, its GPS is.
    HideAllLayers(false);
    doc_->SelectCollectionOrLine(lineSetId_, setLines_[1]);
    SDRect gps;
    ASSERT_TRUE(view.GpsExtent(*Line(lineSetId_, setLines_[1]), gps));
    SDRect twoPointOnly;
    if (view.TwoPointExtent(*Line(lineSetId_, setLines_[1]), twoPointOnly)) {
        for (const int type :
             {DB::LAYER_CONTENT_GPS, DB::LAYER_CONTENT_INTERPRETATIONS, DB::LAYER_CONTENT_FLAGS_FIDUCIALS}) {
            const DB::LayerPtr layer =
                project.Layers()->GetLayer(0, static_cast<DB::ELayerContentType>(type));
            layer->LayerStyle().hidden = true;
            layer->Write();
        }
        const SDRect before = view.MapExtent();
        doc_->UpdateAllViews(kHintZoomTo);
        ExpectRect(view.MapExtent(), before, "a lineset line's two-point set alone frames nothing");
        HideAllLayers(false);
    }

    // A grid with its slices shown: the frame reaches the slices' bounds.
    HideAllLayers(false);
    doc_->SelectCollectionOrLine(gridId_, 0);
    ASSERT_FALSE(doc_->CurrentLine());
    const auto grid = project.Collection(gridId_);
    const fs::path slices = project.WorkDir() / grid->Folder().generic_string() / Project::SLICE_FOLDER_NAME;
    fs::create_directories(slices);
    Testing::WriteFileBytes(slices / "bounds.txt", "-20\n30\n60\n-10\n4\n0.25");
    Project::_SLICE_INFO info;
    fs::path image;
    ASSERT_TRUE(project.GetSliceInfo(grid, info, image, false));
    doc_->UpdateAllViews(kHintZoomTo);
    const SDRect framed = view.MapExtent();
    for (const auto& [gx, gy] : {std::pair{-20.0, 30.0}, {60.0, 30.0}, {-20.0, -10.0}, {60.0, -10.0}}) {
        double x = gx, y = gy;
        toProject.Transform(x, y);
        EXPECT_LT(framed.x1, x);
        EXPECT_GT(framed.x2, x);
        EXPECT_GT(framed.y1, y);
        EXPECT_LT(framed.y2, y);
    }

    // Every layer hidden: nothing changes.
    HideAllLayers(true);
    view.SetExtent({1, 2, 3, 1});
    doc_->UpdateAllViews(kHintZoomTo);
    ExpectRect(view.MapExtent(), {1, 2, 3, 1}, "every layer hidden");
    HideAllLayers(false);
}

TEST_F(MapViewTest, TheExportNameAndPrintToPdf) {
    CMapView& bare = View(300, 200);
    EXPECT_EQ(bare.GetExportName(), QString()) << "without a project";
    Project& project = OpenFixture();
    CMapView& view = View(300, 200);
    EXPECT_EQ(view.GetExportName(), "MapView") << "the fixture has no slices";
    // Slices of the grid (its "PCD Slice" layer hidden, "Slices" shown): the first one's name carries its
    // depth too.
    const auto grid = project.Collection(gridId_);
    const fs::path slices = project.WorkDir() / grid->Folder().generic_string() / Project::SLICE_FOLDER_NAME;
    fs::create_directories(slices);
    Testing::WriteFileBytes(slices / "bounds.txt", "0\n1.5\n3\n0\n4\n0.25");
    Project::_SLICE_INFO info;
    fs::path image;
    ASSERT_TRUE(project.GetSliceInfo(grid, info, image, false));
    int count = 0;
    ASSERT_EQ(project.GetSliceIdx(count), 0);
    ASSERT_EQ(count, 4);
    ASSERT_FALSE(project.GetSliceDepthStr().empty());
    EXPECT_EQ(view.GetExportName(), "MapView [" + QString::fromStdString(project.GetSliceDepthStr()) + "]");
    Painted(view);
    const fs::path pdf = home_ / "map.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    view.Print(printer);
    ASSERT_TRUE(fs::exists(pdf));
    // A one-page document carrying the frame's picture; a PDF reader confirms it where one is installed.
    const std::string bytes = Testing::ReadFileBytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_NE(bytes.find("%%EOF", bytes.size() > 16 ? bytes.size() - 16 : 0), std::string::npos);
    EXPECT_NE(bytes.find("/Subtype /Image"), std::string::npos);
    EXPECT_NE(bytes.find("/Count 1"), std::string::npos);
    if (Testing::RunCommand("command -v pdfinfo || echo none") != "none\n") {
        const std::string info = Testing::RunCommand("pdfinfo '" + pdf.string() + "' 2>&1");
        const auto at = ("\n" + info).find("\nPages:");
        ASSERT_NE(at, std::string::npos) << info;
        std::istringstream pages(info.substr(at + 6));
        int count = 0;
        EXPECT_TRUE(pages >> count && count == 1) << info;
    }
}

// The document's zoom and tool commands act on the active project view and follow its enable rules;
// without one they are disabled.
// The connection under a database object, which the database keeps to itself: reached through its
// own (protected) accessor, as a class derived from it may.
struct ConnectionAccess : DB::CDatabase {
    static sqlite3* Of(const DB::CDatabase& database) { return (database.*(&ConnectionAccess::Handle))(); }
};
sqlite3* ConnectionOf(const DB::CDatabase& database) {
    return ConnectionAccess::Of(database);
}

TEST_F(MapViewTest, PaintsShowTheLastDrawingAndNeverReadTheProject) {
    OpenFixture();
    CMapView& view = View(400, 300);
    const QImage drawn = Grab(view);
    // Every statement the project's database starts is counted from here on.
    int statements = 0;
    sqlite3* db = ConnectionOf(*doc_->ProjectPtr().DB());
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* count, void*, void*) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &statements);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(view.grab().toImage(), drawn);
    EXPECT_EQ(statements, 0) << "a paint read the project";

    // A change is drawn once control is back in the event loop, however many times it was asked for;
    // paints before then show the last drawing.
    view.Invalidate();
    view.Invalidate();
    for (int i = 0; i < 10; ++i) view.grab();
    EXPECT_EQ(statements, 0);
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    const int oneDrawing = statements;
    EXPECT_GT(oneDrawing, 0) << "the drawing reads the project";
    QCoreApplication::sendPostedEvents(&view, QEvent::MetaCall);
    EXPECT_EQ(statements, oneDrawing) << "two invalidations, one drawing";
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    EXPECT_EQ(view.grab().toImage(), drawn);
}

TEST(MapViewCommands, TheDocumentsZoomAndToolCommandsReachTheActiveView) {
    Testing::StartApplication();
    Testing::PrivateHome home;
    const CScopedModalAnswer reject([](QDialog& dialog) { dialog.reject(); });
    {
        CVADRO_ProjectApp app(home / "commands.ini");
        ASSERT_TRUE(app.InitInstance({}));
        Ui::CCommandRouter& router = app.Commands();
        // The project's own map window opened with it: a window that is no project view, made active,
        // leaves the commands without a view.
        QMdiSubWindow* other = app.MainFrame()->MdiArea()->addSubWindow(new QWidget);
        other->show();
        app.MainFrame()->MdiArea()->setActiveSubWindow(other);
        ASSERT_EQ(app.MainFrame()->ActiveProjectView(), nullptr);
        for (const int id : {kZoomIn, kZoomOut, kZoomFit, kZoomWindow, kMeasure, kPan, kScaleLines})
            EXPECT_FALSE(router.State(id).enabled) << id << " without a project view";
        delete other;
        ASSERT_TRUE(app.ActiveDocument());
        auto* view = new CMapView(*app.ActiveDocument());
        QMdiSubWindow* child = app.MainFrame()->MdiArea()->addSubWindow(view);
        child->resize(400, 300);
        child->show();
        app.MainFrame()->MdiArea()->setActiveSubWindow(child);
        ASSERT_EQ(app.MainFrame()->ActiveProjectView(), view);
        for (const int id : {kZoomIn, kZoomOut, kZoomFit, kZoomWindow, kMeasure, kPan, kScaleLines})
            EXPECT_TRUE(router.State(id).enabled) << id;
        view->SetExtent({0, 4, 4, 0});
        ASSERT_TRUE(router.Execute(kZoomIn));
        ExpectRect(view->MapExtent(), {1, 3, 3, 1}, "zoom in through the command");
        ASSERT_TRUE(router.Execute(kZoomOut));
        ExpectRect(view->MapExtent(), {0, 4, 4, 0}, "zoom out through the command");
        ASSERT_TRUE(router.Execute(kZoomWindow));
        EXPECT_TRUE(router.State(kZoomWindow).checked);
        ASSERT_TRUE(router.Execute(kPan));
        EXPECT_FALSE(router.State(kZoomWindow).checked);
        EXPECT_TRUE(router.State(kPan).checked);
        ASSERT_TRUE(router.Execute(kMeasure));
        EXPECT_EQ(view->ToolMode(), CVADRO_ProjectView::kMeasureTool);
        ASSERT_TRUE(router.Execute(kScaleLines));
        EXPECT_TRUE(view->ScaleLinesShown());
        EXPECT_TRUE(router.State(kScaleLines).checked);
        // The View menu carries the tool commands.
        for (const int id : {kPan, kMeasure, kScaleLines}) EXPECT_TRUE(router.Find(id)) << id;
        delete child;
        app.ExitInstance();
    }
}

}  // namespace
}  // namespace Orlo::ProjectManager
