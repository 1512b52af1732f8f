// The window filters. Every shape runs in a constant number of operations per sample whatever the width:
// the rectangular window is a running sum, the triangular one a running sum of two running half-sums, and
// the Blackman-Nuttall window a running sum plus three running sums of the window's cosine terms (sliding
// complex exponentials). A window over a whole line then costs what a narrow one does.
#include "processing/temporal/window_filter.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

CWindowFilter::CWindowFilter(EFilterDirection direction, double width, CFilterFIR::EType type)
    : width_(width), type_(type), direction_(direction), defaultWidth_(width), defaultType_(type) {}

// --- parameters -----------------------------------------------------------------------------------------

int CWindowFilter::SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                             ProcessParameterErrorInfo* info) {
    double width = width_;
    CFilterFIR::EType type = type_;
    const int taken = SetParams(width, type, descriptor, info);
    if (taken >= 0 || !validateOnly) {
        width_ = width;
        type_ = type;
    }
    return taken;
}

int CWindowFilter::SetParams(double& width, CFilterFIR::EType& type, IProcessDescriptor& descriptor,
                             ProcessParameterErrorInfo* info) const {
    const ParameterDefinition* rows = ParamDefPtr();
    const std::string& widthName = rows[0].name;
    const std::string& typeName = rows[1].name;
    int taken = 0;
    double value = 0;
    if (ParamIsDefault(descriptor, widthName)) {
        width = defaultWidth_;
        ++taken;
    } else if (descriptor.GetParameterValue(widthName, value)) {
        width = value;
        ++taken;
    }
    std::string text;
    if (ParamIsDefault(descriptor, typeName)) {
        type = defaultType_;
        ++taken;
    } else if (descriptor.GetParameterValue(typeName, text)) {
        if (CStr::CompareNoCase(text, "triangular") == 0) {
            type = CFilterFIR::TRIANGULAR;
        } else if (CStr::CompareNoCase(text, "Blackman-Nuttall") == 0) {
            type = CFilterFIR::BLACKMAN_NUTTALL;
        } else if (CStr::CompareNoCase(text, "rectangular") == 0) {
            type = CFilterFIR::RECTANGULAR;
        } else if (info) {
            info->Description(ProcessDef().name + ": Unknown filter type " + text);
            info->Parameter(typeName);
            info->Severity(SEVERITY_ERROR);
            return -2;
        }
        ++taken;
    }
    return taken;
}

/// BAD_SOURCE_DATA described as a problem of the line's data.
int CWindowFilter::LineCannotBeFiltered(ProcessParameterErrorInfo* info, const std::string& text) {
    if (info) {
        info->Parameter("Data");
        info->Description(text);
        info->Severity(SEVERITY_ERROR);
    }
    return ICorvelProcess::BAD_SOURCE_DATA;
}

// --- taps -----------------------------------------------------------------------------------------------

unsigned long long CWindowFilter::TapCount(unsigned long long limit, double span) {
    if (limit == 0) return 0;
    if (limit % 2 == 0) --limit;
    span = std::fabs(span);
    // A span beyond the line (or not a number) takes the whole line.
    if (!(span + 1 < static_cast<double>(limit))) return limit;
    auto c = static_cast<unsigned long long>(std::floor(span + 1));
    if (c % 2 == 0) ++c;
    return std::min(c, limit);
}

unsigned CWindowFilter::HalfLength(unsigned long long taps) {
    return taps == 0 ? 0 : static_cast<unsigned>((taps - 1) / 2);
}

// --- filtering ------------------------------------------------------------------------------------------

