// Processing lines by recipe, and undoing it: the two pairs of commands, the walk over a selection of
// lines that several commands share, the run of a recipe over each selected line and the way back to the
// raw files.
//
// The collection folders and line file names come from the project database, which may be a received
// project's: each is joined below the work folder through the checked join before any file is read or
// written, and a line whose names lead elsewhere is refused.

#include <QVariant>
#include <filesystem>
#include <optional>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/line_damage.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "processing/framework/corvel_process.h"
#include "processing/framework/process_parameter_error_info.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "recipe/i_recipe.h"
#include "utils/core/orlo_error.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/extent.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

/// The catalogue's category of the processes that write files of their own wherever their parameters say.
constexpr const char* kDataExport = "Data export";

/// The hint object of the update sent once lines' files changed: with the document attached, the views
/// that show a line read it again, and the map keeps the part of the project the user looks at.
QVariant FilesChanged(CVADRO_ProjectDoc& document) {
    return QVariant::fromValue(static_cast<QObject*>(&document));
}

using CollectionPtr = std::shared_ptr<DB::CDBCollection>;
using LinePtr = std::shared_ptr<DB::CDBGprLine>;

/// Walks the selection with the progress following it, each record as the project holds it now: the
/// collection by its id, then each of its lines by id (a record gone since the selection was made is
/// passed over). `act(collection, line)` sees the collection first, with no line, then each line; when it
/// returns false the walk ends. True when the walk reached the end, false when it was ended or the user
/// cancelled. Throws what the records throw.
template <class Act>
bool Walk(const Project& project, const SLineSelection& selection, CProgress& progress, Act&& act) {
    const std::size_t count = selection.Entries();
    std::size_t step = 0;
    for (const SSelectedCollection& entry : selection.collections) {
        progress.SetProgress(++step, count);
        progress.SetLine(1, entry.collection->Name().string());
        const CollectionPtr collection = project.Collection(entry.collection->Id());
        if (collection && !act(collection, LinePtr())) return false;
        if (progress.Cancelled()) return false;
        for (const LinePtr& selected : entry.lines) {
            progress.SetProgress(++step, count);
            const LinePtr line = collection ? collection->Line(selected->Id()) : nullptr;
            if (line) {
                progress.SetLine(2, line->Name().string());
                if (!act(collection, line)) return false;
            }
            if (progress.Cancelled()) return false;
        }
    }
    return true;
}

/// "<collection>/<line>".
std::string Named(const DB::CDBCollection& collection, const DB::CDBGprLine& line) {
    return collection.Name().string() + "/" + line.Name().string();
}

/// The line's collection folder below the work folder, and its header file below that; none when either
/// name leads out of its folder.
struct SLinePaths {
    fs::path folder, header;
};
std::optional<SLinePaths> CheckedLinePaths(const fs::path& work, const DB::CDBCollection& collection,
                                           const DB::CDBGprLine& line) {
    const auto folder = CheckedJoin(work, collection.Folder().string());
    if (!folder) return std::nullopt;
    const auto header = CheckedJoin(*folder, line.FileName().string());
    if (!header) return std::nullopt;
    return SLinePaths{*folder, *header};
}

/// Calls `visit(process)` on the processes of every chain of the recipe, from the chain's last process up
/// to its first; a visit that returns true ends the walk up that chain.
template <class Visit>
void ForEachChainProcess(Processing::IRecipe& recipe, Visit&& visit) {
    for (long long chain = recipe.FirstChainId(); chain != 0; chain = recipe.NextChainId(chain, false))
        for (long long id = chain; id != 0; id = recipe.ProcessParentId(id, 0))
            if (const auto process = recipe.GetProcess(id); process && visit(*process)) break;
}

