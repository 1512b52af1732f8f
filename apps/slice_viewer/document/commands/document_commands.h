#pragma once
// The commands that act on the active grid as a whole, one target per domain, registered in one table
// (CDocumentCommands): adding a domain is one more class and one more line there. Each target finds the
// document of the active window through the frame's controller; without one, its commands are disabled
// (or do nothing where they have always been enabled).

#include "apps/slice_viewer/document/commands/command_ids.h"
#include "platform/ui/model/command_target.h"

namespace Orlo::Kordel {

class CDRNDoc;
class IFrameController;

/// The base of a domain's target: the frame it finds the active document through.
class CDocumentCommandTarget : public Orlo::Ui::ICommandTarget {
public:
    explicit CDocumentCommandTarget(IFrameController& frame) : frame_(frame) {}

protected:
    CDRNDoc* ActiveDocument() const;

    IFrameController& frame_;
};

/// The File menu's exports of the slices: the volume, all slices and the current slice.
class CExportCommands final : public CDocumentCommandTarget {
public:
    using CDocumentCommandTarget::CDocumentCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The Data Processing dialog and hyperbola velocity calibration.
class CProcessingCommands final : public CDocumentCommandTarget {
public:
    using CDocumentCommandTarget::CDocumentCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The grid's tie to the world: resetting it, the GPS display format and the tie by the lines' fixes.
class CGpsCommands final : public CDocumentCommandTarget {
public:
    using CDocumentCommandTarget::CDocumentCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

    /// Resets the tie to the world and saves it into the grid file.
    static void ResetGps(CDRNDoc& document);
    /// Lets the user edit the GPS display format; enabled with a tie to the world.
    static void EditGpsFormat(CDRNDoc& document);
    static bool CanEditGpsFormat(CDRNDoc& document);
    /// Ties the grid to the world by fitting its rotation and shift to the GPS fixes of its lines, in the
    /// UTM zone the fixes lie in; closing keeps the tie in the grid file.
    static void TieToGps(CDRNDoc& document);
    /// The grid's lines have GPS fixes to tie it by.
    static bool CanTieToGps(CDRNDoc& document);
    /// What the user is told once the tie is made.
    static constexpr const char* kTiedToGpsText =
        "The grid is tied to GPS: its lines now lie where their GPS fixes put them, and the slices can be "
        "exported to Google Earth.";
};

/// The grid file itself: its errors' prompt and removing the slice settings from it.
class CGridFileCommands final : public CDocumentCommandTarget {
public:
    using CDocumentCommandTarget::CDocumentCommandTarget;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;
};

/// The active grid's command table: every domain's target, asked in the order registered.
class CDocumentCommands final : public Orlo::Ui::CCommandTable {
public:
    /// The table answers through the frame's controller; the window that routes commands to it makes
    /// their actions (the commands below, the calibration's with a check mark).
    explicit CDocumentCommands(IFrameController& frame);

    static constexpr int kCommands[] = {kIdExportVolume,   kIdExportAllSlices,  kIdExportCurrentSlice,
                                        kIdDataProcessing, kIdRemoveProcessing, kIdGpsFormat,
                                        kIdTieToGps};
    static constexpr int kCheckedCommand = kIdHyperbolaCalibration;
};

}  // namespace Orlo::Kordel
