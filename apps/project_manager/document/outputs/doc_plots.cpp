// The lines' data as the plots, exports and reports read them: a line's header file inside the work
// folder, and the data read from it. The plots themselves are run by the plot commands.

#include <filesystem>
#include <memory>
#include <optional>

#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/lines/gpr_line.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

std::shared_ptr<IGprLineData> CVADRO_ProjectDoc::LoadLineData(const DB::CDBGprLine& line) const {
    if (!line.ValidStatus()) return nullptr;
    const auto header = LineHeaderPath(line);
    if (!header) return nullptr;
    Project& project = ProjectPtr();
    return GprLineData::MakeGprLine(project.shared_from_this(),
                                    header->lexically_relative(project.WorkDir()));
}

std::optional<fs::path> CVADRO_ProjectDoc::LineHeaderPath(const DB::CDBGprLine& line) const {
    // The line's place comes from the project database: it is taken only from inside the work folder, and
    // only when the line names a file (an empty name would give its collection's folder).
    if (!IsStoredNameContained(line.FileName().string())) return std::nullopt;
    return CheckedJoin(ProjectPtr().WorkDir(), line.GprFileLocation().string());
}

}  // namespace Orlo::ProjectManager
