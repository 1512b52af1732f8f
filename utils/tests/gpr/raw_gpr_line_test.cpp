/*
 * Loads generated radar lines from a scratch folder and checks what comes back: header parameters,
 * positions, ranges, sample blocks and error codes. The fixture writes one good header and trace
 * file pair before each test, and its options stay at hand as the source of expected values. The
 * failure tests derive incomplete or damaged pairs from that good one and load them into a fresh
 * object, so no state carries over between cases.
 */
#include "utils/gpr/raw_gpr_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::SyntheticLineOptions;
using Orlo::Testing::WriteFileBytes;

class RawGprLine : public ::testing::Test {
protected:
    void SetUp() override {
        opts_.traces = 100;
        opts_.samples = 512;
        opts_.stepSize = 5;
        opts_.positionUnits = "cm";
        opts_.gps = true;
        opts_.fiducials = {{9, "F10"}};
        line_ = Orlo::Testing::WriteSyntheticLine(dir_ / "LINE01", opts_);  // LINE01.HD, LINE01.DT1
    }
    ScratchDir dir_;
    SyntheticLineOptions opts_;
    Orlo::Testing::SyntheticLine line_;
};

TEST_F(RawGprLine, LoadsBothFilesWhateverTheCaseOfTheirNames) {
    CRawGprLine raw;
    // Before a load there are no parameters and the source counts as changed; a successful load
    // turns both answers around.
    EXPECT_EQ(raw.GprParamPtr(), nullptr);
    EXPECT_TRUE(raw.SourceChanged(nullptr));
    Orlo::CCondition condition;
    ASSERT_EQ(raw.LoadData((dir_ / "line01.dt1").string(), &condition), 0);
    EXPECT_EQ(condition.Code(), 0);
    EXPECT_EQ(raw.GetFilename(), (dir_ / "line01.dt1").string());
    const ICdpDataSource::SGprParam* p = raw.GprParamPtr();
    ASSERT_NE(p, nullptr);
    // The header gives the step as 5 cm while the parameter is in metres: 5 / 100 = 0.05.
    EXPECT_DOUBLE_EQ(p->step, 0.05);
    EXPECT_EQ(p->timeZero, 25);
    EXPECT_DOUBLE_EQ(p->sampleInterval, 100.0 / 512);
    EXPECT_EQ(p->frequency, 250);
    EXPECT_EQ(p->traces, 100);
    EXPECT_EQ(p->separation, 0);
    EXPECT_FALSE(raw.SourceChanged(nullptr));
    EXPECT_EQ(raw.EdgeEffect(true), 0u);
    EXPECT_EQ(raw.GetDT1File().GetFiducialCount(), 1);

    Orlo::GPSPos pos;
    // Position 2.5 takes the fix of trace 3, three steps from gpsX0, not a value interpolated
    // between two traces. Trace 100 fails because the last index is 99.
    ASSERT_TRUE(raw.GetGPSInformation(pos, 2.5));
    EXPECT_DOUBLE_EQ(pos.x, opts_.gpsX0 + 3 * opts_.stepSize * 0.8);
    EXPECT_EQ(pos.kind, 0);
    EXPECT_FALSE(raw.GetGPSInformation(pos, int32_t(100)));

    Clvr3DDataAxis axes[3] = {};
    ASSERT_TRUE(raw.GetAvailableRange(axes, -1));
    // The available sample range starts at -64, whereas data fetched without a request starts at
    // sample 0, as the next test shows.
    EXPECT_EQ(axes[0].first, -64);
    EXPECT_EQ(axes[0].last, 511);
    EXPECT_EQ(axes[1].last, 99);
    EXPECT_FALSE(raw.GetAvailableRange(axes, 3));
}

