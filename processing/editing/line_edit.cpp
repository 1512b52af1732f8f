// Shared pieces of the trace-editing processes.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "processing/editing/line_edit_p.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::Corvel4::LineEdit {

namespace {

/// Splits a byte block into pieces of about a megabyte, so every core gets a share of a large copy.
template <class F>
void ForChunks(std::size_t bytes, F&& f) {
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    // Rounded up so that a partial piece is still covered: 2,500,000 bytes make 3 chunks.
    const std::size_t chunks = (bytes + kChunk - 1) / kChunk;
    // Chunks run concurrently and in no fixed order, so f may touch only the byte range it is
    // handed.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t c = r.begin(); c != r.end(); ++c) {
                              const std::size_t lo = c * kChunk;
                              // The min shortens the last piece: for 2,500,000 bytes it starts at
                              // 2,097,152 and has 402,848 bytes.
                              f(lo, std::min(bytes, lo + kChunk) - lo);
                          }
                      });
}

std::size_t TraceFloats(const SampleArray& a) {
    return a.shape()[1];
}

}  // namespace

SAxis Axis(const IGprLineData& line) {
    const auto header = line.LegacyGprParam();
    if (!header || !header->GetGprParam())
        throw CError(-1, "Invalid input data. The line has no header.", 3, "corvel4");
    SAxis axis;
    // The two values have different sources: the start comes from the legacy header, converted to
    // metres, and the step from the processing parameters.
    axis.start_m = header->StartPos(UNIT_TYPE::METER);
    axis.step_m = line.GprProcessingParam().StepSize_m;
    return axis;
}

void FreshExtent(IGprLineData& dst, const IExtent<long long>& extent) {
    const CExtent e(extent);
    if (dst.TraceIdxBegin() == e.TraceIdxBegin() && dst.TraceIdxLast() == e.TraceIdxLast() &&
        dst.SampleIdxBegin() == e.SampleIdxBegin() && dst.SampleIdxLast() == e.SampleIdxLast())
        return;
    // Emptied first, the array's resize has nothing to carry over into the new shape.
    dst.Extent(CExtent(e.TraceIdxBegin(), e.TraceIdxBegin() - 1, e.SampleIdxBegin(), e.SampleIdxLast()));
    // The array already has the final sample range and no traces, so this call only adds the
    // traces.
    dst.Extent(e);
}

// The offsets for both arrays use the width of src, so a dst with another sample count would be
// written at the wrong place. Nothing checks that the traces exist, and the two blocks must not
// overlap, because the pieces are copied by memcpy in parallel.
void CopyTraces(const SampleArray& src, long long from, SampleArray& dst, long long to, long long count) {
    if (count <= 0 || TraceFloats(src) == 0) return;
    const std::size_t width = TraceFloats(src);
    // Trace numbers need not start at 0, so the base is taken off first: trace 12 in an array
    // starting at 10, with 512 samples a trace, begins at float 1024.
    const char* in = reinterpret_cast<const char*>(src.data() + (from - src.index_bases()[0]) * width);
    char* out = reinterpret_cast<char*>(dst.data() + (to - dst.index_bases()[0]) * width);
    ForChunks(static_cast<std::size_t>(count) * width * sizeof(float),
              [&](std::size_t at, std::size_t n) { std::memcpy(out + at, in + at, n); });
}

void ZeroTraces(SampleArray& dst, long long from, long long count) {
    if (count <= 0 || TraceFloats(dst) == 0) return;
    const std::size_t width = TraceFloats(dst);
    char* out = reinterpret_cast<char*>(dst.data() + (from - dst.index_bases()[0]) * width);
    // Filling floats bytewise works because all-zero bits are 0.0f.
    ForChunks(static_cast<std::size_t>(count) * width * sizeof(float),
              [&](std::size_t at, std::size_t n) { std::memset(out + at, 0, n); });
}

// Cells are addressed by trace and sample number, so unlike in CopyTraces the two arrays may have
// different ranges.
void CopyCells(const SampleArray& src, SampleArray& dst, const IExtent<long long>& e) {
    const long long s0 = e.SampleIdxBegin(), n = e.SampleIdxLast() - s0 + 1;
    // Leaves before the address of a cell that does not exist is formed.
    if (n <= 0 || e.TraceIdxLast() < e.TraceIdxBegin()) return;
    tbb::parallel_for(tbb::blocked_range<long long>(e.TraceIdxBegin(), e.TraceIdxLast() + 1),
                      [&](const tbb::blocked_range<long long>& r) {
                          for (long long t = r.begin(); t != r.end(); ++t)
                              std::memcpy(&dst[t][s0], &src[t][s0],
                                          static_cast<std::size_t>(n) * sizeof(float));
                      });
}

char* HeaderRow(TraceHeaderView& view, long long i) {
    // Negative rows give null as well, so callers can pass a computed row and test the result.
    if (i < 0 || i >= HeaderRows(view)) return nullptr;
    return &view[view.index_bases()[0] + i][0];
}
const char* HeaderRow(const ConstTraceHeaderView& view, long long i) {
    if (i < 0 || i >= HeaderRows(view)) return nullptr;
    return &view[view.index_bases()[0] + i][0];
}
long long HeaderRows(const TraceHeaderView& view) {
    return static_cast<long long>(view.shape()[0]);
}
long long HeaderRows(const ConstTraceHeaderView& view) {
    return static_cast<long long>(view.shape()[0]);
}

void RenumberHeaders(IGprLineData& line) {
    const auto header = line.LegacyGprParam();
    const auto record = header ? header->GetGprParam() : nullptr;
    auto view = line.TraceHeaders(nullptr);
    // A line without a header record or trace headers is left untouched.
    if (!record || !view) return;
    // The raw values of the header, the start taken into the step's unit.
    const double step = record->StepSizeUsed.value;
    // Starts one step early, because the loop adds the step before it writes; the first row then
    // gets the starting position.
    double position =
        Convert(record->StartPosition.value, record->StartPosition.units, record->StepSizeUsed.units) - step;
    // The view and the line can disagree on the number of traces; the smaller count keeps both in
    // range.
    const long long rows = std::min(HeaderRows(*view), line.TraceCount());
    for (long long k = 0; k < rows; ++k) {
        char* row = HeaderRow(*view, k);
        const float number = static_cast<float>(k + 1);
        // The rounded value is carried into the next row. From 0 with a step of 0.0333 the rows
        // hold 0, 0.033, 0.066 and 0.099.
        position = static_cast<float>(Round(position + step, 3));
        const float value = static_cast<float>(position);
        // The row is raw bytes, so the floats are copied in rather than written through a cast
        // pointer. Other fields of the row stay as they are.
        std::memcpy(row + kTraceNumber, &number, sizeof number);
        std::memcpy(row + kPosition, &value, sizeof value);
    }
}

long long Pinned(double value, long long lo, long long hi) {
    // NaN fails both comparisons below and would reach the cast, so it is mapped to lo first.
    if (std::isnan(value)) return lo;
    if (value <= static_cast<double>(lo)) return lo;
    if (value >= static_cast<double>(hi)) return hi;
    // Truncates toward zero: with limits 0 and 511, 12.9 gives 12 and 1e30 has already returned
    // 511.
    return static_cast<long long>(value);
}

}  // namespace Orlo::Corvel4::LineEdit
