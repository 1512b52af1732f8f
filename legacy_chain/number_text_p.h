#pragma once
// Numbers in parameter texts and declarations, written and read the same way whatever the process
// locale: the texts end up in the viewers' settings files.

#include <cstdint>
#include <string>

namespace Orlo::Legacy {

/// printf's "%.*f" (a negative precision acts as 6).
std::string FormatFixed(double value, int precision);
/// printf's "%*.f": no decimals, right-aligned in width characters.
std::string FormatPadded(double value, int width);
/// The longest numeric prefix after leading blanks, as strtod reads it in the "C" locale; 0 when none.
double ReadLeadingReal(const char* text);
/// The longest whole-number prefix after leading blanks, saturated to the 64-bit range; 0 when none.
int64_t ReadLeadingWhole(const char* text);
/// 0 when text (blanks around it ignored) is a plain decimal number ([-]digits[.digits]) and stores it
/// in value; 1 other content; 3 null or empty.
int CheckRealNumber(const char* text, bool allowSign, double* value);
/// 0 when text (blanks around it ignored) is a 32-bit whole number in canonical form ("-0" and leading
/// zeros are not); 1 other content, 2 out of range or not canonical; 3 null or empty.
int CheckWholeNumber(const char* text, bool allowSign, int32_t* value);

}  // namespace Orlo::Legacy
