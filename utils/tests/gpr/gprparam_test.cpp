/*
 * Tests reading and writing of HD headers, text files with a few leading lines followed by keyed
 * values and free remarks. The usual path is to write a header, load it, perhaps change the
 * parameters through the pointer from GetGprParam, save it and compare bytes. Two promises run
 * through the tests: an unchanged line is written back as it was read, line end included, and a
 * changed number is written with enough digits to read back equal. Return codes, case-insensitive
 * file names, unit conversion and the comment list are covered as well.
 */
#include "utils/gpr/gprparam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "testing/test_paths.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"

namespace {

namespace fs = std::filesystem;
using Orlo::GprParam;
using Orlo::SGprParam;
using Orlo::UNIT_TYPE;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

// Serves both as input and as the expected bytes. Tests that write work on a copy, so the
// reference stays unchanged.
const fs::path kExample = Orlo::Testing::TestData() / "example.hd";

// Ends each line, the last one included, with CR LF.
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
    // GetGprParam returns null while no header is loaded, which is why the empty header is saved
    // before it is filled.
    FillExample(*h.GetGprParam());
    // Without a name the save goes to the file of the previous one.
    ASSERT_EQ(h.Save(), 0);
    EXPECT_EQ(ReadFileBytes(dir / "a.hd"), ReadFileBytes(kExample));

    GprParam g;
    ASSERT_EQ(g.Load(kExample.string()), 0);
    auto r = g.GetGprParam();
    ASSERT_TRUE(r);
    SGprParam expected;
    FillExample(expected);
    // The interval is not among the filled fields but follows from the time window: 100 ns / 250
    // points = 0.4 ns.
    expected.SampleInterval_ns = 0.4;
    EXPECT_EQ(*r, expected);
    EXPECT_DOUBLE_EQ(g.EndPos(UNIT_TYPE::METER), 24.95);
    // Time zero is point 25 counted from 1, so 24 intervals of 0.4 ns precede it. The Nyquist
    // frequency below is 1000 / (2 * 0.4) = 1250 MHz.
    EXPECT_DOUBLE_EQ(g.FirstBreakTime(), 9.6);
    EXPECT_DOUBLE_EQ(g.Nyquist_MHz(), 1250);
    EXPECT_EQ(g.HDUnits(), Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::METER));
    EXPECT_EQ(g.LastTraceNumber(), 500);
}

TEST(GprParam, KeySpellingsAndNumberForms) {
    ScratchDir dir;
    // Keys match in any case, NUMBER OF SAMPLES is a second spelling of the points per trace,
    // blanks around the equals sign are optional, and text after a number is ignored.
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
    // The second spelling is replaced by the standard key when written. The line ends on both
    // sides make sure that a whole line matches.
    EXPECT_NE(text.find("\r\nNUMBER OF PTS/TRC  = 300\r\n"), std::string::npos);
    EXPECT_EQ(text.find("SAMPLES"), std::string::npos);
    // Counts beyond 32 bits read as the C library's integer conversion gives them.
    WriteFileBytes(dir / "big.hd", Crlf({"id", "NUMBER OF TRACES = 4000000000"}));
    ASSERT_EQ(h.Load((dir / "big.hd").string()), 0);
    EXPECT_EQ(h.GetGprParam()->NumTraces, 4000000000u);
}

