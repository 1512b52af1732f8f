// Interpretation reports: field formatting, the header row, the row of one vertex read back by
// Python's csv module, and horizon resampling at a fixed spacing.

#include "database/interp/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/core/database.h"
#include "database/interp/interpretation.h"
#include "database/interp/shapes/vertice.h"
#include "database/records/collections/collection.h"
#include "database/tests/interp_fixture.h"
#include "database/tests/project_fixture.h"
#include "testing/global_locale.h"
#include "testing/interp_fakes/point_reportable_fake.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "utils/gpr/gpr_desati.h"

namespace Orlo::DB {

/// Reaches the private steps of the reports.
class ReportTestPeer {
public:
    // Writes the header row to a string stream, so a test can compare the whole row at once,
    // separators, quoting and line end included.
    static std::string Headers(const SReportData& data, CShapeType::EShapeType kind, ERptFormat format) {
        std::ostringstream out;
        CInterpretation::ReportHeaders(out, data, kind, format);
        return out.str();
    }
    static void LegendHeaders(std::ostream& out, ERptFormat format) {
        CInterpretation::PrintLegendHeaders(out, format);
    }
    // `before` and `after` receive the stream offsets around the count that the row prints. Either
    // may be null when the caller has no need to rewrite the count, as the second row of the
    // legend test shows.
    static void Legend(const CInterpretation& interp, std::ostream& out, int count, ERptFormat format,
                       std::streamoff* before, std::streamoff* after) {
        interp.PrintLegend(out, count, format, before, after);
    }
    /// BucketValue of points given as (trace, time).
    static double BucketValue(const SReportLineData& line,
                              const std::vector<std::pair<double, double>>& points) {
        // The trace number goes in twice, as the X coordinate and through Trace(), and the time
        // goes in as Z. The unit is metres on the way in and out, so the numbers pass through
        // unscaled.
        CObservation::Bucket bucket;
        for (const auto& [trace, time] : points) {
            Position<double> p(trace, 0.0, time, UNIT_TYPE::METER);
            p.Trace(trace);
            bucket.push_back(p);
        }
        return CObservation::BucketValue(line, bucket.cbegin(), bucket.cend());
    }
    /// The shapes a report reads ahead of its observations.
    static std::unordered_map<int32_t, std::shared_ptr<CShape>> AllShapes(CDatabase& db) {
        // The map is keyed by shape id. A shape that could not be read ahead has no entry, so look
        // an id up with count() before calling at().
        return CObservation::ReadAllShapes(db);
    }
};

}  // namespace Orlo::DB

using namespace Orlo::DB;
using Orlo::Enum;
using Orlo::UNIT_TYPE;
using Orlo::Testing::PointReportableFake;

namespace {

// Trace numbers and times sit in coordinates that carry a length unit. Storing and reading them
// with this same unit gives the bare numbers back; another unit would scale them.
const Enum<UNIT_TYPE> kM = UNIT_TYPE::METER;

// n separators give n + 1 fields, and an empty text gives one empty field. Quotes mean nothing
// here, so a CSV row can be split this way only if no field in it contains a comma. A line end at
// the end of the text stays in the last field, which is why the row tests expect "note\n".
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
        if (c == separator) {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    // The text after the last separator has nothing behind it to trigger the push in the loop, so
    // it is added here, even when empty.
    fields.push_back(field);
    return fields;
}

// "a\nb\n" splits into "a", "b" and "", and the closing empty piece is dropped to leave two lines.
// An empty text gives no lines. The reports' blank lines consist of separators, so they are not
// empty and still count as lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A vertex without a database: the trace is its first coordinate and the time its third, the order
// the report reads them in.
SVertice Vertex(double trace, double time) {
    SVertice v;
    v(trace, 0.0, time, kM);
    return v;
}

/// A reflection line: 0.05 m between traces from `start`, 0.5 ns samples, time zero at sample 11,
/// 0.1 m/ns, 200 traces.
PointReportableFake LineOf(double start = 0.0) {
    PointReportableFake points;
    points.line.step = 0.05;
    points.line.sample_interval = 0.5;
    points.line.start = Orlo::SMeasure(start, kM);
    // Trace 1 lies at `start`, so trace 200 lies 199 steps further on: 9.95 m for a line from 0.
    // Tests that change the step or the start have to keep this end in step with them, since rows
    // past it are dropped.
    points.line.end = start + 199 * 0.05;
    points.line.collection = "/data/Grid A";
    points.line.line = "LINE07.DT1";
    points.view.time_zero = 11.0;
    points.view.velocity = 0.1;
    points.traces = 200.0;
    return points;
}

// One vertex goes straight through CVertice::Report under the fixed interpretation name "Layer 1".
// An empty result means the vertex was refused and not even a line end was written.
std::string RowOf(const SVertice& v, const PointReportableFake& points, ERptFormat format, const char* tool,
                  const char* comment, Enum<UNIT_TYPE> units = UNIT_TYPE::METER) {
    SReportData data;
    data.units = units;
    std::ostringstream out;
    CVertice::Report(v, out, data, points.line, points.view, points, format, tool, "Layer 1", comment);
    return out.str();
}

/// Runs Python's csv reader over the file; one output line per row: the field count, then every field in
/// hexadecimal, so that any byte survives the trip.
std::vector<std::vector<std::string>> ReadWithPythonCsv(const std::filesystem::path& file) {
    // Opening with newline='' hands the line ends to the csv reader untouched, so a stray break
    // inside a field would show up as it is. An empty field prints as nothing between two blanks,
    // and Split turns that back into an empty field.
    const std::string script =
        "import csv,sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
        "    for row in csv.reader(f):\n"
        "        print(' '.join([str(len(row))] + [c.encode('utf-8').hex() for c in row]))\n";
    Orlo::Testing::WriteFileBytes(file.parent_path() / "read.py", script);
    const std::string command =
        "/usr/bin/python3 '" + (file.parent_path() / "read.py").string() + "' '" + file.string() + "'";
    const std::string output = Orlo::Testing::RunCommand(command);
    // EXPECT is used rather than ASSERT because the function returns a value, and ASSERT can
    // return only from a void function.
    EXPECT_FALSE(output.starts_with("FAILED:")) << output;
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(output)) {
        std::vector<std::string> words = Split(line, ' ');
        std::vector<std::string> fields;
        // Word 0 is the field count, so the fields start at word 1.
        for (std::size_t i = 1; i < words.size(); ++i) {
            std::string text;
            // Two hexadecimal digits make one byte: "6e" becomes 0x6e, the letter n. The bound is
            // written as k + 1 so that an empty word, whose size is 0, skips the loop without an
            // unsigned underflow.
            for (std::size_t k = 0; k + 1 < words[i].size(); k += 2)
                text += static_cast<char>(std::stoi(words[i].substr(k, 2), nullptr, 16));
            fields.push_back(text);
        }
        // Compares the count Python saw with the fields recovered here, so a mistake in the
        // transport between the two is not taken for a mistake in the CSV.
        EXPECT_EQ(std::to_string(fields.size()), words[0]);
        rows.push_back(fields);
    }
    return rows;
}

