// The view parameters in memory: what counts as a difference, what a copy keeps of the target's own
// line, the gain rows and modes, the built-in presets and the processing-entry table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/line_viewer/settings/view_param.h"

namespace {

using Orlo::UNIT_TYPE;
using Trevan::CViewParam;
using Trevan::SProcessingSection;

// The common starting point: 2 m and 0.1 m/ns, for which the cases below have equivalents in feet.
CViewParam Sample() {
    CViewParam p;
    p.settings.depthRange.Set(0, 2.0, UNIT_TYPE::METER);
    p.settings.currentVelocity.Set(0.1, UNIT_TYPE::METER);
    p.settings.colourMap = "bone.cmp";
    return p;
}

// Lengths are compared in a common unit and with a tolerance, so a change of unit or a rounding
// error does not count as an edit. The page shown, the time shift and the whole processing section
// are left out of the comparison.
TEST(ViewParamDifferences, OnlyWhatTheUserSeesCounts) {
    struct SCase {
        const char* what;
        std::function<void(CViewParam&)> change;
        int different;
    };
    const std::vector<SCase> cases{
        {"page last shown", [](CViewParam& p) { p.settings.currentTab = 3; }, 0},
        {"time shift", [](CViewParam& p) { p.settings.timeShift = 4.5; }, 0},
        {"processing", [](CViewParam& p) { p.processing.dewow = 1; }, 0},
        {"depth limit below a millimetre", [](CViewParam& p) { p.settings.depthRange.y = 2.0004; }, 0},
        {"depth limit a millimetre off", [](CViewParam& p) { p.settings.depthRange.y = 2.001; }, 1},
        {"same depth limit in feet",
         [](CViewParam& p) { p.settings.depthRange.Set(0, 2 * 3.28084, UNIT_TYPE::FOOT); }, 0},
        {"one metre as feet", [](CViewParam& p) { p.settings.depthRange.Set(0, 3.28084, UNIT_TYPE::FOOT); },
         1},
        {"velocity in feet per ns",
         [](CViewParam& p) { p.settings.currentVelocity.Set(0.328084, UNIT_TYPE::FOOT); }, 0},
        {"velocity", [](CViewParam& p) { p.settings.currentVelocity.value = 0.101; }, 1},
        {"increment unit", [](CViewParam& p) { p.settings.inc[0].units = UNIT_TYPE::FOOT; }, 1},
        {"user title", [](CViewParam& p) { p.settings.userTitle = "Bridge"; }, 1},
        {"colour map", [](CViewParam& p) { p.settings.colourMap = "jet.cmp"; }, 1},
        {"font", [](CViewParam& p) { p.settings.font.weight = 700; }, 1},
        {"legend order", [](CViewParam& p) { p.settings.legend[4].order = 9; }, 1},
        {"reverse changed", [](CViewParam& p) { p.settings.reverseChanged = true; }, 1},
    };
    for (const SCase& c : cases) {
        CViewParam a = Sample();
        CViewParam b = Sample();
        // Every case starts 0.1 mm apart, so a comparison without tolerance would fail even those
        // that expect 0. Cases that set the depth range themselves overwrite this.
        b.settings.depthRange.y = 2.0001;
        c.change(b);
        EXPECT_EQ(CViewParam::IsDifferent(a, b), c.different) << c.what;
        // Swapped as well, since the two sides may be in different units and the answer must not
        // depend on which one is converted.
        EXPECT_EQ(CViewParam::IsDifferent(b, a), c.different) << c.what;
    }
    // The feet case above differs because its other side is 2 m deep. Against 1 m the same 3.28084
    // ft is equal, which shows that the values are converted and not just the units compared.
    CViewParam metre = Sample();
    metre.settings.depthRange.Set(0, 1, UNIT_TYPE::METER);
    CViewParam feet = Sample();
    feet.settings.depthRange.Set(0, 3.28084, UNIT_TYPE::FOOT);
    EXPECT_EQ(CViewParam::IsDifferent(metre, feet), 0);
}

// The last argument decides whether the ranges that belong to the target's own line are copied
// too. Without it, depth, elevation, datum and topography samples stay, while the unit and the
// processing entry are taken over.
TEST(ViewParamAssign, KeepsTheTargetsOwnRangesUnlessAllIsCopied) {
    CViewParam feet = Sample();
    feet.settings.unitOfMeasure = UNIT_TYPE::FOOT;
    feet.settings.depthRange.Set(1, 30, UNIT_TYPE::FOOT);
    feet.settings.elevationRange.Set(100, 70, UNIT_TYPE::FOOT);
    feet.settings.datumStart.Set(99, UNIT_TYPE::FOOT);
    feet.settings.reverseData = true;
    feet.processing.topoSamples = 700;
    feet.processing.processEntry = "AGC@@@";
    CViewParam metres = Sample();
    metres.settings.depthRange.Set(0, 5, UNIT_TYPE::METER);
    metres.settings.elevationRange.Set(12, 7, UNIT_TYPE::METER);
    metres.settings.datumStart.Set(11, UNIT_TYPE::METER);
    metres.processing.topoSamples = 400;

    CViewParam::Assign(metres, feet, false);
    // After a partial copy the display unit is feet but the kept ranges are still in metres. Code
    // reading them must go by each range's own unit and not by `unitOfMeasure`.
    EXPECT_EQ(metres.settings.unitOfMeasure, UNIT_TYPE::FOOT);
    EXPECT_EQ(metres.processing.processEntry, "AGC@@@");
    EXPECT_EQ(metres.settings.depthRange.y, 5);
    EXPECT_EQ(metres.settings.depthRange.units, UNIT_TYPE::METER);
    EXPECT_EQ(metres.settings.elevationRange.x, 12);
    EXPECT_EQ(metres.settings.datumStart.units, UNIT_TYPE::METER);
    EXPECT_EQ(metres.processing.topoSamples, 400);
    // `reverseChanged` tells whether this copy altered `reverseData`. The first copy turns it from
    // false to true; the second finds both sides equal and clears the flag, so it must be read
    // before the next copy.
    EXPECT_TRUE(metres.settings.reverseChanged);
    CViewParam::Assign(metres, feet, false);
    EXPECT_FALSE(metres.settings.reverseChanged);

    CViewParam::Assign(metres, feet, true);
    EXPECT_EQ(metres.settings.depthRange.y, 30);
    EXPECT_EQ(metres.processing.topoSamples, 700);
}

// A section with one gain entry whose mode is an index into its parameter sets. The stored sets
// come first, then a default copy, and a second one for the SECCGN gain in either case of letters.
// With 13 stored sets the defaults are at 13 and 14.
SProcessingSection Gain(const std::string& code, int stored, int mode) {
    SProcessingSection s;
    s.processEntry = code;
    std::vector<std::string> sets(static_cast<std::size_t>(stored), "x\n");
    sets.emplace_back("default\n");
    if (code == "SECCGN" || code == "seccgn") sets.emplace_back("default\n");
    s.entries.push_back({code, sets, mode});
    return s;
}

// The list shows the sets in another order than they are stored: set 0, the user's, goes last, and
// for SECCGN the final set is shown first as Auto. Mode to row and row to mode must be exact
// inverses, or choosing a row would select another gain.
TEST(ViewParamGainRows, RowsAndModesMirrorEachOther) {
    struct SCase {
        const char* code;
        int stored, mode, row;
    };
    // SECCGN rows are Auto, 1 to 12, Default, User, so mode 5 is row 5. AGC@@@ has no Auto row,
    // which moves everything up by one: mode 3 is row 2, and the user's mode 0 is row 7.
    const std::vector<SCase> cases{
        {"SECCGN", 13, 14, 0},   // Auto
        {"SECCGN", 13, 13, 13},  // Default
        {"SECCGN", 13, 0, 14},   // User
        {"SECCGN", 13, 5, 5},   {"AGC@@@", 7, 3, 2},   {"AGC@@@", 7, 7, 6},
        {"AGC@@@", 7, 0, 7},    {"seccgn", 13, 14, 0},
    };
    for (const SCase& c : cases) {
        const SProcessingSection s = Gain(c.code, c.stored, c.mode);
        std::vector<std::string> rows;
        EXPECT_EQ(Trevan::GetProcessingRows(rows, s), c.row) << c.code << " mode " << c.mode;
        EXPECT_EQ(Trevan::ClampGainParamIndex(s, c.row), c.mode) << c.code << " row " << c.row;
    }
    std::vector<std::string> rows;
    Trevan::GetProcessingRows(rows, Gain("SECCGN", 13, 0));
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows.front(), "Auto");
    EXPECT_EQ(rows[12], "12");
    EXPECT_EQ(rows[13], "Default");
    EXPECT_EQ(rows[14], "User");
    Trevan::GetProcessingRows(rows, Gain("AGC@@@", 7, 0));
    // `rows` still held the 15 SECCGN rows. Equality with these eight shows that the list is
    // replaced and not added to.
    EXPECT_EQ(rows, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "Default", "User"}));

    // The current gain has no entry in the table: no row can be selected, hence -1, but SECCGN
    // still offers Auto.
    SProcessingSection none = Gain("AGC@@@", 7, 0);
    none.processEntry = "SECCGN";
    EXPECT_EQ(Trevan::GetProcessingRows(rows, none), -1);
    EXPECT_EQ(rows, std::vector<std::string>{"Auto"});
}

