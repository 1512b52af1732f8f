/*
 * Views of three axes over reference-counted heap blocks, with a cursor that moves by byte
 * strides. A record gets its block by allocation, sharing or duplication and gives it up on
 * release; the count is a plain integer, so threads that share a block need a lock of their own.
 * Cursor and position describe the same element and have to change together. The block keeps its
 * original layout in allocatedView, against which unforced views are checked. File transfers are
 * contiguous byte runs checked against the block, and the trace functions at the end are built
 * from allocation, reading and sharing.
 */
#include "utils/gpr/clvr_data.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "utils/files/saves/atomic_file.h"
#include "utils/gpr/line_pair.h"

namespace {

// A block's size and the strides are stored as int32_t, so a larger block could not be described.
constexpr int64_t kMaxBlockBytes = std::numeric_limits<int32_t>::max();

// Both ends are inclusive: -64..99 holds 164 indices. A reversed range is counted by its distance,
// so the result is at least 1.
int64_t AxisCount(const Clvr3DDataAxis& a) {
    int64_t d = int64_t(a.last) - int64_t(a.first);
    return (d < 0 ? -d : d) + 1;
}

// Size of a view in bytes, in 64 bits so that a hostile count cannot wrap.
int64_t ViewBytes(const ClvrDataView& v) {
    return AxisCount(v.axes[0]) * AxisCount(v.axes[1]) * AxisCount(v.axes[2]) * int64_t(v.elementSize);
}

bool Inside(const ClvrDataView& v, int32_t i0, int32_t i1, int32_t i2) {
    const int32_t idx[3] = {i0, i1, i2};
    for (int k = 0; k < 3; ++k)
        if (idx[k] < v.axes[k].first || idx[k] > v.axes[k].last) return false;
    return true;
}

// Offsets count from each axis's first index, because data addresses the first corner. With 2-byte
// elements, axis 0 from -64 and a trace stride of 328, index (0, 2, 0) lies 64*2 + 2*328 = 784
// bytes after data.
char* Address(const ClvrDataView& v, int32_t i0, int32_t i1, int32_t i2) {
    const int32_t idx[3] = {i0, i1, i2};
    intptr_t offset = 0;
    for (int k = 0; k < 3; ++k)
        offset += intptr_t(int64_t(idx[k]) - v.axes[k].first) * intptr_t(v.axes[k].stride);
    return static_cast<char*>(v.data) + offset;
}

// When perm starts as 0, 1, 2, it ends up telling which original axis now sits in each place.
void SwapAxis(Clvr3DDataAxis* axes, int32_t* perm, int a, int b) {
    Clvr3DDataAxis t = axes[a];
    axes[a] = axes[b];
    axes[b] = t;
    if (perm) {
        int32_t x = perm[a];
        perm[a] = perm[b];
        perm[b] = x;
    }
}

// Returns to the earlier position when the new view still holds it, else to the first corner.
void RestorePosition(ClvrDataPtr* p, const int32_t old[3]) {
    const ClvrDataView& v = p->view;
    if (Inside(v, old[0], old[1], old[2])) {
        p->cursor = Address(v, old[0], old[1], old[2]);
        for (int k = 0; k < 3; ++k) p->position[k] = old[k];
    } else {
        p->cursor = v.data;
        for (int k = 0; k < 3; ++k) p->position[k] = v.axes[k].first;
    }
}

// The block's memory holds [begin, begin + bytes) only when both ends lie inside it.
bool WithinBlock(const ClvrDataPtr* p, const void* begin, int64_t bytes) {
    if (!p->block || !p->block->memory || bytes < 0) return false;
    const char* mem = static_cast<const char*>(p->block->memory);
    const char* b = static_cast<const char*>(begin);
    // Compares with the room left after b instead of adding to the pointer: in a block of 1000
    // bytes, a start at 400 allows up to 600.
    return b >= mem && bytes <= int64_t(p->block->size) - (b - mem);
}

}  // namespace

void CdpClear(ClvrDataPtr* p) {
    if (p) std::memset(p, 0, sizeof(*p));
}

void CdpRelease(ClvrDataPtr* p) {
    if (!p) return;
    // A record with a forced view may have a cursor but no block; it owns no memory and is only
    // cleared.
    if (ClvrDataBlock* b = p->block) {
        if (--b->references <= 0) {
            std::free(b->memory);
            std::free(b);
        }
    }
    CdpClear(p);
}

