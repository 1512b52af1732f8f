#pragma once
// Internal helpers of the line data object shared by its source files.

#include <cstdint>
#include <memory>
#include <string>

#include "utils/gpr/i_gpr_line_data.h"

class CDT1File;

namespace Orlo {

/// The path with its last component's extension (from its last ".") replaced by `extension`; "." and
/// ".." keep their dots.
std::string LineFileName(const std::string& path, const char* extension);
/// A new sample array of the buffer's first `traces` records, trace indices from first - 1.
std::shared_ptr<SampleArray> ShortToFloat(const CDT1File& file, uint32_t traces, uint32_t samples, int first);

}  // namespace Orlo
