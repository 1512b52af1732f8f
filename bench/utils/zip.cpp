// Packing and unpacking a project-sized tree: 200 trace files of synthetic GPR lines (hyperbolas over
// layers plus noise, 16-bit samples behind 128-byte trace headers), compared with Info-ZIP's zip -r and
// unzip on the same tree at the same compression level (6), in the same run.
//
// The tree's size in megabytes is the environment variable ORLO_BENCH_ZIP_MB (default 150; the target
// case is 500). The label of the suite's rows shows its time divided by Info-ZIP's (no goal of its own).

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/verdict.h"
#include "testing/scratch_dir.h"
#include "utils/files/orlo_file.h"
#include "utils/files/zip/orlo_zip.h"

// A static tree of trace files is written once, then four benchmarks pack and unpack it through
// Measure, which times each pass by hand and returns the mean seconds. Info-ZIP runs as a child
// process, the suite's Zip inside this one. The rows depend on their order: each Info-ZIP row
// leaves its mean in a global for the suite's matching row to divide by, and both unpacking rows
// read the archive that BM_Pack_Orlo wrote. A failing pass on either side throws.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr int kSamples = 512;

// Unset, zero, negative or non-numeric text gives 150; strtol returns 0 where it finds no number.
std::uint64_t TreeMegabytes() {
    const char* v = std::getenv("ORLO_BENCH_ZIP_MB");
    const long mb = v ? std::strtol(v, nullptr, 10) : 150;
    return mb > 0 ? static_cast<std::uint64_t>(mb) : 150;
}

// One synthetic line: layers, a few diffraction hyperbolas and noise.
void WriteLine(const fs::path& file, std::uint64_t bytes, unsigned seed) {
    const std::uint64_t trace_bytes = 128 + 2 * kSamples;
    // Whole traces only, at least one: at 150 MB a file is allotted 786,432 bytes, which at 1,152
    // bytes a trace makes 682 traces or 785,664 bytes.
    const std::uint64_t traces = std::max<std::uint64_t>(1, bytes / trace_bytes);
    std::vector<std::int16_t> trace(64 + kSamples);
    // Seeded from the file's number, so the files differ from each other but come out the same on
    // each run; the arithmetic wraps at 32 bits.
    std::uint32_t noise = seed * 2654435761u + 1;
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t t = 0; t < traces; ++t) {
        std::fill(trace.begin(), trace.begin() + 64, 0);
        trace[0] = static_cast<std::int16_t>(t);
        for (int s = 0; s < kSamples; ++s) {
            double v = 0;
            for (int layer = 1; layer <= 4; ++layer) {
                const double depth = layer * 100 + 10 * std::sin(0.01 * t + layer);
                v += 6000.0 / layer * std::exp(-0.02 * (s - depth) * (s - depth)) *
                     std::cos(0.8 * (s - depth));
            }
            // Runs from -200 to 199 and repeats every 400 traces; the cast comes before the
            // subtraction because t is unsigned. The hyperbola lies at sample 120 for x = 0 and
            // near 214 for x = -200.
            const double x = static_cast<double>(t % 400) - 200;
            const double apex = 60 + std::sqrt(3600 + 0.5 * x * x);
            v += 3000 * std::exp(-0.05 * (s - apex) * (s - apex));
            noise = noise * 1664525u + 1013904223u;
            // The top byte, shifted to -128..127: the low bits of such a generator repeat after
            // short periods.
            v += static_cast<int>(noise >> 24) - 128;
            trace[64 + s] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
        }
        out.write(reinterpret_cast<const char*>(trace.data()),
                  static_cast<std::streamsize>(trace.size() * 2));
    }
}

// Runs a program with an argument vector in a folder; throws when it fails.
void RunIn(const fs::path& folder, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the child changes folder; this process stays where it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // waitpid runs only after a successful spawn. Death by a signal counts as failure, as does a
    // non-zero exit code.
    if (rc != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("failed: " + args[0]);
    }
}