// --- Field formatting -------------------------------------------------------------------------------

TEST(ReportFields, TextIsQuotedForCsvAndKeptForTab) {
    // CSV fields are put in quotes, with inner quotes doubled and CR and LF each turned into one
    // blank, so "\r\n" leaves two blanks. TAB fields have no quotes around them, so a tab in the
    // text has to go and becomes eight blanks, while a line break is kept. A null text is treated
    // as an empty one.
    struct Case {
        const char* text;
        ERptFormat format;
        std::string expected;
    };
    const Case cases[] = {
        {"a\"b", CSV, "\"a\"\"b\""},
        {"a\"b", TAB, "a\"b"},
        {"one\r\ntwo", CSV, "\"one  two\""},
        {"one\ntwo", TAB, "one\ntwo"},
        {"x,y", CSV, "\"x,y\""},
        {"a\tb", TAB, "a        b"},
        {"a\tb", CSV, "\"a\tb\""},
        {nullptr, CSV, "\"\""},
        {nullptr, TAB, ""},
        {"", CSV, "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(WrapString(c.text, c.format), c.expected);
    }
}

TEST(ReportFields, LongTextIsCutBeforeItIsQuoted) {
    // 600 characters: the field keeps its closing quote and fits 511 characters.
    const std::string comment(600, 'c');
    // The limit of 511 counts the quotes too: 511 less the opening and closing quote leaves 509
    // characters of content.
    const std::string csv = WrapString(comment.c_str(), CSV);
    EXPECT_EQ(csv.size(), 511u);
    EXPECT_EQ(csv.front(), '"');
    EXPECT_EQ(csv.back(), '"');
    EXPECT_EQ(csv.substr(1, 509), std::string(509, 'c'));
    EXPECT_EQ(std::string(WrapString(comment.c_str(), TAB)), std::string(511, 'c'));

    // A doubled quote is never split: 508 letters leave room for one more character only.
    const std::string quoteAtCut = std::string(508, 'a') + "\"tail";
    // The quote would need two places as a pair, but after 508 letters only one of the 509 is
    // free. The cut comes there, and "tail" is dropped as well rather than moved up into the free
    // place.
    const std::string cut = WrapString(quoteAtCut.c_str(), CSV);
    EXPECT_EQ(cut, "\"" + std::string(508, 'a') + "\"");

    // Nor a UTF-8 sequence: "é" is two bytes and only one is left.
    const std::string accent = std::string(508, 'a') + "\xC3\xA9";
    EXPECT_EQ(std::string(WrapString(accent.c_str(), CSV)), "\"" + std::string(508, 'a') + "\"");
    // The euro sign takes three bytes. In TAB the limit is the full 511, so after 509 letters two
    // places are left and the sign is dropped whole.
    const std::string euro = std::string(509, 'a') + "\xE2\x82\xAC";
    EXPECT_EQ(std::string(WrapString(euro.c_str(), TAB)), std::string(509, 'a'));

    // A tab that no longer fits as eight spaces is left out whole.
    const std::string tab = std::string(505, 'a') + "\tb";
    // 505 + 8 = 513 is over 511. The "b" would fit by itself, but nothing after the first
    // character that does not fit is taken.
    EXPECT_EQ(std::string(WrapString(tab.c_str(), TAB)), std::string(505, 'a'));
}

TEST(ReportFields, NumbersIgnoreTheUserLocale) {
    // German formatting writes a comma for the decimal point. In a CSV row that comma would split
    // one number into two fields, so the formatting must not depend on the locale.
    Orlo::Testing::GlobalLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok) << "the locale de_DE.UTF-8 is generated by scripts/setup";
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // -0.125 is exact in binary, so two decimals are a true tie, which rounds to the even digit:
    // -0.12. NaN marks a missing value and prints as N/A. 1e20 is larger than a 64-bit integer, so
    // it shows that the digits are not produced through one.
    const Case cases[] = {
        {2.5, 3, "2.500"},
        {-0.125, 2, "-0.12"},
        {1234567.891, 2, "1234567.89"},
        {45.123456789, 7, "45.1234568"},
        {0.0, 3, "0.000"},
        {std::nan(""), 3, "N/A"},
        {1e20, 0, "100000000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_STREQ(WrapReal(c.value, CSV, c.decimals), c.expected);
        EXPECT_STREQ(WrapReal(c.value, TAB, c.decimals), c.expected);
    }
    // Integers get no grouping marks either, and like the reals they are not quoted in CSV.
    EXPECT_STREQ(WrapInt(-1234567, CSV), "-1234567");
    EXPECT_STREQ(WrapInt(42, TAB), "42");
}

TEST(ReportFields, BlankLineIsSeparatorsAndALineEnd) {
    std::ostringstream csv, tab;
    // The number counts separators, not fields: 13 separators make a line of 14 empty fields.
    CVertice::BlankLine(csv, 13, CSV);
    CVertice::BlankLine(tab, 3, TAB);
    EXPECT_EQ(csv.str(), std::string(13, ',') + "\n");
    EXPECT_EQ(tab.str(), "\t\t\t\n");
}

// --- Header row -----------------------------------------------------------------------------------

TEST(ReportHeaders, FollowTheKindTheUnitAndTheZone) {
    // The kind decides which columns exist. A polyline has all 17, an anchor lacks the time and
    // has 16, and the extra kind also lacks position, X and Y and has 13. The unit goes into the
    // brackets, and without a UTM zone the five GPS columns are headed n/a but stay in place.
    SReportData feet;
    feet.units = UNIT_TYPE::FOOT;
    EXPECT_EQ(
        ReportTestPeer::Headers(feet, CShapeType::Polyline, TAB),
        "Tool\tInterpretation\tGPR Line\tPosition(ft)\tX(ft)\tY(ft)\tDepth(ft)\tTime(ns)\tElevation(ft)\t"
        "Amplitude(mV)\tVelocity(ft/ns)\tGPS-n/a\tGPS-n/a\tGPS-n/a\tGPS-n/a\tGPS-n/a\tComment\n");
    EXPECT_EQ(ReportTestPeer::Headers(feet, CShapeType::Polyline, CSV),
              "\"Tool\",\"Interpretation\",\"GPR Line\",\"Position(ft)\",\"X(ft)\",\"Y(ft)\",\"Depth(ft)\","
              "\"Time(ns)\",\"Elevation(ft)\",\"Amplitude(mV)\",\"Velocity(ft/ns)\",\"GPS-n/a\",\"GPS-n/a\","
              "\"GPS-n/a\",\"GPS-n/a\",\"GPS-n/a\",\"Comment\"\n");

    SReportData zoned;
    // Filling in the zone is what gives the GPS columns their names. The units are left alone
    // here, so this header also shows that metres are the default.
    std::snprintf(zoned.utm_zone, sizeof zoned.utm_zone, "%d%c", 17, 'T');
    EXPECT_EQ(
        ReportTestPeer::Headers(zoned, CShapeType::Anchor, TAB),
        "Tool\tInterpretation\tGPR Line\tPosition(m)\tX(m)\tY(m)\tDepth(m)\tElevation(m)\tAmplitude(mV)\t"
        "Velocity(m/ns)\tGPS-Easting (17T)\tGPS-Northing (17T)\tLatitude\tLongtitude\tGPS-Elevation\t"
        "Comment\n");

    SReportData none;
    // With no unit the brackets stay and are empty, for the velocity too.
    none.units = UNIT_TYPE::NONE;
    EXPECT_EQ(ReportTestPeer::Headers(none, CShapeType::ExtraKind, TAB),
              "Tool\tInterpretation\tGPR Line\tDepth()\tElevation()\tAmplitude(mV)\tVelocity()\tGPS-n/a\t"
              "GPS-n/a\tGPS-n/a\tGPS-n/a\tGPS-n/a\tComment\n");
}

// --- Row of one vertex --------------------------------------------------------------------------------

TEST(ReportRow, ValuesOfAReflectionLine) {
    // Starting at 10 m rather than 0 keeps the position apart from the distance along the line:
    // trace 21 is 20 steps of 0.05 m on, at 11 m.
    const PointReportableFake points = LineOf(10.0);
    // Trace 21 (20 from 0) at 30 ns: sample 10 + 60 = 70, past time zero.
    const std::vector<std::string> f = Split(RowOf(Vertex(21, 30), points, TAB, "Polyline", "note"), '\t');
    ASSERT_EQ(f.size(), 17u);
    // The sample is 70 - 11 = 59 samples past time zero, or 29.5 ns. The expected depth comes from
    // the conversion function itself, so this checks which arguments the row passes to it, not the
    // formula.
    const double depth = Orlo::GPRDeSaTi::SampleIdx2Depth(70.0, 0.1, 0.0, 0.5, 11.0);
    EXPECT_EQ(f[0], "Polyline");
    EXPECT_EQ(f[1], "Layer 1");
    EXPECT_EQ(f[2], "/data/Grid A/LINE07");
    // The line is shown as the collection's folder joined to the file name without its extension.
    EXPECT_EQ(f[3], "11.000");
    EXPECT_EQ(f[4], "511.000");
    EXPECT_EQ(f[5], "239.000");
    EXPECT_EQ(f[6], WrapReal(depth, TAB, 3));
    EXPECT_EQ(f[7], "30.00");
    // The time column is the vertex's own time, with time zero not taken off; the depth alone
    // accounts for it.
    EXPECT_EQ(f[8], WrapReal(99.8 - depth, TAB, 3));
    // 99.8 is the surface elevation at this trace, and the row subtracts the depth from it.
    EXPECT_EQ(f[9], "35.000");
    EXPECT_EQ(f[10], "0.100");
    EXPECT_EQ(f[11], "600011.00");
    EXPECT_EQ(f[12], "5000011.00");
    EXPECT_EQ(f[13], "45.0001100");
    EXPECT_EQ(f[14], "-75.0001100");
    EXPECT_EQ(f[15], "101.00");
    EXPECT_EQ(f[16], "note\n");
    // One row asks the point source once. The question counts traces from 0, so trace 21 is asked
    // for as 20, while the sample is the same 70 that the depth is computed from.
    ASSERT_EQ(points.points_asked.size(), 1u);
    EXPECT_DOUBLE_EQ(points.points_asked[0].trace, 20.0);
    EXPECT_DOUBLE_EQ(points.points_asked[0].sample, 70.0);
    EXPECT_TRUE(points.points_asked[0].grid);

    // Shifted for topography: the elevation follows the line's highest point, the depth the surface.
    PointReportableFake topo = LineOf(10.0);
    topo.view.topography = true;
    // The first number is the top of the line, 120 m, and the reported elevation is measured down
    // from it.
    topo.line.elevation_range = Orlo::S2DMeasure(120.0, 90.0, kM);
    const std::vector<std::string> t = Split(RowOf(Vertex(21, 30), topo, TAB, "Polyline", ""), '\t');
    const double shifted = Orlo::GPRDeSaTi::SampleIdx2Depth(70.0, 0.1, 0.0, 0.5, 11.0);
    EXPECT_EQ(t[8], WrapReal(120.0 - shifted, TAB, 3));
    // The depth is the surface elevation less the point's elevation: 99.8 - (120 - shifted), which
    // is 20.2 m less than the distance below the top.
    EXPECT_EQ(t[6], WrapReal(99.8 - (120.0 - shifted), TAB, 3));

    // In feet: lengths and the velocity converted, times and GPS values not.
    const std::vector<std::string> ft =
        Split(RowOf(Vertex(21, 30), points, TAB, "Polyline", "", UNIT_TYPE::FOOT), '\t');
    // 11 m is 36.089 ft. The velocity is a length per time, so it is divided by the same 0.3048.
    EXPECT_EQ(ft[3], WrapReal(11.0 / 0.3048, TAB, 3));
    EXPECT_EQ(ft[7], "30.00");
    EXPECT_EQ(ft[10], WrapReal(0.1 / 0.3048, TAB, 3));
    EXPECT_EQ(ft[11], "600011.00");
}

TEST(ReportRow, FiducialsAndOtherModes) {
    PointReportableFake points = LineOf();
    // Without GPS data the row keeps its 17 columns and fills the GPS ones with N/A, so it still
    // lines up with the header.
    points.gps = false;
    std::vector<std::string> f = Split(RowOf(Vertex(3, 0), points, TAB, "Fiducial", "FID 1"), '\t');
    ASSERT_EQ(f.size(), 17u);
    // The tool name "Fiducial" is replaced in the output. A fiducial marks a trace and not a point
    // in time, so its depth is 0 and its time and amplitude are N/A.
    EXPECT_EQ(f[0], "Flags/Fiducials");
    EXPECT_EQ(f[6], "0.000");
    EXPECT_EQ(f[7], "N/A");
    EXPECT_EQ(f[9], "N/A");
    EXPECT_EQ(f[11], "N/A");
    EXPECT_EQ(f[16], "FID 1\n");
    // In CSV the N/A written as text is quoted, a missing number is not.
    f = Split(RowOf(Vertex(3, 0), points, CSV, "Fiducial", ""), ',');
    EXPECT_EQ(f[7], "\"N/A\"");
    EXPECT_EQ(f[11], "N/A");

    // Transillumination: no position, x, y, depth or velocity.
    points.line.survey_mode = 2;
    f = Split(RowOf(Vertex(5, 40), points, TAB, "Point", ""), '\t');
    // The columns are position, X, Y, depth and velocity. The time is still known in this mode and
    // is printed below as given.
    for (int i : {3, 4, 5, 6, 10}) EXPECT_EQ(f[i], "N/A") << i;
    EXPECT_EQ(f[7], "40.00");

    // Velocity analysis: with a start in m/ns the position is the velocity column.
    points.line.survey_mode = 1;
    // The unit code makes the start a velocity, so each trace stands for a velocity step and not
    // for a place on the ground. Trace 5 is four steps from a start of 0: 4 * 0.05 = 0.2 m/ns.
    points.line.start = Orlo::SMeasure(0.0, Enum<UNIT_TYPE>(65544));
    f = Split(RowOf(Vertex(5, 40), points, TAB, "Point", ""), '\t');
    EXPECT_EQ(f[3], "N/A");
    EXPECT_EQ(f[10], WrapReal(4 * 0.05, TAB, 3));
}

TEST(ReportRow, NoRowBeforeTheFirstTraceOffTheLineOrWithoutAPoint) {
    PointReportableFake points = LineOf(10.0);
    // Traces count from 1, so 0.5 lies before the line. The check comes before the point source is
    // asked, as the empty list of questions shows.
    EXPECT_EQ(RowOf(Vertex(0.5, 10), points, TAB, "Point", ""), "");
    EXPECT_TRUE(points.points_asked.empty());
    // Past the point source's traces.
    EXPECT_EQ(RowOf(Vertex(300, 10), points, TAB, "Point", ""), "");
    // Within the traces, but past the line's end.
    points.line.end = 10.5;
    EXPECT_EQ(RowOf(Vertex(12, 10), points, TAB, "Point", ""), "");
    EXPECT_NE(RowOf(Vertex(11, 10), points, TAB, "Point", ""), "");
}

TEST(ReportRow, CsvRowsReadBackWithPythonsCsv) {
    Orlo::Testing::ScratchDir dir("orlo-report");
    const PointReportableFake points = LineOf();
    // Each comment could break a row in its own way: quotes with a comma, a line break, and a tab,
    // which CSV leaves as it is.
    const char* comments[] = {"plain", "say \"hi\", twice", "two\r\nlines", "tab\there"};
    std::ostringstream out;
    SReportData data;
    out << ReportTestPeer::Headers(data, CShapeType::TextBox, CSV);
    for (const char* comment : comments)
        CVertice::Report(Vertex(10, 20), out, data, points.line, points.view, points, CSV, "Annotation",
                         "Layer, \"one\"", comment);
    // 601 characters with a quote in the middle. The quote takes two of the 509 places once
    // doubled, so 300 + 2 leaves 207 for the y's, and the reader gets 508 characters back.
    const std::string longComment = std::string(300, 'x') + "\"" + std::string(300, 'y');
    CVertice::Report(Vertex(10, 20), out, data, points.line, points.view, points, CSV, "Annotation", "L",
                     longComment.c_str());
    Orlo::Testing::WriteFileBytes(dir / "rows.csv", out.str());

    const auto rows = ReadWithPythonCsv(dir / "rows.csv");
    // The header, the four comments and the long one. A line break that got through unquoted would
    // raise this number.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].size(), 17u);
    EXPECT_EQ(rows[0][16], "Comment");
    // Checked with ASSERT for every row before any field is indexed, because column 16 does not
    // exist in a row that came apart.
    for (std::size_t r = 1; r < rows.size(); ++r) ASSERT_EQ(rows[r].size(), 17u) << r;
    EXPECT_EQ(rows[1][1], "Layer, \"one\"");
    EXPECT_EQ(rows[1][16], "plain");
    EXPECT_EQ(rows[2][16], "say \"hi\", twice");
    EXPECT_EQ(rows[3][16], "two  lines");
    EXPECT_EQ(rows[4][16], "tab\there");
    // Cut to 509 characters of content; the quote in it stays one quote.
    EXPECT_EQ(rows[5][16], std::string(300, 'x') + "\"" + std::string(207, 'y'));
    EXPECT_EQ(rows[5][7], "20.00");
}

TEST(ReportRow, RowsUnderADecimalCommaLocaleUsePoints) {
    const PointReportableFake points = LineOf(10.0);
    // This row has to be made before the locale changes, as it is the reference for the one made
    // under it. The time of 30.25 has a fraction, so a decimal comma would be visible.
    const std::string before = RowOf(Vertex(21, 30.25), points, CSV, "Polyline", "");
    Orlo::Testing::GlobalLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.ok);
    std::ostringstream out;
    // Gives the stream the current global locale explicitly, so that the check covers numbers
    // formatted through the stream as well.
    out.imbue(std::locale());
    SReportData data;
    CVertice::Report(Vertex(21, 30.25), out, data, points.line, points.view, points, CSV, "Polyline", "L",
                     "");
    // The same bytes as before the switch, with points.
    const std::size_t at = before.find("Layer 1");
    // The two rows differ only in the interpretation name, "Layer 1" against "L", so those 7
    // characters are swapped before the comparison.
    EXPECT_EQ(out.str(), before.substr(0, at) + "L" + before.substr(at + 7));
    EXPECT_NE(out.str().find(",30.25,"), std::string::npos);
    EXPECT_EQ(out.str().find("30,25"), std::string::npos);
}

