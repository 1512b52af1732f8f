#pragma once
// Signal velocities (metres per nanosecond) offered for turning two-way time into depth: rows of
// `velocity`. The system reads them and never writes them.

#include <boost/shared_array.hpp>
#include <cstdint>

#include "database/core/db_fwd.h"
#include "database/core/record.h"

namespace Orlo::DB {

/// The values of one velocity row; the texts are null when unset.
struct SVelocity {
    double mpns = 0;
    boost::shared_array<char> description;
    boost::shared_array<char> module;
};

/// One row of `velocity`. The row id is `velocity_id`.
class CVelocity : public CRecord {
public:
    /// Reads row `id` when it is not 0 and exists; otherwise an empty record, without error.
    CVelocity(CDatabase& db, int32_t id);
    /// Row id 0; `mpns` and fresh copies of both texts.
    CVelocity(const CVelocity& other);
    /// `mpns` and fresh copies of both texts; the row id stays.
    CVelocity& operator=(const CVelocity& other);
    ~CVelocity() override;

    /// A fresh copy of the text; null gives null.
    CVelocity& SetModule(const char* module);
    CVelocity& SetDescription(const char* description);
    CVelocity& SetMPNS(double mpns);
    const SVelocity& Get() const { return velocity_; }

    /// The database's cache reads its velocities' rows through this.
    CVelocity(CKey<CInterpDatabase>, CDatabase& db, StmtPtr stmt) : CVelocity(db, stmt) {}

protected:
    friend class CInterpDatabase;
    /// Reads the statement's current row when the database reports one.
    CVelocity(CDatabase& db, StmtPtr stmt);
    /// A NULL or missing column leaves its value as it was.
    int Read(StmtPtr stmt) override;

private:
    /// Writes nothing and returns 1: velocities come only from the database scripts.
    int Write() const override;

    SVelocity velocity_;
};

}  // namespace Orlo::DB
