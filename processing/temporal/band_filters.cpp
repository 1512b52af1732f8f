// The band filters: catalogue entries, registration, parameters, the spectral trapezoid of "Bandpass"
// and the forward-backward Butterworth recursion of "Highpass" and "Lowpass".
#include "processing/temporal/band_filters.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <new>
#include <numbers>

#include "processing/framework/catalogue.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

// Registers three frequency filters with the process framework during static initialisation, then
// reads their settings and runs them over the traces in parallel. The settings live in members
// that the SetParams methods fill and ApplyProcess reads, so parameters must be set before a run.
// The band filter works on the spectrum, scaling each frequency bin by a weight built from four
// corners. The other two share one recursive low-pass, run forwards and then backwards over a
// private copy of the trace; the high-pass is the input less that result.
const std::string& CBandPass::Name() {
    // A function-local static is built on the first call, so the static members below can use the
    // name while they are being initialised themselves.
    static const std::string name = "Bandpass";
    return name;
}
const SProcessDef CBandPass::_processDef = CatalogueEntry(CBandPass::Name()).definition;
// Only a pointer is kept, so the catalogue entry's parameter storage must stay alive and unmoved
// while the class is in use.
const ParameterDefinition* const CBandPass::_paramsDef = CatalogueEntry(CBandPass::Name()).parameters.data();
// Exists for the side effect of registering the class. Statics in one source file are initialised
// in order of definition, so the two members above are ready first.
const bool CBandPass::_dummy = ICorvelProcess::Register<CBandPass>();

const std::string& CHighPass::Name() {
    static const std::string name = "Highpass";
    return name;
}
const SProcessDef CHighPass::_processDef = CatalogueEntry(CHighPass::Name()).definition;
const ParameterDefinition* const CHighPass::_paramsDef = CatalogueEntry(CHighPass::Name()).parameters.data();
const bool CHighPass::_dummy = ICorvelProcess::Register<CHighPass>();

const std::string& CLowPass::Name() {
    static const std::string name = "Lowpass";
    return name;
}
const SProcessDef CLowPass::_processDef = CatalogueEntry(CLowPass::Name()).definition;
const ParameterDefinition* const CLowPass::_paramsDef = CatalogueEntry(CLowPass::Name()).parameters.data();
const bool CLowPass::_dummy = ICorvelProcess::Register<CLowPass>();

namespace {

/// A number as "%g" writes it, whatever the user's locale.
std::string General(double value) {
    char text[32];
    // to_chars writes no terminating zero, so the string is cut at the returned end pointer.
    // 33.333333 becomes 33.3333.
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, r.ptr);
}

void Refuse(ProcessParameterErrorInfo* info, const std::string& parameter, const std::string& text) {
    if (!info) return;
    info->Parameter(parameter);
    info->Description(text);
    info->Severity(SEVERITY_ERROR);
}

}  // namespace

// --- Bandpass -------------------------------------------------------------------------------------------

int CBandPass::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    double before[4];
    std::copy(corners_, corners_ + 4, before);
    static const char* const names[4] = {"Fc1", "Fp1", "Fp2", "Fc2"};
    int result = 0;
    for (int i = 0; i < 4; ++i)
        if (ReadParam(descriptor, names[i], corners_[i])) ++result;
    // The order of the corners is tested only when the caller passes info; without it the result
    // is just the number of values read, 0 to 4.
    if (info) {
        for (int i = 1; i < 4; ++i) {
            // The negated comparison also refuses equal corners and NaN.
            if (!(corners_[i] > corners_[i - 1])) {
                info->Description(Name() + ": Incorrect frequencies. " + General(corners_[i - 1]) +
                                  " is greater than " + General(corners_[i]) +
                                  ". Each frequency must be larger than the previous one.");
                info->Severity(SEVERITY_ERROR);
                // The result gives the upper corner of the first bad pair: 10, 30, 20, 90 fails at
                // i = 2 and returns -2.
                result = -i;
                break;
            }
        }
    }
    if (validateOnly && result < 0) std::copy(before, before + 4, corners_);
    return result;
}

