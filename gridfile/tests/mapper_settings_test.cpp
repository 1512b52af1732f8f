/*
 * Checks that the mapper settings sub-block of a grid file survives writing and reading, and that
 * it converts to and from a coordinate relationship. Files are made in two ways: by the settings
 * object writing into a loaded document, and by a helper that builds the viewer's text and inserts
 * it into the fixture. Reading takes two steps, loading the document and then reading the settings
 * from it. Later tests remove or damage single elements to show which defaults stay and which
 * errors stop the load.
 */
#include "gridfile/blocks/mapper_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "gridfile/qrb_jql120.h"
#include "gridfile/tests/qrb_jql_fixture.h"
#include "testing/scratch_dir.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;
using Orlo::JqlVadroMapperSettings;
using Orlo::QrbJql120;
using Orlo::UNIT_TYPE;
using Orlo::Testing::QrbJqlFixtureText;
using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

namespace {

// The fractions are sums of powers of two, such as .125 and .0625, so both number styles print
// them in full and the tests can compare with exact equality. GPSConfiguration is left at its
// default.
JqlVadroMapperSettings Sample() {
    JqlVadroMapperSettings s;
    s.AutoImport = true;
    s.FiducialsNotImported = true;
    s.LocalWorld_Settings = 1;
    s.EnableGPS = 1;
    s.TwoPointDefinition = true;
    s.Ratio_CHeckBox = false;
    s.Fit_Grid = true;
    s.zone_number = 17;
    s.zone_letter = 'T';
    s.Shift_X = 630084.125;
    s.Shift_Y = 4833438.5;
    s.Rotation = -12.25;
    s.Local_X_P1 = 1.5;
    s.Local_Y_P1 = 2.75;
    s.EASTING_LATITUDE_P1 = 630084.125;
    s.NORTHING_LONGITUDE_P1 = 4833438.5;
    s.Zone1 = "17T";
    s.Local_X_P2 = 21.5;
    s.Local_Y_P2 = 42.0;
    s.EASTING_LATITUDE_P2 = 630104.0625;
    s.NORTHING_LONGITUDE_P2 = 4833478.25;
    s.Zone2 = "17T";
    s.Unit = UNIT_TYPE::FOOT;
    return s;
}

// The sub-block as the slice viewer writes it: reals in "%.15f", the zone as "%d%c", the unit as "m" or "f".
std::string ViewerBlock(const JqlVadroMapperSettings& s) {
    auto real = [](const char* name, double v) {
        // The longest entry here, NORTHING_LONGITUDE_P1 with 4833438.5, takes 70 characters.
        // snprintf cuts anything that does not fit, which would lose the closing tag and break the
        // XML.
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "<%s>%.15f</%s>", name, v, name);
        return std::string(buffer);
    };
    auto flag = [](const char* name, bool v) {
        return std::string("<") + name + ">" + (v ? "Y" : "N") + "</" + name + ">";
    };
    auto text = [](const char* name, const std::string& v) {
        return std::string("<") + name + ">" + v + "</" + name + ">";
    };
    // The container and one of its children have the same name, so a plain text search for that
    // tag finds the container first. The zone is built by adding the letter to the number's text:
    // 17 and 'T' give "17T".
    return "<LocalWorld_Settings>" + flag("AutoImport", s.AutoImport) +
           flag("FiducialsNotImported", s.FiducialsNotImported) +
           text("GPSConfiguration", s.GPSConfiguration) +
           text("LocalWorld_Settings", std::to_string(s.LocalWorld_Settings)) +
           text("EnableGPS", std::to_string(s.EnableGPS)) + flag("TwoPointDefinition", s.TwoPointDefinition) +
           flag("Ratio_CHeckBox", s.Ratio_CHeckBox) + flag("Fit_Grid", s.Fit_Grid) +
           text("Zone", std::to_string(s.zone_number) + s.zone_letter) + real("Shift_X", s.Shift_X) +
           real("Shift_Y", s.Shift_Y) + real("Rotation", s.Rotation) + real("Local_X_P1", s.Local_X_P1) +
           real("Local_Y_P1", s.Local_Y_P1) + real("EASTING_LATITUDE_P1", s.EASTING_LATITUDE_P1) +
           real("NORTHING_LONGITUDE_P1", s.NORTHING_LONGITUDE_P1) + text("Zone1", s.Zone1) +
           real("Local_X_P2", s.Local_X_P2) + real("Local_Y_P2", s.Local_Y_P2) +
           real("EASTING_LATITUDE_P2", s.EASTING_LATITUDE_P2) +
           real("NORTHING_LONGITUDE_P2", s.NORTHING_LONGITUDE_P2) + text("Zone2", s.Zone2) +
           text("Unit", s.Unit == UNIT_TYPE::FOOT ? "f" : "m") + "</LocalWorld_Settings>";
}

