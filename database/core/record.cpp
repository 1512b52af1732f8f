/*
 * Keeps a record's row id in step with the database: an insert and LastId take it from the
 * connection, and Delete turns it into a statement.
 */
#include "database/core/record.h"

#include <string>

namespace Orlo::DB {

int32_t CRecord::LastId() {
    if (id_ == 0) id_ = db_->LastRowId();
    return id_;
}

int CRecord::StepWrite(const StmtPtr& stmt) const {
    const bool inserting = id_ == 0;
    db_->Step(stmt);
    const int status = db_->Status();
    if (inserting) id_ = db_->LastRowId();
    return status;
}

int CRecord::Delete(CDatabase& db, const char* table, int32_t id) {
    if (id == 0) return 0;
    // Table names come from the row classes themselves; anything else is refused, never pasted.
    if (!table || !IsPlainIdentifier(table))
        throw CError(-1, std::string("Not a table of the schema: ") + (table ? table : ""), 5,
                     "Orlo::DB::CRecord::Delete");
    // The key column is the table name plus _id: for table line and id 7 the condition is line_id
    // = 7.
    const std::string sql = "DELETE FROM " + QuoteIdentifier(table) + " WHERE " +
                            QuoteIdentifier(std::string(table) + "_id") + " = " + std::to_string(id);
    return db.Exec(sql);
}

}  // namespace Orlo::DB
