/*
 * Builds new JQL documents from lists of selected files and checks what ends up on disk. The
 * fixture writes synthetic line pairs and sensor files into a scratch folder and passes their
 * paths to CreateNewFile_V110 through a shared cursor object. Many expectations then query the
 * saved XML with xmllint, so the library's own reader is not judging its own writer. Further tests
 * call single steps on the cursor, load the result through the settings reader or the grid
 * document, or check which line offset answers are accepted. The expected numbers follow from the
 * fixture's fixed trace and sample counts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gridfile/blocks/jql_settings_block.h"
#include "gridfile/jql_xml_file.h"
#include "gridfile/line_offset.h"
#include "gridfile/qrb_jql120.h"
#include "testing/global_locale.h"
#include "testing/recording_messenger.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_line.h"
#include "utils/files/saves/save_seams.h"
#include "utils/gpr/gprparam.h"

using Orlo::CJQLXmlFile;
using Orlo::SCreatedBy;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::SyntheticLineOptions;
using Orlo::Testing::WriteFileBytes;
using Orlo::Testing::WriteSyntheticLine;
namespace fs = std::filesystem;

namespace {

// Opens the protected steps that the tests call one at a time.
class WriterCursor : public CJQLXmlFile {
public:
    using CJQLXmlFile::CJQLXmlFile;
    using CJQLXmlFile::GetSenOdometer;
};

// What xmllint answers for the expression (its result text, trimmed), or "failed".
std::string XPath(const fs::path& file, const std::string& expression) {
    // The shell receives the expression inside single quotes, so string literals within an XPath
    // must use double quotes; a single quote would end the argument early.
    std::string out =
        Orlo::Testing::RunCommand("xmllint --xpath '" + expression + "' '" + file.string() + "' 2>/dev/null");
    // A query that cannot run becomes an ordinary string, so the calling EXPECT_EQ shows a
    // mismatch instead of the test stopping here.
    if (out.starts_with("FAILED:")) return "failed";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// xmllint parses without printing the tree and its exit status decides; a machine without xmllint
// therefore gives false as well.
bool WellFormed(const fs::path& file) {
    const std::string command = "xmllint --noout '" + file.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Counts the questions and answers each with the same value.
struct CountingProvider {
    // Differs from the preset of 0.1, so a 0.500000 in the document proves that the answer was
    // used and not the fallback.
    double answer = 0.5;
    // Shared ownership lets a copy of the provider count into the same integer that the test reads
    // afterwards.
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    double operator()(double preset) {
        EXPECT_EQ(Orlo::kDefaultLineOffset, preset);
        ++*asked;
        return answer;
    }
};

// Members are built in declaration order: out_ is derived from dir_ and cursor_ takes messenger_,
// so those two have to stay ahead of their users. Googletest makes a fresh fixture for each test,
// which keeps folders and messages apart.
class NewFileTest : public ::testing::Test {
protected:
    // A line file pair in the scratch folder; returns the .DT1's path.
    std::string Line(const std::string& stem, SyntheticLineOptions options = {}) {
        // Both counts are overwritten whatever the caller asked for, because expected texts depend
        // on them: ten traces end at 0.45 and 32 samples divide the time window. A test needing
        // other counts has to call WriteSyntheticLine directly.
        options.traces = 10;
        options.samples = 32;
        return WriteSyntheticLine(dir_ / stem, options).dt1.string();
    }
    // The text goes to disk as it stands, which lets tests supply malformed XML too.
    std::string Sensor(const std::string& name, const std::string& xml) {
        WriteFileBytes(dir_ / name, xml);
        return (dir_ / name).string();
    }
    // The data folder is null here, so the entries in files have to locate the files themselves.
    // The test that gives a folder calls CreateNewFile_V110 directly.
    int Create(const std::vector<std::string>& files) {
        return cursor_.CreateNewFile_V110(out_.string(), record_, files, nullptr);
    }
    std::string X(const std::string& expression) const { return XPath(out_, expression); }

    ScratchDir dir_{"new-jql"};
    fs::path out_ = dir_ / "survey.jql";
    // The fields are name, version, DIP, time and comment, in that order. A fixed time makes the
    // written date and time comparable as exact text.
    SCreatedBy record_{"Writer", "2.0", "DIP1", Orlo::SJqlDateTime::Parse("2024-03-05 14:07:09"), ""};
    std::shared_ptr<Orlo::Testing::RecordingMessenger> messenger_ =
        std::make_shared<Orlo::Testing::RecordingMessenger>();
    WriterCursor cursor_{messenger_};
};

}  // namespace

// The number after C selects the Line and the number after B the place within it: GRIDC1B2 must
// become seq 2 of Line1 although it is selected ahead of GRIDC1B1.
TEST_F(NewFileTest, GridOfTwoLinesWithSensorFile) {
    CountingProvider provider;
    // The provider answers for as long as this object lives, so it has to exist before Create
    // runs.
    const Orlo::CScopedLineOffsetProvider asking(provider);
    // Selection order differs from line order on purpose.
    const std::vector<std::string> files = {
        Line("GRIDC2B1"), Line("GRIDC1B2"), Line("GRIDC1B1"),
        Sensor("wheel.sen", "<Sensor><Odometer start='1.5' end='12.25' units='ft'/></Sensor>")};

    ASSERT_EQ(0, Create(files));
    ASSERT_TRUE(WellFormed(out_));
    // One question serves the whole document; the answer is the spacing between neighbouring
    // lines, not a position asked for line by line.
    EXPECT_EQ(1, *provider.asked);
    EXPECT_EQ("1.1.0", X("string(/ORLO_JQL/@version)"));
    EXPECT_EQ("Halvex Inc. Grid, File information, & Project File", X("string(/ORLO_JQL/comment()[1])"));
    EXPECT_EQ((dir_.path().string() + "/"), X("string(//Data/DataDirPath)"));
    EXPECT_EQ("2", X("count(//Data/Line)"));
    // A header and its trace file share one DataFile element with the joined extension. The filter
    // matters because the sensor file also sits in Line1 and would raise the count to 3.
    EXPECT_EQ("2", X("count(//Line[@name=\"Line1\"]/DataFile[@ext=\"HD+DT1\"])"));
    EXPECT_EQ("GRIDC1B1 1 GRIDC1B2 2",
              X("concat(//Line[@name=\"Line1\"]/DataFile[@ext=\"HD+DT1\"][1]/@name, \" \","
                "//Line[@name=\"Line1\"]/DataFile[@ext=\"HD+DT1\"][1]/@seq, \" \","
                "//Line[@name=\"Line1\"]/DataFile[@ext=\"HD+DT1\"][2]/@name, \" \","
                "//Line[@name=\"Line1\"]/DataFile[@ext=\"HD+DT1\"][2]/@seq)"));
    EXPECT_EQ("1", X("count(//Line[@name=\"Line2\"]/DataFile)"));
    // The first line lies at 0 and the second one spacing further: 1 x 0.5 = 0.500000.
    EXPECT_EQ("0.000000", X("string(//Line[@name=\"Line1\"]/LinearRef/@reflateral)"));
    EXPECT_EQ("0.500000", X("string(//Line[@name=\"Line2\"]/LinearRef/@reflateral)"));
    EXPECT_EQ("m", X("string(//Line[@name=\"Line2\"]/LinearRef/@units)"));
    // The sensor file falls in line 1, numbered on its own counter, with its odometer as read.
    EXPECT_EQ(
        "WHEEL 1 1.500000 12.250000 NA ft",
        X("concat(//DataFile[@ext=\".SEN\"]/@name, \" \", //DataFile[@ext=\".SEN\"]/@seq, \" \","
          "//DataFile[@ext=\".SEN\"]/Odometer/@start, \" \", //DataFile[@ext=\".SEN\"]/Odometer/@end, \" \","
          "//DataFile[@ext=\".SEN\"]/Odometer/@step, \" \", //DataFile[@ext=\".SEN\"]/Odometer/@units)"));
    // One settings block per line, before the line's first data file; the odometer of a line file from
    // its header (10 traces of 0.05 m from 0).
    EXPECT_EQ("1", X("count(//Line[@name=\"Line1\"]/Settings)"));
    EXPECT_EQ("COR@@@", X("string(//Line[@name=\"Line2\"]/DataFile/FileType/@UID)"));
    // Ten traces span nine intervals, so the end is 9 x 0.05 = 0.45 and not 0.5.
    EXPECT_EQ("0.000000 0.450000 0.050000 m",
              X("concat(//Line[@name=\"Line2\"]/DataFile/Odometer/@start, \" \","
                "//Line[@name=\"Line2\"]/DataFile/Odometer/@end, \" \","
                "//Line[@name=\"Line2\"]/DataFile/Odometer/@step, \" \","
                "//Line[@name=\"Line2\"]/DataFile/Odometer/@units)"));
    // The site definition comes from the first .DT1 in selection order, dated from its header.
    EXPECT_EQ("Unknown job 2013-01-05 00:00:00", X("string(//SiteDefinition/Job)"));
    // The attributes carry date and time separately, while the element's text above holds both
    // behind the job name.
    EXPECT_EQ("2013-01-05 00:00:00",
              X("concat(//SiteDefinition/Job/@date, \" \", //SiteDefinition/Job/@time)"));
    EXPECT_EQ("NA NA NA", X("concat(//Operator, \" \", //CompanyName, \" \", //SiteName)"));
    EXPECT_EQ(
        "Writer 2.0 DIP1 2024-03-05 14:07:09",
        X("concat(//Data/CreatedBy/@name, \" \", //Data/CreatedBy/@version, \" \", //Data/CreatedBy/@DIP,"
          "\" \", //Data/CreatedBy/@date, \" \", //Data/CreatedBy/@time)"));
    // A successful build reports nothing to the messenger; the unreadable sensor file test expects
    // a message in the same list.
    EXPECT_TRUE(messenger_->messages.empty());
    // The cursor keeps the new document and its path for further edits.
    EXPECT_EQ(out_.string(), cursor_.GetFilePathName());
    // After a build the cursor stands on the root. The tests of single steps count on this when
    // they go straight to a child such as Settings.
    std::string here;
    cursor_.GetNodeName(here);
    EXPECT_EQ("ORLO_JQL", here);
}

// Spacing has a meaning only between lines, so with a single Line the user must not be bothered
// with the question and the position is 0.
TEST_F(NewFileTest, SingleLineNeverAsksForTheOffset) {
    CountingProvider provider;
    const Orlo::CScopedLineOffsetProvider asking(provider);
    // Names without line and sequence numbers all belong to line 1.
    ASSERT_EQ(0, Create({Line("alpha"), Line("beta"), Line("gamma")}));
    EXPECT_EQ(0, *provider.asked);
    EXPECT_EQ("1", X("count(//Line)"));
    EXPECT_EQ("Line1", X("string(//Line/@name)"));
    EXPECT_EQ("3", X("count(//Line/DataFile)"));
    // Names that carry no numbers still get distinct, running seq values.
    EXPECT_EQ("1 2 3", X("concat(//DataFile[1]/@seq, \" \", //DataFile[2]/@seq, \" \", //DataFile[3]/@seq)"));
    EXPECT_EQ("0.000000", X("string(//LinearRef/@reflateral)"));
}

// No provider scope exists here, so the spacing is 0.1 and the third line lies at 2 x 0.1 = 0.2.
// The test would also notice a provider left installed by an earlier scope.
TEST_F(NewFileTest, WithoutProviderTheOffsetIsTheDialogsPreset) {
    ASSERT_EQ(0, Create({Line("GRIDC1B1"), Line("GRIDC2B1"), Line("GRIDC3B1")}));
    EXPECT_EQ("0.000000 0.100000 0.200000",
              X("concat(//Line[1]/LinearRef/@reflateral, \" \", //Line[2]/LinearRef/@reflateral, \" \","
                "//Line[3]/LinearRef/@reflateral)"));
}

// German number formatting uses a decimal comma. Text such as 0,250000 in an attribute would not
// read back as the same number, so the file must look alike under either locale.
TEST_F(NewFileTest, NumbersStayLocaleFree) {
    // The input files are written before the locale changes, so that only the code under test runs
    // with the German settings.
    const std::vector<std::string> files = {Line("GRIDC1B1"), Line("GRIDC2B1")};
    Orlo::Testing::GlobalLocale german("de_DE.UTF-8");
    if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const Orlo::CScopedLineOffsetProvider asking([](double) { return 0.25; });
    ASSERT_EQ(0, Create(files));
    EXPECT_EQ("0.250000", X("string(//Line[2]/LinearRef/@reflateral)"));
    // This value makes the full round trip: it is parsed from the header text and printed again. A
    // locale-bound parser would stop at the point in 0.05 and yield 0.
    EXPECT_EQ("0.050000", X("string(//Line[1]/Settings/StepSize)"));
}

TEST_F(NewFileTest, LineWhoseHeadersDoNotLoadKeepsOnlyItsLinearRef) {
    // The name places the orphan in the second line, so the first line stays intact as a contrast.
    const std::string orphan = (dir_ / "GRIDC2B1.DT1").string();
    WriteFileBytes(orphan, std::string(64, '\0'));  // a trace file without its header
    // A header that does not load is no reason to fail: the result is still 0. The text file is
    // merely named and does not exist on disk, and that does no harm either.
    ASSERT_EQ(0, Create({Line("GRIDC1B1"), orphan, (dir_ / "notes.txt").string()}));
    EXPECT_EQ("LinearRef", X("name(//Line[@name=\"Line2\"]/*)"));
    // XPath's name() reports just the first node of a set, so this count is what shows that
    // LinearRef stands alone.
    EXPECT_EQ("1", X("count(//Line[@name=\"Line2\"]/*)"));
    // Files of other kinds are left out.
    EXPECT_EQ("1", X("count(//DataFile)"));
}

// The first .DT1 yields a site definition even if its header cannot be loaded; what suffers is the
// date.
TEST_F(NewFileTest, SiteDefinitionOfAMissingHeaderIsUndated) {
    const std::string orphan = (dir_ / "lonely.DT1").string();
    WriteFileBytes(orphan, std::string(64, '\0'));
    ASSERT_EQ(0, Create({orphan}));
    // The text for an invalid time takes the place of the date and is also carried into the job
    // name.
    EXPECT_EQ("Unknown job Invalid DateTime", X("string(//SiteDefinition/Job)"));
    EXPECT_EQ("Invalid DateTime", X("string(//SiteDefinition/Job/@date)"));
}

// A sensor file alone is enough for a saved document, but with no .DT1 there is nothing to take a
// site definition from.
TEST_F(NewFileTest, NoSiteDefinitionWithoutALineFile) {
    ASSERT_EQ(0, Create({Sensor("a.sen", "<S><Odometer start='0' end='1'/></S>")}));
    EXPECT_EQ("0", X("count(//SiteDefinition)"));
    // The Odometer in the input has no units attribute, and the word "units" is written in its
    // place.
    EXPECT_EQ("units", X("string(//Odometer/@units)"));
}

TEST_F(NewFileTest, FailedSaveGivesANegativeCodeAndNoFile) {
    int result = 0;
    {
        // The inner block limits the injected fault to the creation step; the folder is inspected
        // after it has gone.
        Orlo::CScopedSaveFaults faults(1, EIO);
        result = Create({Line("GRIDC1B1")});
    }
    // Just the sign is compared, which sets a failed save apart from 0 for success and from the
    // positive 1 and 201 that other tests expect.
    EXPECT_LT(result, 0);
    EXPECT_FALSE(fs::exists(out_));
    // A failed save must leave no partial temporary file beside the target, so the whole folder is
    // searched by name.
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(std::string::npos, entry.path().filename().string().find(".tmp")) << entry.path();
}

// Well-formed XML without an Odometer and text that is no XML at all have to end in the same code
// and the same message.
TEST_F(NewFileTest, UnreadableSensorFileIsAFailureNotASuccess) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"no_odometer.sen", "<Sensor><Wheel/></Sensor>"},
        {"not_xml.sen", "odometer 1 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The messenger gathers messages across the loop, so without clearing it the second case
        // would also see the first one's text.
        messenger_->messages.clear();
        // A good line file goes along with the bad sensor file: one unreadable file fails the
        // entire build, and nothing is saved for the good one.
        const int result = Create({Line("GRIDC1B1"), Sensor(c.name, c.text)});
        EXPECT_EQ(CJQLXmlFile::kNewFileNotBuilt, result);
        // Guards the constant itself: were kNewFileNotBuilt ever set to 0, the comparison above
        // would still pass while callers took the failure for success.
        EXPECT_NE(0, result);
        EXPECT_FALSE(fs::exists(out_));
        // ElementsAre demands exactly one message, with the cause joined to the heading by a line
        // break.
        EXPECT_THAT(
            messenger_->messages,
            ::testing::ElementsAre(
                "The JQL file could not be created due to the following error(s):\nCannot read SEN file!"));
    }
    // A missing sensor file fails the same way.
    EXPECT_EQ(CJQLXmlFile::kNewFileNotBuilt, Create({(dir_ / "gone.sen").string()}));
}

// The result is 1, not 0: a document with a bare root is built in memory, but no file is written.
// Tests of single steps use this same call to get an empty document to append to.
TEST_F(NewFileTest, EmptySelectionSavesNothing) {
    EXPECT_EQ(1, Create({}));
    EXPECT_FALSE(fs::exists(out_));
    std::string root;
    cursor_.GotoRootNode();
    cursor_.GetNodeName(root);
    EXPECT_EQ("ORLO_JQL", root);
}

TEST_F(NewFileTest, NoPathGivesTheSavesCode) {
    // The inputs are good, so the missing path alone accounts for the code. Its exact value is
    // fixed here because callers may tell it apart from the other results.
    EXPECT_EQ(201, cursor_.CreateNewFile_V110("", record_, {Line("GRIDC1B1")}, nullptr));
}

TEST_F(NewFileTest, GivenDataFolderIsJoinedAsText) {
    const fs::path data = dir_ / "data";
    fs::create_directories(data);
    SyntheticLineOptions options;
    options.traces = 10;
    options.samples = 32;
    // Written directly because Line() would put the pair into the scratch root, where the lookup
    // through the given folder would not be put to the test.
    WriteSyntheticLine(data / "GRIDC1B1", options);
    // The string brings its own trailing slash, and DataDirPath is expected to repeat it character
    // for character.
    const std::string folder = data.string() + "/";
    // The selection names the files; the folder given says where they are.
    ASSERT_EQ(0, cursor_.CreateNewFile_V110(out_.string(), record_, {"GRIDC1B1.DT1"}, folder.c_str()));
    EXPECT_EQ(folder, X("string(//DataDirPath)"));
    EXPECT_EQ("1", X("count(//DataFile)"));
}

// The first line gets unusual header values and the second keeps the defaults, so one document
// shows both forms of the block.
TEST_F(NewFileTest, SettingsBlockFromTheHeader) {
    SyntheticLineOptions options;
    // Spread over 32 samples this gives an interval of 64 / 32 = 2 ns, the last number in the
    // Trace check below.
    options.timeWindow_ns = 64;
    options.antennaSeparation = 0;
    options.stackingType = "F1";
    options.odometerCal = 250.5;
    ASSERT_EQ(0, Create({Line("GRIDC1B1", options), Line("GRIDC2B1")}));
    const std::string s1 = "//Line[1]/Settings", s2 = "//Line[2]/Settings";
    EXPECT_EQ("1.2.0 32 25.000000 2.000000",
              X("concat(" + s1 + "/@version, \" \", " + s1 + "/Trace/@sample_cnt, \" \", " + s1 +
                "/Trace/@time_zero_cnt, \" \", " + s1 + "/Trace/@interval_ns)"));
    EXPECT_EQ("250.500000 NA",
              X("concat(" + s1 + "/OdometerCal/@ticks_per_m, \" \", " + s1 + "/OdometerCal/@sensorID)"));
    EXPECT_EQ("250.000000 Mhz 400.000000 Vpp",
              X("concat(" + s1 + "/NominalFrequency, \" \", " + s1 + "/NominalFrequency/@units, \" \", " +
                s1 + "/Pulse, \" \", " + s1 + "/Pulse/@units)"));
    // A separation of 0 still gives the transmitter its sign.
    EXPECT_EQ("0.000000 -0.000000", X("concat(" + s1 + "/Antenna/Receiver/AntPosition/@Y, \" \", " + s1 +
                                      "/Antenna/Transmitter/AntPosition/@Y)"));
    // Each antenna lies half the separation from the centre, the receiver on the positive side:
    // 0.5 and -0.5 are 1 apart.
    EXPECT_EQ("0.500000 -0.500000", X("concat(" + s2 + "/Antenna/Receiver/AntPosition/@Y, \" \", " + s2 +
                                      "/Antenna/Transmitter/AntPosition/@Y)"));
    EXPECT_EQ("NA Perpendicular relative",
              X("concat(" + s2 + "/Antenna/Transmitter/AntOrientation/@Z, \" \", " + s2 +
                "/Antenna/Transmitter/AntOrientation/@units, \" \", " + s2 +
                "/Antenna/Transmitter/AntOrientation/@reference)"));
    EXPECT_EQ("Reflection", X("string(" + s1 + "/SurveyMode)"));
    // The stacking type nests a second Process in the first; without one there is a single Process.
    EXPECT_EQ("-1 4 sample -2 F1 trace",
              X("concat(" + s1 + "/Process/@ID, \" \", " + s1 + "/Process/Stack, \" \", " + s1 +
                "/Process/Stack/@type, \" \", " + s1 + "/Process/Process/@ID, \" \", " + s1 +
                "/Process/Process/Stack, \" \", " + s1 + "/Process/Process/Stack/@type)"));
    // The descendant search counts Process elements at every depth of the second block, and the
    // other count shows that the first block's nesting stops at two.
    EXPECT_EQ("1 0",
              X("concat(count(" + s2 + "//Process), \" \", count(" + s1 + "/Process/Process/Process))"));

    // What the reader of settings blocks makes of it.
    CJQLXmlFile reader;
    // Initialize, GotoChildNode and LoadSettings report success with 1, whereas creating and
    // saving a file report it with 0. Mixing up the two conventions turns a check into its
    // opposite.
    ASSERT_EQ(1, reader.Initialize(out_.string()));
    reader.GotoRootNode();
    ASSERT_EQ(1, reader.GotoChildNode("Data"));
    // The index counts from 0, so this is the second Line. The values below confirm it: the first
    // line has a 64 ns window and a separation of 0.
    ASSERT_EQ(1, reader.GotoChildNode("Line", 1));
    ASSERT_EQ(1, reader.GotoChildNode("Settings"));
    Orlo::CJqlSettingsBlock_V110 read;
    std::string messages;
    EXPECT_EQ(1, read.LoadSettings(&reader, messages)) << messages;
    EXPECT_EQ(32, read.sampleCount);
    // 100 / 32 is 3.125, which six decimals hold exactly, so nothing is lost on the way through
    // the text.
    EXPECT_DOUBLE_EQ(100.0 / 32, read.sampleInterval);
    EXPECT_DOUBLE_EQ(0.05, read.stepSize.value);
    EXPECT_DOUBLE_EQ(0.5, read.receiver.y);
}

// A step of 0 means "take the header's", here 0.05; another value replaces it. NaN does not count
// as 0 and reaches the text as nan.
TEST_F(NewFileTest, WriteSettingsBlockStepArgument) {
    Orlo::GprParam header;
    // Called for its files; the returned path names the .DT1, while the header is loaded by its
    // own name.
    Line("GRIDC1B1");
    ASSERT_EQ(0, header.Load((dir_ / "GRIDC1B1.HD").string()));
    const struct {
        double step;
        const char* text;
    } cases[] = {{0.0, "0.050000"}, {0.2, "0.200000"}, {std::numeric_limits<double>::quiet_NaN(), "nan"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh document for each case keeps the previous case's Settings from being the child
        // that is found. The expected 1 is the result for an empty selection.
        ASSERT_EQ(1, cursor_.CreateNewFile_V110(out_.string(), record_, {}, nullptr));
        EXPECT_EQ(1, cursor_.WriteSettingsBlock_V110(header, c.step));
        // GetSubNodeText uses one string both ways: it goes in as the child's name and comes back
        // as the child's text, so it has to be set again for each case.
        std::string here, text = "StepSize";
        cursor_.GetNodeName(here);
        EXPECT_EQ("ORLO_JQL", here);  // the cursor stays where it was
        ASSERT_EQ(1, cursor_.GotoChildNode("Settings"));
        EXPECT_EQ(1, cursor_.GetSubNodeText(text));
        // A substring match also accepts a nan that is printed with a sign.
        EXPECT_THAT(text, ::testing::HasSubstr(c.text));
    }
}

// The appenders return 1 when they have written and 0 when they refuse. The order of calls
// matters: a change needs an existing creation record, and a second creation record is turned
// down.
TEST_F(NewFileTest, RecordAppenders) {
    ASSERT_EQ(1, cursor_.CreateNewFile_V110(out_.string(), record_, {}, nullptr));
    SCreatedBy change{"Editor", "3.1", "D", Orlo::SJqlDateTime::Parse("2025-01-02 03:04:05"), "moved lines"};
    // Nothing to attach a change to yet.
    EXPECT_EQ(0, cursor_.AppendModifiedByBlock(change));
    EXPECT_EQ(1, cursor_.AppendCreatedByBlock(record_));
    EXPECT_EQ(0, cursor_.AppendCreatedByBlock(change));  // one creation record only
    EXPECT_EQ(1, cursor_.AppendModifiedByBlock(change));
    // Standing on the CreatedBy itself works too; the cursor stays there.
    ASSERT_EQ(1, cursor_.GotoChildNode("CreatedBy"));
    SCreatedBy undated = change;
    // Clearing the flag alone is enough: the date fields keep their parsed values, yet the written
    // text becomes Invalid DateTime.
    undated.time.valid = false;
    EXPECT_EQ(1, cursor_.AppendModifiedByBlock(undated));
    std::string here;
    cursor_.GetNodeName(here);
    EXPECT_EQ("CreatedBy", here);
    // The empty selection saved nothing, so the document has to be written here before xmllint can
    // look at it.
    ASSERT_EQ(0, cursor_.Save(out_.string()));
    EXPECT_EQ("1", X("count(//CreatedBy)"));
    EXPECT_EQ("Writer 2024-03-05 14:07:09",
              X("concat(//CreatedBy/@name, \" \", //CreatedBy/@date, \" \", //CreatedBy/@time)"));
    EXPECT_EQ(
        "Editor 3.1 D 2025-01-02 03:04:05 moved lines",
        X("concat(//ModifiedBy[1]/@name, \" \", //ModifiedBy[1]/@version, \" \", //ModifiedBy[1]/@DIP, \" \","
          "//ModifiedBy[1]/@date, \" \", //ModifiedBy[1]/@time, \" \", //ModifiedBy[1]/@comment)"));
    EXPECT_EQ("Invalid DateTime", X("string(//ModifiedBy[2]/@date)"));
    // Read back by the cursor's own reader: creation first, then the changes.
    cursor_.GotoRootNode();
    // One creation record and two changes fill the array exactly.
    SCreatedBy records[3];
    EXPECT_EQ(3, cursor_.GetCreatedByBlock(records, 3));
    EXPECT_EQ("Editor", records[1].name);
    EXPECT_EQ("moved lines", records[1].comment);
    // Without a document the appenders write nothing and do not throw.
    CJQLXmlFile empty;
    EXPECT_EQ(0, empty.AppendCreatedByBlock(record_));
    EXPECT_EQ(0, empty.AppendModifiedByBlock(record_));
}

TEST_F(NewFileTest, SensorOdometer) {
    const struct {
        const char* xml;
        int result;
        double start, end;
        const char* units;
    } cases[] = {
        {"<S><Odometer start='2' end='9.5' units='m'/></S>", 1, 2.0, 9.5, "m"},
        {"<S><Odometer end='4'/></S>", 1, -7.0, 4.0, "units"},  // an absent start keeps the caller's
        {"<S><Other/></S>", 0, -7.0, -7.0, "before"},
        {"<S><Other><Odometer start='1'/></Other></S>", 0, -7.0, -7.0, "before"},  // the root's child only
        {"garbage", 0, -7.0, -7.0, "before"},
    };
    // Failed cases must leave start, end and units as the caller had them. In the second case only
    // start survives: end becomes 4, and the absent units turn into "units" instead of staying
    // "before".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string path = Sensor("probe.sen", c.xml);
        // Neither -7 nor "before" occurs in the inputs, so an untouched output can be told from
        // one that was read.
        double start = -7.0, end = -7.0;
        std::string units = "before";
        EXPECT_EQ(c.result, WriterCursor::GetSenOdometer(path, start, end, units));
        EXPECT_EQ(c.start, start);
        EXPECT_EQ(c.end, end);
        EXPECT_EQ(c.units, units);
    }
    // Upper-cased names from the selection still find a lower-case file.
    Sensor("lower.sen", "<S><Odometer start='3' end='4'/></S>");
    double start = 0, end = 0;
    std::string units;
    EXPECT_EQ(1, WriterCursor::GetSenOdometer((dir_ / "LOWER.SEN").string(), start, end, units));
    EXPECT_EQ(3.0, start);
}

TEST_F(NewFileTest, SettingsRecordFromHeader) {
    SyntheticLineOptions options;
    options.positionUnits = "ft";
    options.antennaSeparation = 2;
    options.surveyMode = "cmp";
    Orlo::GprParam header;
    // Line() returns the trace file's path, so the extension is swapped to reach the header of the
    // same pair.
    ASSERT_EQ(0, header.Load(fs::path(Line("FEET", options)).replace_extension(".HD").string()));
    const std::unique_ptr<Orlo::CJqlSettingsBlock_V110> block = cursor_.LoadSettings110FromHd(header);
    ASSERT_TRUE(block);
    EXPECT_EQ(32, block->sampleCount);
    EXPECT_DOUBLE_EQ(100.0, block->timeWindow);
    EXPECT_DOUBLE_EQ(25.0, block->timeZero);
    EXPECT_DOUBLE_EQ(100.0 / 32, block->sampleInterval);
    // The step keeps its value in feet and carries its unit beside it. The antenna positions below
    // are converted: half of 2 ft is 1 ft, or 0.3048 m.
    EXPECT_DOUBLE_EQ(0.05, block->stepSize.value);
    EXPECT_EQ(Orlo::UNIT_TYPE::FOOT, block->stepSize.units);
    EXPECT_EQ(Orlo::CJqlSettingsBlock_V110::CmpWarr, block->surveyMode);
    // In metres here, unlike the document.
    EXPECT_NEAR(0.3048, block->receiver.y, 1e-12);
    EXPECT_NEAR(-0.3048, block->transmitter.y, 1e-12);
    EXPECT_EQ(1, block->transmitter.orientationKind);
    // A record made from a header holds -1 for this angle, whereas one read from XML text of the
    // same kind holds 0.
    EXPECT_EQ(-1.0, block->transmitter.orientationX);

    // The whole name has to match: WARR alone gives 1, but the combined "CMP/WARR" falls back to
    // 0, as does an empty mode.
    const struct {
        const char* mode;
        int expected;
    } modes[] = {{"WARR", 1}, {"Reflection", 0}, {"CMP/WARR", 0}, {"", 0}};
    for (const auto& m : modes) {
        // Changes the loaded header in place; the record is then built anew from it for each mode.
        header.GetGprParam()->SurveyMode = m.mode;
        EXPECT_EQ(m.expected, cursor_.LoadSettings110FromHd(header)->surveyMode) << m.mode;
    }
}

// The accepted range is 0 to 1000 with both ends included. Outside it the caller's preset is used:
// 1000.5 is not cut down to 1000 but replaced by 0.1.
TEST(LineOffset, ProviderAnswersOutsideTheRangeCountAsNoAnswer) {
    // With no provider and no argument, the built-in preset itself comes back.
    EXPECT_EQ(0.1, Orlo::AskLineOffset());
    const struct {
        double answer, used;
    } cases[] = {{0.0, 0.0},
                 {1000.0, 1000.0},
                 {1000.5, 0.1},
                 {-0.5, 0.1},
                 {2.5, 2.5},
                 {std::numeric_limits<double>::quiet_NaN(), 0.1},
                 {std::numeric_limits<double>::infinity(), 0.1}};
    for (const auto& c : cases) {
        // The scope ends with each pass of the loop, so the next answer does not nest inside this
        // one.
        const Orlo::CScopedLineOffsetProvider asking([&c](double) { return c.answer; });
        EXPECT_EQ(c.used, Orlo::AskLineOffset(0.1)) << c.answer;
    }
    // Scopes nest: an empty inner one asks nobody, and the outer one answers again once it has gone.
    {
        const Orlo::CScopedLineOffsetProvider outer([](double) { return 2.5; });
        {
            const Orlo::CScopedLineOffsetProvider none({});
            EXPECT_EQ(0.3, Orlo::AskLineOffset(0.3));
        }
        EXPECT_EQ(2.5, Orlo::AskLineOffset(0.3));
    }
    // With both scopes gone the preset counts again, so nothing stays installed for later tests.
    EXPECT_EQ(0.3, Orlo::AskLineOffset(0.3));
}

TEST_F(NewFileTest, GridDocumentLoadsTheNewFile) {
    // The grid document indexes the first file of each line only, so one file per line here.
    ASSERT_EQ(0, Create({Line("GRIDC1B1"), Line("GRIDC2B1"), Line("GRIDC3B1")}));
    Orlo::QrbJql120 document;
    ASSERT_EQ(1, document.Load(out_));
    // The saved DataDirPath ends in a slash, but the loaded folder has to equal the path without
    // one.
    EXPECT_EQ(dir_.path(), document.DataDir());
    std::ostringstream dump;
    document.Dump(dump);
    // A DataFile for a pair unfolds into two rows, the .DT1 ahead of the .HD, so three lines give
    // six rows in line order.
    std::string expected;
    for (const char* line : {"1", "2", "3"})
        for (const char* ext : {".DT1", ".HD"})
            expected += std::string("[][Line") + line + "][" + dir_.path().string() + "/GRIDC" + line + "B1" +
                        ext + "]\n";
    EXPECT_EQ(expected, dump.str());
}
