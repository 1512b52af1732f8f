// The report commands: the bridge-deck and pavement reports, the project CSV report and the summary.
// Their dialogs, questions and messages are here; the checks and the report files are the document's
// (doc_reports.cpp, doc_project_report.cpp).

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/summary_report_opener.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/commands/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/commands/report_point_commands.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"
#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"
#include "apps/project_manager/dialogs/reports/project_report_options_dlg.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "dialogs/dialogs/folder_dialog.h"
#include "dialogs/modal_run.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/measure.h"
#include "utils/files/i_launch_manager.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

/// The bridge-deck dialog's questions, answered by the document.
class CBridgeDeckDocument : public IBridgeDeckReportDocument {
public:
    // Keeps a reference to the document, which must outlive this object.
    explicit CBridgeDeckDocument(CVADRO_ProjectDoc& document) : document_(document) {}

    QStringList CollectObservationNames() override {
        std::vector<std::string> names;
        document_.CollectObservationNames(names, true, false);
        QStringList list;
        for (const std::string& name : names) list << QString::fromStdString(name);
        return list;
    }
    double SelectedLinesVelocityText(QString& label) override {
        return document_.SelectedLinesVelocityText(label);
    }
    void WriteInterpretationReport(const QString& interpretation, int amplitudeType,
                                   double velocity) override {
        // The qualified name is needed: inside the class the plain name finds this member, which
        // hides the namespace's function.
        ProjectManager::WriteInterpretationReport(document_, interpretation.toStdString().c_str(),
                                                  amplitudeType, velocity);
    }
    bool GenerateBridgeDeckData(double& scale, const QString& interpretation, BridgeDeckReportData& record,
                                double& length, int& lags, int amplitudeType, double velocity) override {
        // Held in a local so that the pointer from c_str() stays valid for the whole call.
        const std::string name = interpretation.toStdString();
        // The wait cursor lives until the function returns, so it covers the whole calculation.
        const Ui::CWaitCursor wait;
        return document_.GenerateBridgeDeckData(&scale, name.c_str(), &record, &length, &lags, amplitudeType,
                                                velocity);
    }
    int DisplayUnits() override { return static_cast<int32_t>(document_.ProjectPtr().DisplayUnits()); }
    std::optional<double> NorthRotation() override {
        // The document hands out a pointer that is null when no rotation is set; the dialog gets
        // an empty optional, which it can tell apart from a rotation of 0.
        const std::shared_ptr<double> north = document_.ProjectPtr().GetNorthRotation_rad();
        return north ? std::optional<double>(*north) : std::nullopt;
    }

private:
    CVADRO_ProjectDoc& document_;
};

/// The messenger's error box, when there is a messenger.
void ShowError(const CVADRO_ProjectApp& app, const std::string& text) {
    // Without a messenger the text is dropped and the caller carries on.
    if (const std::shared_ptr<WinMessenger> messenger = app.Messenger()) messenger->ErrorMessage(text);
}

}  // namespace

void CReportCommands::OnBridgeDeckReport() {
    // The document checks whether the report can be made and answers with the reason it cannot; an
    // empty text lets the dialog open.
    const std::string problem = doc_.BridgeDeckReportProblem();
    if (!problem.empty()) {
        ShowError(App(), problem);
        return;
    }
    // Made before the dialog, which works through it, and so destroyed after it.
    CBridgeDeckDocument document(doc_);
    CBridgeDeckReportDlg dialog(document, App().MainFrame(), App().Services().bridgeDeckPreview);
    RunModal(dialog);
}

void CReportCommands::OnPavementReport() {
    const std::string problem = doc_.PavementReportProblem();
    if (!problem.empty()) {
        ShowError(App(), problem);
        return;
    }
    // The source belongs to this block and outlives the dialog that reads from it. When the
    // document gives none, no dialog opens.
    if (const std::unique_ptr<IPavementStructureSource> source = doc_.MakePavementSource()) {
        SAppServices& services = App().Services();
        CPavementStructureReportDlg dialog(*source, App().MainFrame(), services.pavementPreview,
                                           services.csvFolder, &services.pavementReport);
        RunModal(dialog);
    }
}

