#pragma once
// The running mean over a stream of samples.

#include <deque>
#include <memory>

#include "processing/primitives/i_filter.h"

namespace Orlo::Corvel4 {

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

}  // namespace Orlo::Corvel4
