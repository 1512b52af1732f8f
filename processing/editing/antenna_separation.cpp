/*
 * Copies a line sample for sample and changes one header value, the antenna separation. SetParams
 * stores the value in separation_; ApplyProcess puts it into a copy of the source header for the
 * destination and then copies the traces in parallel. Without SetParams the separation written is
 * 0.
 */
#include "processing/editing/antenna_separation.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstring>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

int CAntennaSep::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    const std::string& name = ParamDefPtr()[0].name;
    if (ParamIsDefault(descriptor, name)) {
        separation_ = 0.0;
        return 2;
    }
    double value = 0;
    // The value goes through a local, so a failed read leaves the earlier separation in place.
    if (!descriptor.GetParameterValue(name, value)) return 1;
    separation_ = value;
    return 2;
}

void CAntennaSep::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    SGprProcessingParam p = src.GprProcessingParam();
    p.AntennaSeparation_m = separation_;
    dst.GprProcessingParam(p);
    // The samples unchanged, bit for bit, over the destination's own indices.
    const long long s0 = dst.SampleIdxBegin(), n = dst.SampleCount();
    // The header has been written by now, so an empty destination still gets the new separation.
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const auto out = dst.data();
    const auto in = src.data();
    // Rows do not overlap, so the tasks need no lock. The source is addressed with the
    // destination's indices and has to cover them.
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxLast() + 1),
                      [&](const tbb::blocked_range<long long>& traces) {
                          for (long long t = traces.begin(); t != traces.end(); ++t)
                              std::memcpy(&(*out)[t][s0], &(*in)[t][s0], std::size_t(n) * sizeof(float));
                      });
}

}  // namespace Orlo::Corvel4
