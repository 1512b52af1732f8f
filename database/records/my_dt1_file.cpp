#include "database/records/my_dt1_file.h"

#include <utility>

#include "utils/core/numeric.h"

namespace Orlo {

bool MyDT1File::TraceFromPosition(const SGprParam& header, double distance, IPosition& position) {
    const double traces = header.NumTraces > 0 ? static_cast<double>(header.NumTraces) - 1.0 : 0.0;
    double low = header.StartPosition.value;
    double high = low + header.StepSizeUsed.value * traces;
    if (DefinitelyGreaterThan(low, high)) std::swap(low, high);
    if (!(high - low > 0.0)) {
        // A line without extent maps every distance onto its first trace instead of dividing by zero.
        position.Trace(1.0);
        return false;
    }
    position.Trace(traces * (distance - low) / (high - low) + 1.0);
    return true;
}

}  // namespace Orlo
