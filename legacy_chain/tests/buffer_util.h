#pragma once
// Small 16-bit buffers for the table tests of the static forms: samples on axis 0, traces on axis 1.

#include <cstdint>
#include <vector>

#include "utils/gpr/clvr_data.h"

/// An owned buffer record, released on destruction.
struct COwnedBuffer {
    ClvrDataPtr p;
    COwnedBuffer() { CdpClear(&p); }
    ~COwnedBuffer() { CdpRelease(&p); }
    COwnedBuffer(const COwnedBuffer&) = delete;
    COwnedBuffer& operator=(const COwnedBuffer&) = delete;
};

/// traces x samples from rows [trace][sample]; filled with fill when rows is empty.
inline void MakeBuffer(COwnedBuffer& b, int32_t traces, int32_t samples, const std::vector<int16_t>& rows,
                       int16_t fill = 0) {
    CdpAllocate(&b.p, 2, 0, samples - 1, 0, traces - 1, 0, 0, 0);
    auto* d = static_cast<int16_t*>(b.p.view.data);
    for (int64_t i = 0; i < int64_t(traces) * samples; ++i) d[i] = rows.empty() ? fill : rows[std::size_t(i)];
}

/// The samples [trace][sample] of a buffer laid out as MakeBuffer makes them (axis 0 samples).
inline std::vector<int16_t> Values(const ClvrDataPtr& p) {
    std::vector<int16_t> out;
    const ClvrDataView& v = p.view;
    for (int32_t t = 0; t <= v.axes[1].last - v.axes[1].first; ++t)
        for (int32_t s = 0; s <= v.axes[0].last - v.axes[0].first; ++s)
            out.push_back(*reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) +
                                                            intptr_t(s) * v.axes[0].stride +
                                                            intptr_t(t) * v.axes[1].stride));
    return out;
}
