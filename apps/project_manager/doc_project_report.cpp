// The project's CSV report (the project library writes the files; here the folder, the questions and the
// options are chosen and the result opened), the GPR summary report over the project's images, and the
// UTM zone the lines' GPS gives.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/project_manager/app_services.h"
#include "apps/project_manager/commands.h"
#include "apps/project_manager/dialog_folders.h"
#include "apps/project_manager/dialogs/project_report_options_dlg.h"
#include "apps/project_manager/doc_progress_p.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/summary_report_opener.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/interp/report.h"
#include "database/records/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/gpr_line.h"
#include "dialogs/folder_dialog.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/wait_cursor.h"
#include "processing/analysis/slicer.h"
#include "project/gpr_line_data.h"
#include "project/project.h"
#include "utils/core/measure.h"
#include "utils/core/orlo_error.h"
#include "utils/files/i_launch_manager.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

/// The report options for `project` with the interval along polylines in metres.
DB::SReportData ReportOptions(Project& project, double interval_m) {
    // When the project has no valid UTM zone, utm_zone keeps the value a new SReportData gives it.
    DB::SReportData options;
    options.spacing = interval_m;
    if (project.UTMZoneValid()) {
        // The pair is dereferenced without a test of its own, so the UTMZoneValid() check has to
        // come first. Number and letter are written together: zone 17 with letter T becomes "17T".
        // snprintf is given the size of the field, so it cannot write past its end.
        const auto zone = project.UTMZone();
        std::snprintf(options.utm_zone, sizeof options.utm_zone, "%d%c", zone->first, zone->second);
    }
    options.units = project.DisplayUnits();
    options.coordinate_system = DB::CProjectCoordinateSystem().Name();
    return options;
}

}  // namespace

