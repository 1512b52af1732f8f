#pragma once
// Interpretations and observations, declared so that the project database and the line records compile
// against them; each is filled in with its own records. Vertices, shapes and shape types have headers of
// their own, included here with the savepoint that every record write runs under.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/core/record.h"
#include "database/interp/savepoint_guard.h"
#include "database/interp/shape.h"
#include "database/interp/vertice.h"

namespace Orlo::DB {

/// One row of `interpretation` with its observations.
class CInterpretation : public IteratableRecord,
                        public IRFactory<CInterpretation, CInterpDatabase>,
                        public std::enable_shared_from_this<CInterpretation> {
public:
    CInterpretation(CInterpDatabase& db, int32_t id, bool notify);
    CInterpretation(CInterpDatabase& db, StmtPtr stmt, bool notify);
    ~CInterpretation() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// "SELECT * FROM interpretation WHERE 1;" stepped once; the parent id is not used.
    static StmtPtr FindByParentId(CInterpDatabase& db, int32_t parent);

protected:
    int Read(StmtPtr stmt) override;
};

/// One row of `observation` with its shape: one marked thing on one line.
class CObservation : public IteratableRecord, public IRFactory<CObservation, CDatabase> {
public:
    CObservation(CDatabase& db, StmtPtr stmt);
    ~CObservation() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// The observations of a line, by interpretation.
    static StmtPtr FindByParentId(CDatabase& db, int32_t lineId);

protected:
    int Read(StmtPtr stmt) override;
};

}  // namespace Orlo::DB
