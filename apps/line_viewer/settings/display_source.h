#pragma once
// What the view settings need of a view's display processing: the header of the line it shows, whether
// that line is a CMP velocity analysis, and the time-zero shift. The settings reach the processing only
// through this, so they load, save and compute limits the same for a real view and for a test's stand-in.

#include "apps/viewer_common/linefiles/hd_file.h"

namespace Trevan {

class IDisplaySource {
public:
    virtual ~IDisplaySource() = default;
    /// The header of the line the processing reads, null when no line is loaded.
    virtual const SHDHeader* GetSourceLineHDHeader() const = 0;
    /// The line's CMP velocity-analysis flag; false without a line.
    virtual bool GetSourceLineHeaderFlag() const = 0;
    /// Makes the line's time zero its time zero as first loaded plus `shift` samples (not negative).
    virtual void ApplyTimeZeroShift(double shift) = 0;
};

}  // namespace Trevan
