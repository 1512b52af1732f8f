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

#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "database/records/position_set.h"
#include "project/kml/kml_dom.h"
#include "project/kml/kml_lat_long_p.h"
#include "project/tests/proj_tools.h"
#include "project/tests/project_fixture.h"
#include "project/tests/project_test_access.h"
#include "testing/gdc_recorder/recording_gdc.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/geometry/position.h"
#include "utils/files/orlo_file.h"

namespace ProjectTest {
namespace {

using Orlo::S2DPoint;
using Orlo::Testing::RunCommand;
using Orlo::Transform::SCoordinateRelationship;

// Tolerance for comparing with cs2cs: 1e-7 degrees is about 1.1 cm of latitude (a degree being
// some 111 km), and a little less of longitude at 42 N.
constexpr double kDegrees = 1e-7;
const Orlo::Enum<Orlo::UNIT_TYPE> kM = Orlo::UNIT_TYPE::METER;

/// A placemark as the document writes it.
struct SPlacemark {
    // styleUrl keeps its leading '#', so it compares with "#line_Lineset" and not with the bare
    // style id.
    std::string name, styleUrl;
    std::vector<std::pair<double, double>> coordinates;  // (longitude, latitude)
};

// Returns the text of the first element opened by exactly <tag>; one written with attributes is
// not found. The start skips the tag and its two brackets, 6 characters for "name". A missing
// element gives an empty string, and a missing end tag gives the rest of the text, because substr
// clamps the length. Entities stay as written.
std::string Element(const std::string& text, const std::string& tag) {
    const std::size_t open = text.find("<" + tag + ">");
    if (open == std::string::npos) return {};
    const std::size_t from = open + tag.size() + 2;
    return text.substr(from, text.find("</" + tag + ">", from) - from);
}

/// The placemarks of the folder of that name, in document order.
std::vector<SPlacemark> Placemarks(const std::string& kml, const std::string& folder) {
    std::vector<SPlacemark> out;
    // The search text includes the writer's line break and six spaces of indent, so a folder at
    // another depth, or a change of indentation, yields an empty list. Callers therefore check the
    // number of placemarks before they index into it.
    const std::size_t start = kml.find("<Folder>\n      <name>" + folder + "</name>");
    if (start == std::string::npos) return out;
    // The body ends at the first closing tag after the start, which assumes that the folder holds
    // no folder of its own.
    const std::string body = kml.substr(start, kml.find("</Folder>", start) - start);
    for (std::size_t at = body.find("<Placemark>"); at != std::string::npos;
         at = body.find("<Placemark>", at + 1)) {
        const std::string mark = body.substr(at, body.find("</Placemark>", at) - at);
        SPlacemark placemark{Element(mark, "name"), Element(mark, "styleUrl"), {}};
        std::istringstream coordinates(Element(mark, "coordinates"));
        std::string tuple;  // longitude, latitude and altitude
        // Extraction splits at white space, so each round reads one "longitude,latitude,altitude"
        // group, however the groups are spread over lines.
        while (coordinates >> tuple) {
            const std::size_t comma = tuple.find(',');
            // The second substring still holds latitude and altitude, but stod stops at the comma:
            // "-80.5,42.25,0" gives -80.5, and then "42.25,0" gives 42.25. The altitude is
            // dropped.
            placemark.coordinates.emplace_back(std::stod(tuple.substr(0, comma)),
                                               std::stod(tuple.substr(comma + 1)));
        }
        out.push_back(std::move(placemark));
    }
    return out;
}

// The search moves on by one character after a hit, so overlapping matches count separately: "aa"
// occurs twice in "aaa". The texts searched for here cannot overlap themselves.
std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/// The packed fixture with the project's GPS system, opened; `TieToGps` places the project's origin at
/// 42 N 80 W (zone 17T) by translation.
class ProjectKml : public ProjectTestBase {
protected:
    void SetUp() override {
        ProjectTestBase::SetUp();
        const fs::path qrb = Container("kml.qrb");
        {
            // The fixture lives in a block of its own: it is packed and destroyed before the
            // project opens the container. Its ids are copied to members because the tests need
            // them after it has gone.
            Orlo::Testing::FixtureProject fixture({.gpsSystem = true});
            gridId_ = fixture.gridId;
            lineSetId_ = fixture.lineSetId;
            gridLines_ = fixture.gridLines;
            setLines_ = fixture.setLines;
            // The hook must run before packing, otherwise a derived fixture's changes would not be
            // in the container that is opened below. Called from SetUp and not from a constructor,
            // it reaches the derived class's override.
            PrepareFixture(fixture);
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        project_ = NewProject();
        ASSERT_TRUE(project_->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        gdc_ = resource_->CreateGdc();
    }

    virtual void PrepareFixture(Orlo::Testing::FixtureProject&) {}

    // Must run before a test uses origin_ to work out expected positions. The two point pairs
    // (origin to (0, 0), origin + 10 to (10, 10)) have the same length and direction, so the tie
    // neither scales nor turns: UTM is project plus origin_.
    void TieToGps() {
        origin_ = Cs2csUtm(-80, 42, 17);
        const std::pair<int, char> zone{17, 'T'};
        project_->SetGlobalCoordinateSystem(
            SCoordinateRelationship(S2DPoint(origin_.first, origin_.second), S2DPoint(0, 0),
                                    S2DPoint(origin_.first + 10, origin_.second + 10), S2DPoint(10, 10), 0,
                                    Orlo::ICoordinateRelationship::eSecondaryDestination),
            &zone);
    }

    /// What ogrinfo lists of the document, once xmllint accepted it.
    std::string OgrInfo(const std::string& kml) const {
        // The same file is written anew on each call, so a test can list several documents one
        // after the other.
        const fs::path file = Container("doc.kml");
        Orlo::Testing::WriteFileBytes(file, kml);
        // The shell prints "ok" after xmllint has succeeded, which turns its exit status into text
        // that can be compared. As an EXPECT, a failure is reported and ogrinfo still runs.
        EXPECT_EQ(RunCommand("xmllint --noout '" + file.string() + "' && echo ok"), "ok\n");
        return RunCommand("ogrinfo -al '" + file.string() + "'");
    }

    // The query is put between single quotes for the shell, so it must not contain any itself. The
    // shell tool opens the work folder's database as a separate process and thus sees what has
    // been committed, not what objects hold in memory. Columns come back separated by '|', each
    // row ends in a line break, and no row gives an empty string.
    std::string Sql(const std::string& query) const {
        return RunCommand("sqlite3 '" + (project_->WorkDir() / "interp.sdb").string() + "' '" + query + "'");
    }

    std::shared_ptr<Orlo::Project> project_;
    // Shared by all drawing of a test: strokes made through gdc_ add up in its calls list until a
    // test clears it.
    std::shared_ptr<Orlo::Testing::CRecordingResource> resource_ =
        std::make_shared<Orlo::Testing::CRecordingResource>();
    std::shared_ptr<Orlo::Gdc::IGdc> gdc_;
    void SetExportStyle(uint32_t colour, int32_t weight) {
        Orlo::DB::SLineSettings style;
        style.line_color = colour;
        style.line_weight = weight;
        project_->SetKmlGpsSetting(style);
    }
    /// The line styles the layer walk registers before it hands a layer to a renderer.
    void RegisterStyles() {
        // The tests call the renderers directly and so skip the layer walk; without this step the
        // style ids would not be set on the context. 16 serves grid lines and 17 GPS tracks, and
        // the negative id is the highlight of each. All four get equal settings, so the tests tell
        // them apart by drawable and not by look.
        Orlo::DB::SLineSettings settings;
        settings.line_weight = 1;
        for (int id : {16, -16, 17, -17}) gdc_->SetStyle(id, settings);
    }
    /// The recorded name of the line drawable of a style id.
    std::string LineOf(int id) {
        const std::list<std::shared_ptr<Orlo::IPosition>> path{
            std::make_shared<Orlo::Position<double>>(0.0, 0.0, 0.0, kM),
            std::make_shared<Orlo::Position<double>>(1.0, 0.0, 0.0, kM)};
        // Draws a one-metre probe path and reads from the last recorded call which drawable was
        // used. The style id must have been registered before.
        gdc_->Draw(*gdc_->GetLineStyle(id), Orlo::PositionIterator(path.cbegin()),
                   Orlo::PositionIterator(path.cend()));
        const std::string name = resource_->calls.back().object;
        // Removes the probe, which Strokes would otherwise count as part of the next rendering.
        resource_->calls.clear();
        return name;
    }
    /// Every stroke drawn: its drawable and its number of segments.
    std::vector<std::pair<std::string, int>> Strokes() const {
        // A BeginDraw on a drawable whose name starts with "line#" opens an entry, and each
        // DrawLine after it adds a segment to the latest entry. A line followed by its arrow head
        // thus gives two entries, with 1 and 3 segments. Segments before the first entry are
        // ignored.
        std::vector<std::pair<std::string, int>> out;
        for (const auto& call : resource_->calls) {
            if (call.op == "BeginDraw" && call.object.rfind("line#", 0) == 0)
                out.emplace_back(call.object, 0);
            if (call.op == "DrawLine" && !out.empty()) ++out.back().second;
        }
        return out;
    }
    void PlaceGrid(const SCoordinateRelationship& relationship) {
        const auto grid = project_->Collection(gridId_);
        grid->SetRelationshipToProject(relationship, kM);
        // Stores the relationship with the collection, so that the database agrees with the object
        // changed above.
        grid->Write();
    }
    /// The first and last rows of a line's set, (x, y) in metres as stored.
    std::vector<std::pair<double, double>> Rows(int32_t lineId, const std::string& type) {
        const auto line = project_->Collection(gridId_)->Line(lineId);
        const auto set = line ? line->PositionSetByType(type) : nullptr;
        std::vector<std::pair<double, double>> out;
        // A missing line or set gives an empty list, which fails the caller's comparison or size
        // check instead of dereferencing null here.
        if (!set) return out;
        for (auto it = set->path_begin(); it != set->path_end(); ++it)
            out.emplace_back((*it)->X(kM), (*it)->Y(kM));
        return out;
    }

    // Opacity is a percentage: 40 % of 255 is 102, hexadecimal 66, which the exported colours
    // below carry as their first two digits.
    Orlo::DB::SLayer layer_ = [] {
        Orlo::DB::SLayer layer;
        layer.opacity = 40;
        return layer;
    }();
    // Easting and northing of the project's origin in metres. It stays (0, 0) until TieToGps has
    // run, and it does not follow a later tie that a test makes itself.
    std::pair<double, double> origin_;
    int32_t gridId_ = 0;
    int32_t lineSetId_ = 0;
    std::vector<int32_t> gridLines_;
    std::vector<int32_t> setLines_;
};

// Two translations are chained: the context's relationship leads from drawing to project
// coordinates, the project's tie from there to UTM. Data (125.5, 310.25) becomes project (155.5,
// 290.25), and origin_ is added to that before cs2cs converts it independently.
TEST_F(ProjectKml, DrawingCoordinatesBecomeTheLatLongOfTheirUtmPoints) {
    TieToGps();
    // The renderer's relationship: data (0, 0) is project (30, -20), unrotated.
    ASSERT_TRUE(gdc_->DataToProjectRelationship(Orlo::Transform::CCoordinateRelationship(
        SCoordinateRelationship(S2DPoint(0, 0), S2DPoint(30, -20), S2DPoint(10, 10), S2DPoint(40, -10), 0,
                                Orlo::ICoordinateRelationship::eSecondaryDestination))));
    const Orlo::CKmlLatLong conversion(*project_, *gdc_);
    ASSERT_TRUE(conversion.Valid());
    // Besides the origin, the points include one with fractions and one kilometres away on the
    // negative side, where a wrong sign, scale or rotation would exceed the tolerance.
    for (const S2DPoint data : {S2DPoint(0, 0), S2DPoint(125.5, 310.25), S2DPoint(-2000, 4000)}) {
        SCOPED_TRACE(std::to_string(data.x) + ", " + std::to_string(data.y));
        double lat = 0, lon = 0;
        ASSERT_TRUE(conversion.ToLatLong(data.x, data.y, lat, lon));
        const auto expected = Cs2csLatLong(origin_.first + data.x + 30, origin_.second + data.y - 20, 17);
        EXPECT_NEAR(lon, expected.first, kDegrees);
        EXPECT_NEAR(lat, expected.second, kDegrees);
    }
}

TEST_F(ProjectKml, WithoutZoneThereIsNoLatLongAndTheExportSaysSoOnce) {
    project_->ResetUTMZone();
    Orlo::CKmlLatLong conversion(*project_, *gdc_);
    EXPECT_FALSE(conversion.Valid());
    // Recognisable start values: a failed conversion must leave its output arguments as they were,
    // and not set them to zero.
    double lat = 7, lon = 8;
    EXPECT_FALSE(conversion.ToLatLong(1, 2, lat, lon));
    EXPECT_EQ(lat, 7);
    EXPECT_EQ(lon, 8);

    Orlo::CKmlDom dom, other;
    const std::size_t before = messenger_->messages.size();
    EXPECT_FALSE(conversion.Usable(dom));
    // A second conversion object asks about the same document and adds no message, so what has
    // been said is tied to the document and not to the converter.
    EXPECT_FALSE(Orlo::CKmlLatLong(*project_, *gdc_).Usable(dom));
    EXPECT_EQ(messenger_->messages.size(), before + 1);
    // Another export says it again.
    EXPECT_FALSE(conversion.Usable(other));
    EXPECT_EQ(messenger_->messages.size(), before + 2);

    TieToGps();
    // With a zone again, a conversion made now is usable even for the document that has already
    // had its warning.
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
    // Reads the row back through a second object; the id check below proves that the style exists
    // before the export derives its own from it.
    Orlo::DB::CLineSettings gps(*project_->DB(), Orlo::Project::_GPS_DRAW_SETTINGS_ID,
                                Orlo::DB::FROM_PROJECT);
    ASSERT_EQ(gps.Id(), Orlo::Project::_GPS_DRAW_SETTINGS_ID);
    // Row 19 must be absent at this point, otherwise the call below would not show that reading
    // the setting creates it.
    ASSERT_EQ(Sql(row19), "");

    Orlo::DB::SLineSettings got;
    // This getter also writes: finding no row 19, it copies the map's GPS style into one. The
    // shell then prints 0x00336699 in decimal, "3368601|4".
    project_->GetKmlGpsSetting(got);
    EXPECT_EQ(got.line_color, 0x00336699u);
    EXPECT_EQ(got.line_weight, 4);
    EXPECT_EQ(Sql(row19), std::to_string(0x00336699) + "|4\n");

    // From now on row 19 is the export's own: the map's GPS style no longer reaches it.
    style.line_color = 0x000000FF;
    gps.SetLineSettings(style, Orlo::DB::FROM_PROJECT);
    project_->GetKmlGpsSetting(got);
    EXPECT_EQ(got.line_color, 0x00336699u);

    // got still holds the copied colour, so just the width changes in the row.
    got.line_weight = 9;
    project_->SetKmlGpsSetting(got);
    EXPECT_EQ(Sql(row19), std::to_string(0x00336699) + "|9\n");
    // Storing the setting must update row 19; a count of 2 would mean that another row had been
    // added beside it.
    EXPECT_EQ(Sql("SELECT count(*) FROM line_settings WHERE line_settings_id >= 19"), "1\n");
    // The map's row 17 keeps the colour given to it above (0xFF is 255), so writing the export's
    // style does not reach back to it.
    EXPECT_EQ(Sql("SELECT line_color FROM line_settings WHERE line_settings_id = 17"), "255\n");
}

// No read comes first here, so the setter cannot rely on the getter having made the row. The
// expected colour 0x00ABCDEF is 11259375 in decimal.
TEST_F(ProjectKml, SettingTheExportsStyleFirstMakesItsRow) {
    Orlo::DB::SLineSettings style;
    style.line_color = 0x00ABCDEF;
    style.line_weight = 2;
    project_->SetKmlGpsSetting(style);
    EXPECT_EQ(Sql("SELECT line_color, line_weight FROM line_settings WHERE line_settings_id = 19"),
              std::to_string(0x00ABCDEF) + "|2\n");
    Orlo::DB::SLineSettings got;
    project_->GetKmlGpsSetting(got);
    EXPECT_EQ(got.line_color, 0x00ABCDEFu);
}

using Access = Orlo::ProjectTestAccess;

// Rule under test: a current line takes precedence, so that line alone is highlighted even if its
// grid is current too. The whole grid is highlighted when it is current and no line is. An id of 0
// stands for nothing current.
TEST_F(ProjectKml, GridLinesOnScreenTakeTheHighlightForTheCurrentLineOrEveryLineOfTheCurrentGrid) {
    // The styles must be registered before LineOf can look up their drawables.
    RegisterStyles();
    const std::string normal = LineOf(16), highlight = LineOf(-16);
    ASSERT_NE(normal, highlight);
    struct Case {
        const char* what;
        int currentCollection, currentLine;
        std::vector<bool> highlighted;  // by grid line
    };
    const Case cases[] = {
        {"nothing current", 0, 0, {false, false, false}},
        {"the grid current", gridId_, 0, {true, true, true}},
        {"its second line current", 0, gridLines_[1], {false, true, false}},
        {"the grid and a line current", gridId_, gridLines_[2], {false, false, true}},
        {"the lineset current", lineSetId_, 0, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the strokes of the case before, since the count below is for one rendering.
        resource_->calls.clear();
        ASSERT_TRUE(Access::RenderLineset(*project_, gdc_, gridId_, layer_, c.currentCollection,
                                          c.currentLine, true, nullptr, true));
        // Each line is placed in the grid's own coordinates: a stroke along it, then its arrow head.
        const auto strokes = Strokes();
        // Three lines give six strokes: stroke 2 * i is the body of line i with 1 segment, and
        // stroke 2 * i + 1 its arrow head with 3. An uneven sequence would shift these indices,
        // hence the ASSERT.
        ASSERT_EQ(strokes.size(), 2 * c.highlighted.size());
        for (std::size_t i = 0; i < c.highlighted.size(); ++i) {
            EXPECT_EQ(strokes[2 * i].first, c.highlighted[i] ? highlight : normal) << "line " << i;
            EXPECT_EQ(strokes[2 * i].second, 1);
            EXPECT_EQ(strokes[2 * i + 1].second, 3);
        }
    }
}

TEST_F(ProjectKml, GridLinesAreDrawnThroughTheGridsSystem) {
    RegisterStyles();
    // Both point pairs differ by (5, 7), so the grid is moved without being turned or scaled, and
    // the expected ends are the stored rows plus that offset.
    PlaceGrid(SCoordinateRelationship(S2DPoint(0, 0), S2DPoint(5, 7), S2DPoint(10, 10), S2DPoint(15, 17), 0,
                                      Orlo::ICoordinateRelationship::eSecondaryDestination));
    ASSERT_TRUE(Access::RenderLineset(*project_, gdc_, gridId_, layer_, 0, 0, true, nullptr, true));
    const auto drawn = resource_->Calls("DrawLine");
    ASSERT_FALSE(drawn.empty());
    const auto rows = Rows(gridLines_[0], "2PT");
    ASSERT_EQ(rows.size(), 2u);
    // A recorded segment holds six numbers: x, y and z of its start, then of its end. The first
    // segment drawn is the body of the first grid line.
    const std::vector<double> expected{rows[0].first + 5, rows[0].second + 7, 0,
                                       rows[1].first + 5, rows[1].second + 7, 0};
    ASSERT_EQ(drawn[0].values.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(drawn[0].values[k], expected[k], 1e-9) << k;

    // A lineset has no grid lines: it is drawn through its GPS tracks only.
    resource_->calls.clear();
    // The result tells whether anything was rendered: a lineset and an id that no collection has
    // both give false and leave the recording empty.
    EXPECT_FALSE(Access::RenderLineset(*project_, gdc_, lineSetId_, layer_, 0, 0, true, nullptr, true));
    EXPECT_FALSE(Access::RenderLineset(*project_, gdc_, 9999, layer_, 0, 0, true, nullptr, true));
    EXPECT_TRUE(resource_->calls.empty());
}

TEST_F(ProjectKml, GridLinesBecomePlacemarksAtTheLatLongOfTheirUtmPoints) {
    TieToGps();
    PlaceGrid(SCoordinateRelationship(S2DPoint(0, 0), S2DPoint(5, 7), S2DPoint(10, 10), S2DPoint(15, 17), 0,
                                      Orlo::ICoordinateRelationship::eSecondaryDestination));
    SetExportStyle(0x00336699, 3);

    Orlo::CKmlDom dom;
    // Discards progress reported earlier, such as while opening, so that the comparison below sees
    // the export's steps alone.
    messenger_->progress.clear();
    ASSERT_TRUE(Access::RenderLineset(*project_, gdc_, gridId_, layer_, gridId_, 0, false, &dom, true));
    // Nothing is drawn on the context for the export.
    EXPECT_TRUE(resource_->Calls("DrawLine").empty());
    EXPECT_EQ(messenger_->progress, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 3}, {2, 3}, {3, 3}}));

    const std::string kml = dom.Str();
    // The colour is the opacity byte followed by the stored colour's digits: 40 % gives 66, and
    // 0x00336699 gives 336699.
    EXPECT_NE(kml.find("<Style id=\"line_Lineset\">\n      <LineStyle>\n        <color>66336699</color>\n"
                       "        <width>3</width>"),
              std::string::npos)
        << kml;
    {
        // A style whose width was never set (0, the map's hairline) still draws a path one pixel wide.
        SetExportStyle(0x00336699, 0);
        // A fresh document is needed to see the new width, because a style that a document already
        // holds is not written to it again.
        Orlo::CKmlDom hairline;
        ASSERT_TRUE(
            Access::RenderLineset(*project_, gdc_, gridId_, layer_, gridId_, 0, false, &hairline, true));
        EXPECT_NE(hairline.Str().find("<width>1</width>"), std::string::npos) << hairline.Str();
        SetExportStyle(0x00336699, 3);
    }
    const auto placemarks = Placemarks(kml, "Grid1/lines");
    ASSERT_EQ(placemarks.size(), gridLines_.size());
    for (std::size_t i = 0; i < gridLines_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(placemarks[i].name, project_->Collection(gridId_)->Line(gridLines_[i])->Name().string());
        EXPECT_EQ(placemarks[i].styleUrl, "#line_Lineset");
        const auto rows = Rows(gridLines_[i], "2PT");
        ASSERT_EQ(placemarks[i].coordinates.size(), rows.size());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // A stored row passes through both translations, first the grid's (5, 7) and then the
            // project's origin, before it is compared in degrees.
            const auto expected =
                Cs2csLatLong(origin_.first + rows[k].first + 5, origin_.second + rows[k].second + 7, 17);
            EXPECT_NEAR(placemarks[i].coordinates[k].first, expected.first, kDegrees);
            EXPECT_NEAR(placemarks[i].coordinates[k].second, expected.second, kDegrees);
        }
    }
    EXPECT_EQ(Count(kml, "<description>"), 0u);
    const std::string listed = OgrInfo(kml);
    EXPECT_NE(listed.find("Layer name: Grid1/lines\n"), std::string::npos) << listed;
    // Three features naming the style means that each of the grid's lines refers to it.
    EXPECT_EQ(Count(listed, "Style = @line_Lineset\n"), 3u);
}

TEST_F(ProjectKml, AGridLineStoredAsUtmHasNoArrowButIsExportedAlike) {
    TieToGps();
    RegisterStyles();
    // This changes the rows behind the objects' backs, so the cache has to be flushed and refilled
    // below; otherwise the loaded line would keep its old storage units.
    project_->DB()->Exec("UPDATE position_set SET storage_units = 0 WHERE type = '2PT' AND gpr_line_id = " +
                         std::to_string(gridLines_[1]));
    project_->FlushCollectionCache();
    project_->FillCollectionCache();

    ASSERT_TRUE(Access::RenderLineset(*project_, gdc_, gridId_, layer_, 0, 0, true, nullptr, true));
    std::vector<int> segments;
    for (const auto& stroke : Strokes()) segments.push_back(stroke.second);
    // The first and third lines give a body and an arrow head (1, 3), while the second, stored as
    // UTM, gives its body alone: five strokes instead of six.
    EXPECT_EQ(segments, (std::vector<int>{1, 3, 1, 1, 3}));

    Orlo::CKmlDom dom;
    ASSERT_TRUE(Access::RenderLineset(*project_, gdc_, gridId_, layer_, 0, 0, false, &dom, true));
    const auto placemarks = Placemarks(dom.Str(), "Grid1/lines");
    ASSERT_EQ(placemarks.size(), 3u);
    EXPECT_EQ(placemarks[1].coordinates.size(), 2u);
}

// Three export calls share one document, two for lines and one for points, and together they add a
// single message. Neither a placemark nor the line style may be left in the document.
TEST_F(ProjectKml, WithoutZoneNoGridLineIsExportedAndTheExportSaysSoOnce) {
    project_->ResetUTMZone();
    Orlo::CKmlDom dom;
    const std::size_t before = messenger_->messages.size();
    EXPECT_FALSE(Access::RenderLineset(*project_, gdc_, gridId_, layer_, 0, 0, false, &dom, true));
    EXPECT_FALSE(Access::RenderLineset(*project_, gdc_, gridId_, layer_, 0, 0, false, &dom, false));
    EXPECT_EQ(messenger_->messages.size(), before + 1);
    const std::list<Orlo::Position<double>> points{Orlo::Position<double>(1, 2, 0, kM)};
    Access::KmlRenderPoints(*project_, dom, gdc_, "FID", points, "Grid1/FID", "a", "");
    EXPECT_EQ(messenger_->messages.size(), before + 1);
    const std::string kml = dom.Str();
    EXPECT_EQ(kml.find("<Placemark>"), std::string::npos) << kml;
    EXPECT_EQ(kml.find("line_Lineset"), std::string::npos);
}

// The highlight follows the rule of the grid lines: with the lineset current its track is
// highlighted, but once another line is current (the last case) the track is drawn normally again.
TEST_F(ProjectKml, GpsTracksOnScreenAndAsStoredInTheExport) {
    TieToGps();
    RegisterStyles();
    const std::string normal = LineOf(17), highlight = LineOf(-17);
    const int32_t tracked = setLines_[1];  // "LINE02", the one line with a GPS file
    for (const auto& [currentCollection, currentLine, expected] :
         {std::tuple{0, 0, normal}, std::tuple{lineSetId_, 0, highlight}, std::tuple{0, tracked, highlight},
          std::tuple{lineSetId_, setLines_[0], normal}}) {
        SCOPED_TRACE(std::to_string(currentCollection) + " " + std::to_string(currentLine));
        resource_->calls.clear();
        ASSERT_TRUE(Access::RenderPositions(*project_, gdc_, lineSetId_, layer_, currentCollection,
                                            currentLine, true, nullptr, true));
        const auto strokes = Strokes();
        // One track means one stroke, and unlike a grid line it is not followed by an arrow head.
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].first, expected);
        EXPECT_GT(strokes[0].second, 1);
    }
    // The fixture's grid has no GPS.
    EXPECT_FALSE(Access::RenderPositions(*project_, gdc_, gridId_, layer_, 0, 0, true, nullptr, true));

