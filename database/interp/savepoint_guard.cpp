/*
 * Keeps a write's savepoint on normal scope exit and leaves it to roll back when an exception
 * unwinds the scope.
 */
#include "database/interp/savepoint_guard.h"

#include <exception>

#include "utils/core/orlo_error.h"

namespace Orlo::DB {

SavePointGuard::SavePointGuard(const char* name, CDatabase& db)
    : name_(name ? name : ""), db_(&db), savepoint_(db, name), exceptions_(std::uncaught_exceptions()) {}

void SavePointGuard::Release() {
    if (released_) return;
    savepoint_.Release();
    released_ = true;
}

// Comparing counts lets a guard built during another exception's unwinding still release normally.
SavePointGuard::~SavePointGuard() {
    // Unwinding: the savepoint's own destructor rolls the write back.
    if (released_ || std::uncaught_exceptions() > exceptions_) return;
    try {
        Release();
    } catch (const CError& e) {
        db_->KeepDeferredError(e);
    }
}

}  // namespace Orlo::DB
