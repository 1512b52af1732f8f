// The SEG-Y export's reading of a line's header: any bytes as the line's .HD file, beside the trace file of
// a small synthetic line. A line that loads is exported; the export writes a file of its 40 cards, its
// binary header and its traces, or fails, and never crashes. The files lie in a private folder that goes
// with the process, and each export is removed after its input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "processing/exports/segy_export.h"
#include "project/line_data/gpr_line_data.h"
#include "testing/corvel_descriptor/table_descriptor.h"
#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using namespace Orlo::Corvel4;

namespace {

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_segy_header");
}

Orlo::Testing::SyntheticLineOptions Options() {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 6;
    o.samples = 16;
    o.timeWindow_ns = 1.6;
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fs::create_directories(Dir() / "seed");
    Orlo::Testing::WriteSyntheticLine(Dir() / "seed" / "LINE", Options());
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(fs::path(dir) / "seed_header", std::ios::binary)
            << Orlo::Testing::SyntheticHdText(Options());
        Orlo::Testing::SyntheticLineOptions feet = Options();
        feet.positionUnits = "ft";
        feet.descriptions = {"one", "two", "three"};
        feet.comments = {"GAIN 3", std::string(200, 'x')};
        std::ofstream(fs::path(dir) / "seed_feet", std::ios::binary) << Orlo::Testing::SyntheticHdText(feet);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = Dir() / "line";
    Orlo::Testing::FuzzFreshFolder(folder);
    std::ofstream(folder / "LINE.HD", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::error_code ec;
    fs::copy_file(Dir() / "seed" / "LINE.DT1", folder / "LINE.DT1", ec);
    const fs::path out = Dir() / "out";
    Orlo::Testing::FuzzFreshFolder(out);
    try {
        Orlo::GprLineData line(nullptr);
        if (line.Load((folder / "LINE").string()) != 0) return 0;
        CSEGY_Export e;
        Orlo::Testing::TableDescriptor d;
        d.Set("Export directory", out.string(), "Documents");
        ProcessParameterErrorInfo info;
        if (e.SetRunParameters(line, Orlo::CExtent(line), d, false, &info) < 1) return 0;
        Orlo::GprLineData dst(nullptr);
        if (e.Run(dst, nullptr, nullptr, 0) == RESULT_NO_OVERLAP) {
            // Written: the 40 cards of 80 bytes, each starting "C", and the binary header at least.
            std::ifstream written(out / "LINE.sgy", std::ios::binary);
            std::string head(3600, '\0');
            if (!written.read(head.data(), static_cast<std::streamsize>(head.size()))) std::abort();
            for (std::size_t card = 0; card < 40; ++card)
                if (head[card * 80] != 'C') std::abort();
        }
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    fs::remove_all(out, ec);
    return 0;
}
