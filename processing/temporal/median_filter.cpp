// The trimmed-mean filters keep each window sorted as it slides: one value leaves and one enters per
// step, found by binary search and moved into place with one block shift. A step costs O(F) at worst
// (and only a few cache lines for the usual widths), instead of sorting every window anew, so a width
// of 99 costs a few times what a width of 15 does.
#include "processing/temporal/median_filter.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "processing/framework/catalogue.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

const std::string& CSpatialMedian::Name() {
    static const std::string name = "Spatial Median";
    return name;
}
const SProcessDef CSpatialMedian::_processDef = CatalogueEntry(CSpatialMedian::Name()).definition;
const ParameterDefinition* const CSpatialMedian::_paramsDef =
    CatalogueEntry(CSpatialMedian::Name()).parameters.data();
const bool CSpatialMedian::_dummy = ICorvelProcess::Register<CSpatialMedian>();

const std::string& CTimeMedian::Name() {
    static const std::string name = "Time Median";
    return name;
}
const SProcessDef CTimeMedian::_processDef = CatalogueEntry(CTimeMedian::Name()).definition;
const ParameterDefinition* const CTimeMedian::_paramsDef =
    CatalogueEntry(CTimeMedian::Name()).parameters.data();
const bool CTimeMedian::_dummy = ICorvelProcess::Register<CTimeMedian>();

// --- parameters -----------------------------------------------------------------------------------------

int CMedianFilter::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo* info) {
    const ParameterDefinition* rows = ParamDefPtr();
    long width = width_, mean = mean_;
    long value = 0;
    if (ReadParam(descriptor, rows[0].name, value)) width = value % 2 == 0 ? value + 1 : value;
    if (ReadParam(descriptor, rows[1].name, value)) mean = value % 2 == 0 ? value + 1 : value;
    // A window of no points has no middle; refuse it rather than run it.
    const bool badWidth = width < 1;
    if (badWidth || mean < 1) {
        if (info) {
            info->Parameter(rows[badWidth ? 0 : 1].name);
            info->Description(GetName() + ": the " + (badWidth ? "filter width" : "mean") +
                              " must be at least 1 point");
            info->Severity(SEVERITY_ERROR);
        }
        return -1;
    }
    width_ = width;
    mean_ = mean;
    return 0;
}

void CMedianFilter::Limits(long long samples, long& width, long& mean) const {
    width = width_;
    if (width >= samples) {
        // The largest odd width below the sample count: an even width has no centre.
        width = static_cast<long>(samples - 1);
        if (width % 2 == 0) --width;
    }
    width = std::max(width, 1L);
    mean = std::min(mean_, width);
}

namespace {

/// NaN after every number, so that the order stays strict and a NaN can be found again to leave.
inline bool Before(float a, float b) {
    return a < b || (std::isnan(b) && !std::isnan(a));
}

/// The values of a window, kept in ascending order while it slides.
class SortedWindow {
public:
    void Fill(const float* x, std::size_t count) {
        v_.assign(x, x + count);
        std::sort(v_.begin(), v_.end(), Before);
    }
    /// `out` (a value of the window) leaves, `in` enters.
    void Replace(float out, float in) {
        float* a = v_.data();
        const std::size_t n = v_.size();
        const std::size_t p = static_cast<std::size_t>(std::lower_bound(a, a + n, out, Before) - a);
        const std::size_t q = static_cast<std::size_t>(std::lower_bound(a, a + n, in, Before) - a);
        if (q > p) {
            std::memmove(a + p, a + p + 1, (q - p - 1) * sizeof(float));
            a[q - 1] = in;
        } else {
            std::memmove(a + q + 1, a + q, (p - q) * sizeof(float));
            a[q] = in;
        }
    }
    /// The mean of the `mean` middle values (both counts odd), summed from the centre outwards in pairs:
    /// v(h) + sum over k of (v(h + k) + v(h - k)), in the precision of T.
    template <class T>
    T TrimmedMean(long mean) const {
        const std::size_t h = v_.size() / 2;
        const float* a = v_.data();
        T sum = a[h];
        for (std::size_t k = 1; k <= static_cast<std::size_t>(mean / 2); ++k)
            sum += static_cast<T>(a[h + k]) + static_cast<T>(a[h - k]);
        return sum / static_cast<T>(mean);
    }

private:
    std::vector<float> v_;
};

/// Slides a window of `width` values over `padded` (count + width - 1 values) and hands the trimmed
/// mean of each of the `count` positions to put(position, value).
template <class T, class Put>
void SlideTrimmedMean(SortedWindow& window, const float* padded, long long count, long width, long mean,
                      Put put) {
    if (count <= 0) return;
    window.Fill(padded, static_cast<std::size_t>(width));
    put(0, window.TrimmedMean<T>(mean));
    for (long long j = 1; j < count; ++j) {
        window.Replace(padded[j - 1], padded[j - 1 + width]);
        put(j, window.TrimmedMean<T>(mean));
    }
}

constexpr long long kColumns = 16;  // sample columns gathered together: one cache line of floats

}  // namespace