int CBandPass::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    const int timing = CheckSampleTiming(src, info);
    if (timing != 0) return timing;
    const SGprProcessingParam& p = *GprProcessingParams();
    // Half the sampling rate, in MHz for an interval in ns: 0.5 ns gives 1000 MHz. The corners are
    // percentages of the GPR frequency, so q puts the limit on that scale: 250% at 400 MHz.
    const double nyquist = 500.0 / p.SampleDeltaT_ns;
    const double q = nyquist * 100.0 / p.Freq_MHz;
    // Comparing the top corner is enough when the corners are in ascending order. A corner exactly
    // at the limit passes.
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
    const int half = length / 2;
    std::vector<double> w(static_cast<std::size_t>(half) + 1, 0.0);
    // Bin spacing in MHz: 0.5 ns and a length of 1024 give 1.953125 MHz, and bin 512 then lies at
    // 1000 MHz.
    const double df = 1000.0 / (interval * double(length));
    const double nyquist = df * double(half);
    long long bin[4];
    for (int i = 0; i < 4; ++i) {
        // Above the Nyquist frequency a corner is lowered to it; far below zero (or not a number, which
        // only a caller that asked for no checks can pass) it stops at minus that, so the bin is a number.
        double mhz = std::min(corners[i] * frequency / 100.0, nyquist);
        if (!(mhz >= -nyquist)) mhz = -nyquist;
        // Corners snap down to a whole bin: 50% of 400 MHz is 200 MHz, which at 1.953125 MHz per
        // bin is 102.4 and becomes 102.
        bin[i] = static_cast<long long>(std::trunc(mhz / df));
    }
    for (int k = 0; k <= half; ++k) {
        double v = 0;
        // The ranges are half-open, so a taper branch is entered only when its two bins differ and
        // its divisor cannot be zero. Corners that share a bin give a plain step.
        if (k < bin[0]) {
            v = 0;
        } else if (k < bin[1]) {
            // Raised-cosine rise: with bins 10 and 20 the weight is 0 at k = 10 and 0.5 at k = 15,
            // and the next branch supplies 1 at k = 20.
            v = (1 - std::cos(std::numbers::pi * double(k - bin[0]) / double(bin[1] - bin[0]))) / 2;
        } else if (k < bin[2]) {
            v = 1;
        } else if (k < bin[3]) {
            v = (1 + std::cos(std::numbers::pi * double(k - bin[2]) / double(bin[3] - bin[2]))) / 2;
        }
        w[static_cast<std::size_t>(k)] = v;
    }
    return w;
}

void CBandPass::ApplyProcess(IGprLineData& dst, EResult&, IStats*, void*, unsigned) {
    const IGprLineData& src = *Src();
    dst.GprProcessingParam(src.GprProcessingParam());
    const SGprProcessingParam p = dst.GprProcessingParam();
    // Setup has to come before Length, because the weights must match the bins of this source's
    // transform.
    fft_.Setup(&src);
    // The weights follow the transform's own length, which the source's sample count sets.
    const int length = fft_.Length();
    weights_ = BandWeights(corners_, p.Freq_MHz, p.SampleDeltaT_ns, length);
    if (dst.TraceCount() <= 0 || dst.SampleCount() <= 0) return;
    const int half = length / 2;
    const double* w = weights_.data();
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& traces) {
                          Fft own(fft_);  // buffers of its own, the plan shared
                          double* b = own.Buffer();
                          for (long long t = traces.begin(); t != traces.end(); ++t) {
                              own.LoadTrace(t, true);
                              own.Forward();
                              // The two purely real bins, zero frequency and Nyquist, share the
                              // first two slots; bin k between them has its real and imaginary
                              // parts at 2k and 2k + 1.
                              b[0] *= w[0];
                              b[1] *= w[half];
                              for (int k = 1; k < half; ++k) {
                                  b[2 * k] *= w[k];
                                  b[2 * k + 1] *= w[k];
                              }
                              own.Inverse();
                              own.StoreTrace(dst, t);
                          }
                      });
}

