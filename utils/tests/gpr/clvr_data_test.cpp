/*
 * Checks the C-style calls that allocate, position, share, narrow, load and save a three-axis
 * sample record. A record pairs a reference-counted block with a view, which gives each axis a
 * stride in bytes and an inclusive first..last range, and with a cursor that follows the current
 * position. Most tests allocate a small record, make one call and compare strides, ranges and
 * addresses with hand-computed byte offsets. Refused calls are checked for their return value, and
 * several also for what they leave in the record.
 */
#include "utils/gpr/clvr_data.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "testing/scratch_dir.h"

namespace {

// A record that releases itself, so a failing assertion leaks nothing.
struct Cdp {
    ClvrDataPtr p;
    // Cleared before anything else uses it, so the release in the destructor gets a defined record
    // even when the test allocated nothing.
    Cdp() { CdpClear(&p); }
    ~Cdp() { CdpRelease(&p); }
    ClvrDataPtr* operator->() { return &p; }
    ClvrDataPtr* get() { return &p; }
};

TEST(ClvrData, AllocateGivesStridesSizeAndCursorAtOrigin) {
    Cdp c;
    // With 2-byte elements and counts 3, 2 and 1, each further stride is the previous stride times
    // the previous count: 2, 2 * 3 = 6, 6 * 2 = 12. The last one equals the block size because the
    // third axis has one entry.
    ASSERT_EQ(CdpAllocateCounts(c.get(), 2, 3, 2, 1, 1), 1);
    EXPECT_EQ(c->view.axes[0].stride, 2);
    EXPECT_EQ(c->view.axes[1].stride, 6);
    EXPECT_EQ(c->view.axes[2].stride, 12);
    EXPECT_EQ(c->block->size, 12);
    EXPECT_EQ(c->block->references, 1);
    EXPECT_EQ(c->cursor, c->block->memory);
    EXPECT_EQ(c->position[0], 0);
    EXPECT_EQ(CdpAllocateCounts(c.get(), 2, -1, 2, 1, 0), 0);
    EXPECT_EQ(CdpAllocateCounts(nullptr, 2, 1, 1, 1, 0), 0);
}

TEST(ClvrData, AllocationBeyondTheBlockLimitIsRefused) {
    Cdp c;
    // The range -64..1023 is 1088 elements, or 2176 bytes per trace. Times 2,000,000,001 traces
    // that is over 4 * 10^12 bytes, a product that does not fit in 32 bits.
    EXPECT_EQ(CdpAllocate(c.get(), 2, -64, 1023, 0, 2000000000, 0, 0, 0), 0);
    EXPECT_EQ(c->block, nullptr);
}

TEST(ClvrData, PositioningAndSteppingStayInsideTheAxes) {
    Cdp c;
    // Axis 0 runs from -4 to 9, which is 14 elements of 2 bytes, so one step along axis 1 is 28
    // bytes.
    ASSERT_EQ(CdpAllocate(c.get(), 2, -4, 9, 0, 4, 0, 0, 1), 1);
    ASSERT_EQ(CdpSetPos(c.get(), 3, 2, 0), 1);
    char* base = static_cast<char*>(c->view.data);
    // view.data is the address of the first corner (-4, 0, 0), not of index 0, so the axis start
    // is subtracted: (3 + 4) * 2 + 2 * 28 = 70 bytes.
    EXPECT_EQ(c->cursor, base + (3 + 4) * 2 + 2 * 14 * 2);
    void* before = c->cursor;
    // Each target leaves exactly one axis by one: 10 > 9, -5 < -4, 5 > 4, 1 > 0. The first entry
    // fixes the element type of the list and the others convert to it.
    for (auto [i0, i1, i2] : {std::tuple{10, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, 0, 1}}) {
        EXPECT_EQ(CdpSetPos(c.get(), i0, i1, i2), 0);
        EXPECT_EQ(c->cursor, before);
        EXPECT_EQ(c->position[0], 3);
    }
    // Steps are relative: axis 1 goes from 2 to 4, its last index, so the further step of 1 below
    // is refused and the position stays at 4.
    EXPECT_EQ(CdpStep(c.get(), 1, 2), 1);
    EXPECT_EQ(c->position[1], 4);
    EXPECT_EQ(c->cursor, base + 7 * 2 + 4 * 28);
    EXPECT_EQ(CdpStep(c.get(), 1, 1), 0);
    EXPECT_EQ(c->position[1], 4);
    // The argument picks an end of the range: 1 gives the last index, -1 the first, and 2 is
    // refused.
    EXPECT_EQ(CdpSetPosAt(c.get(), 1), 1);
    EXPECT_EQ(c->position[0], 9);
    EXPECT_EQ(CdpSetPosAt(c.get(), -1), 1);
    EXPECT_EQ(c->position[0], -4);
    EXPECT_EQ(CdpSetPosAt(c.get(), 2), 0);
}

TEST(ClvrData, SharedBlockLivesUntilTheLastReleaseAndDuplicateCopies) {
    Cdp a, b, d;
    ASSERT_EQ(CdpAllocateCounts(a.get(), 2, 4, 4, 1, 1), 1);
    // A marker at byte 10, in the second row, to recognise the contents after the first owner has
    // gone.
    static_cast<int16_t*>(a->block->memory)[5] = 1234;
    ASSERT_EQ(CdpShare(b.get(), a.get()), 1);
    EXPECT_EQ(a->block->references, 2);
    ASSERT_EQ(CdpDuplicate(d.get(), a.get()), 1);
    EXPECT_NE(d->block, a->block);
    // From here b alone holds the shared block. Its marker must still be readable, and d must not
    // depend on it because it has a block of its own.
    CdpRelease(a.get());
    EXPECT_EQ(b->block->references, 1);
    EXPECT_EQ(static_cast<int16_t*>(b->block->memory)[5], 1234);
    EXPECT_EQ(static_cast<int16_t*>(d->block->memory)[5], 1234);
    Cdp empty;
    // A failed share does not leave the destination as it was: d lets go of the duplicate it held
    // and ends without a block.
    EXPECT_EQ(CdpShare(d.get(), empty.get()), 0);
    EXPECT_EQ(d->block, nullptr);
}

TEST(ClvrData, IntersectAxesTable) {
    // The status adds 1 when a is narrowed and 2 when b is: 0..9 with 5..20 gives 5..9, which cuts
    // both, so 3. An empty intersection gives -1 and leaves first greater than last, as in 5..4.
    struct Case {
        int af, al, bf, bl, first, last, status;
    } cases[] = {{0, 9, 5, 20, 5, 9, 3},
                 {0, 9, 2, 5, 2, 5, 1},
                 {2, 5, 0, 9, 2, 5, 2},
                 {0, 4, 5, 9, 5, 4, -1},
                 {0, 9, 0, 9, 0, 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.af << ".." << c.al << " x " << c.bf << ".." << c.bl);
        // The stride 7 in out belongs to neither input, which shows that the call writes the
        // bounds and not the stride.
        Clvr3DDataAxis a{2, c.af, c.al}, b{2, c.bf, c.bl}, out{7, 0, 0};
        EXPECT_EQ(CdpIntersectAxes(&out, &a, &b, 1), c.status);
        EXPECT_EQ(out.first, c.first);
        EXPECT_EQ(out.last, c.last);
        EXPECT_EQ(out.stride, 7);
    }
}

TEST(ClvrData, IntersectNarrowsBothViewsAndKeepsEachOnesLayout) {
    Cdp a, b;
    ASSERT_EQ(CdpAllocate(a.get(), 2, 0, 9, 0, 4, 0, 0, 0), 1);
    ASSERT_EQ(CdpAllocate(b.get(), 4, 2, 20, 1, 3, 0, 0, 0), 1);
    // Copied beforehand because the call rewrites both views in place.
    const Clvr3DDataAxis strideA[3] = {a->view.axes[0], a->view.axes[1], a->view.axes[2]};
    const Clvr3DDataAxis strideB[3] = {b->view.axes[0], b->view.axes[1], b->view.axes[2]};
    // 0..9 meets 2..20 in 2..9, and 0..4 meets 1..3 in 1..3. Both records lose something, hence 3.
    EXPECT_EQ(CdpIntersect(a.get(), b.get()), 3);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a->view.axes[k].first, b->view.axes[k].first);
        EXPECT_EQ(a->view.axes[k].last, b->view.axes[k].last);
        EXPECT_EQ(a->view.axes[k].stride, strideA[k].stride);
        EXPECT_EQ(b->view.axes[k].stride, strideB[k].stride);
    }
    EXPECT_EQ(a->view.axes[0].first, 2);
    EXPECT_EQ(a->view.axes[0].last, 9);
    EXPECT_EQ(a->view.axes[1].first, 1);
    EXPECT_EQ(a->view.axes[1].last, 3);
    // The narrowed b starts at its own sample 2 of trace 1.
    EXPECT_EQ(b->view.data, b->block->memory);
    // Two samples of 2 bytes and one trace of 10 * 2 bytes move the start by 24 bytes, while the
    // block itself stays put.
    EXPECT_EQ(a->view.data, static_cast<char*>(a->block->memory) + 2 * 2 + 1 * 20);
}

