/*
 * Compares settings records field by field and turns their coded choices into text and back. The
 * process comparison allows small differences in gains and measures, while the view comparison is
 * exact. The mode, line and limit parsers never fail: unknown text falls into their last choice.
 * Applying a preset and parsing a colour can fail, and then they return false with the target
 * untouched. Nothing here keeps state between calls, so they may be made in any order.
 */
#include "apps/slice_viewer/slices/settings_records.h"

#include <cfloat>
#include <cstring>
#include <string_view>

#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo::Kordel {

bool ApproximatelyEqualDbl(double a, double b) {
    return ApproximatelyEqual(a, b, DBL_EPSILON);
}

namespace {

// The valid flag is left out, so two groups with the same three numbers count as equal even when
// only one is marked valid.
bool SameGainValues(const SGainParams& a, const SGainParams& b) {
    return ApproximatelyEqualDbl(a.attenuation, b.attenuation) &&
           ApproximatelyEqualDbl(a.startGain, b.startGain) && ApproximatelyEqualDbl(a.maxGain, b.maxGain);
}

bool SameQuantity(const SMeasure& a, const SMeasure& b) {
    return CMeasure::Equals(a, b, 1e-6);
}

}  // namespace

// Leaves at the first difference, plain flags and modes first, then gains, measures and the data
// limit. A field added to the record changes nothing here until it is compared too.
bool SProcessParams::operator==(const SProcessParams& o) const {
    if (backgroundSubtraction != o.backgroundSubtraction ||
        backgroundSubtractionLocal != o.backgroundSubtractionLocal || sliceProcessing != o.sliceProcessing ||
        migration != o.migration || dewow != o.dewow || envelope != o.envelope ||
        sliceByTime != o.sliceByTime || maxSliceDepthUser != o.maxSliceDepthUser ||
        interpolationLimitUser != o.interpolationLimitUser ||
        autoProcessingDlgOpen != o.autoProcessingDlgOpen || gain != o.gain ||
        amplitudeEqualization != o.amplitudeEqualization || gainMode != o.gainMode ||
        ampEqMode != o.ampEqMode || xySlice != o.xySlice)
        return false;
    // The user's own attenuation takes no part: only what is in force or computed counts.
    if (!SameGainValues(secGain, o.secGain) || !SameGainValues(secGainAuto, o.secGainAuto) ||
        !ApproximatelyEqualDbl(secGainUser.startGain, o.secGainUser.startGain) ||
        !ApproximatelyEqualDbl(secGainUser.maxGain, o.secGainUser.maxGain) ||
        !ApproximatelyEqualDbl(sliceOverlap, o.sliceOverlap) ||
        !ApproximatelyEqualDbl(ampEqAttenuation, o.ampEqAttenuation) ||
        !ApproximatelyEqualDbl(ampEqStartGain, o.ampEqStartGain) ||
        !ApproximatelyEqualDbl(ampEqMaxGain, o.ampEqMaxGain))
        return false;
    if (!SameQuantity(bgrSubLocalValue, o.bgrSubLocalValue) || !SameQuantity(gprVelocity, o.gprVelocity) ||
        !SameQuantity(sliceResolution, o.sliceResolution) ||
        !SameQuantity(sliceThickness, o.sliceThickness) || !SameQuantity(maxSliceDepth, o.maxSliceDepth) ||
        !SameQuantity(interpolationLimit, o.interpolationLimit))
        return false;
    // Each bound in the other record's unit: the same numbers in different units are a different area.
    const auto bound = [&](double mine, double theirs) {
        // My number is converted from my unit into the other's before the two are compared, so the
        // result depends on the units of both records.
        return ApproximatelyEqualDbl(CMeasure::ConvertTo(mine, dataLimit.units, o.dataLimit.units), theirs);
    };
    if (!bound(dataLimit.bottom, o.dataLimit.bottom) || !bound(dataLimit.top, o.dataLimit.top) ||
        !bound(dataLimit.left, o.dataLimit.left) || !bound(dataLimit.right, o.dataLimit.right))
        return false;
    return pcdScale == o.pcdScale;
}

// The depth limit is compared by its bits, so 0.0 and -0.0 differ, while a NaN equals an identical
// NaN and does not report a change for ever.
bool SViewSettings::operator!=(const SViewSettings& o) const {
    if (displayUnit != o.displayUnit || cursorColour != o.cursorColour || scaleColour != o.scaleColour ||
        linesColour != o.linesColour || sliceContrast != o.sliceContrast ||
        sliceSensitivity != o.sliceSensitivity || xsContrast != o.xsContrast ||
        xsSensitivity != o.xsSensitivity || fullDepth != o.fullDepth ||
        std::memcmp(&depthLimit.value, &o.depthLimit.value, sizeof(double)) != 0 ||
        depthLimit.units != o.depthLimit.units)
        return true;
    // The comparison stops at the terminating zero, so leftover bytes behind a shorter name do not
    // count; the array size bounds it when a name fills the whole array.
    return std::strncmp(xsColourMap.data(), o.xsColourMap.data(), xsColourMap.size()) != 0 ||
           std::strncmp(sliceColourMap.data(), o.sliceColourMap.data(), sliceColourMap.size()) != 0;
}

