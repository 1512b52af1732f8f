#pragma once
// The project document's commands, one command target per domain. The document asks its table
// (CDocumentCommandTable), which asks the domains in the order its constructor registers them; a new
// domain is one more class here and one more line there. Each target decides for its own commands only:
// it answers false for any other command, so the order matters only where two domains would claim the
// same number.

#include <QStringList>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/document/line_selection.h"
#include "platform/ui/host/host.h"
#include "platform/ui/model/command_target.h"

namespace Orlo::DB {
class CDBCollection;
}

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;
struct SCommandWindows;

/// What every domain of the document shares: the document it acts on and the controllers that open its
/// windows (the application's, unless given).
class CDocumentCommands : public Ui::ICommandTarget {
public:
    explicit CDocumentCommands(CVADRO_ProjectDoc& document);
    CDocumentCommands(CVADRO_ProjectDoc& document, SCommandWindows& windows)
        : doc_(document), windows_(windows) {}

    /// The enable rules of the selection's item commands (the explorer's checks and the clipboard read
    /// here); false for a command that is not one of them.
    bool UpdateItemCommand(int id, Ui::SCommandState& state) const;

protected:
    /// A project is open.
    bool Open() const;
    /// The lines a multi-line command acts on: the explorer's checks, with `options` (empty without a
    /// main window).
    SLineSelection Selection(const SSelectionOptions& options) const;
    /// The document's "Refresh": caches, tree, selection and views read again.
    void Refresh();
    /// A box with Ok over the main window, captioned with `title` (else the program's name).
    void Tell(const std::string& text, Ui::EBoxIcon icon = Ui::EBoxIcon::kNone,
              const std::string& title = {});
    /// A question answered Yes or No (No pressed by Enter with `defaultNo`); true for Yes.
    bool AskYesNo(const std::string& text, Ui::EBoxIcon icon, bool defaultNo = false);
    /// The messenger's error box, when there is a messenger.
    void ShowError(const std::string& text);

    CVADRO_ProjectDoc& doc_;
    SCommandWindows& windows_;
};

/// The document's commands: every domain's target, asked in the order the constructor registers them.
class CDocumentCommandTable final : public Ui::CCommandTable {
public:
    explicit CDocumentCommandTable(CVADRO_ProjectDoc& document);
    /// The domains' targets in the order they are asked (the table owns them).
    const std::vector<Ui::ICommandTarget*>& Domains() const { return domains_; }

private:
    template <class Target>
    void Add(CVADRO_ProjectDoc& document) {
        domains_.push_back(&Register<Target>(document));
    }
    std::vector<Ui::ICommandTarget*> domains_;
};

// Each domain: its handler and its enable rule, each answering only for the domain's own commands.

/// Save, refresh, the display switches, the units and the map window.
class CFileCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
};

/// The zoom and tool commands of the active project view.
class CViewCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

/// The line and slice viewers and the line preview.
class CViewerCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    /// The explorer's selection as a viewer's argument list (empty without a main window).
    std::vector<std::string> LineArguments(bool refusePartlyCheckedGrids, bool skipCorruptedLines,
                                           bool fallBackOnSelection, bool processedOnly) const;
    /// Starts `program` (a file name in the program folder) with `arguments` and waits for its end with
    /// the main window hidden; true when it was started and waited for, else false after a message.
    bool LaunchViewer(const std::vector<std::string>& arguments, const std::string& program);

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
    void OnTrevan();
    void OnOpenTrevan();
    void OnKordel();
};

/// Processing and its undo.
class CProcessingCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
    /// The processing dialog over the checked lines (kProcess) or the current line (kProcessTree).
    void OnProcessingCommand(int id);
    void OnUndoProcess();
    void OnTreeUndoProcess();
};

/// Flags and fiducials.
class CFiducialCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// "Edit Flags/Fiducials...": the fiducial editor on the current line, then every view redrawn.
    void OnEditFiducials();

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

/// Position relationships and GPS corrections.
class CPositionCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
    /// The project-to-global wizard; on Finish its relationship and zone are stored.
    void OnProjectPositionWizard();
    /// The grid-to-project wizard of the current collection.
    void OnGridPositionWizard();
    /// The grid wizard for a current grid, else the project wizard when no line is current.
    void OnItemPositionWizard();
    /// Fits the project to global from the checked lines' GPS positions (else every grid's lines); the
    /// user is told when they give too few.
    void OnProjectPositionAuto();
    /// After a Yes: the identity relationship, not defined, and no zone.
    void OnUndefineProjectRelationship();
    /// Every grid of the project tree with all its lines.
    SLineSelection CheckedGridLinesCommandLine() const;
    /// The question asked when processed lines are among those to correct; true to go on.
    bool ConfirmGpsCorrectionOfProcessedLines();
    void OnGpsLatency();
    void OnGpsOffset();
};

/// Line and slice exports.
class CExportCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// Exports the checked lines (else the selection), or with `currentLineOnly` the current line alone,
    /// into a folder the user picks; each collection's files go to one folder below it.
    void ExportLines(unsigned kind, bool currentLineOnly);
    /// "Slices...": the selected lines cut into horizontal slices and written as CSV tables into a folder
    /// the user picks (asked once before a folder that holds CSV files is used).
    void OnExportSlices();
};