TEST(ClvrData, SetViewInsideTheBlockOnlyUnlessForced) {
    Cdp c;
    ASSERT_EQ(CdpAllocate(c.get(), 2, 0, 9, 0, 4, 0, 0, 0), 1);
    // A copy of the whole record, compared byte by byte below, so a refused view may not alter a
    // single field, the cursor and position included.
    const ClvrDataPtr before = c.p;
    ClvrDataView v = c->view;
    v.axes[1] = {v.axes[1].stride, 1, 5};  // one trace beyond the block
    EXPECT_EQ(CdpSetView(c.get(), &v, 0), 0);
    EXPECT_EQ(std::memcmp(&before, &c.p, sizeof before), 0);
    v = c->view;
    v.elementSize = 4;
    EXPECT_EQ(CdpSetView(c.get(), &v, 0), 0);
    EXPECT_EQ(std::memcmp(&before, &c.p, sizeof before), 0);

    // A narrowed view given with its axes in another order is aligned to the block's.
    v = c->view;
    v.axes[1] = {v.axes[1].stride, 2, 3};
    std::swap(v.axes[0], v.axes[1]);
    ASSERT_EQ(CdpSetView(c.get(), &v, 0), 1);
    EXPECT_EQ(c->view.data, static_cast<char*>(c->block->memory) + 2 * 20);
    // Positions follow the axis order of the view just given: axis 0 is now the traces 2..3 and
    // axis 1 the samples.
    EXPECT_EQ(c->position[0], 2);  // the old position (0, 0) lies outside: first corner
    EXPECT_EQ(c->position[1], 0);
}

