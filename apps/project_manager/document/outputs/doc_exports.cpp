// Line exports: the checked lines (or the current one) copied out of the project as line data, or written
// by one of the catalogue's export processes as SEG-Y, CSV, text or trace-header files, into a folder the
// user picked (the export commands ask for it, and put the questions and messages of a run).
//
// Each collection's output lands in one folder below the chosen one, named after the collection's own
// folder: the folder that is made, the folder checked for earlier output and the folder the export
// process is told are the same path. That name comes from the project database (perhaps a received
// project's), so it is taken only when it is a plain, clean file name, and joined through the checked
// join; a collection whose name is refused is not exported and the run ends as failed.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/outputs/doc_exports.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "gridfile/qrb_jql120.h"
#include "processing/analysis/slicer.h"
#include "processing/framework/corvel_process.h"
#include "processing/framework/parameter_error_info.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "recipe/i_recipe.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/extent.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kExportDirectory = "Export directory";
constexpr const char* kFilename = "Filename";

/// An export process of the catalogue: its name and the extension of what it writes.
struct SExportProcess {
    unsigned kind;
    const char* name;
    const char* extension;
};
constexpr SExportProcess kProcesses[] = {
    {CDocExports::kSegy, "Export SEG-Y", ".sgy"},
    {CDocExports::kCsv, "Export CSV", ".csv"},
    {CDocExports::kText, "Export ASCII 2", ".txt"},
    {CDocExports::kTraceHeaders, "Export Trace Headers", ".csv"},
};

/// The process of an export kind; none for line data (and for any kind without a process).
const SExportProcess* ProcessOf(unsigned kind) {
    const auto found = std::find_if(std::begin(kProcesses), std::end(kProcesses),
                                    [kind](const SExportProcess& p) { return p.kind == kind; });
    return found == std::end(kProcesses) ? nullptr : found;
}

/// The folder below `chosen` that receives the collection's files: the collection folder's own name,
/// as the container names its copy. None when that name is not a clean file name.
std::optional<fs::path> CollectionExportFolder(const fs::path& chosen, const DB::CDBCollection& collection) {
    const std::string name = collection.Folder().filename().string();
    std::string clean = name;
    if (name.empty() || !cfile::SanitizeName(clean, false) || clean != name) return std::nullopt;
    return CheckedJoin(chosen, name);
}

/// Deletes the raw backups of processed lines and grid files (".hdraw", ".hd2raw", ".dt1raw",
/// ".dt2raw", ".jqlraw", in any case) directly in `folder`; true when one was deleted.
bool RemoveRawBackups(const fs::path& folder) {
    static const std::set<std::string> raw{".hdraw", ".hd2raw", ".dt1raw", ".dt2raw", ".jqlraw"};
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return false;
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file(ec) && raw.count(extension) != 0) doomed.push_back(entry.path());
    }
    bool removed = false;
    for (const fs::path& file : doomed) removed = fs::remove(file, ec) || removed;
    return removed;
}

/// One export run's state.
struct SExportRun {
    SExportRun(IDocumentHost& h, Project& p, fs::path chosenFolder, const SExportProcess* kind,
               std::function<bool()> question)
        : host(h),
          project(p),
          work(p.WorkDir()),
          chosen(std::move(chosenFolder)),
          process(kind),
          askOverwrite(std::move(question)) {}

    IDocumentHost& host;
    Project& project;
    fs::path work, chosen;
    const SExportProcess* process = nullptr;
    std::function<bool()> askOverwrite;
    Processing::IRecipe* recipe = nullptr;
    long long processId = 0;
    bool asked = false, overwrite = false, failed = false;
    // The collection being walked.
    std::optional<fs::path> target;
    bool grid = false, gridExisted = false, companion = false;
    std::string gridFile;
    std::vector<std::string> gridFiles;
    std::map<std::string, std::string> names;

    /// Asks the overwrite question once in a run; the answer stands for the rest of it.
    void AskOverwrite() {
        if (asked) return;
        asked = true;
        overwrite = askOverwrite && askOverwrite();
    }
    CopyBehaviour Mode() const { return overwrite ? CB_OVERWRITE : CB_DONT_OVERWRITE; }

