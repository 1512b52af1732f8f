#pragma once
// The version line of the programs' About boxes, made from the four parts of the product version.

#include <string>

namespace Orlo {

/// The version text of the four parts a.b.c.d of the product version: "Version a" (unless a is 1),
/// "Release b", the stage of c, " (build d)" and the product name on a line of its own.
std::string VersionText(int a, int b, int c, int d, const std::string& productName);

}  // namespace Orlo
