/*
 * Loads and stores the settings of one project. The constructor binds the project id and lets Read
 * step the statement and fill the fields; Write sends the same columns back, as an update for a
 * record with an id and as an insert otherwise. The two must agree on how a text, a unit or the
 * UTM zone is represented in its column.
 */
#include "database/records/project_settings.h"

#include "utils/core/orlo_error.h"

namespace Orlo::DB {

CDBProject::CDBProject(CDatabase& db, int32_t projectId) : CRecord(db) {
    int status = DB_ERROR;
    if (projectId != 0) {
        auto stmt = db.Prepare("SELECT * FROM settings WHERE project_id = ?1;");
        db.Bind(stmt, 1, projectId);
        status = Read(stmt);
    }
    // DB_DONE means the query ran but found no row, which is accepted and leaves id_ unset, so a
    // later Write inserts.
    if (projectId == 0 || (status != DB_ROW && status != DB_DONE))
        throw CError(-1600, "Could not load project settings, status:  " + std::to_string(db.Status()), 5,
                     "project_settings");
}

int CDBProject::Read(StmtPtr stmt) {
    CDatabase& db = DB();
    if (db.Step(stmt) != DB_ROW) return db.Status();
    int32_t value = 0;
    const char* text = nullptr;
    db.GetColumn(stmt, &value, "project_id");
    id_ = value;
    db.GetColumn(stmt, &text, "colour_map_name");
    ColourMapName(text);
    db.GetColumn(stmt, &luc_, "luc");
    db.GetColumn(stmt, &value, "display_units");
    displayUnits_ = Enum<UNIT_TYPE>(value);
    db.GetColumn(stmt, &text, "unit_string");
    UnitString(text);
    int32_t letter = ' ', number = -1;
    db.GetColumn(stmt, &letter, "utm_zone_char");
    db.GetColumn(stmt, &number, "utm_zone_num");
    // Any number below 1 becomes -1, the value for no zone. The mask undoes the sign Write gives
    // the letter: a stored -1 & 0xFF is 255 again.
    UTMZone(number < 1 ? -1 : number, static_cast<char>(letter & 0xFF));
    db.GetColumn(stmt, &text, "name");
    Name(text);
    return db.Status();
}

int CDBProject::Write() const {
    CDatabase& db = DB();
    StmtPtr stmt;
    if (id_ != 0) {
        stmt = db.Prepare(
            "UPDATE settings SET colour_map_name = ?2, luc = ?3, display_units = ?4, unit_string = ?5, "
            "utm_zone_char = ?6, utm_zone_num = ?7, name = ?8  WHERE project_id = ?1;");
        db.Bind(stmt, 1, id_);
    } else {
        // Parameter numbers start at ?2 here too, so the binds below serve both statements; the
        // NULL id lets SQLite assign one.
        stmt = db.Prepare(
            "INSERT INTO settings (project_id, colour_map_name, luc, display_units, unit_string, "
            "utm_zone_char, "
            "utm_zone_num, name) VALUES (NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8);");
    }
    db.Bind(stmt, 2, ColourMapName());
    db.Bind(stmt, 3, luc_);
    db.Bind(stmt, 4, displayUnits_.Value());
    db.Bind(stmt, 5, UnitString());
    db.Bind(stmt, 6, static_cast<int32_t>(utmZone_ ? static_cast<signed char>(utmZone_->second) : ' '));
    db.Bind(stmt, 7, utmZone_ ? utmZone_->first : -1);
    db.Bind(stmt, 8, Name());
    const int status = StepWrite(stmt);
    return status;
}

}  // namespace Orlo::DB
