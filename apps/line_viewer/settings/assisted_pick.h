#pragma once
// Assisted picking without a window: the line processed as the picking tool sees it (dewow, background
// removal, migration and envelope, so that a reflection shows as one bright band), the search for the
// strongest response near a click, and where a point goes above it. The processed line is made once
// per velocity and background window and kept, so clicks and repaints never reprocess it.

#include <cstdint>
#include <memory>

#include "utils/gpr/clvr_data.h"

class ICdpDataSource;

namespace Orlo {
class IMessenger;
}

namespace Trevan {

struct SHDHeader;

/// The picking sizes of a line, all in samples except the half width (traces). With u = 1500 / f / dt
/// (one and a half periods of the nominal frequency f at the interval dt): the offset is 0.443 u, the
/// point from the strongest sample of a reflection up to where it begins; the search window reaches
/// 0.5 u up and down and 50 / f / |step| x 0.5 traces to each side. Zero where the line gives no
/// positive frequency, interval or step.
struct SPickGeometry {
    double offset = 0;
    double halfHeight = 0;
    double halfWidth = 0;
};
SPickGeometry PickGeometryOf(const SHDHeader& header);

/// How far above the strongest sample a smart point goes, in samples: nothing while the view already
/// shows the data shifted by the offset; otherwise the offset less a positive time shift in force.
double SmartPointOffset(double offset, bool assistedDisplay, double timeShift);

/// What a preparation is made with: the velocity in m/ns, the background window (0: none) and the
/// absolute step in one length unit, and the time-zero sample the migration starts from.
struct SPickRequest {
    double velocity = 0;
    double window = 0;
    double step = 0;
    double timeZero = 0;
};

/// The line processed for picking, kept until the velocity or the background window changes.
class CPickData {
public:
    CPickData();
    ~CPickData();
    CPickData(const CPickData&) = delete;
    CPickData& operator=(const CPickData&) = delete;

    /// Processes `line` (with `header`, its header) for `request`, showing `progress` while it runs
    /// (none: nothing shown). Nothing happens when the velocity and the window are those of the data
    /// kept; true when the line was processed. The picking sizes are taken from the header at the
    /// first preparation and kept.
    bool Prepare(const ICdpDataSource& line, const SHDHeader& header, const SPickRequest& request,
                 Orlo::IMessenger* progress = nullptr);

    /// Moves (trace, sample) onto the largest positive value of the processed line within the search
    /// window around them (the first found on a tie, by trace then sample); false, leaving them alone,
    /// without data or without a positive value there.
    bool FindBrightestNear(double& trace, double& sample) const;

    /// The processed value at (trace, sample); false outside the data or without it.
    bool ValueAt(int trace, int sample, int16_t& value) const;
    bool HasData() const { return data_.block != nullptr; }
    const SPickGeometry& Geometry() const { return geometry_; }
    double Velocity() const { return velocity_; }
    double Window() const { return window_; }
    /// How often the line was processed.
    int RunCount() const { return runs_; }

private:
    ClvrDataPtr data_;
    SPickGeometry geometry_;
    double velocity_ = 0;
    double window_ = 0;
    int runs_ = 0;
};

}  // namespace Trevan
