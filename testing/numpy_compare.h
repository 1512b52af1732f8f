#pragma once
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace Orlo::Testing {

/// One run of a step of bench/compare_numpy.py over samples held [trace][sample], row-major.
struct NumpyStep {
    std::string step;   ///< a name from bench/numpy_steps/*.py
    std::string dtype;  ///< numpy's name of the sample type: "float32", "int16", ...
    std::size_t traces = 0;
    std::size_t samples = 0;
    std::string params = "{}";  ///< JSON object handed to the step
    int repeat = 5;             ///< the script reports the best of this many runs
};

/// What the script measured, and the result of its last run as raw bytes of the result's own dtype
/// (empty unless asked for).
struct NumpyResult {
    double seconds = 0;
    std::string bytes;
};

/// Runs the script with /usr/bin/python3 (an argument vector, no shell) over the samples in `input`
/// (written with WriteSamples) and reads its JSON line. Throws std::runtime_error with the script's
/// message when it fails. One input file serves any number of steps.
NumpyResult RunNumpyStep(const NumpyStep& step, const std::filesystem::path& input, bool wantResult);

/// Writes raw samples to `file` (binary, replacing it).
void WriteSamples(const std::filesystem::path& file, const void* data, std::size_t size);

/// Values of a result's bytes as type T.
template <class T>
std::vector<T> ValuesOf(const std::string& bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

}  // namespace Orlo::Testing
