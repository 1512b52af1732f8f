// A line's settings file ("LINE.ini" beside the line) comes with projects from elsewhere: any bytes must
// load the line's view settings and processing section, or be refused with a message, never crash; the
// settings read are written back and read again the same way. The program's settings file and its colour
// maps lie in a private folder that goes with the process.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include <QGuiApplication>

#include "apps/line_viewer/settings/display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/fuzz_private_dir.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Dir() {
    return Orlo::Testing::FuzzPrivateDir("fuzz_view_settings");
}

/// A line of 100 traces of 500 points, as a view's processing would describe it.
class CLineSource : public Trevan::IDisplaySource {
public:
    CLineSource() {
        header_.numberOfTraces = 100;
        header_.pointsPerTrace = 500;
        header_.timeZeroPoint = 20;
        header_.timeWindow = 200;
        header_.sampleInterval = 0.4;
        header_.stepSize.Set(0.05, Orlo::UNIT_TYPE::METER);
        header_.frequency = 250;
        header_.antennaSeparation.Set(0.5, Orlo::UNIT_TYPE::METER);
    }
    const Trevan::SHDHeader* GetSourceLineHDHeader() const override { return &header_; }
    bool GetSourceLineHeaderFlag() const override { return false; }
    void ApplyTimeZeroShift(double) override {}

private:
    Trevan::SHDHeader header_;
};

void Put(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct SProgram {
    SProgram() {
        fs::create_directories(Dir() / "program" / "COLMAP");
        Put(Dir() / "program" / "COLMAP" / "bone.cmp", "bone\r\n0,0,0\r\n1,1,1\r\n");
        Put(Dir() / "program" / "COLMAP" / "jet.cmp", "jet\r\n0,0,1\r\n1,0,0\r\n");
        Put(Dir() / "VQ_Trevan.ini", "[General]\r\nColour_Map=bone.cmp\r\n");
        context.ini = ini.get();
        context.programIni = Dir() / "VQ_Trevan.ini";
        context.dataFolder = Dir() / "program";
    }
    std::unique_ptr<Orlo::INIAccess> ini = std::make_unique<Orlo::INIAccess>();
    Trevan::SViewFileContext context;
};

SProgram& Program() {
    static SProgram program;
    return program;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication application(*argc, *argv);
    Program();
    if (const char* dir = std::getenv("ORLO_FUZZ_SEED_DIR")) {
        Put(fs::path(dir) / "seed_view",
            "[General]\r\nColour_Map=jet.cmp\r\nSensitivity=70\r\nContrast=40\r\nBipolar=Y\r\n"
            "Display_Mode=1\r\nCurrent_Velocity=0.1 m/ns\r\n[Axes]\r\nTop=0\r\nBottom=50\r\n");
        Put(fs::path(dir) / "seed_processing",
            "[General]\r\nColour_Map=../../outside.cmp\r\n[Processing]\r\nProcessEntry=DEWOW@AGC@@@\r\n"
            "DEWOW@=1\r\nAGC@@@=WINDOW=1.5\\nMAXGN@=500\\n\r\nBGSUB@=WINDOW=7\r\n");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SProgram& program = Program();
    const fs::path line = Dir() / "set1";
    Orlo::Testing::FuzzFreshFolder(line);
    const fs::path file = line / "LINE.ini";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CLineSource source;
    try {
        Trevan::CViewParam first;
        first.Load(program.context, file.string(), &source, Orlo::UNIT_TYPE::METER, true);
        first.LoadProcessing(program.context, file.string(), &source);
        // What was read is written back, and reads again as the same settings.
        const fs::path again = line / "AGAIN.ini";
        first.Save(program.context, again.string());
        first.SaveProcessing(program.context, again.string());
        Trevan::CViewParam second;
        second.Load(program.context, again.string(), &source, Orlo::UNIT_TYPE::METER, true);
        second.LoadProcessing(program.context, again.string(), &source);
        if (Trevan::CViewParam::IsDifferent(first, second) != 0) std::abort();
    } catch (const Orlo::CError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
