// The collection's attachment look-ups: the file rows it owns itself.

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "utils/core/orlo_error.h"

namespace Orlo::DB {

namespace {

// The attachment queries are called on the project database, so the handle is narrowed at run
// time; `source` puts the calling method's name in the error.
CInterpDatabase& ProjectOf(CDatabase& db, const char* source) {
    auto* project = dynamic_cast<CInterpDatabase*>(&db);
    if (!project) throw CError(-1600, "The collection's database is not a project database", 5, source);
    return *project;
}

}  // namespace

bool CDBCollection::HasAttachment() const {
    // Owner kind and row id go together, because rows of different tables can share an id.
    return ProjectOf(DB(), "Orlo::DB::CDBCollection::HasAttachment")
        .HasAttachment(FILE_OWNER_COLLECTION, id_);
}

StmtPtr CDBCollection::AttachmentQuery() {
    return ProjectOf(DB(), "Orlo::DB::CDBCollection::AttachmentQuery")
        .AllAttachmentQuery(FILE_OWNER_COLLECTION, id_);
}

}  // namespace Orlo::DB
