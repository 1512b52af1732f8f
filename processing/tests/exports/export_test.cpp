// Line exports: the export folder and file name every export shares, refusals that write nothing
// anywhere, failed saves that keep the earlier file, the trace-header CSV against golden files (made by
// tests/data/trace_headers_reference.py from the same synthetic lines), read back by Python's csv module
// and written alike under a decimal-comma locale; the sample CSV and the fixed-width ASCII matrix, and
// the two CSV tables of one line kept apart.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "processing/exports/ascii2_export.h"
#include "processing/exports/csv_export.h"
#include "processing/exports/trace_hdr_export.h"
#include "processing/tests/fakes.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "testing/small_disk.h"
#include "testing/test_paths.h"
#include "utils/core/units/numeric.h"
#include "utils/files/saves/save_seams.h"
#include "utils/files/text/csv_file.h"
#include "utils/gpr/gprparam.h"

namespace CorvelTest {
namespace {

namespace fs = std::filesystem;
using Orlo::Testing::ReadFileBytes;

// The order of a directory_iterator is unspecified, so the names are sorted before tests compare
// them with a fixed list. Comparing the whole listing also catches temporary files that a save
// leaves behind. A folder that does not exist makes the iterator throw.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// HOME and XDG_CONFIG_HOME point into a scratch folder for the test's lifetime, so that the documents
/// folder is one the test can look into.
class HomeFolder {
public:
    // The old values are kept before anything is changed. XDG_CONFIG_HOME is removed and not
    // redirected, so that a lookup falls back to the configuration folder below the new HOME. The
    // environment belongs to the whole process, so two of these objects must be nested, not
    // interleaved.
    explicit HomeFolder(const fs::path& home) {
        Keep("HOME", home_);
        Keep("XDG_CONFIG_HOME", config_);
        fs::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~HomeFolder() {
        Restore("HOME", home_);
        Restore("XDG_CONFIG_HOME", config_);
    }

private:
    // The value is copied into a string because the pointer from getenv may no longer hold after a
    // later setenv. An empty slot records that the variable was not set, which Restore needs to
    // tell apart from a variable set to an empty text.
    static void Keep(const char* name, std::optional<std::string>& slot) {
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot) {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> home_, config_;
};

class ExportTest : public LineFixture {
protected:
    // The golden files and the answers expected from Python depend on these options, so a change
    // here means making the goldens again. Fiducials and skipped traces count from 0: the comments
    // come out as '', 'Start', '', 'Pole 7, north side', 'SKIP', ''. The comma in the second
    // fiducial forces the comment to be quoted.
    static Orlo::Testing::SyntheticLineOptions Plain() {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 6;
        o.samples = 8;
        o.startPosition = 2.5;
        o.stepSize = 0.05;
        o.gps = true;
        o.topography = 101.25;
        o.fiducials = {{1, "Start"}, {3, "Pole 7, north side"}};
        o.skippedTraces = {4};
        return o;
    }
    static Orlo::Testing::SyntheticLineOptions Pcd() {
        auto o = Plain();
        // Trace 1's odometer word holds the bytes 10, 20, 30, 40.
        o.odometerTicksPerTrace = 0x281E140Au;
        // The definitions number the header's words from 1, so definition 5 renames the field at
        // index 4 of a split row. Words and columns stop matching after word 8, because a GPS
        // double takes two words but one column. Numbers 1 and 27 try both ends of the range.
        o.comments = {"TRACEHEADERDEF_15=Rx X (m)", "TRACEHEADERDEF_5=PCD field", "TRACEHEADERDEF_27=Beyond",
                      "TRACEHEADERDEF_1=Too low"};
        return o;
    }
    // This survey mode gives the table one column more than the others, 23 instead of 22.
    static Orlo::Testing::SyntheticLineOptions Transillumination() {
        auto o = Plain();
        o.surveyMode = "E_TRANSILLUMINATION";
        return o;
    }

    /// Configures an export of `line` into `folder` ("Documents" for the keyword); its result.
    static int Configure(CTraceHdr_Export& e, const Orlo::IGprLineData& line, const std::string& folder,
                         ProcessParameterErrorInfo& info) {
        FakeDescriptor d;
        d.Set("Export directory", folder, "Documents");
        return e.SetRunParameters(line, Orlo::CExtent(line), d, false, &info);
    }
    /// Exports `line` into `folder`; the run's result.
    static int Export(const Orlo::IGprLineData& line, const fs::path& folder,
                      std::string* explain = nullptr) {
        CTraceHdr_Export e;
        ProcessParameterErrorInfo info;
        // -100 marks a refused configuration. It differs from RESULT_NO_OVERLAP (-1, the file was
        // written) and RESULT_FAILED (0), so a test cannot take a bad folder for a failed save.
        if (Configure(e, line, folder.string(), info) < 1) return -100;
        Orlo::GprLineData dst(nullptr);
        const int result = e.Run(dst, nullptr, nullptr, 0);
        if (explain) *explain = e.GetNoDataExplain();
        return result;
    }
    // Read as raw bytes, so a comparison with a golden file covers line ends and trailing commas
    // as well as values.
    static std::string Golden(const std::string& name) {
        return ReadFileBytes(Orlo::Testing::TestData() / name);
    }
};

TEST_F(ExportTest, TraceHeaderFilesEqualTheGoldens) {
    const struct {
        const char* stem;
        Orlo::Testing::SyntheticLineOptions options;
    } cases[] = {{"PLAIN", Plain()}, {"PCD", Pcd()}, {"TRANS", Transillumination()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const auto line = MakeLine(c.stem, c.options);
        const fs::path out = scratch_ / ("out-" + std::string(c.stem));
        fs::create_directories(out);
        ASSERT_EQ(Export(*line, out), RESULT_NO_OVERLAP);  // -1: written
        EXPECT_EQ(ReadFileBytes(out / (std::string(c.stem) + ".csv")),
                  Golden("trace_headers_" + std::string(c.stem) + ".csv"));
    }
}

TEST_F(ExportTest, HeaderRowColumnsAndRowFields) {
    const auto line = MakeLine("COLS", Plain());
    CTraceHdr_Export e;
    const std::string header = e.WriteHeader(line->LegacyGprParam().get(), false);
    // A comma follows each of the 22 columns, the last one included. A CSV reader therefore sees
    // 23 fields, the final one empty, which is why the Python scripts below drop or skip the last
    // field.
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 22);
    EXPECT_EQ(header.substr(0, 15), CTraceHdr_Export::SIGNATURE);
    // The comment text is a column of its own, named like the others.
    const std::string last =
        "\"Timezero adjustment\",\"Zero Trace Flag\",\"Time of Day\",\"Comment flag\","
        "\"Comments\",\n";
    EXPECT_EQ(header.substr(header.size() - last.size()), last);
    // -1 says that no column holds a PCD field, as is the case when the line's comments do not
    // define one.
    EXPECT_EQ(e.PcdIndex(), -1);

    // A trace header is 128 bytes: 25 words of four bytes, then 28 bytes of comment from offset
    // 100. The test sets words by offset with memcpy and leaves the rest zero, so each expected
    // text depends on the few values written here.
    char h[128] = {};
    const float number = 7.9f, position = -1.23456f, ticksAsFloat = 0;
    std::memcpy(h, &number, 4);
    std::memcpy(h + 4, &position, 4);
    std::memcpy(h + 8, &ticksAsFloat, 4);
    const std::uint32_t flag = 0xBEEF, one = 1;
    std::memcpy(h + 88, &flag, 4);
    std::string row = CTraceHdr_Export::TraceRow(h, false);
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 22);
    // The trace number is cut to a whole number, 7.9 to 7, while the position is rounded to three
    // decimals, -1.23456 to -1.235.
    EXPECT_EQ(row.substr(0, 14), "7,-1.235,0,0.0");
    // Without a comment, the comment column is empty.
    EXPECT_EQ(row.substr(row.size() - 17), ",\"0xbeef\",0,0,\"\",");
    // A comment that fills the header to its end has no zero byte after it.
    std::memcpy(h + 96, &one, 4);
    std::memset(h + 100, 'x', 28);
    row = CTraceHdr_Export::TraceRow(h, false);
    // The 34 characters are the four of ,1," then the 28 of the comment and the closing quote with
    // its comma. Reading the comment up to a zero byte would run past the end of the header.
    EXPECT_EQ(row.substr(row.size() - 34), ",1,\"" + std::string(28, 'x') + "\",");
    // Quotes inside a comment are doubled, so that it stays one field.
    std::memset(h + 100, 0, 28);
    std::strcpy(h + 100, "say \"hi\", go");
    row = CTraceHdr_Export::TraceRow(h, false);
    const std::string quoted = ",1,\"say \"\"hi\"\", go\",";
    EXPECT_EQ(row.substr(row.size() - quoted.size()), quoted);
    // Beyond the 32-bit range, and NaN, no undefined conversion.
    const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(h, &huge, 4);
    std::memcpy(h + 8, &nan, 4);
    // Both values come out as -2147483648, the smallest 32-bit integer, and the position between
    // them is unaffected. The 31 characters are 12 + 7 + 12 with the commas.
    EXPECT_EQ(CTraceHdr_Export::TraceRow(h, false).substr(0, 31), "-2147483648,-1.235,-2147483648,");
}

TEST_F(ExportTest, PcdFieldStrength) {
    // The expected numbers show which byte counts. 1545.600 is 10 * 154.56 from the first byte,
    // 927.360 is 30 * 30.912 from the second, 618.240 is 100 * 6.1824 from the third and 49.459 is
    // 40 * 1.23648 from the fourth. Each factor is a fifth of the one before, and the later bytes
    // are passed over where they hold 250 or 255.
    const struct {
        unsigned char b[4];
        const char* text;
    } cases[] = {{{10, 20, 30, 40}, "49.459"},        {{10, 250, 250, 250}, "1545.600"},
                 {{0, 0, 100, 255}, "618.240"},       {{0, 30, 255, 250}, "927.360"},
                 {{255, 255, 255, 255}, "39412.800"}, {{0, 0, 0, 0}, "0.000"}};
    for (const auto& c : cases) {
        // Values such as 250 and 255 are negative in a signed char, so these cases also prove that
        // the bytes are taken as unsigned.
        const double s = CTraceHdr_Export::CalcFieldStrength(reinterpret_cast<const char*>(c.b));
        EXPECT_EQ(Orlo::CSV::CsvItem(s, 3), c.text) << int(c.b[0]) << ' ' << int(c.b[3]);
    }
    // The row's field at the PCD position changes; commas inside the comment are kept.
    const auto line = MakeLine("P", Pcd());
    CTraceHdr_Export e;
    // WriteHeader has to run before ReplacePCDField: it is the step that finds the PCD column
    // among the line's definitions and sets PcdIndex, which the replacement then relies on.
    const std::string header = e.WriteHeader(line->LegacyGprParam().get(), false);
    EXPECT_EQ(e.PcdIndex(), 4);
    EXPECT_NE(header.find("\"# of stacks\",\"GPS X Position\""), std::string::npos);
    EXPECT_NE(header.find("\"Elevation data\",\"PCD field\",\"# bytes/point\""), std::string::npos);
    EXPECT_NE(header.find("\"Rx X (m)\",\"Receiver Y Position\""), std::string::npos);
    const unsigned char word[4] = {10, 20, 30, 40};
    std::string row = "1,2,3,4,5,6,\"a, b\",";
    e.ReplacePCDField(reinterpret_cast<const char*>(word), row);
    EXPECT_EQ(row, "1,2,3,4,49.459,6,\"a, b\",");
    // Three fields leave nothing at index 4, so the row must come back unchanged, without an
    // appended value.
    std::string shortRow = "1,2,3,";
    e.ReplacePCDField(reinterpret_cast<const char*>(word), shortRow);
    EXPECT_EQ(shortRow, "1,2,3,");
}

TEST_F(ExportTest, ReadBackByPythonUnderADecimalCommaLocale) {
    const auto line = MakeLine("PCD", Pcd());
    const fs::path out = scratch_ / "de";
    fs::create_directories(out);
    int result = 0;
    {
        // The locale is in force just for this block, so that the export runs under it while the
        // comparison and the script's creation do not. The result is carried out of the block
        // because GTEST_SKIP and the later assertions need different scopes.
        Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
        if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        result = Export(*line, out);
    }
    ASSERT_EQ(result, RESULT_NO_OVERLAP);
    // The same golden file serves as under the default locale: a decimal comma would both change
    // the numbers and split them into two fields.
    EXPECT_EQ(ReadFileBytes(out / "PCD.csv"), Golden("trace_headers_PCD.csv"));

    const fs::path script = scratch_ / "read.py";
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before Python starts. The script expects seven line ends, one header row and six
    // traces. It drops the empty last field, then prints the PCD value of trace 1 and the comment
    // of trace 3.
    std::ofstream(script) << R"(import csv, locale, sys
locale.setlocale(locale.LC_ALL, '')
assert locale.localeconv()['decimal_point'] == ','
raw = open(sys.argv[1], 'rb').read()
assert raw.count(b',\r\n') == raw.count(b'\n') == 7, raw
rows = list(csv.reader(open(sys.argv[1], newline='')))
assert all(r[-1] == '' for r in rows)
header, body = rows[0][:-1], [r[:-1] for r in rows[1:]]
assert header[4] == 'PCD field' and len(header) == 22 and header[21] == 'Comments', header
for r in body:
    assert len(r) == 22, r
    for k in (1, 3, 4, 6, 8, 9, 10):
        float(r[k])
    assert r[18].startswith('0x')
print('%.3f' % float(body[1][4]), body[3][21])
)";
    // LC_ALL is set for the child process alone. Error output is merged into the answer, so a
    // failed assertion in the script appears in the test's message instead of the expected text.
    EXPECT_EQ(Orlo::Testing::RunCommand("LC_ALL=de_DE.UTF-8 /usr/bin/python3 '" + script.string() + "' '" +
                                        (out / "PCD.csv").string() + "' 2>&1"),
              "49.459 Pole 7, north side\n");
}

TEST_F(ExportTest, PythonReadsAsManyFieldsInEveryRowAsTheHeaderNames) {
    // Names the line's header gives to words without a column of their own (the second half of a GPS
    // double, word 22), or an empty name, must not shift or drop a column name.
    auto odd = Plain();
    // Definition 10 names the second half of the GPS X double, 23 a word without a column, and 8
    // gives an empty name. The field count has to stay 22 with all three present.
    odd.comments = {"TRACEHEADERDEF_10=GPS X high word", "TRACEHEADERDEF_23=Spare", "TRACEHEADERDEF_8="};
    // Quotes and commas in the first and the last trace's comment: a quoting error at either end
    // would change the number of fields Python finds in that row.
    odd.fiducials = {{0, "say \"hi\", go"}, {5, "a,b,c"}};
    auto oddTrans = odd;
    oddTrans.surveyMode = "E_TRANSILLUMINATION";
    const struct {
        const char* stem;
        Orlo::Testing::SyntheticLineOptions options;
        const char* answer;  // the field count and the comments, as Python reads them
    } cases[] = {{"PLAIN", Plain(), "22 ['', 'Start', '', 'Pole 7, north side', 'SKIP', '']\n"},
                 {"PCD", Pcd(), "22 ['', 'Start', '', 'Pole 7, north side', 'SKIP', '']\n"},
                 {"TRANS", Transillumination(), "23 ['', 'Start', '', 'Pole 7, north side', 'SKIP', '']\n"},
                 {"ODD", odd, "22 ['say \"hi\", go', '', '', '', 'SKIP', 'a,b,c']\n"},
                 {"ODDTRANS", oddTrans, "23 ['say \"hi\", go', '', '', '', 'SKIP', 'a,b,c']\n"}};
    const fs::path script = scratch_ / "fields.py";
    // Latin-1 maps each possible byte to a character, so decoding cannot fail and hide a wrong
    // field count. The script demands one field count for the header and all rows, then prints it
    // less the empty last field.
    Orlo::Testing::WriteFileBytes(script, R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='latin-1')))
counts = set(len(r) for r in rows)
assert len(counts) == 1, [len(r) for r in rows]
assert rows[0][-2] == 'Comments' and rows[0][-1] == '', rows[0]
print(len(rows[0]) - 1, [r[-2] for r in rows[1:]])
)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        const auto line = MakeLine(c.stem, c.options);
        const fs::path out = scratch_ / ("out-" + std::string(c.stem));
        fs::create_directories(out);
        ASSERT_EQ(Export(*line, out), RESULT_NO_OVERLAP);
        EXPECT_EQ(Orlo::Testing::RunCommand("/usr/bin/python3 '" + script.string() + "' '" +
                                            (out / (std::string(c.stem) + ".csv")).string() + "' 2>&1"),
                  c.answer);
    }
}