struct Tree {
    // Declared first because the paths below are built from it. The archives lie beside the
    // project folder, so packing that folder does not take them in.
    Orlo::Testing::ScratchDir dir{"orlo-bench-zip"};
    std::uint64_t bytes = 0;
    fs::path tree = dir / "project";
    fs::path ours = dir / "orlo.qrb";
    fs::path theirs = dir / "infozip.zip";

    Tree() {
        const std::uint64_t total = TreeMegabytes() << 20;
        fs::create_directories(tree / "Linesets");
        fs::create_directories(tree / "Grids" / "grid01");
        for (int i = 0; i < kFiles; ++i) {
            const fs::path folder = i % 4 == 0 ? tree / "Grids" / "grid01" : tree / "Linesets";
            WriteLine(folder / ("line" + std::to_string(i) + ".DT1"), total / kFiles,
                      static_cast<unsigned>(i));
        }
        // Counted from disk, since rounding to whole traces can leave the files a little under the
        // requested size.
        for (const auto& e : fs::recursive_directory_iterator(tree)) {
            if (e.is_regular_file()) bytes += e.file_size();
        }
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

// Stays 0 until the Info-ZIP row has run; the suite's row then leaves out the ratio.
double g_infozip_pack = 0;
double g_infozip_unpack = 0;

template <typename Body>
double Measure(benchmark::State& state, Body body) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        seconds += d.count();
        state.SetIterationTime(d.count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheTree().bytes));
    return seconds / static_cast<double>(state.iterations());
}

void FreshFolder(const fs::path& p) {
    fs::remove_all(p);
    fs::create_directories(p);
}

void BM_Pack_InfoZip(benchmark::State& state) {
    Tree& t = TheTree();
    g_infozip_pack = Measure(state, [&] {
        // zip would update an archive already there instead of writing a new one.
        fs::remove(t.theirs);
        RunIn(t.tree, {"zip", "-r", "-q", "-6", t.theirs.string(), "."});
    });
}

void BM_Pack_Orlo(benchmark::State& state) {
    Tree& t = TheTree();
    Orlo::change_directory in(t.tree);
    const double s = Measure(state, [&] {
        Orlo::Zip zip;
        if (zip.ZipAll(t.ours.c_str(), ".", nullptr) != 0) throw std::runtime_error("ZipAll failed");
    });
    if (g_infozip_pack > 0) state.SetLabel(BenchVerdict::Shown("ours / zip -r", s / g_infozip_pack));
}

void BM_Unpack_InfoZip(benchmark::State& state) {
    Tree& t = TheTree();
    const fs::path out = t.dir / "out-infozip";
    g_infozip_unpack = Measure(state, [&] {
        FreshFolder(out);
        // The suite's archive, not Info-ZIP's, so both unpackers read the same bytes; -o keeps
        // unzip from stopping to ask about overwriting.
        RunIn(out, {"unzip", "-q", "-o", t.ours.string()});
    });
    fs::remove_all(out);
}

void BM_Unpack_Orlo(benchmark::State& state) {
    Tree& t = TheTree();
    const fs::path out = t.dir / "out-orlo";
    const double s = Measure(state, [&] {
        FreshFolder(out);
        // Entered only after FreshFolder, which replaces the folder: one entered earlier would be
        // the deleted one.
        Orlo::change_directory in(out);
        Orlo::Zip zip;
        if (zip.UnzipAll(t.ours.c_str(), nullptr, nullptr) != 0) throw std::runtime_error("UnzipAll failed");
    });
    if (g_infozip_unpack > 0) state.SetLabel(BenchVerdict::Shown("ours / unzip", s / g_infozip_unpack));
    fs::remove_all(out);
}

// Info-ZIP first, so that the suite's rows can give the ratio; the unpacking rows read the suite's archive.
BENCHMARK(BM_Pack_InfoZip)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Pack_Orlo)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Unpack_InfoZip)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Unpack_Orlo)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
