// The line viewer's readers: any bytes as a line's .HD header, read by the header reader and loaded with a
// trace file by the raw line, whose samples are then served whole and in part. The input is the header,
// optionally followed by a NUL, "DT1" and the bytes of the trace file; without them the trace file is a
// synthetic line's. Nothing may crash, and a load that succeeds must serve what it promises. The files
// lie in a private folder that goes with the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "apps/viewer_common/linefiles/hd_file.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSplit("\0DT1", 4);

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_trevan_line");
}

Orlo::Testing::SyntheticLineOptions Options() {
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 12;
    o.samples = 64;
    return o;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fs::create_directories(Dir() / "seed");
    Orlo::Testing::WriteSyntheticLine(Dir() / "seed" / "LINE", Options());
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        const std::string hd = ReadAll(Dir() / "seed" / "LINE.HD");
        const std::string dt1 = ReadAll(Dir() / "seed" / "LINE.DT1");
        Write(fs::path(dir) / "seed_header", hd);
        Write(fs::path(dir) / "seed_line", hd + std::string(kSplit) + dt1);
        // A trace file shorter than its header promises.
        Write(fs::path(dir) / "seed_short", hd + std::string(kSplit) + dt1.substr(0, dt1.size() / 3));
        Orlo::Testing::SyntheticLineOptions feet = Options();
        feet.positionUnits = "ft";
        feet.descriptions = {"one", "two"};
        feet.comments = {"GAIN 3", "CMP VELOCITY ANALYSIS"};
        Write(fs::path(dir) / "seed_feet", Orlo::Testing::SyntheticHdText(feet));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSplit);
    const fs::path folder = Dir() / "line";
    Orlo::Testing::FuzzFreshFolder(folder);
    Write(folder / "LINE.HD", input.substr(0, split));
    if (split == std::string_view::npos) {
        std::error_code ec;
        fs::copy_file(Dir() / "seed" / "LINE.DT1", folder / "LINE.DT1", ec);
    } else {
        Write(folder / "LINE.DT1", input.substr(split + kSplit.size()));
    }
    try {
        Trevan::CHDFile header;
        if (header.Load((folder / "LINE.HD").string()) == 0) {
            const Trevan::SHDHeader* h = header.GetHeader();
            if (!h || h->numberOfTraces < 0 || h->pointsPerTrace < 0) std::abort();
        } else if (header.GetHeader()) {
            std::abort();  // a failed load leaves no header
        }

        Trevan::CRawGprLine line;
        if (line.Load((folder / "LINE").string()) != 0) {
            if (line.GprParamPtr() || !line.GetPathName().empty()) std::abort();  // no line after a failure
            return 0;
        }
        Clvr3DDataAxis all[3] = {};
        if (!line.GetAvailableRange(all, -1)) return 0;
        // The whole data, a corner and a range reaching past the data; every view served is read at both
        // of its ends.
        const Clvr3DDataAxis corner[3] = {{0, all[0].last, all[0].last}, {0, all[1].first, all[1].first}, {}};
        const Clvr3DDataAxis beyond[3] = {
            {0, all[0].first - 5, all[0].last + 5}, {0, -3, all[1].last + 3}, {}};
        for (const Clvr3DDataAxis* want : {static_cast<const Clvr3DDataAxis*>(nullptr), corner, beyond}) {
            ClvrDataPtr out;
            CdpClear(&out);
            if (line.GetDataCdp(out, want, nullptr) >= 0 && out.view.data) {
                const ClvrDataView& v = out.view;
                volatile int16_t sum = *static_cast<const int16_t*>(v.data);
                const std::ptrdiff_t far =
                    std::ptrdiff_t(v.axes[0].last - v.axes[0].first) * v.axes[0].stride +
                    std::ptrdiff_t(v.axes[1].last - v.axes[1].first) * v.axes[1].stride;
                sum = sum + *reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) + far);
            }
            CdpRelease(&out);
        }
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
