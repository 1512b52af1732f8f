#pragma once
// Finding an existing file or folder when the stored name and the name on disk differ only in case.
// Data made on Windows names the same file LINE01.HD in one place and line01.hd in another; every lookup
// of an existing file goes through here, while new files are created with the spelling given.

#include <filesystem>
#include <optional>

namespace Orlo {

/// The path of the existing file or folder that `path` names, ignoring case where needed: the exact path
/// when it exists, else each component in turn is matched exactly, or else case-blind (ASCII letters)
/// against the entries of its folder. Among several case-blind matches the first in byte order wins.
/// Empty when nothing matches. A relative path stays relative (resolved against the current folder).
std::optional<std::filesystem::path> FindExistingPath(const std::filesystem::path& path);

/// `FindExistingPath`, or `path` unchanged when nothing exists: for opening a file that may not be there,
/// so the caller's error names the path it was given.
std::filesystem::path ResolveExistingPath(const std::filesystem::path& path);

/// True when a file or folder exists at `path` under the case-blind rule of `FindExistingPath`.
bool ExistsIgnoringCase(const std::filesystem::path& path);

}  // namespace Orlo
