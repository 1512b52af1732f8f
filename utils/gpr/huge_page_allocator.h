#pragma once
// Memory for the sample arrays of a line. Blocks of a few megabytes and up are mapped on 2 MiB boundaries
// and advised for huge pages before anything touches them: filling a line's samples is then a few hundred
// page faults instead of tens of thousands. Smaller blocks stay on the ordinary heap. Either way the memory
// comes zeroed from the system (fresh pages, or calloc), so elements are never written twice: the
// allocator's default construction leaves a float as the memory holds it.

#include <cstddef>
#include <new>
#include <utility>

namespace Orlo {

/// Blocks from this size up are mapped for huge pages.
inline constexpr std::size_t kHugePageThreshold = std::size_t(4) << 20;

/// Zeroed memory of at least `bytes` (huge-page mapped from the threshold up); std::bad_alloc when refused.
void* AllocateSampleMemory(std::size_t bytes);
/// Returns memory of AllocateSampleMemory with the same byte count.
void FreeSampleMemory(void* memory, std::size_t bytes) noexcept;

/// Allocator of sample arrays: zeroed memory, huge pages for large blocks, default construction that
/// writes nothing.
template <class T>
class CHugePageAllocator {
public:
    using value_type = T;

    CHugePageAllocator() noexcept = default;
    template <class U>
    CHugePageAllocator(const CHugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateSampleMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeSampleMemory(p, n * sizeof(T)); }

    /// Default construction leaves the (already zero) memory as it is.
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class A, class... Args>
    void construct(U* p, A&& a, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a), std::forward<Args>(args)...);
    }
    // Stateless, so every instance is equal (allocator_traits::is_always_equal); no operator== here, as
    // the array derives from its allocator and would compare through it.
};

}  // namespace Orlo
