/*
 * Reads, edits and writes radar header files and compares the results with expected records and,
 * where the layout matters, byte for byte. Small headers are written into a scratch folder,
 * loaded, and then examined through the parameter record, the key and value pairs and the comment
 * list. Several tests save what they loaded and read it again, so that parser and writer check
 * each other. The stored example header is only ever read or copied, since other tests rely on its
 * exact bytes. Error paths are covered both as return codes of Load and Save and as the exception
 * thrown by Read.
 */
#include "utils/gpr/gprparam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "testing/scratch_dir.h"
#include "testing/synthetic_line.h"
#include "utils/core/orlo_error.h"
#include "utils/core/position.h"

namespace {

namespace fs = std::filesystem;
using Orlo::GprParam;
using Orlo::SGprParam;
using Orlo::UNIT_TYPE;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

// The folder comes from a macro that the build must define. Tests that save work on a scratch
// path, never on this file.
const fs::path kExample = fs::path(ORLO_TEST_DATA) / "example.hd";

// Ends each line with CR LF, the line ending the header writer is also expected to produce.
std::string Crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The header of the example: 500 traces of 250 points, 0.05 m apart.
void FillExample(SGprParam& r) {
    r.IdLine = "1234";
    r.Description1 = "Example line";
    r.DateLine = "2013-Jan-05";
    r.NumTraces = 500;
    r.PtsPerTrace = 250;
    r.TimeZeroPt = 25;
    r.TimeWindow_ns = 100;
    r.StartPosition = Orlo::SMeasure(0.0, UNIT_TYPE::METER);
    // 500 traces have 499 steps between them: 499 * 0.05 = 24.95.
    r.FinalPosition = Orlo::SMeasure(24.95, UNIT_TYPE::METER);
    r.StepSizeUsed = Orlo::SMeasure(0.05, UNIT_TYPE::METER);
    r.Freq_MHz = 250;
    r.AntennaSeparation = Orlo::SMeasure(1.0, UNIT_TYPE::METER);
    r.PulserVoltage = 400;
    r.NumStacks = 4;
    r.SurveyMode = "Reflection";
}

TEST(GprParam, ExampleHeaderIsWrittenByteExactlyAndReadsBackEqual) {
    ScratchDir dir;
    GprParam h;
    ASSERT_EQ(h.Save((dir / "a.hd").string()), 0);  // a saved header counts as loaded
    FillExample(*h.GetGprParam());
    // Save without a name writes to the path of the previous Save, here a.hd.
    ASSERT_EQ(h.Save(), 0);
    EXPECT_EQ(ReadFileBytes(dir / "a.hd"), ReadFileBytes(kExample));

    GprParam g;
    ASSERT_EQ(g.Load(kExample.string()), 0);
    auto r = g.GetGprParam();
    ASSERT_TRUE(r);
    SGprParam expected;
    FillExample(expected);
    // The interval is not among the values FillExample sets; loading derives it from the time
    // window and the points: 100 ns / 250 = 0.4 ns.
    expected.SampleInterval_ns = 0.4;
    EXPECT_EQ(*r, expected);
    EXPECT_DOUBLE_EQ(g.EndPos(UNIT_TYPE::METER), 24.95);
    // Time zero is point 25 counted from 1, so 24 intervals precede it: 24 * 0.4 = 9.6 ns.
    EXPECT_DOUBLE_EQ(g.FirstBreakTime(), 9.6);
    // Half the sampling rate: 1 / (2 * 0.4 ns) = 1.25 GHz = 1250 MHz.
    EXPECT_DOUBLE_EQ(g.Nyquist_MHz(), 1250);
    EXPECT_EQ(g.HDUnits(), Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    EXPECT_EQ(g.LastTraceNumber(), 500);
}

TEST(GprParam, KeySpellingsAndNumberForms) {
    ScratchDir dir;
    // Keys are accepted in lower case, without spaces before the equals sign and under an
    // alternative name, and a number ends at the first character that does not belong to it, so
    // 12.5x reads as 12.5.
    WriteFileBytes(dir / "s.hd", Crlf({"id", "number of traces = 12", "NUMBER OF SAMPLES = 300",
                                       "NUMBER OF STACKS = 4000000000", "TIMEZERO AT POINT=12.5x"}));
    GprParam h;
    ASSERT_EQ(h.Load((dir / "s.hd").string()), 0);
    auto r = h.GetGprParam();
    EXPECT_EQ(r->NumTraces, 12u);
    EXPECT_EQ(r->PtsPerTrace, 300u);
    EXPECT_EQ(r->TimeZeroPt, 12.5);
    ASSERT_EQ(h.Save(), 0);
    const std::string text = ReadFileBytes(dir / "s.hd");
    // Saving normalises the spelling: the alternative key for the sample count comes out under its
    // standard name, and the old one must be gone so that the count does not appear twice.
    EXPECT_NE(text.find("\r\nNUMBER OF PTS/TRC  = 300\r\n"), std::string::npos);
    EXPECT_EQ(text.find("SAMPLES"), std::string::npos);
    // Counts beyond 32 bits read as the C library's integer conversion gives them.
    WriteFileBytes(dir / "big.hd", Crlf({"id", "NUMBER OF TRACES = 4000000000"}));
    // 4000000000 is above the signed 32-bit maximum of 2147483647 but fits an unsigned 32-bit
    // number, and must arrive there unchanged.
    ASSERT_EQ(h.Load((dir / "big.hd").string()), 0);
    EXPECT_EQ(h.GetGprParam()->NumTraces, 4000000000u);
}

TEST(GprParam, RewrittenHeaderKeepsEveryLineItRead) {
    ScratchDir dir;
    // Mixes leading text, a date, known keys, lines with fixed wording, keys that lack their
    // separator, a blank line and free remarks, so that each way of storing a line is also tested
    // on writing.
    const std::string in = Crlf({
        "9999",
        "Bridge deck",
        "north lane",
        "07/15/2009",
        "NUMBER OF TRACES   = 10",
        "NUMBER OF PTS/TRC  = 20",
        "TIMEZERO AT POINT  = 3",
        "TOTAL TIME WINDOW  = 40",
        "STARTING POSITION  = 1",
        "FINAL POSITION     = 5.5",
        "STEP SIZE USED     = 0.5",
        "POSITION UNITS     = ft",
        "NOMINAL FREQUENCY  = 1000",
        "ANTENNA SEPARATION = 0.25",
        "PULSER VOLTAGE (V) = 200",
        "NUMBER OF STACKS   = 8",
        "SURVEY MODE        =   CMP  ",
        "ODOMETER CAL (T/M) = 1234.5",
        "STACKING TYPE      = F1",
        "SIGNAL SATURATION CORRECTION APPLIED",
        "TRACES TOPO SHIFTED. VELOCITY = 0.100000 mDATUM = 12.000000 ft",
        "ELEVATION DATA ENTERED : MAX = 102.5 MIN = 99",
        "X Y Z POSITIONS ADDED - UTM Zone 17T",
        "COLLECTED BY = A. Surveyor",
        "START RX BATTERY = 12.6V",
        "THIS FILE IS A MERGE OF = L1 L2",
        "COLLECTED BY nobody",
        "CHAN_1 something",
        "GAIN applied by hand",
        "",
        "an unknown remark",
    });
    WriteFileBytes(dir / "k.hd", in);
    GprParam h;
    ASSERT_EQ(h.Load((dir / "k.hd").string()), 0);
    // A copy, not a pointer, so that it still holds the values as loaded when it is compared after
    // the save.
    const SGprParam r = *h.GetGprParam();
    EXPECT_EQ(r.DateLine, "2009-Jul-15");
    EXPECT_EQ(r.Description2, "north lane");
    EXPECT_EQ(r.SurveyMode, "CMP");
    EXPECT_TRUE(r.CmpSurvey);
    EXPECT_TRUE(r.DewowApplied);
    EXPECT_TRUE(r.GainNoted);
    EXPECT_EQ(r.StepSizeUsed.Units(), Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    // In the topography line the velocity's unit runs straight into the word DATUM; both numbers
    // must still be found.
    EXPECT_DOUBLE_EQ(r.TopoVelocity.Value(), 0.1);
    EXPECT_DOUBLE_EQ(r.TopoDatum.Value(), 12);
    EXPECT_DOUBLE_EQ(r.Elevation.x, 102.5);
    EXPECT_EQ(r.GpsType, Orlo::GPS_UTM);
    EXPECT_EQ(r.UtmZone, "17T");
    // The map is built from a range, so the first of any equal keys wins. The key keeps the space
    // before the equals sign and the value the one after it, which lets the line be written back
    // unchanged.
    std::map<std::string, std::string> kv(h.KeyValuesBegin(), h.KeyValuesEnd());
    EXPECT_EQ(kv["COLLECTED BY "], " A. Surveyor");
    EXPECT_EQ(kv.count("ELEVATION DATA ENTERED"), 1u);

    ASSERT_EQ(h.Save(), 0);
    const std::string out = ReadFileBytes(dir / "k.hd");
    // Every non-empty line that was read is written again.
    std::istringstream lines(in);
    for (std::string l; std::getline(lines, l);) {
        // These lines are expected to change: blank lines carry nothing, the date is rewritten as
        // 2009-Jul-15, and the survey mode loses the spaces around CMP. getline leaves the CR in
        // place, so adding LF restores the full line ending.
        if (l == "\r" || l == "07/15/2009\r" || l.rfind("SURVEY MODE", 0) == 0) continue;
        SCOPED_TRACE(l);
        EXPECT_NE(out.find(l + "\n"), std::string::npos);
    }
    // ...and the rewritten header is stable.
    GprParam again;
    ASSERT_EQ(again.Load((dir / "k.hd").string()), 0);
    EXPECT_EQ(*again.GetGprParam(), r);
    ASSERT_EQ(again.Save((dir / "k2.hd").string()), 0);
    EXPECT_EQ(ReadFileBytes(dir / "k2.hd"), out);
}

TEST(GprParam, LeadingLines) {
    // Blank lines are skipped and the first three texts after the id become descriptions. The last
    // line before the keys is tried as a date; if it is not one, it is kept as the last line, as
    // with d. A single text can fill both roles, as only does.
    struct Case {
        std::vector<std::string> lead;
        std::string d1, d2, d3, date, last;
    } cases[] = {
        {{}, "", "", "", "", ""},
        {{"a", "b", "c", "07/15/2009"}, "a", "b", "c", "2009-Jul-15", ""},
        {{"a", "b", "c", "d"}, "a", "b", "c", "", "d"},
        {{"", "\r", "only"}, "only", "", "", "", "only"},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        std::string text = "id\r\n";
        for (const auto& l : c.lead) text += l + "\r\n";
        text += "NUMBER OF TRACES = 1\r\n";
        WriteFileBytes(dir / "l.hd", text);
        GprParam h;
        ASSERT_EQ(h.Load((dir / "l.hd").string()), 0);
        const auto r = h.GetGprParam();
        SCOPED_TRACE(c.d1 + "|" + c.last);
        EXPECT_EQ(r->IdLine, "id");
        EXPECT_EQ(r->Description1, c.d1);
        EXPECT_EQ(r->Description2, c.d2);
        EXPECT_EQ(r->Description3, c.d3);
        EXPECT_EQ(r->DateLine, c.date);
        EXPECT_EQ(r->LastPreLine, c.last);
    }
}

TEST(GprParam, LoadFailures) {
    ScratchDir dir;
    GprParam h;
    EXPECT_EQ(h.Load((dir / "missing.hd").string()), -1);
    // A folder exists but is no header, and must give the same code as a missing file.
    fs::create_directory(dir / "folder.hd");
    EXPECT_EQ(h.Load((dir / "folder.hd").string()), -1);
    EXPECT_FALSE(h.IsLoaded());
    EXPECT_FALSE(h.GetGprParam());
    WriteFileBytes(dir / "nokeys.hd", Crlf({"id", "remark"}));
    // Code -2 means the file was opened but its leading lines never reached a key, be it for lack
    // of keys, an overlong line before them or an empty file.
    EXPECT_EQ(h.Load((dir / "nokeys.hd").string()), -2);
    WriteFileBytes(dir / "long.hd", "id\r\n" + std::string(3000, 'x') + "\r\nNUMBER OF TRACES = 1\r\n");
    EXPECT_EQ(h.Load((dir / "long.hd").string()), -2);
    WriteFileBytes(dir / "empty.hd", "");
    EXPECT_EQ(h.Load((dir / "empty.hd").string()), -2);
    // A line too long after the keys only ends the reading.
    WriteFileBytes(dir / "tail.hd",
                   "id\r\nNUMBER OF TRACES = 3\r\n" + std::string(3000, 'x') + "\r\nnot read\r\n");
    ASSERT_EQ(h.Load((dir / "tail.hd").string()), 0);
    EXPECT_EQ(h.FindComments("not read", nullptr), 0);
    // A failed load leaves the loaded flag as it was.
    EXPECT_EQ(h.Load((dir / "missing.hd").string()), -1);
    // The flag therefore tells that some load has succeeded, not that the latest one did.
    EXPECT_TRUE(h.IsLoaded());
}

// Puts a memory buffer under the header's stream so that Read can run without a file. The stream
// does not own the buffer, which must outlive it; the test declares the buffer first for that
// reason. Setting the buffer also clears the stream's error state.
class StreamHeader : public GprParam {
public:
    explicit StreamHeader(std::streambuf* buf) { File().rdbuf(buf); }
};

TEST(GprParam, ReadThrowsWhenTheLeadingLinesAreMissing) {
    std::stringbuf buf("id\nremark\n");
    StreamHeader h(&buf);
    try {
        // The same content makes Load return -2; calling Read directly lets the exception through.
        h.Read();
        FAIL() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(e.Severity(), 2);
        EXPECT_STREQ(e.Source(), "gprparam");
        EXPECT_EQ(std::string(e.what()).rfind("Error reading HD file: ", 0), 0u);
    }
}

TEST(GprParam, FailedSaveKeepsTheOldFileAndTheLoadedState) {
    ScratchDir dir;
    fs::copy_file(kExample, dir / "a.hd");
    GprParam h;
    ASSERT_EQ(h.Load((dir / "a.hd").string()), 0);
    // The record now differs from the file, so any write that slipped through would show in the
    // final byte comparison.
    h.GetGprParam()->NumTraces = 7;
    fs::create_directory(dir / "folder.hd");
    EXPECT_EQ(h.Save((dir / "folder.hd").string()), 1);
    // The parent of this path is a regular file, so nothing can be created under it.
    EXPECT_EQ(h.Save((dir / "a.hd" / "sub.hd").string()), 1);
    EXPECT_TRUE(h.IsLoaded());
    EXPECT_TRUE(h.GetGprParam());
    EXPECT_EQ(h.FilePathName(), (dir / "a.hd").string());
    EXPECT_EQ(ReadFileBytes(dir / "a.hd"), ReadFileBytes(kExample));
}

TEST(GprParam, CompanionNameFoundWhateverItsCase) {
    ScratchDir dir;
    fs::copy_file(kExample, dir / "LINE01.HD");
    GprParam h;
    ASSERT_EQ(h.Load((dir / "line01.hd").string()), 0);
    EXPECT_EQ(h.FilePathName(), (dir / "LINE01.HD").string());
    ASSERT_EQ(h.Save(), 0);
    // One entry proves that Save wrote to the name found on disk and made no second file in lower
    // case.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(GprParam, MakeHDCompliantAndLinesWithoutTraces) {
    GprParam h;
    ASSERT_EQ(h.Load(kExample.string()), 0);
    const Orlo::Enum<UNIT_TYPE> feet(UNIT_TYPE::FOOT), metres(UNIT_TYPE::METER);
    Orlo::Position<float> start(3, 4, 0, metres), end(0, 30, 0, metres);
    // The result is 1 when the header was changed, -1 when it already agrees or no unit is given,
    // and 0 for a unit that is not a length.
    EXPECT_EQ(h.MakeHDCompliant(&feet, &start, &end), 1);
    // This refers to the live record: the edits made through it below feed EndPos and
    // MakeHDCompliant.
    auto r = h.GetGprParam();
    EXPECT_EQ(r->StepSizeUsed.Units(), feet);
    EXPECT_NEAR(r->StepSizeUsed.Value(), 0.05 / 0.3048, 1e-12);
    EXPECT_NEAR(r->FinalPosition.Value(), 24.95 / 0.3048, 1e-9);
    EXPECT_EQ(h.HDUnits(), feet);
    // Points keep their direction from the origin and move to the new distances.
    EXPECT_EQ(start.X(metres), 0.0);
    // The end point lay 30 m along y and is pulled in to 24.95 m. Its coordinates are floats,
    // hence the wider tolerance.
    EXPECT_NEAR(end.Y(metres), 24.95, 1e-4);
    EXPECT_EQ(h.MakeHDCompliant(&feet, nullptr, nullptr), -1);
    EXPECT_EQ(h.MakeHDCompliant(nullptr, nullptr, nullptr), -1);
    const Orlo::Enum<UNIT_TYPE> seconds(UNIT_TYPE::SECOND);
    EXPECT_EQ(h.MakeHDCompliant(&seconds, nullptr, nullptr), 0);

    // A line without traces ends where it starts.
    r->NumTraces = 0;
    r->StartPosition = Orlo::SMeasure(2.0, feet);
    EXPECT_DOUBLE_EQ(h.EndPos(feet), 2.0);
    EXPECT_EQ(h.MakeHDCompliant(&feet, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(r->FinalPosition.Value(), 2.0);
}

TEST(GprParam, CommentsAndMultiplexing) {
    ScratchDir dir;
    WriteFileBytes(dir / "c.hd", Crlf({"id", "NUMBER OF TRACES = 1", "CHAN_1 a", "", "chan_2", "CHAN_2 b"}));
    GprParam h;
    ASSERT_EQ(h.Load((dir / "c.hd").string()), 0);
    EXPECT_TRUE(h.IsMux());
    std::string last;
    // Finding respects case and skips chan_2, while the deletions further down ignore it.
    EXPECT_EQ(h.FindComments("CHAN_", &last), 2);
    EXPECT_EQ(last, "CHAN_2 b");
    EXPECT_STREQ(h.GetComment(1), "");
    h.AddComment("DATSRC_1 x");
    // Adding a comment drops the empty one, so chan_2 moves from index 2 to 1 and four comments
    // remain, 0 to 3.
    EXPECT_STREQ(h.GetComment(1), "chan_2");
    EXPECT_EQ(h.GetComment(4), nullptr);
    EXPECT_FALSE(h.IsMux());  // one data source
    // Only the first match goes, which is CHAN_1 a; DeleteComments then removes the two that are
    // left.
    EXPECT_EQ(h.DeleteComment("chan"), 1);
    EXPECT_STREQ(h.GetComment(0), "chan_2");
    EXPECT_EQ(h.DeleteComments("CHAN"), 2);
    EXPECT_EQ(h.DeleteComment("nothing"), 0);
    EXPECT_STREQ(h.GetComment(0), "DATSRC_1 x");
    EXPECT_STREQ(GprParam::GetKey(Orlo::GPT_PTS_PER_TRACE), "NUMBER OF PTS/TRC");
    EXPECT_STREQ(GprParam::GetSeparator(Orlo::GPT_ELEVATION), ":");
    EXPECT_EQ(GprParam::GetKey(Orlo::GprParamType(99)), nullptr);
    Orlo::GprParamItem item;
    item.Set(Orlo::GPT_COLLECTED_BY, "me");
    EXPECT_EQ(item.GetRaw(), "COLLECTED BY  me");
}

// Here the input comes from the test generator and not from Save, so equal bytes show that two
// separate writers agree on the layout.
TEST(GprParam, GeneratedHeaderRoundTripsByteForByte) {
    ScratchDir dir;
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 321;
    o.samples = 1024;
    o.stepSize = 0.025;
    o.positionUnits = "ft";
    o.odometerCal = 1550.5;
    o.keyedLines = {"COLLECTED BY = Field crew", "START RX BATTERY = 12.4 V"};
    o.comments = {"TRACEHEADERDEF_1 no separator", "Remark with GAIN"};
    const auto line = Orlo::Testing::WriteSyntheticLine(dir / "gen", o);
    GprParam h;
    ASSERT_EQ(h.Load(line.hd.string()), 0);
    EXPECT_EQ(h.GetGprParam()->NumTraces, 321u);
    EXPECT_TRUE(h.GetGprParam()->GainNoted);
    ASSERT_EQ(h.Save((dir / "copy.hd").string()), 0);
    EXPECT_EQ(ReadFileBytes(dir / "copy.hd"), ReadFileBytes(line.hd));
    GprParam copy(h);
    EXPECT_EQ(*copy.GetGprParam(), *h.GetGprParam());
    // The copy has a record of its own, so editing one header does not alter the other.
    EXPECT_NE(copy.GetGprParam(), h.GetGprParam());
    // The file's positions are in feet, yet the copy answers metres: its unit does not follow the
    // header text.
    EXPECT_EQ(copy.HDUnits(), Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::METER));
}

}  // namespace
