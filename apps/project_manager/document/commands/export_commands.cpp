// The export commands: lines and slices, the CAD (DXF) drawing and the KMZ file.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/outputs/doc_exports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/coordinate_system.h"
#include "processing/analysis/slicer.h"
#include "project/project.h"
#include "utils/core/interfaces/i_messenger.h"
#include "utils/core/orlo_error.h"
#include "utils/files/i_launch_manager.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kOverwriteQuestion = "There already exists file(s) of the same name.\nOverwrite?";
constexpr const char* kNoViewer =
    "Kmz file created, but you do not appear to have an application that supports .kmz files.\n"
    "You can install Google Earth from https://www.google.com/earth/versions/";

/// The kind each export command runs, and whether it takes the current line only.
struct SExportCommand {
    int id;
    unsigned kind;
    bool currentLineOnly;
};
// The rows are searched by id, since a kind alone does not tell commands apart: kExportLineData
// and kExportLine both run kLineData and differ only in currentLineOnly. The slice export has no
// row because it follows a path of its own.
constexpr SExportCommand kCommands[] = {
    {kExportLineData, CDocExports::kLineData, false},
    {kExportSegy, CDocExports::kSegy, false},
    {kExportCsv, CDocExports::kCsv, false},
    {kExportText, CDocExports::kText, false},
    {kExportTraceHeaders, CDocExports::kTraceHeaders, false},
    {kExportLine, CDocExports::kLineData, true},
};
// Gives null for an id that has no row, which callers use to tell foreign commands from their own.
// The pointer goes into the constant table, so it stays valid and nobody owns it.
const SExportCommand* CommandOf(int id) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [id](const SExportCommand& c) { return c.id == id; });
    return found == std::end(kCommands) ? nullptr : found;
}

}  // namespace

// True means that the id belongs here, not that something was exported: with no project open the
// command is still claimed and does nothing. False leaves the id for another handler.
bool CExportCommands::OnCommand(int id) {
    if (id == kSliceExport) {
        if (Open()) OnExportSlices();
        return true;
    }
    const SExportCommand* command = CommandOf(id);
    if (!command) return false;
    if (Open()) ExportLines(command->kind, command->currentLineOnly);
    return true;
}

// The order of the tests matters. A null command gets past the first check only for the slice
// export, so each later use tests it. The current-line case must come before the kind test,
// because kExportLine is also kLineData. So kExportLine needs a current line, kExportLineData
// needs lines to export, and kExportSegy or the slices need a selection that is not empty.
bool CExportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    const SExportCommand* command = CommandOf(id);
    if (!command && id != kSliceExport) return false;
    if (!Open()) {
        state.enabled = false;
    } else if (command && command->currentLineOnly) {
        state.enabled = doc_.CurrentLine() != nullptr;
    } else if (command && command->kind == CDocExports::kLineData) {
        state.enabled = doc_.Exports().HasLinesForExport();
    } else {
        state.enabled = !doc_.Selection({.fallBackOnSelection = true}).Empty();
    }
    return true;
}

void CExportCommands::ExportLines(unsigned kind, bool currentLineOnly) {
    SLineSelection lines = doc_.Exports().LinesToExport(currentLineOnly);
    if (lines.Empty()) return;

    // Line data goes out without the check for corrupted lines; the other kinds leave such lines
    // out, and only after the user agrees.
    if (kind != CDocExports::kLineData) {
        std::string corrupted;
        // A false result is the one that reports trouble: the text then names the lines that
        // cannot be exported.
        if (!doc_.FindCorruptedLines(corrupted, lines)) {
            // The selection is taken anew without the corrupted lines instead of filtering the old
            // one. In the command table currentLineOnly goes only with kLineData, which skips this
            // block, so a current-line export is not widened to the whole selection here.
            lines = doc_.Selection({.skipCorruptedLines = true, .fallBackOnSelection = true});
            const std::string text = "The following line(s) cannot be exported:\n" + corrupted;
            if (lines.Empty()) {
                Tell(text, Ui::EBoxIcon::kWarning);
                return;
            }
            if (!AskYesNo(text + "Proceed?", Ui::EBoxIcon::kWarning, true)) return;
        }
    }

    const std::optional<std::string> chosen = windows_.exports->ChooseExportFolder();
    if (!chosen) return;
    const std::string& folder = *chosen;

    // Declared outside the block so that the result outlives the busy state, which ends before the
    // closing message is shown or the folder is opened.
    CDocExports::SExportOutcome outcome;
    {
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        // The overwrite question is handed over as a callback, so it is up to the exporter whether
        // and when the user sees it.
        outcome = doc_.Exports().ExportLines(kind, lines, folder, currentLineOnly, [this] {
            return AskYesNo(kOverwriteQuestion, Ui::EBoxIcon::kNone);
        });
        if (!outcome.error.empty()) ShowError(outcome.error);
    }

    // The error text and the failed flag are separate: a run that sets both shows the specific
    // error first and then this general warning. The folder is opened only when the flag is clear.
    if (outcome.failed)
        Tell("Export failed.\nSome lines may not have been exported.", Ui::EBoxIcon::kWarning);
    else
        doc_.LaunchManager().LaunchAssociatedApp(folder);
}