    void BeginCollection(const DB::CDBCollection& collection);
    void ExportLine(const DB::CDBCollection& collection, const DB::CDBGprLine& line);
    void RunProcess(const DB::CDBCollection& collection, const fs::path& lineFile);
    void CopyLine(const DB::CDBCollection& collection, const DB::CDBGprLine& line);
    void FixGridFiles();
};

void SExportRun::BeginCollection(const DB::CDBCollection& collection) {
    target = CollectionExportFolder(chosen, collection);
    gridExisted = false;
    grid = collection.IsGrid();
    gridFile = collection.Filename().string();
    if (!target) {
        failed = true;
        return;
    }
    std::error_code ec;
    if (const auto own = CheckedJoin(work, gridFile);
        own && fs::exists(fs::path(*own).replace_extension(".CV2"), ec))
        companion = true;
    if (process) {
        fs::create_directories(*target, ec);
        if (!fs::is_directory(*target, ec)) {
            failed = true;
            target.reset();
        }
        return;
    }
    if (grid) {
        const auto existing = CheckedJoin(chosen, gridFile);
        gridExisted = existing && fs::exists(*existing, ec);
    }
    const fs::path folder = collection.Folder();
    if (!project.ExportCollection(folder, chosen, false, Mode()) && !asked) {
        AskOverwrite();
        if (overwrite) project.ExportCollection(folder, chosen, false, CB_OVERWRITE);
    }
    RemoveRawBackups(*target);
}

void SExportRun::ExportLine(const DB::CDBCollection& collection, const DB::CDBGprLine& line) {
    if (!target) return;
    const fs::path lineFile = line.FileName();
    const fs::path stem = lineFile.stem();
    std::error_code ec;
    bool exists = false;
    if (process) {
        exists = fs::exists(*target / (stem.string() + process->extension), ec);
    } else {
        exists = fs::exists(*target / (stem.string() + ".hd"), ec) ||
                 fs::exists(*target / (stem.string() + ".dt1"), ec);
    }
    if (exists) AskOverwrite();
    try {
        if (process) {
            if (!exists || overwrite) RunProcess(collection, lineFile);
        } else {
            CopyLine(collection, line);
        }
    } catch (const CError&) {
        failed = true;
    }
}

void SExportRun::RunProcess(const DB::CDBCollection& collection, const fs::path& lineFile) {
    const auto folder = CheckedJoin(work, collection.Folder().string());
    const auto header = folder ? CheckedJoin(*folder, lineFile.string()) : std::nullopt;
    if (!header) {
        failed = true;
        return;
    }
    const auto descriptor = recipe->GetProcess(processId);
    Corvel4::ParameterErrorInfo info;
    const std::string base = lineFile.stem().string();
    if (descriptor && descriptor->ValidateParameter(kFilename, base, info, nullptr))
        recipe->SetParameterValue(processId, kFilename, base);
    const auto source =
        GprLineData::MakeGprLine(project.shared_from_this(), header->lexically_relative(work));
    auto destination = GprLineData::MakeGprLine(project.shared_from_this());
    const CExtent extent(source->Extent());
    if (recipe->Run(project.shared_from_this(), *source, destination, extent, MessengerOf(host), nullptr,
                    0) == 0)
        failed = true;
}

void SExportRun::CopyLine(const DB::CDBCollection& collection, const DB::CDBGprLine& line) {
    const fs::path lineFile = line.FileName();
    // A line in a folder of its own leaves with everything of that folder. A line stored directly in its
    // collection's folder takes only its own files: all the folder's files would bring every other line
    // and the raw backups along with each line.
    const bool ownFolder = !lineFile.parent_path().empty();
    if (!gridExisted || overwrite) {
        // A grid's lines keep the folders its grid file knows them by; a lineset's lines go flat.
        const fs::path copyName = grid && ownFolder ? lineFile.stem() : fs::path();
        if (grid && (gridFiles.empty() || gridFiles.back() != gridFile)) gridFiles.push_back(gridFile);
        if (companion && line.OriginalName()) names[lineFile.stem().string()] = line.OriginalName();
        project.ExportLine(collection.Folder(), lineFile, chosen, copyName, Mode(), ownFolder, !grid);
    } else {
        project.ExportLine(collection.Folder(), lineFile, chosen, fs::path(), CB_DONT_OVERWRITE, ownFolder,
                           true);
    }
    RemoveRawBackups(*target);
}

