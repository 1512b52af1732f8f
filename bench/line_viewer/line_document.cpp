// Opening a line of 50,000 traces of 512 samples as a line viewer document (its header and traces
// loaded, its memory reserved) against the raw line's load alone, in the same run, each into fresh
// memory (goal: the document within 1.3x of the load). The document adds only its bookkeeping.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

constexpr uint32_t kTraces = 50000;
constexpr uint32_t kSamples = 512;
constexpr double kGoal = 1.3;

/// The application as the document sees it, without a project: the line opens without a database.
class BenchHost : public Trevan::IDocumentHost {
public:
    Orlo::Ui::EBoxButton ShowBox(const Orlo::Ui::SBox& box) override {
        ++boxes;
        return box.defaultButton;
    }
    Orlo::Ui::CBusy ShowBusy() override { return Orlo::Ui::CBusy(); }
    std::shared_ptr<Orlo::IMessenger> StartProgress(const std::string& /*title*/, bool /*busy*/) override {
        return {};
    }
    std::string AskSavePath(const Orlo::Ui::SFileRequest& /*request*/) override { return {}; }
    bool CheckMemoryBudget() override { return true; }
    std::optional<std::string> ProjectRoot() const override { return std::nullopt; }
    void OpenInterpDatabase(const std::filesystem::path& /*dbPath*/) override {}
    void EnableMainWindow(bool /*enable*/) override {}
    std::string GetLineLabel(const std::string& linePath) const override { return linePath; }
    std::string ProjectName() const override { return {}; }
    int boxes = 0;
};

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_LineDocumentVersusRawLoad(benchmark::State& state) {
    Orlo::Testing::ScratchDir dir{"orlo-bench-doc"};
    Orlo::Testing::SyntheticLineOptions options;
    options.traces = kTraces;
    options.samples = kSamples;
    Orlo::Testing::WriteSyntheticLine(dir / "LINE", options);
    const std::string stem = (dir / "LINE").string();
    {
        Trevan::CRawGprLine warm;  // the page cache holds the files for both
        if (warm.Load(stem) != 0) state.SkipWithError("load failed");
    }
    BenchHost host;
    double loadTotal = 0, documentTotal = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        {
            Trevan::CRawGprLine line;
            if (line.Load(stem) != 0) state.SkipWithError("load failed");
            benchmark::DoNotOptimize(line.GprParamPtr());
            loadTotal += Since(t0);
        }
        t0 = std::chrono::steady_clock::now();
        {
            Trevan::CVadro_ViewDoc document(host);
            if (!document.OnOpenDocument(stem + ".HD")) state.SkipWithError("document did not open");
            benchmark::DoNotOptimize(document.MemoryReserve());
            documentTotal += Since(t0);
        }
    }
    if (host.boxes != 0) state.SkipWithError("the document showed a message");
    const double n = double(state.iterations());
    state.counters["load_ms"] = 1e3 * loadTotal / n;
    state.counters["document_ms"] = 1e3 * documentTotal / n;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("document open / raw line load", documentTotal / loadTotal, kGoal)
                       .Text());
}
BENCHMARK(BM_LineDocumentVersusRawLoad)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(10));

}  // namespace
