// The project drawing itself onto a recording context: the order of the layer walk (the front of the
// list on top, the current collection above everything in a fixed order), the master switches, and the
// interpretations of a collection and of one line's cross-section.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "database/core/interp_database.h"
#include "database/interp/interpretation.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/layer.h"
#include "database/records/lines/gpr_line.h"
#include "project/kml/kml_dom.h"
#include "project/tests/proj_tools.h"
#include "project/tests/project_fixture.h"
#include "project/tests/slice_handover.h"
#include "testing/fixture_project/fixture_project.h"
#include "testing/gdc_recorder/recording_gdc.h"
#include "testing/scratch_dir.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/geometry.h"
#include "utils/core/geometry/position.h"
#include "utils/files/zip/orlo_zip.h"
#include "utils/gpr/gprparam.h"

namespace ProjectTest {
namespace {

using Orlo::DB::CDBCollection;
using Orlo::Testing::CRecordingResource;
using Orlo::Testing::RunCommand;
using Orlo::Testing::WriteFileBytes;
namespace DB = Orlo::DB;
using Tokens = std::vector<std::string>;

/// What a drawing showed, in order: "slice:<grid folder>" and "pcd:<grid folder>" for slice images,
/// "draw:<active layer>" for lines, markers and texts drawn under a layer; repeats collapsed.
Tokens Walk(const CRecordingResource& resource) {
    Tokens out;
    std::string layer;
    const auto add = [&](std::string token) {
        if (out.empty() || out.back() != token) out.push_back(std::move(token));
    };
    for (const auto& call : resource.calls) {
        if (call.op == "SetActiveLayer") {
            layer = call.text;
        } else if (call.op == "DrawBitmap") {
            const fs::path image(call.text);
            add((image.filename() == "slice_pcd.jpg" ? "pcd:" : "slice:") +
                image.parent_path().parent_path().filename().string());
        } else if (call.op == "DrawLine" || call.op == "DrawMarker" || call.op == "DrawText") {
            add("draw:" + layer);
        }
    }
    return out;
}

/// The packed fixture with two more grids, "A" and "C", so that the list holds the layers of A, then of
/// "Grid1" (B), then of C, each grid with a slice to show and B with a preview slice too. The lineset's
/// layers are hidden, so that whatever is drawn belongs to the three grids, and the project-level
/// preview-slice layer is shown.
class ProjectRender : public OpenFixtureTest {
protected:
    void SetUp() override {
        OpenFixtureTest::SetUp();
        if (HasFatalFailure()) return;
        DB::CInterpDatabase& db = *project_->DB();
        for (const char* name : {"A", "C"}) CDBCollection(db, 1, name, Orlo::COLLECTION_GRID).Write();
        project_->FlushCollectionCache();
        project_->FillCollectionCache();
        a_ = project_->Collection("A");
        b_ = project_->Collection("Grid1");
        c_ = project_->Collection("C");
        const auto set = project_->Collection("set1");
        ASSERT_TRUE(a_ && b_ && c_ && set);
        for (const auto& grid : {a_, b_, c_}) {
            const fs::path temp = work_ / grid->Folder() / "temp";
            fs::create_directories(temp);
            WriteFileBytes(temp / "bounds.txt", Bounds(0, 0, 2, 1, 3, 0.1));
            WriteFileBytes(temp / "slice_0.jpg", kPng);
        }
        WriteFileBytes(work_ / b_->Folder() / "temp" / "slice_pcd.jpg", kPng);

        DB::CLayerList& layers = *project_->Layers();
        for (const auto& grid : {a_, b_, c_}) layers.DeleteContent(grid->Id());
        for (const auto& grid : {a_, b_, c_}) {
            for (const Orlo::SDefaultLayer& kind : Orlo::DefaultLayers(grid->Id(), true)) {
                DB::SLayer style;
                style.opacity = 100;
                style.Name(kind.name);
                layers.Insert(layers.end(), kind.type, grid->Id(), style);
            }
        }
        for (const DB::LayerPtr& layer : layers.GetLayers(set->Id()))
            if (layer) layer->LayerStyle().hidden = true;
        Master(DB::LAYER_CONTENT_PCD_SLICE).hidden = false;

        const DB::CInterpretation fiducials(db, db.GetFIDId(), false);
        fid_ = "draw:" + std::string(fiducials.Get().name.get());
    }

