// The slice viewer's settings file ("VQ_Mapper.ini" in the user's configuration folder) is edited by hand
// and copied between machines: any bytes must give the view settings and the processing parameters, or be
// refused, never crash, and every read writes its value back so that the file holds the settings after.
// The file lies in a private folder that goes with the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include <QGuiApplication>

#include "apps/slice_viewer/app/ini_settings_file.h"
#include "apps/slice_viewer/document/drn_settings_store.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "gridfile/blocks/jql_settings_block.h"
#include "testing/fuzz/kordel_ui/fuzz_settings_grid.h"
#include "testing/fuzz_private_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_mapper_ini");
}

void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

/// Reads the slice viewer's view and processing settings from `file` as a grid opening does (with the
/// program font when `withFont`), then works out the slice thickness from them.
void ReadSettings(const fs::path& file, bool withFont) {
    Orlo::INIAccess ini;
    ini.Initialize(file.string(), withFont);
    Orlo::Kordel::CIniSettingsFile settingsFile(ini);
    Orlo::Kordel::SDRNSettings settings;
    int maxName = 0;
    Orlo::CJqlSettingsBlock_V110 acquisition;
    acquisition.stepSize = Orlo::SMeasure(0.05, Orlo::UNIT_TYPE::METER);
    acquisition.frequency = 250.0;
    Orlo::Kordel::LoadViewSettingsFromIni(settingsFile, settings, Orlo::Testing::FuzzSettingsGrid(), maxName);
    Orlo::Kordel::LoadProcessParamsFromIni(settingsFile, settings, Orlo::Testing::FuzzSettingsGrid(),
                                           &acquisition);
    Orlo::Kordel::CalculateOptimumSliceThickness(settings, &acquisition);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    Dir();
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        // What a fresh file fills itself with on a first read.
        const fs::path fresh = Dir() / "fresh.ini";
        ReadSettings(fresh, false);
        std::ifstream in(fresh, std::ios::binary);
        Put(fs::path(dir) / "seed_fresh", std::string(std::istreambuf_iterator<char>(in), {}));
        Put(fs::path(dir) / "seed_odd",
            "[General]\r\nColour_Map=../x.cmp\r\n[Processing]\r\nGPR_Velocity=0.1 "
            "ft/ns\r\nSlice_Thickness=-3\r\n"
            "Gain_Mode=7\r\nXY_Slice=9\r\nData_Limit_Type=-1\r\n");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path file = Dir() / "VQ_Mapper.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        ReadSettings(file, true);
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