std::string WithBlock(const std::string& block) {
    std::string text = QrbJqlFixtureText();
    // Inserts just before the closing tag, making the block the last child. The fixture must
    // contain that tag, since inserting at npos throws std::out_of_range.
    text.insert(text.find("</VADRO_Mapper_Settings>"), block);
    return text;
}

// Compares doubles exactly, so a lost digit in either number style fails. A new member of the
// settings has to be added here, or a difference in it goes unnoticed.
void ExpectSameMembers(const JqlVadroMapperSettings& a, const JqlVadroMapperSettings& b) {
    EXPECT_EQ(a.AutoImport, b.AutoImport);
    EXPECT_EQ(a.FiducialsNotImported, b.FiducialsNotImported);
    EXPECT_EQ(a.GPSConfiguration, b.GPSConfiguration);
    EXPECT_EQ(a.LocalWorld_Settings, b.LocalWorld_Settings);
    EXPECT_EQ(a.EnableGPS, b.EnableGPS);
    EXPECT_EQ(a.TwoPointDefinition, b.TwoPointDefinition);
    EXPECT_EQ(a.Ratio_CHeckBox, b.Ratio_CHeckBox);
    EXPECT_EQ(a.Fit_Grid, b.Fit_Grid);
    EXPECT_EQ(a.zone_number, b.zone_number);
    EXPECT_EQ(a.zone_letter, b.zone_letter);
    EXPECT_EQ(a.Shift_X, b.Shift_X);
    EXPECT_EQ(a.Shift_Y, b.Shift_Y);
    EXPECT_EQ(a.Rotation, b.Rotation);
    EXPECT_EQ(a.Local_X_P1, b.Local_X_P1);
    EXPECT_EQ(a.Local_Y_P1, b.Local_Y_P1);
    EXPECT_EQ(a.EASTING_LATITUDE_P1, b.EASTING_LATITUDE_P1);
    EXPECT_EQ(a.NORTHING_LONGITUDE_P1, b.NORTHING_LONGITUDE_P1);
    EXPECT_EQ(a.Zone1, b.Zone1);
    EXPECT_EQ(a.Local_X_P2, b.Local_X_P2);
    EXPECT_EQ(a.Local_Y_P2, b.Local_Y_P2);
    EXPECT_EQ(a.EASTING_LATITUDE_P2, b.EASTING_LATITUDE_P2);
    EXPECT_EQ(a.NORTHING_LONGITUDE_P2, b.NORTHING_LONGITUDE_P2);
    EXPECT_EQ(a.Zone2, b.Zone2);
    EXPECT_EQ(a.Unit, b.Unit);
}

// Hands back the settings even when Read is expected to return false, so callers can check which
// defaults remained.
JqlVadroMapperSettings ReadBack(const fs::path& file, bool expected = true) {
    QrbJql120 document;
    EXPECT_EQ(document.Load(file), 1);
    JqlVadroMapperSettings read;
    EXPECT_EQ(read.Read(document), expected);
    return read;
}

}  // namespace

TEST(MapperSettings, BothNumberStylesReadToTheSameMembers) {
    ScratchDir dir;
    const JqlVadroMapperSettings sample = Sample();

    WriteFileBytes(dir / "ours.jql", QrbJqlFixtureText());
    {
        QrbJql120 document;
        ASSERT_EQ(document.Load(dir / "ours.jql"), 1);
        ASSERT_TRUE(sample.Write(document));
        // A null path saves to the file the document was loaded from, which is the one read back
        // below.
        ASSERT_TRUE(document.Save(nullptr));
    }
    WriteFileBytes(dir / "viewer.jql", WithBlock(ViewerBlock(sample)));

    const JqlVadroMapperSettings ours = ReadBack(dir / "ours.jql");
    const JqlVadroMapperSettings viewer = ReadBack(dir / "viewer.jql");
    // Each is compared with the sample rather than only with the other, so a mistake common to
    // both readings cannot hide.
    ExpectSameMembers(ours, sample);
    ExpectSameMembers(viewer, sample);
    // The settings object writes the shortest exact text, where the viewer's style would give
    // -12.250000000000000.
    EXPECT_NE(ReadFileBytes(dir / "ours.jql").find("<Rotation>-12.25</Rotation>"), std::string::npos);
}

