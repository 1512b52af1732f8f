// Merging lines: two or more checked lines of the same acquisition settings joined end to end into one new
// line in the order the merge dialog gives, their time zeros aligned, their trace numbers and positions
// continued from the first line's, their observations carried over, and the new line imported into the
// project.
//
// The merged pair itself is written by the core (core/line_merge.h) as a stream through one buffer; the
// document gathers the lines' files, imports the result and carries the observations over.

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/core/line_merge.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/doc_progress_p.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/items/line_merger.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kSource = "doc_merge";
// The gap between 1.0 and the next double. Settings have to agree down to rounding, so 100 and
// 100.5 count as different.
constexpr double kSettingsTolerance = 2.220446049250313e-16;

// The innermost live hook of this thread, or null when none is set. The pointer doesn't own its
// hook: the scope objects set it and put it back.
thread_local CLineMerger::CScopedMergeHook* t_merge_hook = nullptr;

/// The acquisition values the merged lines must share.
struct SAcquisition {
    // These defaults stay in place when a header holds no parameter record, so two such headers
    // compare equal here. Merge tests for the record itself before it writes.
    std::string mode;
    double frequency = 0, step = 0, interval = 0, separation = 0;

    explicit SAcquisition(const GprParam& header) {
        const auto record = header.GetGprParam();
        if (!record) return;
        // Carriage returns at the end are dropped before the comparison, so a mode read as "X\r"
        // from one header matches "X" from another.
        mode = record->SurveyMode;
        while (!mode.empty() && mode.back() == '\r') mode.pop_back();
        frequency = record->Freq_MHz;
        // Both lengths, this step and the antenna separation below, are taken in metres, so lines
        // whose headers use different length units can still match.
        step = header.StepSize(UNIT_TYPE::METER);
        interval = header.TimeSamplingInterval();
        separation = GprParam::ConvertLength(record->AntennaSeparation.value, record->AntennaSeparation.units,
                                             UNIT_TYPE::METER);
    }
    bool operator==(const SAcquisition& other) const {
        return mode == other.mode && ApproximatelyEqual(frequency, other.frequency, kSettingsTolerance) &&
               ApproximatelyEqual(step, other.step, kSettingsTolerance) &&
               ApproximatelyEqual(interval, other.interval, kSettingsTolerance) &&
               ApproximatelyEqual(separation, other.separation, kSettingsTolerance);
    }
};

}  // namespace

// The order of this list is the order of the merge: LineNames shows it, Swap changes it and Merge
// joins by it.
CLineMerger::CLineMerger(CVADRO_ProjectDoc& doc, LineRecords lines) : doc_(doc), lines_(std::move(lines)) {}

void CLineMerger::LineNames(QStringList& names) const {
    const std::shared_ptr<Project> project = doc_.GetProject();
    if (!project) return;
    for (const auto& line : lines_) {
        const auto collection = project->Collection(line->CollectionID());
        // A line whose collection is not found is listed by its own name alone. The generic form
        // below puts "/" between the parts on every platform.
        const fs::path name = (collection ? collection->Name() : fs::path()) / line->Name();
        names << QString::fromStdString(name.generic_string());
    }
}

void CLineMerger::Swap(int a, int b) {
    // The negative test has to come before the casts: -1 turned into size_t would be a huge index.
    if (a < 0 || b < 0 || std::size_t(a) >= lines_.size() || std::size_t(b) >= lines_.size()) return;
    std::swap(lines_[std::size_t(a)], lines_[std::size_t(b)]);
}

// ------------------------------------------------------------------------------------------- the command

QString CLineMerger::Refusal() const {
    const LineRecords& lines = lines_;
    if (lines.size() < 2) return QStringLiteral("More than one line must be checked to run Merge");
    // Empty until the first line has been read. Each later line is compared with that first one,
    // not with its neighbour, so small differences cannot add up along the list.
    std::optional<SAcquisition> first;
    for (const auto& line : lines) {
        const auto header = line->GetGprParam();
        // An unreadable header is an exception and not a refusal text, so the caller has to handle
        // both.
        if (!header) throw CError(-1600, "HD or DT1 file error!: " + line->FileName().string(), 5, kSource);
        const SAcquisition settings(*header);
        if (!first) {
            first = settings;
        } else if (!(settings == *first)) {
            return QStringLiteral(
                "The checked lines cannot be merged due to differing acquisition settings.\nAll lines must "
                "have the same: \n\nSurvey Type \nFrequency \nStep Size \nTime Sampling Interval \nAntenna "
                "Separation");
        }
    }
    return {};
}

