#pragma once
// How every benchmark states a comparison: "ours / peer = 0.00623 (goal 0.33, met)", in plain decimals
// (the console's counters would print 6.23276m), in the benchmark's label. scripts/run reads the labels
// back from each program's JSON output and gathers every verdict into its closing table, so the text
// below is the form that script looks for: keep the two in step.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace BenchVerdict {

/// A ratio in plain decimals with three significant digits and no exponent: 0.00623, 0.314, 1.24, 2669.
inline std::string Number(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : "inf";
    const double magnitude = std::fabs(value);
    int decimals = 0;
    if (magnitude > 0 && magnitude < 100) decimals = std::min(12, 2 - int(std::floor(std::log10(magnitude))));
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

/// A goal as written in the benchmark's comment: 0.33, 1.2, 3.
inline std::string Goal(double goal) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", goal);
    return text;
}

/// "what = R (goal G, met)", or "missed" when R is above G (a ratio that is no number misses).
inline std::string Verdict(const std::string& what, double ratio, double goal) {
    return what + " = " + Number(ratio) + " (goal " + Goal(goal) + ", " + (ratio <= goal ? "met" : "missed") +
           ")";
}

/// "what = R": a ratio shown for comparison only, with no goal of its own.
inline std::string Shown(const std::string& what, double ratio) {
    return what + " = " + Number(ratio);
}

/// The parts of a label, joined by "; ".
class Label {
public:
    Label& Add(const std::string& part) {
        if (part.empty()) return *this;
        text_ += (text_.empty() ? "" : "; ") + part;
        return *this;
    }
    Label& Verdict(const std::string& what, double ratio, double goal) {
        return Add(BenchVerdict::Verdict(what, ratio, goal));
    }
    Label& Shown(const std::string& what, double ratio) { return Add(BenchVerdict::Shown(what, ratio)); }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace BenchVerdict
