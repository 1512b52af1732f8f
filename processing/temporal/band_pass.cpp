// "Bandpass": its catalogue entry, registration, parameters and the spectral trapezoid.
#include "processing/temporal/band_pass.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "processing/temporal/band_filter_p.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

using namespace BandFilter;

// --- Bandpass -------------------------------------------------------------------------------------------

int CBandPass::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    double before[4];
    // Reading below writes straight into corners_, so the old values are saved first for a
    // possible rollback.
    std::copy(corners_, corners_ + 4, before);
    static const char* const names[4] = {"Fc1", "Fp1", "Fp2", "Fc2"};
    int result = 0;
    // The names must stay in the order of corners_, lowest frequency first, since checks and
    // weights rely on the index.
    for (int i = 0; i < 4; ++i)
        if (ReadParam(descriptor, names[i], corners_[i])) ++result;
    if (info) {
        for (int i = 1; i < 4; ++i) {
            // Testing stops at the first bad pair, so info describes that one only. NaN and equal
            // neighbours fail as well.
            if (!(corners_[i] > corners_[i - 1])) {
                info->Description(Name() + ": Incorrect frequencies. " + General(corners_[i - 1]) +
                                  " is greater than " + General(corners_[i]) +
                                  ". Each frequency must be larger than the previous one.");
                info->Severity(SEVERITY_ERROR);
                result = -i;
                break;
            }
        }
    }
    // Only the check above makes the result negative, so a call without info never rolls back.
    if (validateOnly && result < 0) std::copy(before, before + 4, corners_);
    return result;
}

int CBandPass::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const int timing = CheckSampleTiming(src, info);
    // A timing failure is returned as it stands, before the interval and frequency are used as
    // divisors.
    if (timing != 0) return timing;
    const SGprProcessingParam& p = *GprProcessingParams();
    const double nyquist = 500.0 / p.SampleDeltaT_ns;
    // Expresses Nyquist on the corners' scale, percent of the GPR frequency: 0.25 ns gives 2000
    // MHz, or 400% at 500 MHz.
    const double q = nyquist * 100.0 / p.Freq_MHz;
    if (q < corners_[3]) {
        Refuse(info, "Data",
               Name() +
                   ": Invalid input data. Filter frequencies can not be greater than the data Nyquist "
                   "frequency (" +
                   General(nyquist) + " MHz), which is " + General(q) + "% of the GPR frequency.");
        return BAD_SOURCE_DATA;
    }
    return 0;
}

std::vector<double> CBandPass::BandWeights(const double corners[4], double frequency, double interval,
                                           int length) {
    // Bins 0 to half inclusive span zero to Nyquist, hence half + 1 weights.
    const int half = length / 2;
    std::vector<double> w(static_cast<std::size_t>(half) + 1, 0.0);
    const double df = 1000.0 / (interval * double(length));
    const double nyquist = df * double(half);
    long long bin[4];
    for (int i = 0; i < 4; ++i) {
        // Above the Nyquist frequency a corner is lowered to it; far below zero (or not a number, which
        // only a caller that asked for no checks can pass) it stops at minus that, so the bin is a number.
        double mhz = std::min(corners[i] * frequency / 100.0, nyquist);
        // std::min returns a NaN first argument unchanged, and the negated test then catches it;
        // converting NaN to an integer would be undefined.
        if (!(mhz >= -nyquist)) mhz = -nyquist;
        bin[i] = static_cast<long long>(std::trunc(mhz / df));
    }
    for (int k = 0; k <= half; ++k) {
        double v = 0;
        if (k < bin[0]) {
            v = 0;
        } else if (k < bin[1]) {
            v = (1 - std::cos(std::numbers::pi * double(k - bin[0]) / double(bin[1] - bin[0]))) / 2;
        } else if (k < bin[2]) {
            v = 1;
        } else if (k < bin[3]) {
            // Falling half of the trapezoid: with bins 40 and 50 the weight is 1 at k = 40, 0.5 at
            // k = 45, and 0 from k = 50 on.
            v = (1 + std::cos(std::numbers::pi * double(k - bin[2]) / double(bin[3] - bin[2]))) / 2;
        }
        w[static_cast<std::size_t>(k)] = v;
    }
    return w;
}

void CBandPass::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    // The destination takes over the source's processing parameters first, because the frequency
    // and interval for the weights are read back from it.
    dst.GprProcessingParam(src.GprProcessingParam());
    const SGprProcessingParam p = dst.GprProcessingParam();
    fft_.Setup(&src);
    // The weights follow the transform's own length, which the source's sample count sets.
    const int length = fft_.Length();
    weights_ = BandWeights(corners_, p.Freq_MHz, p.SampleDeltaT_ns, length);
    // Returning here still leaves the transform and weights_ set up for the current source.
    if (dst.TraceCount() <= 0 || dst.SampleCount() <= 0) return;
    const int half = length / 2;
    // The workers share this array and only read it; weights_ must not be resized while they run.
    const double* w = weights_.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& traces) {
                          Fft own(fft_);  // buffers of its own, the plan shared
                          double* b = own.Buffer();
                          for (long long t = traces.begin(); t != traces.end(); ++t) {
                              own.LoadTrace(t, true);
                              own.Forward();
                              b[0] *= w[0];
                              // Slot 1 holds the real Nyquist bin, not an imaginary part of bin 0,
                              // so it takes the last weight and the loop starts at 1.
                              b[1] *= w[half];
                              for (int k = 1; k < half; ++k) {
                                  // Scaling both parts by the same real weight changes the
                                  // amplitude and leaves the phase alone.
                                  b[2 * k] *= w[k];
                                  b[2 * k + 1] *= w[k];
                              }
                              // The weights must be applied between Forward and Inverse, while the
                              // buffer holds the spectrum; the next LoadTrace reuses that buffer,
                              // so the trace is stored first.
                              own.Inverse();
                              own.StoreTrace(dst, t);
                          }
                      });
}

}  // namespace Orlo::Corvel4
