#pragma once
// The commands the application answers whether or not a grid is open: the about box, the user's guide,
// the feedback form, the program font, the diagnostic mode of the coverage log, restoring the default
// settings, removing the slice viewer's settings from a grid file, and cleaning intermediate files on
// exit.

#include <filesystem>
#include <string>

#include "apps/slice_viewer/document/commands/command_ids.h"
#include "platform/ui/command_router.h"

namespace Orlo::Kordel {

class CAppClock;
class CCodeLogger;
class CDRNApp;
class IAppFrame;

/// Removes the slice viewer's settings node from the grid file at `path` and saves it: 0, -1 when the
/// file cannot be read, or the save's failure.
int RemoveSliceSettingsFromGridFile(const std::string& path);

class CAppCommands : public Orlo::Ui::ICommandTarget {
public:
    /// Makes the commands' actions in the main window's router; the windows they need are the frame's.
    CAppCommands(CDRNApp& app, IAppFrame& frame);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

    /// Writes the feedback form's "Plintar.ini" into the user's data folder and starts the form program
    /// the user's settings name, with the coverage log as its argument; false (after saying why) when
    /// no such program is set or it does not start.
    bool LaunchReportForm(CAppClock* clock, CCodeLogger* logger);
    /// The user's manual shipped in the program folder.
    static std::filesystem::path ManualPath(const std::filesystem::path& programFolder);
    /// Where "Plintar.ini" is written.
    static std::filesystem::path ReportFormIniPath();

private:
    void OnHelpFinder();
    void OnFont();
    void OnRestoreDefaults();
    void OnRemoveSliceSettings();

    CDRNApp& app_;
    IAppFrame& frame_;
};

}  // namespace Orlo::Kordel
