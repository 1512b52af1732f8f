/*
 * Turns a line's text header into an SHDHeader. ReadLines takes in the whole file; Load then finds
 * the line with the trace count, reads thirteen keys at fixed distances from it, scans the
 * remaining lines for processing notes, and last derives the elevation range and the axis. Values
 * go straight into header_ as they are read, so loaded_ alone decides whether GetHeader hands them
 * out. The position unit has to be settled before the calibration, the elevation range and the
 * axis, which build on it.
 */
#include "apps/viewer_common/linefiles/hd_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"

namespace Trevan {
namespace {

using Orlo::CMeasure;
using Orlo::UNIT_TYPE;
// Header values are the leading number after the "=", read as the C library reads it in the "C" locale.
using Orlo::NumberText::ToDouble;
using Orlo::NumberText::ToInt32;

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

/// The text after the first "=" of line, or the whole line without one.
std::string AfterEquals(const std::string& line) {
    const std::size_t p = line.find('=');
    return p == std::string::npos ? line : line.substr(p + 1);
}

/// The text after the first "=" at or after from; empty when there is none.
std::string AfterEqualsFrom(const std::string& line, std::size_t from) {
    const std::size_t p = line.find('=', from);
    return p == std::string::npos ? std::string() : line.substr(p + 1);
}

bool Has(const std::string& line, const char* key) {
    return line.find(key) != std::string::npos;
}

std::string Upper(std::string s) {
    // Only ASCII letters change and the length stays the same, whatever the locale.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string Trimmed(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (Blank(s[b]) || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (Blank(s[e - 1]) || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return s.substr(b, e - b);
}

/// Reads every line of the file, line ends removed (LF or CR LF; a stray CR at the end goes too). 0, or
/// the system's error code when the file cannot be opened; EINVAL when it is no regular file (a pipe
/// would keep the program waiting for ever, a device for ever reading).
int ReadLines(const std::string& path, std::vector<std::string>& lines) {
    // Without O_NONBLOCK the open itself would wait on a pipe that has no writer, before its type
    // could be looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // An errno of 0 must not get through, as the caller reads 0 as success.
    if (fd < 0) return errno > 0 ? errno : EIO;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return EINVAL;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // Kept before close, which may overwrite errno.
        const int error = errno > 0 ? errno : EIO;
        ::close(fd);
        return error;
    }
    std::string line;
    char buffer[4096];
    bool any = false;
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        for (std::size_t i = 0; i < n; ++i) {
            // Notes bytes since the last line end: "a\nb" and "a\nb\n" both give two lines, with
            // no empty third one.
            any = true;
            if (buffer[i] == '\n') {
                while (!line.empty() && line.back() == '\r') line.pop_back();
                lines.push_back(std::move(line));
                // A moved-from string has no specified content, so it is emptied before the next
                // line is gathered.
                line.clear();
                any = false;
            } else {
                line += buffer[i];
            }
        }
    }
    // Asked before fclose, which ends the stream and closes fd with it.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return EIO;
    if (any) {
        while (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return 0;
}

}  // namespace

int CHDFile::Load(const std::string& path) {
    // Lowered first and raised only after the last check, so a failed reload does not leave the
    // earlier header on offer.
    loaded_ = false;
    path_ = path;
    std::vector<std::string> lines;
    if (const int error = ReadLines(path, lines)) return error;
    if (lines.size() < 16) return -1;

    // 0 doubles as "not found", which works because the search starts at the second line.
    std::size_t L = 0;
    for (std::size_t i = 1; i < lines.size() && L == 0; ++i)
        if (Has(lines[i], "NUMBER OF TRACES")) L = i;
    if (L == 0) return -1;
    SHDHeader& h = header_;

    // D is the index where the descriptions must stop: the date line if there is one, else the
    // first key. With the date at index 3 and the count at 4, D is 3 and only the first two
    // descriptions are taken.
    std::size_t D = L;
    if (Orlo::CStr::LooksLikeDate(lines[L - 1], nullptr, false)) {
        h.date = Trimmed(lines[L - 1]);
        D = L - 1;
    }
    if (D >= 2) h.description1 = lines[1];
    if (D >= 3) h.description2 = lines[2];
    if (D >= 4) h.description3 = lines[3];

    static const char* const kKeys[13] = {"NUMBER OF TRACES",   "NUMBER OF PTS/TRC",  "TIMEZERO AT POINT",
                                          "TOTAL TIME WINDOW",  "STARTING POSITION",  "FINAL POSITION",
                                          "STEP SIZE USED",     "POSITION UNITS",     "NOMINAL FREQUENCY",
                                          "ANTENNA SEPARATION", "PULSER VOLTAGE (V)", "NUMBER OF STACKS",
                                          "SURVEY MODE"};
    // L + 12 is the last key's line; this check must precede the indexing below.
    if (L + 12 >= lines.size()) return -1;
    // All the keys are checked before a value is read, so a missing or extra line cannot shift
    // values into the wrong fields.
    for (std::size_t k = 0; k < 13; ++k)
        if (!Has(lines[L + k], kKeys[k])) return -1;
    auto value = [&](std::size_t k) { return AfterEquals(lines[L + k]); };

    // The counts size everything that follows: a count that is no number or below zero is refused here;
    // whether the trace file holds them is checked when it is read.
    std::size_t traces = 0, points = 0;
    // The second argument tells a written 0, which is accepted, from text with no number in it.
    h.numberOfTraces = ToInt32(value(0), &traces);
    h.pointsPerTrace = ToInt32(value(1), &points);
    if (traces == 0 || points == 0 || h.numberOfTraces < 0 || h.pointsPerTrace < 0) return -1;
    h.timeZeroPoint = ToDouble(value(2));
    h.timeWindow = ToDouble(value(3));
    h.sampleInterval = h.timeWindow / h.pointsPerTrace;
    h.startPosition.value = ToDouble(value(4));
    h.finalPosition.value = ToDouble(value(5));
    h.stepSize.value = ToDouble(value(6));
    if (h.numberOfTraces == 1) h.finalPosition.value += h.stepSize.value * 0.5;

    Orlo::Enum<UNIT_TYPE> unit = CMeasure::StringToUnit(value(7), false);
    // A value that is no distance unit gets a second try with its upper 16 bits: 0x00030007
    // becomes 3.
    if (!CMeasure::IsDistanceUnit(unit)) unit = Orlo::Enum<UNIT_TYPE>(unit.Value() >> 16);
    if (unit.Value() == 0 || !CMeasure::IsDistanceUnit(unit)) return -2;
    // The file names one unit for its positions, and the other lengths start out with it; the scan
    // below may still change the velocity's to metres.
    h.startPosition.units = h.finalPosition.units = h.stepSize.units = unit;
    h.antennaSeparation.units = h.topographyVelocity.units = h.elevationRange.units = unit;

    h.frequency = ToDouble(value(8));
    h.antennaSeparation.value = ToDouble(value(9));
    h.pulserVoltage = ToDouble(value(10));
    h.numberOfStacks = ToInt32(value(11));
    h.surveyMode = value(12);
    if (Has(h.surveyMode, "CMP/WARR")) h.antennaSeparation.value = 0;
    h.cmpSurvey = Has(Upper(h.surveyMode), "CMP");

    // A step of 0.05 m gives 20 ticks per metre; a calibration line in the scan below replaces
    // this.
    const double stepMetres = h.stepSize.Meters();
    // A step of 0 has no calibration; 0 rather than an infinity that every later product would carry.
    h.odometerCalibration = stepMetres != 0 && std::isfinite(stepMetres) ? 1 / stepMetres : 0;
    // What the scan may set is put back first, so that a note absent from this file does not
    // survive from an earlier load.
    h.positionMode = 0;
    h.dewowApplied = h.cmpVelocityAnalysis = h.gainApplied = h.topographyShifted = false;
    h.firstTraceNumber = 1;
    h.datum = -1.0;
    h.topographyVelocity.value = 0;
    h.elevationRange.x = h.elevationRange.y = -1.0;
    h.utmZone.clear();

    bool datumOnTopoLine = false;
    for (std::size_t i = L + 13; i < lines.size(); ++i) {
        const std::string u = Upper(lines[i]);
        // The branches are tried in order and a line serves one at most: a line containing GAIN
        // goes no further than this.
        if (Has(u, "GAIN") || Has(u, "= SEC2(") || Has(u, "= USRGAIN(") || Has(u, "= AGC(") ||
            Has(u, "= CONSTGAIN(")) {
            h.gainApplied = true;
        } else if (Has(u, "ODOMETER CAL (T/M)")) {
            h.odometerCalibration = ToDouble(AfterEquals(u));
        } else if (Has(u, "STACKING TYPE") || Has(u, "ACQUISITION TYPE")) {
            h.stackingType = AfterEquals(u);
        } else if (Has(u, "CMP VELOCITY ANALYSIS")) {
            h.cmpVelocityAnalysis = true;
        } else if (Has(u, "X Y Z POSITIONS ADDED -")) {
            h.positionMode = 1;
            if (Has(u, "UTM ZONE")) {
                // The zone starts five characters after "ZONE": on a short line there is none.
                const std::size_t z = u.find("ZONE") + 5;
                h.utmZone = z < u.size() ? u.substr(z) : std::string();
                h.positionMode = 2;
            } else if (Has(u, "LATLONG")) {
                h.utmZone.clear();
                h.positionMode = 3;
            }
        } else if (Has(u, "SIGNAL SATURATION CORRECTION APPLIED") || Has(u, "= DEWOW(")) {
            h.dewowApplied = true;
        } else if (Has(u, "TRACES TOPO SHIFTED. VELOCITY = ")) {
            h.topographyShifted = true;
            h.topographyVelocity.value = ToDouble(AfterEquals(u));
            const std::size_t d = u.find("DATUM = ");
            if (d != std::string::npos) {
                datumOnTopoLine = true;
                // Read from the "=" after DATUM, as the line's first one belongs to the velocity.
                h.datum = ToDouble(AfterEqualsFrom(u, d));
                // The velocity's unit stands just before DATUM. In "0.1 M/NS DATUM = 25" the five
                // characters are "M/NS ", and the M means metres; "FT/NS" has none and keeps the
                // position unit.
                const std::size_t from = d >= 5 ? d - 5 : 0;
                if (u.substr(from, d - from).find('M') != std::string::npos)
                    h.topographyVelocity.units = UNIT_TYPE::METER;
            } else if (u.substr(u.size() >= 5 ? u.size() - 5 : 0).find('M') != std::string::npos) {
                h.topographyVelocity.units = UNIT_TYPE::METER;
            }
        } else if (Has(u, "ELEVATION DATA ENTERED")) {
            const std::size_t mx = u.find("MAX"), mn = u.find("MIN");
            if (mx != std::string::npos) h.elevationRange.x = ToDouble(AfterEqualsFrom(u, mx));
            if (mn != std::string::npos) h.elevationRange.y = ToDouble(AfterEqualsFrom(u, mn));
            h.datum = h.elevationRange.x;
        } else if (Has(u, "FIRST TRACE NUMBER")) {
            h.firstTraceNumber = ToInt32(AfterEquals(u));
        }
    }

    // Done after the scan because the velocity and elevation lines may come in either order.
    if (h.topographyShifted) {
        const double v =
            CMeasure::ConvertTo(h.topographyVelocity.value, h.topographyVelocity.units, h.stepSize.units);
        const double N = h.pointsPerTrace, T = h.timeWindow;
        // T / N is the time per sample, and the factor 0.5 below turns two-way time into depth.
        // With N = 500, T = 100, time zero 50 and v = 0.1, t0 is 10 ns, the part above it 0.5 and
        // below 4.5; a datum of 20 then gives a range of 20.5 down to 15.5.
        const double t0 = h.timeZeroPoint * (T / N);
        const double below = (N - h.timeZeroPoint) * (T / N) * v * 0.5;
        if (datumOnTopoLine) {
            h.elevationRange.y = h.datum - below;
            h.elevationRange.x = h.datum + t0 * v * 0.5;
        } else {
            // Without a datum on the velocity line, the elevations read are widened instead: 20
            // and 12 become 20.5 and 7.5 with the same numbers.
            h.elevationRange.y -= below;
            h.elevationRange.x += t0 * v * 0.5;
        }
        h.elevationRange.units = h.stepSize.units;
    }

    loaded_ = true;
    h.axisStart = h.startPosition;
    // A line without traces has no extent: its axis ends where it starts.
    const double span = h.numberOfTraces == 1  ? h.stepSize.value * 0.5
                        : h.numberOfTraces > 1 ? h.stepSize.value * (h.numberOfTraces - 1.0)
                                               : 0.0;
    // Worked out from start and step rather than taken from the final position, of which only the
    // unit is used: 101 traces from 5 at a step of 0.1 end at 15.
    h.axisEnd = Orlo::SMeasure(h.startPosition.value + span, h.finalPosition.units);
    h.axisStep = h.stepSize;
    return 0;
}

}  // namespace Trevan
