// The KMZ of the slice overlays read back by the usual tools: the archive's entries, the document's
// well-formedness, the overlays as GDAL sees them with corners checked against PROJ, escaped names,
// rotations and the seconds of an animation.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/slice_viewer/render/kml_writer.h"
#include "testing/scratch_dir.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/units/number_text.h"

namespace {

namespace fs = std::filesystem;
using Orlo::Kordel::CKmlWriter;

// Passes `input` to the program's standard input and gives back its standard output. A program
// that cannot start, crashes, runs past 60 seconds or exits with a non-zero code gives text
// beginning with "exit" instead, so a comparison with the expected output fails and shows the
// error stream.
std::string RunTool(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) p.write(input);
    // Tools that read to the end of their input, such as xmllint given "-" and cs2cs, would wait
    // for more until the timeout if this stayed open.
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "exit " + std::to_string(p.exitCode()) + ": " + p.readAllStandardError().toStdString();
    return p.readAllStandardOutput().toStdString();
}

// Reads the number behind the first `<tag>`, so with several overlays it gives the first one's
// edge. The offset skips the name and its two brackets: 4 + 2 characters for `<west>`. A missing
// tag gives 0, far from the corners expected here.
double Tag(const std::string& text, const std::string& tag) {
    const auto at = text.find("<" + tag + ">");
    return at == std::string::npos ? 0 : Orlo::NumberText::ToDouble(text.substr(at + tag.size() + 2));
}

TEST(KordelKmlWriterTest, SliceOverlaysPackIntoAFlatKmzThatGdalReads) {
    Orlo::Testing::ScratchDir dir("kordel-kmz");
    // An unrotated grid whose origin lies at easting 500,000, northing 4,500,000 of zone 17.
    const Orlo::Transform::CTransformMatrix2D transform(500000, 4500000, 0, 1, 1);
    CKmlWriter writer(ELLIPSOID_WGS84, &transform, 17, 'T');
    const fs::path kml = dir / "slices.kml";
    ASSERT_EQ(writer.Open(kml.string(), "grid <1> & 'two'"), 0);
    SLatLong origin{};
    // The local origin maps to the matrix's shift, so the same easting and northing put straight
    // through GPS_UTMtoLL must give the same place.
    writer.WritePosition(Orlo::S2DMeasure(0, 0, Orlo::UNIT_TYPE::METER), &origin);
    {
        // Marks and lines lie where the overlays' corners do.
        const SUTM utm{4500000, 500000, ELLIPSOID_WGS84, 17, 'T'};
        SLatLong expected{};
        ASSERT_TRUE(GPS_UTMtoLL(&utm, &expected));
        EXPECT_NEAR(origin.longitude, expected.longitude, 1e-9);
        EXPECT_NEAR(origin.latitude, expected.latitude, 1e-9);
    }
    writer.AddFiducial(origin, "flag & <1>");
    // The second close in a row returns false, since no fiducial folder is left open.
    EXPECT_TRUE(writer.CloseFiducialFolder());
    EXPECT_FALSE(writer.CloseFiducialFolder());
    writer.AddLinePlacemark("Lines", "X0", Orlo::S2DMeasure(0, 20, Orlo::UNIT_TYPE::METER),
                            Orlo::S2DMeasure(0, 0, Orlo::UNIT_TYPE::METER));
    writer.CloseLineFolder();
    const std::vector<std::string> names = {"a & <b>", "0.10 m", "0.20 m"};
    // Index 1 of the three is the current slice, hence the hidden, shown, hidden pattern expected
    // below. The area spans 20 m in x and 10 m in y, with the larger y as its top.
    writer.AddSliceOverlays(false, 3, 1, Orlo::SRectMeasure(0, 10, 20, 0, Orlo::UNIT_TYPE::METER), names);
    const std::string text = writer.Text();
    std::vector<std::string> images = {(dir / "logo.png").string()};
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(images[0])));
    for (int i = 1; i <= 3; ++i) {
        images.push_back((dir / ("PlanMap" + std::to_string(i) + ".png")).string());
        ASSERT_TRUE(image.save(QString::fromStdString(images.back())));
    }
    const fs::path kmz = dir / "slices.kmz";
    std::string error;
    ASSERT_EQ(writer.CreateKmz(kmz.string(), images, error), 0) << error;
    // A successful packing removes what it packed, the images as well as the KML document, so the
    // document has to be read from the archive from here on.
    for (const std::string& f : images) EXPECT_FALSE(fs::exists(f));
    EXPECT_FALSE(fs::exists(kml));

    const QString kmzPath = QString::fromStdString(kmz.string());
    // -Z1 prints bare entry names in archive order, so this comparison fixes the order (images as
    // given, document last) and shows that no folder is stored with them.
    const std::string listing = RunTool("unzip", {"-Z1", kmzPath});
    EXPECT_EQ(listing, "logo.png\nPlanMap1.png\nPlanMap2.png\nPlanMap3.png\nslices.kml\n");
    const std::string document = RunTool("unzip", {"-p", kmzPath, "slices.kml"});
    // xmllint prints nothing for a well-formed document; a parse error would come back as "exit"
    // text.
    EXPECT_EQ(RunTool("xmllint", {"--noout", "-"}, QByteArray::fromStdString(document)), "");
    // Only the current overlay is visible; each names its image.
    std::vector<bool> hidden;
    // Cuts the text into one piece per overlay. For the last one `next` is npos, and substr
    // shortens the oversized length to the end of the text.
    for (auto at = text.find("<GroundOverlay>"); at != std::string::npos;) {
        const auto next = text.find("<GroundOverlay>", at + 1);
        hidden.push_back(text.substr(at, next - at).find("<visibility>0</visibility>") != std::string::npos);
        at = next;
    }
    EXPECT_EQ(hidden, (std::vector<bool>{true, false, true}));
    EXPECT_NE(text.find("<Icon><href>PlanMap1.png</href></Icon>"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '<') - std::count(text.begin(), text.end(), '>'), 0);

    const std::string info = RunTool("ogrinfo", {"-ro", "-al", "/vsizip/" + kmzPath + "/slices.kml"});
    EXPECT_NE(info.find("Layer name: Depth Slices"), std::string::npos) << info;
    // Searching from this layer's heading keeps the feature count of an earlier layer from
    // matching.
    const auto layer = info.find("Layer name: Depth Slices");
    EXPECT_NE(info.find("Feature Count: 3", layer), std::string::npos) << info.substr(layer, 400);
    // GDAL undoes the XML escapes, so getting the plain name back shows that it was escaped
    // exactly once.
    EXPECT_NE(info.find("Name (String) = a & <b>", layer), std::string::npos) << info.substr(layer);
    EXPECT_NE(info.find("icon (String) = PlanMap2.png", layer), std::string::npos) << info.substr(layer);
    EXPECT_NE(info.find("Name (String) = flag & <1>"), std::string::npos);

    // The corners of the unrotated grid, converted by PROJ.
    const std::string corners = RunTool(
        "cs2cs",
        {"-f", "%.10f", "+proj=utm", "+zone=17", "+datum=WGS84", "+to", "+proj=longlat", "+datum=WGS84"},
        "500000 4500010\n500020 4500000\n");
    // cs2cs answers each input line with longitude, latitude and height; the height is read only
    // to step over it. The first line is the north-west corner, the second the south-east.
    std::istringstream in(corners);
    double nwLon = 0, nwLat = 0, seLon = 0, seLat = 0, h = 0;
    in >> nwLon >> nwLat >> h >> seLon >> seLat >> h;
    // 1e-7 degrees of latitude is about 1 cm on the ground.
    EXPECT_NEAR(Tag(document, "west"), nwLon, 1e-7);
    EXPECT_NEAR(Tag(document, "north"), nwLat, 1e-7);
    EXPECT_NEAR(Tag(document, "east"), seLon, 1e-7);
    EXPECT_NEAR(Tag(document, "south"), seLat, 1e-7);
}

