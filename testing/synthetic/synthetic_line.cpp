/*
 * Generates a survey line as a text header and a binary trace file, both from the same options.
 * TraceSamples models one trace as doubles: a direct wave, undulating layers, diffraction
 * hyperbolas and noise. SyntheticTraceRecord puts a 128-byte header before the rounded samples,
 * and WriteSyntheticLine strings the records together. Nothing is carried from one trace to the
 * next, so SyntheticSample can recompute any value of the file on its own.
 */
#include "testing/synthetic/synthetic_line.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Orlo::Testing {

namespace {

constexpr double kPi = 3.14159265358979323846;

void Line(std::string& out, const std::string& text) {
    out += text;
    out += "\r\n";
}

std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// "KEY" padded to 18 characters, " = ", value.
std::string Keyed(const std::string& key, const std::string& value) {
    // Longer keys are kept whole, not cut to 18.
    std::string k = key;
    if (k.size() < 18) k.resize(18, ' ');
    return k + " = " + value;
}

// memcpy lets the value go to any address without alignment concerns; the bytes are in the host's
// order, as with the two functions below.
void PutF32(char* p, float v) {
    std::memcpy(p, &v, 4);
}
void PutU32(char* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
void PutF64(char* p, double v) {
    std::memcpy(p, &v, 8);
}

// Ricker wavelet of the antenna's centre frequency, time in ns.
double Ricker(double t_ns, double f_MHz) {
    // The factor 1e-3 turns MHz into cycles per nanosecond, so a has no unit. The peak, at t_ns =
    // 0, is 1.
    const double a = kPi * f_MHz * 1e-3 * t_ns;
    return (1 - 2 * a * a) * std::exp(-a * a);
}

uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// One trace's samples as doubles, before rounding.
void TraceSamples(const SyntheticLineOptions& o, uint32_t trace, std::vector<double>& out) {
    const uint32_t n = o.samples;
    out.assign(n, 0.0);
    if (n == 0) return;
    const double dt = o.timeWindow_ns / n;
    const double x = trace * o.stepSize;
    // At least 1, because the layers divide by it and a zero step size would otherwise make it 0.
    const double length = std::max(1.0, (o.traces > 1 ? o.traces - 1 : 1) * o.stepSize);
    const double period = 1000.0 / std::max(1.0, o.frequency_MHz);
    auto add = [&](double t_ns, double amplitude) {
        // Sample index of a time after time zero (time zero sits at the 1-based point timeZeroPt).
        const double centre = t_ns / dt + o.timeZeroPt - 1;
        // The wavelet is evaluated 1.5 periods to each side, beyond which it is far below one
        // sample step. At 250 MHz and 0.4 ns that is 6 ns, or 15 samples. If the wavelet lies
        // wholly outside the record, lo exceeds hi and nothing is added.
        const int lo = std::max(0, int(std::floor(centre - 1.5 * period / dt)));
        const int hi = std::min(int(n) - 1, int(std::ceil(centre + 1.5 * period / dt)));
        for (int i = lo; i <= hi; ++i)
            out[size_t(i)] += amplitude * Ricker((i - centre) * dt, o.frequency_MHz);
    };
    add(0.0, 20000.0);  // direct wave at time zero
    for (int k = 0; k < o.layers; ++k) {
        // Four layers have shares 0.2, 0.4, 0.6 and 0.8 and lie around 16, 32, 48 and 64 % of the
        // window. Each swings by 5 % of the window over one sine cycle per line, with its own
        // phase, and polarity alternates while amplitude falls with depth.
        const double frac = (k + 1.0) / (o.layers + 1.0);
        const double t = o.timeWindow_ns * (0.8 * frac + 0.05 * std::sin(2 * kPi * (x / length + 0.3 * k)));
        add(t, 9000.0 * std::exp(-2.0 * frac) * (k % 2 ? -1 : 1));
    }
    for (int k = 0; k < o.hyperbolas; ++k) {
        const double x0 = length * (k + 0.5) / o.hyperbolas;
        // The remainder scatters the depths without randomness: for k = 0 to 5 it is 0, 7, 4, 1,
        // 8, 5, which puts the apexes at 20, 55, 40, 25, 60 and 45 % of the window.
        const double d0 = 0.5 * o.velocity_m_per_ns * o.timeWindow_ns * (0.2 + 0.5 * ((k * 37) % 10) / 10.0);
        const double t = 2 * std::sqrt(d0 * d0 + (x - x0) * (x - x0)) / o.velocity_m_per_ns;
        if (t < o.timeWindow_ns) add(t, 7000.0);
    }
    // Seeding from the seed and the trace number alone gives a trace the same noise whether it is
    // made in sequence or singly.
    uint32_t state = Mix(o.seed * 0x9e3779b9U ^ (trace + 1) * 0x85ebca6bU);
    for (uint32_t i = 0; i < n; ++i) {
        state = state * 1664525U + 1013904223U;
        // The upper 24 bits of the state are scaled to run from -1 to just under 1.
        const double u = double(state >> 8) / double(1u << 24) * 2.0 - 1.0;  // -1..1
        out[i] += o.noise * u;
    }
}

int16_t ToSample(double v) {
    // Clamped before rounding, so overlapping events saturate instead of wrapping: 40000 becomes
    // 32767.
    return int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

}  // namespace

std::string SyntheticHdText(const SyntheticLineOptions& o) {
    std::string t;
    Line(t, o.idLine);
    // The second line is written even without a description, as a blank one, while empty second
    // and third descriptions are left out.
    Line(t, o.descriptions.empty() ? std::string() : o.descriptions[0]);
    for (size_t i = 1; i < o.descriptions.size() && i < 3; ++i)
        if (!o.descriptions[i].empty()) Line(t, o.descriptions[i]);
    Line(t, o.dateLine);
    // The subtraction is done in double, so no unsigned wrap can occur. With no traces the final
    // position falls one step before the start.
    const double final = o.startPosition + (o.traces > 0 ? o.traces - 1.0 : -1.0) * o.stepSize;
    Line(t, Keyed("NUMBER OF TRACES", std::to_string(o.traces)));
    Line(t, Keyed(o.samplesKey, std::to_string(o.samples)));
    Line(t, Keyed("TIMEZERO AT POINT", Num(o.timeZeroPt)));
    Line(t, Keyed("TOTAL TIME WINDOW", Num(o.timeWindow_ns)));
    Line(t, Keyed("STARTING POSITION", Num(o.startPosition)));
    Line(t, Keyed("FINAL POSITION", Num(final)));
    Line(t, Keyed("STEP SIZE USED", Num(o.stepSize)));
    Line(t, Keyed("POSITION UNITS", o.positionUnits));
    Line(t, Keyed("NOMINAL FREQUENCY", Num(o.frequency_MHz)));
    Line(t, Keyed("ANTENNA SEPARATION", Num(o.antennaSeparation)));
    Line(t, Keyed("PULSER VOLTAGE (V)", Num(o.pulserVoltage)));
    Line(t, Keyed("NUMBER OF STACKS", std::to_string(o.stacks)));
    Line(t, Keyed("SURVEY MODE", o.surveyMode));
    if (o.odometerCal != 0) Line(t, Keyed("ODOMETER CAL (T/M)", Num(o.odometerCal)));
    if (!o.stackingType.empty()) Line(t, Keyed("STACKING TYPE", o.stackingType));
    for (const std::string& l : o.keyedLines) Line(t, l);
    for (const std::string& l : o.comments) Line(t, l);
    return t;
}

std::string SyntheticTraceRecord(const SyntheticLineOptions& o, uint32_t trace) {
    // 512 samples make a record of 1152 bytes. The zero fill matters: header fields not set below,
    // such as the GPS ones without o.gps, read as 0.
    std::string rec(128 + 2 * size_t(o.samples), '\0');
    char* h = rec.data();
    PutF32(h + 0, float(trace + 1));
    PutF32(h + 4, float(o.startPosition + trace * o.stepSize));
    PutF32(h + 8, float(o.samples));
    PutF32(h + 12, float(o.topography));
    PutU32(h + 16, trace * o.odometerTicksPerTrace);
    PutF32(h + 20, 2.0f);
    PutF32(h + 24, float(o.timeWindow_ns));
    PutF32(h + 28, float(o.stacks));
    if (o.gps) {
        // 0.8 and 0.6 form a unit vector, so the GPS track advances by exactly one step size per
        // trace.
        PutF64(h + 32, o.gpsX0 + trace * o.stepSize * 0.8);
        PutF64(h + 40, o.gpsY0 + trace * o.stepSize * 0.6);
        PutF64(h + 48, o.gpsZ);
    }
    PutF32(h + 92, float(std::fmod(o.startTimeOfDay_s + trace * o.traceInterval_s, 86400.0)));
    std::string comment;
    const bool skipped =
        std::find(o.skippedTraces.begin(), o.skippedTraces.end(), trace) != o.skippedTraces.end();
    if (skipped) {
        PutU32(h + 88, 4u);
        comment = "SKIP";
    }
    // Comes after the skip test on purpose of order: a fiducial on a skipped trace replaces the
    // text "SKIP", while the flag at offset 88 stays set. Both lookups use the 0-based trace
    // number, unlike the header's first field.
    if (auto f = o.fiducials.find(trace); f != o.fiducials.end()) comment = f->second;
    if (!comment.empty()) {
        PutF32(h + 96, 1.0f);
        // Cut to the 28 bytes left before the samples at offset 128; a comment of full length has
        // no terminating zero.
        std::memcpy(h + 100, comment.data(), std::min<size_t>(comment.size(), 28));
    }
    std::vector<double> s;
    TraceSamples(o, trace, s);
    for (uint32_t i = 0; i < o.samples; ++i) {
        int16_t v = ToSample(s[i]);
        std::memcpy(h + 128 + 2 * size_t(i), &v, 2);
    }
    return rec;
}

int16_t SyntheticSample(const SyntheticLineOptions& o, uint32_t trace, uint32_t sample) {
    std::vector<double> s;
    TraceSamples(o, trace, s);
    // A sample beyond the record gives 0. Each call computes the whole trace, so reading many
    // samples this way is slow.
    return sample < s.size() ? ToSample(s[sample]) : 0;
}

SyntheticLine WriteSyntheticLine(const std::filesystem::path& stem, const SyntheticLineOptions& o) {
    SyntheticLine line;
    line.hd = stem;
    // Appended rather than replaced, so a stem with a dot in its name keeps all of it.
    line.hd += o.hdExtension;
    line.dt1 = stem;
    line.dt1 += o.dt1Extension;
    {
        std::ofstream hd(line.hd, std::ios::binary | std::ios::trunc);
        const std::string text = SyntheticHdText(o);
        hd.write(text.data(), std::streamsize(text.size()));
        if (!hd) throw std::runtime_error("cannot write " + line.hd.string());
    }
    std::ofstream dt1(line.dt1, std::ios::binary | std::ios::trunc);
    std::string chunk;
    for (uint32_t t = 0; t < o.traces; ++t) {
        chunk += SyntheticTraceRecord(o, t);
        // Records are gathered to at least 4 MiB per write, which is 3641 traces of 512 samples.
        // The second condition writes the shorter rest after the last trace.
        if (chunk.size() >= (size_t(4) << 20) || t + 1 == o.traces) {
            dt1.write(chunk.data(), std::streamsize(chunk.size()));
            line.dt1Bytes += chunk.size();
            chunk.clear();
        }
    }
    // Flushing before the test brings out errors of bytes still in the stream's buffer.
    if (!dt1.flush()) throw std::runtime_error("cannot write " + line.dt1.string());
    return line;
}

}  // namespace Orlo::Testing
