// Processing parameters and header access: every parameter lives in the line's `.HD` header.
#include <algorithm>
#include <cmath>
#include <limits>

#include "project/line_data/gpr_line_data.h"
#include "project/line_data/gpr_line_data_files_p.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/gpr_desati.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

namespace {
const char* const kSource = "gpr_line_data";

// Both ways in the decimals the conversion carries, so that a header value read back and set again
// (0.25 ft to 0.0762 m and back) is written as it was read, not as 0.24999999999999997.
double ToMetres(const SMeasure& m) {
    return GprParam::ConvertLength(m.value, m.units, UNIT_TYPE::METER);
}
/// Stores metres in the quantity's own unit.
void FromMetres(SMeasure& m, double metres) {
    // Only the value changes and the unit stays: 0.3048 m put into a field held in feet is stored
    // as 1.
    m.value = GprParam::ConvertLength(metres, UNIT_TYPE::METER, m.units);
}
}  // namespace

// Common gate for most accessors below. It hands out the live header record, even from a const
// line, so writes through the reference change the header itself. It does not load a missing
// header as LegacyGprParam() does, but throws; `accessor` only fills the message.
SGprParam& GprLineData::Record(const char* accessor) const {
    if (params_) {
        if (const auto record = params_->GetGprParam()) return *record;
    }
    throw CError(-100, std::string("No _params in GprLineData in call to ") + accessor + "()", 6, kSource);
}

// Sets the step alone. Positions in the database follow only when the change goes through
// GprProcessingParam().
void GprLineData::StepSize_m(double metres) {
    FromMetres(Record("StepSize_m").StepSizeUsed, metres);
}
double GprLineData::StepSize_m() const {
    // Without a header this getter gives NaN, while its setter and the other parameter getters
    // throw.
    return params_ ? params_->StepSize(UNIT_TYPE::METER) : std::numeric_limits<double>::quiet_NaN();
}

void GprLineData::TimeZeroIdx(double index) {
    // The header counts the time zero point from 1, the line from 0: index 99.5 is stored as
    // 100.5.
    Record("TimeZeroIdx").TimeZeroPt = index + 1;
}
double GprLineData::TimeZeroIdx() const {
    return Record("TimeZeroIdx").TimeZeroPt - 1;
}

void GprLineData::SampleDeltaT_ns(double ns) {
    Record("SampleDeltaT_ns").SampleInterval_ns = ns;
}
double GprLineData::SampleDeltaT_ns() const {
    return Record("SampleDeltaT_ns").SampleInterval_ns;
}

void GprLineData::Freq_MHz(double mhz) {
    Record("Freq_MHz").Freq_MHz = mhz;
}
double GprLineData::Freq_MHz() const {
    return Record("Freq_MHz").Freq_MHz;
}

void GprLineData::AntennaSeparation_m(double metres) {
    FromMetres(Record("AntennaSeparation_m").AntennaSeparation, metres);
}
double GprLineData::AntennaSeparation_m() const {
    return ToMetres(Record("AntennaSeparation_m").AntennaSeparation);
}

void GprLineData::TraceIdxZeroPos_m(double metres) {
    FromMetres(Record("TraceIdxZeroPos_m").StartPosition, metres);
}
double GprLineData::TraceIdxZeroPos_m() const {
    return ToMetres(Record("TraceIdxZeroPos_m").StartPosition);
}

void GprLineData::LastTraceIdx(double index) {
    SGprParam& record = Record("LastTraceIdx");
    // Truncated toward zero; what is no number at all counts as no trace.
    const double last = std::isfinite(index) ? std::trunc(index) : -1.0;
    // The clamp keeps the cast below in range. Index 99.7 gives 100 traces, -1 or less gives 0.
    const double traces = std::clamp(last + 1.0, 0.0, double(std::numeric_limits<uint32_t>::max()));
    record.NumTraces = static_cast<uint32_t>(traces);
}
double GprLineData::LastTraceIdx() const {
    // Unsigned arithmetic, as the header counts: no traces gives 4294967295.
    return static_cast<double>(static_cast<uint32_t>(Record("LastTraceIdx").NumTraces - 1u));
}

double GprLineData::TimeWindow_ns() const {
    return Record("TimeWindow_ns").TimeWindow_ns;
}
void GprLineData::TimeWindow_ns(double ns) {
    Record("TimeWindow_ns").TimeWindow_ns = ns;
}

SGprProcessingParam GprLineData::GprProcessingParam() const {
    SGprProcessingParam p;
    p.AntennaSeparation_m = AntennaSeparation_m();
    p.Freq_MHz = Freq_MHz();
    p.LastTraceIdx = LastTraceIdx();
    p.SampleDeltaT_ns = SampleDeltaT_ns();
    p.StepSize_m = StepSize_m();
    p.TimeZeroIdx = TimeZeroIdx();
    p.TraceIdxZeroPos_m = TraceIdxZeroPos_m();
    return p;
}

