/*
 * Computes a straight GPS track once, in SyntheticFixes, and renders it in two file formats. Each
 * fix already carries its finished GGA sentence, so both renderers only add their own trace and
 * position columns around it. The renderers return bytes, and WriteSyntheticFile is the separate
 * step that stores them.
 */
#include "testing/synthetic/synthetic_gps.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "utils/core/units/number_text.h"

// The fixtures are files: their numbers are written with a decimal point whatever locale the test
// program runs under (a widget test's QApplication takes the user's).

namespace Orlo::Testing {

namespace {

using NumberText::Fixed;

/// `text` padded on the left with zeros to `width` characters, as printf's "%0*" flag pads a number.
std::string ZeroPadded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

/// Degrees as NMEA degrees and minutes with a hemisphere letter.
std::string Ddm(double degrees, int degreeDigits, char positive, char negative) {
    // 48.1173 splits into 48 degrees and 7.038 minutes and comes out as "4807.038000,N". The sign
    // survives only in the hemisphere letter.
    const double a = std::fabs(degrees);
    double whole = std::floor(a);
    double minutes = (a - whole) * 60.0;
    if (minutes >= 59.9999995) {  // would print as 60.000000
        whole += 1.0;
        minutes = 0.0;
    }
    // Nine characters are two minute digits, the point and six decimals, so the minutes keep their
    // width below 10.
    return ZeroPadded(NumberText::Integer(static_cast<int>(whole)), static_cast<std::size_t>(degreeDigits)) +
           ZeroPadded(Fixed(minutes, 6), 9) + "," + (degrees < 0 ? negative : positive);
}

}  // namespace

std::string GgaSentence(double timeOfDay_s, double latitude, double longitude, double altitude, int quality,
                        int satellites, double hdop, double geoidSeparation) {
    // Wraps a track that runs past midnight: 86401 s becomes 000001.00.
    const double t = std::fmod(timeOfDay_s, 86400.0);
    const int hours = static_cast<int>(t / 3600);
    const int minutes = static_cast<int>((t - hours * 3600) / 60);
    const double seconds = t - hours * 3600 - minutes * 60;
    const std::string time = ZeroPadded(NumberText::Integer(hours), 2) +
                             ZeroPadded(NumberText::Integer(minutes), 2) + ZeroPadded(Fixed(seconds, 2), 5);
    const std::string tail = "," + NumberText::Integer(quality) + "," +
                             ZeroPadded(NumberText::Integer(satellites), 2) + "," + Fixed(hdop, 1) + "," +
                             Fixed(altitude, 1) + ",M," + Fixed(geoidSeparation, 1) + ",M,,";
    const std::string body =
        "GPGGA," + time + "," + Ddm(latitude, 2, 'N', 'S') + "," + Ddm(longitude, 3, 'E', 'W') + tail;
    // The checksum is the XOR of the characters between "$" and "*", so both are added only after
    // it is computed.
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char check[8];
    std::snprintf(check, sizeof check, "*%02X", sum);
    return "$" + body + check;
}

std::vector<SyntheticFix> SyntheticFixes(const SyntheticGpsOptions& o) {
    constexpr double kMetresPerDegree = 111320.0;
    const double heading = o.heading_deg * M_PI / 180.0;
    std::vector<SyntheticFix> fixes;
    for (uint32_t i = 0; i < o.fixes; ++i) {
        SyntheticFix f;
        // Every column is derived from this trace offset rather than summed up, so rounding does
        // not build up along the track. With the defaults, i = 3 gives index 15: trace 16, tick
        // 150, position 0.75 m, elapsed 1.5 s.
        const uint32_t index = i * o.tracesPerFix;
        f.trace = o.firstTrace + index;
        f.odoTick = index * o.ticksPerTrace;
        f.position = index * o.traceStep_m;
        f.elapsed = index * o.traceInterval_s;
        f.timeOfDay = o.startTimeOfDay_s + f.elapsed;
        // Ground distance comes from speed and time, independently of the position column: at
        // elapsed 1.5 s it is 3 m by default, while the position says 0.75 m.
        const double d = o.speed_m_s * f.elapsed;
        f.latitude = o.lat0 + d * std::cos(heading) / kMetresPerDegree;
        // A degree of longitude shrinks with the cosine of the latitude. Taking lat0 for all fixes
        // keeps the track straight in degrees, but lat0 must stay away from the poles, where the
        // divisor nears 0.
        f.longitude = o.lon0 + d * std::sin(heading) / (kMetresPerDegree * std::cos(o.lat0 * M_PI / 180.0));
        f.altitude = o.altitude;
        f.sentence = GgaSentence(f.timeOfDay, f.latitude, f.longitude, f.altitude, o.quality);
        fixes.push_back(f);
    }
    return fixes;
}

std::string Gp2HeaderBlock(const std::string& date, const std::string& dip) {
    std::string block = ";GPS@@@\r\n;Ver=1.1.0\r\n;DIP=" + dip + "\r\n;Date=" + date + "\r\n;---";
    // 254 characters plus the closing CR LF make 256 bytes. Longer text has to stop here, because
    // the unsigned subtraction below would wrap to a huge count.
    if (block.size() > 254) throw std::runtime_error("header text too long");
    block.append(254 - block.size(), '-');
    return block + "\r\n";
}

std::string SyntheticGp2Bytes(const SyntheticGpsOptions& o) {
    std::string bytes = Gp2HeaderBlock(o.date);
    for (const std::string& c : o.comments) bytes += ";" + c + "\r\n";
    bytes += "traces,odo_tick,pos(m),time_elapsed(s),GPS\r\n";
    for (const SyntheticFix& f : SyntheticFixes(o)) {
        // The sentence is quoted because it contains commas itself, which would otherwise read as
        // further columns.
        bytes += std::to_string(f.trace) + "," + std::to_string(f.odoTick) + "," +
                 NumberText::General(f.position, 15) + "," + NumberText::General(f.elapsed, 15) + ",\"" +
                 f.sentence + "\"\r\n";
    }
    return bytes;
}

std::string SyntheticGpsV1Text(const SyntheticGpsOptions& o, double metresPerUnit) {
    std::string text = "; acquisition GPS log\n";
    for (const SyntheticFix& f : SyntheticFixes(o)) {
        // Positions are kept in metres and converted here: 0.75 m with 0.3048 metres per unit is
        // written as 2.460630. metresPerUnit must not be 0.
        text += "Trace #" + std::to_string(f.trace) + " position " + Fixed(f.position / metresPerUnit, 6) +
                "\n" + f.sentence + "\n";
    }
    return text;
}

void WriteSyntheticFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first forces the buffered bytes out, so a failure at that late point is also seen by
    // the check below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace Orlo::Testing