// Presets are numbered from 1 and come back in the form in which a file stores them, with `"!"`
// after each value. The code is matched in lower case too.
TEST(ViewParamGainPresets, FileFormAndEnds) {
    EXPECT_EQ(Trevan::GetGainPreset("SECCGN", 1), "ATTENU=0.00\"!\"STRTGN=0.50\"!\"MAXGN@=500\"!\"");
    EXPECT_EQ(Trevan::GetGainPreset("seccgn", 12), "ATTENU=32.00\"!\"STRTGN=10.00\"!\"MAXGN@=1000\"!\"");
    EXPECT_EQ(Trevan::GetGainPreset("KTQGN@", 9), "ALPHA@=0.10\"!\"BETA@@=12.00\"!\"");
    EXPECT_EQ(Trevan::GetGainPreset("AGC@@@", 6), "WINDOW=1.0\"!\"MAXGN@=5000\"!\"");
    EXPECT_EQ(Trevan::GetGainPreset("CONST@", 12), "GAIN@@=5000.00\"!\"");
    // Each number is just outside its table: CONST@ ends at 12, KTQGN@ at 9 and AGC@@@ at 6, and 0
    // is the user's own set. ENVLP@ has no presets. All give an empty string.
    for (const auto& [code, n] : std::vector<std::pair<std::string, int>>{
             {"CONST@", 13}, {"CONST@", 0}, {"KTQGN@", 10}, {"AGC@@@", 7}, {"ENVLP@", 1}})
        EXPECT_EQ(Trevan::GetGainPreset(code, n), "") << code << " " << n;
}

