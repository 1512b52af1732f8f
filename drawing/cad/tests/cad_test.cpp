/*
 * Tests the DXF export end to end: drawings are written into a scratch directory and read back as
 * group code and value pairs, which are then compared with expected values, with dxflib's own
 * output, or with what Python's ezdxf and PROJ's cs2cs report. A drawing goes through a fixed
 * order of calls: Open names the path, then zone, units, layers and variables are set, WriteHeader
 * starts the output, BeginDraw and EndDraw enclose the entities, and Close finishes the file. The
 * calls signal success with 0 and failure with -1, so setup steps are asserted before the file is
 * read. Several tests also check that a failed export leaves the earlier file and the folder as
 * they were.
 */
#include "drawing/cad/cad.h"

#include <dxflib/dl_dxf.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

#include "drawing/cad/cad_writer_p.h"
#include "drawing/cad/tests/dxf_test_support.h"
#include "testing/global_locale.h"
#include "testing/scratch_dir.h"
#include "utils/core/geometry/position.h"

namespace {

using Orlo::Cad;
using P = Orlo::Position<double>;
constexpr Orlo::UNIT_TYPE::type kMetre = Orlo::UNIT_TYPE::METER;

/// Exposes the protected header operations for the tests.
class TestCad : public Cad {
public:
    using Cad::ConvertUTMtoLL;
};

// Sets just the five fields these tests vary and leaves the others at their defaults. Colours
// carry red in the lowest byte, so 0xFF is red, 0xFF00 green and 0xFF0000 blue.
Orlo::DB::SLineSettings Style(uint32_t lineColour, int weight, int lineStyle, uint32_t markerBg,
                              int markerSize) {
    Orlo::DB::SLineSettings s;
    s.line_color = lineColour;
    s.line_weight = weight;
    s.line_style = lineStyle;
    s.marker_bgcolor = markerBg;
    s.marker_size = markerSize;
    return s;
}

// Runs one sequence of calls through dxflib's writer and through CadWriter and compares the two
// files byte for byte, so a difference in padding, number format or line ends shows up.
TEST(CadWriter, WritesWhatDxflibWrites) {
    Orlo::Testing::ScratchDir dir;
    const auto ours = dir / "ours.dxf", theirs = dir / "theirs.dxf";
    // Taking the dxflib base class by reference lets the very same calls drive both writers.
    auto sequence = [](DL_WriterA& w) {
        DL_Dxf dxf;
        dxf.writeHeader(w);
        // Values where number formatting tends to differ: negative zero, very small and very large
        // magnitudes, and fractions with no exact binary form.
        for (double d : {0.0, -0.0, 1.0, 0.1, -12.5, 1e-20, 123456789.123456789, 1e15, 0.3048, 1.0 / 3})
            w.dxfReal(40, d);
        // Odd values, -1 included because -1 % 2 is -1 and so counts as true, go out under code
        // 70; 0 and 1000 go out under 370. Both two-digit and three-digit codes are covered that
        // way.
        for (int i : {0, -1, 7, 1000, 2147483647}) w.dxfInt(i % 2 ? 70 : 370, i);
        w.dxfHex(5, 0x1F);
        w.dxfString(2, std::string("Layer A"));
        w.dxfString(1000, "x");
        w.sectionEnd();
        w.dxfEOF();
    };
    DL_Dxf dxf;
    std::unique_ptr<DL_WriterA> plain(dxf.out(theirs.c_str(), DL_Codes::AC1015));
    ASSERT_TRUE(plain);
    sequence(*plain);
    // The stream must be closed before the comparison, or buffered output could be absent from the
    // file that is read.
    plain->close();
    Orlo::CadWriter writer(ours, DL_Codes::AC1015);
    ASSERT_TRUE(writer.Open());
    sequence(writer);
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(ours), Orlo::Testing::ReadFileBytes(theirs));
    EXPECT_EQ(dxf.getVersion(), DL_Codes::AC1015);
}

