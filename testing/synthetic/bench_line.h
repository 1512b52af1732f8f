#pragma once
// The line every processing benchmark runs on: a synthetic line of the given size at 250 MHz with a
// 0.4 ns sample interval, written once per program into a scratch folder that lives as long as the
// program.

#include <cstdint>
#include <filesystem>

#include "testing/synthetic/synthetic_line.h"

namespace Orlo::Testing {

/// Options of a benchmark line: `traces` x `samples`, 250 MHz, 0.4 ns, time zero at sample 24.
SyntheticLineOptions BenchLineOptions(uint32_t traces, uint32_t samples);

/// The stem (path without extension) of the benchmark line of that size, written on first use.
std::filesystem::path BenchLine(uint32_t traces, uint32_t samples);

/// A scratch file path in the same folder, for raw samples handed to the numpy script.
std::filesystem::path BenchScratchFile(const std::string& name);

}  // namespace Orlo::Testing
