#pragma once
// The GPS notice of a grid whose GPS file is full of bad sentences, made by the document's own import: the
// text the slice viewer shows while it opens such a grid. For the tests and the gallery.

#include <filesystem>
#include <string>

#include "apps/slice_viewer/document/gps_import.h"
#include "apps/slice_viewer/grid/gps_data.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"

namespace Orlo::Kordel::Testing {

/// The notice for a line "Line1" whose GPS file lies in the line's own folder below `folder` (where the
/// project's import puts it) and holds `bad` bad sentences among good ones: every other one has a field
/// lost, the rest a failed checksum.
inline std::string BadGpsNotice(const std::filesystem::path& folder, int bad) {
    std::string text;
    for (int k = 0; k < bad; ++k) {
        std::string sentence = Orlo::Testing::GgaSentence(36000 + k, 48.1 + k * 1e-5, 11.5, 500);
        if (k % 2 == 0)
            sentence.erase(sentence.rfind(','), 1);
        else
            sentence.replace(sentence.find("48"), 2, "47");
        text += "Trace #" + std::to_string(2 * k + 1) + "\n" + sentence + "\n";
        text += "Trace #" + std::to_string(2 * k + 2) + "\n" +
                Orlo::Testing::GgaSentence(36000.5 + k, 48.1 + k * 1e-5, 11.5 + k * 1e-5, 500) + "\n";
    }
    std::filesystem::create_directories(folder / "Line1");
    Orlo::Testing::WriteFileBytes(folder / "Line1" / "Line1.GPS", text);
    CGPSData gps;
    int mode = 1;
    const int traces = 2 * bad;
    return ImportLinesGPSData(
        gps, {SImportLine{0, 0, {{"Line1\\Line1", "DT1", traces}, {"Line1\\Line1", "GPS", traces}}}}, folder,
        mode);
}

}  // namespace Orlo::Kordel::Testing
