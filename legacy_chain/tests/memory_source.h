/*
 * Serves int16 samples computed by a function as an ICdpDataSource, so that stages and chains can
 * be tested on data whose values are known. The constructor fills one block and a header;
 * GetDataCdp hands out shares of that block and narrows the view of the share, not its own. Tests
 * may edit or drop the header between runs, and stages that read it through GprParamPtr then see
 * the change.
 */
#pragma once
// A data source over samples held in memory, answering as the raw line does: a share of its buffer,
// narrowed to a request.

#include <cstdint>
#include <vector>

#include "utils/gpr/clvr_data.h"
#include "utils/gpr/raw_gpr_line.h"

class CMemorySource : public ICdpDataSource {
public:
    /// traces x samples, sample (t, s) = value(t, s).
    template <class F>
    CMemorySource(int32_t traces, int32_t samples, F value) {
        CdpClear(&data_);
        // Axis ends are inclusive, hence the - 1.
        CdpAllocate(&data_, 2, 0, samples - 1, 0, traces - 1, 0, 0, 0);
        auto* p = static_cast<int16_t*>(data_.view.data);
        for (int32_t t = 0; t < traces; ++t)
            for (int32_t s = 0; s < samples; ++s) p[int64_t(t) * samples + s] = int16_t(value(t, s));
        header_.timeZero = 20.4;
        header_.sampleInterval = 0.2;
        header_.frequency = 250;
        header_.step = 0.05;
        header_.traces = traces;
    }
    ~CMemorySource() override { CdpRelease(&data_); }
    CMemorySource(const CMemorySource&) = delete;
    CMemorySource& operator=(const CMemorySource&) = delete;

    SGprParam& Header() { return header_; }
    void DropHeader() { hasHeader_ = false; }
    int16_t At(int32_t trace, int32_t sample) const {
        return static_cast<const int16_t*>(data_.view.data)[int64_t(trace) * Samples() + sample];
    }
    // last + 1 is the count because both axes start at 0.
    int32_t Samples() const { return data_.view.axes[0].last + 1; }
    int32_t Traces() const { return data_.view.axes[1].last + 1; }
    const ClvrDataPtr& Data() const { return data_; }

    const SGprParam* GprParamPtr() const override { return hasHeader_ ? &header_ : nullptr; }
    bool GetAvailableRange(Clvr3DDataAxis* axes, int which) const override {
        // A negative which fills the three axes, 0 to 2 just that one.
        if (!axes || which >= 3) return false;
        for (int k = 0; k < 3; ++k)
            if (which < 0 || which == k) axes[k] = data_.view.axes[k];
        return true;
    }
    int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void*) const override {
        // The share is taken before the request is looked at, so out holds it even when a status
        // of 0 or less is returned, and the caller still has to release it.
        CdpShare(&out, &data_);
        if (!requested) return 0;
        ClvrDataView view = out.view;
        const int16_t status = CdpIntersectAxes(view.axes, out.view.axes, requested, 3);
        if (status <= 0) return status;
        if (!CdpSetView(&out, &view, 0)) return -2;
        // An intersection status of 1 is reported as 0, a full answer; higher ones pass through.
        return status == 1 ? 0 : status;
    }
    bool SourceChanged(const void*) const override { return false; }
    unsigned int EdgeEffect(bool) const override { return 7; }

private:
    ClvrDataPtr data_;
    SGprParam header_;
    bool hasHeader_ = true;
};

/// Samples of a pulled buffer, [trace][sample] over its view.
inline std::vector<int16_t> Samples(const ClvrDataPtr& p) {
    std::vector<int16_t> out;
    const ClvrDataView& v = p.view;
    // A buffer without data gives an empty vector.
    if (!v.data) return out;
    for (int32_t t = v.axes[1].first; t <= v.axes[1].last; ++t)
        for (int32_t s = v.axes[0].first; s <= v.axes[0].last; ++s)
            out.push_back(*reinterpret_cast<const int16_t*>(
                static_cast<const char*>(v.data) + intptr_t(s - v.axes[0].first) * v.axes[0].stride +
                intptr_t(t - v.axes[1].first) * v.axes[1].stride));
    return out;
}
