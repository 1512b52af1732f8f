/*
 * Builds one trace of equal samples in a buffer of its own, beside a copy of the line's parameters
 * taken at construction, and answers each pull with a duplicate, so refilling never changes what
 * was handed out.
 */
#include "apps/viewer_common/linefiles/test_icd.h"

namespace Trevan {

TestICD::TestICD(const CRawGprLine& line, int16_t value) {
    // FillConstant releases the buffer before it allocates, so the buffer has to be cleared first.
    CdpClear(&buffer_);
    const SHDHeader* h = line.GetHDFile().GetHeader();
    if (const SGprParam* p = line.GprParamPtr()) params_ = *p;
    count_ = line.GprParamPtr() && h ? h->pointsPerTrace : 0;
    FillConstant(value);
}

TestICD::~TestICD() {
    CdpRelease(&buffer_);
}

void TestICD::FillConstant(int16_t value) {
    CdpRelease(&buffer_);
    if (count_ <= 0 || !CdpAllocateCounts(&buffer_, 2, count_, 1, 1, 0)) return;
    CdpSetPosAt(&buffer_, -1);
    for (int32_t k = 0; k < count_; ++k) {
        CdpSetPos(&buffer_, k, 0, 0);
        *static_cast<int16_t*>(buffer_.cursor) = value;
    }
    CdpSetPosAt(&buffer_, -1);
}

int TestICD::GetDataCdp(ClvrDataPtr& out, const Clvr3DDataAxis*, const void*) const {
    return CdpDuplicate(&out, &buffer_) ? 0 : -1;
}

}  // namespace Trevan
