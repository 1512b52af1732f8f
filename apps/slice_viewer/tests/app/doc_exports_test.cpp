// The document's exports through the file-dialog seam: the names of the slice files, the proposed
// names, the current slice kept, the volume by the chosen extension, and the KMZ file made without
// touching anything beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/slice_viewer/app/app_services.h"
#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/document/slice_exports.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "apps/slice_viewer/tests/scripted_host.h"
#include "apps/viewer_common/paint/ini_access.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/synthetic_gps.h"
#include "testing/test_paths.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

struct Exporting {
    explicit Exporting(const std::string& gridName = "site.jql",
                       const Testing::Grid& grid = Testing::CrossedGrid())
        : dir("kordel-export") {
        const fs::path written = Testing::WriteGrid(dir.path(), grid);
        path = (dir / gridName).string();
        fs::rename(written, path);
        ini.Initialize((dir / "VQ_Mapper.ini").string(), false);
        services.programFolder = Orlo::Testing::ProgramDir();
        services.dataProcessing = [](CDRNDoc&, int) {};
        fs::create_directories(dir / "out");
    }
    std::unique_ptr<CDRNDoc> Open() {
        CScriptedHost env;
        env.ini = &ini;
        env.services = &services;
        env.box = [this](const std::string& text, Ui::EBoxIcon) {
            messages.push_back(text);
            return Ui::kBoxOk;
        };
        env.saveFileName = [this](const std::string& title, const std::string& filter, const std::string&,
                                  const std::string& proposed) {
            titles.push_back(title);
            filters.push_back(filter);
            proposals.push_back(proposed);
            return chosen;
        };
        env.openKmz = [this](const std::string& kmz) { opened.push_back(kmz); };
        auto doc = MakeDoc(1, env);
        EXPECT_TRUE(doc->OnOpenDocument(path));
        return doc;
    }
    std::vector<std::string> Out() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    Orlo::Testing::ScratchDir dir;
    std::string path;
    INIAccess ini{"Kordel"};
    SServices services;
    std::string chosen;
    std::vector<std::string> titles, filters, proposals, messages, opened;
};

TEST(DocExports, SliceFilesAreNamedByNumberAndRange) {
    Exporting e;
    auto doc = e.Open();
    SProcessParams params = doc->GetProcessParams();
    params.sliceThickness = SMeasure(0.1, UNIT_TYPE::METER);
    params.sliceOverlap = 0;
    doc->SaveProcessParams(params);
    ASSERT_TRUE(CSliceExports(*doc).CanExportSlices());
    std::string unit;
    const S2DMeasure first = CSliceExports(*doc).SliceRange(0, unit);
    ASSERT_NEAR(first.x, 0.0, 1e-9);
    ASSERT_NEAR(first.y, 0.1, 1e-9);
    EXPECT_EQ(CSliceExports(*doc).MakeSliceFileName((e.dir / "out" / "site.grd").string(), 0, 0),
              (e.dir / "out" / "site_1[0_000 to 0_100 m].grd").string());
    EXPECT_EQ(CSliceExports(*doc).MakeSliceFileName((e.dir / "out" / "a.b.csv").string(), 1, 1),
              (e.dir / "out" / "a_b_2[0_100 to 0_200 m].csv").string());

    // All slices as grids: one file a slice, and the plan back on the slice it showed.
    doc->SetCurrentSlice(1);
    e.chosen = (e.dir / "out" / "site.grd").string();
    CSliceExports(*doc).OnExportSlices(false);
    EXPECT_EQ(e.titles.back(), "Export slices");
    EXPECT_EQ(e.Out().size(), doc->GetProcessedLineMng()->Slices().size());
    const fs::path firstFile = e.dir / "out" / "site_1[0_000 to 0_100 m].grd";
    ASSERT_TRUE(fs::exists(firstFile));
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(firstFile).substr(0, 4), "DSAA");
    EXPECT_EQ(doc->GetCurrentSlice(), 1);
}

TEST(DocExports, TheCurrentSliceAloneIsOneFileAndTheSliceStays) {
    Exporting e("site#2.jql");
    auto doc = e.Open();
    ASSERT_GT(doc->GetProcessedLineMng()->Slices().size(), 4u);
    doc->SetCurrentSlice(3);
    e.chosen = (e.dir / "out" / "site_2.csv").string();
    CSliceExports(*doc).OnExportSlices(true);
    // Proposed beside the grid file when the program names no other folder.
    EXPECT_EQ(e.proposals.back(), (e.dir / "site_2").string());
    EXPECT_EQ(e.titles.back(), "Export current slice");
    const std::vector<std::string> out = e.Out();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("site_2_4[", 0), 0u) << out[0];
    EXPECT_EQ(doc->GetCurrentSlice(), 3);

    // Cancelled: nothing.
    e.chosen.clear();
    CSliceExports(*doc).OnExportSlices(true);
    EXPECT_EQ(e.Out().size(), 1u);
}