    SetExportStyle(0x00112233, 2);
    Orlo::CKmlDom dom;
    messenger_->progress.clear();
    ASSERT_TRUE(
        Access::RenderPositions(*project_, gdc_, lineSetId_, layer_, lineSetId_, 0, false, &dom, true));
    // Progress counts only the lines with a track, against all the collection's lines.
    EXPECT_EQ(messenger_->progress, (std::vector<std::pair<uint64_t, uint64_t>>{{1, 3}}));
    // A later collection reuses the style: only the first layer's opacity reaches the document.
    Orlo::DB::SLayer opaque = layer_;
    opaque.opacity = 100;
    // Exports the same track into the same document with full opacity. That gives a second
    // placemark but no second style, so the colour below still begins with 66 and not with ff.
    ASSERT_TRUE(Access::RenderPositions(*project_, gdc_, lineSetId_, opaque, 0, 0, false, &dom, false));

    const std::string kml = dom.Str();
    EXPECT_EQ(Count(kml, "<Style id=\"line_Raw GPS\">"), 1u);
    EXPECT_NE(kml.find("<color>66112233</color>"), std::string::npos) << kml;
    // A GIS reader finds the layer and resolves the style inside the document.
    const std::string listed = OgrInfo(kml);
    EXPECT_NE(listed.find("Layer name: set1/gps\n"), std::string::npos) << listed;
    EXPECT_EQ(Count(listed, "Style = @line_Raw GPS\n"), 2u);
    const auto placemarks = Placemarks(kml, "set1/gps");
    ASSERT_EQ(placemarks.size(), 2u);
    const auto line = project_->Collection(lineSetId_)->Line(tracked);
    const auto set = line->PositionSetByType("GPS");
    // The expected fixes are read as stored longitude and latitude, not as UTM.
    std::vector<std::pair<double, double>> fixes;
    for (auto it = set->gps_begin(); it != set->gps_end(); ++it)
        fixes.emplace_back((*it)->X(kM), (*it)->Y(kM));
    ASSERT_FALSE(fixes.empty());
    for (const auto& placemark : placemarks) {
        EXPECT_EQ(placemark.name, "LINE02");
        EXPECT_EQ(placemark.styleUrl, "#line_Raw GPS");
        ASSERT_EQ(placemark.coordinates.size(), fixes.size());
        for (std::size_t k = 0; k < fixes.size(); ++k) {
            // No projection lies between the stored fix and the document, so the tolerance is
            // 1e-12 and not kDegrees. Fixes converted to UTM and back could miss it.
            EXPECT_NEAR(placemark.coordinates[k].first, fixes[k].first, 1e-12);
            EXPECT_NEAR(placemark.coordinates[k].second, fixes[k].second, 1e-12);
        }
    }
}

