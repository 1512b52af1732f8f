/*
 * Loads, copies and stores a named pattern made of texts, flags and up to three owned records: a
 * kind, an active style and an inactive style. Data comes from a row through Read, from an
 * interpretation through SetTemplate, or from another template through Copy, and the last two
 * duplicate what they take. Write runs the other way, writing the styles before the template row
 * because that row stores their ids. An id of 0 makes the next Write insert, so copying and
 * deleting both reset it. The texts and records may be null, and a null style or kind is stored as
 * id 0.
 */
#include "database/interp/template.h"

#include <utility>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/interp/savepoint_guard.h"
#include "utils/core/chelper.h"

namespace Orlo::DB {

namespace {

// The result is released with delete[], so the duplicate has to be allocated with new[].
std::unique_ptr<char[]> Dup(const char* text) {
    return std::unique_ptr<char[]>(orlo_strdup(text));
}

// Copies the record itself, not the pointer, so two templates never own the same style or kind.
template <typename T>
std::unique_ptr<T> CopyOf(const std::unique_ptr<T>& source) {
    return source ? std::make_unique<T>(*source) : nullptr;
}

}  // namespace

CTemplate::CTemplate(CDatabase& db, int32_t id) : CRecord(db) {
    if (id == 0) return;
    auto stmt = db.Find("template", id);
    // Status() reports on the lookup just made, so no other database call may come between the
    // two.
    if (db.Status() == DB_ROW) Read(stmt);
}

CTemplate::CTemplate(CDatabase& db, StmtPtr stmt) : CRecord(db) {
    if (db.Status() == DB_ROW) Read(std::move(stmt));
}

CTemplate::CTemplate(const CInterpretation& interp) : CRecord(interp.IDB()) {
    SetTemplate(interp);
}

CTemplate::CTemplate(const CTemplate& other) : CRecord(other) {
    // Cleared whatever the base copy did, so that Write cannot update the other template's row.
    id_ = 0;
    Copy(other);
}

CTemplate& CTemplate::operator=(const CTemplate& other) {
    // Without this test Free would destroy the very texts and styles that Copy is about to read.
    if (this == &other) return *this;
    id_ = 0;
    Free();
    Copy(other);
    return *this;
}

CTemplate::~CTemplate() = default;

// The four flags are left alone: a newly constructed copy has them false, while a template
// assigned to keeps its own.
void CTemplate::Copy(const CTemplate& other) {
    template_.name = Dup(other.template_.name.get());
    template_.description = Dup(other.template_.description.get());
    template_.shape_type = CopyOf(other.template_.shape_type);
    template_.active_line_settings = CopyOf(other.template_.active_line_settings);
    template_.inactive_line_settings = CopyOf(other.template_.inactive_line_settings);
}

void CTemplate::Free() {
    template_.name.reset();
    template_.description.reset();
    template_.active_line_settings.reset();
    template_.inactive_line_settings.reset();
    template_.shape_type.reset();
}

CTemplate& CTemplate::SetName(const char* name, const char* description) {
    // The duplicate is made before the old buffer is released, so `name` may be the template's
    // current name.
    template_.name = Dup(name);
    if (description) template_.description = Dup(description);
    return *this;
}

CTemplate& CTemplate::SetShape(const char* shapeTitle) {
    template_.shape_type = std::make_unique<CShapeType>(DB(), shapeTitle);
    return *this;
}

CTemplate& CTemplate::SetTemplate(const char* name, const char* shapeTitle, const char* description) {
    SetName(name, description);
    return SetShape(shapeTitle);
}

// Two separate records are made, so each style gets its own row and can change without the other.
void CTemplate::SetTemplate(const SLineSettings& style) {
    template_.active_line_settings = std::make_unique<CLineSettings>(DB(), style);
    template_.inactive_line_settings = std::make_unique<CLineSettings>(DB(), style);
}

void CTemplate::SetTemplate(const CInterpretation& interp) {
    // Needed because the inactive style is not set below and the kind is set only if the
    // interpretation has one; old ones would otherwise survive.
    Free();
    template_.name = Dup(interp.Get().name.get());
    template_.description = Dup(interp.Get().description.get());
    if (interp.ShapeType() != 0)
        template_.shape_type = std::make_unique<CShapeType>(DB(), interp.GetShapeType());
    template_.active_line_settings = std::make_unique<CLineSettings>(DB(), interp.LineSettings());
}

CTemplate& CTemplate::SetVisibility(bool hidden, bool report) {
    template_.display = !hidden;
    template_.report = report;
    return *this;
}

bool CTemplate::SetAuto(bool autoSet) {
    const bool previous = template_.auto_set;
    template_.auto_set = autoSet;
    return previous;
}

CShapeType::EShapeType CTemplate::ShapeType() const {
    return template_.shape_type ? template_.shape_type->Type() : static_cast<CShapeType::EShapeType>(0);
}

// The pointer leads into the active style and dangles once that style is replaced or freed.
const SLineSettings* CTemplate::LineSettings() const {
    return template_.active_line_settings ? &template_.active_line_settings->Get() : nullptr;
}

// Strictly less, as a sort predicate must be: "Pipe" and "PIPE" come neither before nor after each
// other.
bool CTemplate::Compare(const CTemplate& a, const CTemplate& b) {
    return sq_stricmp(a.template_.name.get(), b.template_.name.get()) < 0;
}

// The values stay in memory, so a later Write inserts the template again under a new id.
int CTemplate::DeleteRow() {
    const int result = CRecord::Delete(DB(), "template", id_);
    id_ = 0;
    return result;
}

int CTemplate::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    int32_t value = 0;
    db.GetColumn(stmt, &value, "template_id");
    id_ = value;
    // Cleared before each column so that an id left from the previous one cannot be taken for this
    // one.
    value = 0;
    db.GetColumn(stmt, &value, "active_line_settings_id");
    if (value != 0)
        template_.active_line_settings = std::make_unique<CLineSettings>(db, value, FROM_TEMPLATES);
    value = 0;
    db.GetColumn(stmt, &value, "inactive_line_settings_id");
    if (value != 0)
        template_.inactive_line_settings = std::make_unique<CLineSettings>(db, value, FROM_TEMPLATES);
    value = 0;
    db.GetColumn(stmt, &value, "shape_type_id");
    if (value != 0) {
        // Dropped first, so that when the lookup throws for an unknown kind the template is not
        // left with its previous one.
        template_.shape_type.reset();
        template_.shape_type = std::make_unique<CShapeType>(db, value);
    }
    // The style and kind lookups stepped other statements; the template's row is still current.
    const char* text = nullptr;
    db.GetColumn(stmt, &text, "name");
    if (text) template_.name = Dup(text);
    text = nullptr;
    db.GetColumn(stmt, &text, "description");
    if (text) template_.description = Dup(text);
    // Both arrays are walked by one index, so their orders must match.
    bool* flags[] = {&template_.display, &template_.report, &template_.auto_set, &template_.user_edit};
    const char* columns[] = {"display", "report", "auto_set", "user_edit"};
    for (int i = 0; i < 4; ++i) {
        value = 0;
        db.GetColumn(stmt, &value, columns[i]);
        *flags[i] = value != 0;
    }
    return db.Status();
}