namespace {

constexpr int kLanes = 16;  // series filtered side by side: one cache line of floats

/// The index within 0 .. n - 1 that position q stands for: reflected about the half-sample beyond each
/// end, so the edge value occurs twice.
inline long long Reflect(long long q, long long n) {
    // Every window reaches past an end at most once; the general form divides.
    if (q >= 0 && q < n) return q;
    if (q < 0 && q >= -n) return -q - 1;
    if (q >= n && q < 2 * n) return 2 * n - 1 - q;
    const long long period = 2 * n;
    long long r = q % period;
    if (r < 0) r += period;
    return r < n ? r : period - 1 - r;
}

/// The Blackman-Nuttall window's cosine terms for m taps: cos and sin of k t i for k = 1 .. 3 (the term
/// k = 0 is the plain sum), the normalised term weights and the rotation e^(-jkt) of one step. A window over
/// a whole line needs hundreds of thousands of sines and cosines: they are worked out on all cores.
struct Cosines {
    std::vector<double> cos[4], sin[4];
    double coef[4] = {}, rc[4] = {}, rs[4] = {};

    explicit Cosines(long long m) {
        if (m < 3) return;
        constexpr double a[4] = {0.3635819, -0.4891775, 0.1365995, -0.0106411};
        const double theta = 2 * std::numbers::pi / static_cast<double>(m - 1);
        for (int k = 1; k < 4; ++k) {
            cos[k].resize(static_cast<std::size_t>(m));
            sin[k].resize(static_cast<std::size_t>(m));
            rc[k] = std::cos(k * theta);
            rs[k] = -std::sin(k * theta);
        }
        // Only the first half takes a sine and a cosine: the window is symmetric (position m - 1 - i is
        // at 2 pi - ti), and the second and third harmonics follow from the first by the angle sums.
        const long long h = (m - 1) / 2;
        tbb::parallel_for(tbb::blocked_range<long long>(0, h + 1, 4096),
                          [&](const tbb::blocked_range<long long>& r) {
                              for (long long i = r.begin(); i != r.end(); ++i) {
                                  const double x = theta * static_cast<double>(i);
                                  const double c1 = std::cos(x), s1 = std::sin(x);
                                  const double c2 = c1 * c1 - s1 * s1, s2 = 2 * s1 * c1;
                                  const double c[4] = {1, c1, c2, c2 * c1 - s2 * s1};
                                  const double s[4] = {0, s1, s2, s2 * c1 + c2 * s1};
                                  const long long mirror = m - 1 - i;
                                  for (int k = 1; k < 4; ++k) {
                                      cos[k][i] = cos[k][mirror] = c[k];
                                      sin[k][mirror] = -s[k];
                                      sin[k][i] = s[k];  // the middle position is its own mirror
                                  }
                              }
                          });
        double sum = 0;
        for (long long i = 0; i < m; ++i)
            sum += a[0] + a[1] * cos[1][i] + a[2] * cos[2][i] + a[3] * cos[3][i];
        for (int k = 0; k < 4; ++k) coef[k] = a[k] / sum;
    }

    /// The first window's weights per source position: the window's positions 0 .. m - 1 stand for the
    /// values at Reflect(i - h, n), so a source position that the window reaches twice (a window over a
    /// whole line reaches almost all of them twice) is read once with its two taps' weights added.
    /// fold[0] counts the taps; fold[1 .. 3] and foldSin[1 .. 3] add the cosines and sines.
    std::vector<double> fold[4], foldSin[4];

