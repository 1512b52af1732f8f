// Fuzzes the .DT1 loader. An input is a 4-byte trace count and a 4-byte sample count (little-endian,
// as the .HD would give them) followed by the file's bytes, read through a memory byte source. Seeds are
// generated lines. Only CError and bad_alloc may leave the reader: anything else escapes as a crash.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/line_pair.h"

namespace {

void WriteSeed(const std::filesystem::path& dir, const char* name,
               const Orlo::Testing::SyntheticLineOptions& o, int32_t extra) {
    std::string bytes(8, '\0');
    const uint32_t t = o.traces, s = o.samples;
    std::memcpy(&bytes[0], &t, 4);
    std::memcpy(&bytes[4], &s, 4);
    for (uint32_t i = 0; i < o.traces; ++i) bytes += Orlo::Testing::SyntheticTraceRecord(o, i);
    if (extra > 0) bytes += std::string(size_t(extra), 'x');
    if (extra < 0) bytes.resize(bytes.size() - size_t(-extra));
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 6;
        o.samples = 16;
        o.fiducials = {{1, "FID"}, {4, "skip"}};
        o.skippedTraces = {3, 4};
        WriteSeed(dir, "seed_exact", o, 0);
        WriteSeed(dir, "seed_longer", o, 1);
        WriteSeed(dir, "seed_shorter", o, -1);
        o.samples = 7;
        WriteSeed(dir, "seed_odd", o, 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    uint32_t traces, samples;
    std::memcpy(&traces, data, 4);
    std::memcpy(&samples, data + 4, 4);
    CDT1File f;
    int loaded = -2;
    try {
        Orlo::CByteSource source = Orlo::CByteSource::FromMemory(
            std::string_view(reinterpret_cast<const char*>(data + 8), size - 8));
        loaded = f.Load(source, traces, samples, "fuzz.dt1");
    } catch (const Orlo::CError&) {
        return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (loaded == 0) {
        if (f.TrcCnt() != int32_t(traces) || f.SmpCnt() != int32_t(samples)) std::abort();
        for (int32_t i = 0; i < f.GetFiducialCount(); ++i)
            if (std::strlen(f.GetFiducial(i).name) > 28) std::abort();
        int16_t v;
        f.GetRawData(v, int32_t(traces) - 1, int32_t(samples) - 1);
        if (const SDT1TraceHeader* h = f.GetTraceHdrPtr(int32_t(traces) - 1)) (void)h->TraceNumber;
        ClvrDataPtr view;
        CdpClear(&view);
        if (f.GetDataCdp(view, IDT1File::CDP_HEADERS)) CdpSetPosAt(&view, 1);
        CdpRelease(&view);
        // A longer source is the only one that warns.
        if (f.GetLoadWarning().empty() !=
            (int64_t(size - 8) == int64_t(traces) * (128 + 2 * int64_t(samples))))
            std::abort();
    }
    return 0;
}
