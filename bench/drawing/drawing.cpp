// Drawing a 200,000-point track through a drawing context onto a back end that only counts what it is
// asked to paint, against the same 3x3 matrix applied in a plain loop to the same points: once over plain
// arrays of doubles, once over the track's positions read through their interface. The ratio benchmark
// times all three in one run and shows ours / each loop in its label (no goal of their own); it also
// counts heap allocations per point (there should be none).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "drawing/gdc/gdc.h"
#include "utils/core/geometry/position.h"

namespace {
// Total of calls to the operator new below since the program started, set-up and benchmark library
// included, so a reader takes the difference of two loads around the code it measures. It is
// atomic because any thread may allocate.
std::atomic<uint64_t> g_allocations{0};
}

// Counting replacements of the global allocation functions; g++ cannot see that they pair up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++g_allocations;
    // malloc(0) may return null, which would be taken for exhausted memory here, so a request for
    // zero bytes asks for one.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both forms of delete must hand it to
// free; replacing one side alone would mix two allocators.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr size_t kPoints = 200000;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

// Declared ahead because the two classes need each other: the context's constructor takes the
// resource, and the resource names the context as a template argument.
class CountingResource;

class CountingGdc : public Orlo::Gdc::IGdc {
public:
    explicit CountingGdc(CountingResource& r);
    bool SetActiveLayer(std::string) override { return false; }

private:
    void init() override {}
};

// The back end that does no painting. It makes real line objects only; the other factories return
// null, so a scene built on it can draw lines but has no marker, bitmap or text to draw with.
class CountingResource : public Orlo::Gdc::GdcResource<CountingGdc, CountingResource> {
public:
    std::shared_ptr<Orlo::Gdc::IGdcLine> CreateLine() override;
    std::shared_ptr<Orlo::Gdc::IGdcMarker> CreateMarker() override { return nullptr; }
    std::shared_ptr<Orlo::Gdc::IGdcBitmap> CreateBitmap(const char*) override { return nullptr; }
    std::shared_ptr<Orlo::Gdc::IGdcBitmap> CreateBitmap() override { return nullptr; }
    std::shared_ptr<Orlo::Gdc::IGdcText> CreateText() override { return nullptr; }
    bool SetActiveLayer(std::string) override { return false; }

    // Both totals run on for the life of the resource and are not cleared between passes, so a
    // per-pass figure needs dividing by the number of passes.
    uint64_t segments = 0;
    double sum = 0;
};

// Defined down here because handing r to the base constructor needs CountingResource to be a
// complete type.
CountingGdc::CountingGdc(CountingResource& r) : IGdc(r) {}

class CountingLine : public Orlo::Gdc::IGdcLine {
public:
    // Keeps a plain reference to the resource, which therefore has to outlive the line.
    explicit CountingLine(CountingResource& r) : IGdcLine(r), r_(r) {}
    using IGdcLine::DrawLine;
    void DrawLine(double x1, double y1, double, double x2, double y2, double) override {
        ++r_.segments;
        // Using all four device coordinates keeps the transform's results needed, and gives the
        // same kind of sum that the plain loops build.
        r_.sum += x1 + y1 + x2 + y2;
    }
    bool SetVectorMagnitude(double&, double&, int) override { return false; }

private:
    CountingResource& r_;
};

std::shared_ptr<Orlo::Gdc::IGdcLine> CountingResource::CreateLine() {
    return std::make_shared<CountingLine>(*this);
}

// Holds the same coordinates twice, as position objects and as separate arrays, so the context and
// both loops work on equal numbers. With t = i * 0.05 the last point has t = 9999.95, which puts
// its y at 4649776 + 14999.925 = 4664775.925.
struct Track {
    std::vector<Orlo::Position<double>> points;
    std::vector<double> x, y, z;
    Track() {
        for (size_t i = 0; i < kPoints; ++i) {
            const double t = static_cast<double>(i) * 0.05;
            x.push_back(500000 + t * 3 + std::sin(t) * 2);
            y.push_back(4649776 + t * 1.5);
            z.push_back(200 + std::cos(t));
            points.emplace_back(x.back(), y.back(), z.back(), kMetre);
        }
    }
};

// Built on the first call and kept until the program ends, so iterators into it stay valid. The
// benchmarks call it once before their loops to keep the building out of the timing.
const Track& TheTrack() {
    static const Track track;
    return track;
}

// The order of the members matters: each initialiser uses the one before it, and destruction in
// reverse lets the line and context go before this reference to the resource.
struct Scene {
    std::shared_ptr<CountingResource> resource = std::make_shared<CountingResource>();
    std::shared_ptr<Orlo::Gdc::IGdc> gdc = resource->CreateGdc();
    std::shared_ptr<Orlo::Gdc::IGdcLine> line = gdc->CreateLineStyle();
    Scene() { gdc->ViewToDeviceRelationship({500000, 4650200, 501000, 4649700}, {0, 0, 1920, 1080}); }
};

