// Reads arbitrary bytes as a grid file through the data-block interface and the site definition, and
// walks every line and file slot the reader built.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gridfile/blocks/jql_data_block_interface.h"
#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/grid_file.h"

namespace {
// Path of the one grid file that every input overwrites, set by the initialiser before the first
// input. Each run writes the bytes there, opens them as XML and builds the site definition and the
// data-block interface over the same file object. Input that cannot be opened, or that gives no
// interface, ends the run early as an ordinary outcome.
std::string g_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = (Orlo::Testing::FuzzPrivateDir("fuzz_jql") / "grid.jql").string();
    if (const char* seeds = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Orlo::Testing::GridFileOptions o;
        Orlo::Testing::WriteSyntheticGrid(std::filesystem::path(seeds) / "top.jql", o);
        o.lineSets = {"b", "a"};
        o.splitHdDt1 = true;
        o.filesPerLine = 2;
        o.positionsPerLine = 5;
        Orlo::Testing::WriteSyntheticGrid(std::filesystem::path(seeds) / "sets.jql", o);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Initialize reads it.
    std::ofstream(g_file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    Orlo::CJQLXmlFile file;
    if (file.Initialize(g_file) != 1) return 0;
    auto site = Orlo::CJqlInterface::CreateAndInit(&file);
    std::string messages;
    auto iface = Orlo::CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
    if (!iface) return 0;
    // Casting to a reference throws std::bad_cast for another interface type, and nothing here
    // catches it.
    auto& q = dynamic_cast<Orlo::CJqlDataBlockInterface_V110&>(*iface);
    Orlo::CJqlDataBlockInterface::SLineInfo line;
    Orlo::CJqlDataBlockInterface::SFileInfo info;
    // Walks everything once per order value. Lines end at the first index for which GetLineInfo
    // does not return 1; files stop at 64 a line, so that a huge count in the input cannot stall
    // the run.
    for (int order = 1; order <= 2; ++order)
        for (int i = 0; q.GetLineInfo(line, i, -1, -1, order) == 1; ++i)
            for (int f = 0; f < q.GetFileCount(i, -1, -1, order) && f < 64; ++f)
                q.GetFileInfo(info, f, i, -1, -1, order);
    return 0;
}
