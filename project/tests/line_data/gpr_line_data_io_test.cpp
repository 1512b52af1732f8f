// Loading and saving `.hd`/`.dt1` pairs and the factories.
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "project/line_data/gpr_line_data_files_p.h"
#include "project/tests/line_fixture.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/trace_header_v1.h"

using namespace LineTest;
using Orlo::CExtent;
using Orlo::GprLineData;
using Orlo::SampleArray;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::SyntheticLineOptions;

namespace {
int16_t SampleAt(const std::string& dt1, std::size_t samples, std::size_t trace, std::size_t sample) {
    int16_t c;
    std::memcpy(&c, dt1.data() + trace * (128 + 2 * samples) + 128 + 2 * sample, 2);
    return c;
}
float WordAt(const std::string& dt1, std::size_t samples, std::size_t trace, std::size_t word) {
    float f;
    std::memcpy(&f, dt1.data() + trace * (128 + 2 * samples) + 4 * word, 4);
    return f;
}
double HeaderTimeZero(const std::string& hd) {
    Orlo::GprParam h;
    EXPECT_EQ(h.Load(hd), 0);
    return h.GetGprParam() ? h.GetGprParam()->TimeZeroPt : -1;
}
}  // namespace

TEST(LineFileNames, ExtensionIsReplacedOnTheLastComponent) {
    const struct {
        const char* path;
        const char* hd;
    } cases[] = {
        {"/w/line07", "/w/line07.hd"},
        {"/w/line07.DT1", "/w/line07.hd"},
        {"a.b.c", "a.b.hd"},
        {"set/LINE01.HD", "set/LINE01.hd"},
        {"x.d/line", "x.d/line.hd"},
        {"..", "...hd"},
        {".hidden", ".hd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Orlo::LineFileName(c.path, ".hd"), c.hd);
    }
    EXPECT_EQ(Orlo::LineFileName("/w/line07.HD", ".dt1"), "/w/line07.dt1");
}

// Upper-case files load through any of the three spellings; the file name is the path as given.
TEST_F(LineDataTest, UpperCasePairLoadsAndSavesUnchanged) {
    SyntheticLineOptions o;
    o.traces = 40;
    o.samples = 256;
    const auto files = Write("LINE07", o);
    for (const char* path : {"LINE07", "LINE07.DT1", "LINE07.HD"}) {
        SCOPED_TRACE(path);
        const auto line = Loaded(path);
        EXPECT_EQ(line->Filename(), path);
        EXPECT_EQ(line->TraceCount(), 40);
        EXPECT_EQ(line->SampleCount(), 256);
        EXPECT_FLOAT_EQ((*line->data())[7][100],
                        float(Orlo::ad_to_mv(Orlo::Testing::SyntheticSample(o, 7, 100))));
    }
    const auto line = Loaded("LINE07");
    Sink sink;
    ASSERT_EQ(line->Save("LINE07_p", &sink), 0) << sink.description;
    EXPECT_EQ(ReadFileBytes(scratch_ / "LINE07_p.DT1"), ReadFileBytes(files.dt1));
    EXPECT_EQ(HeaderTimeZero("LINE07_p.HD"), o.timeZeroPt);
    // A new pair gets the upper-case extensions of field instruments, and only those.
    EXPECT_TRUE(fs::exists(scratch_ / "LINE07_p.HD"));
    EXPECT_FALSE(fs::exists(scratch_ / "LINE07_p.hd"));
    EXPECT_FALSE(fs::exists(scratch_ / "LINE07_p.dt1"));
    EXPECT_EQ(line->Filename(), "LINE07");  // the name stays with the line
    // Saved under its own name, the line replaces its files whatever their letter case.
    const std::string before = ReadFileBytes(files.dt1);
    EXPECT_EQ(line->Save(&sink), 0);
    EXPECT_EQ(ReadFileBytes(files.dt1), before);
    EXPECT_FALSE(fs::exists(scratch_ / "LINE07.dt1"));
    EXPECT_FALSE(fs::exists(scratch_ / "LINE07.hd"));

    const auto again = GprLineData::MakeGprLine(nullptr, scratch_ / "LINE07_p");
    EXPECT_EQ(*again->data(), *line->data());
}

// Cropping the first samples of a destination: the file holds the kept samples, the header's time zero
// counts from the first kept sample, and the source line in memory keeps its own.
TEST_F(LineDataTest, CroppedDestinationSavesShorterTracesAndLowersTimeZero) {
    SyntheticLineOptions o;
    o.traces = 30;
    o.samples = 200;
    Write("LINE", o);
    const auto source = Loaded("LINE");
    const auto before = *source->LegacyGprParam()->GetGprParam();
    auto dest = GprLineData::MakeGprLine(nullptr, *source, true);
    dest->Set(CExtent(0, 29, 10, 199));
    for (long t = 0; t < 30; ++t)
        for (long s = 10; s < 200; ++s) (*dest->data())[t][s] = (*source->data())[t][s];

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Sink sink;
        ASSERT_EQ(dest->Save("LINE_p", &sink), 0) << sink.description;
        EXPECT_EQ(fs::file_size("LINE_p.DT1"), 30u * (128 + 2 * 190));
        EXPECT_EQ(HeaderTimeZero("LINE_p.HD"), o.timeZeroPt - 10);
        EXPECT_EQ(source->LegacyGprParam()->GetGprParam()->TimeZeroPt, before.TimeZeroPt);
    }
    EXPECT_EQ(*source->LegacyGprParam()->GetGprParam(), before);
    EXPECT_EQ(source->SampleCount(), 200);

    const auto saved = Loaded("LINE_p");
    EXPECT_EQ(saved->SampleCount(), 190);
    const std::string original = ReadFileBytes(scratch_ / "LINE.DT1");
    for (long t : {0L, 17L, 29L}) {
        EXPECT_EQ(Orlo::mv_to_ad((*saved->data())[t][0]), SampleAt(original, 200, t, 10));
        EXPECT_EQ(Orlo::mv_to_ad((*saved->data())[t][189]), SampleAt(original, 200, t, 199));
    }
}

