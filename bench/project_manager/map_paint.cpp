// The map view's whole paint (fit, rulers, read-outs, status pane) of a project whose lineset holds 200
// lines with 100,000 GPS fixes in all, into a 1600 x 1000 image offscreen, against what a practised user
// would reach for in the same run on the same image:
//   - QPainter::drawPolyline of the same 100,000 points already in device coordinates (goal 1.5);
//   - the same paint of 100 lines against 200 (200 / 100, goal 2.2: the paint grows linearly).
// A counter shows that a second paint without changes writes nothing to the project's database.
// The program has its own main: the view needs a QApplication.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/map/map_split_window.h"
#include "apps/project_manager/views/map/map_view.h"
#include "apps/project_manager/views/scale_view.h"
#include "bench/least_work.h"
#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "drawing/gdc/gdc.h"
#include "project/project.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/scratch_dir.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"

namespace {

namespace fs = std::filesystem;
using namespace Orlo::ProjectManager;

constexpr int kAllFixes = 100000;
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Orlo::Bench::PrivateHome& TheHome() {
    static Orlo::Bench::PrivateHome home("orlo-bench-map");
    return home;
}

std::unique_ptr<CVADRO_ProjectApp>& TheApp() {
    static std::unique_ptr<CVADRO_ProjectApp> app;
    return app;
}

CVADRO_ProjectApp& App() {
    if (!TheApp()) TheApp() = std::make_unique<CVADRO_ProjectApp>(TheHome().dir / "config" / "bench.ini");
    return *TheApp();
}

/// The fixture project with `lines` more lines in its lineset, each with a track of 500 GPS fixes (a slow
/// wander near 42 N 80 W): 100,000 fixes for 200 lines, open in a document and shown by a map view of 1600 x
/// 1000 with its rulers and status pane.
struct MapProject {
    fs::path qrb;
    std::unique_ptr<CVADRO_ProjectDoc> doc;
    std::unique_ptr<CScaleView> vertical, horizontal;
    std::unique_ptr<CStatusView> status;
    std::unique_ptr<CMapView> view;
    QImage image{1600, 1000, QImage::Format_ARGB32_Premultiplied};
    int lineSet = 0;

