/*
 * Builds the text of a grid project in memory, from the outside in. SyntheticGridText writes the
 * fixed head and places the lines, Line adds the settings and shares the positions out over the
 * data files, and DataFile writes one file entry from the range it is handed. All of them append
 * to or return strings, and only WriteSyntheticGrid touches the disk. Line and sequence numbers
 * count from 1, position indices from 0.
 */
#include "testing/synthetic/grid_file.h"

#include <sstream>

#include "testing/scratch_dir.h"
#include "utils/core/units/number_text.h"

namespace Orlo::Testing {

namespace {

/// "%f" as grid files hold it, with a point whatever the locale the test runs under.
std::string F(double v) {
    return Orlo::NumberText::Fixed(v, 6);
}

std::string SettingsBlock(const GridFileOptions& o) {
    std::ostringstream s;
    // The interval spreads 100 ns over the samples, so 256 samples give 0.390625. The step divides
    // the line length by the gaps between traces, so 10 m and 100 traces give 0.101010; traces
    // must therefore be at least 2.
    s << "<Settings version=\"1.2.0\">"
      << "<Trace sample_cnt=\"" << o.samples << "\" time_zero_cnt=\"25.000000\" interval_ns=\""
      << F(100.0 / o.samples) << "\"/><OdometerCal ticks_per_m=\"0.000000\" sensorID=\"NA\"/>"
      << "<StepSize units=\"m\">" << F(o.lineLength / (o.traces - 1)) << "</StepSize>"
      << "<NominalFrequency units=\"Mhz\">250.000000</NominalFrequency><Pulse "
         "units=\"Vpp\">400.000000</Pulse>"
      << "<Antenna><Receiver><AntPosition X=\"0.000000\" Y=\"0.500000\" Z=\"0.000000\" units=\"m\" "
         "reference=\"relative\"/><AntOrientation X=\"NA\" Y=\"NA\" Z=\"NA\" units=\"Perpendicular "
         "Broadside\" "
         "reference=\"relative\"/></Receiver><Transmitter><AntPosition X=\"0.000000\" Y=\"-0.500000\" "
         "Z=\"0.000000\" units=\"m\" reference=\"relative\"/><AntOrientation X=\"NA\" Y=\"NA\" Z=\"NA\" "
         "units=\"Perpendicular Broadside\" reference=\"relative\"/></Transmitter></Antenna>"
      << "<SurveyMode>Reflection</SurveyMode>"
      << "<Process operationUID=\"STACK@\" implementation=\"Halvex\" version=\"1.0\" DIP=\"NA\" buffer=\"N\" "
         "ID=\"1\"><Stack type=\"sample\">4</Stack></Process></Settings>";
    return s.str();
}

void DataFile(std::ostringstream& s, const GridFileOptions& o, int line, int seq, const std::string& ext,
              int firstPosition, int positions, int positionsPerLine) {
    const std::string name = GridDataFileName(o, line, seq);
    s << "<DataFile name=\"" << name << "\" seq=\"" << seq << "\" ext=\"" << ext << "\">"
      << "<FileType UID=\"COR@@@\"/><FileDirPath></FileDirPath><SensorID>1</SensorID>";
    if (o.withDataSampleCnt)
        s << "<DataSampleCnt dim0=\"2\" dim1=\"" << o.samples << "\" dim2=\"" << o.traces
          << "\" dim3=\"NA\"/>";
    const double step = o.lineLength / (o.traces - 1);
    s << "<Odometer start=\"" << F((seq - 1) * o.lineLength) << "\" end=\"" << F(seq * o.lineLength)
      << "\" step=\"" << F(step) << "\" units=\"m\"/>";
    const double across = (line - 1) * o.lineSpacing;
    for (int p = firstPosition; p < firstPosition + positions; ++p) {
        // p counts positions over the whole line, not the file, so a later file carries on where
        // the one before stopped. With 4 positions on a 10 m line in 2 files, the first file holds
        // 0 and 3.333333, the second 6.666667 and 10. A line with a single position puts it at 0,
        // which also avoids a division by zero.
        const double along = positionsPerLine > 1 ? o.lineLength * p / (positionsPerLine - 1) : 0.0;
        const double x = o.alongY ? across : along, y = o.alongY ? along : across;
        // Unlike the coordinates, this share restarts in each file and runs from 0 to 1 there; a
        // file with one position gets 0.
        const double normalised = positions > 1 ? double(p - firstPosition) / (positions - 1) : 0.0;
        s << "<Position X=\"" << F(x) << "\" Y=\"" << F(y) << "\" Z=\"NA\" normalized_file_pos=\""
          << F(normalised) << "\" units=\"m\"/>";
    }
    s << "<FIDComment units=\"m\" ododist=\"" << F(o.lineLength / 2) << "\" fileflag=\"C\">mark " << line
      << "</FIDComment>"
      << "</DataFile>";
}

std::string Line(const GridFileOptions& o, int line) {
    std::ostringstream s;
    s << "<Line name=\"Line" << line << "\">" << SettingsBlock(o);
    // Five positions over two files give base 2 and extra 1, so the files hold 3 and 2.
    // filesPerLine must not be 0, as it is the divisor.
    const int base = o.positionsPerLine / o.filesPerLine, extra = o.positionsPerLine % o.filesPerLine;
    int first = 0;
    for (int seq = 1; seq <= o.filesPerLine; ++seq) {
        const int n = base + (seq <= extra ? 1 : 0);
        // The two entries of a split file agree in name, sequence number and positions and differ
        // only in ext, which is what lets a reader pair them.
        if (o.splitHdDt1) {
            DataFile(s, o, line, seq, ".hd", first, n, o.positionsPerLine);
            DataFile(s, o, line, seq, ".dt1", first, n, o.positionsPerLine);
        } else {
            DataFile(s, o, line, seq, "HD+DT1", first, n, o.positionsPerLine);
        }
        // Moves on by the count just written, so the ranges of the files neither overlap nor leave
        // a gap.
        first += n;
    }
    s << "<LinearRef ododist=\"0.0\" refdist=\"0.0\" reflateral=\"" << F((line - 1) * o.lineSpacing)
      << "\" units=\"m\"/></Line>";
    return s.str();
}

}  // namespace

std::string GridDataFileName(const GridFileOptions& o, int line, int sequence) {
    return o.filePrefix + "C" + std::to_string(line) + "B" + std::to_string(sequence);
}

std::string SyntheticGridText(const GridFileOptions& o) {
    std::ostringstream s;
    s << "<?xml version=\"1.0\"?>\n<ORLO_JQL version=\"1.1.0\">\n"
      << "  <!--Halvex Inc. Grid, File information, & Project File-->\n"
      << "  <SiteDefinition>\n    <CreatedBy name=\"grid_file\" version=\"1.0\" DIP=\"NA\" "
         "date=\"2024-05-01\" "
         "time=\"09:30:00\"/>\n    <Operator>NA</Operator>\n    <CompanyName>NA</CompanyName>\n"
         "    <SiteName>NA</SiteName>\n    <Job date=\"2024-05-01\" time=\"09:30:00\">Unknown job 2024-05-01 "
         "09:30:00</Job>\n  </SiteDefinition>\n"
      << "  <Data version=\"1.1.0\">\n    <CreatedBy name=\"grid_file\" version=\"1.0\" DIP=\"NA\" "
         "date=\"2024-05-01\" time=\"09:30:00\"/>\n    <DataDirPath>"
      << o.dataDirPath << "</DataDirPath>\n";
    if (o.lineSets.empty()) {
        for (int l = 1; l <= o.lines; ++l) s << "    " << Line(o, l) << "\n";
    } else {
        for (size_t set = 0; set < o.lineSets.size(); ++set) {
            s << "    <LineSet name=\"" << o.lineSets[set] << "\">\n";
            // Each set starts at its own line and strides by the number of sets: with 2 sets and 5
            // lines the first gets 1, 3 and 5, the second 2 and 4. A set beyond the number of
            // lines is still written, but empty.
            for (int l = 1 + static_cast<int>(set); l <= o.lines; l += static_cast<int>(o.lineSets.size()))
                s << "      " << Line(o, l) << "\n";
            s << "    </LineSet>\n";
        }
    }
    s << "  </Data>\n</ORLO_JQL>\n";
    return s.str();
}

void WriteSyntheticGrid(const std::filesystem::path& jql, const GridFileOptions& options) {
    WriteFileBytes(jql, SyntheticGridText(options));
}

}  // namespace Orlo::Testing
