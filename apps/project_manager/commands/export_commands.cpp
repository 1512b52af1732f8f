// The export commands: lines and slices, the CAD (DXF) drawing and the KMZ file.

#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/kmz_style_dlg.h"
#include "apps/project_manager/dialogs/reports/dxf_report_dlg.h"
#include "apps/project_manager/dialogs/slice_dlg.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "database/records/coordinate_system.h"
#include "dialogs/dialogs/folder_dialog.h"
#include "dialogs/dialogs/save_file_dialog.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/wait_cursor.h"
#include "processing/analysis/slicer.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/files/i_launch_manager.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kOverwriteQuestion = "There already exists file(s) of the same name.\nOverwrite?";
constexpr const char* kNoViewer =
    "Kmz file created, but you do not appear to have an application that supports .kmz files.\n"
    "You can install Google Earth from https://www.google.com/earth/versions/";

/// The archive the user names (".kmz" added to a name without extension); none when cancelled. A file
/// that exists is replaced only after a Yes.
std::optional<fs::path> ChooseKmzFile(QWidget* parent, CDialogFolders& folders, const fs::path& offered) {
    const QString selected = QString::fromStdString(offered.string());
    const QString title = QObject::tr("Google Earth (KMZ)");
    const QString path = AskSaveFileName(parent, title, QFileInfo(selected).absolutePath(),
                                         QStringLiteral("Google Earth (*.kmz)"), QStringLiteral("kmz"),
                                         selected, title, EReplaceRefused::kAskAgain);
    // Tested before Remember, so a cancelled dialog leaves the remembered folder alone.
    if (path.isEmpty()) return std::nullopt;
    folders.Remember(path);
    return fs::path(path.toStdString());
}

/// The kind each export command runs, and whether it takes the current line only.
struct SExportCommand {
    int id;
    // One of the document's export kinds, handed on to its ExportLines.
    unsigned kind;
    bool currentLineOnly;
};
// kExportLineData and kExportLine run the same kind and differ only in the last field, so a row
// has to be looked up by id and not by kind.
constexpr SExportCommand kCommands[] = {
    {kExportLineData, CVADRO_ProjectDoc::kLineData, false},
    {kExportSegy, CVADRO_ProjectDoc::kSegy, false},
    {kExportCsv, CVADRO_ProjectDoc::kCsv, false},
    {kExportText, CVADRO_ProjectDoc::kText, false},
    {kExportTraceHeaders, CVADRO_ProjectDoc::kTraceHeaders, false},
    {kExportLine, CVADRO_ProjectDoc::kLineData, true},
};
// Returns a pointer into the constant table, or null for an id without a row. kSliceExport has
// none, which is why the methods below test for it separately.
const SExportCommand* CommandOf(int id) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [id](const SExportCommand& c) { return c.id == id; });
    return found == std::end(kCommands) ? nullptr : found;
}

}  // namespace

// Slices are tested first because they have no row in the table. Either way a known id returns
// true, also when no project is open and nothing runs.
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

bool CExportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    const SExportCommand* command = CommandOf(id);
    if (!command && id != kSliceExport) return false;
    // The order of the branches matters. kExportLine is of kind kLineData too, so its current-line
    // flag must be tested before the kind, or it would be enabled by any exportable lines instead
    // of by a current line. Slices have a null command and fall through to the last branch
    // together with the SEG-Y, CSV, text and trace header exports.
    if (!Open()) {
        state.enabled = false;
    } else if (command && command->currentLineOnly) {
        state.enabled = doc_.CurrentLine() != nullptr;
    } else if (command && command->kind == CVADRO_ProjectDoc::kLineData) {
        state.enabled = doc_.HasLinesForExport();
    } else {
        state.enabled = !doc_.Selection({.fallBackOnSelection = true}).Empty();
    }
    return true;
}

bool CExportCommands::Runs(int id) {
    return CommandOf(id) != nullptr || id == kSliceExport;
}

