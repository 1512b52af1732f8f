// Unwrapping an enciphered project container of 500 MB (AES-256-CBC around a stored ZIP of noise),
// against `openssl enc -d` deciphering the same cipher text in the same run. The suite's unwrapping also
// checks the padding and the archive and makes the result durable (flushed to disk and renamed), so the
// goal is the ratio to openssl followed by a flush of its output; the ratio to openssl alone is shown.
// The peer runs with its default buffer and with a 1 MB one; the faster counts.
//
// The container's size in megabytes is the environment variable ORLO_BENCH_ENVELOPE_MB (default 500).
// The label also gives the memory the unwrapping adds at its peak (goal: under 64 MB).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/project_manager/core/container_envelope.h"
#include "bench/least_work.h"
#include "bench/peak_memory.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.5;
constexpr double kMemoryGoalMB = 64;
// Made up for the benchmark; the program takes its phrase from its settings.
const std::string kPhrase = "BENCH0PHRASE0042";
const std::string kZeroIv(32, '0');

std::uint64_t ContainerMegabytes() {
    const char* v = std::getenv("ORLO_BENCH_ENVELOPE_MB");
    const long mb = v ? std::strtol(v, nullptr, 10) : 500;
    return mb > 0 ? static_cast<std::uint64_t>(mb) : 500;
}

std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

void Run(const std::string& command) {
    const std::string out = Orlo::Testing::RunCommand(command);
    if (out.rfind("FAILED:", 0) == 0) throw std::runtime_error(command + ": " + out);
}

// Seconds a program takes, started with an argument vector; throws when it fails.
double Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + args[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
    return seconds;
}

double FlushSeconds(const fs::path& file) {
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fdatasync(fd);
        ::close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The files of the run: the archive, the cipher text alone (the peer's input) and the whole envelope.
struct Files {
    Orlo::Testing::ScratchDir dir{"bench-envelope"};
    fs::path zip = dir / "data.zip";
    fs::path cipher = dir / "cipher.bin";
    fs::path envelope = dir / "envelope.qrb";
    std::string key;

    Files() {
        const std::uint64_t bytes = ContainerMegabytes() << 20;
        {
            std::ofstream out(dir / "traces.bin", std::ios::binary);
            std::vector<std::uint32_t> block(1 << 16);
            std::uint32_t seed = 12345;
            for (std::uint64_t done = 0; done < bytes; done += block.size() * 4) {
                for (auto& v : block) v = seed = seed * 1664525u + 1013904223u;
                out.write(
                    reinterpret_cast<const char*>(block.data()),
                    static_cast<std::streamsize>(std::min<std::uint64_t>(block.size() * 4, bytes - done)));
            }
        }
        Run("cd " + Quoted(dir.path()) + " && zip -q -0 -X data.zip traces.bin && rm traces.bin");
        {
            std::ofstream phrase(dir / "phrase", std::ios::binary);
            phrase << kPhrase;
        }
        key = Orlo::Testing::RunCommand("sha256sum < " + Quoted(dir / "phrase") + " | cut -c1-64");
        fs::remove(dir / "phrase");
        if (!key.empty() && key.back() == '\n') key.pop_back();
        // 16 bytes that are not part of the archive come first in the deciphered stream.
        Run("(head -c 16 /dev/urandom; cat " + Quoted(zip) + ") | openssl enc -aes-256-cbc -K " + key +
            " -iv " + kZeroIv + " -out " + Quoted(cipher));
        {
            std::ofstream out(envelope, std::ios::binary);
            const unsigned char header[32] = {0x00, 0x00, 0x00, 0xF0, 0x08, 0x8A, 0x80, 0x41, 0x01};
            out.write(reinterpret_cast<const char*>(header), sizeof header);
        }
        Run("cat " + Quoted(cipher) + " >> " + Quoted(envelope));
    }
};

void BM_UnwrapContainer(benchmark::State& state) {
    std::unique_ptr<Files> files;
    try {
        files = std::make_unique<Files>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    const fs::path work = files->dir / "work.qrb";
    const fs::path peerOut = files->dir / "peer.out";
    double ours = std::numeric_limits<double>::infinity(), peer = ours, peerFlushed = ours;
    double addedMB = 0;
    for (auto _ : state) {
        fs::copy_file(files->envelope, work, fs::copy_options::overwrite_existing);
        // The copy is put on disk first, so that its write-back does not share the disk with the flush
        // measured below.
        (void)FlushSeconds(work);
        const double before = BenchMemory::StatusBytes("VmRSS");
        const bool peakKnown = BenchMemory::ResetPeak();
        const auto start = Clock::now();
        const auto result = Orlo::UnwrapProjectContainer(work, kPhrase);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (peakKnown) addedMB = std::max(addedMB, (BenchMemory::StatusBytes("VmHWM") - before) / 1e6);
        if (result.outcome != Orlo::EContainerUnwrap::Unwrapped) {
            state.SkipWithError(Orlo::ContainerUnwrapText(result.outcome));
            return;
        }
        ours = std::min(ours, seconds);
        state.SetIterationTime(seconds);

        for (const char* buffer : {"", "1048576"}) {
            std::vector<std::string> args = {
                "openssl", "enc",   "-d",  "-aes-256-cbc",         "-K",   files->key,
                "-iv",     kZeroIv, "-in", files->cipher.string(), "-out", peerOut.string()};
            if (*buffer) args.insert(args.end(), {"-bufsize", buffer});
            const double bare = Spawn(args);
            peer = std::min(peer, bare);
            peerFlushed = std::min(peerFlushed, bare + FlushSeconds(peerOut));
        }
    }
    // The peer's output is the 16 leading bytes and the archive; ours is the archive alone.
    Run("tail -c +17 " + Quoted(peerOut) + " | cmp - " + Quoted(work));
    Run("cmp " + Quoted(work) + " " + Quoted(files->zip));
    state.counters["ours_ms"] = 1e3 * ours;
    state.counters["peer_ms"] = 1e3 * peer;
    state.counters["peer_flushed_ms"] = 1e3 * peerFlushed;
    state.counters["added_MB"] = addedMB;
    state.counters["MB"] = static_cast<double>(ContainerMegabytes());
    BenchVerdict::Label label;
    label.Verdict("ours / openssl enc -d and fdatasync", ours / peerFlushed, kGoal)
        .Shown("ours / openssl enc -d, unflushed", ours / peer)
        .Verdict("added peak MB", addedMB, kMemoryGoalMB);
    state.SetLabel(label.Text());
}

BENCHMARK(BM_UnwrapContainer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Orlo::Bench::Runs(3));

}  // namespace
