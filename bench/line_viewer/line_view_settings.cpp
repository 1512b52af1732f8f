// The line viewer's view settings. A view loads its line's settings file when it opens (the settings
// block, then the processing section, about 200 keys): on a complete file the load writes nothing
// (checked on the file's identity and bytes) and costs at most three times one parse of the same file
// by the utility library's INI reader (goal 3). Applying settings to every line of a collection saves
// each line's file, flushed: 200 lines cost at most 2.2 times 100 lines (goal 2.2), and at most 1.5 times
// Python writing the same bytes to the same number of files with os.fsync of each file and of its folder
// (goal 1.5). The setup dialog compares two parameter sets every 200 ms: its time is reported.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "bench/least_work.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"
#include "utils/files/text/ini_file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A line of 2,000 traces of 512 points with elevations, as the view's processing would describe it.
class CLine : public Trevan::IDisplaySource {
public:
    CLine() {
        header_.numberOfTraces = 2000;
        header_.pointsPerTrace = 512;
        header_.timeZeroPoint = 24;
        header_.timeWindow = 102.4;
        header_.sampleInterval = 0.2;
        header_.stepSize.Set(0.05, Orlo::UNIT_TYPE::METER);
        header_.frequency = 500;
        header_.antennaSeparation.Set(0.23, Orlo::UNIT_TYPE::METER);
        header_.datum = -1;
        header_.elevationRange.Set(102.5, 98.0, Orlo::UNIT_TYPE::METER);
    }
    const Trevan::SHDHeader* GetSourceLineHDHeader() const override { return &header_; }
    bool GetSourceLineHeaderFlag() const override { return false; }
    void ApplyTimeZeroShift(double) override {}

private:
    Trevan::SHDHeader header_;
};

/// The program's folder with its colour maps, the program INI and a complete settings file of one line.
struct SFolder {
    Orlo::Testing::ScratchDir dir{"line-view-settings-bench"};
    Orlo::INIAccess ini;
    Trevan::SViewFileContext context;
    CLine line;
    fs::path lineFile = dir / "LINE01.DT1.ini";
    Trevan::CViewParam params;

    SFolder() {
        fs::create_directories(dir / "program" / "COLMAP");
        std::ofstream(dir / "program" / "COLMAP" / "bone.cmp") << "bone\r\n0 0 0\r\n";
        context.ini = &ini;
        context.programIni = dir / "VQ_Trevan.ini";
        context.dataFolder = dir / "program";
        params = Load(lineFile);
        params.Save(context, lineFile.string());
        params.SaveProcessing(context, lineFile.string());
    }

    Trevan::CViewParam Load(const fs::path& file) {
        Trevan::CViewParam p;
        p.Load(context, file.string(), &line, Orlo::UNIT_TYPE::METER, true);
        p.LoadProcessing(context, file.string(), &line);
        return p;
    }

    /// Saves the settings into each of `count` lines' files, one save each; the seconds it took.
    double SaveLines(const fs::path& folder, int count) {
        fs::create_directories(folder);
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            const std::string file = (folder / ("LINE" + std::to_string(i) + ".DT1.ini")).string();
            Orlo::INIAccess::CWriteBatch batch(ini);
            params.SaveProcessing(context, file);
            params.Save(context, file);
        }
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
};

SFolder& Folder() {
    static SFolder folder;
    return folder;
}

struct SStamp {
    ino_t inode = 0;
    long long seconds = 0, nanoseconds = 0;
    bool operator==(const SStamp&) const = default;
};

SStamp StampOf(const fs::path& file) {
    struct stat s {};
    ::stat(file.c_str(), &s);
    return {s.st_ino, s.st_mtim.tv_sec, s.st_mtim.tv_nsec};
}