TEST_F(ExportTest, FileIsNamedAfterTheLine) {
    const auto line = MakeLine("LINE07", Plain());
    CTraceHdr_Export e;
    ProcessParameterErrorInfo info;
    ASSERT_EQ(Configure(e, *line, scratch_.path().string(), info), 1);
    EXPECT_EQ(e.Filename(), fs::path("LINE07.csv"));
    EXPECT_EQ(e.Directory(), scratch_.path());

    // The folder part of the line's name is dropped, and a name without an extension still gets
    // .csv. The folder "sub" need not exist, since the export goes to the directory parameter.
    line->Filename((scratch_ / "sub" / "NOEXT").string());
    ASSERT_EQ(Configure(e, *line, scratch_.path().string(), info), 1);
    EXPECT_EQ(e.Filename(), fs::path("NOEXT.csv"));

    // Without a file name there is nothing to derive the export's name from, so the line itself is
    // refused, not the folder.
    line->Filename("");
    EXPECT_EQ(Configure(e, *line, scratch_.path().string(), info), CTraceHdr_Export::BAD_SOURCE_DATA);
    EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
    Orlo::GprLineData dst(nullptr);
    // The same object had been configured successfully twice before. A refused configuration must
    // cancel the earlier one, or Run would write under the previous line's name.
    EXPECT_EQ(e.Run(dst, nullptr, nullptr, 0), RESULT_FAILED);
}