// Works in stages: check the name, gather every source, let the core write the pair, import it,
// then copy the observations. Only a refused name comes back as text. Cancelling and failures
// return an empty string too, so an empty result does not prove that a line was made.
QString CLineMerger::Merge(const QString& name) {
    if (lines_.size() < 2) return {};
    Project& project = doc_.ProjectPtr();
    const fs::path work = project.WorkDir();

    // The name becomes a file of the work folder: only a plain file name that needs no change is taken.
    const std::string typed = name.toStdString();
    // SanitizeName works on a copy, and the name passes only if the copy still equals what was
    // typed. A name that would need altering is refused, not silently changed. CheckedJoin then
    // has to place the ".HD" path inside the work folder.
    std::string clean = typed;
    const std::optional<fs::path> output =
        cfile::SanitizeName(clean, false) && clean == typed ? CheckedJoin(work, typed + ".HD") : std::nullopt;
    if (!output)
        return QString(
                   "\"%1\" cannot be the name of the merged line: give a file name without "
                   "folders or characters that file names may not hold.")
            .arg(name);

    try {
        // Every line's header and where its files are, before anything is written.
        const LineRecords lines = lines_;
        std::vector<LineMerge::SSource> sources;
        for (const auto& record : lines) {
            const auto collection = project.Collection(record->CollectionID());
            const auto header = doc_.LineHeaderPath(*record);
            auto params = record->GetGprParam();
            // One unreadable line stops the merge here, while no output exists yet. A header
            // object without a parameter record counts as unreadable too.
            if (!header || !params || !params->GetGprParam())
                throw CError(-1600, "HD or DT1 file error!: " + record->FileName().string(), 5, kSource);
            // The last field is the folder part of the collection name joined with the file name:
            // collection "A" and file "sub/x.HD" give "A/sub". Without a collection, "x.HD" gives
            // an empty string.
            sources.push_back({*header, std::move(params),
                               ((collection ? collection->Name() : fs::path()) / record->FileName())
                                   .parent_path()
                                   .generic_string()});
        }

        const Ui::CBusy busy = doc_.Host().ShowBusy();
        CProgress progress(doc_.Host(), "Merging...");
        progress.SetLine(1, "Processing Line Data");
        LineMerge::SSeams seams;
        // Captures the progress by reference, which holds because the seams are used only by the
        // call below, while `progress` is alive.
        seams.progress = [&progress](std::size_t done, std::size_t total) {
            progress.SetProgress(done, total);
        };
        seams.failAllocation = [] { return CScopedMergeHook::Ask(-1); };
        // The hook is asked first, so a test hears of each line even when the user has cancelled.
        // Either answer stops the merge.
        seams.stopAfter = [&progress](int line) {
            return CScopedMergeHook::Ask(line) || progress.Cancelled();
        };
        const LineMerge::SResult merge = LineMerge::MergeLinePairs(sources, *output, seams);
        // Only Merged goes on to the import; each other outcome returns from its case.
        switch (merge.outcome) {
            case LineMerge::EOutcome::Merged:
                break;
            case LineMerge::EOutcome::Cancelled:
                return {};
            case LineMerge::EOutcome::OutOfMemory: {
                const std::shared_ptr<IMessenger> messenger = MessengerOf(doc_.Host());
                // The progress is stopped before the message is shown.
                progress.Stop();
                if (messenger)
                    messenger->ErrorMessage("Failed to merge line [" + lines.front()->Name().string() +
                                            "]. Error: Out of memory.");
                return {};
            }
            case LineMerge::EOutcome::TracesNotWritten:
                progress.Fail(CError(
                    -1600, "Failed to save the merged line! Error: Error writing gpr data-file", 5, kSource));
                return {};
            case LineMerge::EOutcome::HeaderNotWritten:
                progress.Fail(CError(
                    -1600, "Failed to save the merged line! Error: Error writing gpr meta-file", 5, kSource));
                return {};
        }

        // Into the lines' own lineset when they all came from one, else into a new one.
        const auto firstCollection = project.Collection(lines.front()->CollectionID());
        // Lines from collections 7, 7, 7 go back into 7 if it is a lineset. Lines from 7, 7, 9, or
        // all from one collection of another type, get a new lineset.
        const bool together = firstCollection && firstCollection->Type() == COLLECTION_LINESET &&
                              std::all_of(lines.begin(), lines.end(), [&](const auto& line) {
                                  return line->CollectionID() == firstCollection->Id();
                              });
        const int target = together ? firstCollection->Id()
                                    : project.NewCollection(COLLECTION_LINESET, "New Lineset", CB_RENAME_NEW);
        if (target == 0) throw CError(-1600, "Cannot make a lineset for the merged line", 5, kSource);
        progress.SetLine(1, "Importing the merged line into current project.");
        std::pair<int, char> zone(0, 0);
        const int id = project.ImportLine(target, merge.header, zone, CB_RENAME_NEW, true, false, true);
        const auto collection = project.Collection(target);
        // An id of zero or below gives a null line, and the copying of observations is then
        // skipped.
        const auto line = id > 0 && collection ? collection->Line(id) : nullptr;
        if (line) {
            bool orphans = false;
            // Sources were pushed in the order of `lines`, so placement i belongs to line i. Its
            // offset and shift move that line's observations to where its traces now lie.
            for (std::size_t i = 0; i < lines.size(); ++i)
                line->CopyObservations(*lines[i], orphans, double(merge.placements[i].offset),
                                       double(merge.placements[i].shift));
        }
        progress.Stop();
        doc_.RefreshPanes(false);
        doc_.SetModifiedFlag(true);
        doc_.RefreshTree(target);
    } catch (const CError& error) {
        // Errors thrown anywhere in the block end here. The progress and busy objects have already
        // been destroyed by then, as they are local to the block.
        if (const auto messenger = MessengerOf(doc_.Host())) messenger->ErrorMessage(error.what());
    }
    return {};
}

// ------------------------------------------------------------------------------------------ the test seam

CLineMerger::CScopedMergeHook::CScopedMergeHook(MergeHook hook)
    : hook_(std::move(hook)), outer_(t_merge_hook) {
    // The previous hook was saved in `outer_` by the initialiser, before this line replaces it.
    t_merge_hook = this;
}

CLineMerger::CScopedMergeHook::~CScopedMergeHook() {
    // Scopes have to end in reverse order on the thread that made them: with A outside B, the end
    // of B brings A back.
    t_merge_hook = outer_;
}

bool CLineMerger::CScopedMergeHook::Ask(int line) {
    // Only the innermost hook is asked, and its false is not passed on to an outer one. An empty
    // function also answers false.
    const CScopedMergeHook* hook = t_merge_hook;
    return hook && hook->hook_ && hook->hook_(line);
}

}  // namespace Orlo::ProjectManager