TEST_F(LineDataTest, SavedTracesStartAtTheFirstTraceOfTheExtent) {
    SyntheticLineOptions o;
    o.traces = 20;
    o.samples = 64;
    Write("L", o);
    const auto line = Loaded("L");
    const std::string original = ReadFileBytes(scratch_ / "L.DT1");
    line->Set(CExtent(5, 19, 0, 63));
    ASSERT_EQ(line->Save("L_p", nullptr), 0);
    const std::string saved = ReadFileBytes(scratch_ / "L_p.DT1");
    ASSERT_EQ(saved.size(), 15u * (128 + 128));
    // Header bytes of trace 5 except the trace number.
    EXPECT_EQ(WordAt(saved, 64, 0, 0), 1.0f);
    EXPECT_EQ(saved.substr(4, 124), original.substr(5 * 256 + 4, 124));
    EXPECT_EQ(WordAt(saved, 64, 14, 0), 15.0f);
}

TEST_F(LineDataTest, CountConversionBothWays) {
    Orlo::GprParam header;
    SyntheticLineOptions o;
    o.traces = 1;
    o.samples = 8;
    Write("H", o);
    ASSERT_EQ(header.Load("H.HD"), 0);

    const double count = 50.0 / 32767.0;  // one count in millivolts
    const float values[8] = {
        -50.0f,       50.0f, 60.0f, -60.0f, float(0.46 * count), float(0.51 * count), float(-0.51 * count),
        std::nanf("")};
    const int16_t expected[8] = {-32767, 32767, 32767, -32767, 0, 1, -1, -32768};
    auto array = std::make_shared<SampleArray>(boost::extents[1][8]);
    for (int i = 0; i < 8; ++i) (*array)[0][i] = values[i];
    GprLineData line(nullptr, array);
    line.LegacyGprParam(header);
    ASSERT_EQ(line.Save("conv", nullptr), 0);
    const std::string dt1 = ReadFileBytes(scratch_ / "conv.DT1");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SampleAt(dt1, 8, 0, i), expected[i]);
    }
    // No trace headers to copy: only the trace number and the sample count are written.
    EXPECT_EQ(WordAt(dt1, 8, 0, 0), 1.0f);
    EXPECT_EQ(WordAt(dt1, 8, 0, 2), 8.0f);
    EXPECT_EQ(WordAt(dt1, 8, 0, 1), 0.0f);

    // -32768 loads as -50 mV.
    std::string raw = dt1;
    const int16_t lowest = -32768;
    std::memcpy(raw.data() + 128, &lowest, 2);
    Orlo::Testing::WriteFileBytes(scratch_ / "conv.DT1", raw);
    const auto loaded = Loaded("conv");
    EXPECT_FLOAT_EQ((*loaded->data())[0][0], -50.0f);
    EXPECT_FLOAT_EQ((*loaded->data())[0][1], 50.0f);
}

