/*
 * Exercises GpsFileV2 from three sides: records put in by Append, text read by Load, and older
 * .gps text converted by LoadV1. Results are read back through the iterators, or as raw bytes
 * after Save, so the exact layout of the written text is part of what is pinned down. Tests that
 * touch the disk work in their own ScratchDir and build paths from it. Order matters inside a
 * test, because Save with a null path relies on the path an earlier Load remembered, and the
 * comments Save writes depend on where the records came from.
 */
#include "utils/gps/gps_file_v2.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/core/orlo_error.h"

using Orlo::GpsFileV2;
using Orlo::GPSRecord;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

// Tick and position follow from the trace, so expected file text can be worked out by hand: trace
// 3 gives tick 30 and position 0.15. The type is GGA whatever the sentence says.
GPSRecord Record(uint32_t trace, double time, const std::string& sentence) {
    GPSRecord r;
    r.trace = trace;
    r.odo_tick = trace * 10;
    r.position = trace * 0.05;
    r.elapsed_time = time;
    r.sentence = sentence;
    r.type = Orlo::NMEA_GGA;
    return r;
}

// Copies the records, so the result stays valid after f is changed or destroyed.
std::vector<GPSRecord> Records(const GpsFileV2& f) {
    return {f.Begin(), f.End()};
}

const std::string kHeader = Orlo::Testing::Gp2HeaderBlock("2013-Jan-05 10:00:00");
// The column line has to match to the last character. A blank before the line end makes Load fail,
// while a bare LF in place of CR LF is accepted.
const std::string kColumns = "traces,odo_tick,pos(m),time_elapsed(s),GPS\r\n";

// A string stream translates no line ends, so Load sees the CR and LF bytes exactly as the case
// wrote them.
bool LoadText(GpsFileV2& f, const std::string& bytes) {
    std::istringstream in(bytes);
    return f.Load(in, true);
}

}  // namespace

TEST(GpsFile, NmeaTypes) {
    GpsFileV2 f;
    EXPECT_EQ(f.NmeaType("$GPGGA,1"), Orlo::NMEA_GGA);
    EXPECT_EQ(f.NmeaType("$GPRMC,1"), Orlo::NMEA_RMC);
    EXPECT_EQ(f.NmeaType("$gpgga,1"), Orlo::NMEA_GGA);
    EXPECT_EQ(f.NmeaType("$GPXYZ,1"), Orlo::NMEA_UNKNOWN);
    // Too short to hold a sentence type after the two talker letters, which gives unknown rather
    // than a failure.
    EXPECT_EQ(f.NmeaType("$G"), Orlo::NMEA_UNKNOWN);
    EXPECT_EQ(f.NmeaType("$GPSTN"), Orlo::NMEA_STN);
    EXPECT_EQ(f.NmeaType("$HCHDG,1"), Orlo::NMEA_UNKNOWN);  // "HDG" at the fourth character
    EXPECT_EQ(f.NmeaType("$GPPSLIB"), Orlo::NMEA_PSLIB);    // matched by its first three letters
    // The type is read from the fourth character on, here "LIB", so the name right after the
    // dollar sign does not count.
    EXPECT_EQ(f.NmeaType("$PSLIB"), Orlo::NMEA_UNKNOWN);
}

TEST(GpsFile, AppendKeepsOrder) {
    GpsFileV2 f;
    EXPECT_TRUE(f.Append(Record(5, 1.0, "A"), false));
    // With false as second argument an exact repeat is swallowed: the call still reports success
    // but the size stays at 1. Callers cannot take true to mean that a record was added.
    EXPECT_TRUE(f.Append(Record(5, 1.0, "A"), false));
    EXPECT_EQ(f.Size(), 1u);
    EXPECT_TRUE(f.Append(Record(5, 1.0, "A"), true));
    EXPECT_EQ(f.Size(), 2u);
    // Neither trace nor time may run backwards, even when repeats are allowed. Trace 4 after 5 is
    // refused although its time is later, and trace 6 is refused because 0.5 lies before 1.0. A
    // refused record leaves the list as it was.
    EXPECT_FALSE(f.Append(Record(4, 2.0, "B"), true));
    EXPECT_FALSE(f.Append(Record(6, 0.5, "B"), true));
    EXPECT_EQ(f.Size(), 2u);
}