TEST_F(ExportTest, AMissingFolderIsAParameterErrorAndNothingIsWritten) {
    // The documents folder is redirected so that the test can prove a negative: a refused folder
    // must not make the export fall back to Documents.
    HomeFolder home(scratch_ / "home");
    const fs::path documents = scratch_ / "home" / "Documents";
    const auto line = MakeLine("L", Plain());
    const fs::path notAFolder = scratch_ / "file.txt";
    Orlo::Testing::WriteFileBytes(notAFolder, "x");
    const struct {
        const char* name;
        std::string folder;  // empty: no value at all
        bool given;
    } refused[] = {{"missing folder", (scratch_ / "missing").string(), true},
                   {"empty value", "", true},
                   {"a file", notAFolder.string(), true},
                   {"no value", "", false}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        CTraceHdr_Export e;
        FakeDescriptor d;
        if (c.given) d.Set("Export directory", c.folder, "Documents");
        ProcessParameterErrorInfo info;
        // Here -1 comes from SetRunParameters and means a parameter error. The same number from
        // Run means that the file was written, so the two results must not be mixed up.
        EXPECT_EQ(e.SetRunParameters(*line, Orlo::CExtent(*line), d, false, &info), -1);
        EXPECT_EQ(info.Parameter(), "Export directory");
        EXPECT_EQ(info.Severity(), Orlo::SEVERITY_ERROR);
        EXPECT_NE(info.Description().find("Export Trace Headers: "), std::string::npos);
        Orlo::GprLineData dst(nullptr);
        EXPECT_EQ(e.Run(dst, nullptr, nullptr, 0), RESULT_FAILED);
        EXPECT_TRUE(FilesIn(documents).empty());
    }
    // The line's own two files, the text file and the home folder are all that the test created
    // itself. The full listing also proves that "missing" was not created on the way.
    EXPECT_EQ(FilesIn(scratch_.path()), (std::vector<std::string>{"L.DT1", "L.HD", "file.txt", "home"}));

    // The keyword is the documents folder, asked for.
    EXPECT_EQ(Export(*line, "documents"), RESULT_NO_OVERLAP);
    EXPECT_EQ(FilesIn(documents), std::vector<std::string>{"L.csv"});
    // Without a documents folder the keyword is refused as well.
    fs::remove_all(documents);
    CTraceHdr_Export e;
    ProcessParameterErrorInfo info;
    EXPECT_EQ(Configure(e, *line, "Documents", info), -1);
    // The keyword must not bring the folder into being when it is absent.
    EXPECT_FALSE(fs::exists(documents));
}

