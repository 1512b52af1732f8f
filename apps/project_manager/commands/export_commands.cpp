// The export commands: lines and slices, the CAD (DXF) drawing and the KMZ file.

#include <algorithm>
#include <iterator>
#include <memory>

#include "apps/project_manager/commands.h"
#include "apps/project_manager/commands/document_commands.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

namespace {

/// The kind each export command runs, and whether it takes the current line only.
struct SExportCommand {
    int id;
    unsigned kind;
    bool currentLineOnly;
};
constexpr SExportCommand kCommands[] = {
    {kExportLineData, CVADRO_ProjectDoc::kLineData, false},
    {kExportSegy, CVADRO_ProjectDoc::kSegy, false},
    {kExportCsv, CVADRO_ProjectDoc::kCsv, false},
    {kExportText, CVADRO_ProjectDoc::kText, false},
    {kExportTraceHeaders, CVADRO_ProjectDoc::kTraceHeaders, false},
    {kExportLine, CVADRO_ProjectDoc::kLineData, true},
};
const SExportCommand* CommandOf(int id) {
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [id](const SExportCommand& c) { return c.id == id; });
    return found == std::end(kCommands) ? nullptr : found;
}

}  // namespace

bool CExportCommands::OnCommand(int id) {
    if (id == kSliceExport) {
        if (Open()) doc_.OnExportSlices();
        return true;
    }
    const SExportCommand* command = CommandOf(id);
    if (!command) return false;
    if (Open()) doc_.ExportLines(command->kind, command->currentLineOnly);
    return true;
}

bool CExportCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    const SExportCommand* command = CommandOf(id);
    if (!command && id != kSliceExport) return false;
    if (!Open()) {
        state.enabled = false;
    } else if (command && command->currentLineOnly) {
        state.enabled = doc_.CurrentLine() != nullptr;
    } else if (command && command->kind == CVADRO_ProjectDoc::kLineData) {
        state.enabled = doc_.HasLinesForExport();
    } else {
        state.enabled = !doc_.Selection({.fallBackOnSelection = true}).Empty();
    }
    return true;
}

bool CExportCommands::Runs(int id) {
    return CommandOf(id) != nullptr || id == kSliceExport;
}

bool CDxfCommands::OnCommand(int id) {
    if (id != kDxfExport) return false;
    if (Open()) doc_.OnCadDxf();
    return true;
}

bool CDxfCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (id != kDxfExport) return false;
    state.enabled = Open() && doc_.HasLinesForExport();
    return true;
}

bool CDxfCommands::Runs(int id) {
    return id == kDxfExport;
}

bool CKmzCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (Open()) doc_.OnGoogleEarthKmz();
    return true;
}

bool CKmzCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<Project> project = doc_.GetProject();
    state.enabled = project && project->HasGps();
    return true;
}

bool CKmzCommands::Runs(int id) {
    return id == kKmzExport;
}

}  // namespace Orlo::ProjectManager
