#pragma once
// One GPR line in memory: its `.HD` header, the 128-byte trace headers of its `.DT1` file, the samples as
// floats in millivolts indexed [trace][sample], and the project it belongs to. The 16-bit samples are
// converted while the file is read and while it is written, never held. Processing reads a source line and
// writes a destination line made from it; copies share header, buffer and samples.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"
#include "utils/gpr/line_pair.h"

class CDT1File;

namespace Orlo {
struct SGprParam;
namespace DB {
class CDBGprLine;
}  // namespace DB
}  // namespace Orlo

namespace Orlo {

/// The line data object. Lines made by the factories are owned through shared pointers.
class GprLineData : public IGprLineData, public IGprProcessingParam {
public:
    /// An empty line: no header, no trace buffer, no samples.
    explicit GprLineData(std::shared_ptr<Project> project);
    /// A line over the given samples, without header or trace buffer.
    GprLineData(std::shared_ptr<Project> project, std::shared_ptr<SampleArray> data);
    /// A destination for processing `source` (see InitializeDestination); with `copyName` it takes the
    /// source's file name.
    GprLineData(std::shared_ptr<Project> project, const IGprLineData& source, bool copyName);
    /// Shares every member with the other line.
    GprLineData(const GprLineData& other) = default;
    GprLineData& operator=(const GprLineData& other) = default;
    ~GprLineData() override;

    // Extent: read from the sample array; the setters resize it (see SetArraySize).
    void SampleIdxBegin(long long value) override;
    long long SampleIdxBegin() const override;
    void SampleIdxLast(long long value) override;
    long long SampleIdxLast() const override;
    void TraceIdxBegin(long long value) override;
    long long TraceIdxBegin() const override;
    void TraceIdxLast(long long value) override;
    long long TraceIdxLast() const override;

    /// Takes a copy of the source's header, its extent (fresh zero samples of its own), parameters and a
    /// byte copy of its trace buffer. False when the buffer cannot be allocated; std::bad_cast for
    /// another implementation.
    bool InitializeDestination(const IGprLineData& source) override;
    void GprProcessingParam(const SGprProcessingParam& params) override;
    SGprProcessingParam GprProcessingParam() const override;
    /// Takes a copy of the header and the extent of its trace and sample counts.
    void LegacyGprParam(const GprParam& params) override;
    /// The header, read from the file name on first use; null when there is none.
    std::shared_ptr<GprParam> LegacyGprParam() const override;
    /// Follows `count` traces inserted (removed clear, count >= 0) or removed (removed set, count <= 0) at
    /// `trace` in the line's database record: its observations and GPS positions are renumbered. True
    /// when the project database holds no record for the line (no database, no line part in the file
    /// name, an unknown collection); false without a header, or when the count contradicts the flag.
    bool ResetPositions(double trace, double count, bool removed) override;
    void Filename(const std::string& name) override;
    std::string Filename() const override;
    std::shared_ptr<Project> GetProject() const override;
    /// Reads `<base>.hd` and `<base>.dt1` (each found whatever the case of its name); 0, or the failing
    /// reader's code (-1 no header file). A failed load keeps the line as it was.
    int Load(const std::string& path) override;
    /// Load from the bytes of the two files; `path` becomes the line's file name. Codes as Load.
    int LoadBytes(const std::string& path, std::string_view hd, std::string_view dt1);
    /// The warning of the load that gave the line its traces (a trace file longer than its header says).
    std::string LoadWarning() const;
    /// Writes `<base>.dt1` and `<base>.hd`, whose time zero counts from the first saved sample; both are
    /// complete before either replaces its old file, so a failure leaves the old pair. The line itself is
    /// not changed. 0, or a nonzero code with a description in the sink.
    int Save(const std::string& path, IProcessParameterErrorInfo* errors) const override;
    /// The same with a seam that fails chosen steps of the save.
    int Save(const std::string& path, IProcessParameterErrorInfo* errors, const LinePairFault& fault) const;
    /// Saves under the line's file name.
    int Save(IProcessParameterErrorInfo* errors) const;
    /// Sizes the samples to the extent and brings the header's counts and final position in line.
    bool Extent(const IExtent<long long>& extent) override;
    const IExtent<long long>& Extent() const override { return *this; }
    /// Takes the extent of the array's index ranges.
    bool Extent(const SampleArray& array);
    std::shared_ptr<SampleArray> data() override { return data_; }
    std::shared_ptr<const SampleArray> data() const override { return data_; }
    std::shared_ptr<const SampleArray> c_data() const { return data_; }
    void SetData(std::shared_ptr<SampleArray> array) { data_ = std::move(array); }
    /// Makes this line a second handle on the source's header, samples and trace records.
    bool MoveData(IGprLineData& source) override;
    std::string DecomposeLine(std::string* first, std::string* second) const override;
    /// The headers of the requested traces that the buffer holds, indexed by trace number (negative for
    /// the traces a pad puts in front of trace 0).
    std::optional<ConstTraceHeaderView> TraceHeaders(const IExtent<long long>* extent) const override;
    /// Like the read-only form; a request for traces the buffer does not hold gives the line a buffer of
    /// its extent that keeps the existing headers of its traces and the file name.
    std::optional<TraceHeaderView> TraceHeaders(const IExtent<long long>* extent) override;
    /// Whether the header names its own trace-header words ("TRACEHEADERDEF_").
    bool IsTraceHeaderDef() const;
    /// Unequal only when both lines have a trace buffer and their file names differ.
    bool operator==(const IGprLineData& other) const override;
    long NumFiducials() const override;
    SFiducialData GetFiducialIdx(long index) const override;
    bool IsMux() const override;
    void IsDewowed(bool dewowed) override;
    bool IsDewowed() const override;
    double TimeToTZFromFirstSample() const override;
    /// The position sets of the line's database record, single-pass; a set changed through the iterator
    /// is written when the iterator moves on. At the end when the database holds no record for the line.
    /// The iterators must not outlive the project database.
    PositionSetIterator PositionSetBegin() const override;
    PositionSetIterator PositionSetEnd() const override;