TEST(GpsFile, LoadSaveRoundTripIsByteIdentical) {
    ScratchDir dir;
    Orlo::Testing::SyntheticGpsOptions o;
    o.comments = {"logged by unit 7"};
    const std::string bytes = Orlo::Testing::SyntheticGp2Bytes(o);
    WriteFileBytes(dir / "a.gp2", bytes);

    GpsFileV2 f;
    ASSERT_TRUE(f.Load((dir / "a.gp2").c_str(), true));
    const auto fixes = Orlo::Testing::SyntheticFixes(o);
    const auto records = Records(f);
    ASSERT_EQ(records.size(), fixes.size());
    for (size_t i = 0; i < fixes.size(); ++i) {
        EXPECT_EQ(records[i].trace, fixes[i].trace);
        EXPECT_EQ(records[i].odo_tick, fixes[i].odoTick);
        EXPECT_DOUBLE_EQ(records[i].elapsed_time, fixes[i].elapsed);
        EXPECT_EQ(records[i].sentence, fixes[i].sentence);
    }
    EXPECT_EQ(f.DateText(), "2013-Jan-05 10:00:00");
    ASSERT_EQ(f.CommentSize(), 1u);

    // Saved under its own name, the file comes back byte for byte; saved again, still.
    ASSERT_TRUE(f.Save(nullptr, true));
    EXPECT_EQ(ReadFileBytes(dir / "a.gp2"), bytes);
    GpsFileV2 g;
    ASSERT_TRUE(g.Load((dir / "a.gp2").c_str(), true));
    ASSERT_TRUE(g.Save((dir / "c.gp2").c_str(), false));
    GpsFileV2 h;
    ASSERT_TRUE(h.Load((dir / "c.gp2").c_str(), true));
    EXPECT_EQ(Records(h).size(), records.size());
    // The second copy is compared with itself and not with the first bytes, since saving under a
    // new name adds a comment line.
    const std::string saved = ReadFileBytes(dir / "c.gp2");
    ASSERT_TRUE(h.Save(nullptr, true));
    EXPECT_EQ(ReadFileBytes(dir / "c.gp2"), saved);
}

TEST(GpsFile, SaveCommentsTellWhereTheFileCameFrom) {
    ScratchDir dir;
    WriteFileBytes(dir / "a.gp2", Orlo::Testing::SyntheticGp2Bytes({}));
    GpsFileV2 f;
    ASSERT_TRUE(f.Load((dir / "a.gp2").c_str(), true));
    ASSERT_TRUE(f.Save((dir / "b.gp2").c_str(), false));
    EXPECT_NE(ReadFileBytes(dir / "b.gp2").find(";Renamed from 'a.gp2'\r\n" + kColumns), std::string::npos);
    // Going back to the first name leaves one comment in all, so repeated saves do not pile up a
    // line each.
    ASSERT_TRUE(f.Save((dir / "a.gp2").c_str(), true));
    EXPECT_EQ(f.CommentSize(), 1u);

    // An object that never loaded anything can still be saved: header, comment and column line are
    // written, with no records after them.
    GpsFileV2 empty;
    ASSERT_TRUE(empty.Save((dir / "e.gp2").c_str(), false));
    EXPECT_EQ(ReadFileBytes(dir / "e.gp2"),
              Orlo::Testing::Gp2HeaderBlock("") + ";Renamed from ''\r\n" + kColumns);
}