TEST(MapperSettings, ExactFormWhileTheBlockWritesShortFormOtherwise) {
    ScratchDir dir;
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
    JqlVadroMapperSettings s;
    // 0.1 has no exact binary form, so it tells the two styles apart: 17 significant digits give
    // 0.10000000000000001, the short form gives 0.1.
    s.Shift_X = 0.1;
    ASSERT_TRUE(s.Write(document));
    // SetSubNodeValue writes below the current node, so the document has to be moved to Data
    // first.
    ASSERT_TRUE(document.GotoNode("/ORLO_JQL/Data", false));
    ASSERT_TRUE(document.SetSubNodeValue(0.1, "Short", nullptr));  // the document's own form is back
    ASSERT_TRUE(document.Save(nullptr));
    const std::string text = ReadFileBytes(dir / "grid.jql");
    EXPECT_NE(text.find("<Shift_X>0.10000000000000001</Shift_X>"), std::string::npos);
    EXPECT_NE(text.find("<Short>0.1</Short>"), std::string::npos);
}

TEST(MapperSettings, ZonesAndIncompleteBlocks) {
    ScratchDir dir;
    // The rows try a plain zone, a lower-case letter that is read as upper case, the letter O,
    // which UTM does not use, and 61, which is past the last UTM zone. A refused zone gives number
    // -1 and letter 0 but does not make the read fail.
    struct Case {
        const char* zone;
        int number;
        char letter;
        bool complete;
    };
    // An empty Zone has no text to read: like a missing one it states no zone, and the rest is read.
    const Case cases[] = {{"17T", 17, 'T', true},
                          {"17t", 17, 'T', true},
                          {"17O", -1, 0, true},
                          {"61T", -1, 0, true},
                          {"", -1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        std::string block = ViewerBlock(Sample());
        // 16 is the length of "<Zone>17T</Zone>". The closing bracket in the search text keeps
        // Zone1 and Zone2 from matching.
        block.replace(block.find("<Zone>17T</Zone>"), 16, std::string("<Zone>") + c.zone + "</Zone>");
        WriteFileBytes(dir / "grid.jql", WithBlock(block));
        const JqlVadroMapperSettings read = ReadBack(dir / "grid.jql", c.complete);
        EXPECT_EQ(read.zone_number, c.number);
        EXPECT_EQ(read.zone_letter, c.letter);
        // Rotation comes after Zone in the block, so this shows that reading goes on past a
        // refused zone.
        EXPECT_EQ(read.Rotation, -12.25);
    }

    // The viewer leaves Zone out when no zone is stated: every other element is still read, and
    // elements the file lacks keep their defaults.
    std::string block = ViewerBlock(Sample());
    block.erase(block.find("<Zone>17T</Zone>"), 16);
    // Removes the element with its tags: 10 is the length of "</Shift_Y>", and the 7 in the next
    // statement is that of "</Unit>".
    block.erase(block.find("<Shift_Y>"), block.find("</Shift_Y>") + 10 - block.find("<Shift_Y>"));
    block.erase(block.find("<Unit>"), block.find("</Unit>") + 7 - block.find("<Unit>"));
    WriteFileBytes(dir / "grid.jql", WithBlock(block));
    const JqlVadroMapperSettings partial = ReadBack(dir / "grid.jql", true);
    EXPECT_EQ(partial.zone_number, -1);
    EXPECT_EQ(partial.EnableGPS, 1);
    EXPECT_EQ(partial.LocalWorld_Settings, 1);
    EXPECT_EQ(partial.Shift_X, 630084.125);
    // The sample has 4833438.5 here, so 0.0 can only be the default.
    EXPECT_EQ(partial.Shift_Y, 0.0);
    EXPECT_EQ(partial.Rotation, -12.25);
    EXPECT_EQ(partial.Local_Y_P2, 42.0);
    EXPECT_EQ(partial.NORTHING_LONGITUDE_P2, 4833478.25);
    EXPECT_EQ(partial.Zone2, "17T");
    // The sample was in feet; with the element gone the default of metres applies.
    EXPECT_EQ(partial.Unit, UNIT_TYPE::METER);
    {
        QrbJql120 document;
        ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
        Orlo::Transform::SCoordinateRelationship r;
        // A block without a Zone is still enough for the document to give a relationship.
        EXPECT_TRUE(document.GetGpsToDataRelationship(r));
    }

    // Without the block nothing is read and the defaults stay; the document then holds no relationship.
    WriteFileBytes(dir / "grid.jql", QrbJqlFixtureText());
    QrbJql120 document;
    ASSERT_EQ(document.Load(dir / "grid.jql"), 1);
    JqlVadroMapperSettings none;
    EXPECT_FALSE(none.Read(document));
    // A refused read must not leave the object half changed, so it is compared with a newly made
    // one.
    ExpectSameMembers(none, JqlVadroMapperSettings());
    Orlo::Transform::SCoordinateRelationship r;
    EXPECT_FALSE(document.GetGpsToDataRelationship(r));
}

// The kind of the control points: 0 is latitude and longitude, every other kind UTM in the block's zone.
TEST(MapperSettings, OnlyKindZeroIsGeographic) {
    for (int kind : {0, 1, 2, 5}) {
        SCOPED_TRACE(kind);
        // The points keep their UTM-sized numbers for each kind. For kind 0 they pass through
        // unchanged as if they were degrees, which shows that no conversion took place.
        JqlVadroMapperSettings s = Sample();
        s.LocalWorld_Settings = kind;
        EXPECT_EQ(s.PointsInUtm(), kind != 0);
        Orlo::Transform::SCoordinateRelationship r;
        s.GetGpsToDataRelationship(r);
        if (kind == 0) {
            EXPECT_EQ(r.primary_source.x, 630084.125);
        } else {
            // UTM 17T converted to longitude and latitude.
            EXPECT_NEAR(r.primary_source.x, -79.4, 0.1);
            EXPECT_NEAR(r.primary_source.y, 43.6, 0.1);
        }
    }
}

TEST(MapperSettings, RelationshipScalesFeetAndTwoPointFlags) {
    // The sample is in feet, has two points and has the ratio box off; the checks below depend on
    // these three settings.
    JqlVadroMapperSettings s = Sample();
    s.LocalWorld_Settings = 0;
    // Geographic points as the transform library takes them: x longitude, y latitude.
    s.EASTING_LATITUDE_P1 = -80.25;
    s.NORTHING_LONGITUDE_P1 = 43.5;
    Orlo::Transform::SCoordinateRelationship r;
    s.GetGpsToDataRelationship(r);
    // Local positions come out in metres: 1.5 ft * 0.3048 = 0.4572 m, and 42 ft is 12.8016 m.
    EXPECT_DOUBLE_EQ(r.primary_destination.x, 1.5 * 0.3048);
    EXPECT_DOUBLE_EQ(r.secondary_destination.y, 42.0 * 0.3048);
    EXPECT_EQ(r.primary_source.x, -80.25);
    EXPECT_EQ(r.derived_parameter, Orlo::Transform::SCoordinateRelationship::EType::eDestinationOrientation);
    // The angle changes sign on the way: a Rotation of -12.25 becomes an orientation of +12.25.
    EXPECT_DOUBLE_EQ(r.destination_orientation_angle_deg(), 12.25);

    JqlVadroMapperSettings back;
    // Cleared beforehand, so the check below proves that the call sets it.
    back.Ratio_CHeckBox = false;
    back.SetGpsToDataRelationship(r);
    EXPECT_TRUE(back.TwoPointDefinition);
    EXPECT_TRUE(back.Ratio_CHeckBox);
    EXPECT_EQ(back.EnableGPS, 1);
    EXPECT_EQ(back.LocalWorld_Settings, 0);
    EXPECT_EQ(back.Zone1, "0");
    // Zones are 6 degrees wide and start at -180: (-80.25 + 180) / 6 = 16.6, which falls in the
    // 17th.
    EXPECT_EQ(back.zone_number, 17);  // from the first point's longitude
    // The relationship holds metres, so the settings take that unit and the original feet are not
    // restored.
    EXPECT_EQ(back.Unit, UNIT_TYPE::METER);
    EXPECT_DOUBLE_EQ(back.Local_X_P1, 1.5 * 0.3048);
}

// A number of the block that does not convert is the file's fault: loading the grid reports it as the
// grid document's error, never as the conversion library's.
TEST(MapperSettings, UnreadableNumberFailsTheLoadAsCError) {
    ScratchDir dir;
    for (const char* element : {"Shift_X", "LocalWorld_Settings"}) {
        SCOPED_TRACE(element);
        std::string block = ViewerBlock(Sample());
        const std::string open = std::string("<") + element + ">";
        // Searching from one character past the container's opening tag makes the second case hit
        // the inner LocalWorld_Settings, which holds the number. Without the offset the "x" would
        // land directly inside the container.
        const auto at = block.find(open, block.find("<LocalWorld_Settings>") + 1);
        ASSERT_NE(at, std::string::npos);
        // Placed in front of the first digit, so that no leading part of the text converts.
        block.insert(at + open.size(), "x");
        WriteFileBytes(dir / "grid.jql", WithBlock(block));
        QrbJql120 document;
        try {
            document.Load(dir / "grid.jql");
            // Reached only when Load returns without throwing. An exception of another type is not
            // caught below and also fails the test.
            FAIL() << "loaded an unreadable number";
        } catch (const Orlo::CError& e) {
            EXPECT_EQ(e.Code(), -39);
            EXPECT_STREQ(e.Source(), "qrb_jql");
        }
    }
}
