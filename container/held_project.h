#pragma once
// Whether another running program has a project container open: every open container notes its file
// in the lock of its work folder, which a live program holds.

#include <sys/types.h>

#include <filesystem>

namespace Orlo {

/// The process id of another running program whose open container is `project` (the same file,
/// whatever the path's spelling); 0 when no other program holds it.
pid_t ProjectHeldElsewhere(const std::filesystem::path& project);

}  // namespace Orlo
