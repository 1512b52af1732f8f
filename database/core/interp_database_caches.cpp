// The project database's caches of templates, shape types and velocities, and the lookups over them.

#include <algorithm>
#include <string>

#include "database/core/interp_database.h"
#include "database/interp/shapes/shape_type.h"
#include "database/interp/template.h"
#include "database/interp/velocity.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const char* const kSource = "interp_database";

/// Factory templates are the ones whose names begin with an asterisk.
bool IsFactory(const CTemplate& t) {
    const char* name = t.Get().name.get();
    return name && name[0] == '*';
}

}  // namespace

// --- templates ---

void CInterpDatabase::GetTemplates() {
    templates_.clear();
    auto stmt = Prepare(
        "SELECT * FROM template WHERE user_edit = 1 ORDER BY (CASE substr(name, 1, 1) WHEN '*' THEN 1000 "
        "END) "
        "ASC, name");
    for (Step(stmt); Status() == DB_ROW; Step(stmt))
        templates_.push_back(std::make_shared<CTemplate>(CKey<CInterpDatabase>(), *this, stmt));
    // The query sorts the user's templates by their bytes (upper case first); they are listed without
    // regard to case, ahead of the factory set, which keeps the query's order.
    const auto firstFactory = std::find_if(templates_.begin(), templates_.end(),
                                           [](const std::shared_ptr<CTemplate>& t) { return IsFactory(*t); });
    std::stable_sort(templates_.begin(), firstFactory,
                     [](const std::shared_ptr<CTemplate>& a, const std::shared_ptr<CTemplate>& b) {
                         return CTemplate::Compare(*a, *b);
                     });
}

void CInterpDatabase::ReloadTemplates() {
    GetTemplates();
}

void CInterpDatabase::WriteTemplates() {
    for (const auto& t : templates_) t->Write();
}

int CInterpDatabase::TemplateIdx(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < templates_.size(); ++i)
        if (sq_stricmp(templates_[i]->Get().name.get(), name) == 0) return static_cast<int>(i);
    return -1;
}

int CInterpDatabase::TemplateIdx(const STemplate* record) const {
    return record ? TemplateIdx(record->name.get()) : -1;
}

const STemplate* CInterpDatabase::GetTemplateByName(const char* name) const {
    const int i = TemplateIdx(name);
    return i < 0 ? nullptr : &templates_[static_cast<size_t>(i)]->Get();
}

namespace {
void CheckTemplateIndex(int index, size_t count) {
    if (index < 0 || static_cast<size_t>(index) >= count)
        throw CError(-1, "No template at index " + std::to_string(index), 3, kSource);
}
}  // namespace

bool CInterpDatabase::IsAuto(int index) const {
    CheckTemplateIndex(index, templates_.size());
    return templates_[static_cast<size_t>(index)]->IsAuto();
}

bool CInterpDatabase::SetAuto(int index, bool value) {
    CheckTemplateIndex(index, templates_.size());
    return templates_[static_cast<size_t>(index)]->SetAuto(value);
}

void CInterpDatabase::RestoreFactoryTemplates() {
    // Nothing is deleted before the script that brings the factory set back is known to be there, and
    // the whole restore is one unit: a script that fails half-way leaves the table as it was.
    const fs::path script = programFolder_ / "restore_templates.sql";
    if (!FileExists(script)) throw CError(-1, "Error opening file: " + script.string(), 5, kSource);

    // The ids the cached records held, to put back should the restore be rolled back.
    struct Ids {
        CTemplate* t;
        int32_t id;
        CLineSettings* active;
        int32_t activeId;
        CLineSettings* inactive;
        int32_t inactiveId;
    };
    std::vector<Ids> before;
    for (const auto& t : templates_) {
        CLineSettings* active = t->Get().active_line_settings.get();
        CLineSettings* inactive = t->Get().inactive_line_settings.get();
        before.push_back(
            {t.get(), t->Id(), active, active ? active->Id() : 0, inactive, inactive ? inactive->Id() : 0});
    }
    try {
        CSavePoint restore(*this, "restore_templates");
        for (const auto& t : templates_)
            if (IsFactory(*t) && t->Id() != 0) t->DeleteRow();
        for (const auto& t : templates_)
            if (!IsFactory(*t)) t->Write();
        RunQueryFile(script);
        restore.Release();
    } catch (...) {
        for (const Ids& b : before) {
            b.t->Id(b.id);
            if (b.active) b.active->Id(b.activeId);
            if (b.inactive) b.inactive->Id(b.inactiveId);
        }
        throw;
    }
    GetTemplates();
}

// --- shape types and velocities ---

void CInterpDatabase::GetShapeList() {
    shapeTypes_.clear();
    auto stmt = Prepare("SELECT * FROM shape_type WHERE `user_selectable` = 1 ORDER BY `title` ");
    for (Step(stmt); Status() == DB_ROW; Step(stmt))
        shapeTypes_.push_back(std::make_shared<CShapeType>(CKey<CInterpDatabase>(), *this, stmt));
}

void CInterpDatabase::GetVelocities() {
    velocities_.clear();
    auto stmt = Prepare("SELECT * FROM velocity WHERE module = 'GEO_INTERP'");
    for (Step(stmt); Status() == DB_ROW; Step(stmt))
        velocities_.push_back(std::make_shared<CVelocity>(CKey<CInterpDatabase>(), *this, stmt));
}

std::vector<const SVelocity*> CInterpDatabase::Velocities() const {
    std::vector<const SVelocity*> out;
    out.reserve(velocities_.size());
    for (const auto& v : velocities_) out.push_back(&v->Get());
    return out;
}

double CInterpDatabase::GetVelocity(unsigned index) const {
    return index < velocities_.size() ? velocities_[index]->Get().mpns : 0.0;
}

}  // namespace Orlo::DB
