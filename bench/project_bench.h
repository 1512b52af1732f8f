#pragma once
// What the project benchmarks share: the observer the project buffer and the project ask for their
// program's name, a private settings folder and home, the generated lines their projects are made of and
// the import that makes a project of them, a clock, a flush, a peer program run to its end with its
// output dropped, and the counters and growth verdicts of the benchmarks that open projects of 250, 500
// and 1,000 lines.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/least_work.h"
#include "bench/verdict.h"
#include "database/records/collections/collection.h"
#include "project/project.h"
#include "project/project_buffer.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"

namespace Orlo::Bench {

/// The program, version and global defaults a benchmark's project is made and opened with.
inline constexpr const char* kApp = "VADRO_Project";
inline constexpr const char* kVersion = "3.3.0.0000";
inline constexpr const char* kDefaults = "GlobalDefaults.sqlite";

class ProjectObserver : public Orlo::IProjectObserver {
public:
    std::string AppName() const override { return kApp; }
    bool OnBufferMessageA(const char*) override { return true; }
    bool OnBufferMessageB(const char*) override { return true; }
    const Orlo::SAppInfo* ObserverId() const override { return &info_; }
    void Wake() override {}

private:
    Orlo::SAppInfo info_;
};

/// Runs the program (argv[0], found on the path) to its end; throws when it does not exit with 0.
inline void RunPeer(const std::vector<std::string>& argv) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Orlo::Testing::SpawnProgram(argv, -1, null, -1);
    const int status = Orlo::Testing::WaitForExit(pid);
    if (null >= 0) ::close(null);
    if (status != 0) throw std::runtime_error("failed: " + argv[0]);
}

/// Seconds since `start`.
inline double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Flushes a file or a folder to the disk; throws when it cannot.
inline void Flush(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed) throw std::runtime_error("cannot flush " + path.string());
}

/// While it lives, the global defaults and the common log go to a private settings folder, not the
/// user's.
class PrivateSettings {
public:
    explicit PrivateSettings(const std::string& tag) : dir_(tag) {
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
    }

private:
    Orlo::Testing::ScratchDir dir_;
};

/// A private home for a program under benchmark: while it lives, its settings, work folders and temporary
/// files go to the folders "home", "config" and "tmp" under `dir`, not the user's.
struct PrivateHome {
    Orlo::Testing::ScratchDir dir;
    explicit PrivateHome(const std::string& tag) : dir(tag) {
        for (const char* sub : {"home", "config", "tmp"}) std::filesystem::create_directories(dir / sub);
        setenv("HOME", (dir / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
};

/// The name of line `index` of a generated set: LINE0000, LINE0001, ...
inline std::string LineStem(int index) {
    return "LINE" + std::to_string(10000 + index).substr(1);
}

/// Writes the lines LINE0000 .. of a generated set of `count` into `folder`, each a header and a trace
/// file of `options`' size; with `ownFolders` each line lies in a folder of its own name, as an import
/// leaves it. One line is computed, the others are copies of its files, which keeps the set-up to the
/// speed of the disk.
inline void WriteLines(const std::filesystem::path& folder, int count,
                       const Orlo::Testing::SyntheticLineOptions& options, bool ownFolders = false) {
    namespace fs = std::filesystem;
    Orlo::Testing::SyntheticLine first;
    for (int l = 0; l < count; ++l) {
        const std::string stem = LineStem(l);
        const fs::path place = ownFolders ? folder / stem : folder;
        fs::create_directories(place);
        if (l == 0) {
            first = Orlo::Testing::WriteSyntheticLine(place / stem, options);
            continue;
        }
        fs::copy_file(first.hd, place / (stem + ".HD"));
        fs::copy_file(first.dt1, place / (stem + ".DT1"));
    }
}

/// The small line the project benchmarks are made of: 100 traces of 256 samples over one layer and one
/// hyperbola.
inline Orlo::Testing::SyntheticLineOptions SmallLine() {
    Orlo::Testing::SyntheticLineOptions line;
    line.traces = 100;
    line.samples = 256;
    line.layers = 1;
    line.hyperbolas = 1;
    return line;
}

/// Makes and saves the project `qrb` with the `lines` lines of the folder `source` imported into a
/// lineset named after the folder, as a user's folder import does, then removes `source`. Throws when any
/// step fails.
inline void SaveImportedProject(const std::filesystem::path& qrb, const std::filesystem::path& source,
                                int lines) {
    {
        ProjectObserver observer;
        Orlo::Project project(observer, false, nullptr);
        if (!project.Create(qrb, kApp, kVersion, kDefaults, nullptr))
            throw std::runtime_error("the project could not be made");
        const auto collection =
            project.ImportFolder(source, source.filename().string(), Orlo::CB_RENAME_NEW, true, false, true);
        if (!collection || collection->LineCount() != lines) throw std::runtime_error("the import failed");
        if (!project.Save()) throw std::runtime_error("the project could not be saved");
    }
    std::filesystem::remove_all(source);
}

/// The sizes of the benchmarks whose projects grow by lines: 250, 500 and 1,000, a tenth of each at the
/// least work.
inline const std::array<int, 3>& LineCounts() {
    static const std::array<int, 3> counts = {WorkSize(250, 25), WorkSize(500, 50), WorkSize(1000, 100)};
    return counts;
}

/// Twice the lines at most 2.2 times the time: the work grows linearly with the lines.
inline constexpr double kGrowthGoal = 2.2;

/// A count of lines as the verdicts write it: 250, 1,000.
inline std::string Lines(int count) {
    return count < 1000 ? std::to_string(count)
                        : std::to_string(count / 1000) + "," + std::to_string(1000 + count % 1000).substr(1);
}

/// One measure of a line-count benchmark: its name and its member in the benchmark's times.
template <class Times>
using Measure = std::pair<const char*, double Times::*>;

/// Each measure's best time at each size as a counter "<name>_<lines>_ms".
template <class Times>
void LineCountCounters(benchmark::State& state, const std::array<Times, 3>& times,
                       std::initializer_list<Measure<Times>> measures) {
    for (std::size_t i = 0; i < times.size(); ++i)
        for (const auto& [name, member] : measures)
            state.counters[std::string(name) + "_" + std::to_string(LineCounts()[i]) + "_ms"] =
                times[i].*member * 1e3;
}

/// For each size after the first, the growth of each measure from the size before as a verdict
/// "<name> 500 / 250 lines = R (goal 2.2, ...)".
template <class Times>
void GrowthVerdicts(BenchVerdict::Label& label, const std::array<Times, 3>& times,
                    std::initializer_list<Measure<Times>> measures) {
    for (std::size_t i = 1; i < times.size(); ++i) {
        const std::string step = Lines(LineCounts()[i]) + " / " + Lines(LineCounts()[i - 1]) + " lines";
        for (const auto& [name, member] : measures)
            label.Verdict(std::string(name) + " " + step, times[i].*member / times[i - 1].*member,
                          kGrowthGoal);
    }
}

}  // namespace Orlo::Bench
