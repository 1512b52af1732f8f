// The project's CSV report (the project library writes the files; the folder, the questions and the
// options are the controller's, commands/report_commands.cpp) and the UTM zone the lines' GPS gives.

#include <QString>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/interp_database.h"
#include "database/interp/report.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "processing/analysis/slicer.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {

namespace {

namespace fs = std::filesystem;

/// The report options for `project` with the interval along polylines in metres.
DB::SReportData ReportOptions(Project& project, double interval_m) {
    DB::SReportData options;
    options.spacing = interval_m;
    if (project.UTMZoneValid()) {
        const auto zone = project.UTMZone();
        std::snprintf(options.utm_zone, sizeof options.utm_zone, "%d%c", zone->first, zone->second);
    }
    options.units = project.DisplayUnits();
    options.coordinate_system = DB::CProjectCoordinateSystem().Name();
    return options;
}

}  // namespace

CDocReports::SProjectReportResult CDocReports::WriteProjectReport(const std::string& folder,
                                                                  double interval_m) {
    SProjectReportResult result;
    Project& project = doc_.ProjectPtr();
    const DB::SReportData options = ReportOptions(project, interval_m);
    const std::string title = "Creating report in folder \"" + folder + "\".";
    CProgress progress(doc_.Host(), title.c_str());
    try {
        result.written = project.Report(folder, options, DB::CSV);
    } catch (const std::exception& error) {
        // Whatever the report wrote before it failed stays in the folder.
        result.error = error.what();
    }
    progress.Stop();
    return result;
}

std::shared_ptr<std::pair<int, char>> CDocReports::FindUtmZoneFromGps() const {
    const std::shared_ptr<Project> project = doc_.GetProject();
    if (!project) return nullptr;
    const fs::path work = project->WorkDir();
    project->FillCollectionCache();
    for (auto it = project->collection_begin(); it != project->collection_end(); ++it) {
        const std::shared_ptr<DB::CDBCollection>& collection = it->second;
        if (!collection->HasGps()) continue;
        for (auto line = collection->line_cbegin(); line != collection->line_cend(); ++line) {
            const std::optional<fs::path> header = doc_.LineHeaderPath(*line->second);
            if (!header) continue;
            int zone = 0;
            char letter = 0;
            try {
                const auto data = GprLineData::MakeGprLine(project, header->lexically_relative(work));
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
