#pragma once
// Position sets of a line and their positions (rows of `position_set` and `line_position`), with the GPS,
// UTM, topography and waypoint rows built on them. Filled in with the position records.

#include <cstdint>
#include <memory>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// One row of `position_set`: a named set of positions of a line.
class CPositionSet : public IteratableRecord,
                     public IRFactory<CPositionSet, CDatabase>,
                     public std::enable_shared_from_this<CPositionSet> {
public:
    CPositionSet(CDatabase& db, StmtPtr stmt);
    ~CPositionSet() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// "SELECT * FROM position_set WHERE gpr_line_id = ?1;"
    static StmtPtr FindByParentId(CDatabase& db, int32_t lineId);

protected:
    int Read(StmtPtr stmt) override;
};

/// One row of `line_position`; T is double for positions, float for waypoints.
template <typename T>
class CLinePosition : public IteratableRecord, public IRFactory<CLinePosition<T>, CDatabase> {
public:
    CLinePosition(CDatabase& db, StmtPtr stmt);
    ~CLinePosition() override;

    int Write() const override;
    bool operator==(const IteratableRecord& other) const override;
    /// "SELECT * FROM line_position WHERE position_set_id = ?1 ORDER BY trace;"; set 0 gives no statement.
    static StmtPtr FindByParentId(CDatabase& db, int32_t setId);

protected:
    int Read(StmtPtr stmt) override;
};

class CDBGps : public CLinePosition<double> {
public:
    using CLinePosition<double>::CLinePosition;
};
class CDBUtm : public CLinePosition<double> {
public:
    using CLinePosition<double>::CLinePosition;
};
class CDBTopo : public CLinePosition<double> {
public:
    using CLinePosition<double>::CLinePosition;
};
class CDBWpt : public CLinePosition<float> {
public:
    using CLinePosition<float>::CLinePosition;
};

}  // namespace Orlo::DB
