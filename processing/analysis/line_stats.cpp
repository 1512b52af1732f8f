#include "processing/analysis/line_stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <type_traits>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

const std::array<std::pair<const char*, const char*>, 7> LineStats::_data_names = {{
    {"Time", "ns"},
    {"Average Amplitude", "mV"},
    {"Min. Amplitude", "mV"},
    {"Max. Amplitude", "mV"},
    {"Standard Deviation", "mV"},
    {"Avg - SD", "mV"},
    {"Avg + SD", "mV"},
}};

namespace {

/// Columns of one chunk: a cache line of floats of each trace.
constexpr long long kChunk = 16;
/// Traces ahead of the one being added whose chunk is fetched early: a chunk is one cache line in a
/// row thousands of bytes long, which the processor's own prefetching does not foresee.
constexpr long long kAhead = 8;

/// The running average, lowest, highest and sum of squared deviations of every column.
struct Sums {
    double* average;
    double* lowest;
    double* highest;
    double* spread;
};

/// Adds the traces one by one to `width` columns from `column` (rows `stride` floats apart), the
/// average and spread updated on the fly, into the sums from column c on. The running values live in
/// local arrays so the compiler keeps them apart from the samples and runs the columns side by side;
/// `width` is a constant for whole chunks.
template <class Width>
void Walk(Width width, const float* column, std::ptrdiff_t stride, long long traces, const Sums& sums,
          long long c) {
    const long long w = width;
    double avg[kChunk], lo[kChunk], hi[kChunk], sp[kChunk];
    for (long long i = 0; i < w; ++i) {
        avg[i] = lo[i] = hi[i] = column[i];
        sp[i] = 0.0;
    }
    const float* row = column;
    for (long long k = 2; k <= traces; ++k) {
        row += stride;
        if (k + kAhead <= traces) __builtin_prefetch(row + kAhead * stride);
        // One division per trace, not one per sample: the loop is bound by it otherwise.
        const double inverse = 1.0 / double(k);
        for (long long i = 0; i < w; ++i) {
            const double v = row[i];
            const double d = v - avg[i];
            avg[i] += d * inverse;
            lo[i] = std::min(lo[i], v);
            hi[i] = std::max(hi[i], v);
            sp[i] += (v - avg[i]) * d;
        }
    }
    for (long long i = 0; i < w; ++i) {
        sums.average[c + i] = avg[i];
        sums.lowest[c + i] = lo[i];
        sums.highest[c + i] = hi[i];
        sums.spread[c + i] = sp[i];
    }
}

}  // namespace

void ILineStats::Envelope(double factor) {
    factor_ = std::fabs(factor);
    CalcStdDevEnv();
}

LineStats::LineStats(const IGprLineData* line) {
    if (line) Stats(*line);
}

void LineStats::Size(unsigned columns) {
    columns_ = columns;
    for (auto& row : data_) row.resize(columns, 0.0);
}

void LineStats::Store(int row, std::size_t column, double value) {
    data_[std::size_t(row)][column] = value;
    auto& range = ranges_[std::size_t(row)];
    if (column == 0) {
        range = {value, value};
    } else {
        range.first = std::min(range.first, value);
        range.second = std::max(range.second, value);
    }
}

