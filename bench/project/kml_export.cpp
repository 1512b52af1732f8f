// The project's KML export and map drawing of GPS tracks against what a practised user would reach for
// on the same tracks, in the same run:
//   - KmzExport of a project whose lineset holds 100 lines of 2,000 GPS fixes each (besides the fixture's
//     small grid and picks), the document's text written and packed with zip -q, against ogr2ogr -f KML of
//     the same tracks from a GeoJSON file the benchmark writes, packed with zip -q (goal 2);
//   - the same export of 50 lines against 100 (100 / 50, goal 2.2: the export grows linearly);
//   - Draw of the project onto the recording context against the same points, already
//     in memory, through PlotPolyLineP directly (goal 2).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/project_bench.h"
#include "bench/verdict.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/records/position_set.h"
#include "drawing/codl/codl_composite.h"
#include "project/kml/kml_dom.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/child_process.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/gdc_recorder/recording_gdc.h"
#include "testing/scratch_dir.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/geometry/position.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFixes = 2000;
constexpr const char* kApp = "VADRO_Project";
constexpr const char* kVersion = "3.3.0.0000";
constexpr const char* kDefaults = "GlobalDefaults.sqlite";
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

using Observer = Orlo::Bench::ProjectObserver;

// Runs a program (full path, argument vector, the current folder) with its output discarded; throws when
// it fails.
double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The global defaults and the common log go to a private settings folder, not the user's.
struct Settings {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kml-config"};
    Settings() { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
};

/// The fixture project whose lineset holds `lines` line rows with a GPS track of `kFixes` fixes each (a
/// slow wander near 42 N 80 W) and no other track; the GeoJSON file of the same tracks beside it.
struct TrackedProject {
    Orlo::Testing::ScratchDir dir{"orlo-bench-kml"};
    fs::path qrb = dir / "project.qrb";
    fs::path geojson = dir / "tracks.geojson";
    int lineSet = 0;
    std::shared_ptr<Orlo::Project> project;
    Observer observer;

