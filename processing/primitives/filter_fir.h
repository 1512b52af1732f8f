#pragma once
// The weighted window over a stream of samples: rectangular, triangular or Blackman-Nuttall.

#include <deque>
#include <memory>
#include <vector>

#include "processing/primitives/i_filter.h"

namespace Orlo::Corvel4 {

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

}  // namespace Orlo::Corvel4
