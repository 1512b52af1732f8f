// Opening a project container: whatever the file holds, it unpacks into the work folder or is refused
// with the library's CError, never crashes, and the work folder goes with the container object.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "container/qrb.h"
#include "testing/fuzz_private_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/files/zip/zip_archive.h"

namespace fs = std::filesystem;

namespace {

std::string Archive(const std::vector<std::pair<std::string, std::string>>& items) {
    std::vector<char> block(1 << 16);
    Orlo::HZIP z = Orlo::CreateZip(block.data(), static_cast<std::uint32_t>(block.size()), nullptr);
    for (const auto& [name, bytes] : items)
        Orlo::ZipAdd(z, name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    void* data = nullptr;
    unsigned long length = 0;
    Orlo::ZipGetMemory(z, &data, &length);
    std::string out(static_cast<const char*>(data), length);
    Orlo::CloseZipZ(z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Work folders are made below the temporary folder: here, below a private one.
    const fs::path& dir = Orlo::Testing::FuzzPrivateDir("fuzz_qrb_open");
    ::setenv("TMPDIR", dir.c_str(), 1);
    if (const char* seeds = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::string(seeds) + "/seed_project", std::ios::binary)
            << Archive({{"Linesets/LINE1.HD", "1234\r\nNUMBER OF TRACES = 3\r\n"},
                        {"Linesets/LINE1.DT1", std::string(700, '\x11')},
                        {"interp.sdb", std::string(300, 'd')}});
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = Orlo::Testing::FuzzPrivateDir("fuzz_qrb_open");
    const fs::path project = dir / "input.qrb";
    std::ofstream(project, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const fs::path before = fs::current_path();
    fs::path work;
    try {
        Orlo::QRB qrb;
        try {
            qrb.Open(project, "", nullptr);
        } catch (const Orlo::CError&) {
        }
        work = qrb.WorkDir();
    } catch (const Orlo::CError&) {
    }
    if (fs::current_path() != before) std::abort();
    if (!work.empty() && fs::exists(fs::symlink_status(work))) std::abort();
    return 0;
}
