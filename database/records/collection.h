#pragma once
// A collection of the project: a line set or a grid, its folder row, its local coordinate system and the
// caches of its lines and observations. Declared here so that the records that refer to it compile;
// its operations are filled in with the collection records.

#include <cstdint>
#include <memory>
#include <string>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// One row of `collection`.
class CDBCollection : public IteratableRecord, public IRFactory<CDBCollection, CDatabase> {
public:
    CDBCollection(CDatabase& db, int32_t id);
    CDBCollection(CDatabase& db, StmtPtr stmt);
    CDBCollection(const CDBCollection& other);
    ~CDBCollection() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;

    /// The collections of a project: "SELECT * FROM collection WHERE project_id = ?1;".
    static StmtPtr FindByParentId(CDatabase& db, int32_t projectId);

protected:
    int Read(StmtPtr stmt) override;
};

}  // namespace Orlo::DB