    /// The whole walk with nothing current: C, then B's layers from the back of its list, then A.
    Tokens Walked() const {
        return {"slice:C", "draw:_Test", fid_, "draw:GPR Line", "pcd:Grid1", "slice:Grid1", "slice:A"};
    }
    /// The walk with B current.
    Tokens OnTop() const {
        return {"slice:C", "slice:A", "slice:Grid1", "pcd:Grid1", "draw:GPR Line", fid_, "draw:_Test"};
    }
    DB::SLayer& Master(DB::ELayerContentType type) {
        return project_->Layers()->GetLayer(0, type)->LayerStyle();
    }
    DB::SLayer& Own(const std::shared_ptr<CDBCollection>& collection, DB::ELayerContentType type) {
        return project_->Layers()->GetLayer(collection->Id(), type)->LayerStyle();
    }
    /// Draws the project as the map does (project coordinates, no polylines, reported interpretations
    /// only) onto a fresh recording context; what it showed.
    Tokens Drawn(int collection = 0, int line = 0, bool* result = nullptr) {
        resource_ = std::make_shared<CRecordingResource>();
        auto gdc = resource_->CreateGdc();
        const bool drawn = project_->Draw(gdc, collection, line, false, true, false);
        if (result) *result = drawn;
        return Walk(*resource_);
    }

