#include "processing/analysis/line_stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>
#include <stdexcept>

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
        // Each chunk of columns walks every trace in order, so the sums are those of one core. A chunk is
        // one cache line of each trace: a line of a few hundred samples still gives every core a share.
        tbb::parallel_for(tbb::blocked_range<long long>(0, columns, 16),
                          [&](const tbb::blocked_range<long long>& r) {
                              const long long c0 = r.begin(), c1 = r.end();
                              double* avg = average.data();
                              double* lo = lowest.data();
                              double* hi = highest.data();
                              double* sp = spread.data();
                              const float* first = &(*data)[t0][s0];
                              for (long long c = c0; c < c1; ++c) avg[c] = lo[c] = hi[c] = first[c];
                              for (long long k = 2; k <= traces; ++k) {
                                  const float* row = &(*data)[t0 + k - 1][s0];
                                  // One division per trace, not one per sample: the loop is bound by it
                                  // otherwise.
                                  const double inverse = 1.0 / double(k);
                                  for (long long c = c0; c < c1; ++c) {
                                      const double v = row[c];
                                      const double d = v - avg[c];
                                      avg[c] += d * inverse;
                                      lo[c] = std::min(lo[c], v);
                                      hi[c] = std::max(hi[c], v);
                                      sp[c] += (v - avg[c]) * d;
                                  }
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