int CTemplate::Write() const {
    CDatabase& db = DB();
    SavePointGuard guard("write_template", db);
    CLineSettings* styles[] = {template_.active_line_settings.get(), template_.inactive_line_settings.get()};
    // Writing a new style gives it an id, so the ids are noted before anything is written.
    const int32_t styleIds[] = {styles[0] ? styles[0]->Id() : 0, styles[1] ? styles[1]->Id() : 0};
    const int32_t before = id_;
    try {
        StmtPtr stmt;
        if (id_ != 0) {
            stmt = db.Prepare(
                "UPDATE 'template' SET name = ?2, description = ?3, active_line_settings_id = ?4, "
                "inactive_line_settings_id = ?5, shape_type_id = ?6, display = ?7, report = ?8, auto_set = "
                "?9, user_edit = ?10 WHERE template_id = ?1;");
            db.Bind(stmt, 1, id_);
        } else {
            // The insert has no ?1, which lets bindings 2 to 10 below serve both statements.
            stmt = db.Prepare(
                "INSERT INTO 'template' (template_id, name, description, active_line_settings_id, "
                "inactive_line_settings_id, shape_type_id, display, report, auto_set, user_edit) VALUES "
                "(NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10);");
        }
        db.Bind(stmt, 2, template_.name.get());
        db.Bind(stmt, 3, template_.description.get());
        // Index 0 is the active style, bound to ?4, and index 1 the inactive one, bound to ?5.
        for (int i = 0; i < 2; ++i) {
            int32_t styleId = 0;
            if (styles[i]) {
                styles[i]->Write(FROM_TEMPLATES);
                styleId = styles[i]->Id();
            }
            db.Bind(stmt, 4 + i, styleId);
        }
        db.Bind(stmt, 6, template_.shape_type ? template_.shape_type->Id() : 0);
        db.Bind(stmt, 7, static_cast<int32_t>(template_.display));
        db.Bind(stmt, 8, static_cast<int32_t>(template_.report));
        db.Bind(stmt, 9, static_cast<int32_t>(template_.auto_set));
        db.Bind(stmt, 10, static_cast<int32_t>(template_.user_edit));
        const int status = StepWrite(stmt);
        // Reached only after every row is written; an earlier throw leaves the savepoint to be
        // rolled back.
        guard.Release();
        return status;
    } catch (...) {
        // The style rows written for this template are rolled back with it.
        id_ = before;
        // A new style might have gone from id 0 to 12; keeping 12 after the rollback would make
        // its next Write update a row that no longer exists.
        for (int i = 0; i < 2; ++i)
            if (styles[i]) styles[i]->Id(styleIds[i]);
        throw;
    }
}

}  // namespace Orlo::DB