int CdpAllocate(ClvrDataPtr* p, int32_t elementSize, int32_t first0, int32_t last0, int32_t first1,
                int32_t last1, int32_t first2, int32_t last2, int zeroFill) {
    if (!p) return 0;
    // The old contents go before the request is checked, so a refused request leaves the record
    // empty. These fields are read here, so a new record must be cleared first.
    if (p->block || p->cursor) CdpRelease(p);
    ClvrDataView v{};
    v.elementSize = elementSize;
    v.axes[0] = {0, first0, last0};
    v.axes[1] = {0, first1, last1};
    v.axes[2] = {0, first2, last2};
    const int64_t size = ViewBytes(v);
    if (elementSize <= 0 || size > kMaxBlockBytes) return 0;
    auto* block = static_cast<ClvrDataBlock*>(std::malloc(sizeof(ClvrDataBlock)));
    if (!block) return 0;
    // Large trace blocks are filled right after allocation; on 2 MiB boundaries they can be backed by
    // huge pages, which cuts the cost of faulting them in to a fraction. Still C-heap memory for free().
    constexpr size_t kHuge = size_t(2) << 20;
    // From 8 MiB up the allocation is rounded to whole 2 MiB units, 9 MiB becoming 10; block->size
    // keeps the unrounded size, which bounds later reads and writes.
    const bool large = size >= int64_t(8) << 20;
    void* memory = large ? std::aligned_alloc(kHuge, (size_t(size) + kHuge - 1) / kHuge * kHuge)
                         : std::malloc(size_t(size > 0 ? size : 1));
    if (!memory) {
        std::free(block);
        return 0;
    }
#ifdef MADV_HUGEPAGE
    // Only a hint: if the kernel declines, the memory works the same, so the result is dropped.
    if (large) (void)madvise(memory, (size_t(size) + kHuge - 1) / kHuge * kHuge, MADV_HUGEPAGE);
#endif
    if (zeroFill) std::memset(memory, 0, size_t(size));
    v.data = memory;
    // Elements are packed without gaps: 2-byte elements at -64..99 give a trace stride of 164*2 =
    // 328, and axis 2 steps over all traces at once.
    v.axes[0].stride = elementSize;
    v.axes[1].stride = int32_t(AxisCount(v.axes[0]) * elementSize);
    v.axes[2].stride = int32_t(AxisCount(v.axes[1]) * AxisCount(v.axes[0]) * elementSize);
    block->memory = memory;
    block->size = int32_t(size);
    block->references = 1;
    block->allocatedView = v;
    p->block = block;
    p->view = v;
    p->cursor = memory;
    for (int k = 0; k < 3; ++k) p->position[k] = v.axes[k].first;
    return 1;
}

int CdpAllocateCounts(ClvrDataPtr* p, int32_t elementSize, int32_t count0, int32_t count1, int32_t count2,
                      int zeroFill) {
    // A negative count must stop here: it would become a reversed range, which CdpAllocate
    // measures by its distance and accepts.
    if (!p || elementSize < 0 || count0 < 0 || count1 < 0 || count2 < 0) return 0;
    return CdpAllocate(p, elementSize, 0, count0 - 1, 0, count1 - 1, 0, count2 - 1, zeroFill);
}

int CdpShare(ClvrDataPtr* destination, const ClvrDataPtr* source) {
    if (!destination || !source) return 0;
    // Sharing a record with itself must not reach the release below; its count stays as it is.
    if (destination == source) return source->block ? 1 : 0;
    // Take the new reference first: the destination may be the source's only other holder.
    ClvrDataPtr copy = *source;
    if (copy.block) ++copy.block->references;
    CdpRelease(destination);
    if (!copy.block) return 0;
    *destination = copy;
    return 1;
}