TEST(GprParam, RewrittenHeaderKeepsEveryLineItRead) {
    ScratchDir dir;
    // Mixes the kinds of line a header can hold: leading lines, known keys, status lines without a
    // plain key, keyed lines, remarks with and without a separator, and a blank line. None of them
    // may be lost or reordered.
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
    // A copy, not the shared pointer, so the comparison with the second load uses the values as
    // first read.
    const SGprParam r = *h.GetGprParam();
    // The date is normalised in memory only; the byte comparison below still expects 07/15/2009.
    EXPECT_EQ(r.DateLine, "2009-Jul-15");
    EXPECT_EQ(r.Description2, "north lane");
    EXPECT_EQ(r.SurveyMode, "CMP");
    EXPECT_TRUE(r.CmpSurvey);
    EXPECT_TRUE(r.DewowApplied);
    EXPECT_TRUE(r.GainNoted);
    EXPECT_EQ(r.StepSizeUsed.Units(), Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::FOOT));
    EXPECT_DOUBLE_EQ(r.TopoVelocity.Value(), 0.1);
    EXPECT_DOUBLE_EQ(r.TopoDatum.Value(), 12);
    EXPECT_DOUBLE_EQ(r.Elevation.x, 102.5);
    EXPECT_EQ(r.GpsType, Orlo::GPS_UTM);
    EXPECT_EQ(r.UtmZone, "17T");
    std::map<std::string, std::string> kv(h.KeyValuesBegin(), h.KeyValuesEnd());
    // The line is split at the separator without trimming, so the blank before it stays in the key
    // and the blank after it in the value.
    EXPECT_EQ(kv["COLLECTED BY "], " A. Surveyor");
    EXPECT_EQ(kv.count("ELEVATION DATA ENTERED"), 1u);

    // Nothing changed: every line is written again as it was read, blank lines and the date included,
    // here and under another name.
    ASSERT_EQ(h.Save(), 0);
    EXPECT_EQ(ReadFileBytes(dir / "k.hd"), in);
    GprParam again;
    ASSERT_EQ(again.Load((dir / "k.hd").string()), 0);
    EXPECT_EQ(*again.GetGprParam(), r);
    ASSERT_EQ(again.Save((dir / "k2.hd").string()), 0);
    EXPECT_EQ(ReadFileBytes(dir / "k2.hd"), in);
}

TEST(GprParam, LeadingLines) {
    // Up to three lines after the id become descriptions, and a date line goes to the date field.
    // A fourth line that is no date, such as "d", is kept as the last line before the keys. Blank
    // lines, and those holding just a carriage return, are passed over.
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
    // -1 stands for a path that cannot be read as a file, here a missing one and a folder. -2
    // stands for a readable file that yields no header: no key, an overlong line before the first
    // key, or no content.
    EXPECT_EQ(h.Load((dir / "missing.hd").string()), -1);
    fs::create_directory(dir / "folder.hd");
    EXPECT_EQ(h.Load((dir / "folder.hd").string()), -1);
    EXPECT_FALSE(h.IsLoaded());
    EXPECT_FALSE(h.GetGprParam());
    WriteFileBytes(dir / "nokeys.hd", Crlf({"id", "remark"}));
    EXPECT_EQ(h.Load((dir / "nokeys.hd").string()), -2);
    WriteFileBytes(dir / "long.hd", "id\r\n" + std::string(3000, 'x') + "\r\nNUMBER OF TRACES = 1\r\n");
    EXPECT_EQ(h.Load((dir / "long.hd").string()), -2);
    WriteFileBytes(dir / "empty.hd", "");
    EXPECT_EQ(h.Load((dir / "empty.hd").string()), -2);
    // A line too long after the keys only ends the reading.
    WriteFileBytes(dir / "tail.hd",
                   "id\r\nNUMBER OF TRACES = 3\r\n" + std::string(3000, 'x') + "\r\nnot read\r\n");
    ASSERT_EQ(h.Load((dir / "tail.hd").string()), 0);
    // The load succeeds, but what follows the overlong line is missing from the comments.
    EXPECT_EQ(h.FindComments("not read", nullptr), 0);
    // A failed load leaves the loaded flag as it was.
    EXPECT_EQ(h.Load((dir / "missing.hd").string()), -1);
    EXPECT_TRUE(h.IsLoaded());
}

// Puts a memory buffer behind the header's stream so that Read can be called directly. The buffer
// is not owned and must outlive the header, which is why the test declares it first.
class StreamHeader : public GprParam {
public:
    explicit StreamHeader(std::streambuf* buf) { File().rdbuf(buf); }
};

TEST(GprParam, ReadThrowsWhenTheLeadingLinesAreMissing) {
    std::stringbuf buf("id\nremark\n");
    StreamHeader h(&buf);
    try {
        // Load answers the same two lines with -2, as LoadFailures shows, but Read called on its
        // own throws.
        h.Read();
        FAIL() << "no error";
    } catch (const Orlo::CError& e) {
        EXPECT_EQ(e.Code(), -1600);
        EXPECT_EQ(e.Severity(), 2);
        EXPECT_STREQ(e.Source(), "gprparam");
        // rfind with position 0 can match only at the start, so this tests the prefix and leaves
        // the detail after it open.
        EXPECT_EQ(std::string(e.what()).rfind("Error reading HD file: ", 0), 0u);
    }
}

