#pragma once
// The interpretation records: shape types, shapes and vertices, observations, interpretations, templates
// and the editing model of one line. Declared here so that the project database and the line records
// compile against them; each is filled in with its own records.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// Saves nothing of its own: marks a record write by name (kept so that writes read alike everywhere).
class SavePointGuard {
public:
    SavePointGuard(const char* name, CDatabase& db) : name_(name ? name : ""), db_(&db) {}
    const std::string& Name() const { return name_; }
    CDatabase& DB() const { return *db_; }

private:
    std::string name_;
    CDatabase* db_;
};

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

/// One row of `vertice`: a point of a shape.
class CVertice : public IteratableRecord, public IRFactory<CVertice, CDatabase> {
public:
    CVertice(CDatabase& db, StmtPtr stmt);
    ~CVertice() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// "SELECT * FROM vertice WHERE shape_id = ?1;"
    static StmtPtr FindByParentId(CDatabase& db, int32_t shapeId);

protected:
    int Read(StmtPtr stmt) override;
};

}  // namespace Orlo::DB