// --- Horizon resampling ----------------------------------------------------------------------------

TEST(HorizonResampling, PositionAndTraceAreInverse) {
    struct Case {
        double step, trace, position;
    };
    // The position is the start plus (trace - 1) times the size of the step. The sign of the step
    // does not count: trace 11 is at 10 + 10 * 0.05 = 10.5 m for 0.05 and for -0.05.
    const Case cases[] = {
        {0.05, 1, 10.0}, {0.05, 11, 10.5}, {-0.05, 1, 10.0}, {-0.05, 11, 10.5}, {0.25, 5, 11.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " trace " << c.trace);
        SReportLineData line;
        line.start = Orlo::SMeasure(10.0, kM);
        line.step = c.step;
        EXPECT_NEAR(CObservation::CurrentPosition(line, c.trace), c.position, 1e-12);
        EXPECT_NEAR(CObservation::TraceFromPosition(line, c.position), c.trace, 1e-12);
    }
    // A start in feet is taken in metres.
    SReportLineData feet;
    // 10 ft is 3.048 m, and trace 1 lies at the start itself, so the step plays no part in this
    // value.
    feet.start = Orlo::SMeasure(10.0, UNIT_TYPE::FOOT);
    feet.step = 0.1;
    EXPECT_DOUBLE_EQ(CObservation::CurrentPosition(feet, 1), 3.048);
}

