#pragma once
// What the project document asks of the program's windows. The document holds no window: opening and
// closing the windows that show it, refreshing the panes and putting its questions to the user are the
// host's. The boxes, the busy sign, the progress and the path to save to are the host base's
// (platform/ui/host/host.h); this adds the project manager's own. In the program the host works the main
// frame (without one it opens no window and asks its questions over none) and tells the program's other
// windows what the document changed; a test's host records what it was asked. The application makes one
// and hands it to its documents.

#include <QPoint>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "apps/project_manager/document/line_selection.h"
#include "platform/ui/host/host.h"

class QMimeData;

namespace Orlo {
class CError;
class IMessenger;
}  // namespace Orlo

namespace Orlo::DB {
class CDBCollection;
class CDBGprLine;
}  // namespace Orlo::DB

namespace Orlo::ProjectManager {

class CChildFrame;
class CVADRO_ProjectDoc;
struct SCommandWindows;

class IDocumentHost : public Ui::IHost {
public:
    /// The document the windows show from now on (none: null).
    virtual void ActivateDocument(CVADRO_ProjectDoc* document) = 0;
    /// The document goes: the windows let it go when they show it.
    virtual void ReleaseDocument(const CVADRO_ProjectDoc& document) = 0;
    /// The document's map window: the open one brought to the top, else a new one. None without a
    /// project or a main window.
    virtual CChildFrame* ShowMapView(CVADRO_ProjectDoc& document) = 0;
    /// Closes the map window when it shows `document`, at once.
    virtual void CloseMapView(const CVADRO_ProjectDoc& document) = 0;
    /// The item panes read the selection again (`flag` as CPropertiesWnd::Populate takes it).
    virtual void RefreshPanes(bool flag) = 0;
    /// The item panes are emptied.
    virtual void ClearPanes() = 0;
    /// The project explorer's context menu for the document's selection, at `screenPoint`.
    virtual void ShowTreeContextMenu(const CVADRO_ProjectDoc& document, const QPoint& screenPoint) = 0;
    /// The lines the explorer's checks name, with `options` (empty without a main window). Only for the
    /// document's work that has not yet been handed its lines by its command target.
    virtual SLineSelection ExplorerSelection(const SSelectionOptions& options) const = 0;

    /// The error's message and code ("<message> <code>") in a box with Ok.
    virtual void ShowError(const CError& error) = 0;
    /// Puts `data` on the system clipboard (none: empties it).
    virtual void SetClipboard(std::unique_ptr<QMimeData> data) = 0;
    /// What the system clipboard holds; none when empty.
    virtual const QMimeData* Clipboard() const = 0;
    /// The open line preview draws itself again (its line's records changed).
    virtual void RedrawLinePreview() = 0;
    /// Whether the program can show a line preview at all.
    virtual bool CanShowLinePreview() const = 0;
    /// The line preview of `line` for `document`: the open one given the line and brought to the top,
    /// else a new one (none without a main window).
    virtual void ShowLinePreview(CVADRO_ProjectDoc& document, std::shared_ptr<DB::CDBGprLine> line) = 0;
    /// The open line preview shows `line` from now on (not brought to the top); nothing without one.
    virtual void RetargetLinePreview(const std::shared_ptr<DB::CDBGprLine>& line) = 0;
    /// Closes the open line preview, whichever document it shows.
    virtual void CloseLinePreview() = 0;
    /// Whether a 3D preview is open.
    virtual bool SlicePreviewShown() const = 0;
    /// The 3D preview of `grid` for `document`: a new one, or the open one given the grid when
    /// `replace` or when it shows another grid.
    virtual void ShowSlicePreview(CVADRO_ProjectDoc& document, bool replace,
                                  std::shared_ptr<DB::CDBCollection> grid) = 0;
    /// Closes the open 3D preview, whichever document it shows.
    virtual void CloseSlicePreview() = 0;
    /// Closes the previews made for `document`: they hold its records, which must not outlive its
    /// project's database.
    virtual void ClosePreviewsOf(const CVADRO_ProjectDoc& document) = 0;
    /// The program ends: the main window closes (without one, the process ends with code 0).
    virtual void CloseMainWindow() = 0;
    /// Whether the explorer has items checked (`wholeGridsOnly`: a grid only with all its lines); false
    /// without a main window.
    virtual bool ExplorerHasChecks(bool wholeGridsOnly) const = 0;
    /// Whether a name is being typed in the explorer's label editor.
    virtual bool ExplorerLabelEditing() const = 0;
    /// The explorer's checks of collections follow their lines' checks again.
    virtual void UpdateExplorerChecks() = 0;
    /// The explorer's item of `item` (a line id, or minus a collection id) becomes its current item.
    virtual void SelectExplorerItem(int item) = 0;

    // Images of the active view.
    /// The main window's active child window exists and is not minimized.
    virtual bool ActiveChildShown() const = 0;

    // Long steps of the document.
    /// The messenger the document's work reports to, and asks whether the user cancelled; none: the
    /// work goes on silently.
    virtual std::shared_ptr<IMessenger> Messenger() const = 0;

    // What the document tells the program's other windows.
    /// The project explorer and the layer view read collection `collection` again (0: all of them).
    virtual void RefreshTree(int collection) = 0;
    /// A viewer the document started has ended.
    virtual void ViewerRunEnded() = 0;
    /// The project's display unit changed.
    virtual void UnitsChanged() = 0;
    /// Processing or its undo changed the lines the acquisition pane shows.
    virtual void LinesProcessed() = 0;
    /// The explorer starts editing the selected item's name.
    virtual void EditLabel() = 0;
    /// The commands' menu items and buttons read their states again.
    virtual void UpdateCommands() = 0;

    // What the program keeps beyond the document.
    /// The dialogs, pickers, panes and views the command targets ask for (commands/command_windows.h).
    virtual SCommandWindows& CommandWindows() = 0;
    /// The program folder, where the viewers and the data files of the exports lie.
    virtual std::string ProgramFolder() const = 0;
    /// The pass phrase of enciphered project containers (empty when none is set).
    virtual std::string ContainerPassPhrase() const = 0;
    /// A project saved under `path` joins the recent projects.
    virtual void AddRecentFile(const std::string& path) = 0;
};

}  // namespace Orlo::ProjectManager
