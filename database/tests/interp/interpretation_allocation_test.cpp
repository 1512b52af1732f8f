// An interpretation's list of observations that cannot grow: the observation handed to it is destroyed,
// never lost, and the list stays as it was. The test program's operator new fails on demand for that.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "database/interp/interpretation.h"
#include "database/interp/observation.h"
#include "database/tests/interp_fixture.h"

namespace {

/// 0: allocations succeed; n > 0: the n-th allocation of this thread from now fails.
thread_local long failIn = 0;

}  // namespace

// The replacements serve the whole test program; until a test arms them, they only pass to malloc. Every
// form but the aligned ones is replaced, so that what one form allocates another never frees.
void* operator new(std::size_t size) {
    if (failIn > 0 && --failIn == 0) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

// Each form frees for itself, out of line: where the optimiser sees one form call another, or free() after
// the matching new, it takes the pair for mismatched.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace Orlo::DB::Testing {
namespace {

struct AllocationCase {
    const char* what;
    std::function<void(CInterpretation&, std::unique_ptr<CObservation>)> give;
};

TEST(InterpretationAllocation, AnObservationTheListCannotTakeIsDestroyedAndTheListKept) {
    const AllocationCase cases[] = {
        {"added",
         [](CInterpretation& i, std::unique_ptr<CObservation> o) { i.AddObservation(std::move(o), false); }},
        {"inserted",
         [](CInterpretation& i, std::unique_ptr<CObservation> o) {
             i.InsertObservationBefore(std::move(o), 0, false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InterpProject p;
        Owned interp(p.Interp("Pipes", "Point"));
        interp->AddObservation(std::make_unique<CObservation>(*p.db), false);
        // One observation, then two: both times the list is full and has to grow to take one more.
        for (int round = 0; round < 2; ++round) {
            const auto list = interp->Observations();
            const std::vector<CObservation*> before(list.begin(), list.end());
            // Every observation holds its interpretation: one that leaked would keep a count here.
            const long owners = interp.p.use_count();
            int failures = 0;
            for (long n = 1;; ++n) {
                auto o = std::make_unique<CObservation>(*p.db);
                failIn = n;
                bool failed = false;
                try {
                    c.give(*interp, std::move(o));
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
                failIn = 0;
                if (!failed) break;
                ++failures;
                SCOPED_TRACE(::testing::Message() << "allocation " << n << " failed");
                const auto after = interp->Observations();
                EXPECT_EQ(std::vector<CObservation*>(after.begin(), after.end()), before);
                EXPECT_EQ(interp.p.use_count(), owners);
            }
            // The shared owner and the list's growth at least.
            EXPECT_GE(failures, 2);
            EXPECT_EQ(interp->CountObservations(), static_cast<int>(before.size()) + 1);
            EXPECT_EQ(interp.p.use_count(), owners + 1);
        }
    }
}

}  // namespace
}  // namespace Orlo::DB::Testing