TEST(DocExports, AFileThatCannotBeWrittenIsSaid) {
    Exporting e;
    auto doc = e.Open();
    // The folder chosen is a file.
    Orlo::Testing::WriteFileBytes(e.dir / "out" / "blocked", "x");
    e.chosen = (e.dir / "out" / "blocked" / "site.grd").string();
    CSliceExports(*doc).OnExportSlices(true);
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "Error creating file, file not written.");
}

TEST(DocExports, TheVolumeIsWrittenByTheChosenExtension) {
    Exporting e;
    auto doc = e.Open();
    struct Case {
        const char* name;
        std::string head;
    };
    const Case cases[] = {{"vol.csv", "X"}, {"vol.HDF", std::string("\x0e\x03\x13\x01", 4)}, {"vol.txt", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.chosen = (e.dir / "out" / c.name).string();
        CSliceExports(*doc).OnExportVoxler();
        EXPECT_EQ(e.proposals.back(), (e.dir / "site - G").string());  // the grid's line set
        if (c.head.empty()) {
            EXPECT_FALSE(fs::exists(e.chosen));
        } else {
            ASSERT_TRUE(fs::exists(e.chosen));
            EXPECT_EQ(Orlo::Testing::ReadFileBytes(e.chosen).substr(0, c.head.size()), c.head);
        }
    }
}

TEST(DocExports, AKmzIsPackedWithoutTouchingItsNeighbours) {
    Exporting e;
    auto doc = e.Open();
    // Without a tie to the world: the message and no file.
    doc->GpsSettings().localWorld.mode = 0;
    e.chosen = (e.dir / "out" / "map.kmz").string();
    CSliceExports(*doc).OnExportSlices(false);
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0],
              "A KMZ file cannot be exported because no relationship between the local and global coordinate "
              "system has been defined.\n");
    EXPECT_TRUE(e.Out().empty());

    // A user's files of the names the KMZ holds stay as they are.
    Orlo::Testing::WriteFileBytes(e.dir / "out" / "logo.png", "mine");
    Orlo::Testing::WriteFileBytes(e.dir / "out" / "map.kml", "mine too");
    doc->GpsSettings().localWorld.mode = 1;
    e.messages.clear();
    e.chosen = (e.dir / "out" / "map").string();
    CSliceExports(*doc).OnExportSlices(false);
    EXPECT_TRUE(e.messages.empty()) << e.messages.front();
    EXPECT_EQ(e.Out(), (std::vector<std::string>{"logo.png", "map.kml", "map.kmz"}));
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(e.dir / "out" / "logo.png"), "mine");
    EXPECT_EQ(Orlo::Testing::ReadFileBytes(e.dir / "out" / "map.kml"), "mine too");
    ASSERT_EQ(e.opened.size(), 1u);
    EXPECT_EQ(e.opened[0], (e.dir / "out" / "map.kmz").string());
    const std::string listing =
        Orlo::Testing::RunCommand("unzip -Z1 '" + (e.dir / "out" / "map.kmz").string() + "'");
    EXPECT_NE(listing.find("logo.png"), std::string::npos) << listing;
    EXPECT_NE(listing.find("PlanMap1.png"), std::string::npos) << listing;
    EXPECT_NE(listing.find("map.kml"), std::string::npos) << listing;
}

using Place = std::pair<double, double>;

const char* const kUtm32 = "+proj=utm +zone=32 +datum=WGS84";
const char* const kLongLat = "+proj=longlat +datum=WGS84";

/// What PROJ's cs2cs makes of the places, from one system to another.
std::vector<Place> Cs2cs(const std::vector<Place>& places, const std::string& from, const std::string& to,
                         const fs::path& folder) {
    const fs::path input = folder / "cs2cs.txt";
    {
        std::ofstream out(input);
        out.precision(15);
        for (const Place& p : places) out << p.first << " " << p.second << "\n";
    }
    std::istringstream in(
        Orlo::Testing::RunCommand("cs2cs " + from + " +to " + to + " -f %.12f < '" + input.string() + "'"));
    std::vector<Place> result;
    double a = NAN, b = NAN, z = NAN;
    while (in >> a >> b >> z) result.emplace_back(a, b);
    fs::remove(input);
    return result;
}

