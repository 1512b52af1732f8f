#pragma once
// Real FFTs of one even length in FFTPACK's packing and scaling, over FFTW's single-precision half-complex
// transforms. The forward transform leaves element 0 = F(0), elements 2k - 1 and 2k = the real and
// imaginary parts of F(k) for 0 < k < n/2, and element n - 1 = F(n/2), with
// F(k) = sum_j x(j) exp(-2 pi i j k / n); neither direction is normalised, so the inverse of a forward
// transform gives n times the samples.

#include <cstddef>
#include <memory>

namespace Orlo::Fft {

/// The plans of one length. Making and destroying plans is serialised inside; running them is not and
/// may happen on many threads at once, each with its own data and scratch buffers.
class CFftpackRealFft {
public:
    /// Plans for n values (n even and at least 2; CError otherwise). Plans are chosen by estimate, so
    /// every plan of the same length computes the same bytes.
    explicit CFftpackRealFft(std::size_t n);
    ~CFftpackRealFft();
    CFftpackRealFft(const CFftpackRealFft&) = delete;
    CFftpackRealFft& operator=(const CFftpackRealFft&) = delete;

    std::size_t Size() const { return n_; }

    /// In place: n samples become their packed spectrum. `scratch` holds n floats; any memory serves.
    void Forward(float* data, float* scratch) const;
    /// In place: a packed spectrum becomes n times the samples it came from.
    void Backward(float* data, float* scratch) const;

private:
    struct Plans;
    std::size_t n_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace Orlo::Fft
