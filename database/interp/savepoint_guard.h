#pragma once
// The savepoint that every record write runs under, so that a write that fails half-way leaves the rows
// as they were before it started.

#include <string>

#include "database/core/database.h"

namespace Orlo::DB {

/// A savepoint named after the write, opened for the life of the object. `Release` keeps the work and
/// is called where a write ends, so that a failing release reaches the caller; leaving by an exception
/// rolls everything back. A guard left without either keeps the work and, should that fail, leaves the
/// failure on the connection (`TakeDeferredError`).
class SavePointGuard {
public:
    /// `name` must be a plain identifier.
    SavePointGuard(const char* name, CDatabase& db);
    SavePointGuard(const SavePointGuard&) = delete;
    SavePointGuard& operator=(const SavePointGuard&) = delete;
    ~SavePointGuard();

    const std::string& Name() const { return name_; }
    CDatabase& DB() const { return *db_; }
    /// Keeps what was written under the guard.
    void Release();

private:
    std::string name_;
    CDatabase* db_;
    CSavePoint savepoint_;
    int exceptions_;
    bool released_ = false;
};

}  // namespace Orlo::DB