int CdpDuplicate(ClvrDataPtr* destination, const ClvrDataPtr* source) {
    if (!destination || !source || !source->block) return 0;
    const ClvrDataView& a = source->block->allocatedView;
    ClvrDataPtr fresh;
    // CdpAllocate looks at the old fields, which are indeterminate in a new local record.
    CdpClear(&fresh);
    if (!CdpAllocate(&fresh, a.elementSize, a.axes[0].first, a.axes[0].last, a.axes[1].first, a.axes[1].last,
                     a.axes[2].first, a.axes[2].last, 0))
        return 0;
    // The whole block is copied, not just the view, so the new record can later be widened to the
    // full allocated range.
    std::memcpy(fresh.block->memory, source->block->memory, size_t(source->block->size));
    ClvrDataView view = source->view;
    const int32_t pos[3] = {source->position[0], source->position[1], source->position[2]};
    // The copied view still points into the source block. The unforced CdpSetView recomputes data
    // from the index ranges, so it ends up inside the new block.
    if (CdpSetView(&fresh, &view, 0)) CdpSetPos(&fresh, pos[0], pos[1], pos[2]);
    // Released last, so the destination may be the source, and a failed allocation leaves it
    // untouched.
    CdpRelease(destination);
    *destination = fresh;
    return 1;
}

int CdpSetPos(ClvrDataPtr* p, int32_t i0, int32_t i1, int32_t i2) {
    if (!p || !p->view.data || !Inside(p->view, i0, i1, i2)) return 0;
    p->cursor = Address(p->view, i0, i1, i2);
    p->position[0] = i0;
    p->position[1] = i1;
    p->position[2] = i2;
    return 1;
}

int CdpSetPosAt(ClvrDataPtr* p, int32_t where) {
    if (!p) return 0;
    const Clvr3DDataAxis* a = p->view.axes;
    switch (where) {
        case -1:
            return CdpSetPos(p, a[0].first, a[1].first, a[2].first);
        case 0:
            // Fails unless 0 lies within each axis. In a whole-trace view this is the first sample
            // of the first trace, just after the header words.
            return CdpSetPos(p, 0, 0, 0);
        case 1:
            return CdpSetPos(p, a[0].last, a[1].last, a[2].last);
        default:
            return 0;
    }
}

int CdpStep(ClvrDataPtr* p, int32_t axis, int32_t n) {
    if (!p || axis < 0 || axis > 2 || !p->view.data) return 0;
    const Clvr3DDataAxis& a = p->view.axes[axis];
    // Added in 64 bits, so a large n cannot wrap round into the valid range.
    int64_t next = int64_t(p->position[axis]) + n;
    if (next < a.first || next > a.last) return 0;
    p->cursor = static_cast<char*>(p->cursor) + intptr_t(n) * intptr_t(a.stride);
    p->position[axis] = int32_t(next);
    return 1;
}

void CdpSwapAxes(ClvrDataPtr* p, int32_t a, int32_t b) {
    if (!p || a < 0 || b < 0 || a > 2 || b > 2 || a == b) return;
    // Stride, range and index move together, so the cursor still addresses the same element and
    // needs no change.
    SwapAxis(p->view.axes, nullptr, a, b);
    int32_t t = p->position[a];
    p->position[a] = p->position[b];
    p->position[b] = t;
}

void CdpGetView(ClvrDataView* view, const ClvrDataPtr* p) {
    if (view && p) *view = p->view;
}

