#pragma once
// What the line viewer's application reaches beyond itself for. The application owns the one the
// program uses and hands it down; a test changes the one of the application it made, so nothing a test
// puts here outlives the test.

#include <filesystem>
#include <memory>

#include "apps/line_viewer/core/box_request.h"
#include "apps/line_viewer/setup/setup_host.h"

namespace Orlo {
class ILaunchManager;
}

namespace Trevan {

struct SAppServices {
    /// Shows a message box (none: the application's own, captioned "Trevan " and the title).
    BoxShower boxes;
    /// The bytes the memory reserves of all open lines must stay below.
    double memoryBudget = 2000000000.0;
    /// The settings dialog's choices, kept for the program run and shared by every line's dialog.
    SSetupChoices setupChoices;
    /// Opens the user's guide in the program the desktop associates with it (none: the desktop's own).
    std::shared_ptr<Orlo::ILaunchManager> launcher;
    /// The user's guide (empty: "MANUAL/Trevan Manual.pdf" in the program folder).
    std::filesystem::path manual;
};

}  // namespace Trevan
