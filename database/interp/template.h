#pragma once
// Interpretation templates: named patterns for new interpretations (kind, active and inactive drawing
// styles, flags), rows of `template` whose styles live in the defaults database.

#include <cstdint>
#include <memory>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "database/interp/shapes/shape_type.h"
#include "database/records/lines/line_settings.h"

namespace Orlo::DB {

/// The values of one template; any pointer may be null.
struct STemplate {
    std::unique_ptr<CLineSettings> active_line_settings;
    std::unique_ptr<CLineSettings> inactive_line_settings;
    std::unique_ptr<CShapeType> shape_type;
    std::unique_ptr<char[]> name;
    std::unique_ptr<char[]> description;
    bool display = false;
    bool report = false;
    bool auto_set = false;
    bool user_edit = false;
};

/// One row of `template`. The row id is `template_id`. Its styles are read from and written to the
/// templates' style table of the defaults database, never the project's own.
class CTemplate : public CRecord {
public:
    /// Reads row `id` when it is not 0 and exists; otherwise a clear record, without error. A row whose
    /// kind names no shape type throws `CError` 101.
    CTemplate(CDatabase& db, int32_t id);
    /// A clear record holding the interpretation's name, description, kind and active style, as a new
    /// row (id 0).
    explicit CTemplate(const CInterpretation& interp);
    /// A clear record, then copies of the other's texts, kind and styles (flags and row id not copied).
    CTemplate(const CTemplate& other);
    /// Row id 0, then as the copy constructor.
    CTemplate& operator=(const CTemplate& other);
    ~CTemplate() override;

    /// The name becomes a copy of `name` (null gives null); the description is replaced only when
    /// `description` is not null.
    CTemplate& SetName(const char* name, const char* description);
    /// The kind of that title (an empty kind when no row has it).
    CTemplate& SetShape(const char* shapeTitle);
    CTemplate& SetTemplate(const char* name, const char* shapeTitle, const char* description);
    /// `hidden` clears `display`; `report` sets `report`.
    CTemplate& SetVisibility(bool hidden, bool report);
    void UserEdit(bool userEdit) { template_.user_edit = userEdit; }
    bool UserEdit() const { return template_.user_edit; }
    /// The kind's value; 0 without a kind.
    CShapeType::EShapeType ShapeType() const;
    /// The active style, or null without one.
    const SLineSettings* LineSettings() const;
    const STemplate& Get() const { return template_; }

    /// Writes the styles first (each gets a row of its own in the defaults when new), then the template
    /// row, under one savepoint: a write that fails leaves the rows and the ids as they were.
    int Write() const override;

    /// The database's cache reads its templates' rows through this.
    CTemplate(CKey<CInterpDatabase>, CDatabase& db, StmtPtr stmt) : CTemplate(db, stmt) {}

protected:
    friend class CInterpDatabase;
    friend class CInterpretation;
    /// The interpretation list adds, orders, updates and deletes the project's templates.
    friend class CInterpList;
    /// Reads the statement's current row when the database reports one.
    CTemplate(CDatabase& db, StmtPtr stmt);
    int Read(StmtPtr stmt) override;
    /// Both styles become new, unsaved copies of `style`.
    void SetTemplate(const SLineSettings& style);
    /// Name, description, kind and active style become copies of the interpretation's; no inactive
    /// style; the flags stay.
    void SetTemplate(const CInterpretation& interp);
    /// Sets `auto_set` and returns its previous value.
    bool SetAuto(bool autoSet);
    bool IsAuto() const { return template_.auto_set; }
    /// True when a's name sorts before b's, ignoring case.
    static bool Compare(const CTemplate& a, const CTemplate& b);
    /// Deletes the template row (its styles stay); the row id becomes 0.
    int DeleteRow();

private:
    void Copy(const CTemplate& other);
    void Free();

    STemplate template_;
};

}  // namespace Orlo::DB
