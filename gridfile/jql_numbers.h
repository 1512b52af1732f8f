#pragma once
// Numbers in grid file texts, read the way the C library's atoi/atof read them (leading white space,
// optional sign, the leading number, 0 when there is none) and written as "%f" writes them, but always
// with a point: the program's locale never changes what a grid file holds.

#include <cstdint>
#include <string>

namespace Orlo::Jql {

/// Leading decimal integer; saturates at the ends of the 64-bit range.
std::int64_t AtoI64(const std::string& text);
/// Leading integer clamped to 32 bits, as the 32-bit long conversion gives it.
std::int32_t AtoL(const std::string& text);
/// Leading real number (decimal, exponent, "inf", "nan"); 0 when there is none.
double AtoF(const std::string& text);
/// "%f": six decimals.
std::string FormatF(double value);

}  // namespace Orlo::Jql