TEST(GprParam, FailedSaveKeepsTheOldFileAndTheLoadedState) {
    ScratchDir dir;
    fs::copy_file(kExample, dir / "a.hd");
    GprParam h;
    ASSERT_EQ(h.Load((dir / "a.hd").string()), 0);
    // Changed in memory so that the final comparison would reveal a failed save that had written
    // to a.hd.
    h.GetGprParam()->NumTraces = 7;
    fs::create_directory(dir / "folder.hd");
    EXPECT_EQ(h.Save((dir / "folder.hd").string()), 1);
    // A regular file stands where the path needs a folder.
    EXPECT_EQ(h.Save((dir / "a.hd" / "sub.hd").string()), 1);
    EXPECT_TRUE(h.IsLoaded());
    EXPECT_TRUE(h.GetGprParam());
    // The failed targets must not become the header's file name, or the next save without a name
    // would go there.
    EXPECT_EQ(h.FilePathName(), (dir / "a.hd").string());
    EXPECT_EQ(ReadFileBytes(dir / "a.hd"), ReadFileBytes(kExample));
}

TEST(GprParam, CompanionNameFoundWhateverItsCase) {
    ScratchDir dir;
    fs::copy_file(kExample, dir / "LINE01.HD");
    GprParam h;
    ASSERT_EQ(h.Load((dir / "line01.hd").string()), 0);
    // The name found on disk is kept, not the one asked for, so the save below replaces LINE01.HD
    // and the folder still has one entry.
    EXPECT_EQ(h.FilePathName(), (dir / "LINE01.HD").string());
    ASSERT_EQ(h.Save(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST(GprParam, MakeHDCompliantAndLinesWithoutTraces) {
    GprParam h;
    ASSERT_EQ(h.Load(kExample.string()), 0);
    const Orlo::Enum<UNIT_TYPE> feet(UNIT_TYPE::FOOT), metres(UNIT_TYPE::METER);
    // The start lies 5 m from the origin and must move to position 0; the end lies 30 m out on the
    // y axis and must move to 24.95 m on that same axis.
    Orlo::Position<float> start(3, 4, 0, metres), end(0, 30, 0, metres);
    EXPECT_EQ(h.MakeHDCompliant(&feet, &start, &end), 1);
    auto r = h.GetGprParam();
    EXPECT_EQ(r->StepSizeUsed.Units(), feet);
    EXPECT_NEAR(r->StepSizeUsed.Value(), 0.05 / 0.3048, 1e-12);
    EXPECT_NEAR(r->FinalPosition.Value(), 24.95 / 0.3048, 1e-9);
    EXPECT_NEAR(r->AntennaSeparation.Value(), 1 / 0.3048, 1e-12);
    EXPECT_EQ(r->AntennaSeparation.Units(), feet);
    EXPECT_EQ(h.HDUnits(), feet);
    // Points keep their direction from the origin and move to the new distances.
    EXPECT_EQ(start.X(metres), 0.0);
    EXPECT_NEAR(end.Y(metres), 24.95, 1e-4);
    // The results differ by effect: 1 when something was changed, -1 when the header already
    // agrees or no unit asks for a change, and 0 for a unit that is not a length.
    EXPECT_EQ(h.MakeHDCompliant(&feet, nullptr, nullptr), -1);
    EXPECT_EQ(h.MakeHDCompliant(nullptr, nullptr, nullptr), -1);
    const Orlo::Enum<UNIT_TYPE> seconds(UNIT_TYPE::SECOND);
    EXPECT_EQ(h.MakeHDCompliant(&seconds, nullptr, nullptr), 0);

    // A line without traces ends where it starts.
    r->NumTraces = 0;
    r->StartPosition = Orlo::SMeasure(2.0, feet);
    EXPECT_DOUBLE_EQ(h.EndPos(feet), 2.0);
    // The unit is already feet, yet the result is 1, because the final position had to be set
    // anew.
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
    // This search respects case: "chan_2" is not counted, and last receives the text of the final
    // match.
    EXPECT_EQ(h.FindComments("CHAN_", &last), 2);
    EXPECT_EQ(last, "CHAN_2 b");
    EXPECT_STREQ(h.GetComment(1), "");
    h.AddComment("DATSRC_1 x");
    // Adding a comment removed the blank one, so the later entries moved down by one and the new
    // remark is at index 3.
    EXPECT_STREQ(h.GetComment(1), "chan_2");
    EXPECT_EQ(h.GetComment(4), nullptr);
    EXPECT_FALSE(h.IsMux());  // one data source
    // Deletion ignores case, unlike FindComments: "chan" removes the first match, "CHAN_1 a", and
    // only that one.
    EXPECT_EQ(h.DeleteComment("chan"), 1);
    EXPECT_STREQ(h.GetComment(0), "chan_2");
    // The plural form removes each match, here "chan_2" and "CHAN_2 b".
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

TEST(GprParam, GeneratedHeaderRoundTripsByteForByte) {
    ScratchDir dir;
    Orlo::Testing::SyntheticLineOptions o;
    o.traces = 321;
    o.samples = 1024;
    o.stepSize = 0.025;
    o.positionUnits = "ft";
    o.odometerCal = 1550.5;
    o.keyedLines = {"COLLECTED BY = Field crew", "START RX BATTERY = 12.4 V"};
    // Both lines have no separator and must survive as remarks. The second also shows that GAIN is
    // noticed in the middle of a line.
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
    // Equal values behind different pointers: the copy has its own parameters, and changing one
    // header does not alter the other.
    EXPECT_NE(copy.GetGprParam(), h.GetGprParam());
    EXPECT_EQ(copy.HDUnits(), Orlo::Enum<UNIT_TYPE>(UNIT_TYPE::METER));
}

}  // namespace

namespace {

// A header as field instruments write it: CR CR LF line ends, a numeric date, blanks after values and
// keys in mixed case.
std::string FieldHeader() {
    std::string s;
    for (const char* l :
         {"1234", "Field line 7 ", "2017-04-10", "NUMBER OF TRACES   = 12 ", "Number of Pts/Trc  = 250",
          "TIMEZERO AT POINT  = 25.5", "TOTAL TIME WINDOW  = 100", "STARTING POSITION  = 12345.678",
          "FINAL POSITION     = 12353.153", "STEP SIZE USED     = 0.681", "POSITION UNITS     = m",
          "NOMINAL FREQUENCY  = 250", "ANTENNA SEPARATION = 1", "PULSER VOLTAGE (V) = 400",
          "NUMBER OF STACKS   = 4", "SURVEY MODE        = Reflection ", "ODOMETER CAL (T/M) = 1234.567890",
          "Stacking Type      = F1, P4, DynaQ OFF ", "GAIN = 3 "})
        s += std::string(l) + "\r\r\n";
    return s;
}

// Cuts the text at each eol. The remainder must be empty, so a last line without its end is
// reported as a failure. Line-end characters of another style stay inside the pieces, where the
// callers look for them.
std::vector<std::string> SplitAt(const std::string& text, const std::string& eol) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find(eol, from)) != std::string::npos; from = at + eol.size())
        lines.push_back(text.substr(from, at - from));
    EXPECT_EQ(from, text.size()) << "text after the last line end";
    return lines;
}

}  // namespace