TEST_F(RawGprLine, RangeTableOfGetDataCdp) {
    CRawGprLine raw;
    ASSERT_EQ(raw.LoadData(line_.dt1.string(), nullptr), 0);
    // Requests are clipped to traces 0 to 99 and the result tells how: 90..109 loses its end and
    // gives 3, -10..109 loses both ends and gives 2, and 200..300 has nothing left and gives -1.
    struct Case {
        int first, last, result, viewFirst, viewLast;
    } cases[] = {
        {0, 9, 0, 0, 9}, {90, 109, 3, 90, 99}, {-10, 109, 2, 0, 99}, {200, 300, -1, 0, 0}, {0, 99, 0, 0, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << ".." << c.last);
        ClvrDataPtr out;
        CdpClear(&out);
        const Clvr3DDataAxis req[3] = {{2, 0, 511}, {0, c.first, c.last}, {0, 0, 0}};
        EXPECT_EQ(raw.GetDataCdp(out, req, nullptr), c.result);
        if (c.result >= 0) {
            EXPECT_EQ(out.view.axes[1].first, c.viewFirst);
            EXPECT_EQ(out.view.axes[1].last, c.viewLast);
            ASSERT_EQ(CdpSetPos(&out, 100, c.viewFirst, 0), 1);
            int16_t v;
            // Copying the bytes avoids assuming that the cursor is aligned for int16_t.
            std::memcpy(&v, out.cursor, 2);
            EXPECT_EQ(v, Orlo::Testing::SyntheticSample(opts_, uint32_t(c.viewFirst), 100));
        }
        CdpRelease(&out);
    }
    ClvrDataPtr all;
    CdpClear(&all);
    EXPECT_EQ(raw.GetDataCdp(all, nullptr, nullptr), 0);
    EXPECT_EQ(all.view.axes[0].first, 0);
    EXPECT_EQ(all.view.axes[1].last, 99);
    CdpRelease(&all);
}

TEST_F(RawGprLine, FailureCodes) {
    const std::string bytes = ReadFileBytes(line_.dt1);
    struct Case {
        const char* name;
        int code;
        const char* message;
    } cases[] = {
        {"nodt1", -1, "Error opening .dt1 file."},
        {"short", -3, "Error reading .dt1 file."},
        {"nohd", -1, "Error opening .dt1 file."},
        {"nofolder/x", -1, "Error opening .dt1 file."},
    };
    fs::copy_file(line_.hd, dir_ / "nodt1.hd");
    fs::copy_file(line_.hd, dir_ / "short.HD");
    // One missing byte is enough for -3. The header is still taken in, so this case reports 100
    // traces.
    WriteFileBytes(dir_ / "short.DT1", bytes.substr(0, bytes.size() - 1));
    fs::copy_file(line_.dt1, dir_ / "nohd.dt1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawGprLine raw;
        Orlo::CCondition condition;
        EXPECT_EQ(raw.LoadData((dir_ / (std::string(c.name) + ".dt1")).string(), &condition), c.code);
        EXPECT_EQ(condition.Code(), c.code);
        EXPECT_EQ(condition.Message(), c.message);
        // Even a failed load reports data; only the trace file's -1 leaves the parameters zero.
        ASSERT_NE(raw.GprParamPtr(), nullptr);
        EXPECT_EQ(raw.GprParamPtr()->traces, c.code == -1 ? 0 : 100);
    }
}

TEST_F(RawGprLine, HeaderClaimingBillionsOfTracesIsRefused) {
    std::string hd = ReadFileBytes(line_.hd);
    // The key must match the generated header to the space, because replace throws when find
    // returns npos.
    const std::string key = "NUMBER OF TRACES   = 100";
    hd.replace(hd.find(key), key.size(), "NUMBER OF TRACES   = 4000000000");
    WriteFileBytes(line_.hd, hd);
    CRawGprLine raw;
    EXPECT_EQ(raw.LoadData(line_.dt1.string(), nullptr), -3);
    // The trace file still holds only 100 traces; the load fails like a short file and leaves no
    // data block behind.
    EXPECT_EQ(raw.GetDT1File().GetCDP().block, nullptr);
}

}  // namespace