/// The name of the first process of the recipe that exports data, empty when it holds none. The category
/// the recipe stores is not trusted alone: the process made from the name is what would run.
std::string ExportProcess(Processing::IRecipe& recipe) {
    std::string found;
    ForEachChainProcess(recipe, [&found](const Corvel4::IProcessDescriptor& process) {
        if (!found.empty()) return true;
        const auto made = Corvel4::ICorvelProcess::CreateCorvelProcess(process.Name());
        if (process.Category() == kDataExport || (made && made->ProcessDef().category == kDataExport))
            found = process.Name();
        return !found.empty();
    });
    return found;
}

/// The processed pair's header, named after the line's header with "_p": LINE01.HD gives LINE01_p.HD.
std::string ProcessedName(const std::string& header) {
    return StoredReplaceExtension(header, "") + "_p" + StoredExtension(header);
}

/// Everything one line's processing needs besides the line.
struct SRun {
    std::shared_ptr<Project> project;
    Processing::IRecipe& recipe;
    std::shared_ptr<IMessenger> messenger;
    fs::path work;
    /// What went wrong, one text a line, collected over the run.
    std::string errors;
};

/// Runs the recipe over the line, saves the result beside it and lets the line's record take it in. False
/// when the run must stop here (a parameter problem of severity 3).
bool ProcessOne(SRun& run, const DB::CDBCollection& collection, DB::CDBGprLine& line) {
    const auto paths = CheckedLinePaths(run.work, collection, line);
    const std::string processed = ProcessedName(line.FileName().string());
    const auto destination = paths ? CheckedJoin(paths->folder, processed) : std::nullopt;
    if (!destination) {
        run.errors += Named(collection, line) + ": its folder or file lies outside the project\r\n";
        return true;
    }
    // A corrupted line was listed before the run started.
    if (!line.ValidStatus()) return true;

    // The source by its path relative to the work folder, so that it finds its own record.
    const auto source = GprLineData::MakeGprLine(run.project, paths->header.lexically_relative(run.work));
    auto result = GprLineData::MakeGprLine(run.project);
    const CExtent extent(source->Extent());
    Corvel4::ProcessParameterErrorInfo info;
    if (!run.recipe.ValidateParameters(info)) {
        run.errors += info.Description() + "\r\n";
        if (info.Severity() == SEVERITY_ERROR) return false;
    }
    const int ran = run.recipe.Run(run.project, *source, result, extent, run.messenger, nullptr, 0);
    if (ran == 0 || ran == -1) {
        // The line keeps its files; the run must not look like a success.
        run.errors += Named(collection, line) + "\r\n";
        return true;
    }
    if (const auto from = source->LegacyGprParam(), to = result->LegacyGprParam(); from && to) {
        for (auto it = from->ReverseKeyValuesBegin(); it != from->ReverseKeyValuesEnd(); ++it)
            if (it->first.find("Processing") != std::string::npos)
                to->AddComment(it->first + " = " + it->second);
    }
    Corvel4::ProcessParameterErrorInfo saved;
    if (result->Save(destination->string(), &saved) != 0) {
        run.errors += "Failed to save processed output: " + saved.Description() + "\r\n";
        return true;
    }
    line.ProcessLine(fs::path(processed));
    // The stored status follows the files, so that the database, too, knows the line as processed.
    line.UpdateStatus();
    line.Write();
    return true;
}

constexpr const char* kProcessedAlready = "The following line(s) are already processed:\n";
constexpr const char* kProcessingAgain =
    "The recipe will be applied to their processed data, on top of the processing done before, and its "
    "steps added to those in the header. Their raw backups stay as they are: Undo Process returns them to "
    "the raw data.\nProceed?";

/// A warning with Yes and No, No the default; true for Yes.
bool AskYes(IDocumentHost& host, const QString& question) {
    return host.AskYesNo(question.toStdString(), Ui::EBoxIcon::kWarning, true);
}

