/*
 * Turns single lines of text into topography points and waypoints, and writes them back out. Topo
 * lines go through Split, and one that does not fit makes ParseSentence return false. Wpt lines go
 * through the boost CSV tokenizer, which keeps empty fields, and one without X and Y ends in an
 * exception instead. The input operators read one line and hand it to ParseSentence; on output,
 * property bits decide which waypoint values appear.
 */
#include "utils/gps/wpt.h"

#include <boost/tokenizer.hpp>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <vector>

#include "utils/core/orlo_error.h"
#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {

const char kSource[] = "wpt";

double Number(const std::string& field) {
    return NumberText::ToDouble(field);
}

// Runs of separators count as one, so with commas and blanks "1.5,, 2" gives two fields and no
// field is ever empty. After the last field, at may be npos; the next search then finds nothing
// and the loop ends.
std::vector<std::string> Split(const std::string& text, const char* separators) {
    std::vector<std::string> fields;
    size_t at = 0;
    while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
        const size_t end = text.find_first_of(separators, at);
        fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return fields;
}

[[noreturn]] void Throw(const std::string& message) {
    throw CError(-1301, message, 5, kSource);
}

}  // namespace

// ---- Topo -----------------------------------------------------------------------------------------

Topo::Topo(const Position<float>& point) {
    Set(point);
}

Topo& Topo::operator=(const Position<float>& point) {
    return Set(point);
}

Topo& Topo::Set(const Position<float>& point) {
    Z(point.Z(UNIT_TYPE::METER), UNIT_TYPE::METER);
    return *this;
}

bool Topo::ParseSentence(const std::string& text, SEP_TYPE separator) {
    const std::vector<std::string> f = Split(text, separator == SEP_WHITESPACE ? " \t\r\n" : ", \r\n");
    if (f.empty() || f[0][0] == '#') return false;
    distance_ = Number(f[0]);
    if (f.size() < 2) return false;
    Z(Number(f[1]), UNIT_TYPE::METER);
    return true;
}

std::istream& operator>>(std::istream& in, Topo& topo) {
    std::string line;
    if (std::getline(in, line)) topo.ParseSentence(line, Topo::SEP_WHITESPACE);
    return in;
}

std::ostream& operator<<(std::ostream& out, const Topo& topo) {
    const NumberText::ClassicNumbers classic(out);
    return out << topo.Distance() << ", " << topo.Z(UNIT_TYPE::METER) << '\n';
}

// ---- Wpt ------------------------------------------------------------------------------------------

Wpt::Wpt(const Position<float>& point) {
    Set(point);
}

Wpt& Wpt::operator=(const Position<float>& point) {
    return Set(point);
}

Wpt& Wpt::Set(const Position<float>& point) {
    yaw_ = pitch_ = roll_ = 0;
    properties_ = 0;
    X(point.X(UNIT_TYPE::METER), UNIT_TYPE::METER);
    Y(point.Y(UNIT_TYPE::METER), UNIT_TYPE::METER);
    Z(point.Z(UNIT_TYPE::METER), UNIT_TYPE::METER);
    return *this;
}

bool Wpt::ParseSentence(const std::string& text) {
    std::vector<std::string> f;
    try {
        boost::tokenizer<boost::escaped_list_separator<char>> tokens(text);
        f.assign(tokens.begin(), tokens.end());
    } catch (const boost::escaped_list_error& e) {
        // A stray backslash in an outside file is a bad line, not a crash.
        Throw(std::string("Unreadable line of csv file: ") + e.what());
    }
    // Empty text yields no token at all, so it stops here and f[0] exists below.
    if (f.empty()) Throw("Missing data in csv file");
    if (f[0] == "*") {
        AddProperties(TRACE_UNAVAILABLE);
        Trace(0);
    } else {
        Trace(Number(f[0]));
    }
    if (f.size() < 2) Throw("Too few values in line of csv file, missing X, Y and Z");
    X(Number(f[1]), UNIT_TYPE::METER);
    // Values are stored as they are checked: "12,5" has already set trace 12 and X 5 when it
    // throws for the missing Y.
    if (f.size() < 3) Throw("Too few values in line of csv file, missing Y and Z");
    Y(Number(f[2]), UNIT_TYPE::METER);
    if (f.size() < 4) {
        AddProperties(NO_Z);
        Z(0, UNIT_TYPE::METER);
        return true;
    }
    Z(Number(f[3]), UNIT_TYPE::METER);
    // Angles that the line leaves out keep the values the object had before.
    if (f.size() > 4) {
        if (f[4] == "*") {
            AddProperties(YAW_UNAVAILABLE);
            yaw_ = 0;
        } else {
            yaw_ = float(Number(f[4]));
        }
    }
    if (f.size() > 5) {
        if (f[5] == "*") {
            AddProperties(PITCH_UNAVAILABLE);
            pitch_ = 0;
        } else {
            pitch_ = float(Number(f[5]));
        }
    }
    if (f.size() > 6) roll_ = float(Number(f[6]));
    return true;
}

std::istream& operator>>(std::istream& in, Wpt& wpt) {
    char buffer[1000];
    in.getline(buffer, sizeof buffer);
    // At the end of the stream nothing is extracted and the read fails, so the waypoint stays as
    // it was. An empty line still counts its line end, is parsed and throws. A line of over 999
    // characters sets the fail state, yet its first 999 characters are parsed.
    if (in.gcount() > 0 || !in.fail()) wpt.ParseSentence(buffer);
    return in;
}

std::ostream& operator<<(std::ostream& out, const Wpt& w) {
    const NumberText::ClassicNumbers classic(out);
    const uint32_t p = w.Properties();
    if (p & Wpt::TRACE_UNAVAILABLE)
        out << '*';
    else
        out << w.Trace();
    out << ", " << w.X(UNIT_TYPE::METER) << ", " << w.Y(UNIT_TYPE::METER) << ", " << w.Z(UNIT_TYPE::METER);
    // The bits nest: NO_ANGLES drops all three angles whatever else is set, while NO_PITCH_ROLL
    // keeps the yaw. With NO_PITCH_ROLL and YAW_UNAVAILABLE (4 + 32 = 36) the line ends in ", *"
    // after Z.
    if (!(p & Wpt::NO_ANGLES)) {
        if (p & Wpt::YAW_UNAVAILABLE)
            out << ", *";
        else
            out << ", " << w.Yaw();
        if (!(p & Wpt::NO_PITCH_ROLL)) {
            if (p & Wpt::PITCH_UNAVAILABLE)
                out << ", *";
            else
                out << ", " << w.Pitch();
            out << ", " << w.Roll();
        }
    }
    return out << '\n';
}

}  // namespace Orlo
