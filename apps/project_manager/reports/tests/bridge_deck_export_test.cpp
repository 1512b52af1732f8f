// The bridge-deck map exports: the raw image in three formats, and the KMZ archive with its overlays.

#include <QImage>
#include <QXmlStreamReader>

#include "apps/project_manager/reports/tests/report_fixture.h"

namespace Orlo::ProjectManager::ReportTesting {
namespace {

using Testing::ModalScript;
using Testing::SaveTo;

template <class Action>
bool RunExport(Action action) {
    bool finished = false, ok = false;
    action([&](bool written) {
        finished = true;
        ok = written;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, kWaitMs));
    return ok;
}

using BridgeDeckExportTest = PreviewTest;

TEST_F(BridgeDeckExportTest, ImageHasOnePixelPerNodeInEachFormat) {
    BridgeDeckReportData data = SampleBridgeDeckReport(30, 12);
    data.gridPoints.erase(data.gridPoints.begin() + 5);  // node (5, 0) left blank: white in the image
    CBridgeDeckPreview& preview = Open(std::move(data));
    for (const char* format : {"png", "bmp", "jpg"}) {
        SCOPED_TRACE(format);
        const auto file = home_ / (std::string("map.") + format);
        ModalScript script({SaveTo(file)});
        ASSERT_TRUE(RunExport([&](auto done) { preview.ExportMapImage({}, done); }));
        EXPECT_EQ(script.offered.section('/', -1), "AmplitudeMap.png");
        const QString path = QString::fromStdString(file.string());
        const QString seen = ToolOutput("identify", {"-format", "%m %w %h", path});
        EXPECT_TRUE(seen.startsWith(format == std::string("jpg") ? "JPEG" : QString(format).toUpper()));
        EXPECT_TRUE(seen.endsWith(" 30 12")) << seen.toStdString();
        if (format == std::string("png")) {
            const QImage image(path);
            EXPECT_EQ(qAlpha(image.pixel(5, 11)), 0);  // the blank node, in the bottom row
            EXPECT_EQ(qAlpha(image.pixel(6, 11)), 255);
        }
    }
}

/// The overlays of a KML text: their names and how many corner pairs each four-corner quad holds.
std::vector<std::pair<QString, int>> Overlays(const QByteArray& kml) {
    std::vector<std::pair<QString, int>> found;
    QXmlStreamReader xml(kml);
    QString name;
    bool inQuad = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("GroundOverlay")) {
            name.clear();
        } else if (xml.name() == QLatin1String("name") && name.isEmpty()) {
            name = xml.readElementText();
        } else if (xml.name() == QLatin1String("LatLonQuad")) {
            inQuad = xml.namespaceUri() == QLatin1String("http://www.google.com/kml/ext/2.2");
        } else if (xml.name() == QLatin1String("coordinates") && inQuad) {
            found.emplace_back(name, int(xml.readElementText().simplified().split(' ').size()));
            inQuad = false;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return found;
}

TEST_F(BridgeDeckExportTest, KmzHoldsMapLegendAndLogoAndStaysInTheChosenFolder) {
    CBridgeDeckPreview& preview = Open(SampleBridgeDeckReport(40, 20));
    preview.View().SetElementProperty(QStringLiteral("bridgeName"), QStringLiteral("../x"),
                                      EElementProperty::Value);
    const auto folder = home_ / "chosen";
    std::filesystem::create_directories(folder);
    ModalScript script({SaveTo(folder / ".._x.kmz")});
    ASSERT_TRUE(RunExport([&](auto done) { preview.OnButtonGE(done); }));
    EXPECT_FALSE(script.offered.section('/', -1).contains('/'));
    EXPECT_EQ(script.offered.section('/', -1), ".._x.kmz");
    EXPECT_EQ(opened_.size(), 1u);
    // Only the archive was written, in the chosen folder; nothing is left in the temporary folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_ / "tmp"), {}), 0);
    EXPECT_FALSE(std::filesystem::exists(home_ / "x.kml"));

    const QString kmz = QString::fromStdString((folder / ".._x.kmz").string());
    const QString listing = ToolOutput("unzip", {"-l", kmz});
    for (const char* entry : {".._x.kml", "images/bdmap.png", "images/bdmap_l.png", "images/ORLO_logo.png"})
        EXPECT_TRUE(listing.contains(entry)) << entry << "\n" << listing.toStdString();
    const QByteArray kml = ToolOutput("unzip", {"-p", kmz, "*.kml"}).toUtf8();
    const auto unpacked = home_ / "doc.kml";
    std::ofstream(unpacked, std::ios::binary) << kml.toStdString();
    ToolOutput("xmllint", {"--noout", QString::fromStdString(unpacked.string())});
    EXPECT_EQ(Overlays(kml), (std::vector<std::pair<QString, int>>{{"../x", 4}, {"Legend", 4}}));
}

TEST(LegendOverlayCornersTest, LegendLiesBesideTheMap) {
    // A map 10 wide (x) and 2 high (y): lower left, lower right, upper right, upper left.
    const std::array<std::pair<double, double>, 4> map{{{0, 0}, {10, 0}, {10, 2}, {0, 2}}};
    using Corners = std::array<std::pair<double, double>, 4>;
    const struct {
        bool horizontal;
        Corners expected;
    } cases[] = {
        // Horizontal legend: below the edge P0-P1, one to three tenths of the height away.
        {true, {{{0, -0.6}, {10, -0.6}, {10, -0.2}, {0, -0.2}}}},
        // Vertical legend: right of the edge P1-P2, one to three tenths of the width away.
        {false, {{{11, 0}, {13, 0}, {13, 2}, {11, 2}}}},
    };
    for (const auto& c : cases) {
        const Corners got = LegendOverlayCorners(map, c.horizontal);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-12) << c.horizontal << " corner " << i;
            EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-12) << c.horizontal << " corner " << i;
        }
    }
}

TEST(MakeWhiteTransparentTest, OnlyPureWhiteOfImagesWithAlphaGoes) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 255, 255));
    image.setPixel(1, 0, qRgb(255, 255, 254));
    MakeWhiteTransparent(image);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 255);
    QImage opaque(1, 1, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    MakeWhiteTransparent(opaque);
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace Orlo::ProjectManager::ReportTesting
