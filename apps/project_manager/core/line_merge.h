#pragma once
// Joining line pairs end to end into one new pair, with no window and no open project: their time zeros
// aligned, their trace numbers and positions continued from the first line's.
//
// The merged pair is written as a stream: each line's trace records are read a chunk at a time, shifted
// down to the common time zero and renumbered in one buffer allocated once for the whole merge, and
// appended to the new trace file. The merged samples are never held whole, so the merge needs no more
// memory for ten long lines than for two short ones. The pair only replaces anything once it is complete:
// a cancel, a failed allocation or a failed read or write leaves nothing behind.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orlo {
class GprParam;
}

namespace Orlo::ProjectManager::LineMerge {

/// One line of a merge, in merge order.
struct SSource {
    std::filesystem::path header;      ///< its `.HD` file
    std::shared_ptr<GprParam> params;  ///< that header as read
    std::string folder;                ///< the folder part of its stored path, named in the merged header
};

/// Where a line went in the merged line.
struct SPlacement {
    long long shift = 0;   ///< samples the line moved down to the common time zero
    long long offset = 0;  ///< its first trace in the merged line
};

enum class EOutcome {
    Merged,            ///< the merged pair is written
    Cancelled,         ///< stopped after a line; nothing written
    OutOfMemory,       ///< the merge's buffer could not be had; nothing written
    TracesNotWritten,  ///< the trace file could not be written; nothing written
    HeaderNotWritten,  ///< the header could not be made or written; nothing written
};

/// What the caller watches and the tests steer.
struct SSeams {
    /// Told before each line is read: lines done of the total.
    std::function<void(std::size_t done, std::size_t total)> progress;
    /// Asked before the buffer is allocated: true fails the allocation as the system would.
    std::function<bool()> failAllocation;
    /// Asked once each line's traces are written: true stops there, as a cancel.
    std::function<bool(int line)> stopAfter;
};

struct SResult {
    EOutcome outcome = EOutcome::Merged;
    std::vector<SPlacement> placements;  ///< one per source, whatever the outcome
    std::filesystem::path header;        ///< the merged header as written (an existing pair's own case)
    bool bufferAllocated = false;        ///< the one buffer of the merge was allocated
};

/// Merges the sources (at least one, each with its header) into the pair of the header `output`,
/// replacing a pair there only once the new one is complete. Throws CError when a line cannot be read or
/// the new pair cannot be begun.
SResult MergeLinePairs(const std::vector<SSource>& sources, const std::filesystem::path& output,
                       const SSeams& seams = {});

}  // namespace Orlo::ProjectManager::LineMerge
