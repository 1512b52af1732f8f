#pragma once
// Sliding-window filters over a stream of samples, the rule that turns a window width into an odd
// number of samples, and the routines that run a filter down every trace or across every row of
// samples, with the ends reflected.

#include <deque>
#include <memory>
#include <vector>

namespace Orlo {
class IGprLineData;
}

namespace Orlo::Corvel4 {

/// A sliding-window filter: one output per sample fed.
class IFilter {
public:
    IFilter() = default;
    IFilter(const IFilter&) = default;
    IFilter& operator=(const IFilter&) = default;

    /// Drops the oldest sample held; the output of what remains.
    virtual float RemoveOldest() = 0;
    /// Feeds one sample; one output.
    virtual float Add(float x) = 0;
    virtual void Reset() = 0;
    /// The window length L.
    virtual unsigned Size() const = 0;
    /// (L - 1) / 2; 0 for an empty window.
    virtual unsigned HalfWidth() const { return Size() == 0 ? 0 : (Size() - 1) / 2; }
    virtual ~IFilter() = default;
    /// An independent copy with the same design, for one chunk of a parallel loop.
    virtual std::unique_ptr<IFilter> Clone() const = 0;
};

/// A running mean; the new sample is part of the mean it returns.
class CFilterBoxcar : public IFilter {
public:
    float RemoveOldest() override;
    float Add(float x) override;
    void Reset() override;
    unsigned Size() const override { return length_; }
    std::unique_ptr<IFilter> Clone() const override { return std::make_unique<CFilterBoxcar>(*this); }
    /// Sets the window length (the filter's owner does, once per run).
    void Size(unsigned length) { length_ = length; }

private:
    unsigned length_ = 1;
    std::deque<float> held_;
    double sum_ = 0;
};

/// A weighted window. Add returns the output of the window that ended with the previous sample, 0 until
/// the window is full.
class CFilterFIR : public IFilter {
public:
    /// 0 rectangular, 1 triangular, 2 Blackman-Nuttall; any other value designs a rectangular window.
    enum EType { RECTANGULAR = 0, TRIANGULAR = 1, BLACKMAN_NUTTALL = 2 };

    float RemoveOldest() override;
    float Add(float x) override;
    void Reset() override;
    unsigned Size() const override { return static_cast<unsigned>(coefficients_.size()); }
    std::unique_ptr<IFilter> Clone() const override { return std::make_unique<CFilterFIR>(*this); }

    /// 2h + 1 coefficients of that window, normalised to sum 1; resets the filter.
    void Design(unsigned h, EType type);
    /// The identity minus the window: the sample less its weighted local average.
    void Complement();
    const std::vector<double>& Coefficients() const { return coefficients_; }

private:
    std::vector<double> coefficients_;
    std::deque<float> held_;  // newest first
};

/// An odd window length in samples for `width` at `interval`, at most the odd part of n; 0 for n 0.
unsigned WindowLength(unsigned n, double width, double interval);

/// Runs the filter down each trace of the destination's extent, reading the source; positions beyond
/// either end read the samples reflected about that end. False, nothing written, when the source does
/// not hold the destination's extent. Chunks of traces run in parallel on copies of the filter.
bool ApplyAlongSamples(const IGprLineData& source, IFilter& filter, IGprLineData& destination);
/// The same across the traces at each sample index.
bool ApplyAlongTraces(const IGprLineData& source, IFilter& filter, IGprLineData& destination);

}  // namespace Orlo::Corvel4
