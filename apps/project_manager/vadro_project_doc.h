#pragma once
// The project manager's document: one open project, from its creation or opening to its closing. The
// map view, the line preview and the 3D preview are views of it; they follow its update hints:
//   0 a display switch, refresh, a selection change or an edit;  1 a project opened, lines or collections
//   added, processed or unprocessed;  3 the display unit changed (hint object: 1 metres, 5 feet);
//   9 lines swapped or north reset;  10 slices changed;  11 zoom to the selection;  12 the drill size.
// It also keeps the current selection of the project explorer and the enable rules that follow from it.

#include <QPoint>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/command_router.h"
#include "platform/ui/document.h"

class QMenu;

namespace Orlo {
class Project;
class GprParam;
class change_directory;
class CWinLaunchManager;
class ILaunchManager;
class CMouseEventNotifier;
namespace DB {
class CDBCollection;
class CDBGprLine;
}  // namespace DB
}  // namespace Orlo

namespace Orlo::ProjectManager {

class CVADRO_ProjectApp;
class CChildFrame;

/// The update hints (see the top of this file).
enum EUpdateHint : int {
    kHintRedraw = 0,
    kHintContents = 1,
    kHintUnits = 3,
    kHintGeometry = 9,
    kHintSlices = 10,
    kHintZoomTo = 11,
    kHintDrill = 12,
};

/// The item operations the selection allows (AllowedItemOperations).
enum EItemOperation : unsigned {
    kOpCopy = 0x01,
    kOpCut = 0x02,
    kOpPaste = 0x04,
    kOpDelete = 0x08,
    kOpRename = 0x10,
    kOpAdd = 0x20,
    kOpExport = 0x40,  ///< always set; read by the DXF and line-data exports' enable rule
};

class CVADRO_ProjectDoc : public Ui::CDocument, public Ui::ICommandTarget {
    Q_OBJECT
public:
    explicit CVADRO_ProjectDoc(CVADRO_ProjectApp& app);
    ~CVADRO_ProjectDoc() override;

    // Life cycle.
    /// A new project under a new name in the work area; false when it could not be made (the program
    /// then closes, after message 113).
    bool OnNewDocument();
    /// Opens the project container at `path`; false (after the messenger's error box) when it failed.
    bool OnOpenDocument(const QString& path);
    /// Saves to `path` (renaming the container when the path is new); false after the "not saved" box.
    bool OnSaveDocument(const QString& path);
    /// Closes the project (asking registered viewers first); false when a viewer refused.
    bool OnCloseDocument();
    /// Releases the project and clears the panes.
    void DeleteContents();
    /// The save question for a modified document: Yes saves (false when that failed), No discards,
    /// Cancel answers false.
    bool SaveModified();
    /// Save: to the document's file when it exists and may be written, else as Save As.
    bool DoFileSave();
    /// Save As: asks for a file; false when cancelled or failed.
    bool DoSaveAs();
    /// Saves to `path` and takes it as the document's path on success.
    bool DoSave(const QString& path);

    // What the other parts of the program use.
    std::shared_ptr<Project> GetProject() const { return project_; }
    /// The project; CError -1600 "No project set in this document" (source "VADRO_ProjectDoc") when none.
    Project& ProjectPtr() const;
    void RefreshTree(int collection);
    void RefreshAllCollections();
    void RefreshCaches();
    void RefreshPanes(bool flag);
    /// The project's map window in the main window's MDI area: the open one brought to the top, else a
    /// new one (one at most). None without a project or a main window.
    CChildFrame* ShowMapView();
    /// Command 3415 "Open MapView".
    void OnOpenMapView() { ShowMapView(); }
    void NotifyAppLaunched();
    ILaunchManager& LaunchManager() const;
    const std::filesystem::path& DefaultFolder() const { return defaultFolder_; }
    bool SavedToFile() const { return savedToFile_; }

    // Display switches (the views read them).
    bool ShowCompass() const { return showCompass_; }
    bool ShowLines() const { return showLines_; }
    bool ShowFlags() const { return showFlags_; }
    bool ShowInterpretations() const { return showInterpretations_; }
    bool ShowRawGps() const { return showRawGps_; }

