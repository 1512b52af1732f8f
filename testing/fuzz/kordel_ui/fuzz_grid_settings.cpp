// The slice viewer's settings record in a grid file (the node "VADRO_Mapper_Settings") comes with projects
// from elsewhere: any bytes as the grid file must give the grid's view settings and processing parameters,
// or be refused, never crash; what was read is written back into the file in memory and read again. The
// file lies in a private folder that goes with the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "apps/slice_viewer/document/drn_settings_store.h"
#include "gridfile/blocks/jql_settings_block.h"
#include "gridfile/jql_xml_file.h"
#include "testing/fuzz/kordel_ui/fuzz_settings_grid.h"
#include "testing/fuzz_private_dir.h"
#include "testing/synthetic/grid_file.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_grid_settings");
}

Orlo::CJqlSettingsBlock_V110 Acquisition() {
    Orlo::CJqlSettingsBlock_V110 acquisition;
    acquisition.stepSize = Orlo::SMeasure(0.05, Orlo::UNIT_TYPE::METER);
    acquisition.frequency = 250.0;
    return acquisition;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Load(Orlo::CJQLXmlFile& file, Orlo::Kordel::SDRNSettings& settings) {
    bool unchanged = true;
    const Orlo::CJqlSettingsBlock_V110 acquisition = Acquisition();
    Orlo::Kordel::LoadViewSettingsFromGrid(file, settings, Orlo::Testing::FuzzSettingsGrid(), unchanged);
    Orlo::Kordel::LoadProcessParamsFromGrid(file, settings, Orlo::Testing::FuzzSettingsGrid(), &acquisition);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Dir();
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        // A grid without the node, and the same grid once the viewer wrote its settings into it.
        const fs::path grid = Dir() / "seed.jql";
        Orlo::Testing::WriteSyntheticGrid(grid);
        std::ofstream(fs::path(dir) / "seed_plain", std::ios::binary) << ReadAll(grid);
        Orlo::CJQLXmlFile file;
        if (file.Initialize(grid.string()) == 1) {
            Orlo::Kordel::SDRNSettings settings;
            const Orlo::SCreatedBy author{"VQ_Kordel", "1.0", "PN", {}, {}};
            Orlo::Kordel::WriteViewSettingsToGrid(file, settings, author);
            Orlo::Kordel::WriteProcessParamsToGrid(file, settings, author);
            if (file.Save("") == 0)
                std::ofstream(fs::path(dir) / "seed_settings", std::ios::binary) << ReadAll(grid);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path grid = Dir() / "grid.jql";
    std::ofstream(grid, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        Orlo::CJQLXmlFile file;
        if (file.Initialize(grid.string()) != 1) return 0;
        Orlo::Kordel::SDRNSettings settings;
        Load(file, settings);
        // Written back in memory, the record reads again.
        const Orlo::SCreatedBy author{"VQ_Kordel", "1.0", "PN", {}, {}};
        Orlo::Kordel::WriteViewSettingsToGrid(file, settings, author);
        Orlo::Kordel::WriteProcessParamsToGrid(file, settings, author);
        Orlo::Kordel::SDRNSettings again;
        Load(file, again);
        Orlo::Kordel::ForgetLastAuthorNote(file);
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
