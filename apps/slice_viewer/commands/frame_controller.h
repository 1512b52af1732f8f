#pragma once
// What the slice viewer's command targets ask of the main window: the router they make their actions in,
// the grid the active window shows, closing a grid's windows, and the few windows of the application's
// own commands (the about box, the font chooser, the file chooser). The main window implements it; a
// target never sees a widget.

#include <QFont>
#include <optional>
#include <string>

namespace Orlo::Ui {
class CCommandRouter;
}

namespace Orlo::Kordel {

class CDRNDoc;

class IFrameController {
public:
    virtual ~IFrameController() = default;

    /// The router whose actions the menus, toolbars and keys share.
    virtual Orlo::Ui::CCommandRouter& Commands() = 0;
    /// The document of the active window; none without one.
    virtual CDRNDoc* GetActiveDocument() const = 0;
    /// Closes every window of the document (which has closed itself).
    virtual void CloseWindowsOf(CDRNDoc& document) = 0;
    /// The about box, modal.
    virtual void ShowAboutBox() = 0;
    /// The font chooser (scalable fonts), starting at `current`; none when cancelled.
    virtual std::optional<QFont> ChooseFont(const QFont& current) = 0;
    /// The chooser of an existing file of the filter; empty when cancelled.
    virtual std::string AskOpenFile(const std::string& filter) = 0;
};

}  // namespace Orlo::Kordel
