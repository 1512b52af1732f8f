#pragma once
// The line viewer's reader of a line's .HD text header: the first thirteen keys in a fixed order, one
// to a line, then a free scan of the rest for processing-history and survey lines.

#include <cstdint>
#include <string>

#include "utils/core/units/measure.h"

namespace Trevan {

/// The values of one .HD header as the viewer uses them. Quantities hold 0 m until a load fills them;
/// the plain numbers hold nothing meaningful before a successful load.
struct SHDHeader {
    std::string description1;  ///< the file's second line, when it stands before the date line
    std::string description2;
    std::string description3;
    std::string date;  ///< the line before "NUMBER OF TRACES" when it reads as a date, trimmed
    int32_t numberOfTraces = 0;
    int32_t pointsPerTrace = 0;
    double timeZeroPoint = 0;   ///< a 1-based sample number
    double timeWindow = 0;      ///< ns
    double sampleInterval = 0;  ///< ns: time window / points per trace
    Orlo::SMeasure startPosition;
    Orlo::SMeasure finalPosition;  ///< half a step added for a line of one trace
    Orlo::SMeasure stepSize;
    Orlo::SMeasure axisStart;
    Orlo::SMeasure axisEnd;
    Orlo::SMeasure axisStep;
    double odometerCalibration = 0;  ///< ticks per metre
    double frequency = 0;            ///< MHz
    Orlo::SMeasure antennaSeparation;
    double pulserVoltage = 0;
    int32_t numberOfStacks = 0;
    std::string surveyMode;    ///< as written after "="
    std::string stackingType;  ///< upper-cased, as written after "="
    bool dewowApplied = false;
    int32_t positionMode = 0;  ///< 0 none, 1 X Y Z, 2 with a UTM zone, 3 latitude/longitude
    std::string utmZone;
    bool cmpVelocityAnalysis = false;
    bool gainApplied = false;
    bool topographyShifted = false;
    double datum = 0;                   ///< -1 when none was read
    Orlo::SMeasure topographyVelocity;  ///< length per ns, in its length unit
    Orlo::S2DMeasure elevationRange;    ///< x top (maximum), y bottom (minimum); -1 when none was read
    bool cmpSurvey = false;
    int32_t firstTraceNumber = 1;
};

/// Reads a .HD header into an SHDHeader. Numbers are read without the process locale.
class CHDFile {
public:
    CHDFile() = default;
    virtual ~CHDFile() = default;
    CHDFile(const CHDFile&) = default;
    CHDFile& operator=(const CHDFile&) = default;

    /// Reads the file at path (exactly that name). 0 loaded; a positive system error code when it cannot
    /// be opened (2: not found; EINVAL: not a regular file, which is never waited on); -1 fewer than 16
    /// lines, no "NUMBER OF TRACES" from the second line on, a key of the fixed block not on its line, or a
    /// trace or sample count that is negative or not a number; -2 a position unit that is unknown or a time.
    /// Fields read before a failure keep their values, but the header stays unavailable.
    int Load(const std::string& path);
    /// The header after a successful load, else null.
    const SHDHeader* GetHeader() const { return loaded_ ? &header_ : nullptr; }
    /// Sets the header's time-zero point (a 1-based sample number) in memory; the file is not written.
    void SetTimeZeroPoint(double point) { header_.timeZeroPoint = point; }
    const std::string& GetPath() const { return path_; }

private:
    std::string path_;
    bool loaded_ = false;
    SHDHeader header_;
};

}  // namespace Trevan