TEST(HorizonResampling, BucketValueIsTheLengthWeightedMean) {
    SReportLineData line;
    line.step = 0.05;
    // Traces 1 and 41 lie at 0 and 2 m.
    EXPECT_DOUBLE_EQ(ReportTestPeer::BucketValue(line, {{1, 10}, {41, 20}}), 15.0);
    // Two stretches of 1 m each, with means of 15 and 20, give 17.5. Averaging the three times
    // without weights would give about 16.67.
    EXPECT_DOUBLE_EQ(ReportTestPeer::BucketValue(line, {{1, 10}, {21, 20}, {41, 20}}), 17.5);
    // One point has no length to weight by, so its own value is the result. Two points on the same
    // trace have none either, and the last one, 30, is taken instead of dividing by zero.
    EXPECT_DOUBLE_EQ(ReportTestPeer::BucketValue(line, {{7, 12}}), 12.0);
    EXPECT_DOUBLE_EQ(ReportTestPeer::BucketValue(line, {{7, 12}, {7, 30}}), 30.0);
}

/// A database for vertex objects that are never written.
CDatabase& Scratch() {
    // One in-memory database serves all the vertices. It is static because a vertex is constructed
    // on a reference to a database, and this one lasts longer than the lists the tests build.
    static CDatabase db(":memory:", DB_OPEN_READ | DB_OPEN_CREATE);
    return db;
}

