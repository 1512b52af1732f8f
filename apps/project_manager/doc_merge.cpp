// Merging lines: two or more checked lines of the same acquisition settings joined end to end into one new
// line in the order the merge dialog gives, their time zeros aligned, their trace numbers and positions
// continued from the first line's, their observations carried over, and the new line imported into the
// project.
//
// The merged pair is written as a stream: each line's trace records are read a chunk at a time, shifted
// down to the common time zero and renumbered in one buffer allocated once for the whole merge, and
// appended to the new trace file. The merged samples are never held whole, so the merge needs no more
// memory for ten long lines than for two short ones. The pair only replaces anything once it is complete:
// a cancel, a failed allocation or a failed read or write leaves nothing behind.

#include <QMessageBox>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/dialogs/merge_dlg.h"
#include "apps/project_manager/doc_progress_p.h"
#include "apps/project_manager/main_frame.h"
#include "apps/project_manager/vadro_project_app.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "dialogs/modal_run.h"
#include "platform/ui/wait_cursor.h"
#include "project/project.h"
#include "utils/core/numeric.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/line_pair.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kSource = "doc_merge";
constexpr double kSettingsTolerance = 2.220446049250313e-16;
constexpr std::size_t kTraceHeaderBytes = sizeof(SDT1TraceHeader);
/// Records pass through a buffer of about this size: large enough that reading and writing take few
/// calls, small beside any line worth merging.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

CVADRO_ProjectDoc::MergeHook& Hook() {
    static CVADRO_ProjectDoc::MergeHook hook;
    return hook;
}
long long& Allocations() {
    static long long count = 0;
    return count;
}

/// The acquisition values the merged lines must share.
struct SAcquisition {
    std::string mode;
    double frequency = 0, step = 0, interval = 0, separation = 0;

