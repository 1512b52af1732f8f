#pragma once
// The commands that act on the active grid as a whole: the exports of the File menu, the document's
// tools and its grid-file commands. The target finds the document of the active window and hands the
// command to it; without one, the commands are disabled.

#include "platform/ui/command_router.h"

namespace Orlo::Kordel {

class CDRNApp;
class CDRNDoc;

/// Command ids of the document.
enum EDocCommand : int {
    kIdExportVolume = 32859,
    kIdExportAllSlices = 32906,
    kIdExportCurrentSlice = 32905,
    kIdDataProcessing = 32791,
    kIdHyperbolaCalibration = 32792,
    kIdGridFileErrors = 1281,
    kIdResetGps = 1283,
    kIdRemoveProcessing = 32872,
    kIdGpsFormat = 32910,
    /// Ties the grid to the world by its lines' GPS fixes.
    kIdTieToGps = 32917,
};

class CDocCommands : public Orlo::Ui::ICommandTarget {
public:
    /// Makes the commands' actions and the File menu that holds them.
    explicit CDocCommands(CDRNApp& app);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

private:
    CDRNDoc* ActiveDocument() const;

    CDRNApp& app_;
};

}  // namespace Orlo::Kordel