TEST(GprParam, FieldHeaderKeepsItsLineEndsDateAndDigits) {
    ScratchDir dir;
    WriteFileBytes(dir / "field.HD", FieldHeader());
    GprParam h;
    ASSERT_EQ(h.Load((dir / "field.HD").string()), 0);
    const auto r = h.GetGprParam();
    // No value keeps the second carriage return.
    for (const std::string* text :
         {&r->IdLine, &r->Description1, &r->DateLine, &r->SurveyMode, &r->StackingType, &r->LastPreLine})
        EXPECT_EQ(text->find('\r'), std::string::npos) << *text;
    // The surplus carriage return must not end up in the remarks either.
    for (auto c = h.CommentsBegin(); c != h.CommentsEnd(); ++c) EXPECT_EQ(c->find('\r'), std::string::npos);
    EXPECT_EQ(r->IdLine, "1234");
    EXPECT_EQ(r->SurveyMode, "Reflection");
    EXPECT_EQ(r->DateLine, "2017-Apr-10");  // normalised in memory
    EXPECT_EQ(r->PtsPerTrace, 250u);

    ASSERT_EQ(h.Save(), 0);
    const std::string bytes = ReadFileBytes(dir / "field.HD");
    // Every line ends CR CR LF: no line holds a lone CR LF.
    const std::vector<std::string> lines = SplitAt(bytes, "\r\r\n");
    // A line ended by a lone CR LF would not be split off and would leave those characters inside
    // a piece.
    for (const std::string& l : lines) EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
    // Stops the test here if the file is too short, since lines[2] is read next.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "2017-04-10");
    // Six significant digits would turn 12345.678 into 12345.7. The trailing zero of 1234.567890
    // survives because an unchanged value keeps its text.
    for (const char* expected : {"STARTING POSITION  = 12345.678", "FINAL POSITION     = 12353.153",
                                 "ODOMETER CAL (T/M) = 1234.567890", "STEP SIZE USED     = 0.681",
                                 "TIMEZERO AT POINT  = 25.5", "TOTAL TIME WINDOW  = 100"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;

    // Read back: every number equal, and a second rewrite gives the same bytes.
    GprParam again;
    ASSERT_EQ(again.Load((dir / "field.HD").string()), 0);
    EXPECT_EQ(*again.GetGprParam(), *r);
    ASSERT_EQ(again.Save(), 0);
    EXPECT_EQ(ReadFileBytes(dir / "field.HD"), bytes);

    // Saved as another file, the header is still the field header: same line ends, same date line.
    ASSERT_EQ(again.Save((dir / "copy.HD").string()), 0);
    EXPECT_EQ(ReadFileBytes(dir / "copy.HD"), bytes);

    // A date that changed is written in the normalised form; the bytes of a header read from memory
    // keep the style too.
    r->DateLine = "2018-May-02";
    EXPECT_NE(h.SaveBytes().find("\r\r\n2018-May-02\r\r\n"), std::string::npos);
    GprParam fromBytes;
    ASSERT_EQ(fromBytes.LoadBytes(FieldHeader(), "x.HD"), 0);
    // Reading from memory and writing to memory give the same bytes as going through the file.
    EXPECT_EQ(fromBytes.SaveBytes(), bytes);
}

TEST(GprParam, LineEndStyleFollowsTheFileRead) {
    const std::string body = "id\nNUMBER OF TRACES = 3\nGAIN 2\n";
    struct Case {
        const char* what;
        std::string eol;
    } cases[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR CR LF", "\r\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file;
        // Puts the style of this case in place of each newline, so the three files differ in
        // nothing but their line ends.
        for (const char ch : body) file += ch == '\n' ? c.eol : std::string(1, ch);
        ScratchDir dir;
        WriteFileBytes(dir / "a.hd", file);
        GprParam h;
        ASSERT_EQ(h.Load((dir / "a.hd").string()), 0);
        ASSERT_EQ(h.Save(), 0);
        const std::string written = ReadFileBytes(dir / "a.hd");
        // The lines read, with the twelve keys every header has added after "NUMBER OF TRACES", every
        // line in one style.
        const std::vector<std::string> lines = SplitAt(written, c.eol);
        // Three lines read plus twelve added keys make 15.
        EXPECT_EQ(lines.size(), 15u);
        for (const std::string& l : lines) EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;
        GprParam m;
        ASSERT_EQ(m.LoadBytes(file, "a.hd"), 0);
        EXPECT_EQ(m.SaveBytes(), written);
    }
    // A header made new is written with CR LF.
    GprParam fresh;
    // The third character decides: a second CR LF begins there, so the first line ended in CR LF
    // and was empty.
    EXPECT_EQ(fresh.SaveBytes().substr(0, 3), "\r\n\r");
}

TEST(GprParam, NumbersKeepEveryDigitButSixDigitValuesTheirOldText) {
    // Values that six significant digits represent exactly keep that short text, such as 0.05 or
    // 1e-07. Others get as many digits as reading back needs: 123456789 in full, and 17 digits for
    // 0.1 + 0.2.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12345.678, "12345.678"}, {12353.153, "12353.153"}, {1234.56789, "1234.56789"},
        {0.05, "0.05"},           {24.95, "24.95"},         {25, "25"},
        {1e-7, "1e-07"},          {123456789, "123456789"}, {0.1 + 0.2, "0.30000000000000004"},
        {-3.25, "-3.25"},         {1e21, "1e+21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GprParam h;
        // An id line and one key are enough for a header to load.
        ASSERT_EQ(h.LoadBytes("id\r\nNUMBER OF TRACES = 1\r\n", "a.hd"), 0);
        h.GetGprParam()->StartPosition.value = c.value;
        const std::string bytes = h.SaveBytes();
        const std::string line = std::string("STARTING POSITION  = ") + c.text + "\r\n";
        EXPECT_NE(bytes.find(line), std::string::npos) << bytes;
        GprParam back;
        ASSERT_EQ(back.LoadBytes(bytes, "b.hd"), 0);
        // Compared exactly, not within a tolerance, because the text has to identify the same
        // double.
        EXPECT_EQ(back.GetGprParam()->StartPosition.value, c.value);
    }
}

TEST(GprParam, TopographyLineKeepsSixDecimalsOrEveryDigit) {
    // Six fixed decimals are kept when they hold the value. 0.1234567 would become 0.123457, so
    // that line gets the digits it needs instead.
    const struct {
        double velocity, datum;
        const char* text;
    } cases[] = {
        {0.1, 12, "TRACES TOPO SHIFTED. VELOCITY = 0.100000 mDATUM = 12.000000 m\r\n"},
        {0.1234567, 101.25000001, "TRACES TOPO SHIFTED. VELOCITY = 0.1234567 mDATUM = 101.25000001 m\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GprParam h;
        ASSERT_EQ(h.LoadBytes("id\r\nNUMBER OF TRACES = 1\r\n", "a.hd"), 0);
        auto r = h.GetGprParam();
        // The loaded header has no topography line, so the flag is set by hand along with the
        // values.
        r->TopoShifted = true;
        r->TopoVelocity.value = c.velocity;
        r->TopoDatum.value = c.datum;
        const std::string bytes = h.SaveBytes();
        EXPECT_NE(bytes.find(c.text), std::string::npos) << bytes;
        GprParam back;
        ASSERT_EQ(back.LoadBytes(bytes, "b.hd"), 0);
        EXPECT_EQ(back.GetGprParam()->TopoVelocity.value, c.velocity);
        EXPECT_EQ(back.GetGprParam()->TopoDatum.value, c.datum);
    }
}

namespace {

// A field line in feet: a numeric date, a key in lower case, trailing zeros, a battery line among the
// keys and a final position that is start + 170 steps.
const std::vector<std::string> kFeetField = {
    "4711",
    "Field line 3",
    "04/10/2017",
    "NUMBER OF TRACES   = 171",
    "NUMBER OF PTS/TRC  = 250",
    "TIMEZERO AT POINT  = 25.5",
    "TOTAL TIME WINDOW  = 100",
    "STARTING POSITION  = 0.0",
    "FINAL POSITION = 17",
    "STEP SIZE USED     = 0.1",
    "POSITION UNITS     = ft",
    "NOMINAL FREQUENCY  = 250",
    "ANTENNA SEPARATION = 3",
    "PULSER VOLTAGE (V) = 400",
    "NUMBER OF STACKS   = 4",
    "SURVEY MODE        = Reflection",
    "START RX BATTERY = 12.6V",
    "ODOMETER CAL (t/m) = 1200.000",
    "TRACES TOPO SHIFTED. VELOCITY = 0.100000 mDATUM = 10.000000 ft",
    "ELEVATION DATA ENTERED : MAX = 110 MIN = 100",
    "remark",
};

}  // namespace

// One rewrite for every header that was read: in place or under another name, it keeps the file's line
// ends, its date line and every line whose value did not change; a changed value replaces only the value
// of its line; computed values carry no binary noise; every length follows the stated unit.
TEST(GprParam, RewritesKeepTheFileAndChangeOnlyChangedValues) {
    const Orlo::Enum<UNIT_TYPE> metres(UNIT_TYPE::METER);
    // Each case edits the loaded header and lists the lines expected to differ, by index into
    // kFeetField counted from 0. The remaining lines must come back as they were, including the
    // date and odd spacings such as "FINAL POSITION = 17".
    const struct {
        const char* what;
        bool derived;
        std::function<void(GprParam&)> edit;
        std::map<size_t, std::string> changed;  // line index -> text expected instead
    } cases[] = {
        {"in place, nothing changed", false, [](GprParam&) {}, {}},
        {"another name, nothing changed", true, [](GprParam&) {}, {}},
        {"one trace fewer",
         false,
         [](GprParam& h) {
             // Changing the count alone does not move the end; the call below recomputes it as 169
             // * 0.1. In doubles that product is 16.900000000000002, and the file must say 16.9.
             h.GetGprParam()->NumTraces = 170;
             h.MakeHDCompliant(nullptr, nullptr, nullptr);
         },
         {{3, "NUMBER OF TRACES   = 170"}, {8, "FINAL POSITION = 16.9"}}},
        {"in metres, under another name",
         true,
         [metres](GprParam& h) { EXPECT_EQ(h.MakeHDCompliant(&metres, nullptr, nullptr), 1); },
         {{8, "FINAL POSITION = 5.1816"},
          {9, "STEP SIZE USED     = 0.03048"},
          {10, "POSITION UNITS     = m"},
          {12, "ANTENNA SEPARATION = 0.9144"},
          {18, "TRACES TOPO SHIFTED. VELOCITY = 0.100000 mDATUM = 3.048000 m"},
          {19, "ELEVATION DATA ENTERED : MAX = 33.528 MIN = 30.48"}}},
    };
    const struct {
        const char* what;
        std::string eol;
    } styles[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"CR CR LF", "\r\r\n"}};
    for (const auto& style : styles)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(style.what) + ", " + c.what);
            ScratchDir dir;
            std::string source, expected;
            for (size_t i = 0; i < kFeetField.size(); ++i) {
                source += kFeetField[i] + style.eol;
                // Source and expectation are built side by side, so a line differs only where the
                // case lists a replacement. In metres the start stays "0.0", because zero converts
                // to zero and an unchanged value keeps its text.
                expected += (c.changed.count(i) ? c.changed.at(i) : kFeetField[i]) + style.eol;
            }
            WriteFileBytes(dir / "a.HD", source);
            GprParam h;
            ASSERT_EQ(h.Load((dir / "a.HD").string()), 0);
            c.edit(h);
            // A derived header goes to a second file but must still carry the style of the one it
            // was read from.
            const fs::path target = dir / (c.derived ? "a_p.HD" : "a.HD");
            ASSERT_EQ(h.Save(target.string()), 0);
            EXPECT_EQ(ReadFileBytes(target), expected);
            GprParam back;
            ASSERT_EQ(back.Load(target.string()), 0);
            // Reading the result and writing it again changes nothing, so repeated saves do not
            // drift.
            EXPECT_EQ(back.SaveBytes(), expected);
        }
}

