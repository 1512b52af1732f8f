// The report dialogs (bridge deck, pavement), the report folder picker, the project report's options and
// the summary report window.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>

#include "apps/project_manager/app/app_services.h"
#include "apps/project_manager/app/summary_report_opener.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/dialogs/reports/bridge_deck_report_dlg.h"
#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"
#include "apps/project_manager/dialogs/reports/project_report_options_dlg.h"
#include "apps/project_manager/document/commands/report_point_commands.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/controllers/controllers.h"
#include "apps/project_manager/frame/main_frame.h"
#include "dialogs/dialogs/folder_dialog.h"
#include "dialogs/modal_run.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

namespace {

/// The bridge-deck dialog's questions about the lines its command handed over, answered by the document.
class CBridgeDeckDocument : public IBridgeDeckReportDocument {
public:
    // Keeps references to the document and to the caller's line list without copying either, so
    // both must stay alive and in place while the dialog runs.
    CBridgeDeckDocument(CVADRO_ProjectDoc& document, const LineRecords& lines)
        : document_(document), lines_(lines) {}

    QStringList CollectObservationNames() override {
        std::vector<std::string> names;
        document_.Reports().CollectObservationNames(names, true, false);
        QStringList list;
        for (const std::string& name : names) list << QString::fromStdString(name);
        return list;
    }
    // Gives two results: the velocity is returned, and the text that goes with it is written into
    // label.
    double SelectedLinesVelocityText(QString& label) override {
        return document_.Reports().LinesVelocityText(lines_, label);
    }
    void WriteInterpretationReport(const QString& interpretation, int amplitudeType,
                                   double velocity) override {
        // The namespace must be spelled out: this member has the same name as the free function
        // and would hide it, so an unqualified call would find the member instead.
        ProjectManager::WriteInterpretationReport(document_, lines_, interpretation.toStdString().c_str(),
                                                  amplitudeType, velocity);
    }
    bool GenerateBridgeDeckData(double& scale, const QString& interpretation, BridgeDeckReportData& record,
                                double& length, int& lags, int amplitudeType, double velocity) override {
        // Named so that the pointer from c_str() stays valid for the whole call below.
        const std::string name = interpretation.toStdString();
        // Lives to the end of the scope, so the wait cursor stays up while the return expression
        // computes the data and is released on every way out, exceptions included.
        const Ui::CWaitCursor wait;
        return document_.Reports().GenerateBridgeDeckData(lines_, &scale, name.c_str(), &record, &length,
                                                          &lags, amplitudeType, velocity);
    }
    int DisplayUnits() override { return static_cast<int32_t>(document_.ProjectPtr().DisplayUnits()); }
    // Tests the pointer and not the number, so a north rotation of 0.0 radians is returned as a
    // value and only a missing one gives nullopt.
    std::optional<double> NorthRotation() override {
        const std::shared_ptr<double> north = document_.ProjectPtr().GetNorthRotation_rad();
        return north ? std::optional<double>(*north) : std::nullopt;
    }

private:
    CVADRO_ProjectDoc& document_;
    const LineRecords& lines_;
};

// Runs the report dialogs with settings kept in the application's services, which outlast each
// dialog.
class CReportController final : public IReportController {
public:
    explicit CReportController(CVADRO_ProjectApp& app) : app_(app) {}

    void ShowBridgeDeckReport(CVADRO_ProjectDoc& document, const LineRecords& lines) override {
        // Must be declared before the dialog, which asks its questions through this object until
        // it is destroyed.
        CBridgeDeckDocument questions(document, lines);
        CBridgeDeckReportDlg dialog(questions, app_.MainFrame(), app_.Services().bridgeDeckPreview);
        RunModal(dialog);
    }

    // Takes the lines by value so that they can be moved into the pavement source, which then does
    // not depend on the caller's list.
    void ShowPavementReport(CVADRO_ProjectDoc& document, LineRecords lines) override {
        // Without a source no dialog opens, and nothing is reported from here. The source is owned
        // by this if statement and so outlives the dialog that refers to it.
        if (const std::unique_ptr<IPavementStructureSource> source =
                document.Reports().MakePavementSource(std::move(lines))) {
            SAppServices& services = app_.Services();
            // The report settings go in by address, so the dialog works on the application's own
            // object and not on a copy that would vanish with it.
            CPavementStructureReportDlg dialog(*source, app_.MainFrame(), services.pavementPreview,
                                               services.csvFolder, &services.pavementReport);
            RunModal(dialog);
        }
    }

    // With remembered false the shared start folder is neither offered nor updated: the picker
    // gets a null start and Remember is skipped. Both halves must follow the same flag, or a
    // one-off choice would move the folder that other dialogs start from.
    std::optional<std::string> ChooseReportFolder(bool remembered) override {
        std::string folder;
        const std::string start = app_.Services().dialogFolders.StartFolder().toStdString();
        if (!CFolderDialog::GetFolder(QStringLiteral("Select target folder for the report"), folder, 0,
                                      remembered ? start.c_str() : nullptr, app_.MainFrame(),
                                      &app_.Services().pickerFolders))
            return std::nullopt;
        if (remembered) app_.Services().dialogFolders.Remember(QString::fromStdString(folder));
        return folder;
    }

    std::optional<double> AskReportInterval(double interval, const std::string& unitName) override {
        return CProjectReportOptionsDlg::Ask(interval, QString::fromStdString(unitName), app_.MainFrame());
    }

    std::optional<std::string> OpenSummaryReport(const Project& project,
                                                 const std::vector<std::string>& images) override {
        // The opener is a callable that may be unset. In that case nullopt tells the caller that
        // no window could be opened, whereas an opener that ran gives its text, even if that is
        // empty.
        const SummaryReportOpener& opener = app_.Services().summaryReport;
        if (!opener) return std::nullopt;
        QStringList names;
        for (const std::string& image : images) names << QString::fromStdString(image);
        // The report is titled with the project's file name without folder and extension, so
        // work/site12.prj is passed as site12.
        return opener(QString::fromStdString(project.WorkDir().string()), names,
                      QString::fromStdString(project.ProjectName().stem().string()),
                      QString::fromStdString(project.GetSurveyDate()), app_.MainFrame())
            .toStdString();
    }

private:
    CVADRO_ProjectApp& app_;
};

}  // namespace

// The only way to get this controller from outside, since its class is local to this source;
// callers see just the interface.
std::unique_ptr<IReportController> MakeReportController(CVADRO_ProjectApp& app) {
    return std::make_unique<CReportController>(app);
}

}  // namespace Orlo::ProjectManager
