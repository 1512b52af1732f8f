// The slice tool over a generated grid: it builds a slice and writes each export, every file complete.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <fstream>

#include "apps/slice_viewer/grid/gps_settings.h"
#include "apps/slice_viewer/slices/tests/slice_grid.h"
#include "gridfile/jql_xml_file.h"
#include "testing/child_process.h"
#include "testing/test_paths.h"
#include "utils/core/units/number_text.h"
#include "utils/gps/ll2utm.h"

namespace Orlo::Kordel::Testing {
namespace {

namespace fs = std::filesystem;

// Runs the slice program as a separate process. The tests see just its exit status, its output and
// the files it leaves, so grid changes made in a test must be saved before the call.
Orlo::Testing::SProgramRun RunSlice(std::vector<std::string> args) {
    std::vector<std::string> argv = {(Orlo::Testing::ProgramDir() / "kordel_slice").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return Orlo::Testing::RunProgram(argv);
}

// One run writes all four exports, and the cell counts it prints are the yardstick for each file
// read back afterwards.
TEST(KordelSliceTool, WritesEachExportOfASlice) {
    Orlo::Testing::ScratchDir dir("kordel-slice-tool");
    const fs::path grid = WriteGrid(dir.path(), CrossedGrid());
    const fs::path png = dir / "s.png", grd = dir / "s.grd", csv = dir / "s.csv", hdf = dir / "s.hdf";
    const Orlo::Testing::SProgramRun run =
        RunSlice({"--grid", grid.string(), "--slice", "3", "--resolution", "0.1", "--png", png.string(),
                  "--grd", grd.string(), "--csv", csv.string(), "--hdf", hdf.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    int nx = 0, ny = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "slice 3: %d x %d cells", &nx, &ny), 2) << run.out;
    // The file size checks below scale with these counts and would mean little for an empty slice,
    // so both must first be plausible.
    EXPECT_GT(nx, 30);
    EXPECT_GT(ny, 30);
    // The image has one pixel for each cell.
    EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), QSize(nx, ny));
    std::ifstream in(grd);
    std::string dsaa;
    int gx = 0, gy = 0;
    in >> dsaa >> gx >> gy;
    // An ASCII Surfer grid opens with this mark, followed by the number of columns and then of
    // rows.
    EXPECT_EQ(dsaa, "DSAA");
    EXPECT_EQ(gx, nx);
    EXPECT_EQ(gy, ny);
    // These are lower bounds that a cut-off file would miss: 20 characters of text for each cell
    // here, and 8 bytes, one 64-bit number, for each cell in the HDF file.
    EXPECT_GT(fs::file_size(csv), std::uintmax_t(nx) * std::uintmax_t(ny) * 20);
    EXPECT_GT(fs::file_size(hdf), std::uintmax_t(nx) * std::uintmax_t(ny) * 8);