CShape::VertexList Polyline(const std::vector<std::pair<double, double>>& traceTime) {
    CShape::VertexList vertices;
    for (const auto& [trace, time] : traceTime)
        vertices.push_back(std::make_shared<CVertice>(Scratch(), trace, 0.0, time, 0));
    return vertices;
}

/// Resampled rows of a polyline given as (trace, time) over the fake's line: (position, time) per row.
std::vector<std::pair<double, double>> Resampled(const std::vector<std::pair<double, double>>& traceTime,
                                                 double spacing, const PointReportableFake& points) {
    const CShape::VertexList vertices = Polyline(traceTime);
    SReportData data;
    data.spacing = spacing;
    std::ostringstream out;
    CObservation::HorizonReport(out, vertices.cbegin(), vertices.cend(), data, points.line, points.view,
                                points, TAB, "Polyline", "H");
    std::vector<std::pair<double, double>> rows;
    for (const std::string& row : Lines(out.str())) {
        const auto f = Split(row, '\t');
        // HorizonReport adds no closing blank line of its own; that comes from the observation's
        // report. A blank line would have 14 fields and fail here. The condition below then keeps
        // a short row from being indexed.
        EXPECT_EQ(f.size(), 17u);
        if (f.size() == 17u) rows.emplace_back(std::stod(f[3]), std::stod(f[7]));
    }
    return rows;
}

using Rows = std::vector<std::pair<double, double>>;

void ExpectRows(const Rows& actual, const Rows& expected) {
    // Ends this helper when the sizes differ, so the loop cannot run past the shorter list. The
    // calling test goes on with its next case.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9);
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9);
    }
}

// Rows sit on multiples of the spacing, and each averages the time from half a spacing before to
// half a spacing after. The end buckets are cut short by the polyline: 0 to 0.25 m covers 10 to 15
// ns and gives 12.5, and 1.75 to 2 m covers 45 to 50 ns and gives 47.5.
TEST(HorizonResampling, OneRowPerSpacingMultiple) {
    // 0.05 m per trace: traces 1 to 41 span 0 to 2 m. Time rises 20 ns per metre, so each bucket's mean
    // is the time at its middle.
    for (double step : {0.05, -0.05}) {
        SCOPED_TRACE(step);
        PointReportableFake points = LineOf();
        points.line.step = step;
        ExpectRows(Resampled({{1, 10}, {41, 50}}, 0.5, points),
                   {{0.0, 12.5}, {0.5, 20}, {1.0, 30}, {1.5, 40}, {2.0, 47.5}});
        // Ending at 1.75 m leaves no part of the bucket at 2.0; just past it does.
        ExpectRows(Resampled({{1, 10}, {36, 45}}, 0.5, points),
                   {{0.0, 12.5}, {0.5, 20}, {1.0, 30}, {1.5, 40}});
        // Trace 37 is at 1.8 m, so the last bucket holds just 1.75 to 1.8 m, 45 to 46 ns, and its
        // row gives 45.5 at the centre of 2.0 m, which lies beyond the polyline's own end.
        ExpectRows(Resampled({{1, 10}, {37, 46}}, 0.5, points),
                   {{0.0, 12.5}, {0.5, 20}, {1.0, 30}, {1.5, 40}, {2.0, 45.5}});
        // A centre past the line's end gives no row.
        points.line.end = 1.9;
        ExpectRows(Resampled({{1, 10}, {41, 50}}, 0.5, points),
                   {{0.0, 12.5}, {0.5, 20}, {1.0, 30}, {1.5, 40}});
    }
}

TEST(HorizonResampling, APolylineFromBeforeTheFirstTraceStartsThere) {
    // The second bucket would run from 0.05 to 0.15 m, but the polyline stops at trace 3, at 0.1
    // m. It covers 16 to 20 ns, hence the 18.
    const PointReportableFake points = LineOf();
    // Trace 0.5 to 3 at 10 to 20 ns: the walk starts at trace 1 (12 ns); the first bucket (0 to 0.05 m)
    // ends at trace 2 (16 ns).
    ExpectRows(Resampled({{0.5, 10}, {3, 20}}, 0.1, points), {{0.0, 14}, {0.1, 18}});
    // Entirely before the first trace: nothing.
    ExpectRows(Resampled({{0.2, 10}, {0.9, 20}}, 0.1, points), {});
    ExpectRows(Resampled({}, 0.1, points), {});
}