void SExportRun::FixGridFiles() {
    for (const std::string& file : gridFiles) {
        const auto path = CheckedJoin(chosen, fs::path(file).replace_extension(".jql").string());
        if (!path) continue;
        QrbJql120 jql;
        if (jql.Load(*path) != 1)
            throw CError(-1600, "Unable to load jql file for export: " + path->string(), 5,
                         "VADRO_ProjectDoc");
        if (!names.empty()) jql.SetNames(&names);
        if (!jql.Modify(false, true, false, asked ? overwrite : true))
            throw CError(-1600, "Unable to modify exported jql file: " + path->string(), 5,
                         "VADRO_ProjectDoc");
        jql.SetNames(nullptr);
        if (!jql.Save(path->string().c_str()))
            throw CError(-1600, "Unable to save modifications to exported jql file: " + path->string(), 5,
                         "VADRO_ProjectDoc");
    }
}

}  // namespace

SLineSelection CDocExports::LinesToExport(bool currentLineOnly) const {
    if (!currentLineOnly) return doc_.Selection({.fallBackOnSelection = true});
    return doc_.CurrentLine() ? doc_.CurrentLineSelection() : SLineSelection();
}

CDocExports::SExportOutcome CDocExports::ExportLines(unsigned kind, const SLineSelection& lines,
                                                     const fs::path& folder, bool currentLineOnly,
                                                     const std::function<bool()>& askOverwrite) {
    Project& project = doc_.ProjectPtr();
    const SExportProcess* process = ProcessOf(kind);
    SExportRun run(doc_.Host(), project, folder, process, askOverwrite);
    if (!currentLineOnly) project.ExportProject(folder.string(), false, CB_RENAME_NEW);

    std::shared_ptr<Processing::IRecipe> recipe;
    if (process) {
        const auto catalogue = Corvel4::MakeRecipe();
        Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
        recipe = Corvel4::MakeRecipe();
        const auto descriptor = catalogue->GetProcess(process->name);
        if (!descriptor)
            throw CError(-1600, std::string("No export process ") + process->name, 5, "doc_exports");
        run.recipe = recipe.get();
        run.processId = recipe->AddProcess(descriptor, 0);
    }

    const bool walked = doc_.ForEachLine(
        lines, "Exporting...",
        [&run](std::shared_ptr<DB::CDBCollection> collection, std::shared_ptr<DB::CDBGprLine> line,
               const std::shared_ptr<void>&) {
            if (!line) {
                run.BeginCollection(*collection);
                if (run.process && run.target)
                    run.recipe->SetParameterValue(run.processId, kExportDirectory, run.target->string());
            } else {
                run.ExportLine(*collection, *line);
            }
            return true;
        },
        nullptr);
    (void)walked;

    SExportOutcome outcome;
    try {
        run.FixGridFiles();
    } catch (const CError& error) {
        run.failed = true;
        outcome.error = error.what();
    }
    outcome.failed = run.failed;
    return outcome;
}

// ------------------------------------------------------------------ the selected lines for slices and plots

void CDocExports::AddSelectedLines(ICrudManager<std::shared_ptr<IGprLineData>, int>& lines) {
    SLineSelection selected = doc_.Selection({});
    if (selected.Empty()) selected = doc_.Selection({.fallBackOnSelection = true});
    if (selected.Empty()) return;
    int key = 0;
    doc_.ForEachLine(
        selected, {},
        [&](const std::shared_ptr<DB::CDBCollection>&, const std::shared_ptr<DB::CDBGprLine>& line,
            const std::shared_ptr<void>&) {
            if (!line) return true;
            if (auto data = doc_.LoadLineData(*line)) lines.Add(data, ++key);
            return true;
        },
        nullptr);
}

}  // namespace Orlo::ProjectManager