TEST_F(ExportTest, FailedSavesReportZeroAndKeepTheEarlierFile) {
    const auto line = MakeLine("L", Plain());
    const fs::path out = scratch_ / "out";
    fs::create_directories(out);

    // A target linked to a device that is always full.
    fs::create_symlink("/dev/full", out / "L.csv");
    std::string explain;
    EXPECT_EQ(Export(*line, out, &explain), RESULT_FAILED);
    EXPECT_FALSE(explain.empty());
    // The link has to survive as a link: a save that renamed a new file over it, or removed it
    // after the error, would have replaced something that the user set up.
    EXPECT_TRUE(fs::is_symlink(out / "L.csv"));
    EXPECT_EQ(fs::read_symlink(out / "L.csv"), fs::path("/dev/full"));
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"L.csv"});
    // The link must go before the next step, or writing "earlier" would go through it to the full
    // device.
    fs::remove(out / "L.csv");

    // A save that fails at its last step leaves the earlier export whole.
    Orlo::Testing::WriteFileBytes(out / "L.csv", "earlier");
    {
        // The faults end with this block, so the later exports in the test save normally.
        Orlo::CScopedSaveFaults faults(1, EIO);
        EXPECT_EQ(Export(*line, out), RESULT_FAILED);
    }
    EXPECT_EQ(ReadFileBytes(out / "L.csv"), "earlier");
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"L.csv"});

    // A read-only earlier file is not replaced, even for a privileged user.
    ASSERT_EQ(chmod((out / "L.csv").c_str(), 0444), 0);
    EXPECT_EQ(Export(*line, out), RESULT_FAILED);
    EXPECT_EQ(ReadFileBytes(out / "L.csv"), "earlier");
    ASSERT_EQ(chmod((out / "L.csv").c_str(), 0644), 0);

    // The export replaces the earlier file once it is complete.
    EXPECT_EQ(Export(*line, out), RESULT_NO_OVERLAP);
    EXPECT_EQ(ReadFileBytes(out / "L.csv"), Golden("trace_headers_PLAIN.csv"));
}