// Writes under a locale with a decimal comma and grouped thousands and expects plain C formatting,
// since a DXF reader would not accept 1.234,5 as a number.
TEST(CadWriter, NumbersIgnoreTheLocale) {
    Orlo::Testing::ScratchDir dir;
    {
        Orlo::Testing::GlobalLocale german(Orlo::Testing::kDecimalCommaLocale);
        // Without the locale the numbers would come out plain in any case and the test would prove
        // nothing, so it is skipped rather than passed.
        if (!german.ok) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        // dxflib's own writer would write 123.456 and 1.234,5 here.
        Orlo::CadWriter writer(dir / "de.dxf", DL_Codes::AC1015);
        ASSERT_TRUE(writer.Open());
        writer.dxfInt(90, 123456);
        writer.dxfReal(40, 1234.5);
        writer.dxfHex(5, 0xABCD);
        ASSERT_TRUE(writer.Commit());
    }
    // Group codes are right-aligned to three characters, so 5 is written as two spaces and the
    // digit, and hexadecimal values are in upper case.
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(dir / "de.dxf"), " 90\n123456\n 40\n1234.5\n  5\nABCD\n");
}

// Pins the size of the table and some sample codes, so that an entry lost or changed by accident
// is noticed.
TEST(CadHeader, VariableTable) {
    const auto& codes = Orlo::CadHeader::VariableCodes();
    EXPECT_EQ(codes.size(), 196u);
    EXPECT_EQ(codes.at("$INSUNITS"), 70);
    EXPECT_EQ(codes.at("$LIMMIN"), 10);
    EXPECT_EQ(codes.at("$CELWEIGHT"), 370);
    EXPECT_EQ(codes.at("$UCSNAME"), 2);
    // Counts the entries with code 70 by adding the comparison result, 0 or 1. This catches a code
    // changed to or from 70 even when the table keeps its size.
    size_t code70 = 0;
    for (const auto& [name, code] : codes) code70 += code == 70;
    EXPECT_EQ(code70, 87u);
}

