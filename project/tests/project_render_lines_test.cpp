// The lines of grids and the GPS tracks of collections, on a recording context and in the KML export:
// styles and highlights on screen, placemarks, folders and styles in the document. Positions in the
// document are held to cs2cs, the export's own line-style row to the sqlite3 shell.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "database/records/collection.h"
#include "database/records/gpr_line.h"
#include "database/records/layer.h"
#include "database/records/line_settings.h"
#include "database/records/position_set.h"
#include "project/kml_dom.h"
#include "project/kml_lat_long_p.h"
#include "project/tests/proj_tools.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/gdc_recorder/recording_gdc.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry.h"
#include "utils/core/position.h"
#include "utils/files/orlo_file.h"

namespace ProjectTest {
namespace {

using Orlo::S2DPoint;
using Orlo::Testing::RunCommand;
using Orlo::Transform::SCoordinateRelationship;

// Checks three things of the KML export: the conversion of drawing coordinates to latitude and
// longitude, the stored line style with the id 19, and the placemarks written for points. The
// fixture packs a project, opens it and makes a recording context; a test that needs geographic
// places then ties the project to UTM before it converts or renders anything. Expected values come
// from outside tools, so an error in the project's own arithmetic or storage cannot hide in them.
// Placemarks are read back by plain text searches, which depend on the exact layout of the written
// document.
constexpr double kDegrees = 1e-7;
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

/// A placemark as the document writes it.
struct SPlacemark {
    std::string name, styleUrl;
    std::vector<std::pair<double, double>> coordinates;  // (longitude, latitude)
};

// Finds the first opening tag without attributes and returns the text up to its closing tag, or
// nothing when the tag is absent. In "<name>A</name>" the tag opens at 0, the text starts at 0 + 4
// + 2 = 6 and the closing tag is at 7, which leaves "A". Without a closing tag the length is huge
// and substr cuts it to the rest of the text.
std::string Element(const std::string& text, const std::string& tag) {
    const std::size_t open = text.find("<" + tag + ">");
    if (open == std::string::npos) return {};
    const std::size_t from = open + tag.size() + 2;
    return text.substr(from, text.find("</" + tag + ">", from) - from);
}

/// The placemarks of the folder of that name, in document order.
std::vector<SPlacemark> Placemarks(const std::string& kml, const std::string& folder) {
    std::vector<SPlacemark> out;
    // The line break and the six spaces are part of the search, so a folder at another depth, or
    // one whose name is not its first child, gives an empty list.
    const std::size_t start = kml.find("<Folder>\n      <name>" + folder + "</name>");
    if (start == std::string::npos) return out;
    // The body ends at the first closing folder tag, so placemarks after a nested folder would not
    // be seen.
    const std::string body = kml.substr(start, kml.find("</Folder>", start) - start);
    for (std::size_t at = body.find("<Placemark>"); at != std::string::npos;
         at = body.find("<Placemark>", at + 1)) {
        const std::string mark = body.substr(at, body.find("</Placemark>", at) - at);
        SPlacemark placemark{Element(mark, "name"), Element(mark, "styleUrl"), {}};
        std::istringstream coordinates(Element(mark, "coordinates"));
        std::string tuple;  // longitude, latitude and altitude
        while (coordinates >> tuple) {
            const std::size_t comma = tuple.find(',');
            // stod stops at the first character that is no number: for "-80,42,0" the second call
            // gets "42,0" and returns 42, which drops the altitude.
            placemark.coordinates.emplace_back(std::stod(tuple.substr(0, comma)),
                                               std::stod(tuple.substr(comma + 1)));
        }
        out.push_back(std::move(placemark));
    }
    return out;
}

/// The packed fixture with the project's GPS system, opened; `TieToGps` places the project's origin at
/// 42 N 80 W (zone 17T) by translation.
class ProjectKml : public ProjectTestBase {
protected:
    void SetUp() override {
        ProjectTestBase::SetUp();
        // The fixture lives only in the block below, so the ids the tests need are copied out of
        // it first.
        const fs::path qrb = Container("kml.qrb");
        {
            Orlo::Testing::FixtureProject fixture({.gpsSystem = true});
            gridId_ = fixture.gridId;
            lineSetId_ = fixture.lineSetId;
            gridLines_ = fixture.gridLines;
            setLines_ = fixture.setLines;
            // Runs before packing, so whatever an override changes is in the container the project
            // opens.
            PrepareFixture(fixture);
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        project_ = NewProject();
        ASSERT_TRUE(project_->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        gdc_ = resource_->CreateGdc();
    }

    // Hook for derived fixtures; by default the project is packed as it was made.
    virtual void PrepareFixture(Orlo::Testing::FixtureProject&) {}

    void TieToGps() {
        // Kept as easting and northing, because the tests add project metres to it to get the UTM
        // point they expect.
        origin_ = Cs2csUtm(-80, 42, 17);
        const std::pair<int, char> zone{17, 'T'};
        // Both point pairs differ by the same offset, (E, N) to (0, 0) and (E + 10, N + 10) to
        // (10, 10), so the relationship has neither rotation nor scale.
        project_->SetGlobalCoordinateSystem(
            SCoordinateRelationship(S2DPoint(origin_.first, origin_.second), S2DPoint(0, 0),
                                    S2DPoint(origin_.first + 10, origin_.second + 10), S2DPoint(10, 10), 0,
                                    Orlo::ICoordinateRelationship::eSecondaryDestination),
            &zone);
    }

    // Asks the database from a separate process, which sees only what the project has committed.
    // The query stands in single quotes for the shell and so must not contain one. Columns come
    // back joined by "|", each row ends with a line break, and no rows give an empty string.
    std::string Sql(const std::string& query) const {
        return RunCommand("sqlite3 '" + (project_->WorkDir() / "interp.sdb").string() + "' '" + query + "'");
    }

    std::shared_ptr<Orlo::Project> project_;
    std::shared_ptr<Orlo::Testing::CRecordingResource> resource_ =
        std::make_shared<Orlo::Testing::CRecordingResource>();
    std::shared_ptr<Orlo::Gdc::IGdc> gdc_;
    /// The line styles the layer walk registers before it hands a layer to a renderer.
    void RegisterStyles() {
        Orlo::DB::SLineSettings settings;
        settings.line_weight = 1;
        for (int id : {16, -16, 17, -17}) gdc_->SetStyle(id, settings);
    }
    /// The recorded name of the line drawable of a style id.
    std::string LineOf(int id) {
        const std::list<std::shared_ptr<Orlo::IPosition>> path{
            std::make_shared<Orlo::Position<double>>(0.0, 0.0, 0.0, kM),
            std::make_shared<Orlo::Position<double>>(1.0, 0.0, 0.0, kM)};
        // Draws a throwaway segment of one metre just to have the drawable's name recorded.
        gdc_->Draw(*gdc_->GetLineStyle(id), Orlo::PositionIterator(path.cbegin()),
                   Orlo::PositionIterator(path.cend()));
        const std::string name = resource_->calls.back().object;
        // Clears the whole record, earlier calls included, so that the probe is not counted among
        // the strokes; names have to be fetched before the drawing that is examined.
        resource_->calls.clear();
        return name;
    }
    /// Every stroke drawn: its drawable and its number of segments.
    std::vector<std::pair<std::string, int>> Strokes() const {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& call : resource_->calls) {
            // rfind from position 0 matches only at the start of the name, so it works as a prefix
            // test.
            if (call.op == "BeginDraw" && call.object.rfind("line#", 0) == 0)
                out.emplace_back(call.object, 0);
            // A segment counts for the latest line stroke, and one before the first stroke is
            // ignored. BeginDraw of line#1, two DrawLine, BeginDraw of line#2 and one DrawLine
            // give 2 and 1.
            if (call.op == "DrawLine" && !out.empty()) ++out.back().second;
        }
        return out;
    }
    void PlaceGrid(const SCoordinateRelationship& relationship) {
        const auto grid = project_->Collection(gridId_);
        grid->SetRelationshipToProject(relationship, kM);
        grid->Write();
    }
    /// The first and last rows of a line's set, (x, y) in metres as stored.
    std::vector<std::pair<double, double>> Rows(int32_t lineId, const std::string& type) {
        const auto line = project_->Collection(gridId_)->Line(lineId);
        const auto set = line ? line->PositionSetByType(type) : nullptr;
        std::vector<std::pair<double, double>> out;
        // A missing line and a missing set both give an empty result.
        if (!set) return out;
        // Goes through the whole path of the set in order, one pair for each position.
        for (auto it = set->path_begin(); it != set->path_end(); ++it)
            out.emplace_back((*it)->X(kM), (*it)->Y(kM));
        return out;
    }

    // The lambda runs at once as the member's initialiser, which sets the opacity and leaves the
    // layer's other defaults alone.
    Orlo::DB::SLayer layer_ = [] {
        Orlo::DB::SLayer layer;
        layer.opacity = 40;
        return layer;
    }();
    // UTM easting and northing of the project's (0, 0) in zone 17; it stays (0, 0) until TieToGps
    // has run.
    std::pair<double, double> origin_;
    int32_t gridId_ = 0;
    int32_t lineSetId_ = 0;
    std::vector<int32_t> gridLines_;
    std::vector<int32_t> setLines_;
};

// Follows a point through both steps, from data to project by the context's relationship and from
// project to UTM by the project's.
TEST_F(ProjectKml, DrawingCoordinatesBecomeTheLatLongOfTheirUtmPoints) {
    TieToGps();
    // The renderer's relationship: data (0, 0) is project (30, -20), unrotated.
    ASSERT_TRUE(gdc_->DataToProjectRelationship(Orlo::Transform::CCoordinateRelationship(
        SCoordinateRelationship(S2DPoint(0, 0), S2DPoint(30, -20), S2DPoint(10, 10), S2DPoint(40, -10), 0,
                                Orlo::ICoordinateRelationship::eSecondaryDestination))));
    const Orlo::CKmlLatLong conversion(*project_, *gdc_);
    ASSERT_TRUE(conversion.Valid());
    for (const S2DPoint data : {S2DPoint(0, 0), S2DPoint(125.5, 310.25), S2DPoint(-2000, 4000)}) {
        SCOPED_TRACE(std::to_string(data.x) + ", " + std::to_string(data.y));
        double lat = 0, lon = 0;
        ASSERT_TRUE(conversion.ToLatLong(data.x, data.y, lat, lon));
        // Data (125.5, 310.25) is project (155.5, 290.25), and that is added to the origin. The
        // result is longitude first, the reverse of ToLatLong's arguments.
        const auto expected = Cs2csLatLong(origin_.first + data.x + 30, origin_.second + data.y - 20, 17);
        // 1e-7 degrees is about a centimetre on the ground.
        EXPECT_NEAR(lon, expected.first, kDegrees);
        EXPECT_NEAR(lat, expected.second, kDegrees);
    }
}

TEST_F(ProjectKml, WithoutZoneThereIsNoLatLongAndTheExportSaysSoOnce) {
    project_->ResetUTMZone();
    Orlo::CKmlLatLong conversion(*project_, *gdc_);
    EXPECT_FALSE(conversion.Valid());
    // Marker values, to show that a failed conversion leaves the caller's variables untouched.
    double lat = 7, lon = 8;
    EXPECT_FALSE(conversion.ToLatLong(1, 2, lat, lon));
    EXPECT_EQ(lat, 7);
    EXPECT_EQ(lon, 8);

    Orlo::CKmlDom dom, other;
    // Messages are counted from here, so earlier ones do not matter.
    const std::size_t before = messenger_->messages.size();
    EXPECT_FALSE(conversion.Usable(dom));
    // A second conversion on the same document adds no message: what has been said is remembered
    // per document, not per conversion.
    EXPECT_FALSE(Orlo::CKmlLatLong(*project_, *gdc_).Usable(dom));
    EXPECT_EQ(messenger_->messages.size(), before + 1);
    // Another export says it again.
    EXPECT_FALSE(conversion.Usable(other));
    EXPECT_EQ(messenger_->messages.size(), before + 2);

    TieToGps();
    // The earlier refusal does not stick to the document; a conversion made after the tie is
    // usable with it.
    EXPECT_TRUE(Orlo::CKmlLatLong(*project_, *gdc_).Usable(dom));
}

TEST_F(ProjectKml, TheExportsLineStyleIsMadeFromTheGpsStyleOnce) {
    const std::string row19 = "SELECT line_color, line_weight FROM line_settings WHERE line_settings_id = 19";
    Orlo::DB::SLineSettings style;
    style.line_color = 0x00336699;
    style.line_weight = 4;
    // The map's GPS style, as a new project's defaults give it.
    Orlo::DB::CLineSettings(*project_->DB(), Orlo::Project::_GPS_DRAW_SETTINGS_ID, style,
                            Orlo::DB::FROM_PROJECT);
    Orlo::DB::CLineSettings gps(*project_->DB(), Orlo::Project::_GPS_DRAW_SETTINGS_ID,
                                Orlo::DB::FROM_PROJECT);
    ASSERT_EQ(gps.Id(), Orlo::Project::_GPS_DRAW_SETTINGS_ID);
    // The row must be absent here, or the check after the first read would not show that the read
    // made it.
    ASSERT_EQ(Sql(row19), "");

    Orlo::DB::SLineSettings got;
    project_->GetKmlGpsSetting(got);
    EXPECT_EQ(got.line_color, 0x00336699u);
    EXPECT_EQ(got.line_weight, 4);
    // The shell prints the colour in decimal, so the row reads "3368601|4".
    EXPECT_EQ(Sql(row19), std::to_string(0x00336699) + "|4\n");

    // From now on row 19 is the export's own: the map's GPS style no longer reaches it.
    style.line_color = 0x000000FF;
    gps.SetLineSettings(style, Orlo::DB::FROM_PROJECT);
    project_->GetKmlGpsSetting(got);
    EXPECT_EQ(got.line_color, 0x00336699u);

    got.line_weight = 9;
    project_->SetKmlGpsSetting(got);
    EXPECT_EQ(Sql(row19), std::to_string(0x00336699) + "|9\n");
    // The change of weight updated the row in place and added no other.
    EXPECT_EQ(Sql("SELECT count(*) FROM line_settings WHERE line_settings_id >= 19"), "1\n");
    // Saving the export's style does not write back to the map's, which keeps the 255 set above.
    EXPECT_EQ(Sql("SELECT line_color FROM line_settings WHERE line_settings_id = 17"), "255\n");
}

TEST_F(ProjectKml, SettingTheExportsStyleFirstMakesItsRow) {
    Orlo::DB::SLineSettings style;
    style.line_color = 0x00ABCDEF;
    style.line_weight = 2;
    project_->SetKmlGpsSetting(style);
    EXPECT_EQ(Sql("SELECT line_color, line_weight FROM line_settings WHERE line_settings_id = 19"),
              std::to_string(0x00ABCDEF) + "|2\n");
    Orlo::DB::SLineSettings got;
    // The read returns the stored colour and does not copy the map's GPS style over it.
    project_->GetKmlGpsSetting(got);
    EXPECT_EQ(got.line_color, 0x00ABCDEFu);
}

using Access = Orlo::ProjectTestAccess;

TEST_F(ProjectKml, EveryVertexOfAnObservationIsAMarkAtItsLatLong) {
    TieToGps();
    Orlo::CKmlDom dom;
    // The placemarks refer to this style as "#mark__Test", which is "mark_" followed by the name
    // "_Test", hence the two underscores.
    dom.AddMarkStyle("_Test", "kml/images/marker_square.png", 0xFF0000FFul, 0.5, nullptr, nullptr);
    const std::list<Orlo::Position<double>> points{Orlo::Position<double>(1.5, 2.5, 0, kM),
                                                   Orlo::Position<double>(-40, 60, 3, kM),
                                                   Orlo::Position<double>(300, -80, 0, kM)};
    Access::KmlRenderPoints(*project_, dom, gdc_, "_Test", points, "set1/_Test", "_Test",
                            "line 1, Trace: 12.5");
    const auto placemarks = Placemarks(dom.Str(), "set1/_Test");
    // Fatal on purpose: with more placemarks than points, the iterator below would run past the
    // end of the list.
    ASSERT_EQ(placemarks.size(), points.size());
    auto point = points.begin();
    for (const auto& placemark : placemarks) {
        EXPECT_EQ(placemark.name, "_Test");
        EXPECT_EQ(placemark.styleUrl, "#mark__Test");
        ASSERT_EQ(placemark.coordinates.size(), 1u);
        // These points are already project coordinates, so only the origin is added.
        const auto expected = Cs2csLatLong(origin_.first + point->X(kM), origin_.second + point->Y(kM), 17);
        EXPECT_NEAR(placemark.coordinates[0].first, expected.first, kDegrees);
        EXPECT_NEAR(placemark.coordinates[0].second, expected.second, kDegrees);
        ++point;
    }
}

}  // namespace
}  // namespace ProjectTest
