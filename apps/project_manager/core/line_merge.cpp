// Merging line pairs: see line_merge.h.

#include "apps/project_manager/core/line_merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/line_pair.h"

namespace Orlo::ProjectManager::LineMerge {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSource = "doc_merge";
constexpr std::size_t kTraceHeaderBytes = sizeof(SDT1TraceHeader);
/// Records pass through a buffer of about this size: large enough that reading and writing take few
/// calls, small beside any line worth merging.
constexpr std::size_t kChunkBytes = std::size_t(1) << 20;

/// One line's counts as the merge reads them.
struct SLine {
    uint32_t samples = 0;
    double step = 0;  ///< in the header's own unit, as the trace positions are
    long long shift = 0;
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
    void Begin(const SLine& line, bool first) {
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
    const SLine* line_ = nullptr;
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

SResult MergeLinePairs(const std::vector<SSource>& sources, const fs::path& output, const SSeams& seams) {
    SResult result;
    if (sources.empty()) throw CError(-1600, "No line to merge", 5, kSource);
    // Every line's counts and time zero before anything is written.
    std::vector<SLine> lines;
    std::vector<uint32_t> traceCounts;
    std::vector<double> timeZeros;
    double maxTimeZero = 0;
    for (const SSource& source : sources) {
        const auto values = source.params ? source.params->GetGprParam() : nullptr;
        if (!values) throw CError(-1600, "HD or DT1 file error!: " + source.header.string(), 5, kSource);
        SLine line;
        line.samples = values->PtsPerTrace;
        line.step = values->StepSizeUsed.value;
        lines.push_back(line);
        traceCounts.push_back(values->NumTraces);
        timeZeros.push_back(values->TimeZeroPt);
        maxTimeZero = std::max(maxTimeZero, values->TimeZeroPt);
    }
    long long traces = 0, samples = 0;
    std::size_t widest = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SLine& line = lines[i];
        line.shift = static_cast<long long>(std::trunc(maxTimeZero - timeZeros[i]));
        result.placements.push_back({line.shift, traces});
        traces += traceCounts[i];
        samples = std::max(samples, line.shift + line.samples);
        widest = std::max(widest, kTraceHeaderBytes + 2 * std::size_t(line.samples));
    }

    // The merged header: the first line's, with the merged counts, time zero and time window, and the
    // names of the merged lines' folders in a comment.
    GprParam merged;
    merged = *sources.front().params;  // the assignment keeps the header's position unit
    SGprParam& record = *merged.GetGprParam();
    record.NumTraces = static_cast<uint32_t>(traces);
    record.PtsPerTrace = static_cast<uint32_t>(samples);
    record.TimeZeroPt = maxTimeZero;
    record.TimeWindow_ns = static_cast<double>(samples) * record.SampleInterval_ns;
    record.FinalPosition =
        SMeasure(GprParam::PositionAt(record.StartPosition, record.StepSizeUsed, double(traces - 1)),
                 record.StepSizeUsed.units);
    std::string comment = "MERGED FROM FOLLOWING LINES:";
    for (const SSource& source : sources) comment += "\n" + source.folder;
    merged.AddComment(comment);

    // One buffer for the whole merge: a chunk of the widest line's records as read, and the same records
    // as written.
    const std::size_t outRecord = kTraceHeaderBytes + 2 * std::size_t(samples);
    const std::size_t records = std::max<std::size_t>(1, kChunkBytes / std::max(widest, outRecord));
    std::vector<char> buffer;
    try {
        if (seams.failAllocation && seams.failAllocation()) throw std::bad_alloc();
        buffer.resize(records * (widest + outRecord));
        result.bufferAllocated = true;
    } catch (const std::bad_alloc&) {
        result.outcome = EOutcome::OutOfMemory;
        return result;
    }

    const CLinePair pair(output.string());  // an existing pair is replaced in its own letter case
    result.header = pair.HeaderPath();
    CLinePairWriter writer(pair.HeaderPath(), pair.TracePath());
    if (!writer.Open())
        throw CError(-1600, "Failed to save the merged line! Error: Error writing gpr data-file", 5, kSource);
    CMergeSink sink(writer, buffer.data(), records * widest, buffer.data() + records * widest,
                    records * outRecord, uint32_t(samples), NamesOwnTraceHeaderWords(merged));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (seams.progress) seams.progress(i, lines.size());
        sink.Begin(lines[i], i == 0);
        CLinePair source(sources[i].header.string());
        const int read = source.HeaderFound() ? source.LoadHeader() : -1;
        if (read != 0 || source.LoadTraces(sink) != 0) {
            if (sink.Failed()) break;
            throw CError(-1600, "HD or DT1 file error!: " + sources[i].header.string(), 5, kSource);
        }
        if (sink.Failed()) break;
        // Stopped: the writer removes what it wrote as it goes.
        if (seams.stopAfter && seams.stopAfter(int(i))) {
            result.outcome = EOutcome::Cancelled;
            return result;
        }
    }
    if (sink.Failed()) {
        result.outcome = EOutcome::TracesNotWritten;
        return result;
    }
    if (merged.MakeHDCompliant(nullptr, nullptr, nullptr) == 0 ||
        writer.Commit(merged.SaveBytes()) != CLinePairWriter::OK) {
        result.outcome = EOutcome::HeaderNotWritten;
        return result;
    }
    return result;
}

}  // namespace Orlo::ProjectManager::LineMerge
