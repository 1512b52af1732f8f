#pragma once
// What the command targets ask of the program's windows beyond the document's host: the dialogs, the file
// and folder pickers, the panes and the views of each domain. A target asks its domain's controller and
// gets what the user chose as plain data; the frame implements the controllers (frame/controllers/), a
// test hands a target its own. The plain boxes, the busy sign and the messenger are the host's
// (document/document_host.h).

#include <QString>
#include <QStringList>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/document/line_selection.h"
#include "platform/ui/host/host.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/units/measure.h"

namespace Orlo {
class Project;
class Slicer;
}  // namespace Orlo

namespace Orlo::Ui {
struct SCommandState;
}

namespace Orlo::ProjectManager {

class CLineMerger;
class CVADRO_ProjectDoc;

/// Adding lines, linesets and grids.
class IAddController {
public:
    virtual ~IAddController() = default;
    /// The line headers the user picks, in the dialog's order; none when cancelled.
    virtual QStringList ChooseLineHeaders() = 0;
    /// The grid file the user picks; empty when cancelled.
    virtual std::string ChooseGridFile() = 0;
    /// The folder of lines the user picks; none when cancelled.
    virtual std::optional<std::string> ChooseLinesetFolder() = 0;
};

/// Attaching files, and the attachments pane that lists them.
class IAttachController {
public:
    virtual ~IAttachController() = default;
    /// The file the user picks to attach; empty when cancelled.
    virtual std::string ChooseAttachment() = 0;
    /// The attachments pane lists the selected item's attachments again.
    virtual void ShowAttachments() = 0;
};

/// The fiducial editor.
class IFiducialController {
public:
    virtual ~IFiducialController() = default;
    /// The editor on the document's current line, until the user closes it.
    virtual void EditFiducials(CVADRO_ProjectDoc& document) = 0;
};

/// The merge dialog.
class IMergeController {
public:
    virtual ~IMergeController() = default;
    /// The dialog over the lines of `merger`, until the user merged or closed it.
    virtual void MergeLines(CLineMerger& merger) = 0;
};

/// The position wizards and the GPS dialogs.
class IPositionController {
public:
    virtual ~IPositionController() = default;
    /// The relationship the grid-to-project wizard of grid `name` finished with; none when cancelled.
    virtual std::optional<Transform::SCoordinateRelationship> AskGridRelationship(
        const std::string& name, Enum<UNIT_TYPE> units,
        const Transform::SCoordinateRelationship& current) = 0;
    /// The relationship and zone the project-to-global wizard finished with; none when cancelled.
    virtual std::optional<std::pair<Transform::SCoordinateRelationship, std::pair<int, char>>>
    AskProjectRelationship(Enum<UNIT_TYPE> units, const Transform::SCoordinateRelationship& current,
                           std::pair<int, char> zone) = 0;
    /// Every grid of the project explorer with all its lines (none without a main window).
    virtual SLineSelection GridsSelection() const = 0;
    /// The GPS latency the user gives; none when cancelled.
    virtual std::optional<double> AskGpsLatency() = 0;
    /// The GPS antenna's offset the user gives in `units`: lateral, along the line, height (up
    /// positive); none when cancelled.
    virtual std::optional<std::array<double, 3>> AskGpsOffset(Enum<UNIT_TYPE> units) = 0;
};

/// The export dialogs and pickers.
class IExportController {
public:
    virtual ~IExportController() = default;
    /// The folder the user picks to export to; none when cancelled.
    virtual std::optional<std::string> ChooseExportFolder() = 0;
    /// The slice dialog over `slicer`; true when confirmed.
    virtual bool AskSliceOptions(Slicer& slicer, Enum<UNIT_TYPE> units) = 0;
    /// The coordinates the DXF file is written in, starting from `system`; none when cancelled.
    virtual std::optional<int> AskDxfCoordinates(int system) = 0;
    /// The DXF file the user names, starting with `proposed`; empty when cancelled.
    virtual std::filesystem::path ChooseDxfFile(const std::string& proposed) = 0;
    /// The GPS path's style dialog for `project` (it stores a style when confirmed).
    virtual void AskKmzStyle(std::shared_ptr<Project> project) = 0;
    /// The archive the user names, starting with `fileName` in the start folder; none when cancelled.
    /// A file that exists is replaced only after a Yes.
    virtual std::optional<std::filesystem::path> ChooseKmzFile(const std::string& fileName) = 0;
};

/// The import pickers and the grid item dialogs.
class IImportController {
public:
    virtual ~IImportController() = default;
    /// The project containers the user picks; none when cancelled.
    virtual std::vector<std::filesystem::path> ChooseContainers() = 0;
    /// The drill diameter the user types over `initial`, asked with `prompt`; empty when cancelled.
    virtual QString AskDrillSize(const QString& initial, const QString& prompt) = 0;
};

/// The plots in the chart dialog and their CSV reports.
class IPlotController {
public:
    virtual ~IPlotController() = default;
    /// The ATA (`spectrum` false) or AFS plot of the document's selected lines, or with
    /// `currentLineOnly` of its current line; the chart opens only when the plot drew a line.
    virtual void ShowStatsPlot(CVADRO_ProjectDoc& document, bool spectrum, bool currentLineOnly) = 0;
    /// The trace plot of the document's selected lines, unless the walk named nothing, was cancelled
    /// or stopped on an error.
    virtual void ShowTracePlot(CVADRO_ProjectDoc& document) = 0;
    /// The trace plot of the document's current line, titled after its file.
    virtual void ShowCurrentLineTracePlot(CVADRO_ProjectDoc& document) = 0;
    /// The folder picker titled `title`, starting in the start folder; none when cancelled.
    virtual std::optional<std::filesystem::path> ChooseFolder(const std::string& title) = 0;
    /// Writes the ATA or AFS report files of the document's selected lines into `folder`; when report
    /// files there stop it, again over them after `replace` answered true. True when written.
    virtual bool WriteStatsReport(CVADRO_ProjectDoc& document, bool spectrum,
                                  const std::filesystem::path& folder,
                                  const std::function<bool()>& replace) = 0;
};

/// The report dialogs and pickers.
class IReportController {
public:
    virtual ~IReportController() = default;
    /// The bridge-deck report dialog over the document's `lines`.
    virtual void ShowBridgeDeckReport(CVADRO_ProjectDoc& document, const LineRecords& lines) = 0;
    /// The pavement report dialog over the document's `lines` (nothing when it has no source for them).
    virtual void ShowPavementReport(CVADRO_ProjectDoc& document, LineRecords lines) = 0;
    /// The folder picker for a report, starting in the start folder (`remembered`: the picked folder
    /// becomes the start folder) or in the picker's own; none when cancelled.
    virtual std::optional<std::string> ChooseReportFolder(bool remembered) = 0;
    /// The point interval along polylines the user gives, starting from `interval` in `unitName`;
    /// none when cancelled.
    virtual std::optional<double> AskReportInterval(double interval, const std::string& unitName) = 0;
    /// Opens the summary report window over the project's `images`; none when the program has no such
    /// window, else why it did not open (empty when it did).
    virtual std::optional<std::string> OpenSummaryReport(const Project& project,
                                                         const std::vector<std::string>& images) = 0;
};

/// The active view's image.
class IViewImageController {
public:
    virtual ~IViewImageController() = default;
    /// The active project view's export name; none without a main window or such a view.
    virtual std::optional<QString> ActiveViewName() const = 0;
    /// The image file the user names for the view, starting with `proposed`; empty when cancelled or
    /// when the user would not replace an existing file.
    virtual std::filesystem::path AskImageFile(const QString& proposed) = 0;
    /// The name the user types for the view's attachment, starting with `proposed`; empty when
    /// cancelled.
    virtual QString AskAttachmentName(const QString& proposed) = 0;
    /// The window of the active view, framed in white, saved into `file` (on the clipboard when empty);
    /// false, leaving no file, without such a window, for another extension or a failed save.
    virtual bool SaveViewImage(const std::filesystem::path& file) = 0;
};

/// The zoom and tool commands, which act on the active view of the main window.
class IViewController {
public:
    virtual ~IViewController() = default;
    /// Runs `id` on the active view (nothing with none).
    virtual void RunViewCommand(int id) = 0;
    /// The enable rule of `id` on the active view; false for a command that is not one of them.
    virtual bool UpdateViewCommand(int id, Ui::SCommandState& state) = 0;
};

/// The windows around the line and slice viewers.
class IViewerController {
public:
    virtual ~IViewerController() = default;
    /// `selection` as a viewer's argument list (empty without a main window).
    virtual std::vector<std::string> ArgumentsOf(const SLineSelection& selection) const = 0;
    /// The main window hidden while the returned object lives.
    [[nodiscard]] virtual Ui::CBusy HideMainWindow() = 0;
    /// The slice tools of the map window and the 3D preview shown again after the slice viewer.
    virtual void ShowSliceTools() = 0;
};

/// Every domain's controller, reached by the command targets (one each; a test may put its own in).
struct SCommandWindows {
    std::unique_ptr<IAddController> add;
    std::unique_ptr<IAttachController> attach;
    std::unique_ptr<IFiducialController> fiducials;
    std::unique_ptr<IMergeController> merge;
    std::unique_ptr<IPositionController> positions;
    std::unique_ptr<IExportController> exports;
    std::unique_ptr<IImportController> imports;
    std::unique_ptr<IPlotController> plots;
    std::unique_ptr<IReportController> reports;
    std::unique_ptr<IViewImageController> viewImages;
    std::unique_ptr<IViewController> views;
    std::unique_ptr<IViewerController> viewers;
};

}  // namespace Orlo::ProjectManager
