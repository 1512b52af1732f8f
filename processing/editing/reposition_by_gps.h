#pragma once
// "Reposition Using GPS": the line's step becomes the length of the path its GPS fixes describe divided
// by the number of trace intervals. The samples are copied unchanged.

#include "processing/framework/corvel_process.h"
#include "processing/framework/registered_process.h"

namespace Orlo::Corvel4 {

/// Recomputes the step size from the line's "GPS" position set.
class CReposition_byGPS : public CRegisteredProcess<CReposition_byGPS, "Reposition Using GPS"> {
public:
    /// Great-circle distance in metres between two points given in decimal degrees (haversine on a sphere
    /// of diameter 12,742 km).
    static double GPS_Distance(double lat1, double lon1, double lat2, double lon2);

protected:
    int SetParams(IProcessDescriptor&, bool, ProcessParameterErrorInfo*) override { return 0; }
    /// -1 without a "GPS" set (destination as the run prepared it); 2 otherwise. A set without two distinct
    /// fixes or a line of one trace has no spacing to measure and keeps its step.
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;
};

}  // namespace Orlo::Corvel4
