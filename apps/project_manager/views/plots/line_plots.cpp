/*
 * Turns survey lines into statistics curves and delivers them to a plot or to one CSV file a line.
 * The lines are kept by id in the base class; StatsOf runs the processing recipe on a line when
 * its statistics are first needed and caches the result, so Plot and WriteCsv share one run. Add,
 * Update and Delete drop the cached entry that no longer fits. Both output loops count ids from 1
 * and stop at the first one missing, so the ids must have no gaps. A kind record supplies the
 * process, captions and file suffix that set the two plots apart.
 */
#include "apps/project_manager/views/plots/line_plots.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "apps/project_manager/views/plots/xy_plot.h"
#include "dialogs/win_messenger.h"
#include "processing/analysis/line_stats.h"
#include "processing/framework/corvel_process.h"
#include "project/line_data/gpr_line_data.h"
#include "recipe/i_recipe.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/group_commit.h"
#include "utils/files/stored_path.h"
#include "utils/files/text/text_mode.h"
#include "utils/gpr/extent.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace fs = std::filesystem;

namespace Orlo {

// The null captions leave the axis title and the first CSV heading to the label and units that
// come with the statistics.
const SLineStatsKind CAtaPlotView::kKind = {
    "Rectify", "Processing ATA plot...", nullptr, nullptr, 100.0, "_ATA", nullptr};
// Here the captions replace those of the TIME row, although the x values are still read from it.
const SLineStatsKind CAasPlotView::kKind = {
    "Amplitude Spectra", "Processing AFS plot...", "Frequency", "MHz", 10.0, "_AFS", "Frequency (MHz)"};

namespace {

/// Report files put in place by one group commit at most: each holds a descriptor until then.
constexpr std::size_t kGroupFiles = 128;

/// A CSV field, quoted when it holds the delimiter, a quote or a line end.
std::string CsvField(const std::string& text) {
    // Plain text passes unchanged; a"b becomes "a""b", with the inner quote doubled and the whole
    // field quoted.
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

/// Appends `value` as the default stream format writes it ("%g": six significant digits).
void AppendNumber(std::string& out, double value) {
    // to_chars ignores the locale, so the decimal point can never become a comma that splits the
    // field. It writes no terminating zero, hence the append up to end.ptr. The longest result,
    // such as -1.23457e-308, has 13 characters.
    char digits[32];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    out.append(digits, end.ptr);
}

/// The report of one line in its text-mode bytes (CR LF row ends): its name, the two column titles and
/// one row a sample, values with six significant digits. One buffer holds the whole file.
std::string CsvBytes(const std::string& name, const Corvel4::LineStats& stats, const char* firstHeading) {
    std::string label, units;
    const double* x = stats.Data(Corvel4::ILineStats::TIME, &label, &units, nullptr, nullptr);
    std::string head = "Line," + CsvField(name) + '\n';
    head += firstHeading ? std::string(firstHeading) : label + " (" + units + ")";
    const double* y = stats.Data(Corvel4::ILineStats::AVERAGE, &label, &units, nullptr, nullptr);
    head += ',' + label + " (" + units + ")\n";
    // The name and titles may hold line ends of their own; the rows hold none.
    std::string out = ToTextModeBytes(head);
    // Without data the file still gets its name and title rows.
    if (!x || !y) return out;
    // Two numbers of at most 13 characters, a comma and CR LF come to 29 bytes, so the buffer need
    // not grow while the rows are added.
    constexpr std::size_t kRowBytes = 32;
    out.reserve(out.size() + stats.Size() * kRowBytes);
    for (unsigned i = 0; i < stats.Size(); ++i) {
        AppendNumber(out, x[i]);
        out += ',';
        AppendNumber(out, y[i]);
        out += "\r\n";
    }
    return out;
}

}  // namespace

// Uses the line's own name if it has one, otherwise its folder and file name without the
// extension: the path parts "survey", "lines" and "a.dat" give "lines/a". CsvPath later splits at
// that slash into folder and file.
std::string LineDisplayName(const IGprLineData& line) {
    std::string name = line.Name(true);
    if (!name.empty()) return name;
    const std::vector<std::string> parts = StoredPathParts(line.Filename());
    if (parts.empty()) return {};
    name = fs::path(parts.back()).stem().string();
    return parts.size() > 1 ? parts[parts.size() - 2] + "/" + name : name;
}

CLineStatsGraph::CLineStatsGraph(const SLineStatsKind& kind, std::shared_ptr<Project> project,
                                 std::shared_ptr<IMessenger> messenger)
    : kind_(kind), project_(std::move(project)), messenger_(std::move(messenger)) {
    BuildRecipes();
}

void CLineStatsGraph::BuildRecipes() {
    const std::shared_ptr<Processing::IRecipe> catalogue = Corvel4::MakeRecipe();
    Corvel4::ICorvelProcess::GetAllProcessDescriptions(*catalogue);
    const std::shared_ptr<Corvel4::IProcessDescriptor> dewow = catalogue->GetProcess("Dewow");
    const std::shared_ptr<Corvel4::IProcessDescriptor> stats = catalogue->GetProcess(kind_.process);
    // StatsOf uses both recipes without checking them, so a missing process stops the construction
    // instead of the first plot.
    if (!dewow || !stats)
        throw CError(-1, std::string("The processing catalogue has no \"") + kind_.process + "\" process.", 5,
                     "line_plots");
    dewowed_ = Corvel4::MakeRecipe();
    dewowed_->AddProcess(stats, 0);
    raw_ = Corvel4::MakeRecipe();
    // The inner call runs first, so dewow is in the recipe before the statistics process, which is
    // added with the value that call returned.
    raw_->AddProcess(stats, raw_->AddProcess(dewow, 0));
}

int CLineStatsGraph::Add(const std::shared_ptr<IGprLineData>& line, const int& id) {
    const int added = CrudManager::Add(line, id);
    // A refused add leaves the line stored under this id as it was, so its statistics stay valid.
    if (added) stats_.erase(id);
    return added;
}

bool CLineStatsGraph::Update(const std::shared_ptr<IGprLineData>& line, const int& id) {
    // Dropped before the base class answers; if it refuses the update, the only cost is a new run.
    stats_.erase(id);
    return CrudManager::Update(line, id);
}

bool CLineStatsGraph::Delete(const int& id) {
    stats_.erase(id);
    return CrudManager::Delete(id);
}

// Gives the cached statistics or computes them; on failure it returns null and puts the reason in
// `why` if that is given. Failures are not cached, so the next call tries again. The shared
// pointer keeps a result alive for its holder even if the cache entry is dropped meanwhile.
std::shared_ptr<const Corvel4::LineStats> CLineStatsGraph::StatsOf(
    int id, const IGprLineData& line, const std::shared_ptr<IMessenger>& messenger, std::string* why) {
    if (const auto it = stats_.find(id); it != stats_.end()) return it->second;
    // A line that is already dewowed gets the recipe without that step, so it is not applied
    // twice.
    Processing::IRecipe& recipe = line.IsDewowed() ? *dewowed_ : *raw_;
    try {
        std::shared_ptr<IGprLineData> result = GprLineData::MakeGprLine(project_);
        const CExtent extent(line.Extent());
        // Counts actual runs; answers from the cache have returned before this point.
        ++runs_;
        const int rc = recipe.Run(project_, line, result, extent, messenger, nullptr, 0);
        if (rc != 1 && rc != 2) {
            if (why) *why = recipe.noDataExplain.empty() ? "its processing failed" : recipe.noDataExplain;
            return nullptr;
        }
        result->Filename(line.Filename());
        auto stats = std::make_shared<Corvel4::LineStats>();
        stats->Stats(*result);
        stats_[id] = stats;
        return stats;
    } catch (const std::bad_alloc&) {
        // Running out of memory is not a fault of one line, so it goes on to the caller. Other
        // exceptions become a reason text, and the loops can go on with the next line.
        throw;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return nullptr;
    }
}

bool CLineStatsGraph::Plot(IXYPlot& plot) {
    const std::shared_ptr<IMessenger>& messenger = messenger_;
    if (messenger) {
        messenger->Start();
        messenger->SetTitle(kind_.progress);
    }
    bool added = false, first = true;
    double lowest = 0, highest = 0;
    for (int id = 1;; ++id) {
        const std::optional<std::shared_ptr<IGprLineData>> line = Fetch(id);
        // With ids 1, 2 and 4 the loop ends after 2.
        if (!line || !*line) break;
        const std::shared_ptr<const Corvel4::LineStats> stats = StatsOf(id, **line, messenger, nullptr);
        if (stats && stats->Size() > 0) {
            std::string label, units;
            double low = 0, high = 0;
            const double* x = stats->Data(Corvel4::ILineStats::TIME, &label, &units, &low, &high);
            // The first line sets both ends; starting from 0 would pull zero into the range. Lines
            // of 5 to 20 and 3 to 10 give 3 to 20.
            lowest = first ? low : std::min(lowest, low);
            highest = first ? high : std::max(highest, high);
            if (kind_.axisLabel) {
                label = kind_.axisLabel;
                units = kind_.axisUnits;
            }
            // Repeated for each line because the range may have grown, and placed before AddSeries
            // because a plot may need its axes first, as the chart dialog does.
            plot.SetAxis(0x11, lowest, highest, label, units, false);
            const double* y = stats->Data(Corvel4::ILineStats::AVERAGE, nullptr, nullptr, nullptr, nullptr);
            // Set once, since its range does not depend on the data. It starts at 0.001 because a
            // logarithmic axis cannot reach 0.
            if (first) plot.SetAxis(0x22, 0.001, kind_.amplitudeTop, "Amplitude", "mV", true);
            first = false;
            const std::string name = LineDisplayName(**line);
            if (messenger) {
                messenger->SetProgress(std::uint64_t(id), std::uint64_t(Count()));
                messenger->SetLine(1, name);
            }
            // One accepted series is enough for a true result; lines without statistics are passed
            // over.
            if (plot.AddSeries(x, y, int(stats->Size()), name, 0x33, 0, 2)) added = true;
        }
        // Checked after the line is plotted, so a cancelled plot keeps the curves drawn so far and
        // can still return true.
        if (messenger && messenger->UserCancelled()) break;
    }
    if (messenger) messenger->Stop();
    return added;
}

// For the name "lines/a" and the suffix "_ATA" the result is a_ATA.csv in the subfolder "lines" of
// the report folder. An empty optional means that no acceptable path can be made from the name.
std::optional<fs::path> CLineStatsGraph::CsvPath(const fs::path& folder, const IGprLineData& line) const {
    // The whole name keeps its dots, so "A.B" and "A.C" give two files; each part of it (the collection,
    // the line) must be a plain file name.
    std::vector<std::string> parts = StoredPathParts(LineDisplayName(line) + kind_.suffix + ".csv");
    if (parts.empty()) return std::nullopt;
    std::string relative;
    for (std::string& part : parts) {
        if (!cfile::SanitizeName(part, false) || part.empty()) return std::nullopt;
        relative += (relative.empty() ? "" : "/") + part;
    }
    return CheckedJoin(folder, relative);
}

// Works in two passes: the first collects and checks all target paths, the second computes and
// writes. A refusal because of existing files therefore comes before anything is written, and
// targetsExisted_ tells the caller that this was the cause of the false result.
bool CLineStatsGraph::WriteCsv(const std::string& folder, bool overwrite) {
    targetsExisted_ = false;
    failures_.clear();
    std::vector<std::pair<fs::path, std::pair<int, std::shared_ptr<IGprLineData>>>> targets;
    std::set<fs::path> taken;
    std::error_code error;
    for (int id = 1;; ++id) {
        const std::optional<std::shared_ptr<IGprLineData>> line = Fetch(id);
        if (!line || !*line) break;
        const std::optional<fs::path> path = CsvPath(fs::path(folder), **line);
        if (!path) {
            failures_.push_back(LineDisplayName(**line) + ": the name cannot be a file in the report folder");
            continue;
        }
        if (!overwrite && fs::exists(*path, error)) {
            targetsExisted_ = true;
            // Name problems found so far are dropped, so that the conflict stands as the only
            // reason.
            failures_.clear();
            return false;
        }
        // Two lines whose names become the same file name would write one file over the other.
        if (!taken.insert(*path).second) {
            failures_.push_back(path->string() + ": another line of the report has the same file name");
            continue;
        }
        targets.emplace_back(*path, std::make_pair(id, *line));
    }
    // The files of one report go in place together, so that a kill leaves the old report or the new one,
    // and their flushes to disk overlap; a file that cannot be written stays out and is reported alone.
    std::vector<std::unique_ptr<CAtomicFile>> written;
    // Puts the files gathered so far in place as one group. If the group fails, each of its files
    // is listed with the group's error, and the list is emptied either way for the next round.
    const auto commit = [&] {
        CFileGroupCommit group;
        for (const auto& file : written) group.Add(*file);
        if (!group.Commit())
            for (const auto& file : written)
                failures_.push_back(file->Target().string() + ": " + group.Error().message());
        written.clear();
    };
    fs::path lastFolder;
    for (const auto& [path, line] : targets) {
        const fs::path parent = path.parent_path();
        // Neighbouring lines often share a folder, so it is checked only when it changes. The
        // error-code overloads do not throw, and just one folder level is created.
        if (parent != lastFolder) {
            lastFolder = parent;
            if (!fs::exists(parent, error)) fs::create_directory(parent, error);
        }
        std::string why;
        const std::shared_ptr<const Corvel4::LineStats> stats =
            StatsOf(line.first, *line.second, nullptr, &why);
        // A line whose processing failed still gets its (empty) file, as readers of the folder expect one
        // a line; the failure is reported.
        const std::string bytes =
            stats ? CsvBytes(LineDisplayName(*line.second), *stats, kind_.firstHeading) : std::string();
        if (!stats) failures_.push_back(path.string() + ": " + why);
        auto file = std::make_unique<CAtomicFile>(path);
        // A file that fails here is not added to the list, so no commit includes it.
        if (!file->Open() || !file->Write(bytes.data(), bytes.size())) {
            failures_.push_back(path.string() + ": " + file->Error().message());
            continue;
        }
        written.push_back(std::move(file));
        // 300 lines go in place as groups of 128, 128 and 44, so the all-or-nothing step covers
        // one group at a time.
        if (written.size() >= kGroupFiles) commit();
    }
    if (!written.empty()) commit();
    // The failures of the whole run are gathered into one message rather than one for each file.
    if (!failures_.empty() && messenger_) {
        std::string text = "Some report files could not be written:";
        for (const std::string& failure : failures_) text += "\n" + failure;
        messenger_->ErrorMessage(text);
    }
    return failures_.empty();
}

}  // namespace Orlo
