#pragma once
// The slice viewer's settings: how the grid's lines are processed and sliced, and how the views draw.
// One record lives in the document; dialogs and views keep copies by value and hand them back, and the
// document stores a copy only when it compares unequal, so the equality rules below decide what
// triggers reprocessing and redrawing.

#include <array>
#include <cstdint>
#include <string>

#include "utils/core/units/measure.h"

namespace Orlo::Kordel {

/// The slice viewer's comparison of doubles: equal within one double epsilon, relative.
bool ApproximatelyEqualDbl(double a, double b);

/// One SEC gain group.
struct SGainParams {
    double attenuation = 0.0;
    double startGain = 0.0;
    double maxGain = 0.0;
    /// The values were computed automatically or read back complete.
    bool valid = false;
};

/// How the lines are processed and sliced.
struct SProcessParams {
    bool backgroundSubtraction = false;
    bool backgroundSubtractionLocal = false;
    bool sliceProcessing = false;
    bool migration = false;
    bool dewow = false;
    bool envelope = false;
    bool sliceByTime = false;
    bool maxSliceDepthUser = false;
    bool interpolationLimitUser = false;
    bool autoProcessingDlgOpen = false;
    bool gain = false;
    bool autoGainPending = false;
    int32_t gainMode = 0;  ///< 0 Auto, 1 Level, 2 User
    int32_t gainLevel = 0;
    SGainParams secGain;
    SGainParams secGainAuto;
    SGainParams secGainUser;
    double sliceOverlap = 0.0;  ///< percent
    bool amplitudeEqualization = false;
    int32_t ampEqMode = 0;  ///< 0 Auto, 1 Level, 2 User
    int32_t ampEqLevel = 0;
    double ampEqAttenuation = 0.0;
    double ampEqStartGain = 0.0;
    double ampEqMaxGain = 0.0;
    double ampEqUserAttenuation = 0.0;
    double ampEqUserStartGain = 0.0;
    double ampEqUserMaxGain = 0.0;
    int32_t xySlice = 0;        ///< 0 X lines, 1 Y lines, 2 both
    int32_t dataLimitType = 0;  ///< 0 Outer, 1 Clipped, 2 Inner, 3 User
    SMeasure bgrSubLocalValue{0.0, UNIT_TYPE::METER};
    SMeasure gprVelocity{0.0, UNIT_TYPE::METER};
    SMeasure sliceResolution{0.0, UNIT_TYPE::METER};
    SMeasure sliceThickness{0.0, UNIT_TYPE::METER};
    SMeasure maxSliceDepth{0.0, UNIT_TYPE::METER};
    SMeasure interpolationLimit{0.0, UNIT_TYPE::METER};
    SRectMeasure dataLimit{0.0, 0.0, 0.0, 0.0, UNIT_TYPE::METER};
    int32_t pcdScale = 0;

    /// Equal in everything that changes processing; levels, the data-limit type, the pending flag and
    /// the user's kept values take no part (see the .cpp).
    bool operator==(const SProcessParams& other) const;
    bool operator!=(const SProcessParams& other) const { return !(*this == other); }
};

/// How the views draw.
struct SViewSettings {
    Enum<UNIT_TYPE> displayUnit = UNIT_TYPE::NONE;
    uint32_t cursorColour = 0;  ///< R | G << 8 | B << 16
    uint32_t scaleColour = 0;
    uint32_t linesColour = 0;
    int32_t sliceContrast = 0;
    int32_t sliceSensitivity = 0;
    int32_t xsContrast = 0;
    int32_t xsSensitivity = 0;
    bool fullDepth = false;
    /// No unit: a factor of the maximum slice depth; a time unit: a two-way time; else a depth.
    SMeasure depthLimit{0.0, UNIT_TYPE::METER};
    std::array<char, 260> xsColourMap{};
    std::array<char, 260> sliceColourMap{};

    /// Any member differs exactly (the depth limit bit for bit, the names byte by byte).
    bool operator!=(const SViewSettings& other) const;
};

/// The document's whole record: processing first, view second.
struct SDRNSettings {
    SProcessParams process;
    SViewSettings view;
};

/// One preset gain level: attenuation (dB/m), start gain, maximum gain, as shown.
struct SGainLevelPreset {
    const char* attenuation;
    const char* startGain;
    const char* maxGain;
};
/// The twelve preset levels shared by the SEC gain and the amplitude equalisation; member value k is row k.
extern const std::array<SGainLevelPreset, 12> GainLevelPresets;
/// Copies preset row `level` into a gain group's three values; false (nothing changed) out of range.
bool ApplyGainLevel(SGainParams& gain, int level);

/// "A", "L", "U" for modes 0, 1, 2 (anything else "U").
std::string GainModeShortText(int mode);
/// "Auto", "Level-<level + 1>", "User".
std::string GainModeLongText(int mode, int level);
/// "A" or "N" 0, "L" 1, any other text 2.
int ParseGainModeText(const std::string& text);
/// "X", "Y", "X&Y".
std::string XySliceText(int xySlice);
/// Case ignored; 2 when nothing matches.
int ParseXySliceText(const std::string& text);
/// "Outer", "Clipped", "Inner", "User", "Na" for any other value.
std::string DataLimitTypeText(int type);
/// Case ignored: "Inner" 2, "Clipped" 1, "Outer" 0, anything else 3.
int ParseDataLimitTypeText(const std::string& text);
/// "r,g,b" of a colour value.
std::string ColourText(uint32_t colour);
/// Three comma-separated decimal components; false (colour unchanged) when the text is not that.
bool ParseColourText(const std::string& text, uint32_t& colour);

}  // namespace Orlo::Kordel
