// The settings records: which differences count as a change, and the text forms the document writes
// and reads.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "apps/slice_viewer/slices/settings_records.h"

namespace Orlo::Kordel {
namespace {

// Pins down how the settings records compare, copy and turn into text and back. The processing
// test makes two identical records here, alters one in a single way and compares them with both
// operators. The view test instead copies one record and changes the copy, expecting the slightest
// difference to count. The text test feeds literal strings and numbers to the parsers and writers,
// including input they do not recognise. Each test builds its own records, so none relies on
// another having run.
SProcessParams Loaded() {
    SProcessParams p;
    p.dewow = p.migration = p.sliceProcessing = true;
    p.secGain = {2, 1, 500, true};
    p.secGainAuto = {3, 1.5, 600, true};
    p.secGainUser = {4, 2, 700, false};
    p.sliceOverlap = 10;
    p.ampEqAttenuation = 1;
    p.ampEqStartGain = 1;
    p.ampEqMaxGain = 2000;
    // The unit packs two codes into one value, length in the upper 16 bits and time in the lower,
    // giving 0.1 metres per nanosecond.
    p.gprVelocity =
        SMeasure(0.1, Enum<UNIT_TYPE>(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND)));
    p.sliceThickness = SMeasure(25, UNIT_TYPE::MILLIMETER);
    p.dataLimit = SRectMeasure(1, 4, 3, 2, UNIT_TYPE::METER);
    return p;
}

TEST(KordelSettingsRecords, ProcessParamsEqualityTakesOnlyWhatChangesProcessing) {
    using Change = std::function<void(SProcessParams&)>;
    struct Case {
        const char* what;
        Change change;
        bool equal;
    };
    // Measures compare after unit conversion: 25 mm equals 0.025 m, but relabelling 4 m as 4 cm is
    // a change. Velocity tolerates a 5e-7 shift, while overlap differs at 1e-9. A new case must
    // set a value other than the one in Loaded, or an expected match proves nothing.
    const Case cases[] = {
        {"gain level", [](SProcessParams& p) { p.gainLevel = 5; }, true},
        {"amp-eq level", [](SProcessParams& p) { p.ampEqLevel = 7; }, true},
        {"data limit type", [](SProcessParams& p) { p.dataLimitType = 3; }, true},
        {"pending", [](SProcessParams& p) { p.autoGainPending = true; }, true},
        {"valid", [](SProcessParams& p) { p.secGainAuto.valid = false; }, true},
        {"user attenuation", [](SProcessParams& p) { p.secGainUser.attenuation = 9; }, true},
        {"user amp-eq", [](SProcessParams& p) { p.ampEqUserMaxGain = 9; }, true},
        {"user start gain", [](SProcessParams& p) { p.secGainUser.startGain = 9; }, false},
        {"same limits in cm", [](SProcessParams& p) { p.dataLimit.units = UNIT_TYPE::CENTIMETER; }, false},
        {"limits converted",
         [](SProcessParams& p) { p.dataLimit = SRectMeasure(100, 400, 300, 200, UNIT_TYPE::CENTIMETER); },
         true},
        {"velocity without unit", [](SProcessParams& p) { p.gprVelocity.units = UNIT_TYPE::NONE; }, false},
        {"velocity within 1e-6", [](SProcessParams& p) { p.gprVelocity.value += 5e-7; }, true},
        {"thickness in m", [](SProcessParams& p) { p.sliceThickness = SMeasure(0.025, UNIT_TYPE::METER); },
         true},
        {"overlap plus a billionth", [](SProcessParams& p) { p.sliceOverlap += 1e-9; }, false},
        {"gain in force", [](SProcessParams& p) { p.secGain.maxGain = 501; }, false},
        {"xy slice", [](SProcessParams& p) { p.xySlice = 1; }, false},
        {"pcd scale", [](SProcessParams& p) { p.pcdScale = 2; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh records for each case keep one change from leaking into the next.
        SProcessParams a = Loaded(), b = Loaded();
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
    }
}

TEST(KordelSettingsRecords, ViewSettingsDifferExactly) {
    SViewSettings a;
    std::strcpy(a.xsColourMap.data(), "bone.cmp");
    std::strcpy(a.sliceColourMap.data(), "jet.cmp");
    SViewSettings b = a;
    EXPECT_FALSE(a != b);
    std::strcpy(b.xsColourMap.data(), "Bone.cmp");
    EXPECT_TRUE(a != b);
    // Undoes the colour map change so that only the depth limit can differ below.
    b = a;
    a.depthLimit = SMeasure(1.0, UNIT_TYPE::NONE);
    b.depthLimit = SMeasure(1.0, UNIT_TYPE::METER);
    EXPECT_TRUE(a != b);
    // 1e-15 exceeds the spacing of doubles near 1.0 (about 2.2e-16), so the two values really
    // differ.
    b.depthLimit = SMeasure(1.0 + 1e-15, UNIT_TYPE::NONE);
    EXPECT_TRUE(a != b);
    // The whole record copies as a value.
    SDRNSettings s, t;
    s.view = a;
    s.process = Loaded();
    t = s;
    EXPECT_FALSE(t.view != s.view);
    EXPECT_TRUE(t.process == s.process);
}

TEST(KordelSettingsRecords, TextForms) {
    EXPECT_EQ(ParseGainModeText("N"), 0);
    EXPECT_EQ(ParseGainModeText("A"), 0);
    EXPECT_EQ(ParseGainModeText("L"), 1);
    for (const char* t : {"U", "X", ""}) EXPECT_EQ(ParseGainModeText(t), 2) << t;
    EXPECT_EQ(GainModeShortText(1), "L");
    // The level counts from zero but is shown from one, so 3 reads as 4; mode 0 ignores it.
    EXPECT_EQ(GainModeLongText(1, 3), "Level-4");
    EXPECT_EQ(GainModeLongText(0, 3), "Auto");
    EXPECT_EQ(ParseXySliceText("x&y"), 2);
    EXPECT_EQ(ParseXySliceText("y"), 1);
    EXPECT_EQ(ParseXySliceText("?"), 2);
    EXPECT_EQ(DataLimitTypeText(7), "Na");
    EXPECT_EQ(ParseDataLimitTypeText("clipped"), 1);
    EXPECT_EQ(ParseDataLimitTypeText("Na"), 3);
    uint32_t colour = 7;
    ASSERT_TRUE(ParseColourText("255,0,128", colour));
    // Red sits in the lowest byte and blue in the third: 255 + 128 * 65536 = 8388863.
    EXPECT_EQ(colour, 255u | (128u << 16));
    EXPECT_EQ(ColourText(colour), "255,0,128");
    EXPECT_FALSE(ParseColourText("255,0", colour));
    // A failed parse leaves the caller's colour as it was.
    EXPECT_EQ(colour, 255u | (128u << 16));
    SGainParams g;
    ASSERT_TRUE(ApplyGainLevel(g, 11));
    EXPECT_EQ(g.attenuation, 32.0);
    EXPECT_EQ(g.startGain, 10.0);
    EXPECT_EQ(g.maxGain, 1000.0);
    EXPECT_FALSE(ApplyGainLevel(g, 12));
    EXPECT_TRUE(ApproximatelyEqualDbl(0.0, 0.0));
    // Even a tiny value is not equal to zero, which rules out a fixed absolute tolerance such as
    // 1e-6.
    EXPECT_FALSE(ApproximatelyEqualDbl(0.0, 1e-300));
}

}  // namespace
}  // namespace Orlo::Kordel
