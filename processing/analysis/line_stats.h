#pragma once
// Statistics across the traces of a line for each sample time: average, lowest, highest, standard
// deviation and an envelope of the average plus and minus a multiple of the deviation.

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace Orlo {
class IGprLineData;
}

namespace Orlo::Corvel4 {

/// The statistics of a line, one column per sample.
class ILineStats {
public:
    /// Row index of the statistics.
    enum ELineStatsData {
        TIME = 0,
        AVERAGE = 1,
        MINIMUM = 2,
        MAXIMUM = 3,
        STD_DEV = 4,
        AVG_MINUS_SD = 5,
        AVG_PLUS_SD = 6,
    };

    ILineStats() = default;
    ILineStats(const ILineStats&) = default;
    ILineStats& operator=(const ILineStats&) = default;

    virtual void Stats(const IGprLineData& line) = 0;
    virtual unsigned Size() const = 0;
    virtual const double* Data(int row, std::string* name, std::string* unit, double* lowest,
                               double* highest) const = 0;
    /// Stores the absolute value and recomputes the envelope rows.
    virtual void Envelope(double factor);
    virtual double Envelope() const { return factor_; }

protected:
    virtual ~ILineStats() = default;
    virtual void CalcStdDevEnv() = 0;

    double factor_ = 2.0;
};

/// Statistics computed in one pass over the traces, the average and spread updated on the fly.
class LineStats : public ILineStats {
public:
    /// Name and unit of each row.
    static const std::array<std::pair<const char*, const char*>, 7> _data_names;

    /// Empty statistics, or those of the line.
    explicit LineStats(const IGprLineData* line = nullptr);
    LineStats(const LineStats&) = default;
    LineStats& operator=(const LineStats&) = default;
    ~LineStats() override = default;

    /// Recomputes everything for the line (its header gives sample interval and time zero; CError
    /// without one). Columns run in parallel; each adds its traces in trace order.
    void Stats(const IGprLineData& line) override;
    unsigned Size() const override { return static_cast<unsigned>(columns_); }
    /// The row's values (Size() of them) and, where asked, its name, unit and range; null for a row
    /// outside 0..6 or without columns.
    const double* Data(int row, std::string* name, std::string* unit, double* lowest,
                       double* highest) const override;
    using ILineStats::Envelope;
    /// The statistics as a text table: a title line, a heading line and one line per sample.
    std::string Str(char separator, const char* firstHeading, ELineStatsData rows) const;
    const std::string& Title() const { return title_; }

protected:
    void CalcStdDevEnv() override;

private:
    void Size(unsigned columns);
    /// Stores one value and keeps the row's range.
    void Store(int row, std::size_t column, double value);

    std::string title_;
    std::array<std::vector<double>, 7> data_;
    std::size_t columns_ = 0;
    std::array<std::pair<double, double>, 7> ranges_{};
};

}  // namespace Orlo::Corvel4
