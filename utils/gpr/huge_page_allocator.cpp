/*
 * Serves zeroed blocks from calloc or from an anonymous mapping, chosen by byte count alone. The
 * release repeats the size test and the rounding instead of storing anything with the block. A
 * different count there could pick the wrong source or unmap the wrong length.
 */
#include "utils/gpr/huge_page_allocator.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace Orlo {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t Rounded(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* AllocateSampleMemory(std::size_t bytes) {
    if (bytes < kHugePageThreshold) {
        // A zero request asks for one byte, because calloc(0) may return null, which would read as
        // failure.
        void* p = std::calloc(bytes ? bytes : 1, 1);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // Rounding and the spare huge page together add less than two huge pages, so neither sum below
    // can wrap.
    if (bytes > std::size_t(-1) - 2 * kHugePage) throw std::bad_alloc();
    // Map one huge page more than needed and trim both ends, so the block starts on a 2 MiB boundary.
    const std::size_t size = Rounded(bytes);
    const std::size_t mapped = size + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // With size 4 MiB and start at 5 MiB, aligned is 6 MiB: 1 MiB is unmapped in front and 11 - 10
    // = 1 MiB behind.
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) ::munmap(raw, aligned - start);
    const std::size_t tail = (start + mapped) - (aligned + size);
    if (tail) ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    (void)::madvise(block, size, MADV_HUGEPAGE);  // advice only: without huge pages it still works
#endif
    return block;
}

void FreeSampleMemory(void* memory, std::size_t bytes) noexcept {
    if (!memory) return;
    if (bytes < kHugePageThreshold) {
        std::free(memory);
        return;
    }
    ::munmap(memory, Rounded(bytes));
}

}  // namespace Orlo
