// Archives are outside input (project containers, KMZ files): reading any bytes as an archive must
// neither crash nor leak, and every item name is either refused or split into safe parts.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "utils/files/zip/zip_archive.h"

namespace {

// Each input is opened as an archive from memory, its items are walked by index, their names split
// and their contents inflated, and then one item is looked up by name before the handle is closed.
// Broken items are no failure; only a broken promise about name parts or about closing aborts,
// through this check, which works in builds without assert too. The seeds are small archives made
// by the library's own writer, with and without a folder entry.
void Check(bool ok) {
    if (!ok) std::abort();
}

std::string SmallArchive(bool folders) {
    std::vector<char> block(1 << 16);
    Orlo::HZIP z = Orlo::CreateZip(block.data(), static_cast<std::uint32_t>(block.size()), nullptr);
    const std::string trace(3000, '\x11');
    Orlo::ZipAdd(z, "Linesets/line1.dt1", trace.data(), static_cast<std::uint32_t>(trace.size()));
    Orlo::ZipAdd(z, "manifest", "m", 1);
    if (folders) Orlo::ZipAddFolder(z, "./Linesets");
    void* bytes = nullptr;
    unsigned long length = 0;
    Orlo::ZipGetMemory(z, &bytes, &length);
    // The string takes its own copy while the handle is open and the block given to the archive is
    // still in scope.
    std::string out(static_cast<const char*>(bytes), length);
    Orlo::CloseZipZ(z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(std::string(dir) + "/seed0", std::ios::binary) << SmallArchive(false);
        std::ofstream(std::string(dir) + "/seed1", std::ios::binary) << SmallArchive(true);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orlo::HZIP z = Orlo::OpenZip(data, static_cast<std::uint32_t>(size), nullptr);
    if (!z) return 0;
    Orlo::ZIPENTRY e;
    // Index -1 asks about the archive as a whole, and item_index then holds the number of items.
    Orlo::GetZipItem(z, -1, &e);
    const int count = e.item_index;
    std::vector<char> buffer(1 << 16);
    std::vector<std::string> parts;
    // The count comes from the input, so the walk stops at 64 items. A failing item breaks out
    // instead of returning, so the handle is still closed below.
    for (int i = 0; i < count && i < 64; ++i) {
        if (Orlo::GetZipItem(z, i, &e) != Orlo::ZR_OK) break;
        if (Orlo::ZipSafeParts(e.item_name, parts)) {
            for (const auto& p : parts)
                Check(!p.empty() && p != "." && p != ".." && p.find('/') == std::string::npos);
        }
        // Inflate at most 4 MB of each item into memory.
        Orlo::ZRESULT r = Orlo::ZR_MORE;
        // Each round overwrites the same 65536-byte buffer, so 64 rounds give the 4 MB. Any result
        // other than ZR_MORE, whether the end or an error, finishes the item.
        for (int round = 0; r == Orlo::ZR_MORE && round < 64; ++round) {
            r = Orlo::UnzipItem(z, i, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
        }
    }
    int index = 0;
    // The result is ignored because an archive without this item is just as valid an input.
    Orlo::FindZipItem(z, "manifest", true, &index, &e);
    Check(Orlo::CloseZipU(z) != Orlo::ZR_ZMODE);
    return 0;
}