void BM_LoadCompleteSettingsFile(benchmark::State& state) {
    SFolder& folder = Folder();
    const SStamp before = StampOf(folder.lineFile);
    const std::string bytes = Bytes(folder.lineFile);
    double ours = 1e300, peer = 1e300;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Trevan::CViewParam p = folder.Load(folder.lineFile);
        const auto t1 = Clock::now();
        Orlo::CIniFile parsed;
        const bool loaded = parsed.Load(folder.lineFile.string());
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(p.settings.contrast);
        benchmark::DoNotOptimize(loaded);
        ours = std::min(ours, std::chrono::duration<double>(t1 - t0).count());
        peer = std::min(peer, std::chrono::duration<double>(t2 - t1).count());
    }
    if (!(StampOf(folder.lineFile) == before) || Bytes(folder.lineFile) != bytes) {
        state.SkipWithError("the load of a complete file wrote it");
        return;
    }
    state.counters["writes"] = 0;
    state.counters["ours_us"] = ours * 1e6;
    state.counters["parse_us"] = peer * 1e6;
    state.SetLabel(BenchVerdict::Verdict("load / one parse", ours / peer, 3));
}
BENCHMARK(BM_LoadCompleteSettingsFile)->Unit(benchmark::kMicrosecond);

constexpr const char* kPeer = R"(import os, sys, time
out, n = sys.argv[1], int(sys.argv[2])
data = open(sys.argv[3], 'rb').read()
os.makedirs(out, exist_ok=True)
start = time.perf_counter()
for i in range(n):
    with open(os.path.join(out, 'LINE%d.DT1.ini' % i), 'wb') as f:
        f.write(data)
        f.flush()
        os.fsync(f.fileno())
    d = os.open(out, os.O_RDONLY)
    os.fsync(d)
    os.close(d)
print(time.perf_counter() - start)
)";

void BM_SaveSettingsOfLines(benchmark::State& state) {
    SFolder& folder = Folder();
    const fs::path script = folder.dir / "peer.py";
    std::ofstream(script) << kPeer;
    double hundred = 1e300, twoHundred = 1e300, peer = 1e300;
    int round = 0;
    for (auto _ : state) {
        // Fresh folders each round, so each save replaces a file of the same bytes as the peer writes.
        const fs::path base = folder.dir / ("round" + std::to_string(round++));
        hundred = std::min(hundred, folder.SaveLines(base / "a", 100));
        twoHundred = std::min(twoHundred, folder.SaveLines(base / "b", 200));
        const fs::path sample = base / "b" / "LINE0.DT1.ini";
        const std::string out =
            Orlo::Testing::RunCommand("/usr/bin/python3 '" + script.string() + "' '" + (base / "p").string() +
                                      "' 200 '" + sample.string() + "'");
        std::istringstream in(out);
        double seconds = 0;
        in >> seconds;
        if (seconds > 0) peer = std::min(peer, seconds);
        if (Bytes(base / "p" / "LINE199.DT1.ini") != Bytes(base / "b" / "LINE199.DT1.ini")) {
            state.SkipWithError("the peer's files differ from ours");
            return;
        }
        fs::remove_all(base);
    }
    state.counters["ours_100_ms"] = hundred * 1e3;
    state.counters["ours_200_ms"] = twoHundred * 1e3;
    state.counters["peer_200_ms"] = peer * 1e3;
    state.SetLabel(BenchVerdict::Label()
                       .Verdict("200 lines / 100 lines", twoHundred / hundred, 2.2)
                       .Verdict("200 lines / python write and fsync", twoHundred / peer, 1.5)
                       .Text());
}
BENCHMARK(BM_SaveSettingsOfLines)->Unit(benchmark::kMillisecond)->Iterations(Orlo::Bench::Runs(3));

void BM_IsDifferent(benchmark::State& state) {
    SFolder& folder = Folder();
    const Trevan::CViewParam a = folder.params;
    Trevan::CViewParam b = folder.params;
    b.settings.colourMap = "jet.cmp";  // the last thing compared: every comparison is made
    int differs = 0;
    for (auto _ : state) {
        differs += Trevan::CViewParam::IsDifferent(a, b);
        benchmark::DoNotOptimize(differs);
    }
    if (differs != int(state.iterations())) state.SkipWithError("the two sets compared equal");
}
BENCHMARK(BM_IsDifferent)->Unit(benchmark::kNanosecond);

}  // namespace
