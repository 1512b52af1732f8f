// The SEG-Y export: the cards made from the line's header file, the binary header and trace headers at
// their byte positions (little-endian, intervals and lags in picoseconds to the nearest), samples as A/D
// counts read back by segyio, and failed saves reported as failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>

#include "processing/exports/segy_export.h"
#include "processing/tests/fakes.h"
#include "utils/core/units/numeric.h"

namespace CorvelTest {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;

// Positions are byte numbers counted from 1, hence the -1. The value is gathered unsigned, so a
// set top bit is shifted in without signed overflow, and only the finished word is cast. A string
// that is too short makes at() throw, which fails the test instead of reading past the end.
std::int32_t I32(const std::string& bytes, std::size_t position) {
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < 4; ++b)
        v |= std::uint32_t(static_cast<unsigned char>(bytes.at(position - 1 + b))) << (8 * b);
    return static_cast<std::int32_t>(v);
}
// Same 1-based positions as I32. The bytes 18 FC give 0xFC18, which the final cast turns into
// -1000.
std::int16_t I16(const std::string& bytes, std::size_t position) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(bytes.at(position - 1)) |
                                     (static_cast<unsigned char>(bytes.at(position)) << 8));
}

// Each test writes a synthetic line into the scratch folder, exports it there and checks the bytes
// of the resulting .sgy file, so the output line passed to Run is never looked at.
class SegyTest : public LineFixture {
protected:
    /// 5 traces of 8 samples 0.1 ns apart.
    static Orlo::Testing::SyntheticLineOptions Small() {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 5;
        o.samples = 8;
        // 0.8 ns over 8 samples gives the interval of 100 ps. The expected header values in the
        // tests are worked out from the numbers here, so changing one means changing them too.
        o.timeWindow_ns = 0.8;
        o.timeZeroPt = 3;
        o.startPosition = 2;
        o.stepSize = 0.5;
        o.antennaSeparation = 0.25;
        o.topography = 1.5;
        return o;
    }
    // Parameters have to be set before Run. If they are refused, the -100 shows up in the caller's
    // assertion, apart from the RESULT_ values the tests expect of a run.
    static int Export(const Orlo::IGprLineData& line, const fs::path& folder) {
        CSEGY_Export e;
        FakeDescriptor d;
        d.Set("Export directory", folder.string(), "Documents");
        ProcessParameterErrorInfo info;
        if (e.SetRunParameters(line, Orlo::CExtent(line), d, false, &info) < 1) return -100;
        Orlo::GprLineData dst(nullptr);
        return e.Run(dst, nullptr, nullptr, 0);
    }
    /// The trace header of trace k (0-based) of a file of `samples` samples per trace.
    static std::string TraceHeader(const std::string& file, std::size_t k, std::size_t samples) {
        // The text and binary headers take 3200 + 400 bytes, and each trace takes 240 plus two
        // bytes per sample. With 8 samples a trace is 256 bytes, so the header of trace 3 starts
        // at offset 3600 + 768 = 4368.
        return file.substr(3600 + k * (240 + 2 * samples), 240);
    }
};