/// The place of a grid tied 25 degrees anticlockwise at (691000, 5335000) of UTM zone 32: where its GPS
/// fixes are made and where every placed thing must land.
Place World(double x, double y) {
    const double a = 25.0 * M_PI / 180.0;
    return {691000.0 + std::cos(a) * x - std::sin(a) * y, 5335000.0 + std::sin(a) * x + std::cos(a) * y};
}

/// The local place of trace `trace` (from 1) of a line of the crossed grid (41 traces over 4 m).
Place Local(const Testing::GridLine& l, int trace) {
    double along = (trace - 1) * 0.1;
    if (l.reversed) along = 4.0 - along;
    return l.alongX ? Place{along, l.across} : Place{l.across, along};
}

/// The crossed grid with fiducials.
Testing::Grid FiducialGrid() {
    Testing::Grid grid = Testing::CrossedGrid();
    grid.lines[0].fiducials = {{1.0, "pipe"}, {3.0, "slab & edge"}};
    grid.lines[2].fiducials = {{2.0, "tree"}};
    return grid;
}

/// The "longitude,latitude,0" tuples of a coordinates text.
std::vector<Place> CoordinatesIn(const std::string& text) {
    std::vector<Place> places;
    std::istringstream in(text);
    for (std::string tuple; in >> tuple;) {
        const size_t comma = tuple.find(',');
        if (comma == std::string::npos) continue;
        places.emplace_back(std::stod(tuple.substr(0, comma)), std::stod(tuple.substr(comma + 1)));
    }
    return places;
}

/// Every part of `text` from an `open` to the next `close`, both left out.
std::vector<std::string> Blocks(const std::string& text, const std::string& open, const std::string& close) {
    std::vector<std::string> blocks;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const size_t end = text.find(close, at + open.size());
        if (end == std::string::npos) break;
        blocks.push_back(text.substr(at + open.size(), end - at - open.size()));
        at = end + close.size();
    }
    return blocks;
}

/// The text of the first element `tag` in `text`.
std::string Element(const std::string& text, const std::string& tag) {
    const std::vector<std::string> found = Blocks(text, "<" + tag + ">", "</" + tag + ">");
    return found.empty() ? std::string() : found.front();
}

double Tag(const std::string& text, const std::string& tag) {
    const std::string value = Element(text, tag);
    return value.empty() ? NAN : std::stod(value);
}