const std::array<SGainLevelPreset, 12> GainLevelPresets = {{
    {"0.00", "0.50", "500.00"},
    {"0.25", "1.00", "500.00"},
    {"0.50", "1.50", "500.00"},
    {"1.00", "2.00", "500.00"},
    {"2.00", "2.50", "500.00"},
    {"4.00", "3.50", "500.00"},
    {"6.00", "4.00", "500.00"},
    {"8.00", "4.50", "1000.00"},
    {"12.00", "5.00", "1000.00"},
    {"16.00", "5.50", "1000.00"},
    {"24.00", "6.50", "1000.00"},
    {"32.00", "10.00", "1000.00"},
}};

// Level 7 gives attenuation 8.0, start gain 4.5 and maximum gain 1000.0. The group's valid flag is
// left as it was.
bool ApplyGainLevel(SGainParams& gain, int level) {
    // Checked before anything is written, since a negative level cast to size_t would index far
    // past the table.
    if (level < 0 || level >= int(GainLevelPresets.size())) return false;
    const SGainLevelPreset& row = GainLevelPresets[size_t(level)];
    gain.attenuation = NumberText::ToDouble(row.attenuation);
    gain.startGain = NumberText::ToDouble(row.startGain);
    gain.maxGain = NumberText::ToDouble(row.maxGain);
    return true;
}

std::string GainModeShortText(int mode) {
    return mode == 0 ? "A" : mode == 1 ? "L" : "U";
}

// Levels count from 0 in the record but from 1 in the text, so level 0 reads "Level-1" and the
// last preset, 11, reads "Level-12".
std::string GainModeLongText(int mode, int level) {
    if (mode == 0) return "Auto";
    if (mode == 1) return "Level-" + std::to_string(level + 1);
    return "User";
}

// Case matters here, unlike in the other parsers: "a" gives 2. "N" is accepted although
// GainModeShortText never writes it.
int ParseGainModeText(const std::string& text) {
    if (text == "A" || text == "N") return 0;
    if (text == "L") return 1;
    return 2;
}

std::string XySliceText(int xySlice) {
    return xySlice == 0 ? "X" : xySlice == 1 ? "Y" : "X&Y";
}

int ParseXySliceText(const std::string& text) {
    if (EqualsIgnoringAsciiCase(text, "X")) return 0;
    if (EqualsIgnoringAsciiCase(text, "Y")) return 1;
    return 2;
}

std::string DataLimitTypeText(int type) {
    switch (type) {
        case 0:
            return "Outer";
        case 1:
            return "Clipped";
        case 2:
            return "Inner";
        case 3:
            return "User";
        default:
            return "Na";
    }
}

// "Na" is not recognised, so a value outside 0 to 3 written by DataLimitTypeText comes back as 3.
int ParseDataLimitTypeText(const std::string& text) {
    if (EqualsIgnoringAsciiCase(text, "Inner")) return 2;
    if (EqualsIgnoringAsciiCase(text, "Clipped")) return 1;
    if (EqualsIgnoringAsciiCase(text, "Outer")) return 0;
    return 3;
}

// The lowest byte comes first and the top byte is dropped: 0xFF8010 gives "16,128,255".
std::string ColourText(uint32_t colour) {
    return std::to_string(colour & 0xff) + "," + std::to_string((colour >> 8) & 0xff) + "," +
           std::to_string((colour >> 16) & 0xff);
}

bool ParseColourText(const std::string& text, uint32_t& colour) {
    // Three numbers of 0 to 255 parted by commas, and nothing after the third.
    uint32_t parts[3] = {0, 0, 0};
    std::string_view rest = text;
    for (int i = 0; i < 3; ++i) {
        std::size_t used = 0;
        const long long value = NumberText::ToInteger(rest, &used);
        // The range is checked on the wide value, before narrowing, so 300 is refused rather than
        // cut down to 44.
        if (used == 0 || value < 0 || value > 255) return false;
        parts[i] = uint32_t(value);
        rest.remove_prefix(used);
        if (i < 2) {
            // A comma is required after the first two numbers only; "1,2" fails here because
            // nothing is left after the 2.
            if (rest.empty() || rest.front() != ',') return false;
            rest.remove_prefix(1);
        }
    }
    if (!rest.empty()) return false;
    // Written only once all three parts have passed, so a failure leaves the caller's colour
    // alone. "16,128,255" becomes 0xFF8010, with the top byte zero.
    colour = parts[0] | (parts[1] << 8) | (parts[2] << 16);
    return true;
}

}  // namespace Orlo::Kordel
