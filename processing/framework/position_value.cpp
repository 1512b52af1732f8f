/*
 * Compares boundaries by number; a keyword or unset boundary on the left makes every comparison
 * here false.
 */
#include "processing/framework/position_value.h"

#include "utils/core/units/numeric.h"

namespace Orlo::Corvel4 {

namespace {
constexpr double kEpsilon = 2.220446049250313e-16;
}

bool CPositionValue::operator==(double value) const {
    return type_ == ePosValue && ApproximatelyEqual(value_, value, kEpsilon);
}

bool CPositionValue::operator==(const CPositionValue& other) const {
    // Exact comparison without the tolerance used above; a NaN equals nothing, not even itself.
    return type_ == ePosValue && value_ == other.value_;
}

bool CPositionValue::operator>(const CPositionValue& other) const {
    return type_ == ePosValue && other.type_ == ePosValue &&
           DefinitelyGreaterThan(value_, other.value_, kEpsilon);
}

}  // namespace Orlo::Corvel4
