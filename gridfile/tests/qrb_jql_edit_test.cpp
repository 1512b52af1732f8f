/*
 * Edits a grid document through its line and lineset operations, saves it and checks the result.
 * The checks run XPath expressions on the saved file with the external program xmllint, or load
 * the file again and compare members. The fixture gives each test a freshly loaded document. Line
 * edits need the document to be moved to a line first, and they act on that line. Other tests
 * cover edits that must be refused without damage, and saving under a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "gridfile/qrb_jql120.h"
#include "gridfile/tests/qrb_jql_fixture.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/orlo_error.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;
using Orlo::CError;
using Orlo::JqlLineFid;
using Orlo::JqlLinePos;
using Orlo::QrbJql;
using Orlo::QrbJql120;
using Orlo::UNIT_TYPE;
using Orlo::Testing::QrbJqlFixtureText;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;
using Relationship = Orlo::Transform::SCoordinateRelationship;

namespace {

// The value of an XPath expression over a saved file, as xmllint computes it.
double XPath(const fs::path& file, const std::string& expression) {
    // The expression is put between single quotes for the shell, so string literals inside it have
    // to use double quotes.
    const std::string out =
        Orlo::Testing::RunCommand("xmllint --xpath '" + expression + "' '" + file.string() + "' 2>/dev/null");
    // A failed or empty run gives NaN, which equals nothing, so an EXPECT_EQ on the result fails
    // rather than passing by accident.
    return out.empty() || out.starts_with("FAILED:") ? std::nan("") : std::atof(out.c_str());
}

const std::string kLine1 = "/ORLO_JQL/Data/LineSet[@name=\"A\"]/Line[@name=\"Line 1\"]";

JqlLinePos Pos(double x, double y, double z, double along) {
    // Coordinates are in metres; along is the normalized position in the file, 0 at the start and
    // 1 at the end in the lists below.
    JqlLinePos p(x, y, z, UNIT_TYPE::METER);
    p.normalized_file_pos = along;
    return p;
}

// The numbers agree with each other: 256 points of 0.4 ns make the 102.4 ns window, and 100 traces
// at 0.05 m end at 99 * 0.05 = 4.95 m.
Orlo::SGprParam Header() {
    Orlo::SGprParam p;
    p.NumTraces = 100;
    p.PtsPerTrace = 256;
    p.TimeZeroPt = 12;
    p.TimeWindow_ns = 102.4;
    p.SampleInterval_ns = 0.4;
    p.StartPosition = Orlo::SMeasure(0.0, UNIT_TYPE::METER);
    p.FinalPosition = Orlo::SMeasure(4.95, UNIT_TYPE::METER);
    p.StepSizeUsed = Orlo::SMeasure(0.05, UNIT_TYPE::METER);
    p.Freq_MHz = 250;
    p.AntennaSeparation = Orlo::SMeasure(1.0, UNIT_TYPE::METER);
    p.PulserVoltage = 400;
    p.OdometerCal = 1000;
    p.SurveyMode = "Reflection";
    return p;
}

class GridEdit : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies can
        // rely on xmllint and a loaded document.
        if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
        WriteFileBytes(dir_ / "grid.jql", QrbJqlFixtureText());
        ASSERT_EQ(document_.Load(dir_ / "grid.jql"), 1);
    }
    ScratchDir dir_;
    QrbJql120 document_;
    const std::string lineset_a_ = "A";
};

}  // namespace

TEST_F(GridEdit, PositionsFiducialsSettingsAndRelationshipSaveAndReload) {
    // Stands for an unknown elevation, which is written to the file as "NA".
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last position is UTM-sized: it must come back to the centimetre, not to six digits.
    const std::list<JqlLinePos> positions = {Pos(0, 0, nan, 0), Pos(0.5, 2.5, 1.25, 0.5),
                                             Pos(500123.37, 5400456.81, 0.1, 1)};
    std::vector<JqlLineFid> fids = {{0, 1.5, "start"}, {7, 3.25, "pipe"}};

    // Must come first, because the positions, fiducials and settings below go to the line the
    // document is on.
    ASSERT_TRUE(document_.GotoLineNode(&lineset_a_, "Line 1"));
    EXPECT_TRUE(document_.SetPos(positions.begin(), positions.end()));
    EXPECT_TRUE(document_.SetFids(QrbJql::FidIterator(fids.begin()), QrbJql::FidIterator(fids.end())));
    EXPECT_TRUE(document_.SetGprParamSettings(Header()));
    const Relationship relationship(Orlo::S2DPoint(-80.25, 43.5), Orlo::S2DPoint(1, 2),
                                    Orlo::S2DPoint(-80.2497, 43.5002), Orlo::S2DPoint(11, 32), 0.3,
                                    Relationship::EType::eDestinationOrientation);
    EXPECT_TRUE(document_.SetGpsToDataRelationship(relationship));
    ASSERT_TRUE(document_.Save(nullptr));

    const fs::path file = dir_ / "grid.jql";
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/DataFile[@ext=\"HD+DT1\"]/Position)"), 3);
    // The positions go to both data files of the line. The single unknown elevation therefore
    // appears twice in the next check.
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/DataFile[@ext=\"GPS\"]/Position)"), 3);
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/DataFile/Position[@Z=\"NA\"])"), 2);
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/DataFile/FIDComment)"), 2);
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/DataFile/FIDComment[@fileflag=\"N\"])"), 1);
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/Settings[@version=\"1.2.0\"])"), 1);
    EXPECT_EQ(XPath(file, "count(/ORLO_JQL/Data/LineSet[@name=\"A\"]/Settings)"), 1);  // the lineset's stays
    // The antenna separation of 1.0 m is split evenly about the centre: receiver at +0.5,
    // transmitter at -0.5.
    EXPECT_EQ(XPath(file, "number(" + kLine1 + "/Settings/Antenna/Receiver/AntPosition/@Y)"), 0.5);
    EXPECT_EQ(XPath(file, "number(" + kLine1 + "/Settings/Antenna/Transmitter/AntPosition/@Y)"), -0.5);
    EXPECT_EQ(XPath(file, "number(" + kLine1 + "/Settings/Trace/@sample_cnt)"), 256);
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/Settings/SurveyMode)"), 1);  // the copied one, overwritten
    EXPECT_EQ(XPath(file, "number(" + kLine1 + "/DataFile[@ext=\"HD+DT1\"]/DataSampleCnt/@dim2)"), 100);
    EXPECT_EQ(XPath(file, "number(" + kLine1 + "/DataFile[@ext=\"HD+DT1\"]/Odometer/@end)"), 4.95);
    // The whole sub-block is written, all 23 elements of it, and not only those the relationship
    // sets.
    EXPECT_EQ(XPath(file, "count(/ORLO_JQL/VADRO_Mapper_Settings/LocalWorld_Settings/*)"), 23);

    // A second document object is used, so the values come from the file and not from the memory
    // of the edited one.
    QrbJql120 reloaded;
    ASSERT_EQ(reloaded.Load(file), 1);
    Relationship read;
    ASSERT_TRUE(reloaded.GetGpsToDataRelationship(read));
    EXPECT_TRUE(Relationship::ApproximatlyEqual(read, relationship, 1e-9, 1e-12, false, false)) << read;
    auto set = reloaded.Begin();
    ++set;  // lineset "A"
    auto line = reloaded.Begin(set);
    ASSERT_EQ(line->first.first, "Line 1");
    // Data files are looked up by their path below the grid file's directory, not by the bare
    // name.
    auto hd = line->second.find(dir_ / "old/L1.HD");
    ASSERT_NE(hd, line->second.end());
    ASSERT_EQ(hd->second.size(), positions.size());
    auto expected = positions.begin();
    for (const JqlLinePos& p : hd->second) {
        // Equality is exact, so even 5400456.81 must come back as the same double.
        EXPECT_EQ(p.X(UNIT_TYPE::METER), expected->X(UNIT_TYPE::METER));
        EXPECT_EQ(p.Y(UNIT_TYPE::METER), expected->Y(UNIT_TYPE::METER));
        const double z = expected->Z(UNIT_TYPE::METER);
        // NaN is not equal to itself, so an unknown elevation needs its own test.
        if (std::isnan(z))
            EXPECT_TRUE(std::isnan(p.Z(UNIT_TYPE::METER)));
        else
            EXPECT_EQ(p.Z(UNIT_TYPE::METER), z);
        EXPECT_EQ(p.normalized_file_pos, expected->normalized_file_pos);
        ++expected;
    }
}

// A grid file read and saved again by a user whose locale writes a decimal comma is the same file: its
// fractions are neither cut at the point on reading nor written with a comma.
TEST_F(GridEdit, ReadAndSavedTheSameUnderADecimalCommaLocale) {
    const std::list<JqlLinePos> positions = {Pos(0.25, 2.5, 1.125, 0), Pos(500123.37, 5400456.81, 0.1, 1)};
    ASSERT_TRUE(document_.GotoLineNode(&lineset_a_, "Line 1"));
    EXPECT_TRUE(document_.SetPos(positions.begin(), positions.end()));
    EXPECT_TRUE(document_.SetGpsToDataRelationship(
        Relationship(Orlo::S2DPoint(-80.25, 43.5), Orlo::S2DPoint(1, 2), Orlo::S2DPoint(-80.2497, 43.5002),
                     Orlo::S2DPoint(11, 32), 0.3, Relationship::EType::eDestinationOrientation)));
    ASSERT_TRUE(document_.Save(nullptr));
    const fs::path file = dir_ / "grid.jql", again = dir_ / "again.jql";
    {
        // Both the load and the save happen inside this block, so reading and writing are each
        // tried under the comma locale. The reference file was saved before the locale changed.
        Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
        if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        QrbJql120 reloaded;
        ASSERT_EQ(reloaded.Load(file), 1);
        ASSERT_TRUE(reloaded.Save(again.c_str()));
    }
    EXPECT_EQ(ReadFileBytes(again), ReadFileBytes(file));
    // Makes sure the compared files hold a fraction written with a point; without one, equal bytes
    // would prove little.
    EXPECT_NE(ReadFileBytes(file).find("2.5"), std::string::npos);
}

TEST_F(GridEdit, LineLevelFailuresWriteNothing) {
    ASSERT_TRUE(document_.GotoLineNode(&lineset_a_, "Line 2"));
    std::list<JqlLinePos> none;
    // An empty range is accepted and returns true; it is not treated as an error.
    EXPECT_TRUE(document_.SetPos(none.begin(), none.end()));  // HD+DT1 without GPS: fine
    ASSERT_TRUE(document_.GotoLineNode(&lineset_a_, "Line 2"));
    // Two default-constructed iterators form an empty range of fiducials.
    EXPECT_TRUE(document_.SetFids(QrbJql::FidIterator(), QrbJql::FidIterator()));
    const std::string b = "B";
    // The line name contains a colon and must still be found as one name within lineset B.
    ASSERT_TRUE(document_.GotoLineNode(&b, "A:B"));
    ASSERT_TRUE(document_.Save(nullptr));
    EXPECT_EQ(XPath(dir_ / "grid.jql", "count(//Line[@name=\"Line 2\"]//Position)"), 0);
}

TEST_F(GridEdit, GpsFileIsReplacedOnlyWhenTheNewEntryCanBeMade) {
    // A line whose data file has a single position: the old GPS entry must survive.
    WriteFileBytes(dir_ / "one.jql", [] {
        std::string text = QrbJqlFixtureText();
        // Has to match the fixture's text exactly: if it is not found, erase at npos throws
        // std::out_of_range.
        const std::string second =
            "<Position X=\"0\" Y=\"5\" Z=\"0\" normalized_file_pos=\"1\" units=\"m\"/>";
        text.erase(text.find(second), second.size());
        return text;
    }());
    QrbJql120 one;
    ASSERT_EQ(one.Load(dir_ / "one.jql"), 1);
    ASSERT_TRUE(one.GotoLineNode(&lineset_a_, "Line 1"));
    // One position is not enough to make the new entry, so the call returns false. The checks
    // after saving show the old L1 entry still there.
    EXPECT_FALSE(one.SetGpsFile("NEW", "gps"));
    ASSERT_TRUE(one.Save(nullptr));
    EXPECT_EQ(XPath(dir_ / "one.jql", "count(" + kLine1 + "/DataFile[@ext=\"GPS\"])"), 1);
    EXPECT_EQ(XPath(dir_ / "one.jql", "count(" + kLine1 + "/DataFile[@name=\"L1\"][@ext=\"GPS\"])"), 1);

    ASSERT_TRUE(document_.GotoLineNode(&lineset_a_, "Line 1"));
    // The backslash must reach the file unchanged, as the FileDirPath check below shows.
    EXPECT_TRUE(document_.SetGpsFile("NEW", "gps\\dir"));
    ASSERT_TRUE(document_.Save(nullptr));
    const fs::path file = dir_ / "grid.jql";
    EXPECT_EQ(XPath(file, "count(" + kLine1 + "/DataFile[@ext=\"GPS\"])"), 1);
    const std::string gps = kLine1 + "/DataFile[@name=\"NEW\"][@ext=\"GPS\"][@seq=\"1\"]";
    // The new entry holds the two positions the line's data file has in the fixture, along with
    // one odometer element.
    EXPECT_EQ(XPath(file, "count(" + gps + "/Position)"), 2);
    EXPECT_EQ(XPath(file, "count(" + gps + "/Odometer)"), 1);
    EXPECT_EQ(XPath(file, "count(" + gps + "/FileType[@UID=\"GPS@@@\"])"), 1);
    EXPECT_EQ(XPath(file, "count(" + gps + "/FileDirPath[text()=\"gps\\dir\"])"), 1);
}

TEST_F(GridEdit, LinesetOperations) {
    try {
        document_.RenameLineSet("Z", "Y");
        // Reached only if renaming an unknown lineset does not throw.
        ADD_FAILURE();
    } catch (const CError& e) {
        EXPECT_EQ(e.Code(), -31);
    }
    EXPECT_THROW(document_.MakeSingleLineSet(nullptr), CError);
    // Drops the other linesets, so after the rename the iteration below finds "Bee" and then the
    // end.
    document_.MakeSingleLineSet("B");
    ASSERT_TRUE(document_.RenameLineSet("B", "Bee"));
    auto set = document_.Begin();
    ASSERT_NE(set, document_.End());
    EXPECT_EQ(set->first, "Bee");
    EXPECT_EQ(++set, document_.End());

    // A document with a data directory text keeps its paths.
    ScratchDir other;
    std::string text = QrbJqlFixtureText();
    // 27 is the length of the empty element, 13 characters for the opening tag and 14 for the
    // closing one.
    text.replace(text.find("<DataDirPath></DataDirPath>"), 27, "<DataDirPath>data</DataDirPath>");
    WriteFileBytes(other / "grid.jql", text);
    QrbJql120 with_dir;
    ASSERT_EQ(with_dir.Load(other / "grid.jql"), 1);
    // Refused because this document has a data directory; the fixture's own document has none and
    // takes the prefix in the next call.
    EXPECT_FALSE(with_dir.PrefixDataPath("x"));
    EXPECT_TRUE(document_.PrefixDataPath("x\\"));
    ASSERT_TRUE(document_.Save(nullptr));
    // The prefix is joined as it stands, so it brings its own separator: "x\" and "sub\deep" make
    // "x\sub\deep".
    EXPECT_EQ(XPath(dir_ / "grid.jql", "count(//FileDirPath[text()=\"x\\sub\\deep\"])"), 1);
}
