// Report rows: 10,000 vertex rows written as CSV through the report operations, against a plain
// snprintf loop that writes the same seventeen fields, and a 4,000-vertex polyline resampled every
// 5 cm. The label shows the report's time over the plain loop's (no goal of its own).

#include <benchmark/benchmark.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/verdict.h"
#include "database/core/database.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/vertice.h"

namespace {

using namespace Orlo::DB;
// Vertices are both filled and read back in this unit, so the coordinates in the plain loop are
// the numbers that Vertices() put in.
const Orlo::Enum<Orlo::UNIT_TYPE> kM(Orlo::UNIT_TYPE::METER);

/// A line of 0.05 m traces whose points are simple functions of trace and sample.
class Points : public IPointReportable {
public:
    // Computes each value from trace and sample alone, with no file or database access, so the
    // point source adds little to either side's time. Trace 20 gives p = 1, hence x 501, y 249 and
    // elevation 99.8. The names and the last flag are ignored, and the result is true for every
    // point.
    bool ReportDataAtPoint(const char*, const char*, SReportDataAtPoint& out, double trace, double sample,
                           bool) const override {
        const double p = trace * 0.05;
        out.position = p;
        out.x = 500 + p;
        out.y = 250 - p;
        out.elevation = 100 - trace / 100;
        out.amplitude = sample / 2;
        out.easting = 600000 + p;
        out.northing = 5000000 + p;
        out.latitude = 45 + p / 1e5;
        out.longitude = -75 - p / 1e5;
        out.gps_elevation = 101;
        return true;
    }
    void ReportDataAtLine(const char* collection, const char* line, SReportLineData& l,
                          SReportViewData& v) const override {
        // One trace step in metres, the same 0.05 that ReportDataAtPoint multiplies by; change
        // both together.
        l.step = 0.05;
        l.sample_interval = 0.5;
        l.end = 1e6;
        // Only the pointers are kept, so the caller's strings must outlive the line data; the
        // benchmarks pass literals.
        l.collection = collection;
        l.line = line;
        v.time_zero = 11;
        v.velocity = 0.1;
    }
};

constexpr int kRows = 10000;

// X is a trace number counted from 1, advancing 0.37 a row so that most picks fall between traces;
// Z cycles from 10 to 59.75 every 200 rows.
std::vector<SVertice> Vertices() {
    std::vector<SVertice> vertices(kRows);
    for (int i = 0; i < kRows; ++i)
        vertices[static_cast<std::size_t>(i)](1 + i * 0.37, 0, 10 + (i % 200) * 0.25, kM);
    return vertices;
}

void ReportRows(std::ostringstream& out, const std::vector<SVertice>& vertices, const Points& points,
                const SReportLineData& line, const SReportViewData& view) {
    SReportData data;
    for (const SVertice& v : vertices)
        CVertice::Report(v, out, data, line, view, points, CSV, "Point", "Layer", "comment");
}

/// The peer: the same fields through snprintf in the C locale, quoted texts and all.
void PlainRows(std::string& out, const std::vector<SVertice>& vertices, const Points& points,
               const SReportLineData& line, const SReportViewData& view) {
    // snprintf returns the length of the untruncated row, and the append below trusts it, so a row
    // must fit in this buffer.
    char row[1024];
    for (const SVertice& v : vertices) {
        const double z = v.Z(kM), trace = v.X(kM) - 1;
        // Time zero counts from 1, hence the minus one: with 11, an interval of 0.5 and z = 10,
        // the sample is 10 + 20 = 30.
        const double sample = (view.time_zero - 1) + z / line.sample_interval;
        SReportDataAtPoint p;
        points.ReportDataAtPoint(line.collection, line.line, p, trace, sample, true);
        // The 0.1 repeats the velocity set in ReportDataAtLine and must follow it; halving turns
        // two-way time into depth, so z = 10 gives 0.5.
        const double depth = 0.1 * z / 2;
        const int n = std::snprintf(
            row, sizeof row,
            "\"Point\",\"Layer\",\"%s/%s\",%.3f,%.3f,%.3f,%.3f,%.2f,%.3f,%.3f,%.3f,%.2f,%.2f,%.7f,%.7f,%.2f,"
            "\"comment\"\n",
            line.collection, line.line, p.position, p.x, p.y, depth, z, p.elevation - depth, p.amplitude,
            view.velocity, p.easting, p.northing, p.latitude, p.longitude, p.gps_elevation);
        out.append(row, static_cast<std::size_t>(n));
    }
}

double Seconds(const std::chrono::steady_clock::time_point& from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_ReportRowsAgainstPlainLoop(benchmark::State& state) {
    // snprintf takes its decimal separator from the locale, and a decimal comma would split one
    // number into two CSV fields.
    std::setlocale(LC_ALL, "C");
    const Points points;
    SReportLineData line;
    SReportViewData view;
    points.ReportDataAtLine("/data/Grid A", "LINE07", line, view);
    const std::vector<SVertice> vertices = Vertices();
    double report = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // A new stream for each pass keeps the text from growing across iterations; the str() call
        // below copies the whole text inside the timed span.
        std::ostringstream out;
        ReportRows(out, vertices, points, line, view);
        benchmark::DoNotOptimize(out.str().size());
        report += Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        std::string text;
        PlainRows(text, vertices, points, line, view);
        benchmark::DoNotOptimize(text.size());
        plain += Seconds(t0);
    }
    // The benchmark's own time covers both loops together, so each one's mean is given as a
    // counter.
    state.counters["report_ms"] = 1e3 * report / static_cast<double>(state.iterations());
    state.counters["plain_ms"] = 1e3 * plain / static_cast<double>(state.iterations());
    state.SetLabel(BenchVerdict::Shown("report / plain snprintf loop", report / plain));
}
BENCHMARK(BM_ReportRowsAgainstPlainLoop)->Unit(benchmark::kMillisecond);

void BM_HorizonResampled(benchmark::State& state) {
    // Declared before the polyline, so the database outlives the vertices built on it.
    CDatabase db(":memory:", DB_OPEN_READ | DB_OPEN_CREATE);
    const Points points;
    SReportLineData line;
    SReportViewData view;
    points.ReportDataAtLine("/data/Grid A", "LINE07", line, view);
    CShape::VertexList polyline;
    // Half a trace between vertices is 0.025 m, so the 0.05 spacing spans two segments and the
    // 99.975 m line yields roughly 2,000 points.
    for (int i = 0; i < 4000; ++i)
        polyline.push_back(std::make_shared<CVertice>(db, 1 + i * 0.5, 0.0, 20 + (i % 50) * 0.1, 0));
    SReportData data;
    data.spacing = 0.05;
    for (auto _ : state) {
        std::ostringstream out;
        CObservation::HorizonReport(out, polyline.cbegin(), polyline.cend(), data, line, view, points, CSV,
                                    "Polyline", "Horizon");
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_HorizonResampled)->Unit(benchmark::kMillisecond);

}  // namespace