TEST(GprParam, ComputedLengthsCarryTheDecimalsOfTheirInputs) {
    const Orlo::Enum<UNIT_TYPE> m(UNIT_TYPE::METER), ft(UNIT_TYPE::FOOT), cm(UNIT_TYPE::CENTIMETER);
    // Results are compared exactly. The endless quotient 1 / 0.3048 is expected with 15
    // significant digits, 3.28083989501312. When both units are the same the value passes through
    // untouched, even the noise of 0.1 + 0.2.
    const struct {
        double value;
        Orlo::Enum<UNIT_TYPE> from, to;
        double expected;
    } conversions[] = {
        {3, ft, m, 0.9144}, {0.1, ft, m, 0.03048},         {1, m, ft, 3.28083989501312}, {2.5, cm, m, 0.025},
        {0.05, m, m, 0.05}, {12345.678, m, cm, 1234567.8}, {0.1 + 0.2, m, m, 0.1 + 0.2},
    };
    for (const auto& c : conversions) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(GprParam::ConvertLength(c.value, c.from, c.to), c.expected);
    }
    // The result is in the unit of the step: 1 ft + 2 * 0.05 m = 0.3048 + 0.1 = 0.4048 m. With 11
    // steps, 12345.678 + 7.491 = 12353.169 keeps the three decimals of its inputs, and zero steps
    // return the start.
    const struct {
        Orlo::SMeasure start, step;
        double steps, expected;
    } positions[] = {
        {{0, m}, {0.1, m}, 169, 16.9},
        {{12345.678, m}, {0.681, m}, 11, 12353.169},
        {{1, ft}, {0.05, m}, 2, 0.4048},
        {{2.5, m}, {0.025, m}, 0, 2.5},
    };
    for (const auto& c : positions) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GprParam::PositionAt(c.start, c.step, c.steps), c.expected);
    }
}
