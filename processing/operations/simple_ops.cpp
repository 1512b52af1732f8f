// Rectify, Flip Polarity and DC Removal. Each writes every cell of the destination's extent, reading the
// source at the same indices: after a crop or pad those indices need not start at 0.
#include "processing/operations/simple_ops.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <cstring>

#include "processing/framework/catalogue.h"
#include "utils/core/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

/// Calls f(t, out row, source row, count) for every trace of the destination's extent, traces split
/// over cores. Rows start at the extent's first sample.
template <class F>
void ForEachTrace(IGprLineData& dst, const IGprLineData& src, F&& f) {
    // Both rows are addressed with the destination's indices, so the source must cover the
    // destination's extent. The callback runs on several threads at once and may write only to the
    // row it is given.
    const long long s0 = dst.SampleIdxBegin(), n = dst.SampleCount();
    // Callbacks can rely on a count of at least 1; the mean in DC Removal divides by it.
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const auto out = dst.data();
    const auto in = src.data();
    // The last trace index is inclusive and the range end is not, hence the + 1.
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxLast() + 1),
                      [&](const tbb::blocked_range<long long>& traces) {
                          for (long long t = traces.begin(); t != traces.end(); ++t)
                              f(t, &(*out)[t][s0], &(*in)[t][s0], n);
                      });
}

constexpr double kLimit = 32767.0;  // the 16-bit A/D range

}  // namespace

// --- Rectify ------------------------------------------------------------------------------------------

const std::string& CRectify::Name() {
    static const std::string name = "Rectify";
    return name;
}
// These three statics are initialised in the order written, so the definition and the parameter
// pointer are set before the class registers itself. Name() holds its string in a function-local
// static, so it is ready whenever another initialiser asks for it. The parameter pointer refers
// into the catalogue's own entry, which must stay in place.
const SProcessDef CRectify::_processDef = CatalogueEntry(CRectify::Name()).definition;
const ParameterDefinition* const CRectify::_paramsDef = CatalogueEntry(CRectify::Name()).parameters.data();
// The value is not the point: initialising it is what runs the registration.
const bool CRectify::_dummy = ICorvelProcess::Register<CRectify>();

void CRectify::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    ForEachTrace(dst, *Src(), [](long long, float* o, const float* s, long long n) {
        for (long long j = 0; j < n; ++j) o[j] = std::fabs(s[j]);
    });
}

// --- Flip Polarity ------------------------------------------------------------------------------------

const std::string& CFlipPolarity::Name() {
    static const std::string name = "Flip Polarity";
    return name;
}
const SProcessDef CFlipPolarity::_processDef = CatalogueEntry(CFlipPolarity::Name()).definition;
const ParameterDefinition* const CFlipPolarity::_paramsDef =
    CatalogueEntry(CFlipPolarity::Name()).parameters.data();
// As for Rectify, this has to stay below the two definitions above.
const bool CFlipPolarity::_dummy = ICorvelProcess::Register<CFlipPolarity>();

void CFlipPolarity::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    // Local copies let the lambda capture plain values instead of the object.
    const long long first = firstTrace_, last = lastTrace_;
    ForEachTrace(dst, *Src(), [first, last](long long t, float* o, const float* s, long long n) {
        // Both ends are included: 10 to 12 flips three traces. If last is below first, no trace is
        // flipped and the whole extent is copied.
        if (t >= first && t <= last) {
            for (long long j = 0; j < n; ++j) o[j] = -s[j];
        } else {
            // The destination is a separate line, so traces outside the range still have to be
            // written.
            std::memcpy(o, s, std::size_t(n) * sizeof(float));
        }
    });
    result = RESULT_WHOLE;
}

// --- DC Removal ---------------------------------------------------------------------------------------

const std::string& CDCOffset::Name() {
    static const std::string name = "DC Removal";
    return name;
}
const SProcessDef CDCOffset::_processDef = CatalogueEntry(CDCOffset::Name()).definition;
const ParameterDefinition* const CDCOffset::_paramsDef = CatalogueEntry(CDCOffset::Name()).parameters.data();
const bool CDCOffset::_dummy = ICorvelProcess::Register<CDCOffset>();

// Returns 2 for the default, stored as 0, and for a value that was read. A failed read returns 1
// and leaves the earlier offset alone.
int CDCOffset::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const std::string& name = ParamDefPtr()[0].name;
    if (ParamIsDefault(descriptor, name)) {
        offset_ = 0.0;
        return 2;
    }
    double value = 0;
    if (!descriptor.GetParameterValue(name, value)) return 1;
    offset_ = value;
    return 2;
}

void CDCOffset::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    if (src.LegacyGprParam()) dst.GprProcessingParam(src.GprProcessingParam());
    // An offset entered as 0 selects the automatic mode just as the default does, so there is no
    // way to ask for a plain subtraction of nothing.
    const bool automatic = ApproximatelyEqual(offset_, 0.0, 2.220446049250313e-16);
    const double offset = offset_;
    ForEachTrace(dst, src, [automatic, offset](long long, float* o, const float* s, long long n) {
        double m = offset;
        if (automatic) {
            // Summing in double limits the rounding error over long traces. Samples 10, 20 and 60
            // have a mean of 30 and become -20, -10 and 30.
            double sum = 0;
            for (long long j = 0; j < n; ++j) sum += s[j];
            m = sum / double(n);
        }
        for (long long j = 0; j < n; ++j) {
            const double v = double(s[j]) - m;
            // Values beyond the limit are clipped, not wrapped: 32000 with an offset of -1000
            // gives 33000, stored as 32767.
            o[j] = static_cast<float>(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
        }
    });
}

}  // namespace Orlo::Corvel4
