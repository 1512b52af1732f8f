#pragma once
// Synthetic GPS data for tests, fuzz seeds and benchmarks: GGA sentences along a straight track and the
// ".gp2" and ".gps" files that tie them to traces, written byte for byte from the formats themselves,
// independently of the library's readers and writers.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orlo::Testing {

/// Everything a synthetic GPS track can vary. The defaults give a short valid track north of Munich.
struct SyntheticGpsOptions {
    uint32_t fixes = 50;
    uint32_t firstTrace = 1;
    uint32_t tracesPerFix = 5;     ///< the traces between two fixes
    double traceInterval_s = 0.1;  ///< trace time step (elapsed time column)
    double traceStep_m = 0.05;     ///< trace position step (position column)
    uint32_t ticksPerTrace = 10;
    double startTimeOfDay_s = 36000;  ///< sentence time of the first fix
    double lat0 = 48.1173, lon0 = 11.5166, altitude = 545.4;
    double heading_deg = 45;  ///< clockwise from north
    double speed_m_s = 2.0;   ///< along the track, per second of sentence time
    int quality = 1;
    std::string date = "2013-Jan-05 10:00:00";
    std::vector<std::string> comments;
};

/// One fix of the track and the trace it is tied to.
struct SyntheticFix {
    uint32_t trace = 0;
    uint32_t odoTick = 0;
    double position = 0;
    double elapsed = 0;
    double timeOfDay = 0;
    double latitude = 0, longitude = 0, altitude = 0;
    std::string sentence;
};

/// A GGA sentence with its checksum: time hhmmss.ss, minutes with six decimals.
std::string GgaSentence(double timeOfDay_s, double latitude, double longitude, double altitude,
                        int quality = 1, int satellites = 8, double hdop = 0.9,
                        double geoidSeparation = 46.9);
/// The fixes of the track, in trace order.
std::vector<SyntheticFix> SyntheticFixes(const SyntheticGpsOptions& options);
/// The 256-byte tagged header block of a ".gp2" file with the given DIP.
std::string Gp2HeaderBlock(const std::string& date, const std::string& dip = "7301-08815-00");
/// A whole ".gp2" file: header, comments, column line and one record line per fix (CR LF line ends).
std::string SyntheticGp2Bytes(const SyntheticGpsOptions& options);
/// The ".gps" acquisition text: a "Trace #" line per fix followed by its sentence.
std::string SyntheticGpsV1Text(const SyntheticGpsOptions& options, double metresPerUnit = 1.0);
/// Writes the bytes to the file; throws std::runtime_error when it cannot.
void WriteSyntheticFile(const std::filesystem::path& file, const std::string& bytes);

}  // namespace Orlo::Testing
