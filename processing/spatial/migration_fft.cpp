// "Migration": its catalogue entry, registration, parameter, and the two Stolt routines.
//
// The section lives in one array of doubles laid out for FFTW's in-place two-dimensional real transform
// (one spectrum's worth of memory, on huge pages): the traces are transformed along time, the complex
// columns along the traces, every wavenumber row is mapped from input to output frequencies, and the
// way back runs in reverse. Each piece of work (a row, a block of columns) is fixed in advance and
// independent of the others, so one core and many write the same bytes.
//
// FFTW's forward kernel is exp(-2 pi i ...), the conjugate of the one the migration is defined with: for
// a real section the spectrum is the complex conjugate of the defined one, the Stolt weights are real,
// so the mapping is the same and only the time-zero phase shifts change sign. FFTW's inverse returns
// m x n times the input where the defined transform returns m x n / 2, so every result is halved.
#include "processing/spatial/migration_fft.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <new>
#include <vector>

#include "platform/fft/real_fft_2d.h"
#include "processing/spatial/migration_p.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/huge_page_allocator.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

namespace {

// The constants the migration has always used for 2 pi and 4 pi.
constexpr double kTwoPi = 6.28318530717959;
constexpr double kFourPi = 12.56637061435918;
// Beyond this power of two along either axis the transform cannot be planned.
constexpr int kLargestPower = 26;

/// The work array, returned to the system however the migration ends.
class CWork {
public:
    CWork(std::size_t doubles, SWorkMemory memory) : bytes_(doubles * sizeof(double)) {
        if (memory.refuse) throw std::bad_alloc();
        data_ = static_cast<double*>(AllocateSampleMemory(bytes_));
    }
    ~CWork() { FreeSampleMemory(data_, bytes_); }
    CWork(const CWork&) = delete;
    CWork& operator=(const CWork&) = delete;
    double* Data() const { return data_; }

private:
    std::size_t bytes_;
    double* data_ = nullptr;
};

/// `base` doubled `pad` times (negative pads count as 0); std::bad_alloc beyond what can be planned.
std::size_t Padded(std::size_t base, int pad) {
    constexpr std::size_t largest = std::size_t(1) << kLargestPower;
    const int doublings = std::max(0, pad);
    if (base > largest || doublings > kLargestPower || base << doublings > largest) throw std::bad_alloc();
    return base << doublings;
}

/// One taper factor along an axis of `size` at signed index i.
double Taper(int selector, double i, double size) {
    if (selector < 2) return 1.0;
    if (selector <= 3) return 0.5 + 0.5 * std::cos(kTwoPi * i / size);
    return 0.375 + 0.5 * std::cos(kTwoPi * i / size) + 0.125 * std::cos(kFourPi * i / size);
}

struct SArgs {
    unsigned traces = 0;
    unsigned samples = 0;
    double t0 = 0;
    double dx = 0;
    double dtPs = 0;
    double v = 0;
    int timePad = 0;
    int tracePad = 0;
    int taper = 0;
    int scaling = 0;
    bool earlier = false;  // F_K_Mig_Sub: truncated time zero, no phase shifts, softened factor
    SWorkMemory memory;
};

/// The migration of the section whose rows `inRow(i)` reads and `outRow(i)` writes. Every allocation
/// happens before the first output sample is written: std::bad_alloc or CError leave the output as it was.
template <class In, class Out>
void Migrate(const SArgs& a, In inRow, Out outRow) {
    if (a.traces == 0 || a.samples == 0) return;
    const SMigrationGeometry g =
        MigrationGeometry(a.traces, a.samples, a.earlier ? 0 : a.timePad, a.earlier ? 0 : a.tracePad);
    const std::size_t n = g.n, m = g.m, half = n / 2, off = g.firstRow;
    const double df = 1e6 / (a.dtPs * double(n));
    const double dk = 1 / (a.dx * double(m));
    const double v = a.v;
    // The earlier form drops the samples before time zero instead of shifting the phase.
    const unsigned cut = a.earlier ? unsigned(std::clamp(std::trunc(a.t0), 0.0, double(a.samples))) : 0;

    CWork work(Fft::CRealFft2D::DoublesOf(m, n), a.memory);
    double* d = work.Data();
    const Fft::CRealFft2D fft(m, n, d);
    const std::size_t pitch = fft.Pitch();
    auto* spectrum = reinterpret_cast<std::complex<double>*>(d);

    // What depends on the row alone and on the column alone.
    std::vector<double> kx2(m), taperRow(m), kz(half + 1), taperColumn(half + 1);
    for (std::size_t r = 0; r < m; ++r) {
        const double signedRow = r <= m / 2 ? double(r) : double(r) - double(m);
        const double kx = signedRow * dk;
        kx2[r] = kx * kx;
        taperRow[r] = Taper(a.taper, signedRow, double(m));
    }
    for (std::size_t j = 0; j <= half; ++j) {
        kz[j] = double(j) * 2 * df / v;
        taperColumn[j] = Taper(a.taper, double(j), double(n));
    }
    // Time zero to the top and back: exp(+i j S) on FFTW's conjugate spectrum, exp(-i j S) back.
    std::vector<std::complex<double>> shift(a.earlier ? 0 : half + 1);
    const double S = kTwoPi * df * a.t0 * a.dtPs / 1e6;
    for (std::size_t j = 0; j < shift.size(); ++j) shift[j] = std::polar(1.0, double(j) * S);

    auto factor = [&](std::size_t r, std::size_t j, double& K) {
        K = std::sqrt(kx2[r] + kz[j] * kz[j]);
        const double T = taperRow[r] * taperColumn[j];
        if (a.earlier) return v * T * kz[j] / (2 * (K + 0.00001));
        if (r == 0 && j == 0) return 0.0;
        return v * T * kz[j] / (2 * K);
    };
    const double cmax = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, m), 0.0,
        [&](const tbb::blocked_range<std::size_t>& rows, double best) {
            double K;
            for (std::size_t r = rows.begin(); r != rows.end(); ++r)
                for (std::size_t j = 0; j <= half; ++j) best = std::max(best, std::fabs(factor(r, j, K)));
            return best;
        },
        [](double x, double y) { return std::max(x, y); });

    // The traces into their rows, each transformed along time; the other rows are zero and stay so.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, a.traces),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                              double* row = d + (off + i) * pitch * 2;
                              const float* src = inRow(i);
                              for (unsigned s = cut; s < a.samples; ++s) row[s - cut] = src[s];
                              fft.ForwardRow(off + i);
                          }
                      });
    const std::size_t blocks = fft.ColumnBlocks();
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t b = r.begin(); b != r.end(); ++b) fft.ColumnBlock(b, true);
                      });

    // Each wavenumber row mapped from input to output frequencies, through a copy of the row: rounding
    // can make an output index read the input just below it.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, m), [&](const tbb::blocked_range<std::size_t>&
                                                                     rows) {
        std::vector<std::complex<double>> x(half + 1);
        for (std::size_t r = rows.begin(); r != rows.end(); ++r) {
            std::complex<double>* row = spectrum + r * pitch;
            if (a.earlier) {
                std::copy(row, row + half + 1, x.begin());
            } else {
                x[0] = x[half] = 0;
                for (std::size_t j = 1; j < half; ++j) x[j] = row[j] * shift[j];
            }
            for (std::size_t j = 0; j <= half; ++j) {
                double K;
                const double C = factor(r, j, K);
                const double q = v * K / (2 * df);
                std::size_t lo = 0;
                double z = 0;
                if (q >= double(half)) {
                    lo = half;
                } else if (q > 0) {
                    lo = std::size_t(q);
                    z = q - double(lo);
                }
                std::complex<double> y = 0;
                if (lo < half) {
                    const std::complex<double>& p = x[lo];
                    const std::complex<double>& s = x[lo + 1];
                    y = {C * ((1 - z) * p.real() + z * s.real()), C * ((1 - z) * p.imag() + z * s.imag())};
                }
                if (!a.earlier) y = (j == 0 || j == half) ? 0 : y * std::conj(shift[j]);
                row[j] = y;
            }
        }
    });

    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, blocks),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t b = r.begin(); b != r.end(); ++b) fft.ColumnBlock(b, false);
                      });
    // Scaling to a peak looks at the whole result; the other scalings need only the rows of the traces.
    const bool peak = a.scaling == 0;
    const std::size_t first = peak ? 0 : off, last = peak ? m : off + a.traces;
    const double largest = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(first, last), 0.0,
        [&](const tbb::blocked_range<std::size_t>& rows, double best) {
            for (std::size_t r = rows.begin(); r != rows.end(); ++r) {
                fft.InverseRow(r);
                if (!peak) continue;
                const double* row = d + r * pitch * 2;
                for (std::size_t s = 0; s < n; ++s) best = std::max(best, std::fabs(row[s]));
            }
            return best;
        },
        [](double x, double y) { return std::max(x, y); });

    // The defined inverse returns half of FFTW's; a scale that divides by nothing gives zeros, not NaN.
    auto over = [](double top, double bottom) { return bottom > 0 ? top / bottom : 0.0; };
    const double mn = double(m) * double(n);
    double A;
    if (a.earlier)
        A = peak ? over(50, 0.5 * largest) : over(1, mn * cmax);
    else if (peak)
        A = over(32767, 0.5 * largest);
    else if (a.scaling == 1)
        A = over(1, mn * cmax);
    else if (a.scaling == 2)
        A = 1 / mn;
    else
        A = 2 * df;
    const double scale = 0.5 * A;

    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, a.traces),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i) {
                              const double* row = d + (off + i) * pitch * 2;
                              float* dst = outRow(i);
                              if (a.earlier) {
                                  for (unsigned s = 0; s < a.samples; ++s)
                                      dst[s] = s <= cut ? 0.0f : static_cast<float>(scale * row[s - cut]);
                              } else {
                                  for (unsigned s = 0; s < a.samples; ++s)
                                      dst[s] = static_cast<float>(scale * row[s]);
                              }
                          }
                      });
}

