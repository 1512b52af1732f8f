// "Tonalo" over the spectral balancing filter bank.
#include "processing/temporal/high_low_spectral_bal.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "processing/specbal/specbal.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// One weight per band. The array lengths must agree with the bands_ that SetParams sets beside
// each copy, as the bank is told that count.
const float CHighLowSpectralBal::_small_weights[6] = {0, 0, 0, 1, 8, 64};
const float CHighLowSpectralBal::_medium_weights[6] = {0, 0, 1, 3, 5, 5};
const float CHighLowSpectralBal::_large_weights[7] = {1, 5, 3, 2, 1, 0, 0};

namespace {

// The filter bank keeps one module-wide state: runs must not overlap.
std::mutex& BankMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

int CHighLowSpectralBal::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    std::string size;
    descriptor.GetParameterValue(ParamDefPtr()[0].name, size);
    // Clears all 20 entries first, so a change from seven bands to six leaves no seventh weight
    // behind.
    weights_.fill(0);
    // Tested in this order, a text holding both words counts as "Small". A value that does not
    // read leaves `size` empty and ends in the last branch.
    if (size.find("Small") != std::string::npos) {
        bands_ = 6;
        std::copy(std::begin(_small_weights), std::end(_small_weights), weights_.begin());
    } else if (size.find("Medium") != std::string::npos) {
        bands_ = 6;
        std::copy(std::begin(_medium_weights), std::end(_medium_weights), weights_.begin());
    } else {
        bands_ = 7;
        std::copy(std::begin(_large_weights), std::end(_large_weights), weights_.begin());
    }
    ratio_ = 2.5f;
    reference_ = 2;
    block_ = 5;
    return 1;
}

int CHighLowSpectralBal::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                          IProcessDescriptor& descriptor, bool validateOnly,
                                          ProcessParameterErrorInfo* info) {
    return ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info) < 0 ? -1 : 1;
}

std::string CHighLowSpectralBal::GetNoDataExplain() {
    const std::string underneath = ICorvelProcess::GetNoDataExplain();
    if (!underneath.empty()) return underneath;
    return "Some of the lines processed had center frequencies other than 250 MHz. Tonalo can only be "
           "applied "
           "to 250 MHz data.\n";
}

void CHighLowSpectralBal::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    dst.Extent(src);
    const auto in = src.data();
    const auto out = dst.data();
    if (!in || !out) {
        result = RESULT_FAILED;
        return;
    }
    // This halved copy is both the bank's input and what remains in the destination if a later
    // step gives up before the bank has processed it.
    for (long long t = src.TraceIdxBegin(); t <= src.TraceIdxLast(); ++t)
        for (long long s = src.SampleIdxBegin(); s <= src.SampleIdxLast(); ++s)
            (*out)[t][s] = (*in)[t][s] / 2;
    // The bank works on whole traces stored one after the other.
    const long long samples = static_cast<long long>(out->shape()[1]);
    const long long traces = static_cast<long long>(out->shape()[0]);
    // The bank gets one bare pointer and two int counts, so the stored shape must equal the line's
    // extent exactly, and the upper limits keep the int conversions below from overflowing.
    if (samples != src.SampleCount() || traces != src.TraceCount() || samples > 0x3fffffff ||
        traces > 0x7fffffff) {
        result = RESULT_FAILED;
        return;
    }
    const SGprProcessingParam p = src.GprProcessingParam();
    const auto count = static_cast<std::size_t>(bands_);
    std::vector<float> centres(count), halfWidths(count);
    std::array<float, 20> weights = weights_;
    // Held from here to the return, so that set-up, processing and clean-up of one run form a
    // unit; def_bands must come first because hi_lo_preprocess is given the centres and half
    // widths it fills.
    std::lock_guard<std::mutex> lock(BankMutex());
    def_bands(bands_, reference_, ratio_, centres.data(), halfWidths.data());
    // The sample interval is passed multiplied by 1000, in picoseconds: 0.4 ns becomes 400.
    if (hi_lo_preprocess(int(samples), float(float(p.SampleDeltaT_ns) * 1000), float(p.Freq_MHz), bands_,
                         centres.data(), halfWidths.data(), weights.data(), block_) != 0) {
        result = RESULT_FAILED;
        return;
    }
    const int processed = hi_lo_process1(out->data(), int(samples), int(traces));
    // Runs before the outcome is looked at, so the bank is cleaned up even when processing reports
    // an error.
    hi_lo_split_cleanup();
    result = processed == 0 ? RESULT_WHOLE : RESULT_FAILED;
}

}  // namespace Orlo::Corvel4
