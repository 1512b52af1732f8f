// Stolt frequency-wavenumber migration of whole lines at one velocity. Each line goes into one array of
// doubles laid out for an in-place two-dimensional real FFT (one spectrum's worth of memory; the time
// axis at least twice the samples, the trace axis the power of two above the traces), is mapped
// row by row from input to output frequencies, and transformed back. The transform's pieces and the
// mapping's rows are split across cores in fixed pieces, so one core and many give the same bytes.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <new>
#include <vector>

#include "legacy_chain/process_toolbox.h"
#include "platform/fft/real_fft_2d.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/huge_page_allocator.h"

namespace {

int32_t Count(const Clvr3DDataAxis& a) {
    return a.last - a.first + 1;
}

/// The work array, returned to the system however the migration ends.
class CWork {
public:
    CWork(std::size_t doubles, SMigrationMemory memory) : bytes_(doubles * sizeof(double)) {
        if (memory.refuse) throw std::bad_alloc();
        data_ = static_cast<double*>(Orlo::AllocateSampleMemory(bytes_));
    }
    ~CWork() { Orlo::FreeSampleMemory(data_, bytes_); }
    CWork(const CWork&) = delete;
    CWork& operator=(const CWork&) = delete;
    double* Data() const { return data_; }

private:
    std::size_t bytes_;
    double* data_ = nullptr;
};

/// 2 to the power trunc(1 + log(n) / log(2)): the power of two above n (twice n for a power of two).
int64_t PowerAbove(int32_t n) {
    return int64_t(1) << int(std::trunc(1 + std::log(double(n)) / std::log(2.0)));
}

int Migrate(ClvrDataPtr& out, const ClvrDataPtr& in, double v, double t0, double dx, double dt,
            SMigrationMemory memory) {
    const ClvrDataView& vi = in.view;
    const ClvrDataView& vo = out.view;
    if (!vi.data || !vo.data || vi.elementSize != 2 || vo.elementSize != 2) return -1;
    for (int k = 0; k < 3; ++k)
        if (Count(vi.axes[k]) < Count(vo.axes[k])) return -1;
    // A velocity, step or interval that is no positive number maps every frequency nowhere.
    if (!(v > 0 && dx > 0 && dt > 0) || !std::isfinite(v) || !std::isfinite(dx) || !std::isfinite(dt) ||
        !std::isfinite(t0))
        return -1;
    const int32_t ns = Count(vo.axes[0]), ntr = Count(vo.axes[1]), n2 = Count(vo.axes[2]);
    if (ns < 1 || ntr < 1) return -1;
    // The time axis holds at least twice the samples: the mapping reads the spectrum between its
    // frequency samples, which makes the transform circular in time, and a record filling more than
    // half the axis would have its lower half migrated as if it lay before time zero.
    const int64_t nt = 2 * int64_t(Orlo::Fft::FastLength(std::size_t(ns))), nx = PowerAbove(ntr);
    if (nt > (int64_t(1) << 24) || nx > (int64_t(1) << 24)) return -1;
    const double vp = 1000 * v, dtp = 1000 * dt;
    const double fN = 1000000.0 / (2 * dtp), df = 2 * fN / double(nt);
    const double kN = 1 / (2 * dx), dk = 2 * kN / double(nx);
    const int64_t off = (nx - ntr) / 2;
    const int32_t first =
        int32_t(std::clamp(std::trunc(t0), 0.0, double(ns)));  // samples before it are dropped
    const int64_t half = nt / 2;
    constexpr double kPi = 3.141592653589795;

    CWork work(Orlo::Fft::CRealFft2D::DoublesOf(std::size_t(nx), std::size_t(nt)), memory);
    double* d = work.Data();
    const Orlo::Fft::CRealFft2D fft(std::size_t(nx), std::size_t(nt), d);
    const int64_t pitch = int64_t(fft.Pitch());
    auto* spectrum = reinterpret_cast<std::complex<double>*>(d);

    // Tapers and the largest weight depend on the geometry only.
    const auto nxs = static_cast<std::size_t>(nx), ws = static_cast<std::size_t>(half + 1);
    std::vector<double> wx(nxs), kx(nxs), wt(ws), kz(ws);
    const double scale = 2 * df / vp;
    for (int64_t i = 0; i < nx; ++i) {
        const double ip = double(i <= nx / 2 ? i : i - nx);
        wx[std::size_t(i)] = 0.5 + 0.5 * std::cos(2 * kPi * ip / double(nx));
        kx[std::size_t(i)] = ip * dk;
    }
    for (int64_t j = 0; j <= half; ++j) {
        wt[std::size_t(j)] = 0.5 + 0.5 * std::cos(2 * kPi * double(j) / double(nt));
        kz[std::size_t(j)] = double(j) * scale;
    }
    auto weight = [&](int64_t i, int64_t j, double& fm) {
        const double a = kx[std::size_t(i)], b = kz[std::size_t(j)];
        const double K = std::sqrt(a * a + b * b);
        fm = vp * K / (2 * df);
        const double w = wx[std::size_t(i)] * wt[std::size_t(j)];
        return w * vp * b / (2 * (K + 0.00001));
    };
    const double fmax = tbb::parallel_reduce(
        tbb::blocked_range<int64_t>(0, nx), 0.0,
        [&](const tbb::blocked_range<int64_t>& r, double m) {
            double fm;
            for (int64_t i = r.begin(); i != r.end(); ++i)
                for (int64_t j = 0; j <= half; ++j) m = std::max(m, std::fabs(weight(i, j, fm)));
            return m;
        },
        [](double a, double b) { return std::max(a, b); });

    const intptr_t is = vi.axes[0].stride / 2, os = vo.axes[0].stride / 2;
    for (int32_t p = 0; p < n2; ++p) {
        if (p > 0) std::memset(d, 0, std::size_t(nx * pitch) * 2 * sizeof(double));
        auto inTrace = [&](int64_t i) {
            return reinterpret_cast<const int16_t*>(static_cast<const char*>(vi.data) +
                                                    i * vi.axes[1].stride + int64_t(p) * vi.axes[2].stride);
        };
        auto outTrace = [&](int64_t i) {
            return reinterpret_cast<int16_t*>(static_cast<char*>(vo.data) + i * vo.axes[1].stride +
                                              int64_t(p) * vo.axes[2].stride);
        };
        // The traces into their rows, each transformed along time; the padding rows stay 0.
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, ntr), [&](const tbb::blocked_range<int64_t>& r) {
            for (int64_t i = r.begin(); i != r.end(); ++i) {
                double* row = d + (off + i) * pitch * 2;
                const int16_t* src = inTrace(i);
                for (int32_t j = first; j < ns; ++j) row[j - first] = src[j * is];
                fft.ForwardRow(std::size_t(off + i));
            }
        });
        const auto blocks = int64_t(fft.ColumnBlocks());
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, blocks), [&](const tbb::blocked_range<int64_t>& r) {
            for (int64_t b = r.begin(); b != r.end(); ++b) fft.ColumnBlock(std::size_t(b), true);
        });
        // Each wavenumber row mapped from the input frequencies to the output ones.
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, nx), [&](const tbb::blocked_range<int64_t>& r) {
            std::vector<std::complex<double>> x(ws);
            for (int64_t i = r.begin(); i != r.end(); ++i) {
                std::complex<double>* row = spectrum + i * pitch;
                std::copy(row, row + half + 1, x.begin());
                for (int64_t j = 0; j <= half; ++j) {
                    double fm;
                    const double F = weight(i, j, fm);
                    int64_t I = int64_t(std::min(std::trunc(fm), double(half)));
                    double u = fm - double(I);
                    if (I < 0) {
                        I = 0;
                        u = 0;
                    }
                    if (I >= half) {
                        row[j] = 0;
                        continue;
                    }
                    const std::complex<double>& a = x[std::size_t(I)];
                    const std::complex<double>& b = x[std::size_t(I + 1)];
                    row[j] = {F * ((1 - u) * a.real() + u * b.real()),
                              F * ((1 - u) * a.imag() + u * b.imag())};
                }
            }
        });
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, blocks), [&](const tbb::blocked_range<int64_t>& r) {
            for (int64_t b = r.begin(); b != r.end(); ++b) fft.ColumnBlock(std::size_t(b), false);
        });
        // Only the rows of the line come back to time; the transform is unscaled.
        const double norm = 2 * double(nx) * double(nt) * fmax;
        tbb::parallel_for(tbb::blocked_range<int64_t>(0, ntr), [&](const tbb::blocked_range<int64_t>& r) {
            for (int64_t i = r.begin(); i != r.end(); ++i) {
                fft.InverseRow(std::size_t(off + i));
                const double* row = d + (off + i) * pitch * 2;
                int16_t* dst = outTrace(i);
                for (int32_t j = 0; j < ns; ++j) {
                    double value = 0;
                    if (j > first && norm > 0) value = std::trunc(row[j - first] / norm);
                    dst[j * os] = int16_t(std::clamp(value, -32768.0, 32767.0));
                }
            }
        });
    }
    return 0;
}

}  // namespace

int CCdpProcessToolbox::CdpMigrate(ClvrDataPtr& out, const ClvrDataPtr& in, double v, double t0, double dx,
                                   double dt, SMigrationMemory memory) {
    try {
        return Migrate(out, in, v, t0, dx, dt, memory);
    } catch (const std::bad_alloc&) {
        // Too large a line for the memory at hand: the stage is skipped, the program goes on.
        return -1;
    } catch (const Orlo::CError&) {
        return -1;
    }
}
