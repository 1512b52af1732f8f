// The KML document builder: colours with opacity, styles that keep their first definition, hot spots of
// the builder's own icons, folder order, and the text that KML readers take.

#include "project/kml/kml_dom.h"

#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "database/records/lines/line_settings.h"
#include "testing/scratch_dir.h"
#include "utils/core/geometry/position.h"

namespace Orlo {
namespace {

using Testing::RunCommand;

// The search restarts one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa". The tags counted below cannot overlap themselves, so for them this is the plain
// number of occurrences.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/// The tuples of every coordinates element, in document order, each element's on one line.
std::vector<std::string> Coordinates(const std::string& text) {
    std::vector<std::string> out;
    // The search matches the opening tag only; the closing tag has a slash after its bracket and
    // is not found.
    for (std::size_t at = text.find("<coordinates>"); at != std::string::npos;
         at = text.find("<coordinates>", at + 1)) {
        // 13 is the length of the opening tag, so the substring runs from just after it up to the
        // closing tag. Reading it with >> splits on any white space, which makes the result
        // independent of how the writer indents or wraps the tuples.
        std::istringstream tuples(text.substr(at + 13, text.find("</coordinates>", at) - at - 13));
        std::string tuple, line;
        while (tuples >> tuple) line += (line.empty() ? "" : " ") + tuple;
        // An element without tuples still adds an empty string, so the result keeps one entry per
        // element.
        out.push_back(line);
    }
    return out;
}

// The percentage is scaled to 0..255 and truncated: 50 gives 127.5, hence 0x7F, and 1 gives 2.55,
// hence 0x02. The old alpha is replaced, not multiplied: 0xAB at 100 percent becomes 0xFF. The
// lower 24 bits pass through unchanged.
TEST(KmlDom, OpacityReplacesTheAlphaByteOnly) {
    struct Case {
        unsigned long colour;
        unsigned percent;
        unsigned long expected;
    };
    const Case cases[] = {
        {0x000000FFul, 50, 0x7F0000FFul}, {0x000000FFul, 100, 0xFF0000FFul}, {0x000000FFul, 0, 0x000000FFul},
        {0x000000FFul, 1, 0x020000FFul},  {0xAB123456ul, 100, 0xFF123456ul}, {0xFFFFFFFFul, 0, 0x00FFFFFFul},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(CKmlDom::OpacityColor(c.colour, c.percent), c.expected);
    }
}

TEST(KmlDom, TheFirstDefinitionOfAStyleWins) {
    CKmlDom dom;
    EXPECT_TRUE(dom.AddLineStyle("Track", 0xFF0000FFul, 2.0));
    EXPECT_FALSE(dom.AddLineStyle("Track", 0xFF00FF00ul, 7.0));
    // The same name owns a separate icon style.
    EXPECT_TRUE(dom.AddMarkStyle("Track", "kml/images/x.png", 0xFFFFFFFFul, 1.0, nullptr, nullptr));

    // An icon style already there: no line style is added, even under a new line-style name.
    DB::SLineSettings settings;
    settings.marker_style = 9;
    // The top byte is zero here, yet the style must come out opaque: the text is expected to hold
    // ff123456.
    settings.line_color = 0x00123456;
    settings.line_weight = 3;
    EXPECT_TRUE(dom.AddMarkStyle("Pick", "kml/images/y.png", 0xFFFFFFFFul, 1.0, nullptr, nullptr));
    EXPECT_FALSE(dom.AddObsStyle("Pick", settings));
    EXPECT_TRUE(dom.AddObsStyle("Other", settings));

    const std::string text = dom.Str();
    EXPECT_EQ(Count(text, "<Style id=\"line_Track\">"), 1u);
    // Width 2 and this colour come from the first definition. The match includes the line break
    // and eight spaces, so a change of indentation fails it as well.
    EXPECT_NE(text.find("<color>ff0000ff</color>\n        <width>2</width>"), std::string::npos) << text;
    EXPECT_EQ(text.find("ff00ff00"), std::string::npos);
    EXPECT_EQ(Count(text, "<Style id=\"mark_Track\">"), 1u);
    EXPECT_EQ(text.find("line_Pick"), std::string::npos);
    // Marker style 9 has no icon of its own: the images folder alone.
    EXPECT_NE(text.find("<href>kml/images/</href>"), std::string::npos);
    EXPECT_NE(text.find("<Style id=\"line_Other\">"), std::string::npos);
    EXPECT_NE(text.find("<color>ff123456</color>"), std::string::npos);
}

TEST(KmlDom, HotSpotsOfTheBuildersOwnIcons) {
    const int x = 3, y = 5;
    struct Case {
        std::string icon;
        const int* x;
        const int* y;
        std::string hotSpot;  // empty: none written
    };
    const Case cases[] = {
        {"img/flag.png", nullptr, nullptr, "<hotSpot x=\"16\" xunits=\"pixels\" y=\"4\" yunits=\"pixels\"/>"},
        {"img/tag.png", nullptr, nullptr, "<hotSpot x=\"9\" xunits=\"pixels\" y=\"24\" yunits=\"pixels\"/>"},
        {"img/other.png", nullptr, nullptr, ""},
        {"flag.png", nullptr, nullptr, ""},  // not in the images folder
        {"img/flag.png", &x, nullptr, "<hotSpot x=\"16\" xunits=\"pixels\" y=\"4\" yunits=\"pixels\"/>"},
        {"img/other.png", &x, &y, "<hotSpot x=\"3\" xunits=\"pixels\" y=\"5\" yunits=\"pixels\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        // Each case needs a new builder: every case names its style "M", and a second definition
        // under a name already taken would be refused.
        CKmlDom dom("img/");
        ASSERT_TRUE(dom.AddMarkStyle("M", c.icon, 0xFF0000FFul, 0.5, c.x, c.y));
        const std::string text = dom.Str();
        if (c.hotSpot.empty())
            EXPECT_EQ(text.find("<hotSpot"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(c.hotSpot), std::string::npos) << text;
        // The icon path is written as given, whether or not it lies in the images folder.
        EXPECT_NE(text.find("<href>" + c.icon + "</href>"), std::string::npos);
    }
}

TEST(KmlDom, DocumentOrderAndPlacemarks) {
    CKmlDom dom("img/");
    dom.AddLineStyle("Raw GPS", 0xFF0000FFul, 1.0);
    dom.AddMarkStyle("FID", "img/flag.png", 0xFF0000FFul, 0.5, nullptr, nullptr);
    // B is added before A, so the folder check below tells sorting by name from order of
    // insertion.
    dom.Mark(45.5, -75.25, "FID", "B", "in B", "");
    dom.Mark(45.5, -75.25, "FID", "A", "in A", "");
    // Position takes longitude first, whereas Mark and the four-number Line take latitude first.
    const std::list<Position<double>> track = {Position<double>(-75.0, 45.0, 0.0, UNIT_TYPE::METER),
                                               Position<double>(-75.5, 45.25, 0.0, UNIT_TYPE::METER)};
    dom.Line(track.cbegin(), track.cend(), "Raw GPS", "A", "track", "desc");
    dom.Line(1.0, 2.0, 3.0, 4.0, "Unknown", "", "", "");
    // A copy adds to the same document.
    CKmlDom copy = dom;
    copy.Mark(10.0, 20.0, "FID", "", "from the copy", "");

    const std::string text = dom.Str();
    // rfind with position 0 can only match at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n", 0), 0u) << text.substr(0, 60);
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    // The track in folder A has a LineString too; the first one found is the line without a folder
    // only because such placemarks precede the folders.
    const std::size_t unfoldered = text.find("<LineString>");
    const std::size_t copied = text.find("<name>from the copy</name>");
    const std::size_t logo = text.find("<ScreenOverlay>");
    const std::size_t folderA = text.find("<name>A</name>");
    const std::size_t folderB = text.find("<name>B</name>");
    ASSERT_NE(unfoldered, std::string::npos) << text;
    ASSERT_NE(copied, std::string::npos);
    // Without this check a missing folder B would go unnoticed: npos is the largest value, so
    // folderA < folderB would still hold.
    ASSERT_NE(folderB, std::string::npos);
    EXPECT_LT(unfoldered, copied);
    EXPECT_LT(copied, logo);
    EXPECT_LT(logo, folderA);
    EXPECT_LT(folderA, folderB);
    // Longitude first (libkml adds an altitude of 0, where the ground is); the style referenced inside
    // this document; an unknown style none; an empty name or description writes no element.
    EXPECT_EQ(Coordinates(text), (std::vector<std::string>{"2,1,0 4,3,0", "20,10,0", "-75.25,45.5,0",
                                                           "-75,45,0 -75.5,45.25,0", "-75.25,45.5,0"}));
    EXPECT_EQ(Count(text, "<styleUrl>#mark_FID</styleUrl>"), 3u);
    EXPECT_EQ(Count(text, "<styleUrl>#line_Raw GPS</styleUrl>"), 1u);
    // Three marks and one track make four, which leaves the line with the style "Unknown" without
    // a reference.
    EXPECT_EQ(Count(text, "<styleUrl>"), 4u);
    EXPECT_EQ(Count(text, "<description>"), 1u);
    EXPECT_EQ(Count(text, "<Placemark>"), 5u);
    EXPECT_NE(text.find("<href>img/ORLO_logo.png</href>"), std::string::npos);
    EXPECT_NE(text.find("\n  <Document>\n    <Style id=\"line_Raw GPS\">"), std::string::npos);

    Testing::ScratchDir dir;
    Testing::WriteFileBytes(dir / "doc.kml", text);
    // xmllint prints nothing for well-formed input and echo runs only if it succeeds, so "ok"
    // alone means the text parsed. The quotes keep a path with spaces in one piece.
    EXPECT_EQ(RunCommand("xmllint --noout '" + (dir / "doc.kml").string() + "' && echo ok"), "ok\n");
}

TEST(KmlDom, GroundOverlays) {
    CKmlDom dom;
    dom.GroundOverlay("map", "images/map.png", "", 46.0, 45.0, -74.0, -75.0, 10.0);
    // Three corners are too few for a quadrilateral, so this call writes nothing.
    dom.GroundOverlay("few", "images/few.png", "", {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}});
    dom.GroundOverlay("quad", "images/quad.png", "legend",
                      {{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}, {7.0, 8.0}, {9.0, 10.0}});
    const std::string text = dom.Str();
    EXPECT_EQ(Count(text, "<GroundOverlay>"), 2u);
    EXPECT_EQ(text.find("few.png"), std::string::npos);
    EXPECT_NE(text.find("<north>46</north>"), std::string::npos) << text;
    EXPECT_NE(text.find("<rotation>10</rotation>"), std::string::npos);
    // The box overlay writes no coordinates element, so the one entry belongs to the
    // quadrilateral. Its first four corners are used, turned to longitude first, and the fifth,
    // {9, 10}, is dropped.
    EXPECT_EQ(Coordinates(text), (std::vector<std::string>{"2,1,0 4,3,0 6,5,0 8,7,0"}));
    // Name and description are written even when empty.
    EXPECT_NE(text.find("<description/>"), std::string::npos) << text;
}

}  // namespace
}  // namespace Orlo