TEST(KordelKmlWriterTest, RotationsAndAnimationSecondsCarry) {
    // The angle goes in as radians and comes out in degrees with its sign turned and within half a
    // turn: 200 becomes -200, then 160 after adding 360.
    EXPECT_DOUBLE_EQ(Orlo::Kordel::KmlRotation(200 * 3.141592653589793 / 180), 160);
    EXPECT_NEAR(Orlo::Kordel::KmlRotation(-30 * 3.141592653589793 / 180), 30, 1e-12);
    struct SCase {
        int i;
        bool end;
        const char* time;
    };
    // Slice i starts i seconds after 12:58:01 and ends where the next one starts. Slice 59 is the
    // first to reach the next minute, so its start and end check that the seconds carry.
    for (const SCase c : {SCase{0, false, "2009-06-01T12:58:01Z"}, SCase{0, true, "2009-06-01T12:58:02Z"},
                          SCase{59, false, "2009-06-01T12:59:00Z"}, SCase{59, true, "2009-06-01T12:59:01Z"},
                          SCase{60, false, "2009-06-01T12:59:01Z"}, SCase{60, true, "2009-06-01T12:59:02Z"}})
        EXPECT_EQ(Orlo::Kordel::KmlSliceTime(c.i, 61, c.end), c.time) << c.i << c.end;
    // The ampersand of the input must be replaced before the other characters, or once only, since
    // otherwise `&lt;` would turn into `&amp;lt;`.
    EXPECT_EQ(Orlo::Kordel::XmlEscape("a & <b> \"c\" 'd'"), "a &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos;");
}

TEST(KordelKmlWriterTest, AFailedPackingKeepsTheOldArchive) {
    Orlo::Testing::ScratchDir dir("kordel-kmz");
    const Orlo::Transform::CTransformMatrix2D transform(500000, 4500000, 0, 1, 1);
    CKmlWriter writer(ELLIPSOID_WGS84, &transform, 17, 'T');
    ASSERT_EQ(writer.Open((dir / "s.kml").string(), "t"), 0);
    writer.AddSliceOverlays(true, 1, 0, Orlo::SRectMeasure(0, 10, 20, 0, Orlo::UNIT_TYPE::METER), {"one"});
    std::ofstream(dir / "s.kmz") << "old";
    std::string error;
    // The image was never written, so packing stops with -4 and names the file. The archive
    // already at the target path must keep its content.
    EXPECT_EQ(writer.CreateKmz((dir / "s.kmz").string(), {(dir / "missing.png").string()}, error), -4);
    EXPECT_NE(error.find("missing.png"), std::string::npos);
    std::ifstream in(dir / "s.kmz");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "old");
    // Open reports a folder that does not exist at once with -1, before anything is drawn or
    // packed.
    EXPECT_EQ(CKmlWriter(ELLIPSOID_WGS84, &transform, 17, 'T').Open((dir / "no" / "s.kml").string(), "t"),
              -1);
}

}  // namespace