TEST_F(SegyTest, HeadersHoldTheirFieldsLittleEndian) {
    const auto line = MakeLine("LINE07", Small());
    ASSERT_EQ(Export(*line, scratch_.path()), RESULT_NO_OVERLAP);
    const std::string file = ReadFileBytes(scratch_ / "LINE07.sgy");
    ASSERT_EQ(file.size(), 3600u + 5 * (240 + 16));

    // Cards: the header file's lines after "Cnn ", carriage returns blanked; then numbers only.
    std::ifstream hd(scratch_ / "LINE07.HD", std::ios::binary);
    std::string first;
    std::getline(hd, first);
    ASSERT_FALSE(first.empty());
    std::string card = "C01 " + first;
    // The file was opened in binary mode, so a carriage return before the newline survives getline
    // and has to be blanked as in the exported card.
    std::replace(card.begin(), card.end(), '\r', ' ');
    // Pads a short card with blanks and cuts a long one, as a card is exactly 80 characters.
    card.resize(80, ' ');
    EXPECT_EQ(file.substr(0, 80), card);
    const std::size_t hdLines =
        std::size_t(std::count(std::istreambuf_iterator<char>(std::ifstream(scratch_ / "LINE07.HD").rdbuf()),
                               std::istreambuf_iterator<char>(), '\n'));
    // Keeps at least one blank numbered card between the header's lines and card 40, so the two
    // checks below look at different cards.
    ASSERT_LT(hdLines, 39u);
    EXPECT_EQ(file.substr(39 * 80, 80), "C40" + std::string(77, ' '));
    // With hdLines cards filled, the card at offset hdLines * 80 is the first one holding only its
    // number. The expected string is 80 long only for a two-digit number, so the header must have
    // at least 9 lines.
    EXPECT_EQ(file.substr(hdLines * 80, 80), "C" + std::to_string(hdLines + 1) + std::string(77, ' '));
    EXPECT_EQ(file.substr(0, 3200).find('\r'), std::string::npos);

    const struct {
        std::size_t position;
        int value;
    } binary[] = {{3213, 1}, {3217, 100}, {3219, 100}, {3221, 8}, {3223, 8}, {3225, 3},
                  {3229, 3}, {3251, 2},   {3253, 1},   {3255, 1}, {3501, 1}, {3503, 1}};
    for (const auto& f : binary) EXPECT_EQ(I16(file, f.position), f.value) << f.position;
    // Compares raw bytes, so the byte order is pinned without relying on I16. The explicit length
    // is needed because the literal contains a zero byte.
    EXPECT_EQ(file.substr(3224, 2), std::string("\x03\x00", 2));
    EXPECT_EQ(file.substr(3216, 2), std::string("\x64\x00", 2));

    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const std::string h = TraceHeader(file, k, 8);
        EXPECT_EQ(I32(h, 1), int(k + 1));
        EXPECT_EQ(I32(h, 5), int(k + 1));
        EXPECT_EQ(I32(h, 13), 1);
        EXPECT_EQ(I32(h, 37), 250);   // separation in mm
        EXPECT_EQ(I32(h, 41), 1500);  // topography in mm
        // Two 16-bit fields, each 0xFC18 = -1000. A negative SEG-Y scalar divides, so 1500 at byte
        // 41 reads back as 1.5.
        EXPECT_EQ(h.substr(68, 4), "\x18\xFC\x18\xFC");
        EXPECT_EQ(I16(h, 89), 1);
        EXPECT_EQ(I16(h, 105), 0);    // 3 x 0.1 ns
        EXPECT_EQ(I16(h, 107), 300);  // in ps
        EXPECT_EQ(I16(h, 115), 8);
        EXPECT_EQ(I16(h, 117), 100);
        EXPECT_EQ(I32(h, 181), 655);
        // Reflection: source and group half a step before and after the trace's position.
        const char* record = &(*line->TraceHeaders(nullptr))[line->TraceIdxBegin() + long(k)][0];
        // The position is a float at byte 4 of the raw trace record, copied out with memcpy
        // because the record is plain bytes.
        float position;
        std::memcpy(&position, record + 4, 4);
        // The cast drops the fraction: a position of 2.5 gives 2 here, while the two fields below
        // keep it as 2250 and 2750.
        EXPECT_EQ(I32(h, 21), int(position));
        EXPECT_EQ(I32(h, 73), int((position - 0.25f) * 1000));
        EXPECT_EQ(I32(h, 81), int((position + 0.25f) * 1000));
        // The +1 in the position turns an offset into a byte number: sample 2 of trace 1 is read
        // at 3600 + 256 + 240 + 4 + 1 = 4101.
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_EQ(I16(file, 3600 + k * 256 + 240 + 2 * i + 1),
                      Orlo::mv_to_ad((
                          *line->data())[line->TraceIdxBegin() + long(k)][line->SampleIdxBegin() + long(i)]));
    }
}

