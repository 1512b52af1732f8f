#pragma once
// Topography points (distance along a line and elevation) and waypoints (trace number, X, Y, Z and
// optional yaw, pitch, roll), each read from and written as one line of text.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "utils/core/geometry/position.h"

namespace Orlo {

/// A topography point: the distance along the line and an elevation (Z, metres).
class Topo : public Position<float> {
public:
    /// 0: fields separated by blanks, tabs, CR or LF; other: by commas, blanks, CR or LF.
    enum SEP_TYPE { SEP_WHITESPACE = 0, SEP_COMMA = 1 };

    Topo() = default;
    Topo(const Position<float>& point);
    Topo& operator=(const Position<float>& point);
    Topo(const Topo&) = default;
    Topo& operator=(const Topo&) = default;
    // The Set below adds to the position setters; it does not hide them.
    using Position<float>::Set;

    double Distance() const { return distance_; }
    double Distance(double distance) { return distance_ = distance; }
    /// Takes the point's Z (metres); nothing else changes.
    Topo& Set(const Position<float>& point);
    /// Distance and elevation from the first two fields; false for an empty line, a comment ("#...") or a
    /// single field (the distance is then set).
    bool ParseSentence(const std::string& text, SEP_TYPE separator);

private:
    double distance_ = 0;
};

/// Reads one line and parses it with blank separators; the parse result is not reported.
std::istream& operator>>(std::istream& in, Topo& topo);
/// "distance, Z" and a line end.
std::ostream& operator<<(std::ostream& out, const Topo& topo);

/// A waypoint with optional angles and property bits for missing values.
class Wpt : public Position<float> {
public:
    enum : uint32_t {
        NO_Z = 1,                ///< the sentence had no Z
        NO_ANGLES = 2,           ///< write no yaw, pitch or roll
        NO_PITCH_ROLL = 4,       ///< write no pitch or roll
        TRACE_UNAVAILABLE = 16,  ///< "*" for the trace number
        YAW_UNAVAILABLE = 32,    ///< "*" for the yaw
        PITCH_UNAVAILABLE = 64,  ///< "*" for the pitch
    };

    Wpt() = default;
    Wpt(const Position<float>& point);
    Wpt& operator=(const Position<float>& point);
    Wpt(const Wpt&) = default;
    Wpt& operator=(const Wpt&) = default;
    // The Set below adds to the position setters; it does not hide them.
    using Position<float>::Set;

    double Yaw() const { return yaw_; }
    double Pitch() const { return pitch_; }
    double Roll() const { return roll_; }
    double Yaw(float v) { return yaw_ = v; }
    double Pitch(float v) { return pitch_ = v; }
    double Roll(float v) { return roll_ = v; }
    uint32_t Properties() const { return properties_; }
    uint32_t SetProperties(uint32_t bits) { return properties_ = bits; }
    uint32_t AddProperties(uint32_t bits) { return properties_ |= bits; }
    /// Angles and properties 0, X, Y, Z from the point (metres); the trace number stays.
    Wpt& Set(const Position<float>& point);
    /// "trace or *, X, Y[, Z[, yaw or *[, pitch or *[, roll]]]]" (CSV with quotes and backslash escapes).
    /// Adds property bits, never clears them. Throws CError -1301 (source "wpt") for a line without X
    /// and Y, or one whose escapes cannot be read.
    bool ParseSentence(const std::string& text);

private:
    float yaw_ = 0;
    float pitch_ = 0;
    float roll_ = 0;
    uint32_t properties_ = 0;
};

/// Reads one line of at most 999 characters and parses it; a parse error propagates.
std::istream& operator>>(std::istream& in, Wpt& wpt);
std::ostream& operator<<(std::ostream& out, const Wpt& wpt);

}  // namespace Orlo
