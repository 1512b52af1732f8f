#pragma once
// What the line viewer's application reaches beyond itself for: the programs' services (the launcher that
// opens the user's guide among them) and the line viewer's own few. The application owns the one the
// program uses and hands it down; a test changes the one of the application it made, so nothing a test
// puts here outlives the test.

#include <filesystem>
#include <memory>

#include "apps/line_viewer/core/box_request.h"
#include "apps/line_viewer/setup/setup_host.h"
#include "platform/ui/host/services.h"

namespace Trevan {

struct SAppServices : Orlo::Ui::SServices {
    /// Shows a message box (none: the application's own, captioned "Trevan " and the title).
    BoxShower boxes;
    /// The bytes the memory reserves of all open lines must stay below.
    double memoryBudget = 2000000000.0;
    /// The settings dialog's choices, kept for the program run and shared by every line's dialog.
    SSetupChoices setupChoices;
    /// The user's guide (empty: "MANUAL/Trevan Manual.pdf" in the program folder).
    std::filesystem::path manual;
};

}  // namespace Trevan