    // Processing parameters, kept in the header.
    void StepSize_m(double metres) override;
    double StepSize_m() const override;
    void TimeZeroIdx(double index) override;
    double TimeZeroIdx() const override;
    void SampleDeltaT_ns(double ns) override;
    double SampleDeltaT_ns() const override;
    void Freq_MHz(double mhz) override;
    double Freq_MHz() const override;
    void AntennaSeparation_m(double metres) override;
    double AntennaSeparation_m() const override;
    void TraceIdxZeroPos_m(double metres) override;
    double TraceIdxZeroPos_m() const override;
    void LastTraceIdx(double index) override;
    double LastTraceIdx() const override;
    double TimeWindow_ns() const override;
    void TimeWindow_ns(double ns) override;

    static std::shared_ptr<IGprLineData> MakeGprLine(std::shared_ptr<Project> project);
    /// Loads the line; throws CError "HD or DT1 file error!" when that fails.
    static std::shared_ptr<IGprLineData> MakeGprLine(std::shared_ptr<Project> project,
                                                     const std::filesystem::path& path);
    static std::shared_ptr<IGprLineData> MakeGprLine(std::shared_ptr<Project> project,
                                                     const IGprLineData& source, bool copyName);

protected:
    /// Brings the "Straight" positions of the line's database record in step with its start, step and
    /// trace count: trace 1 at the start, the last trace at start + (traces - 1) x step, in metres. False,
    /// with nothing written, when the line has no header, no project database, no record there or no
    /// such set.
    virtual bool Reset2PointPositions();

private:
    /// The line's record in the project database, found from the file name `<collection>/<line path>`
    /// and made when the collection does not hold the line yet. Null without a project database, for a
    /// file name without a line part, and for a collection that the project does not have (no record is
    /// made then, nor a collection).
    std::shared_ptr<DB::CDBGprLine> MakeDBLineObject() const;
    /// Reads the trace records of a pair whose header is loaded and takes the pair's header, the trace
    /// headers and the samples; the line is unchanged when that fails.
    int TakeTraces(CLinePair& pair, const std::string& path,
                   const std::function<int(ITraceRecordSink&)>& read);
    /// A zeroed header buffer in place of the old one, one record for each trace of the line's extent.
    bool SetupCDP();
    bool SetArraySize(long long traceBegin, long long traceLast, long long sampleBegin, long long sampleLast);
    void FixLegacyExtents(SGprParam& record, const IExtent<long long>& extent) const;
    static void GetExtentsFromLegacy(IExtent<long long>& extent, const SGprParam& record);
    /// The header record, or CError -100 naming the accessor.
    SGprParam& Record(const char* accessor) const;

    // The trace headers (a buffer of 128-byte records), their fiducials and the file name.
    std::shared_ptr<CDT1File> dt1File_;
    // The trace number of the buffer's record 0: 0 for a buffer read from a file, so that record t holds
    // trace t; the line's first trace for a buffer made for its extent, so that a line that starts before
    // trace 0 (padded in front) has records for those traces too.
    long long firstRecordTrace_ = 0;
    std::shared_ptr<SampleArray> data_;
    mutable std::shared_ptr<GprParam> params_;
    std::shared_ptr<Project> project_;
    bool copyName_ = false;
};

}  // namespace Orlo
