#pragma once
// The resident memory of the benchmark process, for the benchmarks that measure the peak a call adds.

#include <fstream>
#include <sstream>
#include <string>

namespace BenchMemory {

/// A field of /proc/self/status in bytes (VmRSS, VmHWM); 0 when it cannot be read.
inline double StatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0) {
            std::istringstream in(line.substr(key.size() + 1));
            double kb = 0;
            in >> kb;
            return kb * 1024;
        }
    return 0;
}

/// Starts the peak resident size afresh from the current one.
inline bool ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear);
}

}  // namespace BenchMemory