// Settles the lines, then the folder, then lets the document write. Each early return comes before
// the document's export is called, so a refusal up to that point writes nothing.
void CExportCommands::ExportLines(unsigned kind, bool currentLineOnly) {
    SLineSelection lines = doc_.LinesToExport(currentLineOnly);
    if (lines.Empty()) return;

    CVADRO_ProjectApp& app = App();
    // Plain line data skips this check. For the other kinds FindCorruptedLines returns false when
    // it has lines to object to, and names them in corrupted.
    if (kind != CVADRO_ProjectDoc::kLineData) {
        std::string corrupted;
        if (!doc_.FindCorruptedLines(corrupted, lines)) {
            // The selection is taken again without the corrupted lines. With two of five lines
            // corrupted the user is asked whether to go on with the other three; with two of two
            // there is nothing left to ask, so the names are shown and the export ends. No is the
            // default answer.
            lines = doc_.Selection({.skipCorruptedLines = true, .fallBackOnSelection = true});
            const QString text =
                QString::fromStdString("The following line(s) cannot be exported:\n" + corrupted);
            if (lines.Empty()) {
                AppMessageBox(app, text, QMessageBox::Ok, QMessageBox::Warning);
                return;
            }
            if (AppMessageBox(app, text + "Proceed?", QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::Warning, {}, QMessageBox::No) != QMessageBox::Yes)
                return;
        }
    }

    std::string folder;
    const std::string start = app.Services().dialogFolders.StartFolder().toStdString();
    if (!CFolderDialog::GetFolder(QStringLiteral("Select folder to export to"), folder, 0, start.c_str(),
                                  app.MainFrame(), &app.Services().pickerFolders))
        return;
    // Remembered as soon as it is chosen, so the next dialog starts here even if the export then
    // fails.
    app.Services().dialogFolders.Remember(QString::fromStdString(folder));

    // Declared outside the block so that it outlives the wait cursor, which is gone before the
    // failure box or the folder is shown.
    CVADRO_ProjectDoc::SExportOutcome outcome;
    {
        const Ui::CWaitCursor wait;
        // The overwrite question is passed in as a callback, which keeps the message box out of
        // the document. Whatever closes the box other than Yes counts as a refusal.
        outcome = doc_.ExportLines(kind, lines, folder, currentLineOnly, [&app] {
            return AppMessageBox(app, kOverwriteQuestion, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        });
        // The error text and the failed flag are independent: a text goes to the messenger in
        // either case, while the flag alone decides between the failure box and opening the
        // folder.
        if (!outcome.error.empty())
            if (const auto messenger = app.Messenger()) messenger->ErrorMessage(outcome.error);
    }

    if (outcome.failed)
        AppMessageBox(app, "Export failed.\nSome lines may not have been exported.", QMessageBox::Ok,
                      QMessageBox::Warning);
    else
        doc_.LaunchManager().LaunchAssociatedApp(folder);
}

void CExportCommands::OnExportSlices() {
    CVADRO_ProjectApp& app = App();
    // One slicer serves the whole method: it gets the lines and units first, is then handed to the
    // dialog, and finally does the export. The dialog must therefore come after the lines and
    // units are set.
    Slicer slicer(app.Messenger());
    doc_.AddSelectedLines(slicer);
    const Enum<UNIT_TYPE> unit = doc_.ProjectPtr().DisplayUnits();
    slicer.SetDistanceUnit(unit);
    slicer.SetUnit(unit);
    {
        // The block destroys the dialog before the folder is asked for.
        CSliceDlg dialog(slicer, unit, app.MainFrame());
        if (RunModal(dialog) != kDialogOk) return;
    }

    std::string folder;
    const std::string start = app.Services().dialogFolders.StartFolder().toStdString();
    if (!CFolderDialog::GetFolder(QStringLiteral("Select folder to export to"), folder, 0, start.c_str(),
                                  app.MainFrame(), &app.Services().pickerFolders))
        return;
    app.Services().dialogFolders.Remember(QString::fromStdString(folder));
    // With the error code, a folder that cannot be opened gives an empty listing instead of an
    // exception, and the question is simply not asked.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string extension = entry.path().extension().string();
        // Lower-cased so that ".CSV" counts as well. The unsigned char matters because
        // std::tolower is undefined for negative values, which a plain char outside ASCII may
        // have.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension != ".csv") continue;
        if (AppMessageBox(app, "Slice files exist in the target folder - export here anyway?",
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, {},
                          QMessageBox::No) != QMessageBox::Yes)
            return;
        // One match is enough, so a folder with ten .csv files brings one question. The test goes
        // by extension alone; a .csv from another source brings the question too.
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
    // The document is asked for lines only when a project is open.
    state.enabled = Open() && doc_.HasLinesForExport();
    return true;
}

bool CDxfCommands::Runs(int id) {
    return id == kDxfExport;
}

void CDxfCommands::OnCadDxf() {
    CVADRO_ProjectApp& app = App();
    Project& project = doc_.ProjectPtr();
    // Project coordinates hold unless the project has a global coordinate system with a defined
    // transform; only then is the user offered a choice, and cancelling it ends the export.
    int system = CDXFReportDlg::kProjectCoordinates;
    const auto global = project.GetGlobalCoordinateSystem(1);
    if (global && global->TransformDefined()) {
        const std::optional<int> chosen = CDXFReportDlg::Ask(system, app.MainFrame());
        if (!chosen) return;
        system = *chosen;
    }

    // The last component of the project's name with its extension replaced: "North" and
    // "North.qrb" both propose "North.dxf".
    const QString proposed =
        QString::fromStdString(fs::path(project.Name()).filename().replace_extension(".dxf").string());
    const QString chosenPath = AskSaveFileName(
        app.MainFrame(), QString(), app.Services().dialogFolders.StartFolder(), QStringLiteral("DXF (*.dxf)"),
        QStringLiteral("dxf"), proposed, QStringLiteral("Save As"));
    app.Services().dialogFolders.Remember(chosenPath);
    if (chosenPath.isEmpty()) return;
    const fs::path path = chosenPath.toStdString();

    CVADRO_ProjectDoc::SDxfOutcome outcome;
    {
        const Ui::CWaitCursor wait;
        // The dialog's plain number is cast to the document's enum, so the constants of
        // CDXFReportDlg and the values of EDxfCoordinates must stay numerically equal.
        outcome = doc_.ExportDxf(path, static_cast<CVADRO_ProjectDoc::EDxfCoordinates>(system));
    }
    // A non-empty text is the mark of failure; the method then ends without opening a folder.
    if (!outcome.failure.empty()) {
        AppMessageBox(app, QString::fromStdString("The DXF export failed.\n" + outcome.failure),
                      QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Unconverted points do not fail the export: the user is warned and the folder is still opened
    // afterwards.
    if (outcome.unconverted > 0)
        AppMessageBox(app,
                      QStringLiteral("%1 point(s) could not be converted to latitude and longitude; they "
                                     "were written in UTM metres.")
                          .arg(outcome.unconverted),
                      QMessageBox::Ok, QMessageBox::Warning);
    // Opens the folder that holds the drawing, not the drawing itself.
    doc_.LaunchManager().LaunchAssociatedApp(path.parent_path().string());
}

bool CKmzCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (Open()) OnGoogleEarthKmz();
    return true;
}

bool CKmzCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<Project> project = doc_.GetProject();
    // The project pointer is tested first, since it is null when no project is open.
    state.enabled = project && project->HasGps();
    return true;
}

bool CKmzCommands::Runs(int id) {
    return id == kKmzExport;
}

void CKmzCommands::OnGoogleEarthKmz() {
    // The dialog stores a new style when confirmed; the export runs either way, with the stored one.
    CKmzStyleDlg style(doc_.GetProject());
    RunModal(style);
    ExportKmz();
}

// Returns true when the archive was written with content, even if no viewer exists or the viewer
// did not start. A cancelled dialog, a failed write and an export with nothing in it all return
// false. It uses the project without testing for one, so the caller must make sure that one is
// open, as OnCommand does.
bool CKmzCommands::ExportKmz() {
    CVADRO_ProjectApp& app = App();
    Project& project = doc_.ProjectPtr();
    // The project's name in the start folder: the project's own folder may be the documents folder
    // named for a project never saved, which need not exist.
    CDialogFolders& folders = app.Services().dialogFolders;
    // Only the stem of the project's path is used: a project "Jobs/North.qrb" offers "North.kmz"
    // in the start folder.
    const fs::path offered =
        folders.InStartFolder(QString::fromStdString(project.ProjectPath().stem().string() + ".kmz"))
            .toStdString();
    const std::optional<fs::path> archive = ChooseKmzFile(app.MainFrame(), folders, offered);
    if (!archive) return false;

    CVADRO_ProjectDoc::SKmzOutcome outcome;
    {
        const Ui::CWaitCursor wait;
        outcome = doc_.WriteKmz(*archive);
    }
    if (!outcome.failure.empty()) {
        AppMessageBox(
            app,
            QStringLiteral("The KMZ file was not written.\n%1").arg(QString::fromStdString(outcome.failure)),
            QMessageBox::Ok, QMessageBox::Warning);
        return false;
    }
    // A project that exported nothing still gets its (empty) file, which is not opened.
    if (!outcome.exported) return false;
    // Asked before launching, so that a machine without a viewer gets the hint instead of a launch
    // error. The result is still true because the archive exists.
    if (ILaunchManager::AssociatedApp(archive->string()).empty()) {
        AppMessageBox(app, QString::fromLatin1(kNoViewer), QMessageBox::Ok, QMessageBox::Information);
        return true;
    }
    try {
        doc_.LaunchManager().LaunchAssociatedApp(archive->string());
    } catch (const CError& error) {
        // The file is written; only its viewer could not be started.
        if (const auto messenger = app.Messenger()) messenger->ErrorMessage(error.what());
    }
    return true;
}

}  // namespace Orlo::ProjectManager