// The map draws a track from fixes it keeps between redraws, each with its conversion to UTM: a fix moved
// after a redraw must be drawn where it is now, exactly as a fresh read of the rows draws it.
TEST_F(ProjectKml, AFixMovedAfterARedrawIsDrawnAtItsNewPlace) {
    TieToGps();
    RegisterStyles();
    const auto set = project_->Collection(lineSetId_)->Line(setLines_[1])->PositionSetByType("GPS");
    ASSERT_TRUE(set);
    // Takes the coordinates of the recorded segments and empties the recording, so that the next
    // drawing starts from nothing.
    const auto points = [&] {
        std::vector<std::vector<double>> out;
        for (const auto& call : resource_->calls)
            if (call.op == "DrawLine") out.push_back(call.values);
        resource_->calls.clear();
        return out;
    };
    const auto drawn = [&] {
        resource_->calls.clear();
        EXPECT_TRUE(Access::RenderPositions(*project_, gdc_, lineSetId_, layer_, 0, 0, true, nullptr, true));
        return points();
    };
    // The rows read afresh, through the context as the map left it.
    const auto fresh = [&] {
        resource_->calls.clear();
        // A separate set made from the id alone reads its rows from the database and shares no
        // kept fixes with the set that the map draws.
        const Orlo::DB::CPositionSet rows(set->DB(), set->Id());
        gdc_->Draw(*gdc_->GetLineStyle(17), rows.utm_begin(), rows.utm_end());
        return points();
    };

    const auto before = drawn();
    ASSERT_FALSE(before.empty());
    // Shows first that both ways of drawing agree exactly, without which their agreement after the
    // move would prove nothing. It also fixes the order: the fresh drawing uses the context as the
    // rendering before it left it.
    ASSERT_EQ(before, fresh());
    // The first fix moves some 50 m north through the record the map drew.
    const auto fix = std::dynamic_pointer_cast<Orlo::DB::CDBGps>(*set->utm_begin());
    ASSERT_TRUE(fix);
    // 5e-4 degrees of latitude is about 55 m; longitude and height keep their values.
    fix->Set(fix->Lattitude(23) + 5e-4, fix->Longtitude(23), fix->Z(kM));
    // The move must reach the database as well, because the fresh reading sees the row and not
    // this object.
    fix->Write();
    const auto after = drawn();
    // Guards against both drawings being equally out of date: agreement with the fresh reading
    // counts only if the track has really moved.
    EXPECT_NE(after, before);
    EXPECT_EQ(after, fresh());
}