// Settles everything that can stop the report before any writing: an observation must exist, then
// come the folder, the question about files already there, and the interval. Backing out at any of
// these steps writes nothing.
void CProjectReportCommands::WriteProjectReport() {
    CVADRO_ProjectApp& app = App();
    Project& project = doc_.ProjectPtr();
    // A project without a database is treated like one without observations, and the test for it
    // comes first so that HasObservation() is not called on null.
    if (!project.DB() || !project.DB()->HasObservation()) {
        AppMessageBox(app, QStringLiteral("No observation found in current project."), QMessageBox::Ok);
        return;
    }
    std::string folder;
    const std::string start = app.Services().dialogFolders.StartFolder().toStdString();
    if (!CFolderDialog::GetFolder(QStringLiteral("Select target folder for the report"), folder, 0,
                                  start.c_str(), app.MainFrame(), &app.Services().pickerFolders))
        return;
    // Remembered before the folder is checked, so the next folder dialog can start there even if
    // this report goes no further.
    app.Services().dialogFolders.Remember(QString::fromStdString(folder));
    std::error_code ec;
    // With an error code the test does not throw: a path that cannot be examined counts as no
    // directory and gets the message.
    if (!fs::is_directory(folder, ec)) {
        AppMessageBox(app, QStringLiteral("That folder does not exist, please select another folder"),
                      QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // One question however many report files the folder holds.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Other files are passed over, so a folder without CSV files raises no question.
        if (!DB::CFile::IsType(it->path(), "csv")) continue;
        if (AppMessageBox(app,
                          QStringLiteral("Report files exist in the target folder - report here anyway?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, {},
                          QMessageBox::No) != QMessageBox::Yes)
            return;
        break;
    }

    // The interval is kept in metres and shown in the display unit.
    const Enum<UNIT_TYPE> unit = project.DisplayUnits();
    const Enum<UNIT_TYPE> metres{UNIT_TYPE::METER};
    // With feet displayed, a stored interval of 0.3048 m is offered as 1, and an answer of 2 is
    // stored as 0.6096 m.
    const std::optional<double> interval =
        CProjectReportOptionsDlg::Ask(Convert(app.ReportInterval_m(), metres, unit),
                                      QString::fromStdString(CMeasure::UnitToString(unit)), app.MainFrame());
    // An empty answer means the dialog was cancelled; the stored interval then stays as it was.
    if (!interval) return;
    // Stored before the report is written, so the choice is kept for next time even if the writing
    // fails. The call below reads this same value, in metres.
    app.ReportInterval_m(Convert(*interval, unit, metres));

    CVADRO_ProjectDoc::SProjectReportResult result;
    {
        // The inner block ends the wait cursor before the result is shown, so it does not hang
        // over a message box or the opened folder.
        const Ui::CWaitCursor wait;
        result = doc_.WriteProjectReport(folder, app.ReportInterval_m());
    }
    // Three outcomes: a written report opens its folder, a failure with a text shows that text,
    // and a failure without one is told as "No report produced".
    if (result.written)
        doc_.LaunchManager().LaunchAssociatedApp(folder);
    else if (!result.error.empty())
        ShowError(app, result.error);
    else if (const std::shared_ptr<WinMessenger> messenger = app.Messenger())
        messenger->InfoMessage("No report produced");
}

namespace {
// The report is built from pictures attached to the project: the message says where they come from.
constexpr const char* kNoImageAttached =
    "There is no image file attached to the project!\n\n"
    "To attach a picture (PNG, JPEG, BMP, GIF or TIFF), choose Attach File... on the Edit menu, or on the "
    "context menu of the project, a lineset, a grid or a line in the Project Explorer.";
}  // namespace

// Gathers the project's attached images and hands them to the application's opener, which puts up
// the report window. Without images the user is told how to attach one, and nothing opens.
void CProjectReportCommands::OnGprSummaryReport() {
    CVADRO_ProjectApp& app = App();
    Project& project = doc_.ProjectPtr();
    std::vector<std::string> images;
    project.AttachmentQuery(images);
    if (images.empty()) {
        AppMessageBox(app, QString::fromUtf8(kNoImageAttached), QMessageBox::Ok, QMessageBox::Warning,
                      QStringLiteral("Warning"));
        return;
    }
    const SummaryReportOpener& opener = app.Services().summaryReport;
    // The opener is a service the application may leave unset; the command then ends quietly.
    if (!opener) return;
    QStringList names;
    for (const std::string& image : images) names << QString::fromStdString(image);
    // The opener returns an empty text on success and the reason otherwise. The project name goes
    // without its folder and extension: "Site.abc" is passed as "Site".
    const QString problem = opener(QString::fromStdString(project.WorkDir().string()), names,
                                   QString::fromStdString(project.ProjectName().stem().string()),
                                   QString::fromStdString(project.GetSurveyDate()), app.MainFrame());
    // The window did not open; the program and the project carry on.
    if (!problem.isEmpty()) ShowError(app, problem.toStdString());
}

bool CReportCommands::OnCommand(int id) {
    switch (id) {
        case kBridgeDeckReport:
            OnBridgeDeckReport();
            return true;
        case kPavementReport:
            OnPavementReport();
            return true;
        default:
            return false;
    }
}

bool CReportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    // Both reports stay enabled whatever the document holds; what stands in the way is explained
    // by a message when the command is run.
    state.enabled = true;
    return true;
}

bool CReportCommands::Runs(int id) {
    return id == kBridgeDeckReport || id == kPavementReport;
}

bool CProjectReportCommands::Runs(int id) {
    return id == kProjectReportCsv || id == kGprSummaryReport;
}

bool CProjectReportCommands::OnCommand(int id) {
    switch (id) {
        case kProjectReportCsv:
            // The id is taken even when no document is open, so true here does not mean that a
            // report was written.
            if (Open()) WriteProjectReport();
            return true;
        case kGprSummaryReport:
            if (Open()) OnGprSummaryReport();
            return true;
        default:
            return false;
    }
}

bool CProjectReportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    // The CSV report's enable rule is the application's (a document is open).
    if (id != kGprSummaryReport) return false;
    // Open() guards the second test, so the document is asked about its active child only when it
    // is open.
    state.enabled = Open() && doc_.ActiveChildShown();
    return true;
}

}  // namespace Orlo::ProjectManager
