// Unpacking an archive to disk: whatever the bytes, every file lands inside the target folder, nothing is
// made through a link, and an unpacking that is refused or fails leaves the target folder empty.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/fuzz_private_dir.h"
#include "utils/core/orlo_error.h"
#include "utils/files/zip/orlo_zip.h"
#include "utils/files/zip/zip_archive.h"

namespace fs = std::filesystem;

namespace {

std::string Archive(const std::vector<std::pair<std::string, std::string>>& items) {
    std::vector<char> block(1 << 16);
    Orlo::HZIP z = Orlo::CreateZip(block.data(), static_cast<std::uint32_t>(block.size()), nullptr);
    for (const auto& [name, bytes] : items) {
        if (name.back() == '/')
            Orlo::ZipAddFolder(z, name.c_str());
        else
            Orlo::ZipAdd(z, name.c_str(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    void* data = nullptr;
    unsigned long length = 0;
    Orlo::ZipGetMemory(z, &data, &length);
    std::string out(static_cast<const char*>(data), length);
    Orlo::CloseZipZ(z);
    return out;
}

// Everything below the folder: no links, and (when asked) nothing at all.
void CheckTree(const fs::path& folder, bool empty) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (empty || it->is_symlink()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orlo::Testing::FuzzPrivateDir("fuzz_unzip_all");
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::string(dir) + "/seed_project", std::ios::binary)
            << Archive({{"Linesets/", ""},
                        {"Linesets/LINE1.HD", "1234\r\nNUMBER OF TRACES = 3\r\n"},
                        {"Linesets/LINE1.DT1", std::string(700, '\x11')},
                        {"interp.sdb", std::string(300, 'd')}});
        std::ofstream(std::string(dir) + "/seed_names", std::ios::binary)
            << Archive({{"a/b/../c", "x"}, {"./d", "y"}, {"e\\f", "z"}});
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path& dir = Orlo::Testing::FuzzPrivateDir("fuzz_unzip_all");
    const fs::path archive = dir / "input.zip";
    const fs::path out = dir / "out";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Orlo::Testing::FuzzFreshFolder(out);
    Orlo::Zip zip;
    bool refused = false;
    try {
        zip.UnzipAll(archive.c_str(), nullptr, nullptr, out.c_str());
    } catch (const Orlo::CError&) {
        refused = true;
    }
    CheckTree(out, refused);
    if (!refused) {
        // Each file item stands whole at its own place: no second item of the name replaced it, and no
        // item unpacked to more or less than its directory says.
        Orlo::Zip listing;
        listing.Open(archive.c_str(), nullptr);
        Orlo::ZIPENTRY entry;
        listing.GetItemInfo(-1, &entry);
        std::vector<std::string> parts;
        for (int i = 0, count = entry.item_index; i < count; ++i) {
            if (listing.GetItemInfo(i, &entry) != Orlo::ZR_OK) std::abort();
            if (entry.item_name.find('\0') != std::string::npos) std::abort();  // must have been refused
            if ((entry.attributes & Orlo::ZA_FOLDER) || !Orlo::ZipSafeParts(entry.item_name, parts)) continue;
            fs::path target = out;
            for (const auto& part : parts) target /= part;
            std::error_code ec;
            if (fs::file_size(target, ec) != static_cast<std::uintmax_t>(entry.uncompressed_size))
                std::abort();
        }
        if (listing.Handle()) listing.Close();
    }
    // Nothing but the archive and the target folder beside them.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path() != archive && e.path() != out) std::abort();
    return 0;
}
