// The ".gps" acquisition files are outside input, converted with the trace headers of the line's ".DT1"
// (itself outside input): any bytes as either file must convert, convert partly or be refused with the
// library's CError, never crash. The input's first byte says which file it stands for.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/gps_file_v2.h"
#include "utils/gps/trace_header_lst.h"

namespace {

Orlo::Testing::SyntheticLineOptions LineOptions() {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 60;
    o.samples = 32;
    return o;
}

void Write(const std::filesystem::path& file, const char* data, std::size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orlo::Testing::FuzzPrivateDir("fuzz_gps_v1");
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::Testing::SyntheticGpsOptions g;
        g.fixes = 10;
        Orlo::Testing::WriteSyntheticFile(std::string(dir) + "/seed_gps",
                                          "G" + Orlo::Testing::SyntheticGpsV1Text(g));
        Orlo::Testing::WriteSyntheticFile(std::string(dir) + "/seed_hd",
                                          "H" + Orlo::Testing::SyntheticHdText(LineOptions()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::filesystem::path& dir = Orlo::Testing::FuzzPrivateDir("fuzz_gps_v1");
    const auto line = Orlo::Testing::WriteSyntheticLine(dir / "LINE1", LineOptions());
    const char* rest = reinterpret_cast<const char*>(data) + 1;
    if (data[0] == 'H') {
        // A hostile header beside good traces, under the good ".gps" text.
        Write(line.hd, rest, size - 1);
        Orlo::Testing::SyntheticGpsOptions g;
        g.fixes = 10;
        Orlo::Testing::WriteSyntheticFile(dir / "LINE1.gps", Orlo::Testing::SyntheticGpsV1Text(g));
        Orlo::TraceHeaderLst headers;
        headers.GetLstFromHdDt1(line.dt1.c_str());
    } else {
        Write(dir / "LINE1.gps", rest, size - 1);
    }
    Orlo::GpsFileV2 gps;
    try {
        gps.LoadV1((dir / "LINE1.gps").c_str(), line.dt1.c_str());
    } catch (const Orlo::CError&) {
    }
    return 0;
}
