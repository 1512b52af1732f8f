#pragma once
// The strict checks of numbers typed into declarations: a whole text that is a plain decimal number, the
// same whatever the process locale (the texts end up in the viewers' settings files). Reading a leading
// number and writing one go through utils/core/units/number_text.h.

#include <cstdint>

namespace Orlo::Legacy {

/// 0 when text (blanks around it ignored) is a plain decimal number ([-]digits[.digits]) and stores it
/// in value; 1 other content; 3 null or empty.
int CheckRealNumber(const char* text, bool allowSign, double* value);
/// 0 when text (blanks around it ignored) is a 32-bit whole number in canonical form ("-0" and leading
/// zeros are not); 1 other content, 2 out of range or not canonical; 3 null or empty.
int CheckWholeNumber(const char* text, bool allowSign, int32_t* value);

}  // namespace Orlo::Legacy
