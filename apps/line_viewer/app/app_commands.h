#pragma once
// The line viewer's commands that concern the whole program rather than one line: applying the
// project's changes, opening, closing and exporting all its lines, and the user's guide; and the
// windowless piece of "apply to the lineset", the settings files it reaches.

#include <filesystem>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/view_param.h"
#include "platform/ui/command_router.h"

namespace Trevan {

class CMainFrame;
class CVadro_ViewApp;

/// Command ids of the application.
enum EAppCommand : int {
    kIdHelpTopics = 32771,
    kIdContactInformation = 32772,
    kIdApplyProjectChanges = 33059,
    kIdExportAllLines = 33060,
    kIdOpenAllLines = 33121,
};

/// The application's commands, asked after the main window and the active line's view.
class CAppCommands : public Orlo::Ui::ICommandTarget {
public:
    CAppCommands(CVadro_ViewApp& app, CMainFrame& frame) : app_(app), frame_(frame) {}

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) override;

    /// Writes the project database and marks the project saved. False, with the reason shown, when the
    /// write failed: the project and its lines keep their changed marks.
    bool OnApplyProjectChanges();
    /// Clears the project's and the database's changed marks and tells every line view it is saved.
    void MarkProjectSaved();
    /// Whether a project is loaded whose changes are not written; a line view with unsaved changes
    /// marks the project changed.
    bool ProjectChangesPending();
    /// Opens every line of the project that is not open, in the project's order, and brings its first
    /// line forward.
    void OnOpenAllLines();
    /// Closes every line window, the last opened first.
    void OnCloseAllLines();
    /// Copies the files of every line of the project, and its exceptions log, into a folder the user
    /// chooses.
    void OnExportAllLines();
    /// Opens the user's guide; says why when it cannot.
    void OnHelpHelptopics();

private:
    CVadro_ViewApp& app_;
    CMainFrame& frame_;
};

/// The settings files of the other lines of the lineset the line with settings file `viewFile` belongs
/// to (<collection>/<line>/<line>.ini): every line whose label ("folder\line") names the same collection
/// folder and another line, as <collection>/<line>/<line>.ini. Lines lying directly in another folder
/// are not taken.
std::vector<std::filesystem::path> LinesetSettingsFiles(const std::filesystem::path& viewFile,
                                                        const std::vector<std::string>& labels);

/// Writes `params` into each of those files, each keeping its own processing section.
void SaveViewSettingsForLines(const std::filesystem::path& viewFile, const CViewParam& params,
                              const std::vector<std::string>& labels, const SViewFileContext& context);

}  // namespace Trevan
