#pragma once
// The acquisition settings of GPR data as a grid file's Settings element holds them.

#include <cstdint>
#include <string>
#include <vector>

#include "utils/core/units/measure.h"

namespace Orlo {

class CJQLXmlFile;

/// Root of the settings block versions.
class CJqlSettingsBlock {
public:
    CJqlSettingsBlock() = default;
    CJqlSettingsBlock(const CJqlSettingsBlock&) = default;
    CJqlSettingsBlock& operator=(const CJqlSettingsBlock&) { return *this; }
    virtual ~CJqlSettingsBlock() = default;
};

/// The settings of one Settings element (version 1.2.0 as written).
class CJqlSettingsBlock_V110 : public CJqlSettingsBlock {
public:
    /// Survey mode codes.
    enum ESurveyMode : std::int32_t { Reflection = 0, CmpWarr = 1, TransMop = 2, TransZop = 3, TransVrp = 4 };

    /// One antenna: position (metres for relative and absolute references) and orientation (degrees).
    struct SAntenna {
        double x = 0.0, y = 0.0, z = 0.0;
        /// 0 relative, 1 absolute, 2 file, 3 trace header.
        std::int32_t positionReference = 0;
        double orientationX = 0.0, orientationY = 0.0, orientationZ = 0.0;
        /// 0 spherical, 1 perpendicular, 2 parallel, 3 explicit angles.
        std::int32_t orientationKind = 0;
        std::int32_t reversed = 0;
        /// 0 relative, 1 absolute, 2 file.
        std::int32_t orientationReference = 0;
        std::string orientationUnits;
    };

    CJqlSettingsBlock_V110() = default;
    ~CJqlSettingsBlock_V110() override = default;

    /// Reads the Settings element at the cursor; 1 when every required child was there, else 0. Messages
    /// ("\nError: ..." and "\nWarning: ...") are appended; the cursor ends on the Settings element.
    int LoadSettings(CJQLXmlFile* file, std::string& messages);
    /// 1 when the acquisition values and the receiver are equal (reals exactly, NaN never).
    int Compare(const CJqlSettingsBlock_V110* other) const;
    /// Copies what Compare compares; the transmitter and the processes stay.
    void operator=(const CJqlSettingsBlock_V110* other);
    /// Identity, not contents: 1 when other is another object.
    int operator!=(const CJqlSettingsBlock_V110* other) const { return other != this ? 1 : 0; }
    /// Distance between two antenna positions, without unit conversion.
    static double AntennaSeparation(SAntenna a, SAntenna b);

    std::int32_t sampleCount = 0;
    double timeWindow = 0.0;
    double timeZero = 0.0;
    double sampleInterval = 0.0;
    SMeasure stepSize{0.0, UNIT_TYPE::METER};
    double frequency = 0.0;
    double pulseVoltage = 0.0;
    double odometerTicksPerMetre = 0.0;
    std::int32_t odometerSensorId = 0;
    std::int32_t surveyMode = 0;
    std::vector<std::string> processes;
    SAntenna receiver;
    SAntenna transmitter;

private:
    void LoadAntenna(CJQLXmlFile* file, SAntenna& antenna);
};

/// The banner of the settings block, cut to size - 1 characters and terminated.
void JQLSettingsBlock_GetVerStr(char* buffer, int size);

}  // namespace Orlo