    void Fold(long long m, long long h, long long n) {
        if (cos[1].empty()) return;
        const long long sources = std::min(n, h + 1);
        for (int k = 0; k < 4; ++k) {
            fold[k].assign(static_cast<std::size_t>(sources), 0.0);
            foldSin[k].assign(static_cast<std::size_t>(sources), 0.0);
        }
        for (long long i = 0; i < m; ++i) {
            const long long q = Reflect(i - h, n);
            fold[0][q] += 1;
            for (int k = 1; k < 4; ++k) {
                fold[k][q] += cos[k][i];
                foldSin[k][q] += sin[k][i];
            }
        }
    }
};

/// Two, four or eight lanes side by side in one register. The wider forms exist only on x86-64, where
/// they run on processors with AVX or AVX-512 (picked at run time, so no -march is needed); the two-lane
/// form is plain generic vector code that every processor runs. All do the same multiplies and adds in
/// the same order (never fused), so they give the same bytes. ORLO_PORTABLE_SIMD leaves the wide forms
/// out on x86-64 too, so the path other processors take is built and tested here.
#if defined(__x86_64__) && !defined(ORLO_PORTABLE_SIMD)
#define ORLO_WIDE_WINDOW_SUMS 1
#else
#define ORLO_WIDE_WINDOW_SUMS 0
#endif
using Pair = double __attribute__((vector_size(16)));
#if ORLO_WIDE_WINDOW_SUMS
using Quad = double __attribute__((vector_size(32)));
using Oct = double __attribute__((vector_size(64)));
#endif

template <class V>
constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));

/// Every lane v. Written out lane by lane, so it compiles to one broadcast: a loop over the lanes may
/// turn into a masked move per lane.
template <class V>
[[gnu::always_inline]] inline V Splat(double v) {
    if constexpr (kWidth<V> == 2)
        return V{v, v};
    else if constexpr (kWidth<V> == 4)
        return V{v, v, v, v};
    else
        return V{v, v, v, v, v, v, v, v};
}

/// The floats of one register's lanes, before they widen to doubles.
template <int kCount>
struct FloatsOf;
template <>
struct FloatsOf<2> {
    using type = float __attribute__((vector_size(8)));
};
template <>
struct FloatsOf<4> {
    using type = float __attribute__((vector_size(16)));
};
template <>
struct FloatsOf<8> {
    using type = float __attribute__((vector_size(32)));
};

/// Lanes l .. l + width - 1 of a row as doubles; a lane past the last one reads as 0. Where all of them
/// are there (kFull), one load and one conversion rather than a load, a test and an insert per lane.
template <class V, bool kFull, class T>
[[gnu::always_inline]] inline V LoadLanes(const T* x, int l, int lanes) {
    V r;
    if constexpr (kFull && std::is_same_v<T, double>) {
        std::memcpy(&r, x + l, sizeof r);
    } else if constexpr (kFull) {
        typename FloatsOf<kWidth<V>>::type f;
        std::memcpy(&f, x + l, sizeof f);
        r = __builtin_convertvector(f, V);
    } else {
        r = V{};  // every lane is set below; an optimised build cannot tell and warns
        for (int i = 0; i < kWidth<V>; ++i) r[i] = l + i < lanes ? static_cast<double>(x[l + i]) : 0.0;
    }
    return r;
}

/// The first window's seven sums of the lanes (see FirstSums), when they were taken beforehand: the sums
/// of term t of lane l at `sums[t * stride + l]`. Without them the window takes its own.
struct FirstWindow {
    const double* sums = nullptr;
    long long stride = 0;
};

