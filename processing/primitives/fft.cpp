/*
 * Carries one trace at a time through a real FFT. Setup must come first: it chooses the length,
 * the plan and the edge tapers from the line's header. LoadTrace then centres a trace in the
 * zeroed buffer, Forward and Inverse transform that buffer in place, and StoreTrace scales it back
 * into a line. The line is held by pointer and must outlive its use here, while copies share the
 * plan but not the buffers.
 */
#include "processing/primitives/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo::Corvel4 {

int NextFftLength(unsigned n) {
    if (n <= 1) return 2;
    // For n = 100, p is 7 and P is 128, less than twice n, so the result is 256. If the logarithms
    // round a power of two up to the next p, P is already 2n and is returned as it is.
    const int p = static_cast<int>(std::ceil(std::log(double(n)) / std::log(2.0)));
    const double P = std::ldexp(1.0, p);
    return static_cast<int>(P / double(n) < 2 ? std::ldexp(1.0, p + 1) : P);
}

void RealFft(double* data, unsigned half, int sign) {
    if (half == 0) return;
    const Orlo::Fft::CRealFftPlan plan(2 * std::size_t(half));
    std::vector<double> work(plan.WorkSize());
    if (sign >= 0)
        plan.Forward(data, work.data());
    else
        plan.Inverse(data, work.data());
}

Fft::Fft(const Fft& other)
    : line_(other.line_),
      buffer_(other.buffer_.size()),
      work_(other.work_.size()),
      start_(other.start_),
      last_(other.last_),
      head_(other.head_),
      tail_(other.tail_),
      plan_(other.plan_) {
    if (buffer_.size()) std::memcpy(buffer_.data(), other.buffer_.data(), buffer_.size() * sizeof(double));
}

Fft& Fft::operator=(const Fft& other) {
    if (this != &other) {
        // The copy is made before any member changes, so a failed allocation leaves this object as
        // it was.
        Fft copy(other);
        line_ = copy.line_;
        buffer_ = std::move(copy.buffer_);
        work_ = std::move(copy.work_);
        start_ = copy.start_;
        last_ = copy.last_;
        head_ = std::move(copy.head_);
        tail_ = std::move(copy.tail_);
        plan_ = std::move(copy.plan_);
    }
    return *this;
}

void Fft::Setup(const IGprLineData* line) {
    line_ = line;
    const long long n = line->SampleCount();
    const int N = NextFftLength(static_cast<unsigned>(std::max(0LL, n)));
    if (!plan_ || plan_->Size() != std::size_t(N)) plan_ = std::make_shared<Orlo::Fft::CRealFftPlan>(N);
    buffer_ = Orlo::Fft::CAlignedBuffer(std::size_t(N));
    work_ = Orlo::Fft::CAlignedBuffer(plan_->WorkSize());
    // Centres the trace in the padding: 100 samples in a buffer of 256 occupy 78 to 177.
    start_ = static_cast<int>((N - n) / 2);
    last_ = static_cast<int>(start_ + n - 1);

    const SGprProcessingParam p = line->GprProcessingParam();
    // A period lasts 1000 / MHz nanoseconds, so w is 1.5 periods in samples: 500 MHz at 0.2 ns
    // gives 15.
    const double w = 1500.0 / (p.Freq_MHz * p.SampleDeltaT_ns);
    const double e = std::floor(p.TimeZeroIdx - 0.2 * w + 0.5);
    const double g = std::floor(1.4 * w + 0.5);
    const double m = double(n / 10);
    // A cosine fall that reaches neither 1 nor 0: three weights are about 0.85, 0.5 and 0.15.
    const auto taper = [](double length) {
        const std::size_t L = static_cast<std::size_t>(length);
        std::vector<double> weights(L);
        for (std::size_t i = 0; i < L; ++i)
            weights[i] = (std::cos(std::numbers::pi * double(i + 1) / double(L + 1)) + 1) / 2;
        return weights;
    };
    // Each taper is at most a tenth of the trace, so the reflection in LoadTrace stays inside both
    // the samples and the padding. Negative lengths become empty tapers.
    head_ = taper(std::clamp(e, 0.0, m));
    tail_ = taper(std::clamp(double(n) - e - g, 0.0, m));
}

void Fft::LoadTrace(long long trace, bool removeMean) {
    // Clears what the previous trace or its spectrum left in the padding.
    std::fill(buffer_.data(), buffer_.data() + buffer_.size(), 0.0);
    const auto data = line_->data();
    const long long first = line_->SampleIdxBegin(), n = line_->SampleCount();
    if (n <= 0) return;
    const float* row = &(*data)[trace][first];
    double mean = 0;
    if (removeMean && n > 0) {
        for (long long k = 0; k < n; ++k) mean += row[k];
        mean /= double(n);
    }
    double* b = buffer_.data();
    for (long long k = 0; k < n; ++k) b[start_ + k] = double(row[k]) - mean;
    // Mirrors about the edge sample without repeating it: with the trace starting at 78, element
    // 77 takes its value from 79 and 76 from 80.
    for (std::size_t i = 0; i < head_.size(); ++i)
        b[start_ - 1 - long(i)] = head_[i] * b[start_ + 1 + long(i)];
    for (std::size_t i = 0; i < tail_.size(); ++i) b[last_ + 1 + long(i)] = tail_[i] * b[last_ - 1 - long(i)];
}

void Fft::StoreTrace(IGprLineData& dst, long long trace) const {
    const auto data = dst.data();
    const long long lineFirst = line_->SampleIdxBegin();
    const long long from = std::max(dst.SampleIdxBegin(), lineFirst);
    const long long to = std::min(dst.SampleIdxEnd(), line_->SampleIdxEnd());
    // Undoes the N/2 gain of a Forward and Inverse pair. A mean removed by LoadTrace is not added
    // back.
    const double scale = 2.0 / double(buffer_.size());
    for (long long s = from; s < to; ++s)
        (*data)[trace][s] = static_cast<float>(buffer_[std::size_t(s + start_ - lineFirst)] * scale);
}

void Fft::Forward() {
    plan_->Forward(buffer_.data(), work_.data());
}

void Fft::Inverse() {
    plan_->Inverse(buffer_.data(), work_.data());
}

}  // namespace Orlo::Corvel4
