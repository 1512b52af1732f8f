#pragma once
// The velocity a line's viewer settings record ("Current_Velocity" of the "[Velocity]" section). Every
// reader of that value goes through here, so the line preview and the reports never disagree on it.

#include <optional>
#include <string_view>

namespace Orlo {

/// The velocity of a line's settings, when none is recorded: metres per nanosecond.
inline constexpr double kDefaultLineVelocity_m_ns = 0.1;

/// A "Current_Velocity" value in metres per nanosecond: its leading number, in feet per nanosecond when
/// the unit after it starts with "f" or "F", in metres otherwise (a bare number too). Nothing when the
/// text does not start with a positive finite number. The number always has a decimal point, whatever the
/// user's locale.
std::optional<double> LineVelocity_m_ns(std::string_view text);

/// True when a "Current_Velocity" value names feet per nanosecond (the unit after its number starts with
/// "f" or "F"), the unit a viewer shows the velocity in; false for metres and a bare number.
bool LineVelocityInFeet(std::string_view text);

}  // namespace Orlo
