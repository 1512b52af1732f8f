/*
 * Gathers figures over 16-bit sample buffers and averages lines through separate sum and count
 * buffers. Gather is the general path: it feeds each sample to one overall SWorking record and,
 * when the request has a target, to the record of its trace or sample index, then copies the
 * results out. PerSampleMinMax takes a parallel path of its own for non-empty data, since extremes
 * can be joined in any order. A request has to go through SCDPPrc_InitStats before its flags are
 * set, because gathering continues from the figures it holds.
 */
#include "legacy_chain/sample_stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>
#include <vector>

namespace {

/// A record being gathered, with its own lists of the k smallest and k largest values.
struct SWorking {
    SCDPPrc_DataStatsMode r;
    std::vector<double> smallest;  // falling order: the first entry is the k-th smallest
    std::vector<double> largest;   // rising order: the first entry is the k-th largest

    // The lists start at the extreme doubles so that the first k samples displace them. With fewer
    // than k samples the k-th figures therefore stay at those start values.
    explicit SWorking(const SCDPPrc_DataStatsMode& request) : r(request) {
        if ((r.flags & 8) && r.k > 0) {
            smallest.assign(r.k, DBL_MAX);
            largest.assign(r.k, -DBL_MAX);
        }
    }

    // With flags 0 nothing is gathered, not even the count; any other flag makes the count run.
    void Add(double x) {
        if (r.flags == 0) return;
        ++r.count;
        if (r.flags & 1) {
            if (!(x > r.minimum)) r.minimum = x;
            if (!(r.maximum > x)) r.maximum = x;
        }
        if (r.flags & 4) r.sum += x;
        if ((r.flags & 8) && r.k > 0) {
            // The new value replaces the k-th smallest and moves along until the order falls
            // again. With k 2 and samples 5, 3, 4 the list ends as 4, 3, so the k-th smallest is
            // 4. Equal values each take a place of their own.
            if (x < r.kthSmallest) {
                smallest[0] = x;
                for (std::size_t j = 0; j + 1 < smallest.size() && smallest[j + 1] > smallest[j]; ++j)
                    std::swap(smallest[j], smallest[j + 1]);
                r.kthSmallest = smallest[0];
            }
            if (x > r.kthLargest) {
                largest[0] = x;
                for (std::size_t j = 0; j + 1 < largest.size() && largest[j + 1] < largest[j]; ++j)
                    std::swap(largest[j], largest[j + 1]);
                r.kthLargest = largest[0];
            }
        }
    }
};

int32_t Count(const Clvr3DDataAxis& a) {
    return a.last - a.first + 1;
}

// Indices are in the view's own numbering: the data pointer stands at the first index of each
// axis, and strides are in bytes.
const int16_t* Sample(const ClvrDataView& v, int32_t i0, int32_t i1, int32_t i2) {
    return reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) +
                                            intptr_t(i0 - v.axes[0].first) * v.axes[0].stride +
                                            intptr_t(i1 - v.axes[1].first) * v.axes[1].stride +
                                            intptr_t(i2 - v.axes[2].first) * v.axes[2].stride);
}

/// Gathers the samples of view within r into the request, and per element (elementAxis 1: trace,
/// 0: sample index) into its target. The walk order does not change any figure: sums of 16-bit
/// values are exact in a double and the extremes do not depend on order.
bool Gather(const ClvrDataView& v, const Clvr3DDataAxis* r, SCDPPrc_DataStatsMode& request, int elementAxis) {
    const int32_t n = Count(r[elementAxis]);
    std::vector<SWorking> elements;
    SWorking all(request);
    if (request.target) elements.assign(std::size_t(n), SWorking(request));
    for (int32_t i2 = r[2].first; i2 <= r[2].last; ++i2) {
        for (int32_t i1 = r[1].first; i1 <= r[1].last; ++i1) {
            const int16_t* p = Sample(v, r[0].first, i1, i2);
            const intptr_t step = v.axes[0].stride / 2;
            for (int32_t i0 = r[0].first; i0 <= r[0].last; ++i0, p += step) {
                const double x = *p;
                all.Add(x);
                if (!elements.empty()) elements[elementAxis == 1 ? i1 - r[1].first : i0 - r[0].first].Add(x);
            }
        }
    }
    ClvrDataPtr* target = request.target;
    request = all.r;
    request.target = target;
    if (target && n > 0) {
        // The overall figures are already in the request here, so a failure loses only the
        // records. Record e belongs to index r[elementAxis].first + e, as the buffer counts from
        // 0.
        if (!CdpAllocate(target, int32_t(sizeof(SCDPPrc_DataStatsMode)), 0, n - 1, 0, 0, 0, 0, 1))
            return false;
        auto* records = static_cast<SCDPPrc_DataStatsMode*>(target->view.data);
        for (int32_t e = 0; e < n; ++e) {
            records[e] = elements[std::size_t(e)].r;
            records[e].target = nullptr;
        }
    }
    return true;
}

}  // namespace