// A null code means the current gain, while a code names an entry directly. A missing entry is
// told apart from an empty one by -1.
TEST(ViewParamEntries, TheTableReadsAndWritesTheNamedOrCurrentEntry) {
    SProcessingSection s = Gain("SECCGN", 2, 1);
    s.entries.push_back({"BGSUB@", {"2.500000"}, 0});
    // The count leaves out the default copies: four sets less two for SECCGN. The single set of
    // BGSUB@ is taken as its default too, so that count is 0.
    EXPECT_EQ(Trevan::GetGainParamCount(nullptr, s), 2);
    EXPECT_EQ(Trevan::GetGainParamCount("BGSUB@", s), 0);
    EXPECT_EQ(Trevan::GetGainParamCount("AGC@@@", s), -1);
    EXPECT_EQ(Trevan::GetProcessEntryMode(nullptr, s), 1);
    EXPECT_EQ(Trevan::GetProcessEntryMode("KTQGN@", s), -1);
    // Index -1 asks for the set at the entry's mode, here 0. Other indices must lie within the
    // list: for SECCGN's four sets, 3 is the last and both 4 and -2 give an empty string.
    EXPECT_EQ(Trevan::GetProcessEntryParam(s, "BGSUB@", -1), "2.500000");
    EXPECT_EQ(Trevan::GetProcessEntryParam(s, "SECCGN", 3), "default\n");
    EXPECT_EQ(Trevan::GetProcessEntryParam(s, "SECCGN", 4), "");
    EXPECT_EQ(Trevan::GetProcessEntryParam(s, "SECCGN", -2), "");

    // Writes to the set at the current mode, 1, and leaves the other sets alone.
    EXPECT_TRUE(Trevan::SetSelectedEntryParam("ATTENU=1\n", nullptr, s));
    EXPECT_EQ(s.entries[0].params[1], "ATTENU=1\n");
    // The mode is stored without a check against the number of sets. The damage shows later: with
    // mode 9 and four sets the next write has no target and is refused.
    EXPECT_TRUE(Trevan::SetGainEntryMode(s, 9));
    EXPECT_TRUE(s.processingChanged);
    EXPECT_FALSE(Trevan::SetSelectedEntryParam("y", nullptr, s));  // mode past the list
    // No entry is called None, so a write to the current gain fails, but naming BGSUB@ still
    // works.
    s.processEntry = "None";
    EXPECT_FALSE(Trevan::SetSelectedEntryParam("y", nullptr, s));
    EXPECT_TRUE(Trevan::SetSelectedEntryParam("3.000000", "BGSUB@", s));
    SProcessingSection none;
    none.processEntry = "None";
    // The change flag is set even though there is no entry to change and the call returns false,
    // so the flag alone does not prove that a mode was stored.
    EXPECT_FALSE(Trevan::SetGainEntryMode(none, 1));
    EXPECT_TRUE(none.processingChanged);

    // A new entry takes the whole list; an existing one only the set at the index, with its mode.
    EXPECT_TRUE(Trevan::SetProcessEntryParam(s, "AGC@@@", {"a", "b"}, 1));
    EXPECT_EQ(Trevan::GetProcessEntryParam(s, "AGC@@@", 0), "a");
    EXPECT_EQ(Trevan::GetProcessEntryMode("AGC@@@", s), 1);
    // Index 0 takes "c" from the new list. The "d" is ignored and the stored "b" stays, so a full
    // list can be passed without overwriting the other sets.
    EXPECT_TRUE(Trevan::SetProcessEntryParam(s, "AGC@@@", {"c", "d"}, 0));
    EXPECT_EQ(s.entries.back().params, (std::vector<std::string>{"c", "b"}));
    EXPECT_EQ(Trevan::GetProcessEntryMode("AGC@@@", s), 0);
    // Refused without a change: a list shorter than the stored one, an index past the end, and an
    // empty code.
    EXPECT_FALSE(Trevan::SetProcessEntryParam(s, "AGC@@@", {"c"}, 0));
    EXPECT_FALSE(Trevan::SetProcessEntryParam(s, "AGC@@@", {"c", "d"}, 2));
    EXPECT_FALSE(Trevan::SetProcessEntryParam(s, "", {"c"}, 0));
}

