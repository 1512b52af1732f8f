#pragma once
// A GPR line of a collection: its row of `gpr_line`, its files, status, fiducials, GPS corrections and
// position sets. Filled in with the line records.

#include <cstdint>
#include <memory>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// One row of `gpr_line` joined with its header's `file` row.
class CDBGprLine : public IteratableRecord,
                   public IRFactory<CDBGprLine, CDatabase>,
                   public std::enable_shared_from_this<CDBGprLine> {
public:
    CDBGprLine(CDatabase& db, StmtPtr stmt);
    CDBGprLine(CDatabase& db, int32_t id);
    ~CDBGprLine() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// The lines of a collection in natural order of their file paths (`DBAlphaNumSort`).
    static StmtPtr FindByParentId(CDatabase& db, int32_t collectionId);

protected:
    int Read(StmtPtr stmt) override;
};

}  // namespace Orlo::DB
