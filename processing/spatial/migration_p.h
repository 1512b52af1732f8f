#pragma once
// What the migration's tests reach beyond the process: the sizes it picks.

#include <cstddef>

namespace Orlo::Corvel4 {

/// The FFT sizes of a section: n along time, m along the traces, and the row of the first trace.
struct SMigrationGeometry {
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t firstRow = 0;
};

/// n is twice the smallest length of factors 2, 3 and 5 not below `samples` (times 2^timePad), m the
/// power of two above `traces` (times 2^tracePad); negative pads count as 0. std::bad_alloc for sizes
/// no memory holds.
SMigrationGeometry MigrationGeometry(unsigned traces, unsigned samples, int timePad, int tracePad);

}  // namespace Orlo::Corvel4