// Checks and questions run from the cheapest on, and each refusal returns before anything is
// written: observations, target folder, existing CSV files, then the interval. Only after all of
// them have passed does the project library start to write.
void CVADRO_ProjectDoc::WriteProjectReport() {
    Project& project = ProjectPtr();
    if (!project.DB() || !project.DB()->HasObservation()) {
        app_.AppMessageBox(QStringLiteral("No observation found in current project."), QMessageBox::Ok);
        return;
    }
    std::string folder;
    const std::string start = DialogStartFolder().toStdString();
    if (!CFolderDialog::GetFolder(QStringLiteral("Select target folder for the report"), folder, 0,
                                  start.c_str(), app_.MainFrame()))
        return;
    // Remembered before the folder is checked, so the next dialog can start here even if this
    // report goes no further.
    RememberDialogFolder(QString::fromStdString(folder));
    std::error_code ec;
    // With the error_code overload a path that cannot be examined gives false instead of an
    // exception, so it gets the same message as a folder that does not exist.
    if (!fs::is_directory(folder, ec)) {
        app_.AppMessageBox(QStringLiteral("That folder does not exist, please select another folder"),
                           QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // One question however many report files the folder holds.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!DB::CFile::IsType(it->path(), "csv")) continue;
        // Anything but Yes ends the command, so a box closed without a choice leaves the folder's
        // files alone.
        if (app_.AppMessageBox(
                QStringLiteral("Report files exist in the target folder - report here anyway?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, {},
                QMessageBox::No) != QMessageBox::Yes)
            return;
        break;
    }

    // The interval is kept in metres and shown in the display unit.
    const Enum<UNIT_TYPE> unit = project.DisplayUnits();
    // With feet as the display unit, a stored 3.048 m is offered as 10 ft, and an answer of 20 ft
    // is stored as 6.096 m.
    const Enum<UNIT_TYPE> metres{UNIT_TYPE::METER};
    const std::optional<double> interval =
        CProjectReportOptionsDlg::Ask(Convert(app_.ReportInterval_m(), metres, unit),
                                      QString::fromStdString(CMeasure::UnitToString(unit)), app_.MainFrame());
    // No answer leaves the stored interval as it was.
    if (!interval) return;
    // Stored before the report runs, so the choice is kept even when the report fails or produces
    // nothing.
    app_.ReportInterval_m(Convert(*interval, unit, metres));
    const DB::SReportData options = ReportOptions(project, app_.ReportInterval_m());

    const Ui::CWaitCursor wait;
    // A named string declared before the progress object, because that object is given only a
    // pointer to the characters; the text has to outlive it.
    const std::string title = "Creating report in folder \"" + folder + "\".";
    CProgress progress(app_.Messenger(), title.c_str());
    const std::shared_ptr<WinMessenger> messenger = app_.Messenger();
    try {
        // Three ways out: true opens the folder, false means that nothing was produced, and an
        // exception carries its own message. Each stops the progress before it shows anything
        // else.
        if (project.Report(folder, options, DB::CSV)) {
            progress.Stop();
            LaunchManager().LaunchAssociatedApp(folder);
        } else {
            progress.Stop();
            if (messenger) messenger->InfoMessage("No report produced");
        }
    } catch (const std::exception& error) {
        // Whatever the report wrote before it failed stays in the folder.
        progress.Stop();
        if (messenger) messenger->ErrorMessage(error.what());
    }
}

void CVADRO_ProjectDoc::OnGprSummaryReport() {
    Project& project = ProjectPtr();
    std::vector<std::string> images;
    project.AttachmentQuery(images);
    if (images.empty()) {
        app_.AppMessageBox(QStringLiteral("There is no image file attached to the project!"), QMessageBox::Ok,
                           QMessageBox::Warning, QStringLiteral("Warning"));
        return;
    }
    // An empty opener ends the command without a message. It is tested after the images, so the
    // warning about missing images appears either way.
    const SummaryReportOpener& opener = app_.Services().summaryReport;
    if (!opener) return;
    QStringList names;
    for (const std::string& image : images) names << QString::fromStdString(image);
    // The opener answers with the text of what went wrong, empty on success. It gets the project
    // name without folder and extension, as stem() cuts it.
    const QString problem = opener(QString::fromStdString(project.WorkDir().string()), names,
                                   QString::fromStdString(project.ProjectName().stem().string()),
                                   QString::fromStdString(project.GetSurveyDate()), app_.MainFrame());
    // The window did not open; the program and the project carry on.
    if (!problem.isEmpty())
        if (const std::shared_ptr<WinMessenger> messenger = app_.Messenger())
            messenger->ErrorMessage(problem.toStdString());
}

// Takes the zone from the first line that gives one and stops there; later lines are not compared
// with it. Null means that no project is open or that no line gave a zone.
std::shared_ptr<std::pair<int, char>> CVADRO_ProjectDoc::FindUtmZoneFromGps() const {
    if (!project_) return nullptr;
    const fs::path work = project_->WorkDir();
    // Filled before the loop, which walks the project's collections through its iterators.
    project_->FillCollectionCache();
    for (auto it = project_->collection_begin(); it != project_->collection_end(); ++it) {
        const std::shared_ptr<DB::CDBCollection>& collection = it->second;
        // Passing over a collection without GPS saves reading the data of its lines.
        if (!collection->HasGps()) continue;
        for (auto line = collection->line_cbegin(); line != collection->line_cend(); ++line) {
            const std::optional<fs::path> header = LineHeaderPath(*line->second);
            if (!header) continue;
            // Set anew for each line, so a failed attempt leaves nothing behind for the next one.
            int zone = 0;
            char letter = 0;
            try {
                // MakeGprLine gets the header relative to the work folder: with a work folder /w,
                // /w/a/b becomes a/b. The relative path is worked out from the text alone, without
                // touching the disk.
                const auto data = GprLineData::MakeGprLine(project_, header->lexically_relative(work));
                if (data && Slicer::UTMZone(*data, zone, letter))
                    return std::make_shared<std::pair<int, char>>(zone, letter);
            } catch (const CError&) {
                // A line that cannot be read gives no zone; the next one may.
            }
        }
    }
    return nullptr;
}

}  // namespace Orlo::ProjectManager