TEST(DocExports, TheKmzLiesWhereTheGridIsTied) {
    const Testing::Grid grid = FiducialGrid();
    Exporting e("site.jql", grid);
    auto doc = e.Open();
    ASSERT_TRUE(e.messages.empty()) << e.messages.front();
    // Untied, the export offers no KMZ.
    ASSERT_EQ(doc->GpsSettings().localWorld.mode, 0);
    e.chosen.clear();
    CSliceExports(*doc).OnExportSlices(false);
    EXPECT_EQ(e.filters.back().find("kmz"), std::string::npos) << e.filters.back();

    // Tied by a shift and a rotation in UTM zone 32: the local origin at the tied place, the grid turned
    // 25 degrees anticlockwise.
    SLocalWorldSettings& tie = doc->GpsSettings().localWorld;
    tie.mode = 1;
    tie.twoPointDefinition = false;
    tie.fitGrid = false;
    tie.coordinateKind = 1;
    tie.ellipsoid = ELLIPSOID_WGS84;
    tie.workingZone = tie.statedZone = 32;
    tie.workingZoneLetter = tie.statedZoneLetter = 'U';
    tie.shiftX = 691000.0;
    tie.shiftY = 5335000.0;
    tie.rotation = -25.0;
    // A tie of the user's names its control points; the far one lies on the grid's far corner.
    tie.points[1].localX = 4.0;
    tie.points[1].localY = 4.0;
    e.chosen = (e.dir / "out" / "map.kmz").string();
    CSliceExports(*doc).OnExportSlices(false);
    EXPECT_NE(e.filters.back().find("kmz"), std::string::npos);
    ASSERT_TRUE(e.messages.empty()) << e.messages.front();
    ASSERT_TRUE(fs::exists(e.chosen));
    const std::string kml = Orlo::Testing::RunCommand("unzip -p '" + e.chosen + "' map.kml");

    // Every line's placemark runs from its first trace's place to its last one's.
    std::map<std::string, const Testing::GridLine*> byName;
    int xIndex = 0, yIndex = 0;
    for (const Testing::GridLine& l : grid.lines)
        byName[Testing::DataName(l, l.alongX ? xIndex++ : yIndex++, 0)] = &l;
    std::vector<Place> got, expected;
    int lines = 0;
    for (const std::string& placemark : Blocks(kml, "<Placemark>", "</Placemark>")) {
        if (placemark.find("<LineString>") == std::string::npos) continue;
        const auto found = byName.find(Element(placemark, "name"));
        ASSERT_NE(found, byName.end()) << placemark;
        const std::vector<Place> ends = CoordinatesIn(Element(placemark, "coordinates"));
        ASSERT_EQ(ends.size(), 2u);
        got.insert(got.end(), ends.begin(), ends.end());
        for (int trace : {1, 41}) {
            const Place p = Local(*found->second, trace);
            expected.push_back(World(p.first, p.second));
        }
        ++lines;
    }
    EXPECT_EQ(lines, 4);
    // The fiducials, at their distances along their lines.
    for (const std::string& point : Blocks(kml, "<Point>", "</Point>")) {
        const std::vector<Place> at = CoordinatesIn(Element(point, "coordinates"));
        ASSERT_EQ(at.size(), 1u);
        got.push_back(at[0]);
    }
    for (const Place& local : {Place{1, 0}, Place{3, 0}, Place{0, 2}})
        expected.push_back(World(local.first, local.second));
    ASSERT_EQ(got.size(), expected.size());
    const size_t placed = got.size();

    // Every slice's corners: the box turned back about its centre by its rotation lies on the corners of
    // the data the slices cover.
    SRectMeasure bounds;
    ASSERT_TRUE(doc->GetDataBounds(bounds, -1));
    bounds = bounds.Convert(UNIT_TYPE::METER);
    int overlays = 0;
    for (const std::string& text : Blocks(kml, "<GroundOverlay>", "</GroundOverlay>")) {
        const double north = Tag(text, "north"), south = Tag(text, "south"), east = Tag(text, "east"),
                     west = Tag(text, "west"), rotation = Tag(text, "rotation");
        // The box's corners in UTM, turned about their centre by the rotation (degrees anticlockwise).
        const std::vector<Place> box = Cs2cs({{west, north}, {east, north}, {east, south}, {west, south}},
                                             kLongLat, kUtm32, e.dir.path());
        ASSERT_EQ(box.size(), 4u);
        const double cx = (box[0].first + box[1].first + box[2].first + box[3].first) / 4;
        const double cy = (box[0].second + box[1].second + box[2].second + box[3].second) / 4;
        const double r = rotation * M_PI / 180.0;
        for (const Place& corner : box) {
            const double dx = corner.first - cx, dy = corner.second - cy;
            got.emplace_back(cx + std::cos(r) * dx - std::sin(r) * dy,
                             cy + std::sin(r) * dx + std::cos(r) * dy);
        }
        for (const Place& local : {Place{bounds.left, bounds.top}, Place{bounds.right, bounds.top},
                                   Place{bounds.right, bounds.bottom}, Place{bounds.left, bounds.bottom}})
            expected.push_back(World(local.first, local.second));
        ++overlays;
    }
    EXPECT_EQ(overlays, int(doc->GetProcessedLineMng()->Slices().size()));
    ASSERT_GT(overlays, 0);

    // The placemarks' and corners' places as cs2cs puts them in UTM, against the tied places.
    std::vector<Place> lineEnds(got.begin(), got.begin() + std::ptrdiff_t(placed));
    const std::vector<Place> utm = Cs2cs(lineEnds, kLongLat, kUtm32, e.dir.path());
    ASSERT_EQ(utm.size(), lineEnds.size());
    std::copy(utm.begin(), utm.end(), got.begin());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(got[i].first, expected[i].first, 0.01);
        EXPECT_NEAR(got[i].second, expected[i].second, 0.01);
    }

    // The fiducials are point placemarks a GIS reads.
    const std::string info = Orlo::Testing::RunCommand("ogrinfo -ro -so '/vsizip/" + e.chosen +
                                                       "/map.kml' 'Flags/Fiducials' 2>&1");
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    EXPECT_NE(kml.find("<name>slab &amp; edge</name>"), std::string::npos);
}

}  // namespace
}  // namespace Orlo::Kordel
