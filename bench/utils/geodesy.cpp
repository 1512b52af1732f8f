// Latitude/longitude to UTM and back: a million conversions per iteration with the suite's own functions
// and with PROJ's proj_trans on the same points. The ratio benchmarks time both in one run and show
// ours / PROJ in their label (below 1 means ours is faster; no goal of its own).

#include <proj.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "utils/gps/ll2utm.h"

namespace {

// One shared workload is built on first use and read by four loops, ours and PROJ's in each
// direction, whose common signature lets the benchmarks take them as template arguments. The loops
// add up one output per point, which keeps the conversions from being dropped as unused work. The
// inverse loops start from the UTM coordinates that GPS_LLtoUTM produced during the build, so both
// libraries get the same input.
constexpr size_t kPoints = 1000000;

struct Workload {
    std::vector<SLatLong> ll;
    std::vector<SUTM> utm;
    std::vector<PJ*> proj;  // the UTM conversion of each point's zone and hemisphere
    PJ_CONTEXT* context = nullptr;
    std::map<int, PJ*> zones;

    Workload() {
        context = proj_context_create();
        // The fixed seed gives the same points on each run. The latitudes below stay inside the
        // UTM range of 80 S to 84 N.
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> lat(-79.5, 83.5), lon(-179.9, 179.9);
        ll.resize(kPoints);
        utm.resize(kPoints);
        proj.resize(kPoints);
        for (size_t i = 0; i < kPoints; ++i) {
            ll[i] = {lon(rng), lat(rng)};
            GPS_LLtoUTM(&ll[i], &utm[i], ELLIPSOID_WGS84);
            // GPS_UTMtoLL gets no ellipsoid argument, unlike the forward call, so the record has
            // to carry it.
            utm[i].ellipsoid = ELLIPSOID_WGS84;
            const bool south = ll[i].latitude < 0;
            // The key packs zone and hemisphere: zone 33 is 66 in the north and 67 in the south. A
            // new key starts as null, so each conversion is created once, with the zone our own
            // function chose.
            PJ*& p = zones[utm[i].zone * 2 + (south ? 1 : 0)];
            if (p == nullptr) {
                const std::string def = "+proj=utm +zone=" + std::to_string(utm[i].zone) + " +ellps=WGS84" +
                                        (south ? " +south" : "");
                p = proj_create(context, def.c_str());
            }
            proj[i] = p;
        }
    }
    ~Workload() {
        // The map owns the conversions; `proj` holds many copies of the same pointers and must not
        // be freed through. They go before the context they were created in.
        for (auto& [zone, p] : zones) proj_destroy(p);
        proj_context_destroy(context);
    }
};

Workload& Points() {
    static Workload w;
    return w;
}

double OursForward(const Workload& w) {
    double sum = 0;
    SUTM out{};
    for (size_t i = 0; i < kPoints; ++i) {
        GPS_LLtoUTM(&w.ll[i], &out, ELLIPSOID_WGS84);
        sum += out.easting;
    }
    return sum;
}

double OursInverse(const Workload& w) {
    double sum = 0;
    SLatLong out{};
    for (size_t i = 0; i < kPoints; ++i) {
        GPS_UTMtoLL(&w.utm[i], &out);
        sum += out.latitude;
    }
    return sum;
}

double ProjForward(const Workload& w) {
    double sum = 0;
    for (size_t i = 0; i < kPoints; ++i) {
        // PROJ's utm takes radians, longitude first, so the change from degrees is part of PROJ's
        // measured time.
        const PJ_COORD c = proj_trans(
            w.proj[i], PJ_FWD, proj_coord(proj_torad(w.ll[i].longitude), proj_torad(w.ll[i].latitude), 0, 0));
        sum += c.enu.e;
    }
    return sum;
}

double ProjInverse(const Workload& w) {
    double sum = 0;
    for (size_t i = 0; i < kPoints; ++i) {
        const PJ_COORD c =
            proj_trans(w.proj[i], PJ_INV, proj_coord(w.utm[i].easting, w.utm[i].northing, 0, 0));
        sum += c.lp.phi;
    }
    return sum;
}

template <double (*F)(const Workload&)>
void BM_Million(benchmark::State& state) {
    // Fetched before the loop, so building the points is not timed.
    const Workload& w = Points();
    for (auto _ : state) benchmark::DoNotOptimize(F(w));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_Million<OursForward>)->Name("GPS_LLtoUTM/1M")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Million<ProjForward>)->Name("proj_trans_forward/1M")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Million<OursInverse>)->Name("GPS_UTMtoLL/1M")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Million<ProjInverse>)->Name("proj_trans_inverse/1M")->Unit(benchmark::kMillisecond);

double Seconds(double (*f)(const Workload&), const Workload& w) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f(w));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <double (*Ours)(const Workload&), double (*Theirs)(const Workload&)>
void BM_Ratio(benchmark::State& state) {
    const Workload& w = Points();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Alternating the two within an iteration spreads a slow spell of the machine over both
        // sums.
        ours += Seconds(Ours, w);
        theirs += Seconds(Theirs, w);
    }
    // Nanoseconds per point: 0.3 s over 3 iterations is 0.3 / 3,000,000 * 1e9 = 100.
    state.counters["ours_ns"] = ours / static_cast<double>(state.iterations() * kPoints) * 1e9;
    state.counters["proj_ns"] = theirs / static_cast<double>(state.iterations() * kPoints) * 1e9;
    state.SetLabel(BenchVerdict::Shown("ours / PROJ", ours / theirs));
}
BENCHMARK(BM_Ratio<OursForward, ProjForward>)
    ->Name("ratio_forward")
    ->Iterations(Orlo::Bench::Runs(3))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio<OursInverse, ProjInverse>)
    ->Name("ratio_inverse")
    ->Iterations(Orlo::Bench::Runs(3))
    ->Unit(benchmark::kMillisecond);

}  // namespace
