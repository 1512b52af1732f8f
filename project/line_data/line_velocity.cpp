/*
 * Parses a velocity text twice, once for its leading number and once for the first letter after
 * it, which decides whether feet are converted to metres.
 */
#include "project/line_data/line_velocity.h"

#include <cmath>
#include <cstddef>

#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"

namespace Orlo {

std::optional<double> LineVelocity_m_ns(std::string_view text) {
    std::size_t used = 0;
    const double value = NumberText::ToDouble(text, &used);
    if (used == 0 || !std::isfinite(value) || !(value > 0)) return std::nullopt;
    // Only the length unit is converted, as both forms are per nanosecond: "0.5 ft/ns" gives
    // 0.1524.
    return LineVelocityInFeet(text) ? Convert(value, UNIT_TYPE::FOOT, UNIT_TYPE::METER) : value;
}

bool LineVelocityInFeet(std::string_view text) {
    std::size_t used = 0;
    NumberText::ToDouble(text, &used);
    std::string_view unit = text.substr(used);
    while (!unit.empty() && (unit.front() == ' ' || unit.front() == '\t')) unit.remove_prefix(1);
    return !unit.empty() && (unit.front() == 'f' || unit.front() == 'F');
}

}  // namespace Orlo
