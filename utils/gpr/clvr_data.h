#pragma once
// The trace data container: a reference-counted block of fixed-size elements on three axes, and
// `ClvrDataPtr`, a view with a cursor onto such a block. Written in C style on purpose: the processing
// chain and both viewers copy these records with plain assignment and read their fields directly, so
// the record layout is part of the contract. Memory lives on the C heap; nothing here throws.
//
// Axis 0 runs fastest. For trace data axis 0 runs along the samples of one trace (the 64 header words
// sit at indices -64..-1), axis 1 over the traces, axis 2 has the single index 0.

#include <cstdint>

/// One axis of a view: byte distance between neighbours (may be negative) and the inclusive index range.
struct Clvr3DDataAxis {
    int32_t stride;
    int32_t first;
    int32_t last;
};

/// Where the elements of a view lie: `data` addresses the element at (first0, first1, first2).
struct ClvrDataView {
    void* data;
    int32_t elementSize;
    Clvr3DDataAxis axes[3];
};

/// The shared allocation behind every view onto it.
struct ClvrDataBlock {
    void* memory;
    int32_t size;
    int32_t references;
    ClvrDataView allocatedView;
};

/// A view with a cursor onto a block. All zero = empty. Copying with `=` does not count a reference:
/// share with `CdpShare`, and release every record that holds a block with `CdpRelease`.
struct ClvrDataPtr {
    void* cursor;
    int32_t position[3];
    ClvrDataBlock* block;
    ClvrDataView view;
};

/// Sets every field to zero without releasing.
void CdpClear(ClvrDataPtr* p);
/// Drops the record's reference (freeing the block with the last one), then clears the record.
void CdpRelease(ClvrDataPtr* p);
/// New block with the given element size and index ranges; 1, or 0 when the memory is refused (also for
/// blocks beyond 2,147,483,647 bytes).
int CdpAllocate(ClvrDataPtr* p, int32_t elementSize, int32_t first0, int32_t last0, int32_t first1,
                int32_t last1, int32_t first2, int32_t last2, int zeroFill);
/// `CdpAllocate` with the ranges 0..count-1; 0 for a null record or a negative size or count.
int CdpAllocateCounts(ClvrDataPtr* p, int32_t elementSize, int32_t count0, int32_t count1, int32_t count2,
                      int zeroFill);
/// Releases the destination and makes it a second reference to the source's block. 1, or 0 (destination
/// left empty) when the source holds no block.
int CdpShare(ClvrDataPtr* destination, const ClvrDataPtr* source);
/// Deep copy of the source's block into a new block, with the source's view and position; 1 or 0.
int CdpDuplicate(ClvrDataPtr* destination, const ClvrDataPtr* source);
/// Moves the cursor when every index lies within its axis; 1, else 0 and nothing changes.
int CdpSetPos(ClvrDataPtr* p, int32_t i0, int32_t i1, int32_t i2);
/// where -1: first corner, 0: origin (0, 0, 0), 1: last corner; anything else 0.
int CdpSetPosAt(ClvrDataPtr* p, int32_t where);
/// Moves n elements along one axis by adding the stride; 1, or 0 when that leaves the axis.
int CdpStep(ClvrDataPtr* p, int32_t axis, int32_t n);
/// Exchanges two axes (stride, range and position index); nothing for equal or out-of-range axes.
void CdpSwapAxes(ClvrDataPtr* p, int32_t a, int32_t b);
void CdpGetView(ClvrDataView* view, const ClvrDataPtr* p);
/// Replaces the view. Not forced, the view must lie inside the block (its strides being the block's in
/// any axis order); forced, it is trusted as given. 1, or 0 and the record unchanged.
int CdpSetView(ClvrDataPtr* p, const ClvrDataView* view, int force);
/// Reorders the view's axes to the stride order of the reference; the permutation (may be null) records
/// every exchange.
void CdpAlignAxes(ClvrDataView* view, const ClvrDataView* reference, int32_t* permutation);
/// Common index ranges per axis (strides of `out` untouched). -1 some axis has none, 0 equal, bit 0 a was
/// narrowed, bit 1 b was narrowed. `out` may be `a` or `b`.
int16_t CdpIntersectAxes(Clvr3DDataAxis* out, const Clvr3DDataAxis* a, const Clvr3DDataAxis* b,
                         int32_t axisCount);
/// Narrows both views to their common ranges; as `CdpIntersectAxes`, or -2 when a view is refused.
int CdpIntersect(ClvrDataPtr* a, ClvrDataPtr* b);
/// Reads byteCount bytes (0: the view's size) from the start of the file to the cursor. Returns the
/// extra length of the file (0 for an exact fit), the negative shortfall, or -byteCount when the file
/// cannot be opened or read. `error` receives the open error (errno), 0 when it opened.
int32_t CdpReadFile(ClvrDataPtr* p, const char* path, int32_t byteCount, int32_t* error);
/// Writes byteCount bytes (0: the view's size) from the view's data to the file, through a temporary file
/// renamed over the old one, so a failed write leaves the old file. 0 when complete, else negative.
int32_t CdpWriteFile(const ClvrDataPtr* p, const char* path, int32_t byteCount);
/// Loads a whole trace file: 0 exact fit, 2 file longer, 1 file shorter (bytes read kept), -9999 no
/// memory (or a size beyond the block limit), -300 - errno when nothing could be read.
int CdpLoadDT1(ClvrDataPtr* p, const char* path, int32_t traces, int32_t samples);
/// Shares the source's trace block with a view of whole traces ('A'), headers as 32 words ('H') or
/// samples ('T'); 1, or 0 for records too short to hold a sample or another kind.
int CdpSelectDT1(ClvrDataPtr* destination, char kind, const ClvrDataPtr* source);
