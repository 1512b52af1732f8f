// Fuzzes the .HD reader and writer: any bytes as a header file. A header that loads must save, and the
// saved header must load again. Seeds are generated headers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/synthetic_line.h"
#include "utils/core/position.h"
#include "utils/gpr/gprparam.h"

namespace {

// Set once per process and reused for each input; the process id in their names keeps parallel
// fuzzers out of each other's files.
std::filesystem::path g_in, g_out;

void Seed(const std::filesystem::path& dir, const char* name, const Orlo::Testing::SyntheticLineOptions& o,
          const std::string& extra = {}) {
    std::ofstream(dir / name, std::ios::binary) << Orlo::Testing::SyntheticHdText(o) << extra;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string tag = std::to_string(getpid());
    g_in = std::filesystem::temp_directory_path() / ("fuzz_hd_in_" + tag + ".hd");
    g_out = std::filesystem::temp_directory_path() / ("fuzz_hd_out_" + tag + ".hd");
    // Seeds are written only when this variable is set. The folder must already exist, since an
    // ofstream does not create it.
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
    {
        // The inner scope closes the stream, so the bytes have left its buffer before Load opens
        // the same path.
        std::ofstream out(g_in, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Orlo::GprParam h;
    // An input that Load refuses is a normal outcome and goes straight to the clean-up; the
    // aborts, which the fuzzer records as crashes, can only follow a successful load.
    if (h.Load(g_in.string()) == 0) {
        const auto r = h.GetGprParam();
        if (!r) std::abort();
        (void)h.EndPos(Orlo::UNIT_TYPE::FOOT);
        (void)h.IsMux();
        if (h.Save(g_out.string()) != 0) std::abort();
        // A fresh object reads the saved file, so nothing left over from the first load can make
        // the second one pass.
        Orlo::GprParam again;
        if (again.Load(g_out.string()) != 0) std::abort();
        Orlo::GprParam copy(h);
        Orlo::Position<float> a(1, 2, 0, Orlo::UNIT_TYPE::METER), b(0, 0, 0, Orlo::UNIT_TYPE::METER);
        const Orlo::Enum<Orlo::UNIT_TYPE> feet(Orlo::UNIT_TYPE::FOOT);
        (void)copy.MakeHDCompliant(&feet, &a, &b);
    }
    // The error_code overload does not throw when g_out was not written, as after a refused
    // header.
    std::error_code ec;
    std::filesystem::remove(g_in, ec);
    std::filesystem::remove(g_out, ec);
    return 0;
}