/// The CAD (DXF) export.
class CDxfCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// "&CAD (DXF)...": the project's drawing as a DXF file, in project coordinates or (with a defined
    /// global relationship, as the user chooses) in UTM or latitude and longitude with a projection file
    /// beside it. A failed export is told, with its reason, and opens no folder.
    void OnCadDxf();
};

/// The KMZ export.
class CKmzCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// The GPS path's style dialog, then ExportKmz whatever it answered.
    void OnGoogleEarthKmz();
    /// Writes the project as a KMZ file the user names and opens it in its associated program. True
    /// when the project exported something and the archive was written; false when cancelled, when
    /// nothing was exported, or (after a message, nothing written or opened) when a step failed.
    bool ExportKmz();

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

/// Importing projects, removing observations and the grid item commands.
class CImportCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    /// "Import QRB...": the file dialog, then the document's ImportProjects on the chosen files.
    void OnImportProject();
    /// After a Yes: the current grid's X and Y lines swapped, an open 3D preview showing it again.
    void OnSwapGridLines();
    /// Asks for the drill marker's diameter (millimetres, or inches with feet as display unit).
    void OnEditDrillSize();
    /// The 3D preview of the current collection.
    void OnPreview3D();

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

/// Merging lines.
class CMergeCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

private:
    /// "Merge Lines": at least two checked lines of the same acquisition settings, then the merge dialog.
    void OnMergeLines();
};

/// The bridge-deck and pavement reports.
class CReportCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    /// "Bridge Deck Condition Report": the report dialog once the selected lines pass the document's
    /// check, else the message saying which check failed.
    void OnBridgeDeckReport();
    /// "Pavement Structure Report": the report dialog once a selected line carries a boundary, else the
    /// message that there is none.
    void OnPavementReport();

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

/// Amplitude, spectrum and trace plots and their CSV reports.
class CPlotCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// The average trace amplitude plot (`spectrum` false) or the average frequency spectrum plot of the
    /// checked lines (else the selection) or, with `currentLineOnly`, of the current line alone. The
    /// chart dialog opens only when the plot drew a line.
    void OnStatsPlot(bool spectrum, bool currentLineOnly);
    /// "Trace Plot...": the checked lines (else the selection) in one trace plot, shown unless the walk
    /// named nothing, was cancelled or stopped on an error.
    void OnTracePlot();
    /// The tree's "Trace Plot...": the current line alone, titled after its file.
    void OnCurrentLineTracePlot();
    /// The ATA (`spectrum` false) or AFS CSV report of the selected lines into a folder the user picks;
    /// report files already there are replaced only after a Yes. The folder is opened when every file
    /// was written.
    void OnStatsReport(bool spectrum);

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
    /// The folder picker titled `title`, again after a message while the chosen folder does not exist;
    /// true with `folder` set when one was chosen, false when cancelled.
    bool ChooseReportFolder(const std::string& title, std::filesystem::path& folder);
};

/// Images of the active view.
class CViewImageCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;
    /// "Export View": the window holding the active view saved as an image file the user names.
    void OnExportView();
    /// "Copy View": that window's image on the clipboard.
    void OnCopyView();
    /// "Save View": that window's image attached to the project as a PNG file under a name the user
    /// types (made a plain file name); a name taken already is changed, and the user told.
    void OnSaveViewToProject();

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

/// The project CSV report and the summary report.
class CProjectReportCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    /// "Project Report (CSV)": asks the folder and the point interval along polylines, then has the
    /// document write the project's report files there and opens the folder.
    void WriteProjectReport();
    /// "GPR Summary Report (PDF)": the summary page over the project's image attachments.
    void OnGprSummaryReport();
};

/// Adding lines, linesets and grids (enabled by the selection's item rules).
class CAddCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    /// "Add Line(s) to Lineset...": the headers given, else those chosen in the file dialog, go into the
    /// current lineset, or into a lineset made for them when none (or a grid) is current.
    void OnAddLines(const QStringList* headers = nullptr);
    void OnAddGrid();
    void OnAddLineset();
    /// Files dropped over the project explorer's current item: line files (a header or a trace file
    /// stands for its line) go into the current lineset as "Add Line(s)" puts them; grid files and
    /// lineset folders become collections as "Add Grid" and "Add Lineset" make them. The number of lines
    /// and collections imported.
    int ImportDroppedFiles(const QStringList& paths);

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
    /// The document's import of a grid or a folder of lines, its messages shown and the tree showing
    /// each collection made; the collections (none on failure or cancel).
    std::shared_ptr<std::list<std::shared_ptr<DB::CDBCollection>>> ImportCollection(const std::string& path);
};

/// Delete, rename and the clipboard (enabled by the selection's item rules).
class CItemCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

/// Attaching files (enabled by the selection's item rules).
class CAttachCommands final : public CDocumentCommands {
public:
    using CDocumentCommands::CDocumentCommands;
    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, Ui::SCommandState& state) override;

    /// "Attach File(s)": the file dialog, then AttachFiles on the chosen file.
    void OnAttachFile();
    /// Attaches the file to the selected item, asking before a position file is replaced and telling
    /// what went wrong; the attachments pane shows the new list. True when attached.
    bool AttachFiles(const std::string& path);

private:
    /// The commands this domain has the work of.
    static bool Runs(int id);
};

}  // namespace Orlo::ProjectManager