TEST(GpsFile, SaveDropsSentencesRepeatedOnTheNextTrace) {
    ScratchDir dir;
    GpsFileV2 f;
    // Only the first element names std::pair, which lets the compiler deduce the list's type for
    // the others. The sentence B stands on trace 1 and again on trace 2, so the record of trace 2
    // is left out, while A and B sharing trace 1 both stay. Append gets true, so all four are held
    // in memory and the dropping happens in Save.
    for (auto [trace, s] : {std::pair{1u, "$GPGGA,A"}, {1u, "$GPGGA,B"}, {2u, "$GPGGA,B"}, {3u, "$GPGGA,C"}})
        ASSERT_TRUE(f.Append(Record(trace, trace, s), true));
    ASSERT_TRUE(f.Save((dir / "d.gp2").c_str(), false));
    const std::string text = ReadFileBytes(dir / "d.gp2");
    EXPECT_NE(
        text.find(kColumns +
                  "1,10,0.05,1,\"$GPGGA,A\"\r\n1,10,0.05,1,\"$GPGGA,B\"\r\n3,30,0.15,3,\"$GPGGA,C\"\r\n"),
        std::string::npos)
        << text;
}

TEST(GpsFile, SaveFailuresKeepTheOldFile) {
    ScratchDir dir;
    const std::string old = "old contents";
    WriteFileBytes(dir / "x.gp2", old);
    GpsFileV2 f;
    f.Append(Record(1, 0, "$GPGGA,A"), false);
    // With false an existing target makes Save fail before its contents are touched.
    EXPECT_FALSE(f.Save((dir / "x.gp2").c_str(), false));
    EXPECT_EQ(ReadFileBytes(dir / "x.gp2"), old);
    EXPECT_FALSE(f.Save(nullptr, true));  // no path known

    // Permission to overwrite does not help where the target cannot be a file: first a folder
    // holds the name, then the parent of the target is a regular file.
    std::filesystem::create_directory(dir / "folder.gp2");
    EXPECT_FALSE(f.Save((dir / "folder.gp2").c_str(), true));
    EXPECT_FALSE(f.Save((dir / "x.gp2" / "under.gp2").c_str(), true));
    EXPECT_EQ(ReadFileBytes(dir / "x.gp2"), old);
}

TEST(GpsFile, LoadRejectsAndSkips) {
    const std::string gga1 = "1,0,0,0,\"$GPGGA,1\"\r\n", gga5 = "5,0,0,1,\"$GPGGA,5\"\r\n";
    // The result and the record count are checked separately because a failed Load may keep what
    // it had read. The four-field line gives false with 1 record, whereas a skipped RMC sentence
    // gives true with 1 record.
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        size_t records;
    };
    // The foreign version case swaps the nine characters at offsets 10 to 18 of the header, and
    // the foreign type case its first four, so both depend on the header's exact layout.
    const Case cases[] = {
        {"plain", kHeader + kColumns + gga1 + gga5, true, 2},
        {"comment lines anywhere", kHeader + ";c1\r\n" + kColumns + "  ;c2\r\n" + gga1, true, 1},
        {"four fields", kHeader + kColumns + gga1 + "2,0,0,\"$GPGGA,2\"\r\n" + gga5, false, 1},
        {"other sentences skipped", kHeader + kColumns + "2,0,0,0,\"$GPRMC,2\"\r\n" + gga5, true, 1},
        {"backwards trace dropped", kHeader + kColumns + gga5 + gga1, true, 1},
        {"backslash taken as itself", kHeader + kColumns + gga1 + "2,0,0,0,\"$GPGGA\\q\"\r\n", true, 2},
        {"foreign DIP", Orlo::Testing::Gp2HeaderBlock("", "7301-08815-01") + kColumns + gga1, false, 0},
        {"foreign version", kHeader.substr(0, 10) + "Ver=1.1.1" + kHeader.substr(19) + kColumns, false, 0},
        {"foreign type", ";WPT" + kHeader.substr(4) + kColumns, false, 0},
        {"column line with blank", kHeader + "traces,odo_tick,pos(m),time_elapsed(s),GPS \r\n", false, 0},
        {"no column line", kHeader, false, 0},
        {"LF line ends", kHeader + "traces,odo_tick,pos(m),time_elapsed(s),GPS\n5,0,0,1,\"$GPGGA,5\"\n", true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpsFileV2 f;
        EXPECT_EQ(LoadText(f, c.bytes), c.ok);
        EXPECT_EQ(f.Size(), c.records);
    }
    GpsFileV2 f;
    EXPECT_FALSE(f.Load(nullptr, true));
    EXPECT_FALSE(f.Load("/nonexistent/a.gp2", true));
}

