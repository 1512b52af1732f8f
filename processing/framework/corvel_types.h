#pragma once
// Small types every part of the processing library shares: the result of a run and the statistics
// interface handed through it.

namespace Orlo::Corvel4 {

/// Result of Run, ValidateDataExtents and ApplyProcess.
enum EResult : int {
    RESULT_NO_OVERLAP = -1,  ///< the requested extent and the source do not overlap; nothing was done
    RESULT_FAILED = 0,       ///< not ready, malformed extent, shared samples, or the process failed
    RESULT_CLIPPED = 1,      ///< success; the requested extent was cut to the source
    RESULT_WHOLE = 2,        ///< success; the requested extent lay within the source
};

/// Statistics a caller may hand through Run; no process of the library reads them.
class IStats {
public:
    virtual ~IStats() = default;
};

}  // namespace Orlo::Corvel4
