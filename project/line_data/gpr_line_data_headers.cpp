// Trace headers: byte views onto the 128-byte headers inside the line's trace buffer.
#include <algorithm>
#include <climits>
#include <cstring>

#include "project/line_data/gpr_line_data.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"

namespace Orlo {

namespace {

/// The whole-record view of a buffer: where its first record starts, how far apart records lie, and the
/// trace numbers of its first and last record.
struct Records {
    char* base = nullptr;
    long long first = 0, last = -1, stride = 0;
};

/// False when the buffer holds no records. `firstRecordTrace` is the trace number of record 0.
bool WholeRecords(const CDT1File& file, long long firstRecordTrace, Records& out) {
    const ClvrDataView& v = file.GetCDP().view;
    if (!file.GetCDP().block || v.elementSize != 2 || v.axes[0].first != -64 ||
        v.axes[1].last < v.axes[1].first || v.axes[1].stride <= 0)
        return false;
    out.base = static_cast<char*>(v.data);
    out.first = v.axes[1].first + firstRecordTrace;
    out.last = v.axes[1].last + firstRecordTrace;
    out.stride = v.axes[1].stride;
    return true;
}

/// Rows lo..hi (trace numbers, inside the records) of 128 bytes each, indexed by trace number.
template <class View, class Ref, class Char>
View MakeView(const Records& r, Char* base, long long lo, long long hi) {
    using range = typename Ref::index_range;
    hi = std::max(hi, lo - 1);
    Ref ref(base, boost::extents[r.last - r.first + 1][r.stride]);
    ref.reindex(boost::array<typename Ref::index, 2>{{r.first, 0}});
    View view = ref[boost::indices[range(lo, hi + 1)][range(0, 128)]];
    view.reindex(boost::array<typename Ref::index, 2>{{lo, 0}});
    return view;
}

/// The requested trace range b..a (the line's own without an extent) and the buffer's records; false when
/// the line has no buffer, the range leaves the line, or the buffer holds nothing.
bool Request(const IExtent<long long>& line, const CDT1File* file, long long firstRecordTrace,
             const IExtent<long long>* extent, long long& b, long long& a, Records& r) {
    if (!file) return false;
    b = extent ? extent->TraceIdxBegin() : line.TraceIdxBegin();
    a = extent ? extent->TraceIdxLast() : line.TraceIdxLast();
    if (b < line.TraceIdxBegin() || a > line.TraceIdxLast()) return false;
    return WholeRecords(*file, firstRecordTrace, r);
}

}  // namespace

std::optional<ConstTraceHeaderView> GprLineData::TraceHeaders(const IExtent<long long>* extent) const {
    long long b = 0, a = 0;
    Records r;
    if (!Request(*this, dt1File_.get(), firstRecordTrace_, extent, b, a, r)) return std::nullopt;
    return MakeView<ConstTraceHeaderView, boost::const_multi_array_ref<char, 2>, const char>(
        r, r.base, std::max(b, r.first), std::min(a, r.last));
}

std::optional<TraceHeaderView> GprLineData::TraceHeaders(const IExtent<long long>* extent) {
    long long b = 0, a = 0;
    Records r;
    if (!Request(*this, dt1File_.get(), firstRecordTrace_, extent, b, a, r)) return std::nullopt;
    if (b < r.first || a > r.last) {
        // The buffer does not hold every requested trace (the line grew, or was padded in front of trace
        // 0): a buffer of the line's extent takes its place, keeping the header of every trace that both
        // hold, and the file name.
        const std::shared_ptr<CDT1File> old = dt1File_;
        const Records before = r;
        if (!SetupCDP() || !WholeRecords(*dt1File_, firstRecordTrace_, r)) return std::nullopt;
        for (long long t = std::max(before.first, r.first); t <= std::min(before.last, r.last); ++t)
            std::memcpy(r.base + (t - r.first) * r.stride, before.base + (t - before.first) * before.stride,
                        128);
        dt1File_->SetFileName(old->GetFileName());
    }
    return MakeView<TraceHeaderView, boost::multi_array_ref<char, 2>, char>(r, r.base, std::max(b, r.first),
                                                                            std::min(a, r.last));
}

bool GprLineData::IsTraceHeaderDef() const {
    const auto header = LegacyGprParam();
    if (!header) return false;
    for (unsigned i = 0;; ++i) {
        const char* comment = header->GetComment(i);
        if (!comment) return false;
        if (std::strstr(comment, "TRACEHEADERDEF_")) return true;
    }
}

}  // namespace Orlo