/// The Blackman-Nuttall window over `lanes` series (see FilterLanes). The positions go in chunks: the
/// chunk's rows are looked up once, then each batch of kBatch register-wide groups of lanes runs through
/// the chunk with its sums held in registers, rather than every sum of all lanes going through memory at
/// every position. Each sum's update waits for the one before, so a batch of independent groups keeps the
/// processor busy while one waits; kBatch is as many as the registers hold.
template <class V, int kBatch, bool kFull, class Row, class Put>
[[gnu::always_inline]] inline void BlackmanNuttallGroups(const Row& row, long long n, long long m, int lanes,
                                                         const Cosines& cosines,
                                                         const FirstWindow& firstWindow, Put& put) {
    // w(i) = a0 - a1 cos(ti) + a2 cos(2ti) - a3 cos(3ti), t = 2 pi / (m - 1). Each cosine sum is the real
    // part of C_k(p) = sum of x(p + i) e^(jkti), which slides as C_k(p + 1) = e^(-jkt) (C_k(p) - x(p)) +
    // x(p + m), since e^(jktm) = e^(jkt).
    using Ptr = decltype(row(0));
    constexpr int kW = kWidth<V>;
    constexpr long long kChunk = 64;
    struct Sums {
        V re0, re[3], im[3];
    };
    Sums sums[kLanes / kW] = {};
    const int groups = (lanes + kW - 1) / kW;
    Ptr first[kChunk];
    Ptr last[kChunk];
    if (firstWindow.sums) {
        // No lambda here: its call would not carry the caller's target attribute, so a wide vector
        // returned from it would travel one way and be taken another (unoptimised builds call it).
        const double* const at = firstWindow.sums;
        const long long stride = firstWindow.stride;
        for (int g = 0; g < groups; ++g) {
            sums[g].re0 = LoadLanes<V, kFull>(at, kW * g, lanes);
            for (int k = 0; k < 3; ++k) {
                sums[g].re[k] = LoadLanes<V, kFull>(at + (1 + k) * stride, kW * g, lanes);
                sums[g].im[k] = LoadLanes<V, kFull>(at + (4 + k) * stride, kW * g, lanes);
            }
        }
    }
    // The first window reads each source position q once, at row q + h (where it stands unreflected).
    const auto sources = firstWindow.sums ? 0 : static_cast<long long>(cosines.fold[0].size());
    const long long h = (m - 1) / 2;
    for (long long q0 = 0; q0 < sources; q0 += kChunk) {
        const long long count = std::min(kChunk, sources - q0);
        for (long long i = 0; i < count; ++i) first[i] = row(q0 + i + h);
        for (int g = 0; g < groups; ++g) {
            Sums s = sums[g];
            for (long long i = 0; i < count; ++i) {
                const V x = LoadLanes<V, kFull>(first[i], kW * g, lanes);
                s.re0 += Splat<V>(cosines.fold[0][q0 + i]) * x;
                for (int k = 0; k < 3; ++k) {
                    s.re[k] += Splat<V>(cosines.fold[k + 1][q0 + i]) * x;
                    s.im[k] += Splat<V>(cosines.foldSin[k + 1][q0 + i]) * x;
                }
            }
            sums[g] = s;
        }
    }
    const V c0 = Splat<V>(cosines.coef[0]), c1 = Splat<V>(cosines.coef[1]), c2 = Splat<V>(cosines.coef[2]),
            c3 = Splat<V>(cosines.coef[3]);
    V rc[3], rs[3];
    for (int k = 0; k < 3; ++k) {
        rc[k] = Splat<V>(cosines.rc[k + 1]);
        rs[k] = Splat<V>(cosines.rs[k + 1]);
    }
    std::array<double, kLanes> out[kChunk];
    for (long long p0 = 0; p0 < n; p0 += kChunk) {
        const long long count = std::min(kChunk, n - p0);
        // The rows up to position n + m are there, so the sums may also move past the last output.
        for (long long i = 0; i < count; ++i) {
            first[i] = row(p0 + i);
            last[i] = row(p0 + i + m);
        }
        for (int g0 = 0; g0 < groups; g0 += kBatch) {
            Sums s[kBatch];
            for (int b = 0; b < kBatch; ++b) s[b] = sums[g0 + b];
            for (long long i = 0; i < count; ++i) {
#pragma GCC unroll 4
                for (int b = 0; b < kBatch; ++b) {
                    const int l = kW * (g0 + b);
                    const V y = c0 * s[b].re0 + c1 * s[b].re[0] + c2 * s[b].re[1] + c3 * s[b].re[2];
                    std::memcpy(&out[i][l], &y, sizeof y);
                    const V x0 = LoadLanes<V, kFull>(first[i], l, lanes);
                    const V x1 = LoadLanes<V, kFull>(last[i], l, lanes);
                    s[b].re0 += x1 - x0;
                    for (int k = 0; k < 3; ++k) {
                        const V r = s[b].re[k] - x0;
                        const V im = s[b].im[k];
                        s[b].re[k] = rc[k] * r - rs[k] * im + x1;
                        s[b].im[k] = rc[k] * im + rs[k] * r;
                    }
                }
            }
            for (int b = 0; b < kBatch; ++b) sums[g0 + b] = s[b];
        }
        for (long long i = 0; i < count; ++i) put(p0 + i, out[i]);
    }
}

