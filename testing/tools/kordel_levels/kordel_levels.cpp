// Usage: kordel_levels --grid GRID.jql --level N [--set S] [--temp-files N] [--resolution METRES]
//                      [--steps-off] [--dump FOLDER]
//
// Opens the grid file as the slice viewer does (line set S, 0 by default), loads every X and Y line and
// asks each for processing level N (16 + N forces it to be computed again), through the cache files in
// the grid's temp folder. The settings are the program's defaults (every step on, 0.1 m/ns, slices of
// 25 mm down to the data's depth) with both gains in User mode at their default values; --steps-off switches
// dewow, background removal, migration, envelope, amplitude equalisation and gain off. The slice resolution
// is the grid's coarsest trace spacing unless given. --temp-files is the "TempFiles" setting (3 by default).
// With --dump each line's level is written raw to FOLDER/<X|Y><index>.i16, trace after trace. Prints one line
// per line ("X0 level 7: 123 x 4") and then "steps N", the number of levels computed. Exit codes: 1 usage, 2
// the grid cannot be opened or a line not loaded, 3 a level cannot be had, 4 a dump cannot be written.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "gridfile/jql_xml_file.h"
#include "testing/tools/kordel_tool_document.h"
#include "utils/files/saves/atomic_file.h"

namespace {

using namespace Orlo::Kordel;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "kordel_levels: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    bool stepsOff = false;
    for (int a = 1; a < argc; ++a) {
        const std::string key = argv[a];
        if (key == "--steps-off") {
            stepsOff = true;
        } else if (key.rfind("--", 0) == 0 && a + 1 < argc) {
            options[key] = argv[++a];
        } else {
            return Fail(1,
                        "usage: kordel_levels --grid GRID.jql --level N [--set S] [--temp-files N] "
                        "[--resolution METRES] [--steps-off] [--dump FOLDER]");
        }
    }
    if (!options.count("--grid") || !options.count("--level"))
        return Fail(1, "--grid and --level are needed");
    const std::filesystem::path grid = options["--grid"];
    const int level = std::atoi(options["--level"].c_str());
    const int set = options.count("--set") ? std::atoi(options["--set"].c_str()) : 0;

    Tools::ToolDocument doc("kordel_levels");
    doc.settings.process = Tools::DefaultProcessing(stepsOff);
    if (options.count("--temp-files")) doc.tempFiles = std::atoi(options["--temp-files"].c_str());

    Orlo::CJQLXmlFile file;
    if (file.Initialize(grid.string()) != 1) return Fail(2, "cannot read " + grid.string());
    std::string messages;
    auto iface = Orlo::CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
    std::unique_ptr<Orlo::CJqlDataBlockInterface_V110> block(
        dynamic_cast<Orlo::CJqlDataBlockInterface_V110*>(iface.release()));
    if (!block) return Fail(2, "no data block in " + grid.string() + messages);
    CProcessedLineMng mng(&doc, block.get(), set);
    std::string error;
    if (!mng.LoadDataSet(grid, error)) return Fail(2, error);
    SProcessParams& p = doc.settings.process;
    p.sliceResolution =
        options.count("--resolution")
            ? Orlo::SMeasure(std::atof(options["--resolution"].c_str()), Orlo::UNIT_TYPE::METER)
            : mng.GetMaxResolution();
    p.maxSliceDepth = mng.GetMaxDepth(0);
    mng.DoInitialSetup();

    int steps = 0;
    for (const ELineType type : {ELineType(2), ELineType(3)})
        for (int i = 0; i < mng.GetLineCount(type); ++i) {
            CProcessedGridLine* line = mng.GetProcessedLine(i, type);
            const std::string name = (type == 2 ? "X" : "Y") + std::to_string(i);
            const ClvrDataPtr* buffer = line->GetLevelCdp(level, steps, 0);
            if (!buffer) return Fail(3, name + ": level " + std::to_string(level) + " cannot be had");
            const ClvrDataView& v = buffer->view;
            std::printf("%s level %d: %d x %d\n", name.c_str(), level % CProcessedGridLine::kForced,
                        v.axes[0].last - v.axes[0].first + 1, v.axes[1].last - v.axes[1].first + 1);
            if (options.count("--dump")) {
                const std::filesystem::path target =
                    std::filesystem::path(options["--dump"]) / (name + ".i16");
                Orlo::CAtomicFile out(target);
                if (!out.Open() || !out.Write(buffer->block->memory, size_t(buffer->block->size)) ||
                    !out.Commit())
                    return Fail(4, "cannot write the dump of " + name);
            }
            // Only one line's level at a time.
            line->DeleteData(CProcessedGridLine::EProcessLevel(level % CProcessedGridLine::kForced));
        }
    doc.EndBusy(steps);
    std::printf("steps %d\n", steps);
    return 0;
}
