#pragma once
// A display processing that only has a header: what the settings ask of a view's processing, with the
// time-zero shifts it was given kept for the test to look at.

#include <vector>

#include "apps/line_viewer/settings/display_source.h"

namespace Trevan::Testing {

class CFakeDisplaySource : public IDisplaySource {
public:
    /// A 500-point line of 100 traces every 0.05 m, time zero at point 20, 0.4 ns, 250 MHz, 0.5 m
    /// antenna separation, no elevations.
    CFakeDisplaySource() {
        header.numberOfTraces = 100;
        header.pointsPerTrace = 500;
        header.timeZeroPoint = 20;
        header.timeWindow = 200;
        header.sampleInterval = 0.4;
        header.stepSize.Set(0.05, Orlo::UNIT_TYPE::METER);
        header.frequency = 250;
        header.antennaSeparation.Set(0.5, Orlo::UNIT_TYPE::METER);
        header.datum = -1;
        header.elevationRange.Set(-1, -1, Orlo::UNIT_TYPE::METER);
    }

    const SHDHeader* GetSourceLineHDHeader() const override { return loaded ? &header : nullptr; }
    bool GetSourceLineHeaderFlag() const override { return loaded && header.cmpVelocityAnalysis; }
    void ApplyTimeZeroShift(double shift) override { shifts.push_back(shift); }

    SHDHeader header;
    bool loaded = true;
    std::vector<double> shifts;
};

}  // namespace Trevan::Testing