TEST_F(SegyTest, SegyioReadsEveryTrace) {
    auto o = Small();
    // The script below repeats 40 traces, 64 samples and an interval of 100, so these options and
    // the script must change together.
    o.traces = 40;
    o.samples = 64;
    o.timeWindow_ns = 6.4;
    const auto line = MakeLine("READ", o);
    ASSERT_EQ(Export(*line, scratch_.path()), RESULT_NO_OVERLAP);
    // The expected counts, [trace][sample], for the script to compare.
    std::string counts;
    // Traces outside and samples inside is the row order that reshape(40, 64) expects. The last
    // indices are inclusive.
    for (long long t = line->TraceIdxBegin(); t <= line->TraceIdxLast(); ++t)
        for (long long s = line->SampleIdxBegin(); s <= line->SampleIdxLast(); ++s) {
            const std::int16_t c = Orlo::mv_to_ad((*line->data())[t][s]);
            // Copies the count in the machine's own byte order, while the script reads '<i2', so
            // the test relies on a little-endian host.
            counts.append(reinterpret_cast<const char*>(&c), 2);
        }
    Orlo::Testing::WriteFileBytes(scratch_ / "counts.i16", counts);
    const fs::path script = scratch_ / "read.py";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before Python starts.
    std::ofstream(script) << R"(import sys
import numpy as np
import segyio
expected = np.fromfile(sys.argv[2], dtype='<i2').reshape(40, 64)
with segyio.open(sys.argv[1], ignore_geometry=True, endian='little') as f:
    assert f.tracecount == 40, f.tracecount
    assert int(f.format) == 3, f.format
    assert len(f.samples) == 64
    for k in range(40):
        assert (np.asarray(f.trace[k]) == expected[k]).all(), k
    assert f.header[39][segyio.TraceField.TRACE_SEQUENCE_LINE] == 40
    assert f.header[0][segyio.TraceField.TRACE_SAMPLE_INTERVAL] == 100
print('ok')
)";
    const fs::path answer = scratch_ / "answer.txt";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" +
                                (scratch_ / "READ.sgy").string() + "' '" +
                                (scratch_ / "counts.i16").string() + "' > '" + answer.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // This comes before the status check because a missing segyio also ends the script with an
    // error. Any other failure, a missing numpy included, still fails the test.
    if (ReadFileBytes(answer).find("No module named 'segyio'") != std::string::npos)
        GTEST_SKIP() << "segyio is not installed";
    EXPECT_EQ(status, 0) << ReadFileBytes(answer);
    // The script prints ok only after its last assertion. Since stderr goes to the same file, a
    // mere warning would fail this comparison too.
    EXPECT_EQ(ReadFileBytes(answer), "ok\n");
}