bool Usable(const SArgs& a) {
    return std::isfinite(a.t0) && std::isfinite(a.dx) && a.dx > 0 && std::isfinite(a.dtPs) && a.dtPs > 0 &&
           std::isfinite(a.v) && a.v > 0;
}

/// The current routine over rows handed out one by one; false when it could not run.
template <class In, class Out>
bool MigrateCurrent(const SArgs& a, In inRow, Out outRow) {
    if (!Usable(a)) return false;
    try {
        Migrate(a, inRow, outRow);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const CError&) {
        return false;
    }
}

int Refuse(ProcessParameterErrorInfo* info, const std::string& parameter, const std::string& text) {
    if (info) {
        info->Parameter(parameter);
        info->Description(text);
        info->Severity(SEVERITY_ERROR);
    }
    return ICorvelProcess::BAD_SOURCE_DATA;
}

}  // namespace

SMigrationGeometry MigrationGeometry(unsigned traces, unsigned samples, int timePad, int tracePad) {
    SMigrationGeometry g;
    // The mapping reads the spectrum between its frequency samples, which makes the transform circular
    // in time: a record that filled more than half the time axis would have its lower half migrated as
    // if it lay before time zero. Twice the samples keeps the record in the first half.
    g.n = Padded(2 * Fft::FastLength(samples), timePad);
    g.m = Padded(std::bit_ceil(std::size_t(traces) + 1), tracePad);
    g.firstRow = (g.m - traces) / 2;
    return g;
}