    /// The views announce their plain mouse events here: left button down, left button up, move.
    CMouseEventNotifier& MouseDownNotifier() const { return *mouseDown_; }
    CMouseEventNotifier& MouseUpNotifier() const { return *mouseUp_; }
    CMouseEventNotifier& MouseMoveNotifier() const { return *mouseMove_; }

    // Selection and allowed item operations.
    void SelectItem(int itemId, bool refreshPanes);
    void SelectCollectionOrLine(int collectionId, int lineId);
    std::shared_ptr<DB::CDBCollection> CurrentCollection() const { return currentCollection_; }
    std::shared_ptr<DB::CDBGprLine> CurrentLine() const { return currentLine_; }
    bool CurrentIsGrid() const { return currentIsGrid_; }
    unsigned AllowedItemOperations() const;
    void RememberSelection();
    bool SelectionChanged() const;
    void ShowTreeContextMenu(const QPoint& screenPoint);
    /// The project explorer's context menu for the selection, as ShowTreeContextMenu shows it.
    std::unique_ptr<QMenu> TreeContextMenu() const;
    bool LoadCurrentLineParams(GprParam& param) const;
    void SetDrawPositionSet(const std::string& name);
    /// Opens a file of the work folder in its associated program: only a file inside the work folder,
    /// never a program or script. False (after a message) when refused or nothing could open it.
    bool OpenWorkFile(const std::string& relativePath);
    void SetDisplayUnits(int unit);
    bool LabelEditActive() const { return labelEditActive_; }
    void LabelEditActive(bool active) { labelEditActive_ = active; }
    std::shared_ptr<std::vector<std::shared_ptr<DB::CDBGprLine>>> SelectedLines;
    int clipboardItemCount = 0;

    // Ui::ICommandTarget: the document's commands and enable rules.
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// Whether the program has the work of a document command yet. A command whose work arrives with a
    /// later part of the program (the explorer's item commands, the reports) stays disabled, whatever its
    /// enable rule says, so that nothing enabled does nothing.
    static bool RunsCommand(int id);
    /// The enable rules of the selection's item commands; false for a command that is not one of them.
    bool UpdateItemCommand(int id, Ui::SCommandState& state) const;
    /// The zoom and tool commands, run on the active project view; false for any other command.
    void OnViewCommand(int id);
    bool UpdateViewCommand(int id, Ui::SCommandState& state) const;

private:
    bool CreateNewProject();
    bool OpenProject(const QString& path);
    bool SaveProjectAs(const QString& path);
    /// The work-folder guard's return point: the current folder before a project is made or opened.
    static std::shared_ptr<change_directory> HoldCurrentFolder();
    /// Makes the project's work folder current; CError when it cannot be entered.
    void EnterWorkFolder();
    /// Display switch `which` for the layers of `kinds`, then the switch inverted (hint 0).
    void ToggleLayers(bool& which, std::initializer_list<int> kinds);
    void OnRefresh();
    /// The map window goes with the project it shows.
    void CloseMapView();

    CVADRO_ProjectApp& app_;
    std::shared_ptr<change_directory> workFolderGuard_;
    std::shared_ptr<Project> project_;
    std::unique_ptr<CWinLaunchManager> launchManager_;
    bool showCompass_ = true;
    bool showLines_ = true;
    bool showFlags_ = true;
    bool showRawGps_ = true;
    bool showInterpretations_ = true;
    bool savedToFile_ = false;
    std::filesystem::path defaultFolder_;

    // The selection.
    std::shared_ptr<DB::CDBCollection> currentCollection_;
    std::shared_ptr<DB::CDBGprLine> currentLine_;
    bool currentIsGrid_ = false;
    bool labelEditActive_ = false;
    std::shared_ptr<Project> shownProject_;
    std::shared_ptr<DB::CDBCollection> shownCollection_;
    std::shared_ptr<DB::CDBGprLine> shownLine_;

    std::unique_ptr<CMouseEventNotifier> mouseDown_;
    std::unique_ptr<CMouseEventNotifier> mouseUp_;
    std::unique_ptr<CMouseEventNotifier> mouseMove_;
};

}  // namespace Orlo::ProjectManager
