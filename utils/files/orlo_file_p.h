#pragma once
// What the work folders of `cfile::tempdir` and of `CWorkFolder` share: the private folder that holds
// them and their random names.

#include <filesystem>
#include <string>

namespace Orlo::Detail {

/// The temporary folder joined with `sub_folder`, made a private folder (0700, a real folder owned by
/// this user) when `create` is set. CError -1600 minus the error number on failure.
std::filesystem::path WorkFolderBase(const std::filesystem::path& sub_folder, bool create);

/// A new random name "xxxx-xxxx-xxxx-xxxx" from the system's random source.
std::string RandomWorkName();

}  // namespace Orlo::Detail