SCDPPrc_DataStatsMode* SCDPPrc_InitStats(SCDPPrc_DataStatsMode* s) {
    if (!s) return s;
    // Clears flags, k and target too, so a caller sets those after this call.
    std::memset(s, 0, sizeof(*s));
    s->target = nullptr;
    s->minimum = s->kthSmallest = DBL_MAX;
    s->maximum = s->kthLargest = -DBL_MAX;
    return s;
}

// Returns 1 on every path, including unusable data and an empty overlap, so the result does not
// tell whether anything was gathered.
int CDPPrc_compute_stats(ClvrDataPtr& data, Clvr3DDataAxis* range, SCDPPrc_DataStatsMode* s) {
    if (!s || !data.view.data || data.view.elementSize != 2) return 1;
    Clvr3DDataAxis r[3];
    // A range reaching beyond the data is gathered where it overlaps the data only.
    if (range) {
        if (CdpIntersectAxes(r, range, data.view.axes, 3) < 0) return 1;
    } else {
        for (int k = 0; k < 3; ++k) r[k] = data.view.axes[k];
    }
    try {
        Gather(data.view, r, *s, 1);
    } catch (const std::bad_alloc&) {
        // nothing to report: the request keeps what it had
    }
    return 1;
}

// Called with finish false once per line to accumulate, then with finish true to write the
// averages. The caller provides sums and counts zeroed before the first line, since values are
// added to what is there; finishing leaves both as they are.
int averageCDP(ClvrDataPtr& average, ClvrDataPtr& sums, ClvrDataPtr& counts, bool finish) {
    const ClvrDataView& a = average.view;
    const ClvrDataView& s = sums.view;
    const ClvrDataView& c = counts.view;
    if (!a.data || !s.data || !c.data || a.elementSize != 2 || s.elementSize != 4 || c.elementSize != 4)
        return 0;
    int32_t extent[3];
    // Positions are matched by their offset from each buffer's own first index, not by index
    // number, so the three ranges may start at different values.
    for (int k = 0; k < 3; ++k) extent[k] = std::min({Count(a.axes[k]), Count(s.axes[k]), Count(c.axes[k])});
    if (extent[0] <= 0 || extent[1] <= 0 || extent[2] <= 0) return 0;
    auto at = [](const ClvrDataView& v, int32_t j0, int32_t j1, int32_t j2) {
        return static_cast<char*>(v.data) + intptr_t(j0) * v.axes[0].stride +
               intptr_t(j1) * v.axes[1].stride + intptr_t(j2) * v.axes[2].stride;
    };
    for (int32_t j2 = 0; j2 < extent[2]; ++j2) {
        for (int32_t j1 = 0; j1 < extent[1]; ++j1) {
            for (int32_t j0 = 0; j0 < extent[0]; ++j0) {
                auto* sample = reinterpret_cast<int16_t*>(at(a, j0, j1, j2));
                auto* sum = reinterpret_cast<int32_t*>(at(s, j0, j1, j2));
                auto* count = reinterpret_cast<int32_t*>(at(c, j0, j1, j2));
                // The whole-number division drops the fraction towards zero: a sum of -7 over 2
                // lines gives -3.
                if (finish) {
                    // A sample that no line reached has no average: 0 rather than a division by zero.
                    const int32_t q = *count == 0 ? 0 : int32_t(int64_t(*sum) / int64_t(*count));
                    *sample = int16_t(std::clamp<int32_t>(q, -32768, 32767));
                } else {
                    constexpr int64_t lo = std::numeric_limits<int32_t>::min(),
                                      hi = std::numeric_limits<int32_t>::max();
                    *sum = int32_t(std::clamp<int64_t>(int64_t(*sum) + *sample, lo, hi));
                    *count = int32_t(std::min<int64_t>(int64_t(*count) + 1, hi));
                }
            }
        }
    }
    return extent[2];
}

