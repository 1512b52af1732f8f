// Fuzzes the .HD reader and writer: any bytes as a header file, read from memory. A header that loads
// must give the bytes of a save, and those bytes must load again. Seeds are generated headers. Only
// CError and bad_alloc may leave the reader: anything else escapes as a crash.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "testing/synthetic/synthetic_line.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gprparam.h"

namespace {

void Seed(const std::filesystem::path& dir, const char* name, const Orlo::Testing::SyntheticLineOptions& o,
          const std::string& extra = {}) {
    std::ofstream(dir / name, std::ios::binary) << Orlo::Testing::SyntheticHdText(o) << extra;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::Testing::SyntheticLineOptions o;
        Seed(dir, "plain.hd", o);
        o.positionUnits = "ft";
        o.descriptions = {"one", "two", "three", "four"};
        o.dateLine = "07/15/2009";
        o.samplesKey = "NUMBER OF SAMPLES";
        o.odometerCal = 1234.5;
        o.stackingType = "F1";
        o.keyedLines = {"COLLECTED BY = crew", "START RX BATTERY = 12 V", "CHAN_1 = a", "DATASRC_2 = b"};
        o.comments = {"GAIN 3", "CMP VELOCITY ANALYSIS", "SOURCE DATA FILE = x.dt1"};
        Seed(dir, "full.hd", o,
             "SIGNAL SATURATION CORRECTION APPLIED\r\nTRACES TOPO SHIFTED. VELOCITY = 0.100000 mDATUM = "
             "12.000000 m\r\nELEVATION DATA ENTERED : MAX = 3 MIN = 1\r\nX Y Z POSITIONS ADDED - UTM Zone "
             "17T\r\n");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Orlo::GprParam h;
        if (h.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.hd") != 0)
            return 0;
        const auto r = h.GetGprParam();
        if (!r) std::abort();
        (void)h.EndPos(Orlo::UNIT_TYPE::FOOT);
        (void)h.IsMux();
        Orlo::GprParam again;
        if (again.LoadBytes(h.SaveBytes(), "again.hd") != 0) std::abort();
        Orlo::GprParam copy(h);
        Orlo::Position<float> a(1, 2, 0, Orlo::UNIT_TYPE::METER), b(0, 0, 0, Orlo::UNIT_TYPE::METER);
        const Orlo::Enum<Orlo::UNIT_TYPE> feet(Orlo::UNIT_TYPE::FOOT);
        (void)copy.MakeHDCompliant(&feet, &a, &b);
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
