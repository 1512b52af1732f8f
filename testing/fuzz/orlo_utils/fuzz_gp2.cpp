// Fuzzes the ".gp2" reader and, for what it accepts, the save and reload round trip and the positions
// derived from it. Seeds are generated ".gp2" files.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "testing/synthetic/synthetic_gps.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/gps_file_v2.h"
#include "utils/gps/position_set.h"

namespace {

std::string g_file;

bool SameRecords(const Orlo::GpsFileV2& a, const Orlo::GpsFileV2& b) {
    if (a.Size() != b.Size()) return false;
    for (auto i = a.Begin(), j = b.Begin(); i != a.End(); ++i, ++j)
        if (i->trace != j->trace || i->odo_tick != j->odo_tick || i->sentence != j->sentence) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file =
        (std::filesystem::temp_directory_path() / ("fuzz_gp2_" + std::to_string(getpid()) + ".gp2")).string();
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        const std::filesystem::path d(dir);
        Orlo::Testing::SyntheticGpsOptions o;
        o.fixes = 8;
        o.comments = {"synthetic"};
        Orlo::Testing::WriteSyntheticFile(d / "seed_plain", Orlo::Testing::SyntheticGp2Bytes(o));
        o.fixes = 3;
        o.quality = 0;
        Orlo::Testing::WriteSyntheticFile(d / "seed_nofix", Orlo::Testing::SyntheticGp2Bytes(o));
        Orlo::Testing::WriteSyntheticFile(d / "seed_header", Orlo::Testing::Gp2HeaderBlock("2013-Jan-05"));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Orlo::GpsFileV2 file;
    std::istringstream in(bytes);
    if (!file.Load(in, true)) return 0;

    // Save throws CError when the header's date text no longer fits its 256 bytes: a documented outcome.
    try {
        if (file.Save(g_file.c_str(), true)) {
            Orlo::GpsFileV2 again;
            if (!again.Load(g_file.c_str(), true)) std::abort();
            // Saving drops a repeat of a sentence already written for the previous trace; the rest comes
            // back.
            if (again.Size() > file.Size()) std::abort();
            Orlo::GpsFileV2 twice;
            if (again.Save(g_file.c_str(), true) &&
                (!twice.Load(g_file.c_str(), true) || !SameRecords(again, twice)))
                std::abort();
        }
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    std::filesystem::remove(g_file);

    Orlo::PositionList positions;
    std::istringstream in2(bytes);
    const double latency = 0.5, zero = 0.0, width = 1.0, offset = 0.3;
    const int count =
        Orlo::IPositionSet::GetPositionData(in2, &positions, true, latency, offset, offset, zero, width);
    if (count < 0 || positions.size() > static_cast<size_t>(count)) std::abort();
    // Without the validity test, fixes without usable numbers reach smoothing and offsetting as well.
    Orlo::PositionList all;
    std::istringstream in3(bytes);
    if (Orlo::IPositionSet::GetPositionData(in3, &all, false, zero, offset, offset, zero, width) < 0)
        std::abort();
    return 0;
}
