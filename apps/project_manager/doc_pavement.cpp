// The pavement-structure report's questions to the project: the boundaries the user can pick, their
// velocities, the report step and the layer structure of the selected lines.

#include <set>
#include <string>
#include <vector>

#include "apps/project_manager/dialogs/pavement_structure_dlg.h"
#include "apps/project_manager/vadro_project_doc.h"
#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/shape_type.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

int CVADRO_ProjectDoc::CollectObservationNames(std::vector<std::string>& names, bool wantPoints,
                                               bool wantLines) const {
    if (!project_) return 0;
    DB::CInterpDatabase& db = *ProjectPtr().DB();
    std::set<std::string> seen;
    int added = 0;
    const auto stmt = DB::CInterpretation::FindByParentId(db, 0);
    for (bool row = db.Status() == DB::DB_ROW; row; row = db.Step(stmt) == DB::DB_ROW) {
        const DB::CInterpretation record(db, stmt);
        const char* name = record.Get().name.get();
        if (!name || !record.UserEdit() || !record.IsReportable()) continue;
        const auto shape = record.ShapeType();
        const bool wanted = (wantPoints && shape == DB::CShapeType::Point) ||
                            (wantLines && shape == DB::CShapeType::Polyline);
        if (!wanted || !seen.insert(name).second) continue;
        names.emplace_back(name);
        ++added;
    }
    return added;
}

std::unique_ptr<IPavementStructureSource> CVADRO_ProjectDoc::MakePavementSource() {
    return nullptr;  // the pavement structure of the selected lines comes next
}

}  // namespace Orlo::ProjectManager
