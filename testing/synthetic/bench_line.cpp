/*
 * Writes each benchmark line once per size and answers later requests from a map of stems. The
 * map, its mutex and the scratch folder sit in one function-local static, so they come into being
 * on first use and last until the program ends.
 */
#include "testing/synthetic/bench_line.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "testing/scratch_dir.h"

namespace Orlo::Testing {

namespace {

struct BenchFolder {
    ScratchDir dir{"bench-line"};
    std::map<std::pair<uint32_t, uint32_t>, std::filesystem::path> lines;
    std::mutex mutex;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

}  // namespace

SyntheticLineOptions BenchLineOptions(uint32_t traces, uint32_t samples) {
    SyntheticLineOptions o;
    o.traces = traces;
    o.samples = samples;
    o.frequency_MHz = 250;
    o.timeWindow_ns = 0.4 * samples;
    o.timeZeroPt = 25;
    o.layers = 4;
    o.hyperbolas = 6;
    return o;
}

std::filesystem::path BenchLine(uint32_t traces, uint32_t samples) {
    auto& folder = Folder();
    std::lock_guard<std::mutex> lock(folder.mutex);
    const auto key = std::make_pair(traces, samples);
    const auto it = folder.lines.find(key);
    if (it != folder.lines.end()) return it->second;
    const auto stem = folder.dir / ("BENCH_" + std::to_string(traces) + "x" + std::to_string(samples));
    WriteSyntheticLine(stem, BenchLineOptions(traces, samples));
    // Reached only when the write did not throw, so a failed size stays unrecorded and the next
    // call writes it again.
    folder.lines.emplace(key, stem);
    return stem;
}

std::filesystem::path BenchScratchFile(const std::string& name) {
    return Folder().dir / name;
}

}  // namespace Orlo::Testing