TEST(GpsFile, ConvertsOldGpsFileThroughTheTraceHeaders) {
    ScratchDir dir;
    Orlo::Testing::SyntheticLineOptions line;
    // The line must be long enough to cover the traces of all ten fixes, and short enough that
    // trace 500, used further down, does not exist.
    line.traces = 60;
    line.samples = 8;
    Orlo::Testing::WriteSyntheticLine(dir / "survey", line);

    Orlo::Testing::SyntheticGpsOptions gps;
    gps.fixes = 10;
    gps.tracesPerFix = 5;
    // A sentence ahead of the first trace line belongs to no trace. It yields no record and does
    // not lower the result, which is still 1.
    WriteFileBytes(dir / "survey.gps", "$GPGGA,before any trace\n" + Orlo::Testing::SyntheticGpsV1Text(gps));

    GpsFileV2 f;
    // The null second argument makes LoadV1 find the line by the name of the .gps file, here
    // survey.
    ASSERT_EQ(f.LoadV1((dir / "survey.gps").c_str(), nullptr), 1);
    const auto fixes = Orlo::Testing::SyntheticFixes(gps);
    const auto records = Records(f);
    ASSERT_EQ(records.size(), fixes.size());
    for (size_t i = 0; i < fixes.size(); ++i) {
        SCOPED_TRACE(i);
        // Traces count from 1 but ticks and times start at zero on the first trace, so trace 6 is
        // expected at 5 times the ticks per trace.
        const uint32_t index = fixes[i].trace - 1;
        EXPECT_EQ(records[i].trace, fixes[i].trace);
        EXPECT_EQ(records[i].odo_tick, index * line.odometerTicksPerTrace);
        EXPECT_NEAR(records[i].elapsed_time, index * line.traceInterval_s, 0.01);
        EXPECT_NEAR(records[i].position, fixes[i].position, 1e-6);
        EXPECT_EQ(records[i].sentence, fixes[i].sentence);
    }
    // Both names come back without their folder.
    EXPECT_EQ(f.SourcePath(), "survey.gps");
    EXPECT_EQ(f.Gp2Path(), "survey.gp2");

    // Saved beside the line, the file names its source.
    ASSERT_TRUE(f.Save((dir / "survey.gp2").c_str(), false));
    EXPECT_NE(ReadFileBytes(dir / "survey.gp2").find(";Created from source file 'survey.gps'\r\n"),
              std::string::npos);

    // A trace that the line does not have lowers the result.
    WriteFileBytes(dir / "survey.gps",
                   Orlo::Testing::SyntheticGpsV1Text(gps) + "Trace #500 position 1\n$GPGGA,x\n");
    // Here the line is named outright, and the same object is loaded a second time.
    EXPECT_EQ(f.LoadV1((dir / "survey.gps").c_str(), (dir / "survey.dt1").c_str()), 0);
}

TEST(GpsFile, ConversionErrors) {
    GpsFileV2 f;
    try {
        f.LoadV1(nullptr, nullptr);
        // Reached only if nothing was thrown. It ends the test, so a missing exception cannot pass
        // unnoticed.
        FAIL();
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_STREQ(e.what(), "Null parameter not allowed.");
        EXPECT_STREQ(e.Source(), "gps_file_v2");
    }
    try {
        f.LoadV1("/nonexistent/x.gps", nullptr);
        FAIL();
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -2);
        EXPECT_STREQ(e.what(), "File not found. Unable to load \"/nonexistent/x.gps\"");
    }
    ScratchDir dir;
    WriteFileBytes(dir / "lonely.gps", "Trace #1 position 0\n$GPGGA,x\n");
    // A missing line is reported by the result 0, unlike a null or missing .gps path, which
    // throws.
    EXPECT_EQ(f.LoadV1((dir / "lonely.gps").c_str(), nullptr), 0);  // no line beside it
}
