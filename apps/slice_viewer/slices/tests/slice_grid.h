#pragma once
// Small generated grids for the slice viewer's lines: a grid file with X and Y lines in one line set, and
// a .DT1 per data file whose samples are a known function of line, trace and sample (a flat reflector,
// an optional point diffractor and a small ramp), with a trace header that numbers each trace. Variants
// break one value of one line so each load failure can be reached.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/synthetic/point_diffractor.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Kordel::Testing {

struct GridLine {
    bool alongX = true;
    double across = 0.0;  ///< the constant coordinate
    bool reversed = false;
    int files = 1;
    int traces = 41;  ///< per file
    int samples = 128;
    int positionsPerFile = 2;
    std::string name;  ///< data file base name; empty: made from the line's place
    /// The line's name in the grid file; empty: X or Y and its index.
    std::string lineName;
    /// The folder of the line's files below the grid's, as the grid file names it (its FileDirPath, either
    /// separator); empty: beside the grid file.
    std::string folder;
    // Radar settings (the default ones are sound).
    double frequency = 250.0;
    double interval = 0.4;
    double timeZero = 25.0;
    double antennaHalf = 0.05;  ///< receiver and transmitter this far either side
    /// The second file's sample count when it should differ (0: same).
    int secondFileSamples = 0;
    /// Traces actually written to the first .DT1 (-1: as many as the grid file says).
    int writtenTraces = -1;
    bool diffractor = false;
    /// A buried target: a ringing reflection (a sine of eight samples a period, `targetAmplitude` high)
    /// over these traces and samples (both inclusive; none while the last is below the first).
    int targetFirstTrace = 0, targetLastTrace = -1, targetFirstSample = 0, targetLastSample = -1;
    int targetAmplitude = 8000;
    /// Traces (counted from the line's first) whose header flags carry the skip bit.
    std::vector<int> skipped;
    /// Added to the sequence numbers of the files after the first (1: a number without a file).
    int sequenceGap = 0;
    /// Fiducial comments of the first file: distance along the line (m) and text.
    std::vector<std::pair<double, std::string>> fiducials;
    /// The text of a GPS file of the first file's name, listed with the line; empty: none.
    std::string gpsText;
    /// A header beside each file naming a trace-header word as the PCD readings' (the fixture's headers
    /// number their traces, so every trace reads another value).
    bool pcd = false;
};

/// The trace-header word (from 1) that a PCD line's header names.
inline constexpr int kPcdHeaderWord = 11;

/// A default line with a few values changed.
template <class F>
GridLine With(F change) {
    GridLine l;
    change(l);
    return l;
}

struct Grid {
    std::vector<GridLine> lines;
    double length = 4.0;  ///< every line's length in metres
};

inline std::string GridNumber(double v) {
    return Orlo::NumberText::Fixed(v, 6);
}

inline std::string DataName(const GridLine& l, int index, int file) {
    if (!l.name.empty()) return file == 0 ? l.name : l.name + "_" + std::to_string(file);
    return std::string(l.alongX ? "X" : "Y") + std::to_string(index) + "F" + std::to_string(file);
}

/// The sample a fixture .DT1 holds.
inline int16_t GridSample(const GridLine& l, int lineIndex, int trace, int sample) {
    int v = (sample >= 60 && sample < 64) ? 6000 : 0;  // flat reflector
    v += ((trace * 7 + sample * 3 + lineIndex * 11) % 41) - 20;
    if (l.diffractor) {
        Orlo::Testing::SPointDiffractor d;
        d.traces = uint32_t(l.traces);
        d.samples = uint32_t(l.samples);
        d.dt_ns = l.interval;
        v += int(d.Sample(uint32_t(trace), uint32_t(sample)));
    }
    if (trace >= l.targetFirstTrace && trace <= l.targetLastTrace && sample >= l.targetFirstSample &&
        sample <= l.targetLastSample)
        v += int(std::lround(l.targetAmplitude * std::sin(sample * 0.7853981633974483)));
    return int16_t(std::clamp(v, -32767, 32767));
}

/// Byte offset of the 32-bit flags in a trace header, and the flag of a skipped trace.
inline constexpr size_t kFlagsByte = 88;
inline constexpr uint32_t kSkipFlag = 4;

