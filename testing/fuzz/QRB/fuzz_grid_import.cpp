// Importing a grid into a new project: any bytes as the grid file, beside the header and trace files of a
// small synthetic grid. The import makes grid collections or is refused with the library's CError, never
// crashes, and leaves no file behind it: the working copy of the grid goes with the import and the work
// folder with the container. Everything lies in a private folder that goes with the process.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "container/qrb.h"
#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/grid_file.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_grid_import");
}

Orlo::Testing::GridFileOptions Grid() {
    Orlo::Testing::GridFileOptions o;
    o.lines = 2;
    o.lineSets = {"LS1", "LS2"};
    o.samples = 16;
    o.traces = 10;
    return o;
}

/// Regular files below the folder, however deep.
int Files(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_directory()) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Work folders are made below the temporary folder: here, below a private one.
    fs::create_directories(Dir() / "tmp");
    ::setenv("TMPDIR", (Dir() / "tmp").c_str(), 1);
    fs::create_directories(Dir() / "survey");
    Orlo::Testing::SyntheticLineOptions line;
    line.traces = 10;
    line.samples = 16;
    for (int l = 1; l <= Grid().lines; ++l)
        Orlo::Testing::WriteSyntheticLine(Dir() / "survey" / Orlo::Testing::GridDataFileName(Grid(), l, 1),
                                          line);
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        std::ofstream(fs::path(dir) / "seed_linesets", std::ios::binary)
            << Orlo::Testing::SyntheticGridText(Grid());
        Orlo::Testing::GridFileOptions plain = Grid();
        plain.lineSets.clear();
        plain.splitHdDt1 = true;
        plain.positionsPerLine = 5;
        std::ofstream(fs::path(dir) / "seed_plain", std::ios::binary)
            << Orlo::Testing::SyntheticGridText(plain);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path jql = Dir() / "survey" / "survey.jql";
    std::ofstream(jql, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const fs::path cwd = Dir() / "cwd";
    Orlo::Testing::FuzzFreshFolder(cwd);
    const fs::path before = fs::current_path();
    fs::current_path(cwd);
    fs::path work;
    try {
        Orlo::QRB qrb;
        if (qrb.Create("project", "")) {
            work = qrb.WorkDir();
            try {
                qrb.ImportGrids(jql);
            } catch (const Orlo::CError&) {
            }
        }
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    fs::current_path(before);
    if (!work.empty() && fs::exists(fs::symlink_status(work))) std::abort();
    if (Files(Dir() / "tmp") != 0) std::abort();  // a working copy or a work folder was left
    return 0;
}