    std::shared_ptr<CDBCollection> a_, b_, c_;
    std::shared_ptr<CRecordingResource> resource_;
    /// The token of the project's fiducials.
    std::string fid_;
};

TEST_F(ProjectRender, TheFrontOfTheListIsDrawnLastAndTheCurrentCollectionOnTop) {
    bool drawn = false;
    // B's layers stand as slices, preview, lines, GPS, flags, interpretations from the front: the walk
    // meets them from the back.
    EXPECT_EQ(Drawn(0, 0, &drawn), Walked());
    EXPECT_TRUE(drawn);
    // The current collection comes after all others, in the fixed order whatever its list order.
    EXPECT_EQ(Drawn(b_->Id()), OnTop());
    // Another collection current changes nothing here: its layers are drawn last anyway.
    EXPECT_EQ(Drawn(a_->Id()), Walked());
}

TEST_F(ProjectRender, MasterSwitchesAndOwnHiddenFlagsLeaveTheirLayersOut) {
    struct Case {
        const char* what;
        std::function<DB::SLayer&()> layer;
        Tokens left;  // what no longer shows
    };
    const std::vector<Case> cases{
        {"master slices",
         [this]() -> DB::SLayer& { return Master(DB::LAYER_CONTENT_SLICES); },
         {"slice:C", "slice:Grid1", "slice:A"}},
        {"master preview",
         [this]() -> DB::SLayer& { return Master(DB::LAYER_CONTENT_PCD_SLICE); },
         {"pcd:Grid1"}},
        {"master lines",
         [this]() -> DB::SLayer& { return Master(DB::LAYER_CONTENT_LINES); },
         {"draw:GPR Line"}},
        {"master interpretations",
         [this]() -> DB::SLayer& { return Master(DB::LAYER_CONTENT_INTERPRETATIONS); },
         {"draw:_Test"}},
        {"master flags",
         [this]() -> DB::SLayer& { return Master(DB::LAYER_CONTENT_FLAGS_FIDUCIALS); },
         {fid_}},
        {"own slices of C",
         [this]() -> DB::SLayer& { return Own(c_, DB::LAYER_CONTENT_SLICES); },
         {"slice:C"}},
        {"own flags of B",
         [this]() -> DB::SLayer& { return Own(b_, DB::LAYER_CONTENT_FLAGS_FIDUCIALS); },
         {fid_}},
        {"own lines of B",
         [this]() -> DB::SLayer& { return Own(b_, DB::LAYER_CONTENT_LINES); },
         {"draw:GPR Line"}},
    };
    const auto without = [](Tokens all, const Tokens& left) {
        std::erase_if(
            all, [&](const std::string& t) { return std::find(left.begin(), left.end(), t) != left.end(); });
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.layer().hidden = true;
        EXPECT_EQ(Drawn(), without(Walked(), c.left));
        // The current collection on top obeys the same switches.
        EXPECT_EQ(Drawn(b_->Id()), without(OnTop(), c.left));
        c.layer().hidden = false;
    }
}

TEST_F(ProjectRender, TheCurrentGridOrLineIsDrawnInTheRedHighlightAtItsLayersOpacity) {
    Own(b_, DB::LAYER_CONTENT_LINES).opacity = 40;
    std::vector<int32_t> lines;
    for (auto it = b_->line_cbegin(); it != b_->line_cend(); ++it) lines.push_back(it->first);
    ASSERT_EQ(lines.size(), 3u);
    struct Case {
        const char* what;
        int collection, line;
        bool normal, highlight;  // whether some grid line is drawn in the style
    };
    const Case cases[] = {
        {"nothing current", 0, 0, true, false},
        {"the grid current", b_->Id(), 0, false, true},
        {"one of its lines current", 0, lines[1], true, true},
        {"another grid current", a_->Id(), 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drawn(c.collection, c.line);
        std::set<std::string> used;
        std::string layer;
        for (const auto& call : resource_->calls) {
            if (call.op == "SetActiveLayer") layer = call.text;
            if (call.op == "BeginDraw" && layer == "GPR Line") used.insert(call.object);
        }
        // The drawable of each style id, named by what it records.
        auto gdc = resource_->CreateGdc();
        const auto name = [&](int id) {
            const std::list<std::shared_ptr<Orlo::IPosition>> path{
                std::make_shared<Orlo::Position<double>>(0.0, 0.0, 0.0, Orlo::UNIT_TYPE::METER),
                std::make_shared<Orlo::Position<double>>(1.0, 0.0, 0.0, Orlo::UNIT_TYPE::METER)};
            gdc->Draw(*gdc->GetLineStyle(id), Orlo::PositionIterator(path.cbegin()),
                      Orlo::PositionIterator(path.cend()));
            return resource_->calls.back().object;
        };
        EXPECT_EQ(used.count(name(16)) == 1, c.normal);
        EXPECT_EQ(used.count(name(-16)) == 1, c.highlight);
        const auto highlight = resource_->Line(-16);
        EXPECT_EQ(highlight->Red(), 1.0f);
        EXPECT_EQ(highlight->Green(), 0.0f);
        EXPECT_EQ(highlight->Blue(), 0.0f);
        // The grid drawn last, on top, leaves its layer's opacity on both styles.
        if (c.collection == b_->Id()) {
            EXPECT_NEAR(resource_->Line(16)->Opacity(), 0.4, 1e-6);
            EXPECT_NEAR(highlight->Opacity(), 0.4, 1e-6);
        }
    }
}

TEST_F(ProjectRender, NothingToWalkDrawsNothing) {
    bool drawn = true;
    // Every layer hidden: the walk finds nothing to draw.
    for (const DB::LayerPtr& layer : *project_->Layers())
        if (layer->ContentId() != 0) layer->LayerStyle().hidden = true;
    EXPECT_TRUE(Drawn(b_->Id(), 0, &drawn).empty());
    EXPECT_FALSE(drawn);
    // An empty list sets no styles either.
    project_->Layers()->DeleteAll();
    EXPECT_TRUE(Drawn(0, 0, &drawn).empty());
    EXPECT_FALSE(drawn);
    EXPECT_FALSE(resource_->HasLine(16));
}

TEST_F(ProjectRender, TheCrossSectionPutsFlagsAtTheCallersHeightAndNeedsTwoCornersForABox) {
    DB::CInterpDatabase& db = *project_->DB();
    std::vector<std::shared_ptr<DB::CDBGprLine>> grid;
    for (auto it = b_->line_cbegin(); it != b_->line_cend(); ++it) grid.push_back(it->second);
    ASSERT_EQ(grid.size(), 3u);
    // A box that lost its second corner, beside a whole one, on the first grid line.
    Orlo::Testing::AddInterpretation(db, "Half box", "Box", 0x00FF00, true, {{grid[0]->Id(), {{5, 4}}}});

    const auto section = [&](const std::shared_ptr<DB::CDBGprLine>& line, double y) {
        resource_ = std::make_shared<CRecordingResource>();
        auto gdc = resource_->CreateGdc();
        // Device = (2 x, 200 - 2 y).
        EXPECT_TRUE(gdc->ViewToDeviceRelationship({0, 100, 100, 0}, {0, 0, 200, 200}));
        project_->RenderInterps(gdc, line, y);
        return Walk(*resource_);
    };
    const Tokens first = section(grid[0], 7.5);
    EXPECT_NE(std::find(first.begin(), first.end(), "draw:Voids"), first.end());
    EXPECT_EQ(std::find(first.begin(), first.end(), "draw:Half box"), first.end());

    // The second grid line's flag "survey mark" at trace 14 stands at the height given, on the line's
    // trace distance.
    const std::shared_ptr<Orlo::GprParam> header = grid[1]->GetGprParam();
    ASSERT_TRUE(header);
    const double x = header->StartPos(Orlo::UNIT_TYPE::METER) + 13 * header->StepSize(Orlo::UNIT_TYPE::METER);
    for (double y : {7.5, -3.0}) {
        SCOPED_TRACE(y);
        section(grid[1], y);
        std::vector<std::vector<double>> flags;
        std::string layer;
        for (const auto& call : resource_->calls) {
            if (call.op == "SetActiveLayer") layer = call.text;
            if (call.op == "DrawMarker" && "draw:" + layer == fid_) flags.push_back(call.values);
        }
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_NEAR(flags[0][0], 2 * x, 1e-9);
        EXPECT_NEAR(flags[0][1], 200 - 2 * y, 1e-9);
    }

    // A hidden master switch leaves its kind off the cross-section too.
    Master(DB::LAYER_CONTENT_FLAGS_FIDUCIALS).hidden = true;
    const Tokens withoutFlags = section(grid[1], 7.5);
    EXPECT_EQ(std::find(withoutFlags.begin(), withoutFlags.end(), fid_), withoutFlags.end());
    EXPECT_FALSE(withoutFlags.empty());
    Master(DB::LAYER_CONTENT_INTERPRETATIONS).hidden = true;
    EXPECT_TRUE(section(grid[1], 7.5).empty());
}

// --- the KMZ export ---

/// The packed fixture with the project's GPS system and one more reported point interpretation,
/// "Survey", of two observations of three vertices each, opened and tied to UTM zone 17T by a
/// translation that puts the project's origin at `origin_` (easting, northing).
class ProjectKmz : public ProjectTestBase {
protected:
    void SetUp() override {
        ProjectTestBase::SetUp();
        const fs::path qrb = Container("kmz.qrb");
        {
            Orlo::Testing::FixtureProject fixture({.gpsSystem = true});
            gridId_ = fixture.gridId;
            Orlo::Testing::AddInterpretation(fixture.Db(), "Survey", "Point", 0x3366CC, true,
                                             {{fixture.gridLines[0], {{4, 5}, {6, 5}, {8, 5}}},
                                              {fixture.gridLines[2], {{10, 5}, {12, 5}, {14, 5}}}});
            Orlo::Testing::PackFixtureProject(fixture, qrb);
        }
        project_ = NewProject();
        ASSERT_TRUE(project_->Open(qrb, "VADRO_Project", kVersion, kDefaults, nullptr));
        origin_ = Cs2csUtm(-80, 42, 17);
        const std::pair<int, char> zone{17, 'T'};
        project_->SetGlobalCoordinateSystem(
            Orlo::Transform::SCoordinateRelationship(
                Orlo::S2DPoint(origin_.first, origin_.second), Orlo::S2DPoint(0, 0),
                Orlo::S2DPoint(origin_.first + 10, origin_.second + 10), Orlo::S2DPoint(10, 10), 0,
                Orlo::ICoordinateRelationship::eSecondaryDestination),
            &zone);
    }

    /// The project's export as the project manager makes it.
    std::string Export(bool* result = nullptr) {
        Orlo::CKmlDom dom("kml/images/");
        auto resource = std::make_shared<CRecordingResource>();
        const bool written = project_->KmzExport(dom, resource->CreateGdc());
        if (result) *result = written;
        return dom.Str();
    }

    std::shared_ptr<Orlo::Project> project_;
    int32_t gridId_ = 0;
    std::pair<double, double> origin_;
};

/// The text's "Layer name:" lines of ogrinfo, and each feature's style.
struct SOgrListing {
    std::vector<std::string> layers;
    std::map<std::string, std::set<std::string>> styles;  // by layer
    std::map<std::string, int> features;                  // by layer
};

SOgrListing OgrListing(const std::string& text) {
    SOgrListing out;
    std::istringstream in(text);
    std::string line, layer;
    while (std::getline(in, line)) {
        if (line.rfind("Layer name: ", 0) == 0) {
            layer = line.substr(12);
            out.layers.push_back(layer);
        } else if (line.rfind("OGRFeature(", 0) == 0) {
            ++out.features[layer];
        } else if (const auto at = line.find("Style = "); at != std::string::npos) {
            out.styles[layer].insert(line.substr(at + 8));
        }
    }
    return out;
}

TEST_F(ProjectKmz, TheExportPacksIntoAnArchiveThatKmlReadersTakeWhole) {
    bool written = false;
    const std::string kml = Export(&written);
    ASSERT_TRUE(written);
    const Orlo::Testing::ScratchDir staging("orlo-kmz");
    WriteFileBytes(staging / "doc.kml", kml);
    const fs::path kmz = staging.path().parent_path() / (staging.path().filename().string() + ".kmz");
    {
        Orlo::Zip zip;
        ASSERT_EQ(zip.ZipAll(kmz.c_str(), ".", nullptr, staging.path().c_str()), 0);
    }
    EXPECT_EQ(RunCommand("unzip -t '" + kmz.string() + "' | tail -1"),
              "No errors detected in compressed data of " + kmz.string() + ".\n");
    fs::remove(kmz);
    EXPECT_EQ(RunCommand("xmllint --noout '" + (staging / "doc.kml").string() + "' 2>&1"), "");

    const std::string listing = RunCommand("ogrinfo -ro -al '" + (staging / "doc.kml").string() + "' 2>&1");
    ASSERT_EQ(listing.rfind("FAILED:", 0), std::string::npos) << listing;
    SOgrListing ogr = OgrListing(listing);
    // The grid's lines, the lineset's tracks, the grid's flags and each reported point interpretation;
    // never polylines, boxes, notes or the points whose report flag is off.
    const std::set<std::string> layers(ogr.layers.begin(), ogr.layers.end());
    // (The document's own layer holds the logo alone. The lineset's picks lie on "LINE02", whose traces
    // carry no GPS of their own, so the read-out gives them no place and they stay out.)
    EXPECT_EQ(layers, (std::set<std::string>{"doc", "Grid1/Flags_Fiducials", "Grid1/Survey", "Grid1/_Test",
                                             "Grid1/lines", "set1/gps"}))
        << listing;
    EXPECT_EQ(ogr.features.at("Grid1/Survey"), 6);
    ASSERT_EQ(ogr.styles["Grid1/Flags_Fiducials"].size(), 1u) << listing;
    ASSERT_EQ(ogr.styles["set1/gps"].size(), 1u) << listing;
    EXPECT_NE(ogr.styles["Grid1/Flags_Fiducials"].begin()->find("mark_FID"), std::string::npos) << listing;
    EXPECT_NE(ogr.styles["set1/gps"].begin()->find("line_Raw GPS"), std::string::npos) << listing;
}

TEST_F(ProjectKmz, MarksStandWherePROJPutsTheirUtmPoints) {
    const std::string kml = Export();
    // The grid's observations in drawing coordinates, then through the grid's system into the project
    // and by the translation into UTM.
    auto grid = project_->Collection(gridId_);
    ASSERT_TRUE(grid);
    Orlo::Transform::CTransformMatrix2D toProject;
    toProject.SetTransform(Orlo::Transform::CCoordinateRelationship(
        grid->CoordinateSystem()->GetTransformation(Orlo::UNIT_TYPE::METER)));
    std::vector<std::pair<double, double>> expected;
    for (auto it = grid->observation_begin(project_.get()); it != grid->observation_end(); ++it) {
        const DB::CInterpretation interp(*project_->DB(), it->second->InterpID(), false);
        if (!interp.Get().name || std::string(interp.Get().name.get()) != "Survey") continue;
        for (const Orlo::Position<double>& p : grid->CachedObsPositionList(it->first)) {
            const Orlo::S2DPoint at =
                toProject * Orlo::S2DPoint(p.X(Orlo::UNIT_TYPE::METER), p.Y(Orlo::UNIT_TYPE::METER));
            expected.push_back(Cs2csLatLong(origin_.first + at.x, origin_.second + at.y, 17));
        }
    }
    ASSERT_EQ(expected.size(), 6u);

    // The marks of the folder in document order: "<coordinates>longitude,latitude</coordinates>".
    const std::size_t folder = kml.find("<name>Grid1/Survey</name>");
    ASSERT_NE(folder, std::string::npos);
    const std::string body = kml.substr(folder, kml.find("</Folder>", folder) - folder);
    std::vector<std::pair<double, double>> marks;
    for (std::size_t at = body.find("<coordinates>"); at != std::string::npos;
         at = body.find("<coordinates>", at + 1)) {
        const std::string tuple = body.substr(at + 13, body.find("</coordinates>", at) - at - 13);
        marks.emplace_back(std::stod(tuple), std::stod(tuple.substr(tuple.find(',') + 1)));
    }
    ASSERT_EQ(marks.size(), expected.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(marks[i].first, expected[i].first, 1e-7);
        EXPECT_NEAR(marks[i].second, expected[i].second, 1e-7);
    }
    // Each vertex a placemark of its own, named after the interpretation, described by its line and the
    // trace of the observation's first vertex.
    EXPECT_NE(body.find("<description>" + grid->line_cbegin()->second->Name().string() +
                        ", Trace: 4</description>"),
              std::string::npos)
        << body;
}

TEST_F(ProjectKmz, PicksTheReadOutCannotPlaceAreNotDrawn) {
    // The lineset's picks along its tracks have no place (see above): nothing is drawn at no place.
    auto resource = std::make_shared<CRecordingResource>();
    project_->Draw(resource->CreateGdc(), 0, 0, true, false, true);
    for (const auto& call : resource->calls)
        for (double v : call.values) EXPECT_FALSE(std::isnan(v)) << call;
}

TEST_F(ProjectKmz, OnlyTheSlicesMasterSwitchAndTheLayersOwnFlagsReachTheExport) {
    const std::string whole = Export();
    DB::CLayerList& layers = *project_->Layers();
    for (DB::ELayerContentType type : {DB::LAYER_CONTENT_LINES, DB::LAYER_CONTENT_GPS,
                                       DB::LAYER_CONTENT_INTERPRETATIONS, DB::LAYER_CONTENT_FLAGS_FIDUCIALS})
        layers.GetLayer(0, type)->LayerStyle().hidden = true;
    EXPECT_EQ(Export(), whole);
    layers.GetLayer(gridId_, DB::LAYER_CONTENT_LINES)->LayerStyle().hidden = true;
    const std::string withoutLines = Export();
    EXPECT_EQ(withoutLines.find("<name>Grid1/lines</name>"), std::string::npos);
    EXPECT_NE(withoutLines.find("<name>Grid1/Survey</name>"), std::string::npos);
}

TEST_F(OpenFixtureTest, AProjectWithoutZoneExportsNoPlacemarkAndSaysSoOnce) {
    ASSERT_FALSE(project_->UTMZoneValid());
    Orlo::CKmlDom dom("kml/images/");
    auto resource = std::make_shared<CRecordingResource>();
    messenger_->messages.clear();
    EXPECT_FALSE(project_->KmzExport(dom, resource->CreateGdc()));
    EXPECT_EQ(dom.Str().find("<Placemark>"), std::string::npos);
    EXPECT_EQ(messenger_->messages.size(), 1u);
}

}  // namespace
}  // namespace ProjectTest