/// Asks before a run that would process lines processed already, whose processed data the recipe would
/// then be applied to; true when none is, or the user goes on.
bool ConfirmProcessingAgain(IDocumentHost& host, const Project& project, const SLineSelection& lines) {
    std::string processed;
    {
        CProgress none;
        const fs::path work = project.WorkDir();
        Walk(project, lines, none, [&](const CollectionPtr& collection, const LinePtr& line) {
            if (line && CheckedLinePaths(work, *collection, *line) && line->ValidStatus() &&
                line->Processed())
                processed += Named(*collection, *line) + "\n";
            return true;
        });
    }
    if (processed.empty()) return true;
    return AskYes(host, QString::fromStdString(kProcessedAlready + processed) + kProcessingAgain);
}

}  // namespace

SLineSelection CVADRO_ProjectDoc::CurrentLineSelection() const {
    return SLineSelection::Of(currentCollection_, currentLine_);
}

// ------------------------------------------------------------------------------------ walking lines

std::string LineDamage(const DB::CDBGprLine& line) {
    using L = DB::CDBGprLine;
    const int32_t status = line.Status();
    std::vector<std::string> damage;
    if (status & L::STATUS_HD_MISSING) damage.emplace_back("its header file is missing");
    if (status & L::STATUS_HD_UNREADABLE) damage.emplace_back("its header file cannot be read");
    if (status & L::STATUS_DT1_MISSING) damage.emplace_back("its trace file is missing");
    if (status & L::STATUS_DT1_UNREADABLE)
        damage.emplace_back("its trace file is damaged (cut short, or not what its header describes)");
    std::string text;
    for (const std::string& part : damage) text += (text.empty() ? "" : ", and ") + part;
    return text;
}

bool CVADRO_ProjectDoc::FindCorruptedLines(std::string& text, const SLineSelection& lines) {
    text.clear();
    const Ui::CBusy busy = host_.ShowBusy();
    CProgress none;
    Walk(ProjectPtr(), lines, none, [&text](const CollectionPtr& collection, const LinePtr& line) {
        if (line && !line->ValidStatus()) text += Named(*collection, *line) + ": " + LineDamage(*line) + "\n";
        return true;
    });
    return text.empty();
}

bool CVADRO_ProjectDoc::ForEachLine(const SLineSelection& lines, const std::string& title,
                                    const LineCallback& callback, std::shared_ptr<void> extra) {
    const Ui::CBusy busy = host_.ShowBusy();
    bool result = false;
    int remembered = 0;
    // An untitled walk shows no window.
    CProgress progress = title.empty() ? CProgress() : CProgress(host_, title.c_str());
    try {
        const bool ended =
            Walk(ProjectPtr(), lines, progress, [&](const CollectionPtr& collection, const LinePtr& line) {
                if (!line) remembered = collection->Id();
                if (callback(collection, line, extra)) result = true;
                return true;
            });
        if (!ended) result = false;
    } catch (const CError& error) {
        result = false;
        progress.Fail(error);
    }
    if (remembered != 0) RefreshTree(remembered);
    return result;
}

LineRecords CVADRO_ProjectDoc::LinesOf(const SLineSelection& lines) {
    LineRecords records;
    if (lines.Empty()) return records;
    ForEachLine(
        lines, {},
        [&records](const CollectionPtr&, const LinePtr& line, const std::shared_ptr<void>&) {
            if (line) records.push_back(line);
            return true;
        },
        nullptr);
    return records;
}

// ------------------------------------------------------------------------------------------ processing