TEST(ClvrData, AlignAxesFollowsTheReferenceStrideOrder) {
    // All six orders of three strides. The view keeps strides 30, 10, 20, and each axis starts at
    // its own original index, so first doubles as a label of origin. For the reference 10, 20, 30
    // the permutation ends as 1, 2, 0.
    const int strides[6][3] = {{1, 2, 3}, {1, 3, 2}, {2, 3, 1}, {3, 2, 1}, {3, 1, 2}, {2, 1, 3}};
    for (const auto& s : strides) {
        SCOPED_TRACE(::testing::Message() << s[0] << s[1] << s[2]);
        ClvrDataView ref{}, v{};
        for (int k = 0; k < 3; ++k) ref.axes[k].stride = s[k] * 10;
        v.axes[0] = {30, 0, 0};
        v.axes[1] = {10, 1, 1};
        v.axes[2] = {20, 2, 2};
        int32_t perm[3] = {0, 1, 2};
        CdpAlignAxes(&v, &ref, perm);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(v.axes[k].stride, ref.axes[k].stride);
            // Each axis keeps its own range, and the permutation names where it came from.
            EXPECT_EQ(v.axes[k].first, ref.axes[k].stride == 30 ? 0 : ref.axes[k].stride == 10 ? 1 : 2);
            EXPECT_EQ(v.axes[k].first, perm[k]);
        }
    }
}