// The map keeps each track's fixes in UTM from one redraw to the next: a new tie of the project to its GPS
// zone must move them on the next redraw, through the new tie, as a fresh read of the rows draws them.
TEST_F(ProjectKml, ANewTieToTheGpsZoneRedrawsTheKeptTracksThroughIt) {
    TieToGps();
    RegisterStyles();
    const auto set = project_->Collection(lineSetId_)->Line(setLines_[1])->PositionSetByType("GPS");
    ASSERT_TRUE(set);
    const auto points = [&] {
        std::vector<std::vector<double>> out;
        for (const auto& call : resource_->calls)
            if (call.op == "DrawLine") out.push_back(call.values);
        resource_->calls.clear();
        return out;
    };
    const auto drawn = [&] {
        resource_->calls.clear();
        EXPECT_TRUE(Access::RenderPositions(*project_, gdc_, lineSetId_, layer_, 0, 0, true, nullptr, true));
        return points();
    };
    const auto fresh = [&] {
        resource_->calls.clear();
        const Orlo::DB::CPositionSet rows(set->DB(), set->Id());
        gdc_->Draw(*gdc_->GetLineStyle(17), rows.utm_begin(), rows.utm_end());
        return points();
    };
    const auto before = drawn();
    ASSERT_FALSE(before.empty());
    // A redraw without any change must repeat the same numbers, so the difference found later can
    // come from the new tie alone.
    ASSERT_EQ(before, drawn());
    // The project's origin is tied 100 m further east and north in its zone.
    const std::pair<int, char> zone{17, 'T'};
    // Both GPS points move by 100 m while their project points stay, so the tie remains a pure
    // translation. A UTM point that used to lie at project (100, 100) now lies at (0, 0). The
    // fixes themselves are not touched, so kept ones must be converted again.
    project_->SetGlobalCoordinateSystem(
        SCoordinateRelationship(S2DPoint(origin_.first + 100, origin_.second + 100), S2DPoint(0, 0),
                                S2DPoint(origin_.first + 110, origin_.second + 110), S2DPoint(10, 10), 0,
                                Orlo::ICoordinateRelationship::eSecondaryDestination),
        &zone);
    const auto after = drawn();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, fresh());
}