// --- running --------------------------------------------------------------------------------------------

void CSpatialMedian::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src || !src->Contains(dst)) {
        result = RESULT_FAILED;
        return;
    }
    result = RESULT_WHOLE;
    const long long samples = dst.SampleCount(), traces = dst.TraceCount();
    if (samples <= 0 || traces <= 0) return;
    long width = 1, mean = 1;
    Limits(src->SampleCount(), width, mean);
    const long long h = width / 2;
    // Neighbours come from the whole source; traces beyond its ends count as zero.
    const long long srcFirst = src->TraceIdxBegin(), srcCount = src->TraceCount();
    const long long from = dst.TraceIdxBegin() - srcFirst;  // first output, relative to the source
    const long long s0 = dst.SampleIdxBegin();
    const long long padded = traces + 2 * h;
    const auto in = src->data();
    const auto out = dst.data();
    const long long blocks = (samples + kColumns - 1) / kColumns;
    tbb::parallel_for(tbb::blocked_range<long long>(0, blocks), [&](const tbb::blocked_range<long long>& r) {
        std::vector<float> columns(static_cast<std::size_t>(kColumns * padded));
        SortedWindow window;
        for (long long b = r.begin(); b != r.end(); ++b) {
            const long long first = s0 + b * kColumns;
            const int lanes = static_cast<int>(std::min(kColumns, s0 + samples - first));
            for (long long i = 0; i < padded; ++i) {
                const long long t = from + i - h;
                const bool inside = t >= 0 && t < srcCount;
                const float* row = inside ? &(*in)[srcFirst + t][first] : nullptr;
                for (int c = 0; c < lanes; ++c)
                    columns[static_cast<std::size_t>(c * padded + i)] = inside ? row[c] : 0.0f;
            }
            for (int c = 0; c < lanes; ++c) {
                SlideTrimmedMean<double>(window, &columns[static_cast<std::size_t>(c * padded)], traces,
                                         width, mean, [&](long long j, double v) {
                                             (*out)[dst.TraceIdxBegin() + j][first + c] =
                                                 static_cast<float>(v);
                                         });
            }
        }
    });
}

void CTimeMedian::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src || !src->Contains(dst)) {
        result = RESULT_FAILED;
        return;
    }
    result = RESULT_WHOLE;
    const long long samples = dst.SampleCount(), traces = dst.TraceCount();
    if (samples <= 0 || traces <= 0) return;
    long width = 1, mean = 1;
    Limits(src->SampleCount(), width, mean);
    const long long h = width / 2;
    // The window reads the whole source trace; before its first and after its last sample it repeats
    // them.
    const long long srcFirst = src->SampleIdxBegin(), n = src->SampleCount();
    const long long from = dst.SampleIdxBegin() - srcFirst;
    const long long padded = samples + 2 * h;
    const auto in = src->data();
    const auto out = dst.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& r) {
                          std::vector<float> x(static_cast<std::size_t>(padded));
                          SortedWindow window;
                          for (long long t = r.begin(); t != r.end(); ++t) {
                              const float* row = &(*in)[t][srcFirst];
                              for (long long i = 0; i < padded; ++i)
                                  x[static_cast<std::size_t>(i)] = row[std::clamp(from + i - h, 0LL, n - 1)];
                              float* o = &(*out)[t][dst.SampleIdxBegin()];
                              SlideTrimmedMean<float>(window, x.data(), samples, width, mean,
                                                      [&](long long j, float v) { o[j] = v; });
                          }
                      });
}

}  // namespace Orlo::Corvel4