TEST(ClvrData, LoadDT1FitsLongerShorterAndMissing) {
    Orlo::Testing::ScratchDir dir;
    const int traces = 3, samples = 5, bytes = traces * (128 + 2 * samples);
    std::string data(size_t(bytes), '\0');
    for (int i = 0; i < bytes; ++i) data[size_t(i)] = char(i * 7);
    // The expected file is 3 * (128 + 10) = 414 bytes. One byte more or less is still loaded and
    // reported as 2 or 1, while an empty file gives a negative code and no block.
    struct Case {
        int size, result;
    } cases[] = {{bytes, 0}, {bytes + 1, 2}, {bytes - 1, 1}, {0, -300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const auto file = dir / ("f" + std::to_string(c.size));
        // substr stops at the end of data, so the longer case gets its extra byte from the second
        // string, whose length is the comparison result, 1 or 0.
        Orlo::Testing::WriteFileBytes(file,
                                      data.substr(0, size_t(c.size)) + std::string(c.size > bytes, 'x'));
        Cdp p;
        EXPECT_EQ(CdpLoadDT1(p.get(), file.c_str(), traces, samples), c.result);
        if (c.result >= 0) {
            ASSERT_NE(p->block, nullptr);
            EXPECT_EQ(std::memcmp(p->block->memory, data.data(), size_t(c.size < bytes ? c.size : bytes)), 0);
        } else {
            EXPECT_EQ(p->block, nullptr);
        }
    }
    Cdp p;
    // The system error number is subtracted from -300, so the cause can be recovered from the
    // code.
    EXPECT_EQ(CdpLoadDT1(p.get(), (dir / "missing").c_str(), traces, samples), -300 - ENOENT);
    EXPECT_EQ(p->block, nullptr);
}

TEST(ClvrData, SelectDT1ViewsHeadersAndSamplesWithoutCopying) {
    Cdp all, headers, samples;
    ASSERT_EQ(CdpAllocate(all.get(), 2, -64, 9, 0, 2, 0, 0, 1), 1);
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 32; ++k) {
            // A 4-byte word covers two elements, so word k starts at -64 + 2 * k. Word 31 starts
            // at -2 and ends right before sample 0.
            ASSERT_EQ(CdpSetPos(all.get(), -64 + 2 * k, t, 0), 1);
            const int32_t word = t * 100 + k;
            std::memcpy(all->cursor, &word, 4);
        }
    // The header view counts in 4-byte words, 0..31 per trace, over the same block, which
    // therefore has two references.
    ASSERT_EQ(CdpSelectDT1(headers.get(), 'H', all.get()), 1);
    EXPECT_EQ(headers->block, all->block);
    EXPECT_EQ(all->block->references, 2);
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 32; ++k) {
            ASSERT_EQ(CdpSetPos(headers.get(), k, t, 0), 1);
            int32_t word;
            std::memcpy(&word, headers->cursor, 4);
            EXPECT_EQ(word, t * 100 + k);
        }
    ASSERT_EQ(CdpSelectDT1(samples.get(), 'T', all.get()), 1);
    EXPECT_EQ(samples->view.axes[0].first, 0);
    EXPECT_EQ(samples->view.axes[0].last, 9);
    // Samples begin after 64 elements of 2 bytes, 128 bytes into the trace.
    EXPECT_EQ(samples->view.data, static_cast<char*>(all->view.data) + 128);
    Cdp tiny;
    // The range -64..-1 holds header elements and no sample, and selecting 'A' from it is refused.
    ASSERT_EQ(CdpAllocate(tiny.get(), 2, -64, -1, 0, 0, 0, 0, 1), 1);
    EXPECT_EQ(CdpSelectDT1(samples.get(), 'A', tiny.get()), 0);
}

TEST(ClvrData, WriteFileRoundTripsAndNeverWritesAnEmptyRecord) {
    Orlo::Testing::ScratchDir dir;
    Cdp c;
    ASSERT_EQ(CdpAllocateCounts(c.get(), 2, 8, 3, 1, 0), 1);
    // The largest value is 23 * 1000 - 7 = 22993, which fits in 16 bits.
    for (int i = 0; i < 24; ++i) static_cast<int16_t*>(c->block->memory)[i] = int16_t(i * 1000 - 7);
    const auto file = dir / "out.bin";
    EXPECT_EQ(CdpWriteFile(c.get(), file.c_str(), 0), 0);
    const std::string bytes = Orlo::Testing::ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), 48u);
    EXPECT_EQ(std::memcmp(bytes.data(), c->block->memory, 48), 0);
    Cdp empty;
    // The target is the file written above, so a call that opened it before checking the record
    // would truncate it.
    EXPECT_LT(CdpWriteFile(empty.get(), file.c_str(), 0), 0);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(file), bytes);
}

}  // namespace
