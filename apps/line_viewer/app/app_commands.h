#pragma once
// Application-wide pieces of the line viewer's commands that need no window: the settings files an
// "apply to the lineset" reaches.

#include <filesystem>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/view_param.h"

namespace Trevan {

/// The settings files of the other lines of the lineset the line with settings file `viewFile` belongs
/// to (<collection>/<line>/<line>.ini): every line whose label ("folder\line") names the same collection
/// folder and another line, as <collection>/<line>/<line>.ini. Lines lying directly in another folder
/// are not taken.
std::vector<std::filesystem::path> LinesetSettingsFiles(const std::filesystem::path& viewFile,
                                                        const std::vector<std::string>& labels);

/// Writes `params` into each of those files, each keeping its own processing section.
void SaveViewSettingsForLines(const std::filesystem::path& viewFile, const CViewParam& params,
                              const std::vector<std::string>& labels, const SViewFileContext& context);

}  // namespace Trevan