#if ORLO_WIDE_WINDOW_SUMS
bool HasAvx() {
    static const bool avx = __builtin_cpu_supports("avx");
    return avx;
}

bool HasAvx512() {
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    return avx512;
}

template <class Row, class Put>
[[gnu::target("avx")]] void BlackmanNuttallAvx(const Row& row, long long n, long long m, int lanes,
                                               const Cosines& cosines, const FirstWindow& first, Put& put) {
    if (lanes == kLanes)
        BlackmanNuttallGroups<Quad, 4, true>(row, n, m, lanes, cosines, first, put);
    else
        BlackmanNuttallGroups<Quad, 4, false>(row, n, m, lanes, cosines, first, put);
}

// AVX-512 brings fused multiply-adds, which would round differently: contraction is off here.
template <class Row, class Put>
[[gnu::target("avx512f")]] void BlackmanNuttallAvx512(const Row& row, long long n, long long m, int lanes,
                                                      const Cosines& cosines, const FirstWindow& first,
                                                      Put& put) {
    if (lanes == kLanes)
        BlackmanNuttallGroups<Oct, 2, true>(row, n, m, lanes, cosines, first, put);
    else
        BlackmanNuttallGroups<Oct, 2, false>(row, n, m, lanes, cosines, first, put);
}
#endif

/// Adds kRows rows, q .. q + kRows - 1, into the first window's sums (see FirstSums): each register of
/// sums is read and written once for all kRows rows, and every column takes the same multiplies and adds
/// in the same order whatever the register width.
template <class V, int kRows, class RowOf>
[[gnu::always_inline]] inline void AddRowBlock(const RowOf& rowOf, long long q, long long columns,
                                               const double* const (&weights)[7], double* sums) {
    constexpr int kW = kWidth<V>;
    const float* x[kRows];
    // The weights are copied out, since the sums' stores could otherwise change them as far as the compiler
    // can tell, and every weight would be read again for every register of columns.
    V w[7][kRows];
    for (int i = 0; i < kRows; ++i) {
        x[i] = rowOf(q + i);
        for (int t = 0; t < 7; ++t) w[t][i] = Splat<V>(weights[t][q + i]);
    }
    long long col = 0;
    for (; col + kW <= columns; col += kW) {
        V xv[kRows];
#pragma GCC unroll 8
        for (int i = 0; i < kRows; ++i) xv[i] = LoadLanes<V, true>(x[i] + col, 0, kW);
#pragma GCC unroll 7
        for (int t = 0; t < 7; ++t) {
            V acc;
            std::memcpy(&acc, sums + t * columns + col, sizeof acc);
#pragma GCC unroll 8
            for (int i = 0; i < kRows; ++i) acc += w[t][i] * xv[i];
            std::memcpy(sums + t * columns + col, &acc, sizeof acc);
        }
    }
    for (; col < columns; ++col)
        for (int t = 0; t < 7; ++t) {
            double acc = sums[t * columns + col];
            for (int i = 0; i < kRows; ++i) acc += w[t][i][0] * static_cast<double>(x[i][col]);
            sums[t * columns + col] = acc;
        }
}