void LineStats::Stats(const IGprLineData& line) {
    title_ = line.Name(true);
    const long long s0 = line.SampleIdxBegin();
    const long long columns = std::max(0LL, line.SampleCount());
    for (auto& row : data_) row.assign(std::size_t(columns), 0.0);
    columns_ = std::size_t(columns);
    ranges_ = {};
    const SGprProcessingParam p = line.GprProcessingParam();
    for (long long c = 0; c < columns; ++c)
        Store(TIME, std::size_t(c), double(s0 + c - p.TimeZeroIdx) * p.SampleDeltaT_ns);
    if (columns == 0) return;

    const long long t0 = line.TraceIdxBegin(), traces = std::max(0LL, line.TraceCount());
    std::vector<double> average(std::size_t(columns), 0.0), lowest(std::size_t(columns), 0.0),
        highest(std::size_t(columns), 0.0), spread(std::size_t(columns), 0.0);
    if (traces > 0) {
        const auto data = line.data();
        const float* first = &(*data)[t0][s0];
        const std::ptrdiff_t stride = traces > 1 ? &(*data)[t0 + 1][s0] - first : 0;
        const Sums sums{average.data(), lowest.data(), highest.data(), spread.data()};
        // Each chunk of columns walks every trace in order, so the sums are those of one core. A chunk is
        // one cache line of each trace: a line of a few hundred samples still gives every core a share.
        tbb::parallel_for(
            tbb::blocked_range<long long>(0, (columns + kChunk - 1) / kChunk),
            [&](const tbb::blocked_range<long long>& r) {
                for (long long c = r.begin() * kChunk; c < std::min(columns, r.end() * kChunk); c += kChunk) {
                    if (columns - c >= kChunk)
                        Walk(std::integral_constant<long long, kChunk>(), first + c, stride, traces, sums, c);
                    else
                        Walk(columns - c, first + c, stride, traces, sums, c);
                }
            });
    }
    for (long long c = 0; c < columns; ++c) {
        const std::size_t i = std::size_t(c);
        const double sd = traces > 0 ? std::sqrt(spread[i] / double(traces)) : 0.0;
        Store(AVERAGE, i, average[i]);
        Store(MINIMUM, i, lowest[i]);
        Store(MAXIMUM, i, highest[i]);
        Store(STD_DEV, i, sd);
        Store(AVG_MINUS_SD, i, average[i] - factor_ * sd);
        Store(AVG_PLUS_SD, i, average[i] + factor_ * sd);
    }
}

void LineStats::CalcStdDevEnv() {
    if (columns_ < 2) return;
    for (std::size_t c = 0; c < columns_; ++c) {
        const double avg = data_[AVERAGE][c], sd = data_[STD_DEV][c];
        Store(AVG_MINUS_SD, c, avg - factor_ * sd);
        Store(AVG_PLUS_SD, c, avg + factor_ * sd);
    }
}

const double* LineStats::Data(int row, std::string* name, std::string* unit, double* lowest,
                              double* highest) const {
    if (columns_ == 0 || row < 0 || row > 6) return nullptr;
    if (name) {
        *name = _data_names[std::size_t(row)].first;
        if (row == AVG_MINUS_SD || row == AVG_PLUS_SD) {
            std::ostringstream factor;
            factor.imbue(std::locale::classic());
            factor << factor_;
            *name += "*" + factor.str();
        }
    }
    if (unit) *unit = _data_names[std::size_t(row)].second;
    if (lowest) *lowest = ranges_[std::size_t(row)].first;
    if (highest) *highest = ranges_[std::size_t(row)].second;
    return data_[std::size_t(row)].data();
}

std::string LineStats::Str(char separator, const char* firstHeading, ELineStatsData rows) const {
    if (title_.empty()) return std::string();
    const int n = std::min(static_cast<int>(rows), 7);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "Line" << separator << title_;
    for (int i = 0; i < n - 2; ++i) out << separator;
    out << '\n';
    for (int i = 0; i < n; ++i) {
        if (i > 0) out << separator;
        if (i == 0 && firstHeading) {
            out << firstHeading;
        } else {
            std::string name, unit;
            Data(i, &name, &unit, nullptr, nullptr);
            if (columns_ == 0) {
                name = _data_names[std::size_t(i)].first;
                unit = _data_names[std::size_t(i)].second;
            }
            out << name << " (" << unit << ")";
        }
    }
    out << '\n';
    for (std::size_t c = 0; c < columns_; ++c) {
        for (int i = 0; i < n; ++i) {
            if (i > 0) out << separator;
            out << data_[std::size_t(i)][c];
        }
        out << '\n';
    }
    return out.str();
}

}  // namespace Orlo::Corvel4
