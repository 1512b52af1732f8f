#pragma once
// What the application's own commands ask of the main window beyond the document targets' controller:
// the router they make their actions in and the few windows of the application's commands (the about
// box, the font chooser, the file chooser). The main window implements it.

#include <QFont>
#include <optional>
#include <string>

#include "apps/slice_viewer/document/commands/frame_controller.h"

namespace Orlo::Ui {
class CCommandRouter;
}

namespace Orlo::Kordel {

class IAppFrame : public IFrameController {
public:
    /// The router whose actions the menus, toolbars and keys share.
    virtual Orlo::Ui::CCommandRouter& Commands() = 0;
    /// The about box, modal.
    virtual void ShowAboutBox() = 0;
    /// The font chooser (scalable fonts), starting at `current`; none when cancelled.
    virtual std::optional<QFont> ChooseFont(const QFont& current) = 0;
    /// The chooser of an existing file of the filter; empty when cancelled.
    virtual std::string AskOpenFile(const std::string& filter) = 0;
};

}  // namespace Orlo::Kordel