TEST_F(SegyTest, IntervalsAndLagsAreRoundedToThePicosecond) {
    // 66.6 ns over 333 points is 0.19999999999999998 ns: read as 200 ps by segyio, never 199.
    const struct {
        const char* stem;
        double window_ns;
        std::size_t samples;
        double timeZeroPt;
        // lagA is the whole nanoseconds of time zero and lagB the remaining picoseconds, taken
        // from the unrounded interval. For P195, 100 / 512 = 0.1953125 ns rounds to 195, and 25
        // points are 4.8828 ns, giving 4 and 883; 25 x 195 would give 875.
        int interval, lagA, lagB;
    } cases[] = {{"P200", 66.6, 333, 7, 200, 1, 400},
                 {"P100", 0.8, 8, 3, 100, 0, 300},
                 {"P195", 100, 512, 25, 195, 4, 883},
                 {"P120", 60, 500, 41, 120, 4, 920}};
    // The script and its expected output grow by one entry per case in the same order, so a single
    // Python run checks them all.
    std::string script = "import segyio\n";
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        auto o = Small();
        o.samples = c.samples;
        o.timeWindow_ns = c.window_ns;
        o.timeZeroPt = c.timeZeroPt;
        const auto line = MakeLine(c.stem, o);
        ASSERT_EQ(Export(*line, scratch_.path()), RESULT_NO_OVERLAP);
        const std::string file = ReadFileBytes(scratch_ / (std::string(c.stem) + ".sgy"));
        EXPECT_EQ(I16(file, 3217), c.interval);
        EXPECT_EQ(I16(file, 3219), c.interval);
        const std::string h = TraceHeader(file, 0, c.samples);
        EXPECT_EQ(I16(h, 105), c.lagA);
        EXPECT_EQ(I16(h, 107), c.lagB);
        EXPECT_EQ(I16(h, 117), c.interval);
        script +=
            "with segyio.open('" + (scratch_ / (std::string(c.stem) + ".sgy")).string() +
            "', ignore_geometry=True, endian='little') as f:\n"
            "    print(f.bin[segyio.BinField.Interval], f.header[0][segyio.TraceField.TRACE_SAMPLE_INTERVAL],"
            " f.header[0][segyio.TraceField.LagTimeA], f.header[0][segyio.TraceField.LagTimeB])\n";
        expected += std::to_string(c.interval) + ' ' + std::to_string(c.interval) + ' ' +
                    std::to_string(c.lagA) + ' ' + std::to_string(c.lagB) + '\n';
    }
    Orlo::Testing::WriteFileBytes(scratch_ / "intervals.py", script);
    const std::string read =
        Orlo::Testing::RunCommand("/usr/bin/python3 '" + (scratch_ / "intervals.py").string() + "' 2>&1");
    if (read.find("No module named 'segyio'") != std::string::npos) GTEST_SKIP() << "segyio is not installed";
    EXPECT_EQ(read, expected);
}