    explicit TrackedProject(int lines) {
        std::ofstream json(geojson);
        json.precision(15);
        json << R"({"type":"FeatureCollection","features":[)";
        {
            Orlo::Testing::FixtureProject fixture({.gpsSystem = true});
            lineSet = fixture.lineSetId;
            Orlo::DB::CInterpDatabase& db = fixture.Db();
            db.Exec("BEGIN;");
            // Only the benchmark's tracks: the fixture's own track goes.
            db.Exec(
                "DELETE FROM line_position WHERE position_set_id IN (SELECT position_set_id FROM "
                "position_set WHERE type = 'GPS');");
            db.Exec("DELETE FROM position_set WHERE type = 'GPS';");
            auto file = db.Prepare("INSERT INTO file (owner_type, pathname) VALUES (1, ?1);");
            auto line = db.Prepare(
                "INSERT INTO gpr_line (collection_id, gpr_file_id, original_name) VALUES (?1, "
                "last_insert_rowid(), ?2);");
            for (int i = 0; i < lines; ++i) {
                const std::string name = "TRACK" + std::to_string(1000 + i).substr(1);
                db.Reset(file);
                db.Bind(file, 1, "set1\\" + name + ".HD");
                db.Step(file);
                db.Reset(line);
                db.Bind(line, 1, static_cast<int32_t>(lineSet));
                db.Bind(line, 2, name + ".HD");
                db.Step(line);
                const int32_t lineId = static_cast<int32_t>(db.LastRowId());
                Orlo::DB::CPositionSet set(db, lineId, "GPS", name + ".GP2", "");
                set.Write();
                json << (i ? "," : "") << R"({"type":"Feature","properties":{"Name":")" << name
                     << R"("},"geometry":{"type":"LineString","coordinates":[)";
                for (int k = 0; k < kFixes; ++k) {
                    const double lon = -80.0 + 1e-3 * i + 2e-6 * k, lat = 42.0 + 1e-6 * k + 1e-7 * (k % 7);
                    Orlo::DB::CLinePosition<double>(db, set.Id(), Orlo::Position<double>(lon, lat, 200.0, kM),
                                                    static_cast<double>(k))
                        .Write();
                    json << (k ? "," : "") << "[" << lon << "," << lat << "]";
                }
                json << "]}}";
            }
            db.Exec("COMMIT;");
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        json << "]}\n";
        json.close();
        project = std::make_shared<Orlo::Project>(observer, false, nullptr);
        if (!project->Open(qrb, kApp, kVersion, kDefaults, nullptr))
            throw std::runtime_error("the benchmark project does not open");
        // The export places tracks only in a project tied to GPS.
        const std::pair<int, char> zone{17, 'T'};
        project->SetGlobalCoordinateSystem(
            Orlo::Transform::SCoordinateRelationship(Orlo::S2DPoint(0, 0), Orlo::S2DPoint(0, 0),
                                                     Orlo::S2DPoint(10, 10), Orlo::S2DPoint(10, 10), 0,
                                                     Orlo::ICoordinateRelationship::eSecondaryDestination),
            &zone);
    }
};

Settings& TheSettings() {
    static Settings settings;
    return settings;
}

TrackedProject& Tracks(int lines) {
    TheSettings();
    static std::map<int, std::unique_ptr<TrackedProject>> projects;
    auto& p = projects[lines];
    if (!p) p = std::make_unique<TrackedProject>(lines);
    return *p;
}

/// Our export of the lineset's tracks: the document's text, written and packed as the export packs it.
double ExportSeconds(TrackedProject& p, const fs::path& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    auto resource = std::make_shared<Orlo::Testing::CRecordingResource>();
    const auto start = std::chrono::steady_clock::now();
    Orlo::CKmlDom dom("kml/images/");
    if (!p.project->KmzExport(dom, resource->CreateGdc())) throw std::runtime_error("nothing exported");
    std::ofstream(folder / "doc.kml") << dom.Str();
    Orlo::Bench::RunPeer(
        {"/usr/bin/zip", "-q", (folder / "ours.kmz").string(), (folder / "doc.kml").string()});
    return Seconds(start);
}

void BM_KmlExport(benchmark::State& state) {
    TrackedProject& p = Tracks(100);
    const fs::path ours = p.dir / "ours", peer = p.dir / "peer";
    double oursSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        fs::remove_all(peer);
        fs::create_directories(peer);
        auto start = std::chrono::steady_clock::now();
        Orlo::Bench::RunPeer(
            {"/usr/bin/ogr2ogr", "-f", "KML", (peer / "doc.kml").string(), p.geojson.string()});
        Orlo::Bench::RunPeer(
            {"/usr/bin/zip", "-q", (peer / "peer.kmz").string(), (peer / "doc.kml").string()});
        peerSeconds += Seconds(start);

        const double seconds = ExportSeconds(p, ours);
        oursSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetLabel(
        BenchVerdict::Label().Verdict("export / ogr2ogr -f KML + zip", oursSeconds / peerSeconds, 2).Text());
}

void BM_KmlExportGrowth(benchmark::State& state) {
    TrackedProject& large = Tracks(100);
    TrackedProject& small = Tracks(50);
    double largeSeconds = 0, smallSeconds = 0;
    for (auto _ : state) {
        smallSeconds += ExportSeconds(small, small.dir / "ours");
        const double seconds = ExportSeconds(large, large.dir / "ours");
        largeSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.SetLabel(
        BenchVerdict::Label().Verdict("100 lines / 50 lines", largeSeconds / smallSeconds, 2.2).Text());
}

void BM_DrawTracks(benchmark::State& state) {
    TrackedProject& p = Tracks(100);
    auto resource = std::make_shared<Orlo::Testing::CRecordingResource>();
    std::shared_ptr<Orlo::Gdc::IGdc> gdc = resource->CreateGdc();
    Orlo::DB::SLineSettings style;
    style.line_weight = 1;
    gdc->SetStyle(17, style);

    // The peer: the same UTM points, read once, through the composer directly.
    std::vector<std::list<std::shared_ptr<Orlo::IPosition>>> tracks;
    const auto collection = p.project->Collection(p.lineSet);
    for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it) {
        const auto set = it->second->PositionSetByType("GPS");
        if (!set) continue;
        auto& track = tracks.emplace_back();
        for (auto point = set->utm_begin(); point != set->utm_end(); ++point)
            track.push_back(std::make_shared<Orlo::Position<double>>(**point));
    }

    const auto drawPeer = [&] {
        Orlo::CODL::CODLComposite composite(gdc);
        composite.ChooseDrawStyleByID(17);
        for (const auto& track : tracks)
            composite.PlotPolyLineP(Orlo::PositionIterator(track.cbegin()),
                                    Orlo::PositionIterator(track.cend()), false);
    };
    // The record of calls grows to its size once, outside the timing of either side: ours records the
    // fixture's grid lines and picks besides the tracks, so it is the larger and is drawn once too (a map
    // is redrawn many times; the peer's points were read and converted before its timing as well).
    drawPeer();
    resource->calls.clear();
    if (!p.project->Draw(gdc, 0, 0, false, true, false)) throw std::runtime_error("nothing drawn");

    double ours = 0, peer = 0;
    for (auto _ : state) {
        resource->calls.clear();
        auto start = std::chrono::steady_clock::now();
        drawPeer();
        peer += Seconds(start);
        const std::size_t peerCalls = resource->calls.size();

        resource->calls.clear();
        start = std::chrono::steady_clock::now();
        if (!p.project->Draw(gdc, 0, 0, false, true, false)) throw std::runtime_error("nothing drawn");
        const double seconds = Seconds(start);
        // The map holds the fixture's few grid lines and picks besides the tracks.
        if (resource->calls.size() < peerCalls) throw std::runtime_error("the project drew fewer calls");
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    resource->calls.clear();
    state.SetLabel(BenchVerdict::Label().Verdict("draw / PlotPolyLineP", ours / peer, 2).Text());
}

}  // namespace

BENCHMARK(BM_KmlExport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));
BENCHMARK(BM_KmlExportGrowth)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK(BM_DrawTracks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(5));
