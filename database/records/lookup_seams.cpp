#include "database/records/lookup_seams.h"

namespace Orlo::DB {

namespace {

// Test state, never the library's: only the installing thread sees it.
thread_local CScopedNameLookupCount* t_name_lookups = nullptr;

}  // namespace

CScopedNameLookupCount::CScopedNameLookupCount() : outer_(t_name_lookups) {
    t_name_lookups = this;
}

CScopedNameLookupCount::~CScopedNameLookupCount() {
    t_name_lookups = outer_;
}

void NoteNameLookup() {
    if (CScopedNameLookupCount* counter = t_name_lookups) ++counter->count_;
}

}  // namespace Orlo::DB