int CMigrationFFT::SetParams(IProcessDescriptor& descriptor, bool, ProcessParameterErrorInfo*) {
    return ReadParam(descriptor, "Velocity", velocity_) ? 1 : 0;
}

int CMigrationFFT::SetRunParameters(const IGprLineData& src, const IExtent<long long>& extent,
                                    IProcessDescriptor& descriptor, bool validateOnly,
                                    ProcessParameterErrorInfo* info) {
    const int result = ICorvelProcess::SetRunParameters(src, extent, descriptor, validateOnly, info);
    return result < 0 ? result : 0;
}

int CMigrationFFT::CheckSourceData(const IGprLineData& src, ProcessParameterErrorInfo* info) {
    if (!std::isfinite(velocity_) || !(velocity_ > 0))
        return Refuse(info, "Velocity", Name() + ": the velocity must be a number greater than 0.");
    SGprProcessingParam p;
    try {
        p = src.GprProcessingParam();
    } catch (const CError&) {
        return Refuse(info, "Data", "Invalid input data. The line has no header.");
    }
    if (!(p.SampleDeltaT_ns > 0) || !std::isfinite(p.SampleDeltaT_ns))
        return Refuse(info, "Data", "Invalid input data. The sample interval must be greater than 0.");
    if (!std::isfinite(p.StepSize_m) || p.StepSize_m == 0)
        return Refuse(info, "Data", Name() + ": the line has no step size between traces.");
    if (!std::isfinite(p.TimeZeroIdx))
        return Refuse(info, "Data", "Invalid input data. The time zero is not a number.");
    return 0;
}

