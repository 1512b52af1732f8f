#pragma once
// Small helpers the slice viewer's classes share: number and colour texts, unit conversion, folders.

#include <cstdint>
#include <string>

namespace Orlo::Kordel {

/// Red + green * 256 + blue * 65536 from "red,green,blue"; missing values count 0, further ones are
/// ignored, each value is taken as its low byte.
uint32_t ParseColour(const std::string& text);
/// "red,green,blue" of a colour value.
std::string ColourText(uint32_t colour);

}  // namespace Orlo::Kordel
