#pragma once
// How many copies of a program run now, read from the process table of the system.

#include <string>

namespace Trevan {

/// The number of running processes whose program name is `name` (the calling one included when it is
/// one of them). The system keeps the first 15 characters of a program name; longer names are compared
/// on those.
int CountProcessesNamed(const std::string& name);

}  // namespace Trevan
