// Importing a ".gp2" into the position table of a line: any bytes must import, or be refused (-1), never
// crash, and quickly: a file with a huge line is refused at once.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "testing/synthetic/synthetic_gps.h"
#include "utils/core/orlo_error.h"
#include "utils/gps/position_file_db.h"
#include "utils/gps/position_set.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::Testing::SyntheticGpsOptions o;
        o.fixes = 12;
        Orlo::Testing::WriteSyntheticFile(std::string(dir) + "/seed_track",
                                          Orlo::Testing::SyntheticGp2Bytes(o));
        o.fixes = 2;
        o.quality = 0;
        Orlo::Testing::WriteSyntheticFile(std::string(dir) + "/seed_nofix",
                                          Orlo::Testing::SyntheticGp2Bytes(o));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Orlo::DB::PositionFileDB positions;
    try {
        std::istringstream all(bytes);
        const std::int32_t count = positions.ImportGP2(all, nullptr);
        if (count < -1) std::abort();
        // With a set, only valid fixes count: what the import of a set reads.
        std::istringstream valid(bytes);
        const double latency = 1.0, zero = 0.0;
        Orlo::IPositionSet::GetPositionData(valid, nullptr, true, latency, zero, zero, zero, zero);
    } catch (const Orlo::CError&) {
    }
    return 0;
}