// Copying, comparing and resetting treat different fields, so a new field of the section has to be
// considered in each of the three.
TEST(ViewParamSections, CopyResetAndCompare) {
    SProcessingSection a = Gain("SECCGN", 2, 1);
    a.gpsConfiguration = "1,1";
    a.topoSamples = 321;
    a.groundZeroSample = 12;
    a.topoVelocity.Set(0.1, UNIT_TYPE::FOOT);
    const SProcessingSection b = Trevan::CopyProcessingSection(a);
    EXPECT_FALSE(Trevan::ProcessingSectionDiffers(a, b));
    EXPECT_EQ(b.topoVelocity.units, UNIT_TYPE::FOOT);

    struct SCase {
        const char* what;
        std::function<void(SProcessingSection&)> change;
        bool differs;
    };
    // The default copy and the topography sample count do not make sections differ. The
    // ground-zero sample and the topography velocity do.
    const std::vector<SCase> cases{
        {"default copy", [](SProcessingSection& s) { s.entries[0].params.back() = "other"; }, false},
        {"stored set", [](SProcessingSection& s) { s.entries[0].params[0] = "other"; }, true},
        {"mode", [](SProcessingSection& s) { s.entries[0].mode = 0; }, true},
        {"current gain", [](SProcessingSection& s) { s.processEntry = "AGC@@@"; }, true},
        {"topography samples", [](SProcessingSection& s) { s.topoSamples = 1; }, false},
        {"ground zero", [](SProcessingSection& s) { s.groundZeroSample = 1; }, true},
        {"topography velocity", [](SProcessingSection& s) { s.topoVelocity.value = 0.2; }, true},
    };
    for (const SCase& c : cases) {
        // A fresh copy for each case, so that changes do not add up. It also shows that the copy
        // owns its entries: if they were shared, a change would reach `a` as well and the two
        // would compare equal.
        SProcessingSection changed = Trevan::CopyProcessingSection(a);
        c.change(changed);
        EXPECT_EQ(Trevan::ProcessingSectionDiffers(a, changed), c.differs) << c.what;
    }

    SProcessingSection reset = b;
    // The reset clears the processing choices and the topography velocity's value, but keeps that
    // velocity's unit, the GPS configuration and the sample count. It is therefore not the same as
    // assigning a new section.
    Trevan::ResetProcessingSection(reset);
    EXPECT_TRUE(reset.entries.empty());
    EXPECT_EQ(reset.processEntry, "");
    EXPECT_EQ(reset.topoVelocity.value, 0);
    EXPECT_EQ(reset.topoVelocity.units, UNIT_TYPE::FOOT);
    EXPECT_EQ(reset.gpsConfiguration, "1,1");
    EXPECT_EQ(reset.topoSamples, 321);
}

}  // namespace
