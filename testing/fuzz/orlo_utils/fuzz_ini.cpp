// The settings file beside a line is outside input: any bytes must load or be refused with a message,
// never crash, and only the library's CError (or std::bad_alloc) may leave a call.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/fuzz_private_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/files/text/ini_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orlo::Testing::FuzzPrivateDir("fuzz_ini");
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::string(dir) + "/seed0", std::ios::binary)
            << "[General]\r\nVersion=2\r\nName = line one\r\n\r\n[Processing]\r\nGain=12.5\r\nEmpty=\r\n";
        std::ofstream(std::string(dir) + "/seed1", std::ios::binary) << "; comment\n[a]\nb=c\n[a]\nb=d\n";
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& dir = Orlo::Testing::FuzzPrivateDir("fuzz_ini");
    std::ofstream(dir / "line1.ini", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Orlo::CIniFile ini;
    try {
        if (ini.Load((dir / "line1.dt1").string())) {
            std::string value;
            ini.Value(value, "General", "Version");
            ini.Value(value, "Processing", "Gain");
        } else if (ini.ErrorMessage().empty()) {
            std::abort();  // a refusal always says why
        }
    } catch (const Orlo::CError&) {
    }
    return 0;
}
