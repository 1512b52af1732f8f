// Runs a fuzz target once over each of its inputs, without libFuzzer, so that the ordinary test build
// checks every target on every run: first the seeds the target writes for itself (into a fresh folder
// named by ORLO_FUZZ_SEED_DIR, from LLVMFuzzerInitialize, as under libFuzzer), then every file of the
// folders given on the command line (committed inputs that once crashed the target; a missing folder
// holds none). A fault shows as the target's own abort or a sanitizer report, as under libFuzzer.
// Usage: <target>_replay [FOLDER...]

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "testing/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional under libFuzzer too.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

// The regular files of a folder, sorted so that every run replays in the same order. Hidden files (a
// ".gitkeep" that keeps an empty folder in the repository) are not inputs.
std::vector<fs::path> InputsIn(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file(ec) && !name.empty() && name[0] != '.') files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The input in a block of exactly its size, as libFuzzer hands it, so that a read past the end is caught.
bool Replay(const fs::path& file) {
    std::error_code ec;
    const auto size = static_cast<std::size_t>(fs::file_size(file, ec));
    if (ec) return false;
    auto data = std::make_unique<uint8_t[]>(size);
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return false;
    const std::size_t got = size == 0 ? 0 : std::fread(data.get(), 1, size, in);
    std::fclose(in);
    if (got != size) return false;
    LLVMFuzzerTestOneInput(data.get(), size);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const Orlo::Testing::ScratchDir seeds("orlo-fuzz-seeds");
    ::setenv("ORLO_FUZZ_SEED_DIR", seeds.path().c_str(), 1);
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> seed_files = InputsIn(seeds.path());
    if (seed_files.empty()) {
        std::fprintf(stderr, "no seeds: the target wrote nothing into ORLO_FUZZ_SEED_DIR\n");
        return 1;
    }
    std::vector<fs::path> crash_files;
    for (int i = 1; i < argc; ++i) {
        const std::vector<fs::path> more = InputsIn(argv[i]);
        crash_files.insert(crash_files.end(), more.begin(), more.end());
    }

    for (const std::vector<fs::path>* list : {&seed_files, &crash_files}) {
        for (const fs::path& file : *list) {
            std::printf("replay %s\n", file.c_str());
            std::fflush(stdout);  // the last name printed is the input that crashed
            if (!Replay(file)) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
        }
    }
    std::printf("replayed %zu seeds and %zu committed inputs\n", seed_files.size(), crash_files.size());
    return 0;
}
