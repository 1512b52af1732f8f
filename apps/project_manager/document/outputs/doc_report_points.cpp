// The observation points of one interpretation for the bridge-deck report: each selected line carrying the
// interpretation is processed by a fixed recipe into a "_p" copy beside it, which the line's record reads
// the points from (and then deletes). Also the CSV file of those points (its cells written by the core's
// bridge-deck code) in a folder the report commands asked for, and the velocity text of the report
// dialog.
//
// Collection folders and line file names come from the project database, which may be a received
// project's: they are joined below the work folder through the checked join, and a line whose names lead
// elsewhere gives no points. The CSV file is named after an interpretation of that database: the name is
// sanitised and joined below the chosen folder the same way.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>

#include "apps/project_manager/core/bridge_deck.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/outputs/doc_reports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/report.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "recipe/i_recipe.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/extent.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

/// The report recipe's chain, each process the child of the one before.
constexpr const char* kChain[] = {"Dewow", "Background Average Subtraction", "Migration", "Envelope"};
constexpr int kMigration = 2;

/// The velocity as the migration's parameter text: the shortest text that reads back as the same double,
/// with a decimal point whatever the user's locale (the recipe refuses a decimal comma).
std::string VelocityText(double velocity) {
    return NumberText::Shortest(velocity);
}

/// "<stem>_p<extension>" of a line's file name.
std::string ProcessedName(const fs::path& lineFile) {
    return (lineFile.parent_path() / (lineFile.stem().string() + "_p" + lineFile.extension().string()))
        .string();
}

/// The line's collection folder below the work folder, when it stays there.
std::optional<fs::path> LineFolder(const Project& project, const fs::path& work, const DB::CDBGprLine& line) {
    const auto collection = project.Collection(line.CollectionID());
    return collection ? CheckedJoin(work, collection->Folder().string()) : std::nullopt;
}

/// The processed header and its trace file, when they are there.
void RemoveProcessedCopy(const std::optional<fs::path>& header) {
    if (!header) return;
    std::error_code ec;
    fs::remove(*header, ec);
    fs::remove(fs::path(*header).replace_extension(".dt1"), ec);
    fs::remove(fs::path(*header).replace_extension(".DT1"), ec);
}

}  // namespace

std::shared_ptr<DB::CInterpretation> CDocReports::FindInterpretation(const char* name) const {
    if (!name) return nullptr;
    DB::CInterpDatabase& db = *doc_.ProjectPtr().DB();
    const auto stmt = DB::CInterpretation::FindByParentId(db, 0);
    for (bool row = db.Status() == DB::DB_ROW; row; row = db.Step(stmt) == DB::DB_ROW) {
        auto record = std::make_shared<DB::CInterpretation>(db, stmt);
        const char* recordName = record->Get().name.get();
        if (record->UserEdit() && recordName && std::string_view(recordName) == name) return record;
    }
    return nullptr;
}

bool CDocReports::CollectBridgeDeckPoints(const LineRecords& lines, double* minDepth, double* maxDepth,
                                          ReportPointList& points, double* avgDepth, double* minSpacing,
                                          double* maxSpacing, double* avgSpacing, int amplitudeType,
                                          const std::shared_ptr<DB::CInterpretation>& interpretation,
                                          double velocity) {
    Project& project = doc_.ProjectPtr();
    CProgress progress(doc_.Host(), "Reporting...");

    const auto catalogue = Corvel4::MakeRecipe();
    Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    const auto recipe = Corvel4::MakeRecipe();
    const bool perLine = ApproximatelyEqual(velocity, 0.0);
    long long parent = 0, migrationId = 0;
    for (int i = 0; i < 4; ++i) {
        const auto descriptor = catalogue->GetProcess(kChain[i]);
        if (!descriptor) {
            progress.Fail(CError(-1600, std::string("No process ") + kChain[i], 5, "VADRO_ProjectDoc"));
            return false;
        }
        if (i == kMigration && !perLine) descriptor->SetParameterValue("Velocity", VelocityText(velocity));
        parent = recipe->AddProcess(descriptor, parent);
        if (i == kMigration) migrationId = parent;
    }

    *minDepth = *minSpacing = std::numeric_limits<double>::max();
    *maxDepth = *maxSpacing = std::numeric_limits<double>::min();
    double sumDepth = 0, sumSpacing = 0;
    int count = 0, linesWithInterpretation = 0;
    bool result = true;
    const fs::path work = project.WorkDir();
    std::optional<fs::path> processedHeader;
    try {
        std::size_t position = 0;
        for (const auto& line : lines) {
            ++position;
            if (!interpretation || !line || !line->HasInterp(interpretation->Id())) continue;
            ++linesWithInterpretation;
            progress.SetProgress(position, lines.size());
            const fs::path lineFile = line->FileName();
            const auto header = doc_.LineHeaderPath(*line);
            const std::string processed = ProcessedName(lineFile);
            const auto folder = LineFolder(project, work, *line);
            processedHeader = folder && header ? CheckedJoin(*folder, processed) : std::nullopt;
            if (header && processedHeader) {
                const fs::path relative = header->lexically_relative(work);
                const auto source = GprLineData::MakeGprLine(project.shared_from_this(), relative);
                auto destination = GprLineData::MakeGprLine(project.shared_from_this());
                const CExtent extent(source->Extent());
                progress.SetLine(2, lineFile.string());
                if (perLine)
                    recipe->SetParameterValue(migrationId, "Velocity",
                                              VelocityText(project.GetVelocity(relative.string())));
                const int ran = recipe->Run(project.shared_from_this(), *source, destination, extent,
                                            MessengerOf(doc_.Host()), nullptr, 0);
                if (ran != 0 && ran != -1) {
                    if (const auto from = source->LegacyGprParam(), to = destination->LegacyGprParam();
                        from && to)
                        for (auto it = from->ReverseKeyValuesBegin(); it != from->ReverseKeyValuesEnd(); ++it)
                            if (it->first.find("Processing") != std::string::npos)
                                to->AddComment(it->first + " = " + it->second);
                    if (destination->Save(processedHeader->string(), nullptr) == 0) {
                        double maxAmplitude = std::numeric_limits<double>::min();
                        count += line->GetBridgeDeckData(points, interpretation, processed, project,
                                                         *minDepth, *maxDepth, sumDepth, *minSpacing,
                                                         *maxSpacing, sumSpacing, maxAmplitude, velocity);
                    }
                }
            }
            // The copy is gone once read; one left by a failed step is not kept either.
            RemoveProcessedCopy(processedHeader);
            processedHeader.reset();
            if (progress.Cancelled()) {
                result = false;
                break;
            }
        }
    } catch (const CError& error) {
        // The points gathered so far are not a report of the selection.
        RemoveProcessedCopy(processedHeader);
        progress.Fail(error);
        return false;
    }

    if (amplitudeType == 1 && !points.empty()) BridgeDeck::ConvertToRelativeAttenuation(points);
    if (count == 0) {
        result = false;
    } else {
        *avgDepth = sumDepth / count;
        const int gaps = count - linesWithInterpretation;
        *avgSpacing = gaps == 0 ? sumSpacing : sumSpacing / gaps;
    }
    return result;
}