    explicit SAcquisition(const GprParam& header) {
        const auto record = header.GetGprParam();
        if (!record) return;
        mode = record->SurveyMode;
        while (!mode.empty() && mode.back() == '\r') mode.pop_back();
        frequency = record->Freq_MHz;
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

/// The merge dialog's view of the document.
class CMergeList : public IMergeLines {
public:
    explicit CMergeList(CVADRO_ProjectDoc& document) : document_(document) {}
    void SelectedLineNames(QStringList& names) const override { document_.SelectedLineNames(names); }
    void SwapEntries(int a, int b) override {
        auto& lines = *document_.SelectedLines;
        if (a < 0 || b < 0 || std::size_t(a) >= lines.size() || std::size_t(b) >= lines.size()) return;
        std::swap(lines[std::size_t(a)], lines[std::size_t(b)]);
    }
    void MergeLines(const QString& name) override { document_.MergeLines(name); }

private:
    CVADRO_ProjectDoc& document_;
};

/// One line of a merge, read before anything is written.
struct SMergedLine {
    std::shared_ptr<DB::CDBGprLine> record;
    std::string name;    ///< for messages
    std::string folder;  ///< the folder part of its path, for the merged header's comment
    fs::path header;     ///< below the work folder
    uint32_t traces = 0, samples = 0;
    double timeZero = 0;   ///< 1-based sample of time zero
    double step = 0;       ///< in the header's own unit, as the trace positions are
    long long shift = 0;   ///< samples the line moves down to the common time zero
    long long offset = 0;  ///< its first trace in the merged line
};

/// Takes one line's records as they are read and appends them to the merged trace file: the samples moved
/// down by the line's shift (zeros above and below); the first line's trace numbers and positions as they
/// are, every later line's continued from the trace before.
class CMergeSink : public ITraceRecordSink {
public:
    CMergeSink(CLinePairWriter& writer, char* input, std::size_t inputBytes, char* output,
               std::size_t outputBytes, uint32_t samples, bool ownLayout)
        : writer_(writer),
          input_(input),
          inputBytes_(inputBytes),
          output_(output),
          outputBytes_(outputBytes),
          samples_(samples),
          ownLayout_(ownLayout) {}

    /// The line read next; `first` for the merge's first line, whose positions stay as they are.
    void Begin(const SMergedLine& line, bool first) {
        line_ = &line;
        first_ = first;
    }
    bool Failed() const { return failed_; }

    char* Place(int64_t, int64_t& count) override {
        if (failed_) return nullptr;
        const std::size_t in = InRecord(), out = OutRecord();
        const int64_t room = int64_t(std::min(inputBytes_ / in, outputBytes_ / out));
        count = std::max<int64_t>(1, std::min(count, room));
        return input_;
    }

    void Filled(int64_t, int64_t count) override {
        const std::size_t in = InRecord(), out = OutRecord();
        const std::size_t before = std::size_t(line_->shift) * 2, body = std::size_t(line_->samples) * 2;
        const std::size_t after = out - kTraceHeaderBytes - before - body;
        for (int64_t k = 0; k < count; ++k) {
            const char* from = input_ + std::size_t(k) * in;
            char* to = output_ + std::size_t(k) * out;
            std::memcpy(to, from, kTraceHeaderBytes);
            SDT1TraceHeader header;
            std::memcpy(&header, to, kTraceHeaderBytes);
            if (first_) {
                number_ = header.TraceNumber;
                position_ = header.Position;
            } else {
                number_ += 1;
                header.TraceNumber = float(number_);
                position_ = Round(position_ + line_->step, 3);
                header.Position = float(position_);
            }
            if (!ownLayout_) header.PtsPerTrace = float(samples_);
            std::memcpy(to, &header, kTraceHeaderBytes);
            char* samples = to + kTraceHeaderBytes;
            std::memset(samples, 0, before);
            std::memcpy(samples + before, from + kTraceHeaderBytes, body);
            std::memset(samples + before + body, 0, after);
        }
        if (!writer_.WriteTraces(output_, std::size_t(count) * out)) failed_ = true;
    }

private:
    std::size_t InRecord() const { return kTraceHeaderBytes + 2 * std::size_t(line_->samples); }
    std::size_t OutRecord() const { return kTraceHeaderBytes + 2 * std::size_t(samples_); }

    CLinePairWriter& writer_;
    char* input_;
    std::size_t inputBytes_;
    char* output_;
    std::size_t outputBytes_;
    uint32_t samples_;
    bool ownLayout_;
    const SMergedLine* line_ = nullptr;
    bool first_ = false;
    double number_ = 0;
    double position_ = 0;
    bool failed_ = false;
};

bool NamesOwnTraceHeaderWords(const GprParam& header) {
    for (auto it = header.CommentsBegin(); it != header.CommentsEnd(); ++it)
        if (it->find("TRACEHEADERDEF_") != std::string::npos) return true;
    return false;
}

}  // namespace

// ------------------------------------------------------------------------------------ the selected lines

void CVADRO_ProjectDoc::CollectSelectedLines(bool fallBackToSelection) {
    if (!SelectedLines) SelectedLines = std::make_shared<std::vector<std::shared_ptr<DB::CDBGprLine>>>();
    SelectedLines->clear();
    const std::vector<std::string> arguments = LineArguments(false, false, fallBackToSelection, false);
    if (arguments.empty()) return;
    ForEachLine(
        arguments, {},
        [this](const std::shared_ptr<DB::CDBCollection>&, const std::shared_ptr<DB::CDBGprLine>& line,
               const std::shared_ptr<void>&) {
            if (line) SelectedLines->push_back(line);
            return true;
        },
        nullptr);
}

void CVADRO_ProjectDoc::SelectedLineNames(QStringList& names) const {
    if (!SelectedLines || !project_) return;
    for (const auto& line : *SelectedLines) {
        const auto collection = project_->Collection(line->CollectionID());
        const fs::path name = (collection ? collection->Name() : fs::path()) / line->Name();
        names << QString::fromStdString(name.generic_string());
    }
}

// ------------------------------------------------------------------------------------------- the command

void CVADRO_ProjectDoc::OnMergeLines() {
    CollectSelectedLines(false);
    const auto& lines = *SelectedLines;
    if (lines.size() < 2) {
        app_.AppMessageBox("More than one line must be checked to run Merge", QMessageBox::Ok);
        return;
    }
    std::optional<SAcquisition> first;
    for (const auto& line : lines) {
        const auto header = line->GetGprParam();
        if (!header) throw CError(-1600, "HD or DT1 file error!: " + line->FileName().string(), 5, kSource);
        const SAcquisition settings(*header);
        if (!first) {
            first = settings;
        } else if (!(settings == *first)) {
            app_.AppMessageBox(
                "The checked lines cannot be merged due to differing acquisition settings.\nAll lines must "
                "have the same: \n\nSurvey Type \nFrequency \nStep Size \nTime Sampling Interval \nAntenna "
                "Separation",
                QMessageBox::Ok);
            return;
        }
    }
    CMergeList list(*this);
    CMergeDlg dialog(list, app_.MainFrame());
    RunModal(dialog);
}

void CVADRO_ProjectDoc::MergeLines(const QString& name) {
    if (!SelectedLines || SelectedLines->size() < 2) return;
    Project& project = ProjectPtr();
    const fs::path work = project.WorkDir();

    // The name becomes a file of the work folder: only a plain file name that needs no change is taken.
    const std::string typed = name.toStdString();
    std::string clean = typed;
    const std::optional<fs::path> output =
        cfile::SanitizeName(clean, false) && clean == typed ? CheckedJoin(work, typed + ".HD") : std::nullopt;
    if (!output) {
        app_.AppMessageBox(QString("\"%1\" cannot be the name of the merged line: give a file name without "
                                   "folders or characters that file names may not hold.")
                               .arg(name),
                           QMessageBox::Ok, QMessageBox::Warning);
        return;
    }

    try {
        // Every line's counts and time zero, and where its files are, before anything is written.
        std::vector<SMergedLine> lines;
        double maxTimeZero = 0;
        for (const auto& record : *SelectedLines) {
            SMergedLine line;
            line.record = record;
            line.name = record->Name().string();
            const auto collection = project.Collection(record->CollectionID());
            line.folder = ((collection ? collection->Name() : fs::path()) / record->FileName())
                              .parent_path()
                              .generic_string();
            const auto header = LineHeaderPath(*record);
            const auto params = record->GetGprParam();
            const auto values = params ? params->GetGprParam() : nullptr;
            if (!header || !values)
                throw CError(-1600, "HD or DT1 file error!: " + record->FileName().string(), 5, kSource);
            line.header = *header;
            line.traces = values->NumTraces;
            line.samples = values->PtsPerTrace;
            line.timeZero = values->TimeZeroPt;
            line.step = values->StepSizeUsed.value;
            maxTimeZero = std::max(maxTimeZero, line.timeZero);
            lines.push_back(std::move(line));
        }
        long long traces = 0, samples = 0;
        std::size_t widest = 0;
        for (SMergedLine& line : lines) {
            line.shift = static_cast<long long>(std::trunc(maxTimeZero - line.timeZero));
            line.offset = traces;
            traces += line.traces;
            samples = std::max(samples, line.shift + line.samples);
            widest = std::max(widest, kTraceHeaderBytes + 2 * std::size_t(line.samples));
        }

        // The merged header: the first line's, with the merged counts, time zero and time window, and
        // the names of the merged lines' folders in a comment.
        const auto firstHeader = lines.front().record->GetGprParam();
        GprParam merged;
        merged = *firstHeader;  // the assignment keeps the header's position unit
        SGprParam& record = *merged.GetGprParam();
        record.NumTraces = static_cast<uint32_t>(traces);
        record.PtsPerTrace = static_cast<uint32_t>(samples);
        record.TimeZeroPt = maxTimeZero;
        record.TimeWindow_ns = static_cast<double>(samples) * record.SampleInterval_ns;
        record.FinalPosition =
            SMeasure(GprParam::PositionAt(record.StartPosition, record.StepSizeUsed, double(traces - 1)),
                     record.StepSizeUsed.units);
        std::string comment = "MERGED FROM FOLLOWING LINES:";
        for (const SMergedLine& line : lines) comment += "\n" + line.folder;
        merged.AddComment(comment);

        const Ui::CWaitCursor wait;
        CProgress progress(app_.Messenger(), "Merging...");
        progress.SetLine(1, "Processing Line Data");
        auto failOutOfMemory = [&] {
            const std::shared_ptr<WinMessenger> messenger = app_.Messenger();
            progress.Stop();
            if (messenger)
                messenger->ErrorMessage("Failed to merge line [" + lines.front().name +
                                        "]. Error: Out of memory.");
        };

        // One buffer for the whole merge: a chunk of the widest line's records as read, and the same
        // records as written.
        const std::size_t outRecord = kTraceHeaderBytes + 2 * std::size_t(samples);
        const std::size_t records = std::max<std::size_t>(1, kChunkBytes / std::max(widest, outRecord));
        std::vector<char> buffer;
        try {
            if (Hook() && Hook()(-1)) throw std::bad_alloc();
            buffer.resize(records * (widest + outRecord));
            ++Allocations();
        } catch (const std::bad_alloc&) {
            failOutOfMemory();
            return;
        }

        const CLinePair pair(output->string());  // an existing pair is replaced in its own letter case
        CLinePairWriter writer(pair.HeaderPath(), pair.TracePath());
        if (!writer.Open())
            throw CError(-1600, "Failed to save the merged line! Error: Error writing gpr data-file", 5,
                         kSource);
        CMergeSink sink(writer, buffer.data(), records * widest, buffer.data() + records * widest,
                        records * outRecord, uint32_t(samples), NamesOwnTraceHeaderWords(merged));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            progress.SetProgress(i, lines.size());
            sink.Begin(lines[i], i == 0);
            CLinePair source(lines[i].header.string());
            const int read = source.HeaderFound() ? source.LoadHeader() : -1;
            if (read != 0 || source.LoadTraces(sink) != 0) {
                if (sink.Failed()) break;
                throw CError(-1600, "HD or DT1 file error!: " + lines[i].header.string(), 5, kSource);
            }
            if (sink.Failed()) break;
            // Cancelled: the writer removes what it wrote as it goes.
            if ((Hook() && Hook()(int(i))) || progress.Cancelled()) return;
        }
        if (sink.Failed()) {
            progress.Fail(CError(-1600, "Failed to save the merged line! Error: Error writing gpr data-file",
                                 5, kSource));
            return;
        }
        if (merged.MakeHDCompliant(nullptr, nullptr, nullptr) == 0 ||
            writer.Commit(merged.SaveBytes()) != CLinePairWriter::OK) {
            progress.Fail(CError(-1600, "Failed to save the merged line! Error: Error writing gpr meta-file",
                                 5, kSource));
            return;
        }

        // Into the lines' own lineset when they all came from one, else into a new one.
        const auto firstCollection = project.Collection(lines.front().record->CollectionID());
        const bool together = firstCollection && firstCollection->Type() == COLLECTION_LINESET &&
                              std::all_of(lines.begin(), lines.end(), [&](const SMergedLine& line) {
                                  return line.record->CollectionID() == firstCollection->Id();
                              });
        const int target = together ? firstCollection->Id()
                                    : project.NewCollection(COLLECTION_LINESET, "New Lineset", CB_RENAME_NEW);
        if (target == 0) throw CError(-1600, "Cannot make a lineset for the merged line", 5, kSource);
        progress.SetLine(1, "Importing the merged line into current project.");
        std::pair<int, char> zone(0, 0);
        const int id = project.ImportLine(target, pair.HeaderPath(), zone, CB_RENAME_NEW, true, false, true);
        const auto collection = project.Collection(target);
        const auto line = id > 0 && collection ? collection->Line(id) : nullptr;
        if (line) {
            bool orphans = false;
            for (const SMergedLine& source : lines)
                line->CopyObservations(*source.record, orphans, double(source.offset), double(source.shift));
        }
        progress.Stop();
        RefreshPanes(false);
        SetModifiedFlag(true);
        RefreshTree(target);
    } catch (const CError& error) {
        if (const auto messenger = app_.Messenger()) messenger->ErrorMessage(error.what());
    }
}

// ------------------------------------------------------------------------------------------ commands

bool CVADRO_ProjectDoc::OnMergeCommand(int id) {
    if (id != kMergeLines) return false;
    if (project_) OnMergeLines();
    return true;
}

bool CVADRO_ProjectDoc::UpdateMergeCommand(int id, Ui::SCommandState& state) const {
    if (id != kMergeLines) return false;
    state.enabled = project_ && !LineArguments(false, false, false, false).empty();
    return true;
}

bool CVADRO_ProjectDoc::RunsMergeCommand(int id) {
    return id == kMergeLines;
}

CVADRO_ProjectDoc::MergeHook CVADRO_ProjectDoc::SetMergeHook(MergeHook hook) {
    std::swap(Hook(), hook);
    return hook;
}

long long CVADRO_ProjectDoc::MergeBufferAllocations() {
    return Allocations();
}

}  // namespace Orlo::ProjectManager