    // Each kind of failure has its own exit status: 2 for a grid file that is not there, 1 for a
    // call without a slice, 3 for a slice number out of range.
    EXPECT_EQ(RunSlice({"--grid", (dir / "none.jql").string(), "--slice", "0"}).status, 2);
    EXPECT_EQ(RunSlice({"--grid", grid.string()}).status, 1);
    EXPECT_EQ(RunSlice({"--grid", grid.string(), "--slice", "-2"}).status, 3);
}

TEST(KordelSliceTool, WritesAKmzOfEverySlicePlacedByTheGridsWorldSettings) {
    Orlo::Testing::ScratchDir dir("kordel-slice-kmz");
    const fs::path grid = WriteGrid(dir.path(), CrossedGrid());
    const fs::path kmz = dir / "s.kmz";
    // Both runs below use these same arguments, so the stored world settings alone turn the
    // failure into a success.
    const std::vector<std::string> args = {"--grid",       grid.string(), "--slice", "3",
                                           "--resolution", "0.1",         "--kmz",   kmz.string()};
    // Without GPS data or settings the grid has no place in the world.
    EXPECT_EQ(RunSlice(args).status, 5);
    EXPECT_FALSE(fs::exists(kmz));

    {
        Orlo::CJQLXmlFile file;
        // Initialize reports success with 1, while loading, storing and saving report it with 0.
        ASSERT_EQ(file.Initialize(grid.string()), 1);
        SGPSSettings settings;
        // The settings are loaded first and then changed in place, so fields not set below keep
        // what the load gave them.
        ASSERT_EQ(LoadGPSSettingsFromJQL(settings, &file), 0);
        SLocalWorldSettings& w = settings.localWorld;
        w.mode = 1;
        w.fitGrid = false;
        w.coordinateKind = 2;
        w.statedZone = 17;
        w.statedZoneLetter = 'T';
        // The shift is the world position of the local origin: x holds the easting and y the
        // northing.
        w.shiftX = 500000;
        w.shiftY = 4500000;
        w.rotation = 0;
        SCreatedBy author;
        author.name = "Kordel";
        author.version = "1.0";
        ASSERT_EQ(SaveGPSSettingsToJQL(settings, &file, author), 0);
        // Storing the settings changes the opened document; the tool reads the grid from disk and
        // needs this save.
        ASSERT_EQ(file.Save(grid.string()), 0);
    }
    const Orlo::Testing::SProgramRun run = RunSlice(args);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("kmz " + kmz.string()), std::string::npos) << run.out;

    QProcess unzip;
    unzip.start("unzip", {"-Z1", QString::fromStdString(kmz.string())});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    ASSERT_EQ(unzip.exitCode(), 0);
    const std::string listing = unzip.readAllStandardOutput().toStdString();
    std::string expected = "logo.png\n";
    int slices = 0;
    while (listing.find("PlanMap" + std::to_string(slices + 1) + ".png") != std::string::npos) ++slices;
    // The loop counts image numbers upwards from 1 and stops at the first gap. Comparing the whole
    // listing afterwards then catches images beyond a gap, a wrong order and stray entries.
    EXPECT_GT(slices, 3);
    for (int i = 1; i <= slices; ++i) expected += "PlanMap" + std::to_string(i) + ".png\n";
    EXPECT_EQ(listing, expected + "s.kml\n");
    // The overlays lie where the settings put the grid: its origin at easting 500,000 (zone 17's central
    // meridian, 81 degrees west) and northing 4,500,000, the grid a few metres across.
    QProcess kml;
    kml.start("unzip", {"-p", QString::fromStdString(kmz.string()), "s.kml"});
    ASSERT_TRUE(kml.waitForFinished(60000));
    const std::string text = kml.readAllStandardOutput().toStdString();
    // Gives the number behind the first occurrence of the tag, that is the edge of the first
    // overlay, or 0 if the tag is missing.
    const auto value = [&text](const std::string& tag) {
        const auto at = text.find("<" + tag + ">");
        return at == std::string::npos ? 0.0 : Orlo::NumberText::ToDouble(text.substr(at + tag.size() + 2));
    };
    SLatLong origin{};
    const SUTM utm{4500000, 500000, ELLIPSOID_WGS84, 17, 'T'};
    ASSERT_TRUE(GPS_UTMtoLL(&utm, &origin));
    // 1e-4 degrees is about 11 m northwards and 8 m eastwards at this latitude. That leaves room
    // for an area that does not begin exactly at the origin, yet a wrong zone or swapped shifts
    // would miss by far.
    EXPECT_NEAR(value("west"), origin.longitude, 1e-4);
    EXPECT_NEAR(value("south"), origin.latitude, 1e-4);
    EXPECT_GT(value("north"), value("south"));
    EXPECT_GT(value("east"), value("west"));
    // Only the archive stays beside the grid: the images and the document went into it.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.find("PlanMap") == std::string::npos && name != "logo.png" && name != "s.kml")
            << name;
    }
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