TEST(HorizonResampling, EveryCentreOnceWhateverTheRounding) {
    // Centres whose edges do not fall on exact doubles, polylines running forward, back and forward.
    struct Case {
        double start, step, spacing;
    };
    const Case cases[] = {{10.0, 0.05, 0.1}, {10.0, 0.05, 0.3}, {3.7, 0.0234, 0.07}, {0.0, 0.1, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.step << " " << c.spacing);
        PointReportableFake points = LineOf(c.start);
        points.line.step = c.step;
        // The end moves with the step so that the line still has 200 traces and cuts off none of
        // the centres up to trace 180.
        points.line.end = c.start + 199 * c.step;
        const Rows rows = Resampled({{1, 10}, {150, 60}}, c.spacing, points);
        // Without this the loop below would pass on an empty result, having nothing to compare.
        ASSERT_GT(rows.size(), 10u);
        // Neighbouring rows must lie one spacing apart. A centre skipped through rounding would
        // show as a gap of two spacings, and a repeated one as a gap of 0.
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_NEAR(rows[i].first - rows[i - 1].first, c.spacing, 1e-6) << i;
        // The path covers 119 + 60 + 120 = 299 traces against 149 for the straight one. Stretches
        // walked back and over again give rows each time, so there must be more of them.
        const Rows wiggle = Resampled({{1, 10}, {120, 60}, {60, 20}, {180, 30}}, c.spacing, points);
        EXPECT_GT(wiggle.size(), rows.size());
    }
    // A spacing that is no width at all resamples nothing rather than walking forever.
    const PointReportableFake points = LineOf();
    EXPECT_TRUE(Resampled({{1, 10}, {41, 50}}, -0.5, points).empty());
    // NaN compares false with every number, so a plain test for a spacing of zero or less would
    // let it through. It needs its own case.
    EXPECT_TRUE(Resampled({{1, 10}, {41, 50}}, std::nan(""), points).empty());
}

TEST(HorizonResampling, PointDataAsksAtTheOffsetTimeButKeepsTheVertexDepth) {
    PointReportableFake points = LineOf();
    SReportDataAtPoint record;
    // The offset of 2 ns is four samples of 0.5 ns. It moves the question from sample 70 to 74,
    // while the depth is still taken at 70.
    ASSERT_TRUE(CVertice::GetReportData(Vertex(21, 30), record, points.line, points.view, points, 2.0));
    ASSERT_EQ(points.points_asked.size(), 1u);
    EXPECT_DOUBLE_EQ(points.points_asked[0].trace, 20.0);
    EXPECT_DOUBLE_EQ(points.points_asked[0].sample, 74.0);
    EXPECT_DOUBLE_EQ(record.depth, Orlo::GPRDeSaTi::SampleIdx2Depth(70.0, 0.1, 0.0, 0.5, 11.0));
    EXPECT_DOUBLE_EQ(record.position, 1.0);
    // Before time zero the depth is 0; a point the source lacks still gets its depth.
    SReportDataAtPoint early;
    // 0.25 ns is half a sample, so the point is at 10.5, before time zero at 11. The depth is held
    // at 0, and the call still succeeds.
    EXPECT_TRUE(CVertice::GetReportData(Vertex(21, 0.25), early, points.line, points.view, points, 0.0));
    EXPECT_EQ(early.depth, 0.0);
    SReportDataAtPoint missing;
    // Trace 500 is beyond the source's 200 traces, so the call returns false. The depth is filled
    // in all the same, so a caller must go by the return value and not by whether the record has
    // numbers in it.
    EXPECT_FALSE(CVertice::GetReportData(Vertex(500, 30), missing, points.line, points.view, points, 0.0));
    EXPECT_GT(missing.depth, 0.0);
}

}  // namespace

// --- Rows of observations and interpretations in a project --------------------------------------------

namespace {

using Orlo::S3DPoint;
using Orlo::DB::Testing::InterpProject;
using Orlo::DB::Testing::Owned;

struct ReportProject : ::testing::Test {
    InterpProject p;
    PointReportableFake points = LineOf();

    /// A new observation on the line with a shape of the kind through the (trace, time) points.
    std::unique_ptr<CObservation> Obs(const char* kind, std::vector<S3DPoint> at, int32_t lineId = 0,
                                      const char* title = "o", const char* comment = nullptr) {
        auto o = std::make_unique<CObservation>(*p.db);
        // A line id of 0 stands for the project's first line.
        o->SetLine(lineId ? lineId : p.lineId);
        o->SetTitle(title, comment);
        std::vector<S3DPoint*> pointers;
        // The loop takes references so that the pointers lead to the elements of `at` and not to a
        // loop copy. `at` must not grow after this, or the pointers would dangle.
        for (auto& q : at) pointers.push_back(&q);
        o->SetShape(CShape(*p.db, kind, pointers));
        return o;
    }