// --- Highpass and Lowpass -------------------------------------------------------------------------------

namespace {

// R, S, U, V, G of the fourth-order Butterworth low-pass at P/10 of the Nyquist frequency.
constexpr float kButterworth[9][5] = {
    {4.819355f, 8.810179f, 7.257338f, 2.281723f, 1051.979f},
    {5.6285f, 12.34921f, 12.64553f, 5.336766f, 38.84033f},
    {6.357245f, 16.74098f, 20.60971f, 13.12387f, 4.104776f},
    {6.065158f, 22.57649f, 25.96695f, 33.20178f, 0.646565f},
    {0.0f, 27.51401f, 0.0f, 56.60985f, 0.1879614f},
    {-6.065161f, 22.5765f, -25.96697f, 33.20178f, 0.1801591f},
    {-6.357246f, 16.74098f, -20.60971f, 13.12387f, 0.2766643f},
    {-5.6285f, 12.34921f, -12.64553f, 5.336763f, 0.4329004f},
    {-4.819355f, 8.810179f, -7.257339f, 2.281724f, 0.662016f},
};

/// The cutoff in percent that has a row of constants.
bool CutoffHasRow(double percent) {
    // NaN fails both comparisons, so it is refused too.
    return percent >= 10.0 && percent <= 90.0;
}

/// The cutoff parameter, read the usual way; values outside 10 .. 90 % have no constants and are refused.
int ReadCutoff(IProcessDescriptor& descriptor, const ParameterDefinition* rows, const std::string& process,
               bool validateOnly, ProcessParameterErrorInfo* info, double& cutoff) {
    const double before = cutoff;
    const std::string& name = rows[0].name;
    int result = 0;
    if (ICorvelProcess::ParamIsDefault(descriptor, name)) {
        cutoff = 50;
        result = 1;
    } else if (descriptor.GetParameterValue(name, cutoff)) {
        result = 1;
    }
    // This also tests a cutoff left over from before when the descriptor supplied none, so a
    // result of 0 means the kept value is in range.
    if (!CutoffHasRow(cutoff)) {
        Refuse(info, name,
               process + ": The cutoff frequency must be from 10 to 90% of the Nyquist frequency, not " +
                   General(cutoff) + "%.");
        result = -1;
        // A call that only validates must leave the earlier cutoff in force after a refusal.
        if (validateOnly) cutoff = before;
    }
    return result;
}

/// One pass of the recursion over buf in place, forwards (step 1) or backwards (step -1), starting in the
/// steady state of the first value it meets.
void Recurse(float* buf, int n, const float* c, int step) {
    const long double R = c[0], S = c[1], U = c[2], V = c[3], G = c[4];
    // The starting sample is read before the loop, so n must be at least 1; Butterworth returns
    // early for less.
    const int first = step > 0 ? 0 : n - 1;
    const long double start = buf[first];
    // Filling the history with the first value avoids a start-up transient, because the filter
    // passes a constant unchanged. For P = 5, (16 / G - S - 1) / V = (85.124 - 27.514 - 1) /
    // 56.610, which is 1.
    long double x1 = start, x2 = start, x3 = start, x4 = start;
    long double y1 = start, y2 = start, y3 = start, y4 = start;
    for (int i = 0, j = first; i < n; ++i, j += step) {
        const long double x = buf[j];
        const long double y = ((x + 4 * x1 + 6 * x2 + 4 * x3 + x4) / G + U * y1 - S * y2 + R * y3 - y4) / V;
        // The input was saved in x before this overwrites it, and the feedback uses the unrounded
        // y, not the float stored here.
        buf[j] = static_cast<float>(y);
        // The histories shift oldest first; another order would overwrite values still to be
        // moved.
        x4 = x3;
        x3 = x2;
        x2 = x1;
        x1 = x;
        y4 = y3;
        y3 = y2;
        y2 = y1;
        y1 = y;
    }
}

/// The zero-phase low-pass of x, or x less it; limited to the 16-bit range.
int Butterworth(const float* x, float* y, int n, double cutoff, bool high) {
    if (n <= 0) return 0;
    std::vector<float> buf;
    try {
        buf.assign(x, x + n);
    } catch (const std::bad_alloc&) {
        // Nothing has been written to y yet; FilterTraces reacts to this 1 by copying the source
        // samples.
        return 1;
    }
    // The small addend keeps a product such as 2.9999999 from truncating to 2. Cutoffs between
    // rows use the lower one: 0.35 gives 3.50001 and so P = 3.
    const int p = std::clamp(static_cast<int>(10 * cutoff + 0.00001), 1, 9);
    const float* c = kButterworth[p - 1];
    Recurse(buf.data(), n, c, 1);
    // Running back over the forward output cancels its phase shift, and applies the magnitude
    // response twice.
    Recurse(buf.data(), n, c, -1);
    for (int j = 0; j < n; ++j) {
        const double v = high ? double(x[j]) - double(buf[std::size_t(j)]) : double(buf[std::size_t(j)]);
        // The limits are symmetric, so -32768 is not produced: -40000 becomes -32767.
        y[j] = static_cast<float>(std::clamp(v, -32767.0, 32767.0));
    }
    return 0;
}

/// Runs `filter` over every trace of the destination's extent. A trace whose work buffer cannot be had
/// keeps the source's samples, and the result becomes 0.
template <class Filter>
void FilterTraces(const IGprLineData& src, IGprLineData& dst, double cutoff, EResult& result, Filter filter) {
    const long long b = dst.SampleIdxBegin();
    const long long n = dst.SampleCount();
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const auto in = src.data();
    const auto out = dst.data();
    // Several workers may set the flag, hence the atomic; result itself is written once, after
    // they have all finished.
    std::atomic<bool> failed{false};
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& traces) {
                          for (long long t = traces.begin(); t != traces.end(); ++t) {
                              // Source and destination are addressed with the same trace and
                              // sample indices, so the source must cover the destination's extent.
                              const float* x = &(*in)[t][b];
                              float* y = &(*out)[t][b];
                              if (filter(x, y, static_cast<int>(n), cutoff) == 1) {
                                  std::copy(x, x + n, y);
                                  failed = true;
                              }
                          }
                      });
    // On success result is left as the caller set it.
    if (failed) result = RESULT_FAILED;
}

}  // namespace