void CMigrationFFT::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const SGprProcessingParam p = *GprProcessingParams();
    const long long traces = std::max(0LL, dst.TraceCount()), samples = std::max(0LL, dst.SampleCount());
    if (traces == 0 || samples == 0) return;
    if (traces > 0xffffffffLL || samples > 0xffffffffLL) {
        result = RESULT_FAILED;
        return;
    }
    // The rows of the extent, each found by its own indices: the extent may be part of the line.
    const long long firstTrace = dst.TraceIdxBegin(), firstSample = dst.SampleIdxBegin();
    const auto in = Src()->data();
    const auto out = dst.data();
    SArgs a;
    a.traces = unsigned(traces);
    a.samples = unsigned(samples);
    a.t0 = p.TimeZeroIdx + 1;
    a.dx = std::fabs(p.StepSize_m);
    a.dtPs = p.SampleDeltaT_ns * 1000;
    a.v = velocity_ * 1000;
    a.taper = taper_;
    a.scaling = scaling_;
    a.memory = memory_;
    const bool done = MigrateCurrent(
        a,
        [&](std::size_t i) -> const float* {
            return &(*in)[firstTrace + static_cast<long long>(i)][firstSample];
        },
        [&](std::size_t i) -> float* {
            return &(*out)[firstTrace + static_cast<long long>(i)][firstSample];
        });
    if (!done) result = RESULT_FAILED;
}

bool CMigrationFFT::F_K_Mig_Sub_v2(float* out, const float* in, unsigned traces, unsigned samples, double t0,
                                   double dx, double dtPs, double v, int timePad, int tracePad, int taper,
                                   int scaling, SWorkMemory memory) {
    if (!out || !in) return false;
    SArgs a{traces, samples, t0, dx, dtPs, v, timePad, tracePad, taper, scaling, false, memory};
    return MigrateCurrent(
        a, [&](std::size_t i) { return in + i * samples; }, [&](std::size_t i) { return out + i * samples; });
}

void CMigrationFFT::F_K_Mig_Sub(float* out, const float* in, unsigned traces, unsigned samples, double t0,
                                double dx, double dtPs, double v, int taper, int scaling) {
    F_K_Mig_Sub(out, in, traces, samples, t0, dx, dtPs, v, taper, scaling, SWorkMemory{});
}

void CMigrationFFT::F_K_Mig_Sub(float* out, const float* in, unsigned traces, unsigned samples, double t0,
                                double dx, double dtPs, double v, int taper, int scaling,
                                SWorkMemory memory) {
    SArgs a{traces, samples, t0, dx, dtPs, v, 0, 0, taper, scaling, true, memory};
    if (!out || !in || !Usable(a)) return;
    try {
        Migrate(
            a, [&](std::size_t i) { return in + i * samples; },
            [&](std::size_t i) { return out + i * samples; });
    } catch (const std::bad_alloc&) {
        throw CError(-1, "Allocating f3tensor in migration", 5, "migration");
    }
}

}  // namespace Orlo::Corvel4