    explicit MapProject(int lines) {
        qrb = TheHome().dir / ("map" + std::to_string(lines) + ".qrb");
        {
            Orlo::Testing::FixtureProject fixture({.gpsSystem = true});
            Orlo::DB::CInterpDatabase& db = fixture.Db();
            lineSet = fixture.lineSetId;
            db.Exec("BEGIN;");
            auto file = db.Prepare("INSERT INTO file (owner_type, pathname) VALUES (1, ?1);");
            auto line = db.Prepare(
                "INSERT INTO gpr_line (collection_id, gpr_file_id, original_name) VALUES (?1, "
                "last_insert_rowid(), ?2);");
            const int fixes = kAllFixes / 200;
            for (int i = 0; i < lines; ++i) {
                const std::string name = "TRACK" + std::to_string(1000 + i).substr(1);
                db.Reset(file);
                db.Bind(file, 1, "set1\\" + name + ".HD");
                db.Step(file);
                db.Reset(line);
                db.Bind(line, 1, static_cast<int32_t>(fixture.lineSetId));
                db.Bind(line, 2, name + ".HD");
                db.Step(line);
                const int32_t lineId = static_cast<int32_t>(db.LastRowId());
                Orlo::DB::CPositionSet set(db, lineId, "GPS", name + ".GP2", "");
                set.Write();
                for (int k = 0; k < fixes; ++k) {
                    const double lon = -80.0 + 1e-4 * i + 2e-6 * k, lat = 42.0 + 1e-6 * k + 1e-7 * (k % 7);
                    Orlo::DB::CLinePosition<double>(db, set.Id(), Orlo::Position<double>(lon, lat, 200.0, kM),
                                                    static_cast<double>(k))
                        .Write();
                }
            }
            db.Exec("COMMIT;");
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        doc = App().MakeDocument();
        if (!doc->OnOpenDocument(QString::fromStdString(qrb.string())))
            throw std::runtime_error("the benchmark project does not open");
        // The map places tracks only in a project tied to GPS.
        const std::pair<int, char> zone{17, 'T'};
        doc->ProjectPtr().SetGlobalCoordinateSystem(
            Orlo::Transform::SCoordinateRelationship(Orlo::S2DPoint(0, 0), Orlo::S2DPoint(0, 0),
                                                     Orlo::S2DPoint(10, 10), Orlo::S2DPoint(10, 10), 0,
                                                     Orlo::ICoordinateRelationship::eSecondaryDestination),
            &zone);
        vertical = std::make_unique<CScaleView>();
        horizontal = std::make_unique<CScaleView>();
        status = std::make_unique<CStatusView>();
        view = std::make_unique<CMapView>(*doc);
        view->resize(1600, 1000);
        view->AttachRulers(vertical.get(), horizontal.get(), status.get());
        // The first paint finds the data and fits the map to it.
        Paint();
        Paint();
        if (!view->DataExtentValid()) throw std::runtime_error("nothing drawn");
    }
    ~MapProject() {
        view.reset();
        doc->DeleteContents();
    }

    /// The whole drawing into the image: the map drawn anew into the view's frame, as the event loop draws
    /// it once the map changed, then the paint that shows that frame.
    void Paint() {
        view->Invalidate();
        view->RenderNow();
        view->render(&image);
    }
};

std::map<int, std::unique_ptr<MapProject>>& Projects() {
    static std::map<int, std::unique_ptr<MapProject>> projects;
    return projects;
}

MapProject& Project(int lines) {
    auto& p = Projects()[lines];
    if (!p) p = std::make_unique<MapProject>(lines);
    return *p;
}

/// The rows the project's own connection has changed so far, committed or not.
int Changes(Orlo::DB::CInterpDatabase& db) {
    const auto stmt = db.Prepare("SELECT total_changes();");
    db.Step(stmt);
    int32_t count = -1;
    db.GetSingleColumn(stmt, &count);
    return count;
}

void BM_MapPaint(benchmark::State& state) {
    MapProject& p = Project(200);
    // The peer: the same fixes, in device coordinates already, one polyline a line.
    std::vector<std::vector<QPointF>> polylines;
    {
        const auto collection = p.doc->ProjectPtr().Collection(p.lineSet);
        const double x0 = p.view->X(0), kx = p.view->X(1) - x0, y0 = p.view->Y(0), ky = p.view->Y(1) - y0;
        for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it) {
            const auto set = it->second->PositionSetByType("GPS");
            if (!set) continue;
            auto& polyline = polylines.emplace_back();
            for (auto point = set->utm_begin(); point != set->utm_end(); ++point)
                polyline.emplace_back(((*point)->X(kM) - x0) / kx, ((*point)->Y(kM) - y0) / ky);
        }
    }
    std::size_t points = 0;
    for (const auto& polyline : polylines) points += polyline.size();
    QImage peerImage(p.image.size(), p.image.format());

    Orlo::DB::CInterpDatabase& database = *p.doc->ProjectPtr().DB();
    const int changesBefore = Changes(database);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            QPainter painter(&peerImage);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillRect(peerImage.rect(), Qt::white);
            for (const auto& polyline : polylines)
                painter.drawPolyline(polyline.data(), int(polyline.size()));
        }
        peer += Seconds(start);
        start = std::chrono::steady_clock::now();
        p.Paint();
        const double seconds = Seconds(start);
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["points"] = static_cast<double>(points);
    // Paints without changes write nothing to the project.
    state.counters["database_changes"] = Changes(database) - changesBefore;
    state.SetLabel(BenchVerdict::Verdict("map paint / drawPolyline", ours / peer, 1.5));
}

void BM_MapPaintGrowth(benchmark::State& state) {
    MapProject& small = Project(100);
    MapProject& large = Project(200);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        small.Paint();
        smallSeconds += Seconds(start);
        start = std::chrono::steady_clock::now();
        large.Paint();
        const double seconds = Seconds(start);
        largeSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetLabel(BenchVerdict::Verdict("200 lines / 100 lines", largeSeconds / smallSeconds, 2.2));
}

}  // namespace

BENCHMARK(BM_MapPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(10));
BENCHMARK(BM_MapPaintGrowth)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(10));

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows and the program go before the application they belong to.
    Projects().clear();
    TheApp().reset();
    return 0;
}