/// One .DT1 trace record: 64 header words numbering the trace (the flags word excepted, which holds
/// only the skip flag where the line asks for it), then the samples.
inline std::vector<int16_t> GridTraceRecord(const GridLine& l, int lineIndex, int trace, int samples) {
    std::vector<int16_t> r(size_t(samples) + 64);
    for (int k = 0; k < 64; ++k) r[size_t(k)] = int16_t(trace * 64 + k);
    const bool skip = std::find(l.skipped.begin(), l.skipped.end(), trace) != l.skipped.end();
    r[kFlagsByte / 2] = int16_t(skip ? kSkipFlag : 0);
    r[kFlagsByte / 2 + 1] = 0;
    for (int s = 0; s < samples; ++s) r[size_t(64 + s)] = GridSample(l, lineIndex, trace, s);
    return r;
}

inline std::string GridSettings(const GridLine& l, int samples, double step) {
    std::ostringstream s;
    s << "<Settings version=\"1.2.0\"><Trace sample_cnt=\"" << samples << "\" time_zero_cnt=\""
      << GridNumber(l.timeZero) << "\" interval_ns=\"" << GridNumber(l.interval)
      << "\"/><OdometerCal ticks_per_m=\"0.000000\" sensorID=\"NA\"/><StepSize units=\"m\">"
      << GridNumber(step) << "</StepSize><NominalFrequency units=\"Mhz\">" << GridNumber(l.frequency)
      << "</NominalFrequency><Pulse units=\"Vpp\">400.000000</Pulse><Antenna><Receiver><AntPosition "
         "X=\"0.000000\" Y=\""
      << GridNumber(l.antennaHalf)
      << "\" Z=\"0.000000\" units=\"m\" reference=\"relative\"/><AntOrientation X=\"NA\" Y=\"NA\" Z=\"NA\" "
         "units=\"Perpendicular Broadside\" reference=\"relative\"/></Receiver><Transmitter><AntPosition "
         "X=\"0.000000\" Y=\""
      << GridNumber(-l.antennaHalf)
      << "\" Z=\"0.000000\" units=\"m\" reference=\"relative\"/><AntOrientation X=\"NA\" Y=\"NA\" Z=\"NA\" "
         "units=\"Perpendicular Broadside\" reference=\"relative\"/></Transmitter></Antenna>"
         "<SurveyMode>Reflection</SurveyMode></Settings>";
    return s.str();
}

/// Text as XML character data.
inline std::string XmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

