// Bridge-deck data of 1,000 picks on a line of 20,000 traces of 512 samples against one plain load of the
// processed copy's .DT1 (CDT1File), in the same run, from the page cache. The report reads the copy once
// per call, where it lies (target: within 3x of the load). The point source is the project's in small:
// it reads every point through the line's own read-out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/interp_bench.h"
#include "bench/least_work.h"
#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/interp/shapes/shape.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "testing/interp_fakes/line_report_peer.h"
#include "testing/synthetic/bench_line.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace {

namespace fs = std::filesystem;
using namespace Orlo::DB;
constexpr double kGoal = 3;  // report at most three loads

constexpr uint32_t kTraces = 20000;
constexpr uint32_t kSamples = 512;
constexpr int kPicks = 1000;

/// Line values from the header read once; every point through a record of the line.
class Points : public IPointReportable {
public:
    Points(CDatabase& db, int32_t lineId) : line_(db, lineId), header_(line_.GetGprParam()) {}

    bool ReportDataAtPoint(const char*, const char*, SReportDataAtPoint& out, double trace, double sample,
                           bool) const override {
        out = SReportDataAtPoint();
        out.position = LineReportTestPeer::Position(*header_, trace);
        out.x = out.position;
        return LineReportTestPeer::DataAtPoint(line_, out, trace, sample);
    }
    void ReportDataAtLine(const char* collection, const char* file, SReportLineData& line,
                          SReportViewData& view) const override {
        LineReportTestPeer::LineData(*header_, collection, file, line, view);
    }

private:
    CDBGprLine line_;
    std::shared_ptr<Orlo::GprParam> header_;
};

/// The project with the line "DECK" and 1,000 point picks along it, and a processed copy kept aside
/// ("PROC") that every run links into the place the report reads (and deletes) it from.
struct Fixture {
    InterpBench::ProjectFolder folder{"orlo-bench-deck", [](CInterpDatabase& db) {
                                          InterpBench::AddLineset(db);
                                          const int32_t line = InterpBench::AddLine(
                                              db, fs::current_path(), "DECK", kTraces, kSamples);
                                          auto deck = std::make_shared<CInterpretation>(db, "Deck", "bench");
                                          deck->SetShapeType("Point", false);
                                          deck->SetLineSettings(SLineSettings(), nullptr, false);
                                          deck->Write(false);
                                          db.Exec("BEGIN;");
                                          for (int i = 0; i < kPicks; ++i) {
                                              Orlo::S3DPoint at{1.0 + i * (kTraces - 1.0) / kPicks, 0, 20};
                                              CObservation pick(db);
                                              pick.SetLine(line).SetTitle("pick", nullptr);
                                              pick.SetShape(CShape(db, "Point", {&at}));
                                              pick.SetInterpretation(deck);
                                              pick.Write(false);
                                          }
                                          db.Exec("COMMIT;");
                                      }};
    fs::path lineFolder = folder.dir / "Coll" / "DECK";
    Orlo::Testing::SyntheticLine copy;
    std::unique_ptr<CInterpDatabase> db;

    Fixture() {
        auto o = Orlo::Testing::BenchLineOptions(kTraces, kSamples);
        o.seed = 9;
        copy = Orlo::Testing::WriteSyntheticLine(folder.dir / "PROC", o);
        db = folder.OpenFresh();
    }

    /// The processed pair in the line's folder, as the report's caller leaves it.
    void PlaceCopy() const {
        for (const auto& [from, to] :
             {std::pair{copy.hd, lineFolder / "DECK_p.HD"}, std::pair{copy.dt1, lineFolder / "DECK_p.DT1"}}) {
            fs::remove(to);
            fs::create_hard_link(from, to);
        }
    }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// Wall and CPU seconds of one run.
struct Times {
    double wall = 0;
    double cpu = 0;
    Times& operator+=(const Times& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

void BM_BridgeDeckVersusOneLoad(benchmark::State& state) {
    static Fixture f;
    Orlo::change_directory here(f.folder.dir.path());
    CDBGprLine line(*f.db, 1, "DECK\\DECK.HD");
    auto find = f.db->Prepare("SELECT interpretation_id FROM interpretation WHERE name = 'Deck';");
    int32_t deckId = 0;
    if (f.db->Step(find) == DB_ROW) f.db->GetSingleColumn(find, &deckId);
    auto deck = std::make_shared<CInterpretation>(*f.db, deckId, false);
    Points points(*f.db, line.Id());
    const auto report = [&] {
        f.PlaceCopy();
        CDBGprLine::ReportPointList list;
        double minDepth = 1e308, maxDepth = -1e308, sumDepth = 0, minSpacing = 1e308, maxSpacing = -1e308,
               sumSpacing = 0, maxAmplitude = -1e308;
        const double c0 = InterpBench::ThreadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const int n = line.GetBridgeDeckData(list, deck, "DECK\\DECK_p.HD", points, minDepth, maxDepth,
                                             sumDepth, minSpacing, maxSpacing, sumSpacing, maxAmplitude, 0.0);
        const Times times{Seconds(t0), InterpBench::ThreadSeconds() - c0};
        if (n != kPicks) state.SkipWithError("wrong number of picks");
        return times;
    };
    const auto load = [&] {
        const double c0 = InterpBench::ThreadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        CDT1File file;
        if (file.Load(f.copy.dt1.c_str(), kTraces, kSamples) != 0) state.SkipWithError("load failed");
        return Times{Seconds(t0), InterpBench::ThreadSeconds() - c0};
    };
    load();  // warms the page cache
    report();
    Times loadTotal, reportTotal;
    for (auto _ : state) {
        loadTotal += load();
        reportTotal += report();
    }
    const double n = double(state.iterations());
    state.counters["picks"] = kPicks;
    state.counters["load_ms"] = 1e3 * loadTotal.wall / n;
    state.counters["report_ms"] = 1e3 * reportTotal.wall / n;
    // On a busy machine the wall times include waiting for a core; the CPU times do not.
    state.counters["load_cpu_ms"] = 1e3 * loadTotal.cpu / n;
    state.counters["report_cpu_ms"] = 1e3 * reportTotal.cpu / n;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("report / one load", reportTotal.wall / loadTotal.wall, kGoal)
                       .Shown("report CPU / one load's CPU", reportTotal.cpu / loadTotal.cpu)
                       .Text());
}
BENCHMARK(BM_BridgeDeckVersusOneLoad)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(10));

}  // namespace
