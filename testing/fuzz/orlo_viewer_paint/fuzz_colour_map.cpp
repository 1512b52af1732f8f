// The viewers' colour-map files (".cmp") are outside input, shared between users and projects: any bytes
// must load into a table or be refused with a message that says why, never crash. A table that loads
// maps every sample value into itself, also after the sensitivity and contrast change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "apps/viewer_common/core/colour_map_file.h"
#include "apps/viewer_common/paint/colour_map.h"
#include "testing/fuzz_private_dir.h"
#include "utils/core/orlo_error.h"

namespace {

const std::filesystem::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_colour_map");
}

void Seed(const char* dir, const char* name, const std::string& bytes) {
    std::ofstream(std::filesystem::path(dir) / name, std::ios::binary) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Dir();
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Seed(dir, "seed_bone", "Bone\n0,0,0\n0.3,0.3,0.4\n0.7,0.75,0.75\n1,1,1\n");
        Seed(dir, "seed_crlf", "Two colours, Windows lines\r\n1.0, 0.0, 0.0\r\n0.0,0.0,1.0\r\n");
        Seed(dir, "seed_partial", "short lines\n0.5\n0.2,0.9\n\n,,\n1e3,-4,nan\n");
        Seed(dir, "seed_single", "one colour\n0.1,0.2,0.3\n");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path file = Dir() / "map.cmp";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        Orlo::SColourMapText text;
        const int read = Orlo::ReadColourMapText(file.string(), text);
        if (read == 0) {
            if (text.lines.size() > Orlo::kMaxColourLines) std::abort();  // the bound is kept
            for (const std::string& line : text.lines) (void)Orlo::ParseColourLine(line);
        }
        for (const int entries : {0, 256}) {
            Trevan::CColourMap map;
            std::string error;
            const int loaded = map.LoadColourMap(file.string(), entries, &error);
            if (loaded != 0) {
                if (error.empty() || !map.GetMapName().empty()) std::abort();  // a refusal says why
                continue;
            }
            map.SetDataValueRange(-32768, 32767);
            map.AdjustPercentages(70, 30, false);
            for (const int value : {-32768, -1, 0, 1, 12345, 32767}) {
                const int index = map.MapIndex(value);
                if (index < -1 || index > map.LastIndex()) std::abort();
                (void)map.MapColour(value);
            }
        }
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
