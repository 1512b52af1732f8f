// The viewers' settings and bitmap work. A view reads about 120 settings of its line's settings file
// when it opens; each read writes its value back, which must cost nothing when the file already holds
// it: the reads write nothing (checked on the file's bytes and identity) and cost at most twice one
// parse of the same file by the utility library's INI reader (goal 2). A cross-section of 2,401 traces
// of 512 samples is filled column by column; that costs at most 1.5 times the same pixels written
// through QImage::scanLine (goal 1.5).

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/viewer_common/paint/ini_access.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "bench/verdict.h"
#include "testing/scratch_dir.h"
#include "utils/files/text/ini_file.h"

namespace {

using Clock = std::chrono::steady_clock;

// Divided by four to give the keys of each section, so it must stay a multiple of 4: the writer
// and the timed reads both work out a key's section from this number.
constexpr int kKeys = 120;

// Binary mode keeps the \r\n line ends as they are stored, so two results are equal only when the
// files match byte for byte. A file that cannot be opened gives an empty string.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A line's settings file: four sections of 30 keys, texts, whole numbers, reals and flags.
std::string SettingsText() {
    std::string text;
    for (int s = 0; s < 4; ++s) {
        text += "[Section" + std::to_string(s) + "]\r\n";
        for (int k = 0; k < kKeys / 4; ++k) {
            // Keys are numbered through the whole file, not per section: s = 2, k = 5 gives Key65,
            // and the reader gets the section back as 65 / 30 = 2.
            const int i = s * (kKeys / 4) + k;
            text += "Key" + std::to_string(i) + "=";
            // The kind of value follows i % 4, and the timed reads switch on the same remainder.
            // The values here differ from the defaults passed there (Key1 holds 37, its default is
            // 0), so a default written back in place of a stored value would change the bytes.
            switch (i % 4) {
                case 0:
                    text += "Colour map " + std::to_string(i) + ".cmp";
                    break;
                case 1:
                    text += std::to_string(i * 37);
                    break;
                case 2:
                    text += "0.250000";
                    break;
                default:
                    text += "Y";
                    break;
            }
            text += "\r\n";
        }
    }
    return text;
}

void BM_ReadIniOfPresentKeys(benchmark::State& state) {
    Orlo::Testing::ScratchDir dir{"bench-ini"};
    const std::filesystem::path file = dir / "LINE01.ini";
    { std::ofstream(file, std::ios::binary) << SettingsText(); }
    // The temporary stream above is destroyed at the end of its statement, which flushes and
    // closes it, so this snapshot sees the complete text.
    const std::string before = Bytes(file);
    // Equal bytes alone would not reveal a rewrite with the same content. A replaced file shows in
    // the inode, one rewritten in place in the modification time.
    struct stat was {};
    ::stat(file.c_str(), &was);
    double ours_s = 0, peer_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            // Built and destroyed inside the timed block, so each iteration pays for opening the
            // file again and for whatever the destructor does.
            Orlo::INIAccess ini;
            ini.Initialize(file.string(), false);
            for (int i = 0; i < kKeys; ++i) {
                const std::string section = "Section" + std::to_string(i / (kKeys / 4));
                const std::string key = "Key" + std::to_string(i);
                switch (i % 4) {
                    case 0:
                        benchmark::DoNotOptimize(ini.ReadIni(section, key, "Grey.cmp"));
                        break;
                    case 1:
                        benchmark::DoNotOptimize(ini.ReadIni(section, key, 0));
                        break;
                    case 2:
                        benchmark::DoNotOptimize(ini.ReadIni(section, key, 1.0));
                        break;
                    default:
                        benchmark::DoNotOptimize(ini.ReadLogical(section, key, 0));
                        break;
                }
            }
        }
        const auto t1 = Clock::now();
        {
            // One load and one lookup, with the reader's destruction also inside the measured
            // time, as on our side.
            Orlo::CIniFile peer;
            benchmark::DoNotOptimize(peer.Load(file.string()));
            std::string value;
            benchmark::DoNotOptimize(peer.Value(value, "Section0", "Key0"));
        }
        const auto t2 = Clock::now();
        ours_s += std::chrono::duration<double>(t1 - t0).count();
        peer_s += std::chrono::duration<double>(t2 - t1).count();
    }
    struct stat now {};
    ::stat(file.c_str(), &now);
    // Checked once after the loop, which keeps the file reads out of the timings; a write in any
    // iteration would still show here.
    if (Bytes(file) != before || now.st_ino != was.st_ino || now.st_mtim.tv_nsec != was.st_mtim.tv_nsec ||
        now.st_mtim.tv_sec != was.st_mtim.tv_sec) {
        state.SkipWithError("reads of present keys wrote the file");
        return;
    }
    state.counters["writes"] = 0;
    state.counters["ours_us"] = ours_s * 1e6 / double(state.iterations());
    state.counters["peer_us"] = peer_s * 1e6 / double(state.iterations());
    state.SetLabel(BenchVerdict::Verdict("120 reads / one parse", ours_s / peer_s, 2));
}
BENCHMARK(BM_ReadIniOfPresentKeys)->Unit(benchmark::kMicrosecond);