template <class V, class RowOf>
[[gnu::always_inline]] inline void AddRowsOf(const RowOf& rowOf, long long first, long long last,
                                             long long columns, const Cosines& c, double* sums) {
    const double* const weights[7] = {c.fold[0].data(),   c.fold[1].data(),    c.fold[2].data(),
                                      c.fold[3].data(),   c.foldSin[1].data(), c.foldSin[2].data(),
                                      c.foldSin[3].data()};
    long long q = first;
    for (; q + 4 <= last; q += 4) AddRowBlock<V, 4>(rowOf, q, columns, weights, sums);
    for (; q < last; ++q) AddRowBlock<V, 1>(rowOf, q, columns, weights, sums);
}

#if ORLO_WIDE_WINDOW_SUMS
template <class RowOf>
[[gnu::target("avx")]] void AddRowsAvx(const RowOf& rowOf, long long first, long long last, long long columns,
                                       const Cosines& c, double* sums) {
    AddRowsOf<Quad>(rowOf, first, last, columns, c, sums);
}

template <class RowOf>
[[gnu::target("avx512f")]] void AddRowsAvx512(const RowOf& rowOf, long long first, long long last,
                                              long long columns, const Cosines& c, double* sums) {
    AddRowsOf<Oct>(rowOf, first, last, columns, c, sums);
}
#endif

/// Rows first .. last - 1 into the first window's sums, in the widest registers the processor has.
template <class RowOf>
void AddRows(const RowOf& rowOf, long long first, long long last, long long columns, const Cosines& c,
             double* sums, [[maybe_unused]] bool wide) {
#if ORLO_WIDE_WINDOW_SUMS
    if (wide && HasAvx512()) return AddRowsAvx512(rowOf, first, last, columns, c, sums);
    if (wide && HasAvx()) return AddRowsAvx(rowOf, first, last, columns, c, sums);
#endif
    AddRowsOf<Pair>(rowOf, first, last, columns, c, sums);
}

/// The Blackman-Nuttall first window's seven sums (the plain one, then the cosine and the sine sums of
/// k = 1 .. 3) of every column of a line, term by term: term t of column c at [t * columns + c]. rowOf(q)
/// gives source row q's columns. The window itself, going column block by column block, would read one
/// cache line from each of the line's rows, far apart; here the rows are read whole, in the order they
/// lie in memory. The rows go in stretches whose number does not depend on the cores, and the stretches'
/// sums are added in order, so the bytes are the same on any number of cores.
template <class RowOf>
std::vector<double> FirstSums(const RowOf& rowOf, long long columns, const Cosines& c, bool wide) {
    const auto sources = static_cast<long long>(c.fold[0].size());
    constexpr long long kStretches = 32;
    const long long rows = std::max<long long>(64, (sources + kStretches - 1) / kStretches);
    const long long stretches = (sources + rows - 1) / rows;
    const long long terms = 7 * columns;
    std::vector<double> sums(static_cast<std::size_t>(stretches * terms), 0.0);
    tbb::parallel_for(
        tbb::blocked_range<long long>(0, stretches, 1), [&](const tbb::blocked_range<long long>& r) {
            for (long long st = r.begin(); st != r.end(); ++st) {
                const long long first = st * rows;
                const long long last = std::min(sources, first + rows);
                AddRows(rowOf, first, last, columns, c, &sums[static_cast<std::size_t>(st * terms)], wide);
            }
        });
    tbb::parallel_for(
        tbb::blocked_range<long long>(0, terms, 512), [&](const tbb::blocked_range<long long>& r) {
            for (long long st = 1; st < stretches; ++st)
                for (long long i = r.begin(); i != r.end(); ++i)
                    sums[static_cast<std::size_t>(i)] += sums[static_cast<std::size_t>(st * terms + i)];
        });
    sums.resize(static_cast<std::size_t>(terms));
    return sums;
}