bool CVADRO_ProjectDoc::RunProcessing(const SLineSelection& lines,
                                      std::shared_ptr<Processing::IRecipe> recipe) {
    if (lines.Empty() || !recipe) return false;
    // An export step writes files wherever its parameters say, and a received recipe may hide one.
    if (const std::string exporter = ExportProcess(*recipe); !exporter.empty()) {
        host_.ShowMessage(QString("The current recipe includes an export process (%1), which cannot be run "
                                  "while processing lines.\nExport lines with the Export commands instead.")
                              .arg(QString::fromStdString(exporter))
                              .toStdString(),
                          Ui::EBoxIcon::kWarning);
        return false;
    }

    // Processes that may delete observations are confirmed once per chain, when a named line has any.
    bool asked = false, observed = false;
    bool refused = false;
    ForEachChainProcess(*recipe, [&](const Corvel4::IProcessDescriptor& process) {
        if (refused) return true;
        const std::string shortname = process.Shortname(false, UNIT_TYPE::METER);
        if (shortname.empty() || shortname.back() != '+') return false;
        if (!asked) {
            asked = true;
            ForEachLine(
                lines, {},
                [&observed](const CollectionPtr&, const LinePtr& line, const std::shared_ptr<void>&) {
                    if (observed) return false;
                    observed = line && line->ObservationCount() > 0;
                    return true;
                },
                nullptr);
        }
        if (!observed) return true;
        const QString text = QString(
                                 "The current recipe includes a process (%1) which may delete observations "
                                 "from the line. \nThis process cannot be undone, are you sure you want to "
                                 "continue?")
                                 .arg(QString::fromStdString(process.Name()));
        refused = !AskYes(host_, text);
        return true;
    });
    if (refused) return false;
    if (!ConfirmProcessingAgain(host_, ProjectPtr(), lines)) return false;

    SetModifiedFlag();
    const Ui::CBusy busy = host_.ShowBusy();
    SRun run{GetProject(), *recipe, MessengerOf(host_), ProjectPtr().WorkDir(), {}};
    // The tree item of each collection is refreshed once, when the walk leaves it.
    int remembered = 0;
    {
        CProgress progress(host_, "Processing...");
        std::string current;  // the line being processed, named when an error ends the run on it
        try {
            Walk(*run.project, lines, progress, [&](const CollectionPtr& collection, const LinePtr& line) {
                if (!line) {
                    if (remembered != 0) RefreshTree(remembered);
                    remembered = 0;
                    return true;
                }
                remembered = collection->Id();
                current = Named(*collection, *line);
                const bool goOn = ProcessOne(run, *collection, *line);
                current.clear();
                return goOn;
            });
        } catch (const CError& error) {
            progress.Fail(error);
            // The line the error stopped is not processed: the run must not report success.
            if (!current.empty()) run.errors += current + "\r\n";
        }
    }
    if (remembered != 0) RefreshTree(remembered);

    host_.UnitsChanged();
    host_.LinesProcessed();
    if (!recipe->noDataExplain.empty()) host_.ShowMessage(recipe->noDataExplain, Ui::EBoxIcon::kInformation);
    if (!run.errors.empty()) {
        host_.ShowMessage("Unable to process Line(s).\r\n" + run.errors, Ui::EBoxIcon::kInformation);
        return false;
    }
    UpdateAllViews(kHintContents, FilesChanged(*this));
    return true;
}

void CVADRO_ProjectDoc::UndoProcessing(const SLineSelection& lines) {
    if (lines.Empty()) return;
    const Ui::CBusy busy = host_.ShowBusy();
    std::string refused;
    {
        CProgress progress(host_, "Undo Processing...");
        try {
            Project& project = ProjectPtr();
            const fs::path work = project.WorkDir();
            Walk(project, lines, progress, [&](const CollectionPtr& collection, const LinePtr& line) {
                if (!line) return true;
                if (!CheckedLinePaths(work, *collection, *line)) {
                    refused += Named(*collection, *line) + "\r\n";
                    return true;
                }
                if (!line->Processed()) return true;
                line->UndoProcessing({});
                line->UpdateStatus();
                line->Write();
                SetModifiedFlag();
                RefreshTree(collection->Id());
                return true;
            });
        } catch (const CError& error) {
            progress.Fail(error);
        }
    }
    host_.UnitsChanged();
    host_.LinesProcessed();
    UpdateAllViews(kHintContents, FilesChanged(*this));
    if (!refused.empty())
        host_.ShowMessage(
            std::string("Unable to undo processing of Line(s) whose folder or file lies outside the "
                        "project:\r\n" +
                        refused),
            Ui::EBoxIcon::kWarning);
}

}  // namespace Orlo::ProjectManager
