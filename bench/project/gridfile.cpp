// Reading a grid file through the data-block interface: 500 lines of 4 data files and 50 positions each,
// and 100 lines for the comparison; the time per line should stay the same (linear growth).
#include <benchmark/benchmark.h>

#include "gridfile/blocks/jql_data_block_interface.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"

namespace {

void BM_ReadGridFile(benchmark::State& state) {
    Orlo::Testing::ScratchDir dir("bench-grid");
    Orlo::Testing::GridFileOptions options;
    options.lines = static_cast<int>(state.range(0));
    options.filesPerLine = 4;
    options.positionsPerLine = 50;
    options.lineSets = {"grid"};
    const auto path = dir / "grid.jql";
    Orlo::Testing::WriteSyntheticGrid(path, options);
    for (auto _ : state) {
        Orlo::CJQLXmlFile file;
        if (file.Initialize(path.string()) != 1) state.SkipWithError("grid file not loaded");
        std::string messages;
        auto iface = Orlo::CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
        if (!iface) state.SkipWithError(messages.c_str());
        benchmark::DoNotOptimize(iface);
    }
    state.SetComplexityN(state.range(0));
    state.counters["lines"] = static_cast<double>(state.range(0));
}

}  // namespace

BENCHMARK(BM_ReadGridFile)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
