#pragma once
// What the slice viewer's application reaches beyond itself for: the base services (launcher, file
// dialogs, modal run) and this program's few seams. The application owns the one the program uses and
// hands it down; a test changes the one of the application it made, so nothing a test puts here outlives
// the test.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/host/services.h"

namespace Orlo {
class CJQLXmlFile;
}

namespace Orlo::Kordel {

class CDRNDoc;

struct SServices : Orlo::Ui::SServices {
    /// Shows a box captioned "Kordel" (a message or a question) and gives the button pressed (none: the
    /// program's own, through the modal hook).
    std::function<Orlo::Ui::EBoxButton(const Orlo::Ui::SBox& box)> box;
    /// The program folder, where the colour maps lie (empty: the running program's folder).
    std::filesystem::path programFolder;
    /// Saves an open grid file under its own path and gives the grid file library's result (none: the
    /// file saves itself).
    std::function<int(CJQLXmlFile& file)> saveGridFile;
    /// Lets the user choose one of a grid file's line sets (names and fault flags); false when cancelled
    /// (none: the program's dialog).
    std::function<bool(const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                       int& chosen)>
        chooseGrid;
    /// Runs the document's Data Processing command, the dialog starting in `startMode`; after the
    /// dialog ended for the velocity estimate, the next run shows the document's calibrated velocity
    /// (none: the program's dialog).
    std::function<void(CDRNDoc& document, int startMode)> dataProcessing;
    /// Whether the system has a default printer (none: the system is asked).
    std::function<bool()> hasDefaultPrinter;
};

}  // namespace Orlo::Kordel