TEST_F(ExportTest, AFullDiskPartWayKeepsTheEarlierFile) {
    // The disk holds 64 KiB and the table needs about three times that, so the write fails after
    // part of the rows is out. That differs from /dev/full, where no data is accepted at all.
    // Where mounting is not permitted the test is skipped.
    Orlo::Testing::SmallDisk disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no small disk can be mounted here";
    Orlo::Testing::SyntheticLineOptions o = Plain();
    o.traces = 2000;  // about 200 kB of rows
    o.samples = 4;
    const auto line = MakeLine("BIG", o);
    Orlo::Testing::WriteFileBytes(disk / "BIG.csv", "earlier");
    std::string explain;
    EXPECT_EQ(Export(*line, disk.path(), &explain), RESULT_FAILED);
    EXPECT_NE(explain.find("BIG.csv"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(disk / "BIG.csv"), "earlier");
    // The unfinished file must be gone too, or it would go on filling the small disk.
    EXPECT_EQ(FilesIn(disk.path()), std::vector<std::string>{"BIG.csv"});
}

TEST_F(ExportTest, ASecondRegistrationKeepsTheFirstCreator) {
    // Deriving from ICorvelProcess gives the probe access to get_factory. Its creator returns an
    // empty pointer, so if it displaced the first one, the cast below would give null and the test
    // would fail.
    struct Probe : ICorvelProcess {
        static bool RegisterAgain() {
            return get_factory().Register(CTraceHdr_Export::Name(),
                                          [] { return std::shared_ptr<ICorvelProcess>(); });
        }
    };
    EXPECT_TRUE(CTraceHdr_Export::_dummy);
    EXPECT_FALSE(Probe::RegisterAgain());
    EXPECT_TRUE(std::dynamic_pointer_cast<CTraceHdr_Export>(
        ICorvelProcess::CreateCorvelProcess("Export Trace Headers")));
    FakeRecipe recipe;
    CTraceHdr_Export().GetProcessDescription(recipe);
    ASSERT_EQ(recipe.nodes.size(), 1u);
    EXPECT_EQ(recipe.nodes[0].def.hide, "true");
    EXPECT_EQ(recipe.nodes[0].def.shortname, "TH_CSV");
    ASSERT_EQ(recipe.nodes[0].params.size(), 1u);
    EXPECT_EQ(recipe.nodes[0].params[0].type, "directory");
}

// --- sample CSV and ASCII matrix ----------------------------------------------------------------------

/// Runs an export of `line` into `folder`; the run's result.
template <class Export>
int RunExport(const Orlo::IGprLineData& line, const fs::path& folder) {
    // Works like ExportTest::Export, but for whichever export class is given, and with the same
    // -100 for a refused configuration. The class is default-constructed for each call, so no
    // state passes from one run to the next.
    Export e;
    FakeDescriptor d;
    d.Set("Export directory", folder.string(), "Documents");
    ProcessParameterErrorInfo info;
    if (e.SetRunParameters(line, Orlo::CExtent(line), d, false, &info) < 1) return -100;
    Orlo::GprLineData dst(nullptr);
    return e.Run(dst, nullptr, nullptr, 0);
}

class SampleExportTest : public ExportTest {
protected:
    /// 3 traces of 4 samples, 0.8 ns apart with time zero at the third: times -1.6, -0.8, 0, 0.8 ns.
    static Orlo::Testing::SyntheticLineOptions Small() {
        Orlo::Testing::SyntheticLineOptions o;
        o.traces = 3;
        o.samples = 4;
        o.timeWindow_ns = 3.2;
        o.timeZeroPt = 3;
        // 0.1 has no exact binary form, so the position row shows how many digits are written: a
        // start of 0.5 would look the same at any precision.
        o.startPosition = 0.1;
        o.stepSize = 1;
        return o;
    }
    /// Reads a file through Python's csv module and prints its rows as repr of lists, one per line.
    std::string PythonRows(const fs::path& file) {
        const fs::path script = scratch_ / "rows.py";
        // The script first checks that carriage returns and line feeds occur only as pairs.
        // newline='' keeps Python from translating them before the csv module sees them.
        std::ofstream(script)
            << "import csv, sys\n"
               "raw = open(sys.argv[1], 'rb').read()\n"
               "assert raw.count(b'\\r\\n') == raw.count(b'\\n') == raw.count(b'\\r'), raw\n"
               "for r in csv.reader(open(sys.argv[1], newline='')): print(r)\n";
        const fs::path answer = scratch_ / "rows.txt";
        const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' > '" +
                                    answer.string() + "' 2>&1";
        // A failed assertion gives a non-zero exit status, and its traceback is in the answer
        // file, which the message then shows.
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileBytes(answer);
        return ReadFileBytes(answer);
    }
    /// The A/D count of a sample of the line, as the exports write it.
    static short Count(const Orlo::IGprLineData& line, long long trace, long long sample) {
        // Trace and sample count from 0 within the line; the begin indices are added because the
        // data may be indexed from another origin.
        return Orlo::mv_to_ad((*line.data())[line.TraceIdxBegin() + trace][line.SampleIdxBegin() + sample]);
    }
};

TEST_F(SampleExportTest, CsvHasTheHeaderRowsAndOneRowOfCountsPerSample) {
    const auto line = MakeLine("LINE07", Small());
    const fs::path out = scratch_ / "out";
    fs::create_directories(out);
    ASSERT_EQ(RunExport<CCsvExport>(*line, out), RESULT_NO_OVERLAP);
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"LINE07.csv"});
    const std::string text = ReadFileBytes(out / "LINE07.csv");

    // Doubles are written with up to 19 significant digits and without trailing zeros, which makes
    // 0.1 appear as 0.1000000000000000056 but zero as plain 0. The third row has just two fields,
    // since it names the two columns left of the counts.
    std::string expected =
        "\"\",\"TRACE\",1,2,3\r\n"
        "\"\",\"Position (m)\",0.1000000000000000056,1.100000000000000089,2.100000000000000089\r\n"
        "\"Point\",\"Time (ns)\"\r\n";
    const char* times[] = {"-1.600000000000000089", "-0.8000000000000000444", "0", "0.8000000000000000444"};
    // Point numbers start at 1, while the times are counted from the time-zero sample: for j = 0
    // the time is (0 - 2) * 0.8 = -1.6 ns.
    for (int j = 0; j < 4; ++j) {
        expected += std::to_string(j + 1) + "," + times[j];
        for (int i = 0; i < 3; ++i) expected += "," + std::to_string(Count(*line, i, j));
        expected += "\r\n";
    }
    EXPECT_EQ(text, expected);
    // The counts are A/D values, not millivolts.
    EXPECT_NE(Count(*line, 0, 0), 0);

    const std::string rows = PythonRows(out / "LINE07.csv");
    EXPECT_EQ(rows.substr(0, rows.find('\n')), "['', 'TRACE', '1', '2', '3']");
    // Three header rows and four sample rows.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 7);

    // The same bytes under a decimal-comma locale.
    Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
    if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // The first file is removed so that the comparison cannot pass on bytes left over from the run
    // before.
    fs::remove(out / "LINE07.csv");
    ASSERT_EQ(RunExport<CCsvExport>(*line, out), RESULT_NO_OVERLAP);
    EXPECT_EQ(ReadFileBytes(out / "LINE07.csv"), expected);
}