TEST_F(SegyTest, SurveyModesAndUnitsChooseTheirFields) {
    // The mode is matched without regard to case, and an empty or different mode takes the same
    // fields as Reflection. Only ft gives system 2 among these units; cm and in give 1 like m.
    const struct {
        const char* mode;
        const char* unit;
        int system;
        bool cmp;
    } cases[] = {{"cmp", "m", 1, true},
                 {"CMP", "ft", 2, true},
                 {"Reflection", "cm", 1, false},
                 {"", "in", 1, false},
                 {"Transillumination", "m", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto o = Small();
        o.surveyMode = c.mode;
        o.positionUnits = c.unit;
        // Every case reuses the name M, so each export has to replace the M.sgy of the case
        // before.
        const auto line = MakeLine("M", o);
        ASSERT_EQ(Export(*line, scratch_.path()), RESULT_NO_OVERLAP);
        const std::string file = ReadFileBytes(scratch_ / "M.sgy");
        EXPECT_EQ(I16(file, 3255), c.system);
        const std::string h = TraceHeader(file, 3, 8);
        if (c.cmp) {
            EXPECT_EQ(I32(h, 21), 1);
            // In a CMP line the trace's position is the antenna separation, with source and group
            // half of it either side of zero. The ft case expects the same 3500, so the number is
            // scaled by 1000 and not converted between units.
            EXPECT_EQ(I32(h, 37), 3500);  // (2 + 3 x 0.5) m in mm
            EXPECT_EQ(I32(h, 81), 1750);
            EXPECT_EQ(I32(h, 73), -1750);
        } else {
            EXPECT_EQ(I32(h, 25), 1);
            EXPECT_EQ(I32(h, 37), 250);
        }
    }
}

TEST_F(SegyTest, ZeroDataTracesAndGpsCoordinates) {
    auto o = Small();
    o.gps = true;
    o.gpsX0 = 45.5;
    o.gpsY0 = -75.25;
    o.keyedLines = {"X Y Z POSITIONS ADDED - Lat/Long"};
    const auto line = MakeLine("G", o);
    // Trace 2 is marked as holding no data.
    const float one = 1.0f;
    auto headers = line->TraceHeaders(nullptr);
    // The mark is set in memory after loading, so the export must take it from the line's trace
    // headers and not from the files on disk.
    std::memcpy(&(*headers)[line->TraceIdxBegin() + 2][84], &one, 4);
    ASSERT_EQ(Export(*line, scratch_.path()), RESULT_NO_OVERLAP);
    const std::string file = ReadFileBytes(scratch_ / "G.sgy");
    const std::string h = TraceHeader(file, 0, 8);
    // Without this, a line that did not load as a GPS line would only show up as puzzling
    // coordinate mismatches below.
    ASSERT_GT(line->LegacyGprParam()->GetGprParam()->GpsType, Orlo::GPS_NONE);
    EXPECT_EQ(I16(h, 71), -100);
    EXPECT_EQ(I16(h, 89), 4);
    // Degrees, minutes and seconds packed as decimal digits, with seconds in hundredths to suit
    // the scalar -100: 45.5 is 45 degrees 30 minutes, so 45300000.
    EXPECT_EQ(I32(h, 73), 45300000);
    EXPECT_EQ(I32(h, 77), -75150000);
    EXPECT_EQ(I32(h, 81), 45300000);
    EXPECT_EQ(I32(h, 85), -75150000);
    EXPECT_EQ(file.substr(3600 + 2 * 256 + 240, 16), std::string(16, '\0'));
    // Trace 1 has samples, so the zeros of trace 2 come from its mark and not from an empty line.
    EXPECT_NE(file.substr(3600 + 1 * 256 + 240, 16), std::string(16, '\0'));

    // The sign covers the whole packed number, even when the degrees are 0 as in -0.25. 10.0125 is
    // 10 degrees 0 minutes 45 seconds, so 10004500.
    const struct {
        double degrees;
        std::int32_t packed;
    } dms[] = {{45.5, 45300000}, {-45.5, -45300000}, {0, 0}, {-0.25, -150000}, {10.0125, 10004500}};
    for (const auto& c : dms) EXPECT_EQ(CSEGY_Export::LL2DMS(c.degrees), c.packed) << c.degrees;
}

TEST_F(SegyTest, ALineWithoutTracesIsTheTwoFileHeaders) {
    auto o = Small();
    const auto line = MakeLine("EMPTY", o);
    // No traces left in the extent.
    auto none = std::make_shared<Orlo::GprLineData>(nullptr, *line, false);
    none->Filename(line->Filename());
    // Last indices are inclusive, so 0 to -1 is an extent of no traces.
    ASSERT_TRUE(none->Extent(Orlo::CExtent(0, -1, line->SampleIdxBegin(), line->SampleIdxLast())) ||
                none->TraceCount() == 0);
    if (none->TraceCount() != 0) GTEST_SKIP() << "a line cannot be emptied here";
    ASSERT_EQ(Export(*none, scratch_.path()), RESULT_NO_OVERLAP);
    EXPECT_EQ(fs::file_size(scratch_ / "EMPTY.sgy"), 3600u);
}

TEST_F(SegyTest, FailedSavesGiveZero) {
    const auto line = MakeLine("L", Small());
    const fs::path out = scratch_ / "out";
    fs::create_directories(out);
    // On Linux /dev/full opens normally but refuses writes as if the disk were full, so the export
    // has to notice the failed write itself.
    fs::create_symlink("/dev/full", out / "L.sgy");
    EXPECT_EQ(Export(*line, out), RESULT_FAILED);
    // The failed export must leave the path in place, neither deleting the link nor putting a
    // regular file there.
    EXPECT_TRUE(fs::is_symlink(out / "L.sgy"));
}

}  // namespace
}  // namespace CorvelTest