// The fast conversions against the shared ones: every 16-bit count loads as the shared conversion gives
// it and saves back unchanged, and values on both sides of each half-way point, out of range or not a
// number save as the shared conversion gives them.
TEST_F(LineDataTest, LargeLineConvertsEveryValueAsTheSharedFunctions) {
    SyntheticLineOptions o;
    o.traces = 251;  // every count at least once; more records than the reader and writer hold at a time
    o.samples = 1024;
    const auto files = Write("BIG", o);
    std::string raw = ReadFileBytes(files.dt1);
    auto countOf = [](std::size_t t, std::size_t j) { return int16_t(int((t * 1024 + j) % 65536) - 32768); };
    for (std::size_t t = 0; t < o.traces; ++t) {
        for (std::size_t j = 0; j < o.samples; ++j) {
            const int16_t c = countOf(t, j);
            std::memcpy(raw.data() + t * (128 + 2 * o.samples) + 128 + 2 * j, &c, 2);
        }
    }
    Orlo::Testing::WriteFileBytes(files.dt1, raw);

    const auto line = Loaded("BIG");
    SampleArray& data = *line->data();
    std::size_t wrong = 0;
    for (std::size_t t = 0; t < o.traces; ++t) {
        for (std::size_t j = 0; j < o.samples; ++j) {
            wrong += data[long(t)][long(j)] != static_cast<float>(Orlo::ad_to_mv(countOf(t, j)));
        }
    }
    EXPECT_EQ(wrong, 0u);
    ASSERT_EQ(line->Save("BIG_p", nullptr), 0);
    const std::string saved = ReadFileBytes(scratch_ / "BIG_p.DT1");
    ASSERT_EQ(saved.size(), raw.size());
    for (std::size_t t = 0; t < o.traces; ++t) {
        for (std::size_t j = 0; j < o.samples; ++j) {
            const int16_t c = countOf(t, j);
            wrong += SampleAt(saved, o.samples, t, j) != (c == -32768 ? -32767 : c);
        }
    }
    EXPECT_EQ(wrong, 0u);

    // Half-way points of every count with their float neighbours, then values around full scale and
    // beyond it, infinities and NaN.
    std::vector<float> values;
    for (int c = -32768; c <= 32767; ++c) {
        const float half = static_cast<float>((c + 0.5) * 50.0 / 32767.0);
        values.insert(values.end(), {half, std::nextafter(half, 100.0f), std::nextafter(half, -100.0f)});
    }
    for (float v : {50.0f, -50.0f, 50.001f, -50.001f, 1e9f, -1e9f, 0.0f, -0.0f}) values.push_back(v);
    values.insert(values.end(), {std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::nanf("")});
    float* out = data.data();
    for (std::size_t i = 0; i < data.num_elements(); ++i) out[i] = values[i % values.size()];
    ASSERT_EQ(line->Save("BIG_q", nullptr), 0);
    const std::string rounded = ReadFileBytes(scratch_ / "BIG_q.DT1");
    for (std::size_t i = 0; i < data.num_elements(); ++i) {
        wrong += SampleAt(rounded, o.samples, i / o.samples, i % o.samples) !=
                 Orlo::mv_to_ad(static_cast<double>(values[i % values.size()]));
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(LineDataTest, OwnTraceHeaderLayoutKeepsWordTwo) {
    SyntheticLineOptions o;
    o.traces = 3;
    o.samples = 16;
    for (bool own : {false, true}) {
        SCOPED_TRACE(own);
        o.comments = own ? std::vector<std::string>{"TRACEHEADERDEF_2=Gain"} : std::vector<std::string>{};
        Write("T", o);
        const auto line = Loaded("T");
        EXPECT_EQ(line->IsTraceHeaderDef(), own);
        auto headers = line->TraceHeaders(nullptr);
        ASSERT_TRUE(headers);
        Orlo::TraceHeaderV1Ref ref(&(*headers)[1][0]);
        const float gain = 7.5f, mark = 1234.0f;
        std::memcpy(ref.Word(2), &gain, 4);
        std::memcpy(ref.Word(24), &mark, 4);
        ASSERT_EQ(line->Save("T_p", nullptr), 0);
        const std::string saved = ReadFileBytes(scratch_ / "T_p.DT1");
        EXPECT_EQ(WordAt(saved, 16, 1, 2), own ? gain : 16.0f);
        EXPECT_EQ(WordAt(saved, 16, 1, 24), mark);
    }
}

// A load that fails keeps the header, trace buffer and samples the line had.
TEST_F(LineDataTest, FailedLoadKeepsTheLine) {
    SyntheticLineOptions o;
    o.traces = 10;
    o.samples = 32;
    Write("GOOD", o);
    Write("SHORT", o);
    fs::resize_file(scratch_ / "SHORT.DT1", 5 * (128 + 64));
    Orlo::Testing::WriteFileBytes(scratch_ / "BADHD.HD", "");

    const auto line = Loaded("GOOD");
    const auto header = line->LegacyGprParam();
    const auto data = line->data();
    for (const char* path : {"MISSING", "SHORT", "BADHD"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(line->Load(path), 0);
        EXPECT_EQ(line->LegacyGprParam(), header);
        EXPECT_EQ(line->data(), data);
        EXPECT_EQ(line->Filename(), "GOOD");
        EXPECT_EQ(line->TraceCount(), 10);
    }
    EXPECT_EQ(line->Load("MISSING"), -1);
    try {
        GprLineData::MakeGprLine(nullptr, "MISSING");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "HD or DT1 file error!");
    }
}

TEST_F(LineDataTest, FailedSavesReport) {
    Write("A");
    const auto line = Loaded("A");
    Sink sink;
    fs::create_directories("blocked.dt1/x");  // the trace file's name is taken by a folder
    EXPECT_NE(line->Save("blocked", &sink), 0);
    EXPECT_EQ(sink.description, "Error writing gpr data-file");
    EXPECT_FALSE(fs::exists("blocked.hd") || fs::exists("blocked.HD"));

    fs::create_directories("blockhd.hd/x");
    EXPECT_NE(line->Save("blockhd", &sink), 0);
    EXPECT_EQ(sink.description, "Error writing gpr meta-file");

    EXPECT_EQ(line->Save("", &sink), -1);
    EXPECT_EQ(line->Save("dir/", &sink), -1);
    EXPECT_FALSE(fs::exists(".dt1") || fs::exists(".DT1"));
    GprLineData headerless(nullptr, std::make_shared<SampleArray>(boost::extents[2][2]));
    EXPECT_EQ(headerless.Save("h", &sink), -1);
    EXPECT_FALSE(fs::exists("h.dt1") || fs::exists("h.DT1"));
}

// A save that fails at any step, under the line's own names, leaves the old pair byte for byte with no
// file beside it, and says which file failed.
TEST_F(LineDataTest, FailedSaveKeepsTheOldPair) {
    SyntheticLineOptions o;
    o.traces = 12;
    o.samples = 24;
    const auto files = Write("PAIR", o);
    const auto line = Loaded("PAIR");
    (*line->data())[3][4] = 11.0f;  // the new pair would differ from the old one
    const std::string hd = ReadFileBytes(files.hd), dt1 = ReadFileBytes(files.dt1);
    const auto count = [&] { return std::distance(fs::directory_iterator("."), fs::directory_iterator()); };
    const auto entries = count();
    const struct {
        Orlo::ELinePairStep step;
        const char* description;
    } cases[] = {
        {Orlo::ELinePairStep::WriteTraces, "Error writing gpr data-file"},
        {Orlo::ELinePairStep::WriteHeader, "Error writing gpr meta-file"},
        {Orlo::ELinePairStep::ReplaceTraces, "Error writing gpr data-file"},
        {Orlo::ELinePairStep::ReplaceHeader, "Error writing gpr meta-file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.step));
        Sink sink;
        EXPECT_NE(line->Save("PAIR", &sink, [&](Orlo::ELinePairStep s) { return s == c.step; }), 0);
        EXPECT_EQ(sink.description, c.description);
        EXPECT_EQ(ReadFileBytes(files.hd), hd);
        EXPECT_EQ(ReadFileBytes(files.dt1), dt1);
        EXPECT_EQ(count(), entries);
    }
    ASSERT_EQ(line->Save("PAIR", nullptr), 0);
    EXPECT_NE(ReadFileBytes(files.dt1), dt1);
    EXPECT_EQ(count(), entries);
}

// Saving is const: the line's trace headers stay where they were, whatever extent the save wrote.
TEST_F(LineDataTest, SaveLeavesTheLinesHeadersAlone) {
    SyntheticLineOptions o;
    o.traces = 20;
    o.samples = 16;
    Write("H", o);
    const auto line = Loaded("H");
    line->Set(CExtent(5, 19, 2, 15));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(line->Save("H_p", nullptr), 0);
        const auto headers = std::as_const(*line).TraceHeaders(nullptr);
        ASSERT_TRUE(headers);
        EXPECT_EQ(headers->index_bases()[0], 5);
        EXPECT_EQ(WordAt(std::string(&(*headers)[5][0], 128), 0, 0, 0), 6.0f);
        EXPECT_EQ(WordAt(std::string(&(*headers)[19][0], 128), 0, 0, 2), 16.0f);  // its own sample count
    }
    const std::string saved = ReadFileBytes(scratch_ / "H_p.DT1");
    ASSERT_EQ(saved.size(), 15u * (128 + 2 * 14));
    EXPECT_EQ(WordAt(saved, 14, 0, 0), 1.0f);
    EXPECT_EQ(WordAt(saved, 14, 0, 2), 14.0f);
}

// A trace file longer than its header says loads with the warning; a failed factory load is a CError.
TEST_F(LineDataTest, LongTraceFileWarnsAndFailedFactoryThrowsCError) {
    SyntheticLineOptions o;
    o.traces = 4;
    o.samples = 8;
    const auto files = Write("LONG", o);
    EXPECT_TRUE(Loaded("LONG")->LoadWarning().empty());
    Orlo::Testing::WriteFileBytes(files.dt1, ReadFileBytes(files.dt1) + "z");
    const auto line = Loaded("LONG");
    EXPECT_NE(line->LoadWarning().find("Only 4 traces will be loaded"), std::string::npos);
    EXPECT_EQ(line->TraceCount(), 4);
    EXPECT_THROW(GprLineData::MakeGprLine(nullptr, "NOWHERE"), Orlo::CError);
}

// The bytes of a pair in memory load as the files do.
TEST_F(LineDataTest, BytesInMemoryLoadAsTheFiles) {
    SyntheticLineOptions o;
    o.traces = 9;
    o.samples = 33;
    o.fiducials = {{2, "F3"}};
    const auto files = Write("MEM", o);
    const auto fromFiles = Loaded("MEM");
    GprLineData fromMemory(nullptr);
    ASSERT_EQ(fromMemory.LoadBytes("MEM", ReadFileBytes(files.hd), ReadFileBytes(files.dt1)), 0);
    EXPECT_EQ(*fromMemory.data(), *fromFiles->data());
    EXPECT_EQ(*fromMemory.LegacyGprParam()->GetGprParam(), *fromFiles->LegacyGprParam()->GetGprParam());
    EXPECT_EQ(fromMemory.Filename(), "MEM");
    EXPECT_EQ(fromMemory.NumFiducials(), 1);
    const auto a = std::as_const(fromMemory).TraceHeaders(nullptr);
    const auto b = std::as_const(*fromFiles).TraceHeaders(nullptr);
    ASSERT_TRUE(a && b);
    for (long t = 0; t < 9; ++t) EXPECT_EQ(std::memcmp(&(*a)[t][0], &(*b)[t][0], 128), 0) << t;
    EXPECT_EQ(fromMemory.LoadBytes("MEM", "", ReadFileBytes(files.dt1)), -2);
    EXPECT_EQ(fromMemory.LoadBytes("MEM", ReadFileBytes(files.hd), "short"), -1);
    EXPECT_EQ(fromMemory.Filename(), "MEM");
}

// A field pair (CR CR LF line ends, a numeric date, a key in lower case with trailing zeros) processed
// to "_p": the copy is still a field header, changed only where the processed line differs, and its
// recomputed final position has the decimals of start and step. Saved in place unchanged, the header
// keeps every byte.
TEST_F(LineDataTest, FieldHeaderStaysAFieldHeaderInTheProcessedCopy) {
    SyntheticLineOptions o;
    o.traces = 200;
    o.samples = 16;
    o.stepSize = 0.1;
    o.dateLine = "04/10/2017";
    o.odometerCal = 1200;
    const auto files = Write("FIELD", o);
    std::string field;
    for (const char c : ReadFileBytes(files.hd)) {
        if (c == '\n') field += '\r';
        field += c;
    }
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    field = replaced(field, "ODOMETER CAL (T/M) = 1200\r", "ODOMETER CAL (t/m) = 1200.000\r");
    ASSERT_NE(field.find("\r\r\n04/10/2017\r\r\n"), std::string::npos);
    Orlo::Testing::WriteFileBytes(files.hd, field);

    const auto line = Loaded("FIELD");
    line->Set(CExtent(0, 169, 0, 15));
    Sink sink;
    ASSERT_EQ(line->Save("FIELD_p", &sink), 0) << sink.description;
    std::string expected = replaced(field, "NUMBER OF TRACES   = 200\r", "NUMBER OF TRACES   = 170\r");
    expected = replaced(expected, "FINAL POSITION     = 19.9\r", "FINAL POSITION     = 16.9\r");
    EXPECT_EQ(ReadFileBytes(scratch_ / "FIELD_p.HD"), expected);

    ASSERT_EQ(Loaded("FIELD")->Save(&sink), 0) << sink.description;
    EXPECT_EQ(ReadFileBytes(files.hd), field);
}

// A line recorded in feet, saved through the line-data save, stays in feet: its trace headers hold
// positions and elevations in feet, so every length of its header keeps the unit it was read in, and a
// reader that knows only the file gets the same depth for a sample from the line and from its copy.
TEST_F(LineDataTest, FeetLineSavedInFeetKeepsItsDepths) {
    SyntheticLineOptions o;
    o.traces = 40;
    o.samples = 256;
    o.stepSize = 0.1;
    o.positionUnits = "ft";
    o.antennaSeparation = 3;
    Write("FEET", o);
    Sink sink;
    ASSERT_EQ(Loaded("FEET")->Save("FEET_p", &sink), 0) << sink.description;
    const std::string source = ReadFileBytes(scratch_ / "FEET.HD"),
                      hd = ReadFileBytes(scratch_ / "FEET_p.HD");
    for (const char* key : {"POSITION UNITS", "ANTENNA SEPARATION", "STEP SIZE USED", "FINAL POSITION"}) {
        const size_t at = source.find(key);
        ASSERT_NE(at, std::string::npos) << key << source;
        const std::string text = source.substr(at, source.find('\n', at) - at);
        EXPECT_NE(hd.find(text), std::string::npos) << text << hd;
    }
    EXPECT_NE(hd.find("POSITION UNITS     = ft"), std::string::npos) << hd;

    // The depth of one sample of trace 7, from the header keys and the raw trace bytes alone.
    const fs::path script = scratch_ / "depth.py";
    Orlo::Testing::WriteFileBytes(script, R"(import sys
import numpy as np
for stem in sys.argv[1:]:
    keys = {}
    for line in open(stem + ".HD", "rb").read().decode("latin-1").splitlines():
        if "=" in line:
            key, value = line.split("=", 1)
            keys[key.strip().upper()] = value.strip()
    unit = {"m": 1.0, "ft": 0.3048}[keys["POSITION UNITS"]]
    separation = float(keys["ANTENNA SEPARATION"]) * unit
    n = int(keys["NUMBER OF PTS/TRC"])
    dt = float(keys["TOTAL TIME WINDOW"]) / n
    zero = float(keys["TIMEZERO AT POINT"])
    traces = np.fromfile(stem + ".DT1", dtype="<i2").reshape(-1, 64 + n)[:, 64:]
    k = n - 10
    t = (k + 1 - zero) * dt
    depth = np.sqrt((0.1 * t / 2) ** 2 - (separation / 2) ** 2)
    print(k, traces[7, k], f"{depth:.9f}")
)");
    const std::string out = Orlo::Testing::RunCommand("/usr/bin/python3 '" + script.string() + "' '" +
                                                      (scratch_ / "FEET").string() + "' '" +
                                                      (scratch_ / "FEET_p").string() + "'");
    const size_t half = out.find('\n');
    ASSERT_NE(half, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, half + 1), out.substr(half + 1)) << out;
}
