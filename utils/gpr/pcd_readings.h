#pragma once
// A line's PCD readings (the field strength a trace header word holds, one per trace), read without
// windows for the views and documents that draw or export them.

#include <cstdint>
#include <string>
#include <vector>

namespace Orlo {

/// The reading that a trace-header word holds (bytes in file order).
double PcdFieldStrength(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

/// The readings of the line at `path` (no extension): one per trace, from the header word that the
/// `.HD`'s PCD trace-header definition names. Empty when either file is missing or unreadable, the
/// header names no PCD word, or it names one outside the trace header.
void LoadPcdReadings(const std::string& path, std::vector<double>& readings);

}  // namespace Orlo