// Writes all values into the header, noting whether one that trace positions depend on (trace
// count, start, step) has changed. Throws when the line has no header.
void GprLineData::GprProcessingParam(const SGprProcessingParam& p) {
    AntennaSeparation_m(p.AntennaSeparation_m);
    Freq_MHz(p.Freq_MHz);
    bool moved = false;
    // An empty header reads as 4294967295 here, and setting that would store 4294967295 traces.
    // Skipping equal values leaves the count at 0.
    if (!ApproximatelyEqual(p.LastTraceIdx, LastTraceIdx())) {
        LastTraceIdx(p.LastTraceIdx);
        moved = true;
    }
    SampleDeltaT_ns(p.SampleDeltaT_ns);
    if (!ApproximatelyEqual(p.StepSize_m, StepSize_m())) {
        StepSize_m(p.StepSize_m);
        moved = true;
    }
    TimeZeroIdx(p.TimeZeroIdx);
    if (!ApproximatelyEqual(p.TraceIdxZeroPos_m, TraceIdxZeroPos_m())) {
        TraceIdxZeroPos_m(p.TraceIdxZeroPos_m);
        moved = true;
    }
    // Runs once, after count, step and start are all in the header, because it computes the end
    // positions from there. Its result is ignored, so a line without a project database still
    // takes the parameters.
    if (moved) Reset2PointPositions();
    // The window comes from the line's own sample extent, not from the header's PtsPerTrace: 500
    // samples at 0.8 ns give 400 ns.
    TimeWindow_ns(static_cast<double>(SampleIdxEnd() - SampleIdxBegin()) * p.SampleDeltaT_ns);
}

// Loads the header on first use and keeps it in params_, so later calls share the same object.
// After a failed load params_ stays null and the next call tries again.
std::shared_ptr<GprParam> GprLineData::LegacyGprParam() const {
    if (!params_) {
        const std::string name = Filename();
        if (!name.empty()) {
            // The file name may name the header or the trace file; the header lies beside either.
            auto header = std::make_shared<GprParam>();
            const std::string hd = ResolveExistingPath(LineFileName(name, ".hd")).string();
            if (header->Load(hd, STORAGE_FILE) == 0) params_ = std::move(header);
        }
    }
    return params_;
}

void GprLineData::LegacyGprParam(const GprParam& params) {
    auto header = std::make_shared<GprParam>();
    *header = params;  // the assignment keeps the header's position unit
    // The line owns a copy, so later changes to the caller's header do not reach it. References
    // obtained earlier from Record() belong to the replaced header.
    params_ = std::move(header);
    if (const auto record = params_->GetGprParam()) GetExtentsFromLegacy(*this, *record);
}

// Ends are exclusive: 100 traces become 0 to 100, with 99 as the last index.
void GprLineData::GetExtentsFromLegacy(IExtent<long long>& extent, const SGprParam& record) {
    extent.TraceIdxBegin(0);
    extent.TraceIdxEnd(static_cast<long long>(record.NumTraces));
    extent.SampleIdxBegin(0);
    extent.SampleIdxEnd(static_cast<long long>(record.PtsPerTrace));
}

void GprLineData::FixLegacyExtents(SGprParam& record, const IExtent<long long>& extent) const {
    record.NumTraces = static_cast<uint32_t>(std::max(0LL, extent.TraceCount()));
    record.PtsPerTrace = static_cast<uint32_t>(std::max(0LL, extent.SampleCount()));
    const SMeasure& step = record.StepSizeUsed;
    SMeasure final(0.0, step.units);
    // With no traces, NumTraces - 1u would wrap to 4294967295, so the final position stays 0 in
    // the step's unit. With 101 traces, start 10 and step 0.5 it is 60.
    if (record.NumTraces != 0)
        final.value = GprParam::PositionAt(record.StartPosition, step, double(record.NumTraces - 1u));
    record.FinalPosition = final;
}

bool GprLineData::IsMux() const {
    // May read the header from disk; a line without one counts as not multiplexed.
    const auto header = LegacyGprParam();
    return header && header->IsMux();
}

void GprLineData::IsDewowed(bool dewowed) {
    if (!params_ || !params_->GetGprParam()) throw CError(-1600, "Line data not initialized", 5, kSource);
    params_->GetGprParam()->DewowApplied = dewowed;
}

bool GprLineData::IsDewowed() const {
    if (!params_ || !params_->GetGprParam()) throw CError(-1600, "Line data not initialized", 5, kSource);
    return params_->GetGprParam()->DewowApplied;
}

double GprLineData::TimeToTZFromFirstSample() const {
    const SGprProcessingParam p = GprProcessingParam();
    // The + 1 undoes the shift in TimeZeroIdx(), so the conversion gets the point as the header
    // counts it.
    return -GPRDeSaTi::SampleIdx2FlightTime(0, p.AntennaSeparation_m, p.SampleDeltaT_ns, p.TimeZeroIdx + 1);
}

}  // namespace Orlo