namespace Orlo::Legacy {

bool PerSampleMinMax(ClvrDataPtr& stats, const ClvrDataPtr& data) {
    if (!data.view.data || data.view.elementSize != 2) return false;
    SCDPPrc_DataStatsMode request;
    SCDPPrc_InitStats(&request);
    request.flags = 1;
    request.target = &stats;
    const ClvrDataView& v = data.view;
    const int32_t n = Count(v.axes[0]), n1 = Count(v.axes[1]), n2 = Count(v.axes[2]);
    try {
        // Empty data goes through Gather, whose records keep a count of 0 and the start values of
        // the request. The path below would report its 16-bit start values as if they were
        // extremes.
        if (n <= 0 || n1 <= 0 || n2 <= 0) return Gather(v, v.axes, request, 0);
        // Only the extremes and the count are asked for: they are the same in any order, so the traces are
        // split across cores, each part keeping its own 16-bit extremes per sample index.
        struct SExtremes {
            std::vector<int16_t> lo, hi;
        };
        // Neutral start values: the reduction may begin any number of parts from them, and joining
        // an untouched part changes nothing.
        const auto fresh = [n] {
            return SExtremes{std::vector<int16_t>(std::size_t(n), std::numeric_limits<int16_t>::max()),
                             std::vector<int16_t>(std::size_t(n), std::numeric_limits<int16_t>::min())};
        };
        const intptr_t step = v.axes[0].stride / 2;
        const SExtremes e = tbb::parallel_reduce(
            tbb::blocked_range<int64_t>(0, int64_t(n1) * n2), fresh(),
            [&](const tbb::blocked_range<int64_t>& r, SExtremes part) {
                int16_t* lo = part.lo.data();
                int16_t* hi = part.hi.data();
                for (int64_t t = r.begin(); t != r.end(); ++t) {
                    // One running number covers both outer axes: with n1 100, t 250 is trace
                    // offset 50 at third-axis offset 2.
                    const int16_t* p = Sample(v, v.axes[0].first, v.axes[1].first + int32_t(t % n1),
                                              v.axes[2].first + int32_t(t / n1));
                    if (step == 1) {
                        for (int32_t k = 0; k < n; ++k) {
                            lo[k] = std::min(lo[k], p[k]);
                            hi[k] = std::max(hi[k], p[k]);
                        }
                    } else {
                        for (int32_t k = 0; k < n; ++k) {
                            lo[k] = std::min(lo[k], p[k * step]);
                            hi[k] = std::max(hi[k], p[k * step]);
                        }
                    }
                }
                return part;
            },
            [n](SExtremes a, const SExtremes& b) {
                for (int32_t k = 0; k < n; ++k) {
                    a.lo[std::size_t(k)] = std::min(a.lo[std::size_t(k)], b.lo[std::size_t(k)]);
                    a.hi[std::size_t(k)] = std::max(a.hi[std::size_t(k)], b.hi[std::size_t(k)]);
                }
                return a;
            });
        if (!CdpAllocate(&stats, int32_t(sizeof(SCDPPrc_DataStatsMode)), 0, n - 1, 0, 0, 0, 0, 1))
            return false;
        auto* records = static_cast<SCDPPrc_DataStatsMode*>(stats.view.data);
        for (int32_t k = 0; k < n; ++k) {
            SCDPPrc_DataStatsMode& r = records[k];
            // Copying the request gives the figures not asked for their start values.
            r = request;
            r.target = nullptr;
            r.count = int32_t(int64_t(n1) * n2);
            r.minimum = e.lo[std::size_t(k)];
            r.maximum = e.hi[std::size_t(k)];
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// s is prepared with SCDPPrc_InitStats and its flags first. If working memory runs out s is
// unchanged, but if the target cannot be allocated s already holds the overall figures.
bool GatherPerSample(const ClvrDataPtr& data, SCDPPrc_DataStatsMode& s) {
    if (!data.view.data || data.view.elementSize != 2) return false;
    try {
        return Gather(data.view, data.view.axes, s, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Positions are taken from their centre c and so add up to zero, which is why the mean of y need
// not be subtracted. For 1, 3, 5 the sums are 4 and 2, a slope of 2. n must be at least 2, as den
// is 0 for a single value.
double LeastSquaresSlope(const double* y, int64_t n) {
    const double c = double(n - 1) / 2;
    double num = 0, den = 0;
    for (int64_t i = 0; i < n; ++i) {
        num += (double(i) - c) * y[i];
        den += (double(i) - c) * (double(i) - c);
    }
    return num / den;
}

}  // namespace Orlo::Legacy
