// What the band filters share, and the forward-backward Butterworth recursion of "Highpass" and
// "Lowpass".
#include "processing/temporal/band_filter_p.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <new>
#include <vector>

#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4::BandFilter {

/// A number as "%g" writes it, whatever the user's locale.
std::string General(double value) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, r.ptr);
}

void Refuse(ProcessParameterErrorInfo* info, const std::string& parameter, const std::string& text) {
    if (!info) return;
    info->Parameter(parameter);
    info->Description(text);
    info->Severity(SEVERITY_ERROR);
}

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
    return percent >= 10.0 && percent <= 90.0;
}

/// One pass of the recursion over buf in place, forwards (step 1) or backwards (step -1), starting in the
/// steady state of the first value it meets.
void Recurse(float* buf, int n, const float* c, int step) {
    const long double R = c[0], S = c[1], U = c[2], V = c[3], G = c[4];
    const int first = step > 0 ? 0 : n - 1;
    const long double start = buf[first];
    long double x1 = start, x2 = start, x3 = start, x4 = start;
    long double y1 = start, y2 = start, y3 = start, y4 = start;
    for (int i = 0, j = first; i < n; ++i, j += step) {
        const long double x = buf[j];
        const long double y = ((x + 4 * x1 + 6 * x2 + 4 * x3 + x4) / G + U * y1 - S * y2 + R * y3 - y4) / V;
        buf[j] = static_cast<float>(y);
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

}  // namespace

const float* ButterworthRow(int p) {
    return p >= 1 && p <= 9 ? kButterworth[p - 1] : nullptr;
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
    if (!CutoffHasRow(cutoff)) {
        Refuse(info, name,
               process + ": The cutoff frequency must be from 10 to 90% of the Nyquist frequency, not " +
                   General(cutoff) + "%.");
        result = -1;
        if (validateOnly) cutoff = before;
    }
    return result;
}

/// The zero-phase low-pass of x, or x less it; limited to the 16-bit range.
int Butterworth(const float* x, float* y, int n, double cutoff, bool high) {
    if (n <= 0) return 0;
    std::vector<float> buf;
    try {
        buf.assign(x, x + n);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    const int p = std::clamp(static_cast<int>(10 * cutoff + 0.00001), 1, 9);
    const float* c = kButterworth[p - 1];
    Recurse(buf.data(), n, c, 1);
    Recurse(buf.data(), n, c, -1);
    for (int j = 0; j < n; ++j) {
        const double v = high ? double(x[j]) - double(buf[std::size_t(j)]) : double(buf[std::size_t(j)]);
        y[j] = static_cast<float>(std::clamp(v, -32767.0, 32767.0));
    }
    return 0;
}

void FilterTraces(const IGprLineData& src, IGprLineData& dst, double cutoff, EResult& result,
                  TraceFilter filter) {
    const long long b = dst.SampleIdxBegin();
    const long long n = dst.SampleCount();
    if (n <= 0 || dst.TraceCount() <= 0) return;
    const auto in = src.data();
    const auto out = dst.data();
    std::atomic<bool> failed{false};
    tbb::parallel_for(tbb::blocked_range<long long>(dst.TraceIdxBegin(), dst.TraceIdxEnd()),
                      [&](const tbb::blocked_range<long long>& traces) {
                          for (long long t = traces.begin(); t != traces.end(); ++t) {
                              const float* x = &(*in)[t][b];
                              float* y = &(*out)[t][b];
                              if (filter(x, y, static_cast<int>(n), cutoff) == 1) {
                                  std::copy(x, x + n, y);
                                  failed = true;
                              }
                          }
                      });
    if (failed) result = RESULT_FAILED;
}

}  // namespace Orlo::Corvel4::BandFilter