void CExportCommands::OnExportSlices() {
    // The slicer is given its lines and both units before the options dialog, which works on this
    // same object. Cancelling either dialog drops it with nothing written.
    Slicer slicer(doc_.Host().Messenger());
    doc_.Exports().AddSelectedLines(slicer);
    const Enum<UNIT_TYPE> unit = doc_.ProjectPtr().DisplayUnits();
    slicer.SetDistanceUnit(unit);
    slicer.SetUnit(unit);
    if (!windows_.exports->AskSliceOptions(slicer, unit)) return;

    const std::optional<std::string> chosen = windows_.exports->ChooseExportFolder();
    if (!chosen) return;
    const std::string& folder = *chosen;
    std::error_code ec;
    // With the error code form, a folder that cannot be opened yields an empty range instead of an
    // exception, so no question is asked and the slicer meets the problem itself.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string extension = entry.path().extension().string();
        // Lower case makes "A.CSV" count like "a.csv". The character goes through unsigned char
        // because tolower is undefined for negative values other than EOF.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".csv") continue;
        if (!AskYesNo("Slice files exist in the target folder - export here anyway?", Ui::EBoxIcon::kWarning,
                      true))
            return;
        // One .csv file of any name is enough to ask, so the user answers at most once however
        // many there are.
        break;
    }
    // The slicer reports its own failures through the messenger; a failed export opens no folder.
    if (slicer.ExportSlices(folder) != Slicer::EXPORT_FAILED)
        doc_.LaunchManager().LaunchAssociatedApp(folder);
}

bool CDxfCommands::OnCommand(int id) {
    if (id != kDxfExport) return false;
    if (Open()) OnCadDxf();
    return true;
}

bool CDxfCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (id != kDxfExport) return false;
    state.enabled = Open() && doc_.Exports().HasLinesForExport();
    return true;
}

void CDxfCommands::OnCadDxf() {
    Project& project = doc_.ProjectPtr();
    // Kept as an int because the dialog takes and returns one; it is cast back for the export.
    // Project coordinates stay in force unless global system 1 exists with a defined transform,
    // since only then is there a choice to offer.
    int system = static_cast<int>(CDocExports::EDxfCoordinates::kProject);
    const auto global = project.GetGlobalCoordinateSystem(1);
    if (global && global->TransformDefined()) {
        const std::optional<int> chosen = windows_.exports->AskDxfCoordinates(system);
        if (!chosen) return;
        system = *chosen;
    }

    // Only the last part of the project's name is suggested, with its extension replaced:
    // "jobs/north.x" becomes "north.dxf".
    const fs::path path = windows_.exports->ChooseDxfFile(
        fs::path(project.Name()).filename().replace_extension(".dxf").string());
    if (path.empty()) return;

    CDocExports::SDxfOutcome outcome;
    {
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        outcome = doc_.Exports().ExportDxf(path, static_cast<CDocExports::EDxfCoordinates>(system));
    }
    if (!outcome.failure.empty()) {
        Tell("The DXF export failed.\n" + outcome.failure, Ui::EBoxIcon::kWarning);
        return;
    }
    // Unconverted points are a warning, not a failure: the file has been written, so its folder is
    // opened afterwards just as after a full conversion.
    if (outcome.unconverted > 0)
        Tell(std::to_string(outcome.unconverted) +
                 " point(s) could not be converted to latitude and longitude; they were written in UTM "
                 "metres.",
             Ui::EBoxIcon::kWarning);
    doc_.LaunchManager().LaunchAssociatedApp(path.parent_path().string());
}

bool CKmzCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (Open()) OnGoogleEarthKmz();
    return true;
}

bool CKmzCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    // This runs with or without an open project, so the pointer is tested before it is asked for
    // GPS.
    const std::shared_ptr<Project> project = doc_.GetProject();
    state.enabled = project && project->HasGps();
    return true;
}

bool CKmzCommands::Runs(int id) {
    return id == kKmzExport;
}

void CKmzCommands::OnGoogleEarthKmz() {
    // The dialog stores a new style when confirmed; the export runs either way, with the stored one.
    windows_.exports->AskKmzStyle(doc_.GetProject());
    ExportKmz();
}

// True means that a file with content was written, even if no viewer is installed or the viewer
// fails to start. False covers a cancelled dialog, a failed write and a project that exported
// nothing.
bool CKmzCommands::ExportKmz() {
    Project& project = doc_.ProjectPtr();
    // The project's name in the start folder: the project's own folder may be the documents folder
    // named for a project never saved, which need not exist.
    const std::optional<fs::path> archive =
        windows_.exports->ChooseKmzFile(project.ProjectPath().stem().string() + ".kmz");
    if (!archive) return false;

    CDocExports::SKmzOutcome outcome;
    {
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        outcome = doc_.Exports().WriteKmz(*archive);
    }
    if (!outcome.failure.empty()) {
        Tell("The KMZ file was not written.\n" + outcome.failure, Ui::EBoxIcon::kWarning);
        return false;
    }
    // A project that exported nothing still gets its (empty) file, which is not opened.
    if (!outcome.exported) return false;
    // Without an associated application there is nothing to launch, so the user is told that the
    // file exists and what could open it.
    if (ILaunchManager::AssociatedApp(archive->string()).empty()) {
        Tell(kNoViewer, Ui::EBoxIcon::kInformation);
        return true;
    }
    try {
        doc_.LaunchManager().LaunchAssociatedApp(archive->string());
    } catch (const CError& error) {
        // The file is written; only its viewer could not be started.
        ShowError(error.what());
    }
    return true;
}

}  // namespace Orlo::ProjectManager
