#pragma once
// The FFT building blocks of the trace processes: the FFT length of a trace, the real FFT in the
// processes' sign and packing, and the work buffer that holds one trace padded and edge-tapered.

#include <memory>
#include <vector>

#include "platform/fft/real_fft.h"

namespace Orlo {
class IGprLineData;
}

namespace Orlo::Corvel4 {

/// The smallest power of two that is at least twice n (2 for n of 0 or 1).
int NextFftLength(unsigned n);

/// In place, 2 x half values: sign 1 forward, F(k) = sum x(j) exp(+2 pi i j k / N), packed as element
/// 0 F(0), element 1 F(N/2), elements 2k, 2k + 1 the real and imaginary parts of F(k); sign -1 the
/// inverse, giving N/2 times the samples. Plans for the length on every call: runs over many traces
/// use Fft instead.
void RealFft(double* data, unsigned half, int sign);

/// One trace at a time in a zero-padded buffer, reflected and tapered at both ends; the plan is made by
/// Setup once per line. A copy shares the plan and has buffers of its own, so each chunk of traces of
/// a parallel loop works on its own copy.
class Fft {
public:
    Fft() = default;
    Fft(const Fft& other);
    Fft& operator=(const Fft& other);
    virtual ~Fft() = default;

    /// Sizes the buffer and the tapers for the traces of `line` (its header gives time zero, sample
    /// interval and frequency).
    void Setup(const IGprLineData* line);
    /// The buffer from one trace of the line, less its mean when asked.
    void LoadTrace(long long trace, bool removeMean);
    /// The buffer x 2/N back into the trace of `dst`, where both lines have samples.
    void StoreTrace(IGprLineData& dst, long long trace) const;
    /// The buffer to its packed spectrum, and back (N/2 times).
    void Forward();
    void Inverse();

    double* Buffer() { return buffer_.data(); }
    const double* Buffer() const { return buffer_.data(); }
    int Length() const { return static_cast<int>(buffer_.size()); }
    int Start() const { return start_; }
    int Last() const { return last_; }
    const std::vector<double>& HeadTaper() const { return head_; }
    const std::vector<double>& TailTaper() const { return tail_; }

private:
    const IGprLineData* line_ = nullptr;
    Orlo::Fft::CAlignedBuffer buffer_;
    Orlo::Fft::CAlignedBuffer work_;
    int start_ = 0;
    int last_ = -1;
    std::vector<double> head_;
    std::vector<double> tail_;
    std::shared_ptr<const Orlo::Fft::CRealFftPlan> plan_;
};

}  // namespace Orlo::Corvel4
