// A pull through k stages holds at most two stage buffers beyond the raw line at any moment: each stage
// lets go of its input as soon as its output is made.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "legacy_chain/cdp_process.h"
#include "legacy_chain/process_toolbox.h"
#include "legacy_chain/tests/memory_source.h"
#include "utils/core/file_type.h"

#if defined(__SANITIZE_ADDRESS__)
// the sanitizer runtime's own count (its malloc keeps no mallinfo)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

/// Bytes the process holds on its heap right now.
int64_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks) + int64_t(m.hblkhd);
#endif
}

/// A stage that copies its input and notes the heap in use while it runs.
class CSpyStage : public CCdpProcess {
public:
    explicit CSpyStage(int64_t& peak) : peak_(peak) {}
    uint32_t GetTypeUID() const override { return Orlo::Str2UID("SPY@@@"); }
    int SetParams(const char* text) override { return CCdpProcess::SetParams(text); }
    int GetParamCount() const override { return 0; }
    int PrintParams(char* buffer, int size) const override {
        if (size > 0) buffer[0] = 0;
        return 0;
    }
    int PrintDeclaration(std::string&, char* buffer, int size, int) const override {
        return PrintParams(buffer, size);
    }
    int Process(ClvrDataPtr& out, ClvrDataPtr& in, ClvrDataPtr*) const override {
        peak_ = std::max(peak_, HeapInUse());
        std::memcpy(out.view.data, in.view.data, size_t(in.block->size));
        return 0;
    }

private:
    int64_t& peak_;
};

TEST(Corvel3Memory, AChainHoldsAtMostTwoStageBuffersBeyondTheRawLine) {
    constexpr int32_t kTraces = 2000, kSamples = 512;
    constexpr int64_t kBuffer = int64_t(kTraces) * kSamples * 2;
    CMemorySource source(kTraces, kSamples,
                         [](int32_t t, int32_t s) { return (s * 13 + t * 7) % 2000 - 1000; });
    CCdpProcessToolbox toolbox;
    int64_t peak = 0;
    std::vector<std::unique_ptr<CSpyStage>> spies;
    const ICdpDataSource* below = &source;
    // gains and spies in turn: every spy sees the buffers live while the stage at its place works
    for (const char* code : {"CONST@", "AGC@@@", "SECCGN", "KTQGN@"}) {
        CCdpProcess* gain = toolbox.GetProcess(Orlo::Str2UID(code));
        gain->SetDataSource(below);
        spies.push_back(std::make_unique<CSpyStage>(peak));
        spies.back()->SetDataSource(gain);
        below = spies.back().get();
    }
    ClvrDataPtr out;
    CdpClear(&out);
    const int64_t before = HeapInUse();
    ASSERT_EQ(below->GetDataCdp(out, nullptr, nullptr), 0);
    const int64_t added = peak - before;
    EXPECT_GE(added, 2 * kBuffer);                           // its input and its output
    EXPECT_LT(added, 2 * kBuffer + kBuffer / 4);             // and nothing more of that size
    EXPECT_LT(HeapInUse() - before, kBuffer + kBuffer / 4);  // afterwards: the result alone
    CdpRelease(&out);
}

}  // namespace