TEST_F(SampleExportTest, CsvAndTraceHeaderTablesNeverReplaceEachOther) {
    // Both name their table "<line>.csv": whichever runs second writes beside the other's file, under
    // its own suffix; each replaces only its own earlier table.
    const auto line = MakeLine("L", Small());
    // Each table is recognised by the first bytes of its file, so the test can tell which one
    // ended up under which name.
    const std::string samples = "\"\",\"TRACE\",", headers = "\"Trace Number\",";
    const struct {
        const char* name;
        std::vector<char> runs;                    // 'c': the sample CSV, 't': the trace headers
        std::map<std::string, std::string> files;  // file name -> how it begins
    } cases[] = {{"csv first", {'c', 't'}, {{"L.csv", samples}, {"L_trace_headers.csv", headers}}},
                 {"headers first", {'t', 'c'}, {{"L.csv", headers}, {"L_samples.csv", samples}}},
                 {"again and again",
                  {'c', 't', 't', 'c', 't'},
                  {{"L.csv", samples}, {"L_trace_headers.csv", headers}}},
                 {"one kind twice", {'t', 't'}, {{"L.csv", headers}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = scratch_ / c.name;
        fs::create_directories(out);
        // The order of the runs decides the names: the first kind takes L.csv, the other gets its
        // suffix. In "again and again" the later runs must find their own earlier file and replace
        // it, so five runs still leave two files.
        for (char run : c.runs)
            ASSERT_EQ(
                run == 'c' ? RunExport<CCsvExport>(*line, out) : RunExport<CTraceHdr_Export>(*line, out),
                RESULT_NO_OVERLAP);
        std::map<std::string, std::string> files;
        for (const auto& name : FilesIn(out)) {
            const std::string bytes = ReadFileBytes(out / name);
            // The content is cut to the length of the opening it matches. Anything that starts
            // with neither text is cut to the length of the trace-header opening and then differs
            // from the expected map.
            files[name] = bytes.substr(0, bytes.rfind(samples, 0) == 0 ? samples.size() : headers.size());
        }
        EXPECT_EQ(files, c.files);
    }

    // The export tells where it writes, before and after the run.
    CTraceHdr_Export e;
    FakeDescriptor d;
    // This relies on the folder left by the first case, where L.csv holds the sample table. The
    // trace headers therefore have to go to the suffixed name.
    d.Set("Export directory", (scratch_ / "csv first").string(), "Documents");
    ASSERT_EQ(e.SetRunParameters(*line, Orlo::CExtent(*line), d, false, nullptr), 1);
    // After configuration Filename still gives the plain name while Target already gives the path
    // that will be written. Filename takes the suffix in the run.
    EXPECT_EQ(e.Filename(), fs::path("L.csv"));
    EXPECT_EQ(e.Target(), scratch_ / "csv first" / "L_trace_headers.csv");
    Orlo::GprLineData dst(nullptr);
    ASSERT_EQ(e.Run(dst, nullptr, nullptr, 0), RESULT_NO_OVERLAP);
    EXPECT_EQ(e.Filename(), fs::path("L_trace_headers.csv"));
}

TEST_F(SampleExportTest, PositionsAreLabelledWithTheirOwnUnit) {
    const struct {
        const char* unit;
        const char* label;
    } cases[] = {
        {"m", "Position (m)"}, {"cm", "Position (cm)"}, {"ft", "Position (ft)"}, {"in", "Position (in)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        auto o = Small();
        // The same numbers are used with each unit, so a conversion on the way to the file would
        // show as something other than 12.5, 13.5 and 14.5.
        o.positionUnits = c.unit;
        o.startPosition = 12.5;
        const auto line = MakeLine("U", o);
        const fs::path out = scratch_ / ("out-" + std::string(c.unit));
        fs::create_directories(out);
        ASSERT_EQ(RunExport<CCsvExport>(*line, out), RESULT_NO_OVERLAP);
        // Values as stored, unconverted.
        EXPECT_NE(ReadFileBytes(out / "U.csv").find("\"" + std::string(c.label) + "\",12.5,13.5,14.5\r\n"),
                  std::string::npos);
    }
}

TEST_F(SampleExportTest, AsciiMatrixIsFixedWidth) {
    auto o = Small();
    o.startPosition = 0;
    o.stepSize = 0.25;
    const auto line = MakeLine("LINE07", o);
    const fs::path out = scratch_ / "out";
    fs::create_directories(out);
    ASSERT_EQ(RunExport<CAscii2Export>(*line, out), RESULT_NO_OVERLAP);
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"LINE07.txt"});
    // The first column is five characters wide and the others seven. The corner is -999 and one
    // blank, and a position such as 0.250 is padded on the left by two.
    std::string expected = "-999   0.000  0.250  0.500\r\n";
    const char* times[] = {"-1.60", "-0.80", " 0.00", " 0.80"};
    for (int j = 0; j < 4; ++j) {
        expected += times[j];
        for (int i = 0; i < 3; ++i) {
            const std::string count = std::to_string(Count(*line, i, j));
            // A short takes at most six characters, as in -32768, so the padding 7 - size cannot
            // drop below one and wrap around.
            expected += std::string(7 - count.size(), ' ') + count;
        }
        expected += "\r\n";
    }
    EXPECT_EQ(ReadFileBytes(out / "LINE07.txt"), expected);

    Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
    if (german.ok) {
        ASSERT_EQ(RunExport<CAscii2Export>(*line, out), RESULT_NO_OVERLAP);
        EXPECT_EQ(ReadFileBytes(out / "LINE07.txt"), expected);
    }
}

TEST_F(SampleExportTest, AsciiValuesTooWideForTheirColumnsStayApart) {
    // A value that fills or overflows its seven columns gets one blank before it, so that a reader
    // splitting at white space finds every value; values with room keep their columns byte for byte.
    const struct {
        // For a start of 99.75 the text 99.750 has six characters and keeps its padding, while
        // 100.000 fills all seven and gets an extra blank. A start of -10 also fills its columns
        // but needs no extra blank, because the one after -999 already separates the two.
        double start, step;
        std::size_t traces;
        const char* row;  // the position row; empty: only split
    } cases[] = {{12.5, 0.05, 3, "-999  12.500 12.550 12.600"},
                 {99.75, 0.25, 3, "-999  99.750 100.000 100.250"},
                 {-10, 5, 3, "-999 -10.000 -5.000  0.000"},
                 {12345.6, 1, 3, "-999 12345.600 12346.600 12347.600"},
                 {-123456, 246913, 2, "-999 -123456.000 123457.000"},  // six digits, as the header is written
                 {12345.6, 0.05, 40, ""},
                 {-999.5, 25, 80, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        auto o = Small();
        o.traces = c.traces;
        o.samples = 300;
        // 240 ns over 300 samples is 0.8 ns each, and with time zero at the third sample the last
        // time is 297 * 0.8 = 237.60.
        o.timeWindow_ns = 240;  // times up to 237.60 ns, wider than their five columns
        o.startPosition = c.start;
        o.stepSize = c.step;
        const auto line = MakeLine("WIDE", o);
        ASSERT_EQ(RunExport<CAscii2Export>(*line, scratch_.path()), RESULT_NO_OVERLAP);
        std::istringstream text(ReadFileBytes(scratch_ / "WIDE.txt"));
        std::string row;
        ASSERT_TRUE(std::getline(text, row));
        // getline removes the line feed and leaves the carriage return, which must go before the
        // row is compared. The sample rows below need no such step, because >> treats it as white
        // space.
        ASSERT_EQ(row.back(), '\r');
        row.pop_back();
        if (*c.row) {
            EXPECT_EQ(row, c.row);
        }
        std::istringstream items(row);
        std::string item;
        ASSERT_TRUE(items >> item);
        EXPECT_EQ(item, "-999");
        std::size_t i = 0;
        for (; items >> item; ++i) {
            // The tolerance is half of the last written decimal, the most that rounding to three
            // places can change.
            EXPECT_NEAR(std::stod(item), c.start + double(i) * c.step, 5e-4) << item;
        }
        EXPECT_EQ(i, c.traces);
        // Sample rows: a time, then one count per trace.
        std::size_t rows = 0;
        for (; std::getline(text, row); ++rows) {
            std::istringstream values(row);
            std::size_t n = 0;
            while (values >> item) ++n;
            // Two values that ran together would be read as one item, so the count would fall
            // short of one time and one count per trace.
            ASSERT_EQ(n, c.traces + 1) << row;
        }
        EXPECT_EQ(rows, 300u);
    }
}

TEST_F(SampleExportTest, FailedSavesGiveZeroForEveryExport) {
    const auto line = MakeLine("L", Small());
    const fs::path out = scratch_ / "out";
    fs::create_directories(out);
    fs::create_symlink("/dev/full", out / "L.csv");
    fs::create_symlink("/dev/full", out / "L.txt");
    EXPECT_EQ(RunExport<CCsvExport>(*line, out), RESULT_FAILED);
    EXPECT_EQ(RunExport<CAscii2Export>(*line, out), RESULT_FAILED);
    EXPECT_EQ(FilesIn(out), (std::vector<std::string>{"L.csv", "L.txt"}));

    // A line without a header has nothing to take positions and times from.
    const auto bare = LineFixture::Plain({{1, 2}, {3, 4}});
    // The line gets a file name so that the refusal below can be put down to the lacking header:
    // an empty name gives BAD_SOURCE_DATA as well.
    bare->Filename((scratch_ / "BARE.HD").string());
    CCsvExport e;
    FakeDescriptor d;
    d.Set("Export directory", out.string(), "Documents");
    ProcessParameterErrorInfo info;
    EXPECT_EQ(e.SetRunParameters(*bare, Orlo::CExtent(*bare), d, false, &info), CCsvExport::BAD_SOURCE_DATA);
    EXPECT_EQ(info.Parameter(), "Data");
}

TEST_F(SampleExportTest, TheWholeLineIsWrittenWhateverExtentWasAsked) {
    // -1 is the written result of an export; an extent outside the line must not give it with no file.
    const auto line = MakeLine("FAR", Small());
    CCsvExport e;
    FakeDescriptor d;
    d.Set("Export directory", scratch_.path().string(), "Documents");
    // The line has 3 traces, so traces 1000 to 1001 do not touch it. The configuration is accepted
    // all the same, and the file must hold the whole line.
    ASSERT_EQ(e.SetRunParameters(*line, Orlo::CExtent(1000, 1001, 0, 1), d, false, nullptr), 1);
    Orlo::GprLineData dst(nullptr);
    EXPECT_EQ(e.Run(dst, nullptr, nullptr, 0), RESULT_NO_OVERLAP);
    // Seven line ends are the three header rows and the four samples, the same as for an ordinary
    // run. The temporary stream lives until the end of the full expression, so its buffer remains
    // valid while the characters are counted.
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(std::ifstream(scratch_ / "FAR.csv").rdbuf()),
                         std::istreambuf_iterator<char>(), '\n'),
              7);
}

TEST_F(SampleExportTest, ExportsAreCreatedByNameAndHidden) {
    for (const char* name : {"Export CSV", "Export ASCII 2", "Export SEG-Y"}) {
        SCOPED_TRACE(name);
        // Creation goes through the registered name, so this also proves that each export is
        // registered in this program. The cast to CLineExport shows that all three share the
        // common base for line exports, and the recipe that the folder is their first parameter.
        const auto process = ICorvelProcess::CreateCorvelProcess(name);
        ASSERT_TRUE(process);
        EXPECT_TRUE(std::dynamic_pointer_cast<CLineExport>(process));
        FakeRecipe recipe;
        process->GetProcessDescription(recipe);
        ASSERT_EQ(recipe.nodes.size(), 1u);
        EXPECT_EQ(recipe.nodes[0].def.hide, "true");
        EXPECT_EQ(recipe.nodes[0].params[0].name, "Export directory");
    }
    EXPECT_EQ(CCsvExport().Extension(), ".csv");
    EXPECT_EQ(CAscii2Export().Extension(), ".txt");
}

}  // namespace
}  // namespace CorvelTest
