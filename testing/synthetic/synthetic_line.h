#pragma once
// Synthetic GPR lines for tests, fuzz seeds, benchmarks and demos: a `.HD` header and a `.DT1` trace
// file written byte for byte from the file formats themselves, independently of the library's readers
// and writers. The radargram shows a direct wave, a few gently dipping layers and diffraction
// hyperbolas, plus noise; every value is a deterministic function of the options and the seed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Orlo::Testing {

/// Everything a synthetic line can vary. The defaults give a small valid line in metres.
struct SyntheticLineOptions {
    uint32_t traces = 100;
    uint32_t samples = 512;

    // Header values (written with the stream's default number format).
    std::string idLine = "1234";
    std::vector<std::string> descriptions = {"Synthetic line"};  ///< up to three are read back
    std::string dateLine = "2013-Jan-05";
    double timeZeroPt = 25;
    double timeWindow_ns = 100;
    double startPosition = 0;
    double stepSize = 0.05;
    std::string positionUnits = "m";
    double frequency_MHz = 250;
    double antennaSeparation = 1;
    double pulserVoltage = 400;
    int32_t stacks = 4;
    std::string surveyMode = "Reflection";
    double odometerCal = 0;    ///< written only when not 0
    std::string stackingType;  ///< written only when not empty
    /// Keyed lines that are not parameters ("COLLECTED BY = ..."), written after the parameter keys.
    std::vector<std::string> keyedLines;
    /// Free remarks, written last.
    std::vector<std::string> comments;
    /// Key spelling of the sample count: "NUMBER OF PTS/TRC" or "NUMBER OF SAMPLES".
    std::string samplesKey = "NUMBER OF PTS/TRC";

    // Trace headers.
    std::map<uint32_t, std::string> fiducials;  ///< trace index -> comment; comment flag 1
    std::vector<uint32_t> skippedTraces;        ///< flags value 4; comment "SKIP" unless a fiducial
    double startTimeOfDay_s = 36000;            ///< wraps at midnight
    double traceInterval_s = 0.1;
    uint32_t odometerTicksPerTrace = 10;
    bool gps = false;  ///< GPS X, Y, Z in the headers: a straight line from (gpsX0, gpsY0)
    double gpsX0 = 500000, gpsY0 = 4800000, gpsZ = 120;
    double topography = 0;  ///< elevation in every header

    // Radargram.
    uint32_t seed = 1;
    double noise = 120;  ///< peak noise amplitude in counts
    int layers = 3;
    int hyperbolas = 3;
    double velocity_m_per_ns = 0.1;

    // File names: stem + these extensions.
    std::string hdExtension = ".HD";
    std::string dt1Extension = ".DT1";
};

/// The files of one written line.
struct SyntheticLine {
    std::filesystem::path hd;
    std::filesystem::path dt1;
    uint64_t dt1Bytes = 0;
};

/// The `.HD` text with CR LF line ends.
std::string SyntheticHdText(const SyntheticLineOptions& options);
/// One trace record of the `.DT1`: the 128-byte header and the 16-bit samples, little-endian.
std::string SyntheticTraceRecord(const SyntheticLineOptions& options, uint32_t trace);
/// The sample value the record of that trace holds at that index.
int16_t SyntheticSample(const SyntheticLineOptions& options, uint32_t trace, uint32_t sample);
/// Writes stem + extensions; throws std::runtime_error when a file cannot be written.
SyntheticLine WriteSyntheticLine(const std::filesystem::path& stem, const SyntheticLineOptions& options = {});

}  // namespace Orlo::Testing
