/*
 * Builds the XML text of a grid file from nested plain structs: sets hold lines, lines hold data
 * files, and files hold positions and fiducial comments. A test starts from Straight, AlongX or
 * AlongY, changes the fields it wants to be faulty and passes the sets to WriteFxGrid. That writes
 * the text from FxGridText, which calls FxSettings for the radar settings of each file. Nothing is
 * checked on the way, so inconsistent sets can be written as well.
 */
#pragma once
// Small grid files for the line-set tests: line sets of lines given by their positions, each data file
// with its own radar settings, sample-count record and fiducial comments.

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/scratch_dir.h"

namespace Orlo::Kordel::Testing {

struct FxPosition {
    // Metres in the grid; place is the share of the file, from 0 at its start to 1 at its end.
    double x = 0, y = 0, place = 0;
};

struct FxFile {
    std::vector<FxPosition> positions;
    double frequency = 250.0;
    double interval = 0.4;
    double timeZero = 25.0;
    // The receiver is put at plus this value and the transmitter at minus it, so 0.05 gives a
    // separation of 0.1 m.
    double antennaHalf = 0.05;
    std::string surveyMode = "Reflection";
    int dim0 = 2;
    // 41 traces at the fixed step of 0.1 m span 4 m, matching the fixed odometer end. Changing the
    // count changes neither of them.
    int traces = 41;
    std::vector<std::pair<double, std::string>> fiducials;  ///< distance (m), comment
};

struct FxLine {
    std::vector<FxFile> files;
    std::string name;  ///< empty: L and its index in the file
};

struct FxSet {
    std::string name = "G";
    std::vector<FxLine> lines;
};

/// A line of one file from (x0, y0) to (x1, y1).
inline FxLine Straight(double x0, double y0, double x1, double y1) {
    FxFile f;
    f.positions = {{x0, y0, 0.0}, {x1, y1, 1.0}};
    return FxLine{{f}, {}};
}
inline FxLine AlongX(double y, double x0 = 0, double x1 = 4) {
    return Straight(x0, y, x1, y);
}
inline FxLine AlongY(double x, double y0 = 0, double y1 = 4) {
    return Straight(x, y0, x, y1);
}

inline std::string FxSettings(const FxFile& f) {
    std::ostringstream s;
    // Ten significant digits, so that small differences between the settings of two files are not
    // rounded away.
    s.precision(10);
    s << "<Settings version=\"1.2.0\"><Trace sample_cnt=\"128\" time_zero_cnt=\"" << f.timeZero
      << "\" interval_ns=\"" << f.interval
      << "\"/><OdometerCal ticks_per_m=\"0.000000\" sensorID=\"NA\"/><StepSize units=\"m\">0.1</StepSize>"
         "<NominalFrequency units=\"Mhz\">"
      << f.frequency
      << "</NominalFrequency><Pulse units=\"Vpp\">400</Pulse><Antenna><Receiver><AntPosition X=\"0\" Y=\""
      << f.antennaHalf
      << "\" Z=\"0\" units=\"m\" reference=\"relative\"/></Receiver><Transmitter><AntPosition X=\"0\" Y=\""
      << -f.antennaHalf
      << "\" Z=\"0\" units=\"m\" reference=\"relative\"/></Transmitter></Antenna><SurveyMode>" << f.surveyMode
      << "</SurveyMode></Settings>";
    return s.str();
}

// Names and comments go in without escaping, so a test must not use characters such as & or < in
// them.
inline std::string FxGridText(const std::vector<FxSet>& sets) {
    std::ostringstream s;
    s.precision(10);
    s << "<?xml version=\"1.0\"?>\n<ORLO_JQL version=\"1.1.0\">\n<SiteDefinition><CreatedBy name=\"t\" "
         "version=\"1.0\" DIP=\"NA\" date=\"2024-05-01\" time=\"09:30:00\"/><Operator>NA</Operator>"
         "<CompanyName>NA</CompanyName><SiteName>NA</SiteName><Job date=\"2024-05-01\" "
         "time=\"09:30:00\">j</Job></SiteDefinition>\n<Data version=\"1.1.0\"><CreatedBy name=\"t\" "
         "version=\"1.0\" DIP=\"NA\" date=\"2024-05-01\" time=\"09:30:00\"/><DataDirPath></DataDirPath>\n";
    // Counts the lines through all sets, named ones too, so default names do not repeat: after a
    // first set of three lines the next set starts with L3.
    int n = 0;
    for (const FxSet& set : sets) {
        s << "<LineSet name=\"" << set.name << "\">\n";
        for (const FxLine& line : set.lines) {
            s << "<Line name=\"" << (line.name.empty() ? "L" + std::to_string(n) : line.name) << "\">";
            // The sequence starts again at 1 for each line; the first file of the first line is
            // L0F1.
            int seq = 1;
            for (const FxFile& f : line.files) {
                s << "<DataFile name=\"L" << n << "F" << seq << "\" seq=\"" << seq
                  << "\" ext=\"HD+DT1\"><FileType UID=\"COR@@@\"/><FileDirPath></FileDirPath>"
                  << FxSettings(f) << "<SensorID>1</SensorID><DataSampleCnt dim0=\"" << f.dim0
                  << "\" dim1=\"128\" dim2=\"" << f.traces
                  << "\" dim3=\"NA\"/><Odometer start=\"0\" end=\"4\" step=\"0.1\" units=\"m\"/>";
                for (const FxPosition& p : f.positions)
                    s << "<Position X=\"" << p.x << "\" Y=\"" << p.y << "\" Z=\"NA\" normalized_file_pos=\""
                      << p.place << "\" units=\"m\"/>";
                for (const auto& [distance, text] : f.fiducials)
                    s << "<FIDComment ododist=\"" << distance << "\" units=\"m\" fileflag=\"F\">" << text
                      << "</FIDComment>";
                s << "</DataFile>";
                ++seq;
            }
            s << "</Line>\n";
            ++n;
        }
        s << "</LineSet>\n";
    }
    s << "</Data>\n</ORLO_JQL>\n";
    return s.str();
}

/// Writes the grid file into the folder; its path.
inline std::filesystem::path WriteFxGrid(const Orlo::Testing::ScratchDir& dir,
                                         const std::vector<FxSet>& sets) {
    // The name is fixed, so two grids written into one folder share a path.
    const auto path = dir / "g.jql";
    Orlo::Testing::WriteFileBytes(path, FxGridText(sets));
    return path;
}

}  // namespace Orlo::Kordel::Testing