/// Writes `g.jql` and the .DT1 files into `folder`; returns the grid file's path.
inline std::filesystem::path WriteGrid(const std::filesystem::path& folder, const Grid& grid) {
    std::ostringstream s;
    s << "<?xml version=\"1.0\"?>\n<ORLO_JQL version=\"1.1.0\">\n<SiteDefinition><CreatedBy name=\"t\" "
         "version=\"1.0\" DIP=\"NA\" date=\"2024-05-01\" time=\"09:30:00\"/><Operator>NA</Operator>"
         "<CompanyName>NA</CompanyName><SiteName>NA</SiteName><Job date=\"2024-05-01\" "
         "time=\"09:30:00\">j</Job></SiteDefinition>\n<Data version=\"1.1.0\"><CreatedBy name=\"t\" "
         "version=\"1.0\" DIP=\"NA\" date=\"2024-05-01\" time=\"09:30:00\"/><DataDirPath></DataDirPath>\n"
         "<LineSet name=\"G\">\n";
    int xIndex = 0, yIndex = 0;
    for (const GridLine& l : grid.lines) {
        const int index = l.alongX ? xIndex++ : yIndex++;
        const int totalTraces = l.traces * l.files;
        const double step = grid.length / (totalTraces - 1);
        const std::string lineName =
            !l.lineName.empty() ? l.lineName : std::string(l.alongX ? "X" : "Y") + std::to_string(index);
        s << "<Line name=\"" << lineName << "\">" << GridSettings(l, l.samples, step);
        for (int f = 0; f < l.files; ++f) {
            const int samples = f == 1 && l.secondFileSamples ? l.secondFileSamples : l.samples;
            const std::string name = DataName(l, index, f);
            const std::string counts = "<DataSampleCnt dim0=\"2\" dim1=\"" + std::to_string(samples) +
                                       "\" dim2=\"" + std::to_string(l.traces) + "\" dim3=\"NA\"/>";
            std::ostringstream positions;
            for (int p = 0; p < l.positionsPerFile; ++p) {
                const double share = l.positionsPerFile > 1 ? double(p) / (l.positionsPerFile - 1) : 0.0;
                // Along the line from this file's first trace to its last.
                const double t0 = double(f * l.traces), t1 = double(f * l.traces + l.traces - 1);
                double along = (t0 + share * (t1 - t0)) * step;
                if (l.reversed) along = grid.length - along;
                const double x = l.alongX ? along : l.across, y = l.alongX ? l.across : along;
                positions << "<Position X=\"" << GridNumber(x) << "\" Y=\"" << GridNumber(y)
                          << "\" Z=\"NA\" normalized_file_pos=\"" << GridNumber(share) << "\" units=\"m\"/>";
            }
            s << "<DataFile name=\"" << name << "\" seq=\"" << f + 1 + (f > 0 ? l.sequenceGap : 0)
              << "\" ext=\"HD+DT1\"><FileType "
              << "UID=\"COR@@@\"/><FileDirPath>" << l.folder << "</FileDirPath><SensorID>1</SensorID>"
              << counts << "<Odometer start=\"" << GridNumber(f * grid.length / l.files) << "\" end=\""
              << GridNumber((f + 1) * grid.length / l.files) << "\" step=\"" << GridNumber(step)
              << "\" units=\"m\"/>" << positions.str();
            if (f == 0)
                for (const auto& [distance, text] : l.fiducials)
                    s << "<FIDComment ododist=\"" << GridNumber(distance) << "\" units=\"m\" fileflag=\"F\">"
                      << XmlText(text) << "</FIDComment>";
            s << "</DataFile>";
            // The GPS file as the suite's grid import lists it: the first of its kind, with the odometer and
            // the places of the data file it was recorded with, and the sample counts the reader takes
            // from that file's header.
            if (f == 0 && !l.gpsText.empty()) {
                s << "<DataFile name=\"" << name << "\" seq=\"1\" ext=\"GPS\"><FileType UID=\"GPS@@@\"/>"
                  << "<FileDirPath></FileDirPath><SensorID>2</SensorID>" << counts << "<Odometer start=\""
                  << GridNumber(0.0) << "\" end=\"" << GridNumber(grid.length / l.files) << "\" step=\""
                  << GridNumber(step) << "\" units=\"m\"/>" << positions.str() << "</DataFile>";
                Orlo::Testing::WriteFileBytes(folder / (name + ".GPS"), l.gpsText);
            }
            if (name.find('/') != std::string::npos) continue;
            std::string below = l.folder;
            std::replace(below.begin(), below.end(), '\\', '/');
            std::filesystem::create_directories(folder / below);
            if (l.pcd)
                Orlo::Testing::WriteFileBytes(folder / below / (name + ".HD"),
                                              "1234\r\nNUMBER OF TRACES   = " + std::to_string(l.traces) +
                                                  "\r\nNUMBER OF PTS/TRC  = " + std::to_string(samples) +
                                                  "\r\nTRACEHEADERDEF_" + std::to_string(kPcdHeaderWord) +
                                                  " = PCD\r\n");
            std::ofstream dt1(folder / below / (name + ".DT1"), std::ios::binary);
            const int written = f == 0 && l.writtenTraces >= 0 ? l.writtenTraces : l.traces;
            for (int t = 0; t < written; ++t) {
                const auto r = GridTraceRecord(l, index, f * l.traces + t, samples);
                dt1.write(reinterpret_cast<const char*>(r.data()), std::streamsize(r.size() * 2));
            }
        }
        s << "<LinearRef ododist=\"0.0\" refdist=\"0.0\" reflateral=\"" << GridNumber(l.across)
          << "\" units=\"m\"/></Line>\n";
    }
    s << "</LineSet>\n</Data>\n</ORLO_JQL>\n";
    const std::filesystem::path jql = folder / "g.jql";
    Orlo::Testing::WriteFileBytes(jql, s.str());
    return jql;
}

/// Two X lines and two Y lines over a 4 m square, the second Y line recorded backwards.
inline Grid CrossedGrid() {
    Grid g;
    g.lines = {With([](GridLine& l) {
                   l.alongX = true;
                   l.across = 0.0;
               }),
               With([](GridLine& l) {
                   l.alongX = true;
                   l.across = 4.0;
               }),
               With([](GridLine& l) {
                   l.alongX = false;
                   l.across = 0.0;
               }),
               With([](GridLine& l) {
                   l.alongX = false;
                   l.across = 4.0;
                   l.reversed = true;
               })};
    return g;
}

}  // namespace Orlo::Kordel::Testing