double DrawThroughContext(Scene& s) {
    const Track& t = TheTrack();
    // Each pass starts its extent afresh, as the plain loops do with their infinities. The sum
    // returned below is the running total, wanted only as a value to keep alive.
    s.resource->DrawExtent().Reset();
    s.gdc->Draw(*s.line, Orlo::PathIterator(t.points.cbegin()), Orlo::PathIterator(t.points.cend()));
    return s.resource->sum;
}

// The peer: the same matrix, the same segments and extent, on plain arrays.
double PlainLoop(const Orlo::Gdc::CGdcTransformMatrix& m) {
    const Track& t = TheTrack();
    double px = 0, py = 0, sum = 0;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    uint64_t segments = 0;
    for (size_t i = 0; i < kPoints; ++i) {
        // Only the first two rows of the matrix are used and there is no division by a third, so
        // this matches the full product just for an affine matrix, whose last row is 0, 0, 1.
        const double X = m(0, 0) * t.x[i] + m(0, 1) * t.y[i] + m(0, 2);
        const double Y = m(1, 0) * t.x[i] + m(1, 1) * t.y[i] + m(1, 2);
        // The first point only opens the path: n points give n - 1 segments, here 199,999. An
        // inner point enters the sum twice, as the end of one segment and the start of the next.
        if (i) {
            ++segments;
            sum += px + py + X + Y;
        }
        // The extent takes in the first point too, outside the test above; starting from
        // infinities, that point sets both the minimum and the maximum.
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
        px = X;
        py = Y;
    }
    benchmark::DoNotOptimize(segments);
    // The extent is folded into the result so that the compiler cannot drop the four comparisons
    // as unused.
    return sum + minX + maxX + minY + maxY;
}

// The same loop reading the track as the project holds it: positions, through their interface.
double PlainLoopOverPositions(const Orlo::Gdc::CGdcTransformMatrix& m) {
    const Track& t = TheTrack();
    double px = 0, py = 0, sum = 0;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    uint64_t segments = 0;
    for (size_t i = 0; i < kPoints; ++i) {
        const Orlo::IPosition& p = t.points[i];
        const double x = p.X(kMetre), y = p.Y(kMetre);
        // Z plays no part in the result; it is read so that this loop also bears the cost of
        // fetching all three coordinates.
        benchmark::DoNotOptimize(p.Z(kMetre));
        const double X = m(0, 0) * x + m(0, 1) * y + m(0, 2);
        const double Y = m(1, 0) * x + m(1, 1) * y + m(1, 2);
        if (i) {
            ++segments;
            sum += px + py + X + Y;
        }
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
        px = X;
        py = Y;
    }
    benchmark::DoNotOptimize(segments);
    return sum + minX + maxX + minY + maxY;
}

// Times one call of f and keeps its result alive so the work is not optimised away. The indirect
// call through std::function is paid once per pass, not once per point.
double Seconds(const std::function<double()>& f) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DrawTrack(benchmark::State& state) {
    Scene s;
    TheTrack();
    for (auto _ : state) benchmark::DoNotOptimize(DrawThroughContext(s));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_DrawTrack)->Name("context_draw/200k")->Unit(benchmark::kMillisecond);

// The scene serves only to supply the matrix; nothing is drawn through it here.
void BM_PlainLoop(benchmark::State& state) {
    Scene s;
    TheTrack();
    const auto& m = s.gdc->GetMatrix(Orlo::Gdc::IGdc::DataToDevice);
    for (auto _ : state) benchmark::DoNotOptimize(PlainLoop(m));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPoints));
}
BENCHMARK(BM_PlainLoop)->Name("plain_loop/200k")->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& state) {
    Scene s;
    TheTrack();
    const auto& m = s.gdc->GetMatrix(Orlo::Gdc::IGdc::DataToDevice);
    double ours = 0, plain = 0, positions = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        // The counter is read on both sides of the context's pass alone, so allocations in the two
        // loops are left out, while anything Seconds itself allocates for this call is included.
        const uint64_t before = g_allocations.load();
        ours += Seconds([&] { return DrawThroughContext(s); });
        allocations += g_allocations.load() - before;
        plain += Seconds([&] { return PlainLoop(m); });
        positions += Seconds([&] { return PlainLoopOverPositions(m); });
    }
    // Points handled over all iterations. For example, 10 iterations make 2,000,000 points, and a
    // total of 0.02 s then comes out as 10 ns per point.
    const double n = static_cast<double>(state.iterations() * kPoints);
    state.counters["ours_ns"] = ours / n * 1e9;
    state.counters["plain_ns"] = plain / n * 1e9;
    state.counters["positions_ns"] = positions / n * 1e9;
    state.SetLabel(BenchVerdict::Label()
                       .Shown("ours / plain loop over doubles", ours / plain)
                       .Shown("ours / plain loop over positions", ours / positions)
                       .Shown("heap allocations / point", static_cast<double>(allocations) / n)
                       .Text());
    // Shows that the work was really done: a pass that hands on the whole track as single segments
    // gives 199,999.
    state.counters["segments"] =
        static_cast<double>(s.resource->segments) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Ratio)
    ->Name("ratio_draw_track")
    ->Iterations(Orlo::Bench::Runs(10))
    ->Unit(benchmark::kMillisecond);

}  // namespace
