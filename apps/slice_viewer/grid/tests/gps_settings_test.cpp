// The grid's GPS settings node: defaults without it, what each value reads as, what a save keeps of the
// file (checked with xmllint) and what the grid file library then reads of it.
#include "apps/slice_viewer/grid/gps_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "gridfile/blocks/mapper_settings.h"
#include "gridfile/qrb_jql120.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"

namespace Orlo::Kordel {
namespace {

using Orlo::Testing::ReadFileBytes;
using Orlo::Testing::RunCommand;
using Orlo::Testing::ScratchDir;
using Orlo::Testing::WriteFileBytes;

/// A synthetic grid file with `extra` placed before the root's end tag.
std::filesystem::path GridWith(const ScratchDir& dir, const std::string& extra) {
    // The text goes in front of the last end tag of the root, so it becomes the last children of
    // the root element, beside the data.
    const auto path = dir / "g.jql";
    std::string text = Orlo::Testing::SyntheticGridText({});
    text.insert(text.rfind("</ORLO_JQL>"), extra);
    WriteFileBytes(path, text);
    return path;
}

// The expression is put between double quotes for the shell, so text inside it must use single
// quotes. One line end is cut, so an empty string result compares equal to "".
std::string XPath(const std::filesystem::path& file, const std::string& expression) {
    std::string out = RunCommand("xmllint --xpath \"" + expression + "\" '" + file.string() + "'");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

SCreatedBy Author() {
    SCreatedBy a;
    a.name = "Kordel";
    a.version = "1.0";
    a.DIP = "P1";
    return a;
}

TEST(KordelGpsSettings, WithoutTheNodeEverythingIsDefaultAndNothingIsAdded) {
    ScratchDir dir;
    const auto path = GridWith(dir, "");
    CJQLXmlFile file;
    ASSERT_EQ(file.Initialize(path.string()), 1);
    SGPSSettings s;
    // A value other than the default, so the check shows that loading sets the field back and does
    // not merely leave it alone.
    s.cursorColour = 7;
    ASSERT_EQ(LoadGPSSettingsFromJQL(s, &file), 0);
    const SGPSSettings d = DefaultGPSSettings();
    // Colours keep red in the low byte: 255 is pure red.
    EXPECT_EQ(s.cursorColour, 255u);
    EXPECT_EQ(s.localWorld, d.localWorld);
    EXPECT_EQ(s.localWorld.mode, 2);
    EXPECT_EQ(s.localWorld.points[1].zoneNumber, 17);
    EXPECT_NE(s.formatTemplate, "");
    // The styles come in pairs, with the active style of a kind at 2 * kind; all eight have to
    // match the defaults.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(s.styles[k], d.styles[k]) << k;
    EXPECT_EQ(s.styles[2 * eRawGps].lineColour, 128 * 256 + 128 * 65536);
    // Saving after the load shows that reading a file without the node does not create the node in
    // the document.
    ASSERT_EQ(file.Save(path.string()), 0);
    EXPECT_EQ(ReadFileBytes(path).find("VADRO_Mapper_Settings"), std::string::npos);
    EXPECT_EQ(LoadGPSSettingsFromJQL(s, nullptr), -1);
}

TEST(KordelGpsSettings, ValuesAsTheyRead) {
    struct Case {
        const char* zone;
        const char* unit;
        int number;
        char letter;
        Enum<UNIT_TYPE> read;
    };
    // A zone without a letter reads as T, and of these units "ft" alone gives feet: "mm" is taken
    // as metres too.
    const Case cases[] = {{"9S", "ft", 9, 'S', {UNIT_TYPE::FOOT}},
                          {"17", "m", 17, 'T', {UNIT_TYPE::METER}},
                          {"17U", "mm", 17, 'U', {UNIT_TYPE::METER}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScratchDir dir;
        // The node leaves out General and gives fixed styles values of their own, so the checks
        // below can tell a value read from one that is set regardless of the file.
        const std::string node =
            std::string("<VADRO_Mapper_Settings><LocalWorld_Settings><Zone>") + c.zone + "</Zone><Unit>" +
            c.unit +
            "</Unit><TwoPointDefinition>y</TwoPointDefinition></LocalWorld_Settings><LineDisplay_Settings>"
            "<LocalXYActive><Line_Style>4</Line_Style><Line_Color>1,2,3</Line_Color></LocalXYActive>"
            "<GPS_TraceActive><Line_Style>1</Line_Style><Line_Weight>9</Line_Weight><Line_Color>1,2,3</"
            "Line_Color>"
            "</GPS_TraceActive><Raw_GPSActive><Selected>N</Selected><MarkerSize>11</MarkerSize></"
            "Raw_GPSActive>"
            "</LineDisplay_Settings></VADRO_Mapper_Settings>";
        const auto path = GridWith(dir, node);
        CJQLXmlFile file;
        ASSERT_EQ(file.Initialize(path.string()), 1);
        SGPSSettings s;
        ASSERT_EQ(LoadGPSSettingsFromJQL(s, &file), 0);
        EXPECT_EQ(s.localWorld.statedZone, c.number);
        EXPECT_EQ(s.localWorld.statedZoneLetter, c.letter);
        // A two-point definition works in the stated zone.
        EXPECT_EQ(s.localWorld.workingZone, c.number);
        EXPECT_EQ(s.localWorld.unit, c.read);
        // The local styles and the GPS track's line and marker styles are fixed; the rest is read.
        EXPECT_EQ(s.styles[2 * eLocalXY], DefaultGPSSettings().styles[2 * eLocalXY]);
        // The file says style 1 and weight 9 for the GPS track, yet 5 and 0 come out; of this node
        // the colour is what gets through.
        EXPECT_EQ(s.styles[2 * eGpsTrace].lineStyle, 5);
        EXPECT_EQ(s.styles[2 * eGpsTrace].lineWeight, 0);
        EXPECT_EQ(s.styles[2 * eGpsTrace].lineColour, 1 + 2 * 256 + 3 * 65536);
        EXPECT_EQ(s.styles[2 * eRawGps].markerSize, 11);
        EXPECT_EQ(s.selected[eRawGps], 0);
        // There is no General element here, so the cursor keeps the default red.
        EXPECT_EQ(s.cursorColour, 255u);
    }
}

TEST(KordelGpsSettings, SaveKeepsTheOtherColoursAndTheGridFileLibraryReadsTheSameRecord) {
    struct Case {
        int kind;
        int zone;
    };
    // UTM with a zone, geographic without one (-1), and kind 1 with a zone.
    for (const Case c : {Case{2, 9}, Case{0, -1}, Case{1, 33}}) {
        SCOPED_TRACE(c.kind);
        ScratchDir dir;
        // The file starts with a Parameters element beside the settings, which a save removes, and
        // with two colours that SGPSSettings is not asked for here, which a save must leave alone.
        const auto path = GridWith(dir,
                                   "<Parameters><Old>1</Old></Parameters><VADRO_Mapper_Settings><General>"
                                   "<Lines_Colour>1,2,3</Lines_Colour><Cursor_Colour>0,0,255</Cursor_Colour>"
                                   "<Scale_Colour>4,5,6</Scale_Colour></General></VADRO_Mapper_Settings>");
        CJQLXmlFile file;
        ASSERT_EQ(file.Initialize(path.string()), 1);
        SGPSSettings s;
        ASSERT_EQ(LoadGPSSettingsFromJQL(s, &file), 0);
        // The text 0,0,255 is blue, which sits in the third byte: 255 * 65536.
        EXPECT_EQ(s.cursorColour, 255u * 65536u);
        s.cursorColour = 0x00FF00;
        SLocalWorldSettings& w = s.localWorld;
        w.coordinateKind = c.kind;
        w.statedZone = c.zone;
        w.statedZoneLetter = 'S';
        // These fractions are exact in binary, so the comparisons after the round trip can ask for
        // equality.
        w.shiftX = 512345.25;
        w.shiftY = 4321000.5;
        w.rotation = -12.5;
        // The order is local X and Y, northing or longitude, easting or latitude, ellipsoid, zone
        // number and letter. The northing comes before the easting.
        w.points[0] = {1.5, 2.5, 4321001.0, 512346.0, 23, 9, 'S'};
        w.points[1] = {10.0, 20.0, 4321020.0, 512356.0, 23, 9, 'S'};
        // Saved twice on purpose: the second save must update the elements in place, so there is
        // still one ModifiedBy entry and there are eight line styles. Both change the document in
        // memory, and Save then writes the file.
        ASSERT_EQ(SaveGPSSettingsToJQL(s, &file, Author()), 0);
        ASSERT_EQ(SaveGPSSettingsToJQL(s, &file, Author()), 0);
        ASSERT_EQ(file.Save(path.string()), 0);

        EXPECT_EQ(RunCommand("xmllint --noout '" + path.string() + "' && echo ok"), "ok\n");
        const std::string node = "/ORLO_JQL/VADRO_Mapper_Settings";
        // A zone of -1 must not appear as a number; the query gives an empty text.
        EXPECT_EQ(XPath(path, "string(" + node + "/LocalWorld_Settings/Zone)"),
                  c.zone > 0 ? std::to_string(c.zone) + "S" : "");
        EXPECT_EQ(XPath(path, "string(" + node + "/General/Lines_Colour)"), "1,2,3");
        EXPECT_EQ(XPath(path, "string(" + node + "/General/Scale_Colour)"), "4,5,6");
        EXPECT_EQ(XPath(path, "string(" + node + "/General/Cursor_Colour)"), "0,255,0");
        EXPECT_EQ(XPath(path, "count(/ORLO_JQL/Parameters)"), "0");
        EXPECT_EQ(XPath(path, "count(" + node + "/CreatedBy/ModifiedBy[@comment='Updated Parameters'])"),
                  "1");
        EXPECT_EQ(XPath(path, "count(" + node + "/LineDisplay_Settings/*)"), "8");

        // The grid file library parses the file on its own, so this part fails if the viewer
        // writes names or orders that just its own reader understands.
        QrbJql120 document;
        ASSERT_EQ(document.Load(path), 1);
        JqlVadroMapperSettings read;
        ASSERT_TRUE(read.Read(document));
        EXPECT_EQ(read.LocalWorld_Settings, c.kind);
        // Kind 0 means geographic points; for 1 and 2 the points are in UTM.
        EXPECT_EQ(read.PointsInUtm(), c.kind != 0);
        EXPECT_EQ(read.zone_number, c.zone);
        EXPECT_EQ(read.Shift_X, 512345.25);
        EXPECT_EQ(read.Shift_Y, 4321000.5);
        EXPECT_EQ(read.Rotation, -12.5);
        EXPECT_EQ(read.Local_X_P1, 1.5);
        EXPECT_EQ(read.Local_Y_P2, 20.0);
        EXPECT_EQ(read.EASTING_LATITUDE_P2, 512356.0);
        EXPECT_EQ(read.NORTHING_LONGITUDE_P1, 4321001.0);
        EXPECT_EQ(read.Zone1, "9S");
        EXPECT_EQ(read.Unit, UNIT_TYPE::METER);

        // And the viewer reads back what it wrote.
        CJQLXmlFile again;
        ASSERT_EQ(again.Initialize(path.string()), 1);
        SGPSSettings back;
        ASSERT_EQ(LoadGPSSettingsFromJQL(back, &again), 0);
        EXPECT_EQ(back.localWorld.statedZone, c.zone);
        SControlPoint stored = w.points[1];
        stored.ellipsoid = 0;  // the file keeps no ellipsoid per point
        EXPECT_EQ(back.localWorld.points[1], stored);
        EXPECT_EQ(back.localWorld.rotation, -12.5);
        EXPECT_EQ(back.cursorColour, 0x00FF00u);
    }
}

}  // namespace
}  // namespace Orlo::Kordel