template <class Row, class Put>
void BlackmanNuttallLanes(const Row& row, long long n, long long m, int lanes, const Cosines& cosines,
                          const FirstWindow& first, Put put, [[maybe_unused]] bool wide) {
#if ORLO_WIDE_WINDOW_SUMS
    if (wide && HasAvx512()) return BlackmanNuttallAvx512(row, n, m, lanes, cosines, first, put);
    if (wide && HasAvx()) return BlackmanNuttallAvx(row, n, m, lanes, cosines, first, put);
#endif
    if (lanes == kLanes)
        BlackmanNuttallGroups<Pair, 1, true>(row, n, m, lanes, cosines, first, put);
    else
        BlackmanNuttallGroups<Pair, 1, false>(row, n, m, lanes, cosines, first, put);
}

/// Runs the window of half length h over `lanes` series of n values side by side. row(j) gives the
/// lanes' values at position j - h (j = 0 .. n + 2h + 1, already reflected); put(p, values) takes the
/// outputs at position p.
template <class Row, class Put>
void FilterLanes(const Row& row, long long n, long long h, int lanes, CFilterFIR::EType type,
                 const Cosines& cosines, const FirstWindow& first, Put put, bool wide) {
    std::array<double, kLanes> out{};
    if (h == 0) {
        for (long long p = 0; p < n; ++p) {
            const auto* x = row(p);
            for (int l = 0; l < lanes; ++l) out[l] = x[l];
            put(p, out);
        }
        return;
    }
    const long long m = 2 * h + 1;
    if (type == CFilterFIR::TRIANGULAR) {
        // T(p) = sum of (h + 1 - |i - h|) x(p + i); T(p + 1) = T(p) - L(p) + R(p) with the left half-sum
        // L over i = 0 .. h and the right one R over i = h + 1 .. 2h + 1.
        std::array<double, kLanes> t{}, left{}, right{};
        for (long long i = 0; i < m; ++i) {
            const auto* x = row(i);
            const double w = static_cast<double>(h + 1 - std::llabs(i - h));
            for (int l = 0; l < lanes; ++l) t[l] += w * x[l];
        }
        for (long long i = 0; i <= h; ++i) {
            const auto* a = row(i);
            const auto* b = row(i + h + 1);
            for (int l = 0; l < lanes; ++l) {
                left[l] += a[l];
                right[l] += b[l];
            }
        }
        const double norm = 1.0 / (static_cast<double>(h + 1) * static_cast<double>(h + 1));
        for (long long p = 0; p < n; ++p) {
            for (int l = 0; l < lanes; ++l) out[l] = t[l] * norm;
            put(p, out);
            if (p + 1 == n) break;
            const auto* a = row(p);
            const auto* b = row(p + h + 1);
            const auto* c = row(p + 2 * h + 2);
            for (int l = 0; l < lanes; ++l) {
                t[l] += right[l] - left[l];
                left[l] += b[l] - a[l];
                right[l] += c[l] - b[l];
            }
        }
        return;
    }
    if (type == CFilterFIR::BLACKMAN_NUTTALL) {
        BlackmanNuttallLanes(row, n, m, lanes, cosines, first, put, wide);
        return;
    }
    // Rectangular, and any other shape value.
    std::array<double, kLanes> s{};
    for (long long i = 0; i < m; ++i) {
        const auto* x = row(i);
        for (int l = 0; l < lanes; ++l) s[l] += x[l];
    }
    const double norm = 1.0 / static_cast<double>(m);
    for (long long p = 0; p < n; ++p) {
        for (int l = 0; l < lanes; ++l) out[l] = s[l] * norm;
        put(p, out);
        if (p + 1 == n) break;
        const auto* x0 = row(p);
        const auto* x1 = row(p + m);
        for (int l = 0; l < lanes; ++l) s[l] += x1[l] - x0[l];
    }
}

}  // namespace