// Checks the mapping from a packed colour to a DXF colour index. The components are packed as r +
// g * 256 + b * 65536, so yellow (255, 255, 0) is passed as 65535 and must give 2.
TEST(CadHeader, ColorConvert) {
    struct Case {
        int r, g, b, aci;
    };
    // Colours that are no exact palette entry still get an index: dark red (128, 0, 0) gives 1 and
    // (10, 20, 200) gives 5. Black gives 250, not 0.
    const Case cases[] = {{0, 0, 0, 250},   {255, 255, 255, 7}, {128, 128, 128, 8}, {255, 0, 0, 1},
                          {255, 255, 0, 2}, {0, 255, 0, 3},     {0, 255, 255, 4},   {0, 0, 255, 5},
                          {255, 0, 255, 6}, {128, 0, 0, 1},     {10, 20, 200, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(Orlo::CadHeader::ColorConvert(uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16),
                  c.aci)
            << c.r << "," << c.g << "," << c.b;
}

TEST(CadHeader, LayerNames) {
    // Line breaks are dropped, while the punctuation between b and c and the trailing tab each
    // turn into one underscore.
    EXPECT_EQ(Orlo::CadHeader::LayerNameFor("a\r\nb<>:;?*=,|`/\\\"c\t"), "ab_____________c_");
    // Dropping the line break would leave an empty name, so a single underscore takes its place.
    EXPECT_EQ(Orlo::CadHeader::LayerNameFor("\n"), "_");
    EXPECT_EQ(Orlo::CadHeader::LayerNameFor("Horizon 1"), "Horizon 1");
    // UTF-8 input comes out in the Windows-1252 code page: o with diaeresis becomes the byte F6
    // and the euro sign 80. The infinity sign has no place in that code page and becomes an
    // underscore.
    EXPECT_EQ(Orlo::CadHeader::LayerNameFor("H\xC3\xB6he \xE2\x82\xAC \xE2\x88\x9E"), "H\xF6he \x80 _");
}

// Gives each test its own folder and its own exporter. The folder is declared first, so the
// exporter is destroyed before it and can still let go of an unfinished file inside.
class CadFile : public ::testing::Test {
protected:
    std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
    Orlo::Testing::ScratchDir dir_;
    TestCad cad_;
};

// Adds layers with differing styles, checks what the exporter remembers of them, then parses the
// LAYER table of the file to see what was written.
TEST_F(CadFile, LayersAndTheirStyles) {
    const auto path = Path("layers.dxf");
    cad_.Open(path);
    cad_.AddLayer("b", Style(0xFF, 264, 1, 0xFF0000, 5), false);
    cad_.AddLayer("A", Style(0, 2, 7, 0xFF0000, 30), false);
    cad_.AddLayer("Fiducial", Style(0xFF0000, 0, 0, 0xFF00, 8), false);
    cad_.AddLayer("GPR Line 2", Style(0xFF00, 530, 3, 0xFF, 0), true);
    cad_.AddLayer("b", Style(0, 0, 0, 0, 0), true);  // exists: unchanged
    EXPECT_FALSE(cad_.Flatten("b"));
    EXPECT_TRUE(cad_.Flatten("GPR Line 2"));
    // 264 is the weight from the first AddLayer for this name; the second call passed 0.
    EXPECT_EQ(cad_.GetSettings("b").line_weight, 264);
    // Names that are no layer get an empty style, not flattened.
    EXPECT_EQ(cad_.GetSettings("").marker_size, 0);
    EXPECT_FALSE(cad_.Flatten("nothing"));
    ASSERT_EQ(cad_.WriteHeader(), 0);
    ASSERT_EQ(cad_.Close(), 0);

    struct Layer {
        std::string name;
        int colour = 0, weight = 0;
        std::string type;
    };
    std::vector<Layer> layers;
    int count = -1;
    const auto pairs = CadTest::ReadPairs(path);
    for (size_t i = 0; i + 1 < pairs.size(); ++i) {
        // The name of a table directly follows its TABLE pair, and the declared number of layers
        // is expected three pairs after the name. If another code stands there, -1 is taken, which
        // fails the comparison with 7 below.
        if (pairs[i] == std::pair<int, std::string>(2, "LAYER") && pairs[i - 1].second == "TABLE")
            count = std::stoi(pairs[i + 3].first == 70 ? pairs[i + 3].second : "-1");
        // A layer record runs from its code 0 pair to the next code 0, so the inner loop collects
        // the fields of this one layer, in whatever order they come.
        if (pairs[i].first == 0 && pairs[i].second == "LAYER") {
            Layer l;
            for (size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j) {
                if (pairs[j].first == 2) l.name = pairs[j].second;
                if (pairs[j].first == 62) l.colour = std::stoi(pairs[j].second);
                if (pairs[j].first == 370) l.weight = std::stoi(pairs[j].second);
                if (pairs[j].first == 6) l.type = pairs[j].second;
            }
            layers.push_back(l);
        }
    }
    std::vector<std::string> names;
    for (const auto& l : layers) names.push_back(l.name);
    // Layers are written in byte order of their names, which puts upper case before lower case and
    // b last. The layers 0, GPR Line and GPS Line appear although this test never adds them.
    EXPECT_EQ(names,
              (std::vector<std::string>{"0", "A", "Fiducial", "GPR Line", "GPR Line 2", "GPS Line", "b"}));
    EXPECT_EQ(count, 7);
    // A name that is not found yields an empty Layer with zeros, so the checks below fail with a
    // readable value instead of crashing.
    auto find = [&](const std::string& n) {
        for (const auto& l : layers)
            if (l.name == n) return l;
        return Layer{};
    };
    EXPECT_EQ(find("b").colour, 5);  // marker colour (blue)
    EXPECT_EQ(find("b").weight, 1);  // marker size 5 / 2.64
    EXPECT_EQ(find("b").type, "DASHED");
    // 30 / 2.64 is 11.36, cut to 11. The weight comes from the marker size here, not from the line
    // weight of 2.
    EXPECT_EQ(find("A").weight, 11);
    EXPECT_EQ(find("A").type, "CONTINUOUS");  // no line type: dxflib's default
    // This layer was given a blue line and a green marker, yet it comes out red, so neither of the
    // passed colours is used for it.
    EXPECT_EQ(find("Fiducial").colour, 1);
    // Unlike layer b, this one takes its line colour, green, and not its red marker colour.
    EXPECT_EQ(find("GPR Line 2").colour, 3);
    // The line weight counts here: 530 / 2.64 is 200.76, cut to 200.
    EXPECT_EQ(find("GPR Line 2").weight, 200);
    EXPECT_EQ(find("GPR Line 2").type, "DASHDOT");
    EXPECT_EQ(find("GPS Line").colour, 4);
    EXPECT_EQ(find("GPS Line").weight, 50);
    EXPECT_EQ(find("0").colour, 250);

    // Twenty-five line types, whatever the layers use.
    size_t ltypes = 0;
    for (const auto& [c, v] : pairs) ltypes += c == 0 && v == "LTYPE";
    EXPECT_EQ(ltypes, 25u);
}

// Checks how values of different types reach the header, including points, repeated names and
// values that cannot be written.
TEST_F(CadFile, HeaderVariables) {
    const auto path = Path("vars.dxf");
    cad_.Open(path);
    cad_.SetBoundingCube(0, 0, 100, 50);
    // The same name is added twice on purpose: the second call must not replace the first, and
    // both must appear in the file.
    cad_.AddVariable("$ANGBASE", 1.5);
    cad_.AddVariable("$ANGBASE", 2.5);
    // The z of 5 is given to show that it is not carried over; the file must hold 0.0 under code
    // 30.
    cad_.AddVariable("$INSBASE", DL_PointData(1, 2, 5));
    cad_.AddVariable("$TEXTSIZE", 1.0f);  // a float is no value type: only the name
    cad_.AddVariable("$MENU", std::any());
    Orlo::Transform::SCoordinateRelationship r;
    r.primary_source = {10, 20};
    r.primary_destination = {4, 5};
    r.destination_orientation_angle = M_PI / 2;
    cad_.SetProjectCoordinateSystem(r);
    ASSERT_EQ(cad_.WriteHeader(), 0);
    ASSERT_EQ(cad_.Close(), 0);
    using V = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(CadTest::HeaderVariable(path, "$LIMMIN"), (V{{10, "0.0"}, {20, "0.0"}}));
    EXPECT_EQ(CadTest::HeaderVariable(path, "$LIMMAX"), (V{{10, "100.0"}, {20, "50.0"}}));
    EXPECT_EQ(CadTest::HeaderVariable(path, "$INSBASE"), (V{{10, "1.0"}, {20, "2.0"}, {30, "0.0"}}));
    EXPECT_TRUE(CadTest::HeaderVariable(path, "$TEXTSIZE").empty());
    EXPECT_TRUE(CadTest::HeaderVariable(path, "$MENU").empty());
    EXPECT_EQ(CadTest::HeaderVariable(path, "$UCSNAME"), (V{{2, "PROJECT"}}));
    // The origin is the source point minus the destination point: 10 - 4 = 6 and 20 - 5 = 15. The
    // rotation of the system does not enter into it.
    EXPECT_EQ(CadTest::HeaderVariable(path, "$UCSORG"), (V{{10, "6.0"}, {20, "15.0"}, {30, "0.0"}}));
    const auto xdir = CadTest::HeaderVariable(path, "$UCSXDIR");
    ASSERT_EQ(xdir.size(), 3u);
    // A quarter turn gives the x axis (cos, -sin) = (0, -1). The tolerance is needed because M_PI
    // / 2 is rounded and its cosine is not exactly zero.
    EXPECT_NEAR(std::stod(xdir[0].second), 0, 1e-12);
    EXPECT_NEAR(std::stod(xdir[1].second), -1, 1e-12);
    const auto names = CadTest::HeaderVariableNames(path);
    EXPECT_EQ(std::count(names.begin(), names.end(), "$ANGBASE"), 2);
    const auto angle = std::find(names.begin(), names.end(), "$ANGBASE");
    // The two entries must also be neighbours, in the order they were added.
    EXPECT_EQ(*(angle + 1), "$ANGBASE");
}

// A variable missing from the code table makes WriteHeader fail, name the culprit in the error
// text and stop writing, with the existing file left alone.
TEST_F(CadFile, UnknownVariableLeavesNoFile) {
    const auto path = Path("old.dxf");
    Orlo::Testing::WriteFileBytes(path, "old contents\n");
    cad_.Open(path);
    cad_.AddVariable("$NOSUCHTHING", 1);
    EXPECT_EQ(cad_.WriteHeader(), -1);
    EXPECT_FALSE(cad_.IsWriting());
    EXPECT_NE(cad_.LastError().find("$NOSUCHTHING"), std::string::npos);
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(path), "old contents\n");
    // Just the old file may be in the folder; a second entry would be a temporary file left
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

// Each call made out of order must return -1 and leave nothing on disk. Open by itself creates no
// file, which the exists check below relies on.
TEST_F(CadFile, CallsWithoutWriterFail) {
    EXPECT_EQ(cad_.WriteHeader(), -1);  // never opened: no path
    cad_.Open(Path("x.dxf"));
    const P p(1, 2, 3, kMetre);
    EXPECT_EQ(cad_.BeginDraw(), -1);
    EXPECT_EQ(cad_.DrawLineSegment("0", p, p), -1);
    EXPECT_EQ(cad_.DrawPoint("0", p), -1);
    EXPECT_EQ(cad_.EndDraw(), -1);
    EXPECT_EQ(cad_.Close(), -1);
    EXPECT_FALSE(std::filesystem::exists(Path("x.dxf")));
    // A folder that does not exist cannot take the file.
    cad_.Open(Path("missing") / "x.dxf");
    EXPECT_EQ(cad_.WriteHeader(), -1);
    EXPECT_FALSE(cad_.LastError().empty());
    // A second header while one is being written is refused.
    cad_.Open(Path("x.dxf"));
    ASSERT_EQ(cad_.WriteHeader(), 0);
    EXPECT_EQ(cad_.WriteHeader(), -1);
    // The refused second header must not disturb the drawing already under way, so it still closes
    // normally.
    EXPECT_EQ(cad_.Close(), 0);
}

// Checks the unit three ways: the drawing unit kept in memory, the variable queued for the header,
// and the $INSUNITS value an outside reader finds in the file.
TEST_F(CadFile, DimensionUnits) {
    struct Case {
        bool latLong;
        int unit;
        int written;  // -1: nothing added
        int drawing;
    };
    // Longitude and latitude are degrees, which DXF has no unit for: unitless (0), whatever unit was asked.
    const Case cases[] = {{false, Orlo::UNIT_TYPE::FOOT, 2, Orlo::UNIT_TYPE::FOOT},
                          {true, Orlo::UNIT_TYPE::FOOT, 0, kMetre},
                          {true, kMetre, 0, kMetre},
                          {false, kMetre, 6, kMetre},
                          {false, Orlo::UNIT_TYPE::CENTIMETER, -1, kMetre}};
    // What an independent reader takes from each file.
    std::string script = "import ezdxf\n", expected;
    // One Python line and one expected output line are added per file, so a single interpreter run
    // checks them together.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const auto path = Path("u" + std::to_string(i) + ".dxf");
        // The same exporter writes all the files, so the size checks below also show that
        // variables of the previous drawing do not carry over.
        cad_.Open(path);
        // The longitude and latitude flag must be set before the unit, because the variable that
        // SetDimensionUnits adds depends on it.
        cad_.SetUTMZone({17, 'T'}, c.latLong);
        cad_.SetDimensionUnits(c.unit);
        EXPECT_EQ(cad_.DrawingUnit().Value(), c.drawing);
        if (c.written < 0) {
            EXPECT_TRUE(cad_.Variables().empty());
        } else {
            ASSERT_EQ(cad_.Variables().size(), 1u);
            // The cast throws if the value is stored as anything but an int, so it checks the type
            // as well as the number.
            EXPECT_EQ(std::any_cast<int>(cad_.Variables()[0].second), c.written);
        }
        ASSERT_EQ(cad_.WriteHeader(), 0);
        ASSERT_EQ(cad_.BeginDraw(), 0);
        ASSERT_EQ(cad_.EndDraw(), 0);
        ASSERT_EQ(cad_.Close(), 0);
        script += "print(ezdxf.readfile('" + path.string() + "').header.get('$INSUNITS', 'none'))\n";
        expected += (c.written < 0 ? std::string("none") : std::to_string(c.written)) + '\n';
    }
    Orlo::Testing::WriteFileBytes(Path("units.py"), script);
    // Error output is merged in, so a Python traceback appears in the failed comparison.
    EXPECT_EQ(Orlo::Testing::RunCommand("/usr/bin/python3 '" + Path("units.py").string() + "' 2>&1"),
              expected);
}

// Positions are passed in metres and must arrive in feet: 0.3048 m becomes 1 and 3.048 m becomes
// 10.
TEST_F(CadFile, EntityCoordinates) {
    const auto path = Path("feet.dxf");
    cad_.Open(path);
    cad_.SetUTMZone({-1, ' '}, false);
    cad_.SetDimensionUnits(Orlo::UNIT_TYPE::FOOT);
    cad_.AddLayer("Horizon", Style(0, 0, 0, 0, 33), false);
    ASSERT_EQ(cad_.WriteHeader(), 0);
    ASSERT_EQ(cad_.BeginDraw(), 0);
    // Text is accepted with 0 but writes nothing, which is why four entities, not five, are
    // expected below.
    EXPECT_EQ(cad_.DrawTextLayout("Horizon", P(0, 0, 0, kMetre), "no entity"), 0);
    cad_.DrawLineSegment("Horizon", P(0, 0, 0, kMetre), P(0.3048, 0, 0.3048, kMetre));
    // GPS tracks are flattened; a NaN depth (a fill mark) is written as 0.
    cad_.DrawPoint("GPS Line", P(3.048, 6.096, 9, kMetre));
    cad_.DrawPoint("Horizon", P(0, 0, NAN, kMetre));
    cad_.DrawCircle("Horizon", P(0.3048, 0, 0, kMetre));
    cad_.EndDraw();
    ASSERT_EQ(cad_.Close(), 0);
    // The circle's radius is the marker size / 2.64, not converted to feet.
    bool radius = false;
    const auto pairs = CadTest::ReadPairs(path);
    for (size_t i = 0; i + 1 < pairs.size(); ++i)
        if (pairs[i].second == "CIRCLE")
            for (size_t j = i + 1; j < pairs.size() && pairs[j].first != 0; ++j)
                if (pairs[j].first == 40) radius = std::fabs(std::stod(pairs[j].second) - 12.5) < 1e-12;
    EXPECT_TRUE(radius);
    EXPECT_EQ(CadTest::HeaderVariable(path, "$INSUNITS"),
              (std::vector<std::pair<int, std::string>>{{70, "2"}}));
    const auto entities = CadTest::ReadEntities(path);
    ASSERT_EQ(entities.size(), 4u);
    EXPECT_EQ(entities[3].type, "CIRCLE");
    EXPECT_NEAR(entities[3].x1, 1, 1e-15);
    EXPECT_EQ(entities[0].type, "LINE");
    EXPECT_EQ(entities[0].layer, "Horizon");
    EXPECT_NEAR(entities[0].x2, 1, 1e-15);
    EXPECT_NEAR(entities[0].z2, 1, 1e-15);
    EXPECT_EQ(entities[1].type, "POINT");
    EXPECT_NEAR(entities[1].x1, 10, 1e-12);
    EXPECT_NEAR(entities[1].y1, 20, 1e-12);
    EXPECT_EQ(entities[1].z1, 0);
    EXPECT_EQ(entities[2].z1, 0);
}

// An easting of 500000 lies on the central meridian of its zone, and for zone 17 that is 17 * 6 -
// 183 = -81 degrees, so the longitude is known without a converter.
TEST_F(CadFile, UtmToLongitudeLatitude) {
    double lon = 0, lat = 0;
    cad_.SetUTMZone({-1, ' '}, true);
    // Zone -1 stands for no zone, so the conversion must report failure.
    EXPECT_FALSE(cad_.ConvertUTMtoLL(P(500000, 4649776, 0, kMetre), lon, lat));
    cad_.SetUTMZone({17, 'T'}, true);
    ASSERT_TRUE(cad_.ConvertUTMtoLL(P(500000, 4649776, 0, kMetre), lon, lat));
    EXPECT_NEAR(lon, -81.0, 5e-5);
    EXPECT_NEAR(lat, 42.0, 5e-5);

    // The same as PROJ's own conversion.
    std::string out;
    ASSERT_EQ(CadTest::Run({"/usr/bin/cs2cs", "-f", "%.8f", "+proj=utm", "+zone=17", "+datum=WGS84", "+to",
                            "+proj=longlat", "+datum=WGS84"},
                           out, "500000 4649776\n"),
              0)
        << out;
    double projLon = 0, projLat = 0;
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf", &projLon, &projLat), 2) << out;
    // A difference of 1e-4 degrees is about 11 m on the ground in latitude.
    EXPECT_NEAR(lon, projLon, 1e-4);
    EXPECT_NEAR(lat, projLat, 1e-4);
}

// A point that cannot be converted is still drawn, with its metre values unchanged, and is counted
// as a failure. The zone is changed in mid-drawing to show that each point uses the zone in force
// when it is drawn.
TEST_F(CadFile, FailedUtmConversionKeepsMetres) {
    const auto path = Path("utm.dxf");
    cad_.Open(path);
    cad_.SetUTMZone({99, 'T'}, true);
    ASSERT_EQ(cad_.WriteHeader(), 0);
    cad_.BeginDraw();
    cad_.DrawPoint("0", P(500000, 4649776, 0, kMetre));  // no such zone
    cad_.SetUTMZone({17, 'T'}, true);
    cad_.DrawPoint("0", P(500000, 25000000, 0, kMetre));  // beyond the northern hemisphere
    cad_.DrawPoint("0", P(500000, 4649776, 0, kMetre));
    cad_.EndDraw();
    EXPECT_EQ(cad_.UtmConversionFailures(), 2);
    ASSERT_EQ(cad_.Close(), 0);
    const auto entities = CadTest::ReadEntities(path);
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_EQ(entities[0].x1, 500000);
    EXPECT_EQ(entities[0].y1, 4649776);
    EXPECT_EQ(entities[1].y1, 25000000);
    EXPECT_NEAR(entities[2].x1, -81.0, 5e-5);
}

// Simulates a write failure. The header and drawing calls still go through, and the error surfaces
// in Close, so a caller must check that result to know whether the file was replaced.
TEST_F(CadFile, FailedExportKeepsOldFile) {
    const auto path = Path("keep.dxf");
    Orlo::Testing::WriteFileBytes(path, "the drawing of yesterday\n");
    const std::string before = Orlo::Testing::ReadFileBytes(path);
    cad_.FailWritesAfter(100);
    cad_.Open(path);
    ASSERT_EQ(cad_.WriteHeader(), 0);
    cad_.BeginDraw();
    // Adds enough entities to carry the output past the limit set above.
    for (int i = 0; i < 100; ++i) cad_.DrawPoint("0", P(i, i, 0, kMetre));
    cad_.EndDraw();
    EXPECT_EQ(cad_.Close(), -1);
    EXPECT_FALSE(cad_.LastError().empty());
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
    // A drawing abandoned without Close leaves the old file too.
    {
        Cad other;
        other.Open(path);
        ASSERT_EQ(other.WriteHeader(), 0);
    }
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

}  // namespace