    // A spacing of 0 means no resampling, so a polyline reports every vertex. The point source is
    // the fixture's own, so the questions asked add up over the calls within one test.
    std::string Rows(const CObservation& o, double spacing = 0.0) {
        SReportData data;
        data.spacing = spacing;
        std::ostringstream out;
        o.Report(out, data, points, TAB);
        return out.str();
    }
};

/// Column `i` of each row (blank lines give an empty column).
std::vector<std::string> Column(const std::string& rows, std::size_t i) {
    std::vector<std::string> values;
    for (const std::string& row : Lines(rows)) {
        const auto f = Split(row, '\t');
        values.push_back(i < f.size() ? f[i] : "");
    }
    return values;
}

TEST(ReportReads, ShapesReadAheadEqualThoseReadOneByOne) {
    Orlo::DB::Testing::TestProject project;
    auto db = project.Open();
    // More vertices than the read makes at once, over two shapes.
    std::vector<Orlo::S3DPoint> many;
    for (int i = 0; i < 1500; ++i) many.push_back({double(i), 0, double(i % 7)});
    struct Case {
        const char* title;
        std::vector<Orlo::S3DPoint> points;
    } cases[] = {
        // Text boxes lose a stored third vertex as their own read drops it.
        {"Annotation", {{2, 0, 10}, {6, 4, 30}, {9, 9, 9}}},
        {"Annotation", {{2, 0, 10}, {6, 4, 30}, {9, 9, 9}, {1, 1, 1}}},
        {"Polyline", {{1, 0, 10}, {2, 0, 12}, {3, 0, 15}, {4, 0, 14}}},
        {"Point", {{5, 0, 7}}},
        {"Polyline", {}},
        {"Polyline", many},
        {"Polyline", {many.begin(), many.begin() + 700}},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        // The shape takes pointers to points that are not const, while the cases are const, so
        // each is copied first.
        std::vector<Orlo::S3DPoint> copies = c.points;
        std::vector<Orlo::S3DPoint*> pointers;
        for (auto& q : copies) pointers.push_back(&q);
        CShape shape(*db, c.title, pointers);
        shape.Write();
        // The id is taken after Write(), which is what puts the shape into the database.
        ids.push_back(shape.Id());
    }
    // Rows stored out of their sequence come back in it; a shape of a type row that is gone is left to
    // its own read, which refuses it.
    db->Exec("UPDATE vertice SET sequence = 10 - sequence WHERE shape_id = " + std::to_string(ids[2]));
    db->Exec("INSERT INTO shape (shape_type_id) VALUES (9999)");
    const int32_t orphan = db->LastRowId();

    auto all = ReportTestPeer::AllShapes(*db);
    // The read ahead leaves the broken shape out without failing, so the other shapes still
    // arrive. The error comes when that shape is read by itself.
    EXPECT_EQ(all.count(orphan), 0u);
    EXPECT_THROW(CShape(*db, orphan), Orlo::CError);
    for (const int32_t id : ids) {
        SCOPED_TRACE(id);
        ASSERT_EQ(all.count(id), 1u);
        const CShape& ahead = *all.at(id);
        const CShape alone(*db, id);
        EXPECT_EQ(ahead.Id(), id);
        EXPECT_EQ(ahead.ShapeId(), alone.ShapeId());
        // The sizes must match before the loop indexes both lists. The coordinates are compared
        // exactly, since both reads take the same stored numbers and any difference is a fault in
        // one of them.
        ASSERT_EQ(ahead.Vertices().size(), alone.Vertices().size());
        for (size_t i = 0; i < alone.Vertices().size(); ++i) {
            const CVertice& a = *ahead.Vertices()[i];
            const CVertice& b = *alone.Vertices()[i];
            EXPECT_EQ(a.Id(), b.Id());
            EXPECT_EQ(a.X(kM), b.X(kM));
            EXPECT_EQ(a.Y(kM), b.Y(kM));
            EXPECT_EQ(a.Z(kM), b.Z(kM));
        }
    }
    // After the reversal the vertex stored last, on trace 4, comes first.
    EXPECT_EQ(all.at(ids[2])->Vertices().front()->X(kM), 4.0);

    // A shape kept after the others went still has its vertices and its kind.
    const std::shared_ptr<CShape> kept = all.at(ids[5]);
    // Drops the map and its hold on the other shapes. The kept shape must not depend on anything
    // that went with them.
    all.clear();
    ASSERT_EQ(kept->Vertices().size(), 1500u);
    EXPECT_EQ(kept->Vertices()[1499]->X(kM), 1499.0);
    EXPECT_EQ(kept->ShapeId(), CShape(*db, ids[5]).ShapeId());
}

TEST_F(ReportProject, ObservationRowsFollowTheKind) {
    Owned fid(p.Interp("Fiducial", "Fiducial"));
    // A fiducial's comment column shows the observation's title; the annotation further down shows
    // its comment, and a point shows neither.
    CObservation& f = fid->AddObservation(Obs("Fiducial", {{3, 0, 0}}, 0, "FID 3"), false);
    std::string rows = Rows(f);
    EXPECT_EQ(Column(rows, 0), std::vector<std::string>{"Flags/Fiducials"});
    EXPECT_EQ(Column(rows, 1), std::vector<std::string>{"Flags/Fiducials"});
    EXPECT_EQ(Column(rows, 6), std::vector<std::string>{"0.000"});
    EXPECT_EQ(Column(rows, 16), std::vector<std::string>{"FID 3"});
    // The point source is asked about the collection's folder and the line's header file.
    ASSERT_EQ(points.lines_asked.size(), 1u);
    EXPECT_EQ(points.lines_asked[0].collection, CDBCollection(*p.db, 1).Folder().string());
    EXPECT_EQ(points.lines_asked[0].line, f.GprFilename().string());

    Owned notes(p.Interp("Notes", "Annotation"));
    CObservation& t =
        notes->AddObservation(Obs("Annotation", {{4, 0, 10}, {6, 0, 12}}, 0, "t", "look here"), false);
    // The annotation has two vertices but yields a single row.
    EXPECT_EQ(Column(Rows(t), 16), std::vector<std::string>{"look here"});

    Owned spots(p.Interp("Spots", "Point"));
    CObservation& s = spots->AddObservation(Obs("Point", {{5, 0, 20}}, 0, "title", "comment"), false);
    rows = Rows(s);
    EXPECT_EQ(Column(rows, 0), std::vector<std::string>{"Point"});
    EXPECT_EQ(Column(rows, 16), std::vector<std::string>{""});

    Owned anchors(p.Interp("Anchors", "Anchor"));
    // The interpretation's kind decides here and not the shape: an anchor interpretation reports
    // nothing, not even a blank line.
    CObservation& a = anchors->AddObservation(Obs("Fiducial", {{5, 0, 0}}), false);
    EXPECT_EQ(Rows(a), "");
}

TEST_F(ReportProject, BoxesAndPolylinesRunLeftToRightAndStaySo) {
    Owned boxes(p.Interp("Boxes", "Box"));
    CObservation& b = boxes->AddObservation(Obs("Box", {{8, 0, 10}, {3, 0, 20}}), false);
    const std::string rows = Rows(b);
    // The box is given from trace 8 to trace 3 and reported from 3 to 8, at 2 * 0.05 = 0.1 m and 7
    // * 0.05 = 0.35 m, with a blank line after it.
    EXPECT_EQ(Column(rows, 3), (std::vector<std::string>{"0.100", "0.350", ""}));
    EXPECT_EQ(Lines(rows).back(), std::string(13, '\t'));
    // The shape's own vertex list is in this order after the report, although the report took the
    // observation as const. Code that holds indices into the list should not count on the order
    // the vertices were given in.
    EXPECT_EQ(b.GetShape().Vertices().front()->X(kM), 3.0);

    Owned horizon(p.Interp("Horizon", "Polyline"));
    CObservation& h = horizon->AddObservation(Obs("Polyline", {{41, 0, 50}, {21, 0, 30}, {1, 0, 10}}), false);
    // Every vertex, left to right.
    EXPECT_EQ(Column(Rows(h), 7), (std::vector<std::string>{"10.00", "30.00", "50.00", ""}));
    EXPECT_EQ(h.GetShape().Vertices().front()->X(kM), 1.0);
    // Resampled every 0.5 m.
    EXPECT_EQ(Column(Rows(h, 0.5), 3),
              (std::vector<std::string>{"0.000", "0.500", "1.000", "1.500", "2.000", ""}));
    EXPECT_EQ(Column(Rows(h, 0.5), 7),
              (std::vector<std::string>{"12.50", "20.00", "30.00", "40.00", "47.50", ""}));
    // A velocity analysis whose start is a velocity reports every vertex.
    points.line.survey_mode = 1;
    points.line.start = Orlo::SMeasure(0.0, Enum<UNIT_TYPE>(65544));
    // Three vertices and the blank line. Resampling would give six lines, but a spacing in metres
    // has no meaning along an axis of velocities.
    EXPECT_EQ(Lines(Rows(h, 0.5)).size(), 4u);
}

TEST_F(ReportProject, InterpretationRowsOfOneLine) {
    const int32_t line2 = p.AddLine("LINE02");
    Owned h(p.Interp("Horizon", "Point"));
    h->AddObservation(Obs("Point", {{2, 0, 10}}), false);
    h->AddObservation(Obs("Point", {{3, 0, 10}}, line2), false);
    h->AddObservation(Obs("Point", {{4, 0, 10}}), false);
    // An observation without vertices must add neither a row nor an error.
    h->AddObservation(Obs("Point", {}), false);
    SReportData data;
    std::ostringstream one;
    // The path is matched by the collection's folder and the line's name. Letter case in the file
    // name, the extension and the kind of slash make no difference, as the paths in this test
    // show; a different folder does.
    h->Report(one, data, points, "Coll/LINE01/line01.dt1", CSV);
    // The points on traces 2 and 4. The one on LINE02 belongs to another line, the empty one gives
    // nothing, and point rows have no blank line after them.
    EXPECT_EQ(Lines(one.str()).size(), 2u);
    std::ostringstream two;
    h->Report(two, data, points, "Coll\\LINE02\\LINE02.HD", CSV);
    EXPECT_EQ(Lines(two.str()).size(), 1u);
    std::ostringstream none;
    h->Report(none, data, points, "Elsewhere/LINE01/LINE01.HD", CSV);
    EXPECT_EQ(none.str(), "");

    const std::string text = h->ReportToString(data, points, "Coll/LINE01/LINE01.HD");
    // The header and the same two rows, in tab format. The last line end is removed, so the text
    // can be placed without a trailing empty line.
    EXPECT_EQ(Lines(text).size(), 3u);
    EXPECT_EQ(Lines(text)[0],
              "Tool\tInterpretation\tGPR Line\tPosition(m)\tX(m)\tY(m)\tDepth(m)\tTime(ns)\t"
              "Elevation(m)\tAmplitude(mV)\tVelocity(m/ns)\tGPS-n/a\tGPS-n/a\tGPS-n/a\tGPS-n/a\t"
              "GPS-n/a\tComment");
    EXPECT_NE(text.back(), '\n');
    Owned empty(p.Interp("Empty", "Polyline"));
    // With no observations the header still comes out, and it loses its line end in the same way.
    const std::string header = empty->ReportToString(data, points, "Coll/LINE01/LINE01.HD");
    EXPECT_EQ(header.substr(0, 5), "Tool\t");
    EXPECT_EQ(header.substr(header.size() - 8), "\tComment");
}

TEST_F(ReportProject, LegendRowsLeaveTheCountToBeRewritten) {
    Owned fid(p.Interp("Fiducial", "Fiducial"));
    std::ostringstream out;
    ReportTestPeer::LegendHeaders(out, CSV);
    std::streamoff before = 0, after = 0;
    // The count is printed as passed in: this interpretation has no observations, yet the row says
    // 7.
    ReportTestPeer::Legend(*fid, out, 7, CSV, &before, &after);
    Owned layer(p.Interp("Layer \"A\"", "Polyline"));
    ReportTestPeer::Legend(*layer, out, 12, TAB, nullptr, nullptr);
    std::string text = out.str();
    // The offsets count from the start of the stream, header included, and enclose just the
    // digits. The count is not quoted in CSV, so no quote falls between them.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(before), static_cast<std::size_t>(after - before)), "7");
    // One digit replaces one digit, so nothing behind it moves. A longer count written over this
    // place would run into the line end.
    text.replace(static_cast<std::size_t>(before), 1, "9");
    EXPECT_EQ(text,
              "\"Name\",\"Description\",\"Count\"\n\"Flags/Fiducials\",\"test\",9\nLayer \"A\"\ttest\t12\n");
}

TEST_F(ReportProject, PointDataOfAnObservation) {
    Owned spots(p.Interp("Spots", "Point"));
    CObservation& s = spots->AddObservation(Obs("Point", {{21, 0, 30}}), false);
    SReportDataAtPoint line, faster;
    ASSERT_TRUE(s.GetReportData(line, points, 0.0, 0.0));
    // A velocity of 0 means the line's own, 0.1 m/ns. 0.2 takes its place and doubles the depth
    // for the same time.
    ASSERT_TRUE(s.GetReportData(faster, points, 0.2, 0.0));
    EXPECT_DOUBLE_EQ(line.depth, Orlo::GPRDeSaTi::SampleIdx2Depth(70.0, 0.1, 0.0, 0.5, 11.0));
    EXPECT_DOUBLE_EQ(faster.depth, 2 * line.depth);

    Owned horizon(p.Interp("Horizon", "Polyline"));
    CObservation& h = horizon->AddObservation(Obs("Polyline", {{41, 0, 50}, {1, 0, 10}}), false);
    CObservation::PointDataList list;
    // The same 0.5 m walk as in the text report, collected as records: centres at 0, 0.5, 1, 1.5
    // and 2 m. A null messenger is accepted and means there is nobody to cancel it.
    h.GetReportData(list, points, 0.5, nullptr, 0.0);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_DOUBLE_EQ(list.front()->position, 0.0);
    EXPECT_DOUBLE_EQ(list.back()->position, 2.0);
    // Collecting point data leaves the vertices left to right too, though they were given from
    // trace 41 back to trace 1.
    EXPECT_EQ(h.GetShape().Vertices().front()->X(kM), 1.0);

    auto cancelled = std::make_shared<Orlo::Testing::RecordingMessenger>(true, true);
    CObservation::PointDataList none;
    h.GetReportData(none, points, 0.5, cancelled, 0.0);
    // A cancelled run hands back no partial list, so a caller cannot take half a horizon for a
    // whole one.
    EXPECT_TRUE(none.empty());
    EXPECT_GE(cancelled->cancel_checks, 1);
}

}  // namespace