// Out-of-range P gives null here, whereas Butterworth clamps it. P = 3 selects the row at index 2,
// for 30% of Nyquist.
const float* CLowPass::Coefficients(int p) {
    return p >= 1 && p <= 9 ? kButterworth[p - 1] : nullptr;
}

int CHighPass::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    return ReadCutoff(descriptor, _paramsDef, Name(), validateOnly, info, cutoff_);
}

int CLowPass::SetParams(IProcessDescriptor& descriptor, bool validateOnly, ProcessParameterErrorInfo* info) {
    return ReadCutoff(descriptor, _paramsDef, Name(), validateOnly, info, cutoff_);
}

// Before limiting, this output and lowpassfilt's add up to the input for the same cutoff.
int CHighPass::highpassfilt(const float* x, float* y, int n, double cutoff) {
    return Butterworth(x, y, n, cutoff, true);
}

int CLowPass::lowpassfilt(const float* x, float* y, int n, double cutoff) {
    return Butterworth(x, y, n, cutoff, false);
}

void CHighPass::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    // The member is a percentage and the filter wants a fraction: 50 becomes 0.5, which selects P
    // = 5.
    FilterTraces(*Src(), dst, cutoff_ / 100, result, &CHighPass::highpassfilt);
}

void CLowPass::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    FilterTraces(*Src(), dst, cutoff_ / 100, result, &CLowPass::lowpassfilt);
}

}  // namespace Orlo::Corvel4
