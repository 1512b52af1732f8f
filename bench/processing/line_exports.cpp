// The line exports on a line of 20,000 traces of 512 and of 1,024 samples (250 MHz, 0.4 ns): a whole
// Run of the export, file written and put in place, against its peer writing the same counts in the
// same run (bench/compare_numpy.py, best of three):
//   Export SEG-Y  against  segyio writing the 16-bit traces and their headers (big-endian)  goal at most 0.5x
//   Export CSV    against  numpy.savetxt of the table of counts                            goal at most 0.5x
// The peers' times include turning the samples into counts, as the exports' do. Like the script, the
// benchmark reports the best of its runs.
//
// The project's CSV export of three lines of 20,000 x 512 (the document runs the export once a line),
// against Python's csv.writer writing the same three tables (trace numbers, positions, then a row per
// sample with its point, time and counts), goal at most 0.5x.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/corvel_bench.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/synthetic/bench_line.h"
#include "testing/synthetic/synthetic_line.h"

namespace {

using namespace Orlo::Corvel4;
using namespace CorvelBench;

void BM_Export(benchmark::State& state, const std::string& name, const std::string& extension,
               const std::string& step, const std::string& peerName, double goal) {
    const auto samples = uint32_t(state.range(0));
    auto& data = Data(samples);
    const std::filesystem::path folder = Orlo::Testing::BenchScratchFile("exports");
    std::filesystem::create_directories(folder);
    const auto process = Configured(state, name, {{"Export directory", folder.string()}}, *data.line);
    if (!process) return;
    const double peer = Numpy(step, samples, "{}", 3);
    Best ours;
    for (auto _ : state) {
        Orlo::GprLineData dst(nullptr);
        EResult result = RESULT_FAILED;
        ours += Seconds([&] { result = process->Run(dst, nullptr, nullptr, 0); });
        if (result != RESULT_NO_OVERLAP) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    const auto file =
        folder / std::filesystem::path(data.line->Filename()).filename().replace_extension(extension);
    state.counters["bytes"] = double(std::filesystem::file_size(file));
    std::filesystem::remove(file);
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["peer_ms"] = 1e3 * peer;
    state.SetLabel(BenchVerdict::Verdict("ours / " + peerName, ours.seconds / peer, goal));
}

void BM_SegyExport(benchmark::State& state) {
    BM_Export(state, "Export SEG-Y", ".sgy", "exports_segy_segyio", "segyio", 0.5);
}
void BM_CsvExport(benchmark::State& state) {
    BM_Export(state, "Export CSV", ".csv", "exports_csv_savetxt", "numpy.savetxt", 0.5);
}

BENCHMARK(BM_SegyExport)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));
BENCHMARK(BM_CsvExport)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));

void BM_CsvExportThreeLines(benchmark::State& state) {
    constexpr uint32_t kSamples = 512;
    constexpr int kLines = 3;
    Data(kSamples);
    const std::filesystem::path folder = Orlo::Testing::BenchScratchFile("three_lines");
    const std::filesystem::path out = folder / "exports";
    std::filesystem::create_directories(out);
    // Three lines of the benchmark line's traces under names of their own, so each export writes its file.
    std::vector<std::shared_ptr<Orlo::GprLineData>> lines;
    std::vector<std::shared_ptr<ICorvelProcess>> exports;
    for (int k = 1; k <= kLines; ++k) {
        const std::filesystem::path stem = folder / ("LINE0" + std::to_string(k));
        Orlo::Testing::WriteSyntheticLine(stem, Orlo::Testing::BenchLineOptions(kTraces, kSamples));
        auto line = std::make_shared<Orlo::GprLineData>(nullptr);
        if (line->Load(stem.string()) != 0) {
            state.SkipWithError("a benchmark line does not load");
            return;
        }
        auto process = Configured(state, "Export CSV", {{"Export directory", out.string()}}, *line);
        if (!process) return;
        lines.push_back(line);
        exports.push_back(process);
    }
    const double peer = Numpy("exports_csv_writer", kSamples, "{\"lines\": 3}", 3);
    Best ours;
    for (auto _ : state) {
        bool failed = false;
        ours += Seconds([&] {
            for (const auto& process : exports) {
                Orlo::GprLineData dst(nullptr);
                failed = process->Run(dst, nullptr, nullptr, 0) != RESULT_NO_OVERLAP || failed;
            }
        });
        if (failed) {
            state.SkipWithError("an export failed");
            return;
        }
    }
    double bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out)) bytes += double(entry.file_size());
    std::filesystem::remove_all(folder);
    state.counters["bytes"] = bytes;
    state.counters["ours_ms"] = 1e3 * ours.seconds;
    state.counters["peer_ms"] = 1e3 * peer;
    state.SetLabel(BenchVerdict::Verdict("ours / csv.writer", ours.seconds / peer, 0.5));
}
BENCHMARK(BM_CsvExportThreeLines)
    ->Name("csv_export_three_lines/512")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));

}  // namespace