/// The fixture with its lineset made a grid: a grid with a GPS track.
class ProjectKmlTrackedGrid : public ProjectKml {
protected:
    // Runs before the fixture is packed, so the project already opens with the lineset as a grid.
    // Its lines and their GPS file stay as they were, and type 2 is what IsGrid answers to, as the
    // test checks first.
    void PrepareFixture(Orlo::Testing::FixtureProject& fixture) override {
        fixture.Db().Exec("UPDATE collection SET type = 2 WHERE collection_id = " +
                          std::to_string(fixture.lineSetId));
    }
};

// The screen call proves that the track exists and can be drawn, so the refused export is due to
// the collection being a grid and not to missing fixes. The export must not leave an unused style
// behind either.
TEST_F(ProjectKmlTrackedGrid, AGridsTrackIsDrawnOnScreenButNotExported) {
    TieToGps();
    RegisterStyles();
    ASSERT_TRUE(project_->Collection(lineSetId_)->IsGrid());
    EXPECT_TRUE(Access::RenderPositions(*project_, gdc_, lineSetId_, layer_, 0, 0, true, nullptr, true));
    EXPECT_EQ(Strokes().size(), 1u);
    Orlo::CKmlDom dom;
    EXPECT_FALSE(Access::RenderPositions(*project_, gdc_, lineSetId_, layer_, 0, 0, false, &dom, true));
    const std::string kml = dom.Str();
    EXPECT_EQ(kml.find("<Placemark>"), std::string::npos);
    EXPECT_EQ(kml.find("Raw GPS"), std::string::npos);
}

