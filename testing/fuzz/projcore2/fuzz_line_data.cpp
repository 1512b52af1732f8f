// Fuzzes loading a line pair into a line data object, cropping it and saving it as "_p". An input is a
// 2-byte header length, the `.HD` text, two crop bytes (first sample, first trace) and the `.DT1` bytes.
// The pair is read from memory. A pair that loads must save, reload with the saved shape and give back
// the same samples. Only CError and bad_alloc may leave the reader: anything else escapes as a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "project/line_data/gpr_line_data.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gprparam.h"

namespace {

namespace fs = std::filesystem;
fs::path g_dir;

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void WriteSeed(const fs::path& dir, const char* name, const Orlo::Testing::SyntheticLineOptions& o) {
    const std::string hd = Orlo::Testing::SyntheticHdText(o);
    std::string bytes(2, '\0');
    const uint16_t n = uint16_t(hd.size());
    std::memcpy(&bytes[0], &n, 2);
    bytes += hd;
    bytes += std::string("\x02\x01", 2);
    for (uint32_t i = 0; i < o.traces; ++i) bytes += Orlo::Testing::SyntheticTraceRecord(o, i);
    WriteBytes(dir / name, bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = fs::temp_directory_path() / ("fuzz_line_data_" + std::to_string(getpid()));
    fs::create_directories(g_dir);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 5;
        o.samples = 16;
        WriteSeed(dir, "seed_metres", o);
        o.positionUnits = "ft";
        o.comments = {"TRACEHEADERDEF_2=Gain"};
        WriteSeed(dir, "seed_feet", o);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    uint16_t hd_size;
    std::memcpy(&hd_size, data, 2);
    if (size < 4u + hd_size) return 0;
    const char* p = reinterpret_cast<const char*>(data);
    const std::string_view hd(p + 2, hd_size), dt1(p + 4 + hd_size, size - 4 - hd_size);
    const int crop_sample = p[2 + hd_size] & 7, crop_trace = p[3 + hd_size] & 7;

    const std::string base = (g_dir / "LINE").string();
    Orlo::GprLineData line(nullptr);
    int loaded = -1;
    try {
        loaded = line.LoadBytes(base, hd, dt1);
    } catch (const Orlo::CError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (loaded == 0) {
        const auto record = line.LegacyGprParam()->GetGprParam();
        if (line.TraceCount() != record->NumTraces || line.SampleCount() != record->PtsPerTrace) std::abort();
        const double time_zero = record->TimeZeroPt;
        line.SampleIdxBegin(std::min<long long>(crop_sample, line.SampleIdxLast()));
        line.TraceIdxBegin(std::min<long long>(crop_trace, line.TraceIdxLast()));
        if (line.Save(base + "_p", nullptr) == 0) {
            // The line's own header is untouched.
            if (std::memcmp(&record->TimeZeroPt, &time_zero, sizeof time_zero) != 0) std::abort();
            Orlo::GprLineData saved(nullptr);
            if (saved.Load(base + "_p") != 0) std::abort();
            if (saved.TraceCount() != line.TraceCount() || saved.SampleCount() != line.SampleCount())
                std::abort();
            const auto& a = *line.data();
            const auto& b = *saved.data();
            for (long long t = 0; t < line.TraceCount(); ++t)
                for (long long s = 0; s < line.SampleCount(); ++s) {
                    const float x = a[line.TraceIdxBegin() + t][line.SampleIdxBegin() + s], y = b[t][s];
                    if (x != y) std::abort();
                }
        }
    }
    std::error_code ec;
    for (const char* f : {"LINE_p.hd", "LINE_p.dt1"}) fs::remove(g_dir / f, ec);
    return 0;
}