// Both sides fill the same picture from one colour array, column by column, and a pixel is
// compared afterwards to show that they agree on layout and channel order.
void BM_SetColumn(benchmark::State& state) {
    constexpr int kTraces = 2401, kSamples = 512;
    // Stored trace after trace: the samples of trace x start at x * 512, so trace 3 begins at
    // entry 1,536.
    std::vector<uint32_t> colours(std::size_t(kTraces) * kSamples);
    // The multiplication scatters the colours and the mask clears the top byte: i = 1 gives
    // 0x9E3779B1, kept as 0x3779B1.
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
    Orlo::ORLOCBitmap bitmap;
    bitmap.Create(nullptr, kTraces, kSamples);
    QImage peer(kTraces, kSamples, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; filling it here also touches its memory before the
    // clock starts.
    peer.fill(0xFFFFFFFFu);
    double ours_s = 0, peer_s = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int x = 0; x < kTraces; ++x)
            bitmap.SetColumn(x, colours.data() + std::size_t(x) * kSamples, kSamples);
        benchmark::DoNotOptimize(bitmap.GetBitmap()->constBits());
        const auto t1 = Clock::now();
        for (int x = 0; x < kTraces; ++x) {
            const uint32_t* column = colours.data() + std::size_t(x) * kSamples;
            // Going down a column moves a whole scan line per pixel, 2,401 * 4 = 9,604 bytes.
            for (int y = 0; y < kSamples; ++y) {
                const uint32_t c = column[y];
                // Red is in the lowest byte of the colour and blue in the third, while QRgb holds
                // them the other way round with an opaque alpha: 0x3779B1 becomes 0xFFB17937.
                reinterpret_cast<QRgb*>(peer.scanLine(y))[x] =
                    qRgb(int(c & 0xFFu), int((c >> 8) & 0xFFu), int((c >> 16) & 0xFFu));
            }
        }
        benchmark::DoNotOptimize(peer.constBits());
        const auto t2 = Clock::now();
        ours_s += std::chrono::duration<double>(t1 - t0).count();
        peer_s += std::chrono::duration<double>(t2 - t1).count();
    }
    // Column 1200, row 300 comes from entry 1200 * 512 + 300 = 614,700 on both sides.
    if (bitmap.GetBitmap()->pixel(1200, 300) != peer.pixel(1200, 300)) {
        state.SkipWithError("the two pictures differ");
        return;
    }
    state.counters["ours_ms"] = ours_s * 1e3 / double(state.iterations());
    state.counters["peer_ms"] = peer_s * 1e3 / double(state.iterations());
    state.SetLabel(BenchVerdict::Verdict("SetColumn / scanLine writes", ours_s / peer_s, 1.5));
}
BENCHMARK(BM_SetColumn)->Unit(benchmark::kMillisecond);

}  // namespace