TEST_F(ProjectKml, EveryVertexOfAnObservationIsAMarkAtItsLatLong) {
    TieToGps();
    Orlo::CKmlDom dom;
    // The style has to be in the document under the name that the points are rendered with; the
    // placemarks refer to it as "mark_" plus that name, hence the double underscore in
    // "#mark__Test".
    dom.AddMarkStyle("_Test", "kml/images/marker_square.png", 0xFF0000FFul, 0.5, nullptr, nullptr);
    const std::list<Orlo::Position<double>> points{Orlo::Position<double>(1.5, 2.5, 0, kM),
                                                   Orlo::Position<double>(-40, 60, 3, kM),
                                                   Orlo::Position<double>(300, -80, 0, kM)};
    // The points are in project coordinates already, so origin_ is the one offset added below. The
    // height of 3 m in the second is not compared, since Placemarks drops altitudes.
    Access::KmlRenderPoints(*project_, dom, gdc_, "_Test", points, "set1/_Test", "_Test",
                            "line 1, Trace: 12.5");
    const auto placemarks = Placemarks(dom.Str(), "set1/_Test");
    ASSERT_EQ(placemarks.size(), points.size());
    // Walks the points in step with the placemarks, which also holds the document to the order of
    // the vertices. The equal sizes checked above keep the iterator within the list.
    auto point = points.begin();
    for (const auto& placemark : placemarks) {
        EXPECT_EQ(placemark.name, "_Test");
        EXPECT_EQ(placemark.styleUrl, "#mark__Test");
        ASSERT_EQ(placemark.coordinates.size(), 1u);
        const auto expected = Cs2csLatLong(origin_.first + point->X(kM), origin_.second + point->Y(kM), 17);
        EXPECT_NEAR(placemark.coordinates[0].first, expected.first, kDegrees);
        EXPECT_NEAR(placemark.coordinates[0].second, expected.second, kDegrees);
        ++point;
    }
}

}  // namespace
}  // namespace ProjectTest
