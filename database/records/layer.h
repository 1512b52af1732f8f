#pragma once
// Map layers of the project (rows of `layer`); filled in with the layer records.

#include <cstdint>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// One row of `layer`: a drawing style of project content, in sequence order.
class CLayer : public IteratableRecord, public IRFactory<CLayer, CDatabase> {
public:
    CLayer(CDatabase& db, StmtPtr stmt);
    ~CLayer() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// "SELECT * FROM layer WHERE project_id = ?2 ORDER BY sequence_num;" (the parent is bound as ?2).
    static StmtPtr FindByParentId(CDatabase& db, int32_t projectId);

protected:
    int Read(StmtPtr stmt) override;
};

}  // namespace Orlo::DB