std::string CDocReports::InterpretationReportFileName(const char* name) {
    std::string fileName = name ? name : "";
    // The name comes from the project database: it must stay one file name in the chosen folder.
    if (!cfile::SanitizeName(fileName, false) || fileName.empty()) fileName = "Interpretation";
    return fileName + ".csv";
}

CDocReports::SInterpretationReport CDocReports::WriteInterpretationReport(const LineRecords& lines,
                                                                          const char* name, int amplitudeType,
                                                                          double velocity,
                                                                          const fs::path& folder) {
    SInterpretationReport report;
    const std::string fileName = InterpretationReportFileName(name);
    ReportPointList points;
    double minDepth = 0, maxDepth = 0, avgDepth = 0, minSpacing = 0, maxSpacing = 0, avgSpacing = 0;
    if (!CollectBridgeDeckPoints(lines, &minDepth, &maxDepth, points, &avgDepth, &minSpacing, &maxSpacing,
                                 &avgSpacing, amplitudeType, FindInterpretation(name), velocity))
        return report;

    const auto path = CheckedJoin(folder, fileName);
    report.file = path ? *path : folder / fileName;
    std::ofstream out;
    if (path) out.open(*path, std::ios::out | std::ios::trunc);
    if (!out) return report;
    WriteInterpretationCsv(out, amplitudeType);
    WriteInterpretationRows(out, points);
    out.close();
    report.written = static_cast<bool>(out);
    return report;
}

void CDocReports::WriteInterpretationCsv(std::ostream& out, int amplitudeType) const {
    Project& project = doc_.ProjectPtr();
    std::optional<std::pair<int, char>> zone;
    if (project.UTMZoneValid())
        if (const auto pair = project.UTMZone()) zone = std::pair<int, char>(pair->first, pair->second);
    BridgeDeck::WriteCsvHeader(out, amplitudeType, project.DisplayUnits().Value(), zone);
}

void CDocReports::WriteInterpretationRows(std::ostream& out, const ReportPointList& points) const {
    Project& project = doc_.ProjectPtr();
    BridgeDeck::WriteCsvRows(out, points, project.DisplayUnits().Value(), project.UTMZoneValid());
}

double CDocReports::LinesVelocityText(const LineRecords& lines, QString& text) const {
    if (lines.empty()) return 0;
    const Project& project = doc_.ProjectPtr();
    double minimum = 0.31, maximum = 0, sum = 0;
    int count = 0;
    const fs::path work = project.WorkDir();
    for (const auto& line : lines) {
        if (!line) continue;
        const auto header = doc_.LineHeaderPath(*line);
        if (!header) continue;
        const double velocity = project.GetVelocity(header->lexically_relative(work).string());
        minimum = std::min(minimum, velocity);
        maximum = std::max(maximum, velocity);
        sum += velocity;
        ++count;
    }
    if (count == 0) return 0;
    const Enum<UNIT_TYPE> unit = doc_.ProjectPtr().DisplayUnits();
    const Enum<UNIT_TYPE> metres{UNIT_TYPE::METER};
    // The speed unit: the display length unit (metres or feet) per nanosecond.
    const int length = unit == metres ? UNIT_TYPE::METER : UNIT_TYPE::FOOT;
    const std::string speed = CMeasure::UnitToString(Enum<UNIT_TYPE>(length << 16 | UNIT_TYPE::NANOSECOND));
    text = QString::asprintf("Local (%.3f - %.3f %s)", Convert(minimum, metres, unit),
                             Convert(maximum, metres, unit), speed.c_str());
    return Convert(sum, metres, unit) / count;
}

}  // namespace Orlo::ProjectManager