void CdpAlignAxes(ClvrDataView* view, const ClvrDataView* reference, int32_t* permutation) {
    if (!view || !reference) return;
    Clvr3DDataAxis* ax = view->axes;
    // Three compare-and-exchange steps sort the strides in ascending order; the branches below
    // then bring them into the reference's order.
    auto order = [&](int a, int b) {
        if (ax[a].stride > ax[b].stride) SwapAxis(ax, permutation, a, b);
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    const int32_t s0 = reference->axes[0].stride, s1 = reference->axes[1].stride,
                  s2 = reference->axes[2].stride;
    // An ascending reference needs no further exchange. For reference strides 328, 65600, 2, the
    // sorted 2, 328, 65600 becomes 65600, 328, 2 and then 328, 65600, 2.
    if (s0 < s1 && s1 < s2) {
    } else if (s0 < s2 && s2 <= s1) {
        SwapAxis(ax, permutation, 1, 2);
    } else if (s2 <= s0 && s0 < s1) {
        SwapAxis(ax, permutation, 0, 2);
        SwapAxis(ax, permutation, 0, 1);
    } else if (s2 < s1 && s1 <= s0) {
        SwapAxis(ax, permutation, 0, 2);
    } else if (s1 <= s2 && s2 < s0) {
        SwapAxis(ax, permutation, 1, 2);
        SwapAxis(ax, permutation, 0, 1);
    } else if (s1 <= s0 && s0 <= s2) {
        SwapAxis(ax, permutation, 0, 1);
    }
}

int CdpSetView(ClvrDataPtr* p, const ClvrDataView* view, int force) {
    if (!p || !view || view->elementSize == 0 || !view->data) return 0;
    for (const Clvr3DDataAxis& a : view->axes)
        if (a.last < a.first) return 0;
    const int32_t old[3] = {p->position[0], p->position[1], p->position[2]};
    if (force) {
        p->view = *view;
        RestorePosition(p, old);
        return 1;
    }
    if (!p->block || view->elementSize != p->block->allocatedView.elementSize) return 0;
    // The checks below work on the record itself, under the block's own view, so a refusal has to
    // put back view, cursor and position.
    const ClvrDataPtr saved = *p;
    p->view = p->block->allocatedView;
    // Only this copy is reordered for the check; the record receives the axis order the caller
    // asked for.
    ClvrDataView aligned = *view;
    CdpAlignAxes(&aligned, &p->block->allocatedView, nullptr);
    const Clvr3DDataAxis* ax = aligned.axes;
    // Ranges are boxes, so two opposite corners inside prove the rest. The first corner is tested
    // last because the cursor it leaves behind becomes the view's data.
    if (!CdpSetPos(p, ax[0].last, ax[1].last, ax[2].last) ||
        !CdpSetPos(p, ax[0].first, ax[1].first, ax[2].first)) {
        *p = saved;
        return 0;
    }
    void* firstCorner = p->cursor;
    p->view = *view;
    p->view.data = firstCorner;
    RestorePosition(p, old);
    return 1;
}

int16_t CdpIntersectAxes(Clvr3DDataAxis* out, const Clvr3DDataAxis* a, const Clvr3DDataAxis* b,
                         int32_t axisCount) {
    if (!out || !a || !b) return -1;
    int16_t status = 0;
    for (int32_t k = 0; k < axisCount; ++k) {
        // The ends are read before out is written, since out may be a or b.
        const int32_t af = a[k].first, al = a[k].last, bf = b[k].first, bl = b[k].last;
        const int32_t first = af > bf ? af : bf;
        const int32_t last = al < bl ? al : bl;
        out[k].first = first;
        out[k].last = last;
        if (first > last) status = -1;
        // An axis without common indices fixes the status at -1, though later ranges are still
        // written. Otherwise the bits add up: 0..99 with 50..149 gives 50..99 and status 3.
        if (status == -1) continue;
        if (first > af || last < al) status |= 1;
        if (first > bf || last < bl) status |= 2;
    }
    return status;
}

int CdpIntersect(ClvrDataPtr* a, ClvrDataPtr* b) {
    if (!a || !b) return -1;
    ClvrDataView va = a->view, vb = b->view;
    const int16_t status = CdpIntersectAxes(va.axes, a->view.axes, b->view.axes, 3);
    // Equal or disjoint ranges end here with both records unchanged.
    if (status <= 0) return status;
    if (!CdpSetView(a, &va, 0)) return -2;
    // Only the ranges are shared: b keeps its own strides, which differ whenever the two blocks
    // are laid out differently (another element size or another trace length).
    for (int k = 0; k < 3; ++k) {
        vb.axes[k].first = a->view.axes[k].first;
        vb.axes[k].last = a->view.axes[k].last;
    }
    if (!CdpSetView(b, &vb, 0)) return -2;
    return status;
}

int32_t CdpReadFile(ClvrDataPtr* p, const char* path, int32_t byteCount, int32_t* error) {
    if (error) *error = 0;
    if (!p || !path) return -byteCount;
    int64_t count = byteCount != 0 ? int64_t(byteCount) : ViewBytes(p->view);
    if (count > kMaxBlockBytes) count = kMaxBlockBytes;
    const int32_t want = int32_t(count);
    // Never read past the block, whatever the cursor and the count say.
    if (count < 0 || !WithinBlock(p, p->cursor, count)) return -want;
    Orlo::CByteSource source = Orlo::CByteSource::OpenFile(path);
    if (!source.IsOpen()) {
        if (error) *error = source.Error();
        return -want;
    }
    const int64_t got = source.Read(p->cursor, std::size_t(count));
    if (got < 0) return -want;
    if (got == count) {
        // The surplus is held at 0 or above, because a negative result would mean a shortfall.
        const int64_t extra = std::max<int64_t>(source.Size() - count, 0);
        return int32_t(extra > kMaxBlockBytes ? kMaxBlockBytes : extra);
    }
    // A file of 30000 bytes read for 32800 gives -2800.
    return int32_t(got - count);
}

int32_t CdpWriteFile(const ClvrDataPtr* p, const char* path, int32_t byteCount) {
    if (!p || !path) return -byteCount;
    int64_t count = byteCount != 0 ? int64_t(byteCount) : ViewBytes(p->view);
    if (count > kMaxBlockBytes) count = kMaxBlockBytes;
    const int32_t want = int32_t(count);
    // An empty record has nothing to write: never replace a file with nothing.
    if (!p->view.data || count <= 0) return want > 0 ? -want : -1;
    if (!WithinBlock(p, p->view.data, count)) return -want;
    Orlo::CAtomicFile file(path);
    if (!file.Open()) return -want;
    const bool wrote = file.Write(p->view.data, size_t(count));
    const int64_t written = int64_t(file.Written());
    // With 600 of 1000 bytes written the result is -400; a complete write whose Commit fails gives
    // -1000, since nothing was put in place.
    if (!wrote || !file.Commit()) return written > 0 && written < count ? int32_t(written - count) : -want;
    return 0;
}

int CdpLoadDT1(ClvrDataPtr* p, const char* path, int32_t traces, int32_t samples) {
    if (!p) return -9999;
    CdpRelease(p);
    if (traces <= 0 || samples < 0 || int64_t(traces) * (int64_t(samples) + 64) * 2 > kMaxBlockBytes)
        return -9999;
    // Starting axis 0 at -64 puts the cursor on the first header word, so one contiguous read
    // fills headers and samples in file order. 200 traces of 100 samples take 200*164*2 = 65600
    // bytes.
    if (!CdpAllocate(p, 2, -64, samples - 1, 0, traces - 1, 0, 0, 0)) return -9999;
    int32_t error = 0;
    const int32_t r = CdpReadFile(p, path, 0, &error);
    const int32_t size = p->block->size;
    if (r == 0) return 0;
    if (r > 0) return 2;
    // A shortfall smaller than the block means some bytes arrived, so the record is kept.
    // Otherwise it is released and the open error is folded into the code: errno 2 gives -302.
    if (r > -size) return 1;
    CdpRelease(p);
    return -300 - error;
}

int CdpSelectDT1(ClvrDataPtr* destination, char kind, const ClvrDataPtr* source) {
    if (!destination || !source || !source->block) return 0;
    const int64_t stride0 = source->view.axes[0].stride;
    // Bytes per trace, which requires a source view over whole traces, headers included. A trace
    // of 328 bytes gives a last sample of (328 - 128) / 2 - 1 = 99; 130 bytes is the header plus
    // one sample.
    const int64_t r = AxisCount(source->view.axes[0]) * (stride0 < 0 ? -stride0 : stride0);
    if (r < 130) return 0;
    const int32_t lastSample = int32_t((r - 128) / 2 - 1);
    ClvrDataPtr src = *source;  // the destination may be the source
    if (!CdpShare(destination, &src)) return 0;
    ClvrDataView& v = destination->view;
    switch (kind) {
        case 'A':
            v.axes[0] = {2, -64, lastSample};
            v.data = src.view.data;
            break;
        case 'H':
            v.axes[0] = {4, 0, 31};
            v.data = src.view.data;
            break;
        case 'T':
            v.axes[0] = {2, 0, lastSample};
            // Skips the 64 header words of 2 bytes, so index 0 is the first sample.
            v.data = static_cast<char*>(src.view.data) + 128;
            break;
        default:
            // The destination already holds a reference at this point and still has to be
            // released.
            return 0;
    }
    // The cursor and position came over from the source and may lie outside the new ranges.
    CdpSetPosAt(destination, -1);
    return 1;
}
