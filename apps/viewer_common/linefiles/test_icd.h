#pragma once
// A minimal data source of one trace of constant samples carrying a loaded line's header record: the
// gain-curve preview runs a gain stage over it.

#include <cstdint>

#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "utils/gpr/clvr_data.h"

namespace Trevan {

class TestICD : public ICdpDataSource {
public:
    /// One trace of the line's points per trace, every sample value (no samples when the line is not
    /// loaded).
    TestICD(const CRawGprLine& line, int16_t value);
    ~TestICD() override;
    TestICD(const TestICD&) = delete;
    TestICD& operator=(const TestICD&) = delete;

    /// Reallocates the trace and writes value into every sample.
    void FillConstant(int16_t value);
    /// The trace, for callers that overwrite its samples with one trace of the line.
    ClvrDataPtr& Samples() { return buffer_; }

    const SGprParam* GprParamPtr() const override { return &params_; }
    bool GetAvailableRange(Clvr3DDataAxis*, int) const override { return false; }
    /// A full copy of the trace: 0, or -1 when there is no trace or no memory for the copy.
    int GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis* requested, const void* requester) const override;
    bool SourceChanged(const void*) const override { return false; }
    unsigned int EdgeEffect(bool) const override { return 0; }

private:
    SGprParam params_;
    int32_t count_ = 0;
    ClvrDataPtr buffer_;
};

}  // namespace Trevan