bool CWindowFilter::FilterLine(const IGprLineData& src, IGprLineData& dst) const {
    if (direction_ != ACROSS_TRACES && direction_ != DOWN_TRACES) return false;
    if (!src.Contains(dst)) return false;
    const long long traces = dst.TraceCount();
    const long long samples = dst.SampleCount();
    if (traces <= 0 || samples <= 0) return true;
    const long long t0 = dst.TraceIdxBegin();
    const long long s0 = dst.SampleIdxBegin();
    const auto in = src.data();
    const auto out = dst.data();
    const CFilterFIR::EType type = type_;
    if (direction_ == ACROSS_TRACES) {
        const long long h = std::min<long long>(filter_.HalfWidth(), traces - 1);
        Cosines cosines(type == CFilterFIR::BLACKMAN_NUTTALL ? 2 * h + 1 : 0);
        cosines.Fold(2 * h + 1, h, traces);
        std::vector<double> firstSums;
        if (!cosines.fold[0].empty())
            firstSums =
                FirstSums([&](long long q) { return &(*in)[t0 + q][s0]; }, samples, cosines, wideSums_);
        const long long blocks = (samples + kLanes - 1) / kLanes;
        tbb::parallel_for(
            tbb::blocked_range<long long>(0, blocks), [&](const tbb::blocked_range<long long>& r) {
                for (long long b = r.begin(); b != r.end(); ++b) {
                    const long long first = s0 + b * kLanes;
                    const int lanes = static_cast<int>(std::min<long long>(kLanes, s0 + samples - first));
                    FilterLanes(
                        [&](long long j) -> const float* {
                            return &(*in)[t0 + Reflect(j - h, traces)][first];
                        },
                        traces, h, lanes, type, cosines,
                        FirstWindow{
                            firstSums.empty() ? nullptr : &firstSums[static_cast<std::size_t>(first - s0)],
                            samples},
                        [&](long long p, const std::array<double, kLanes>& v) {
                            float* o = &(*out)[t0 + p][first];
                            for (int l = 0; l < lanes; ++l) o[l] = static_cast<float>(v[l]);
                        },
                        wideSums_);
                }
            });
        return true;
    }
    // Down the traces: each block of traces is laid out position by position, so the same side-by-side
    // loop runs over it. Only the samples themselves are laid out; a position past an end is reflected
    // when it is read, so a window over the whole trace lays out no more than a narrow one.
    const long long h = std::min<long long>(filter_.HalfWidth(), (samples - 1) / 2);
    Cosines cosines(type == CFilterFIR::BLACKMAN_NUTTALL ? 2 * h + 1 : 0);
    cosines.Fold(2 * h + 1, h, samples);
    const long long blocks = (traces + kLanes - 1) / kLanes;
    tbb::parallel_for(tbb::blocked_range<long long>(0, blocks), [&](const tbb::blocked_range<long long>& r) {
        std::vector<double> ext(static_cast<std::size_t>(samples) * kLanes);
        for (long long b = r.begin(); b != r.end(); ++b) {
            const long long first = t0 + b * kLanes;
            const int lanes = static_cast<int>(std::min<long long>(kLanes, t0 + traces - first));
            for (int l = 0; l < lanes; ++l) {
                const float* x = &(*in)[first + l][s0];
                for (long long j = 0; j < samples; ++j) ext[j * kLanes + l] = x[j];
            }
            FilterLanes([&](long long j) -> const double* { return &ext[Reflect(j - h, samples) * kLanes]; },
                        samples, h, lanes, type, cosines, FirstWindow{},
                        [&](long long p, const std::array<double, kLanes>& v) {
                            for (int l = 0; l < lanes; ++l)
                                (*out)[first + l][s0 + p] = static_cast<float>(v[l]);
                        },
                        wideSums_);
        }
    });
    return true;
}

void CWindowFilter::ApplyProcess(IGprLineData& dst, EResult& result, IStats*, void*, unsigned) {
    const IGprLineData* src = Src();
    if (!src) {
        result = RESULT_FAILED;
        return;
    }
    FilterSetup(dst);
    if (!FilterLine(*src, dst)) result = RESULT_FAILED;
}

}  // namespace Orlo::Corvel4
