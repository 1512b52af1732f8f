// The GPS and topography import of a grid's lines: names from the grid file cannot reach outside the
// grid's folder, files are found whatever their case, and what failed is reported, capped.

#include "apps/slice_viewer/document/gps_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "apps/slice_viewer/grid/gps_data.h"
#include "gridfile/blocks/jql_data_block_interface.h"
#include "gridfile/jql_xml_file.h"
#include "testing/scratch_dir.h"
#include "testing/synthetic/grid_file.h"

namespace Orlo::Kordel {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

/// A line of a GPR file and a GPS entry of the same name.
SImportLine GpsLine(int line, const std::string& name) {
    return SImportLine{0, line, {{name, "DT1", 10}, {name, "GPS", 10}}};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(GpsImport, NamesThatLeaveTheGridFolderAreRefusedAndFoldersBelowItAreFollowed) {
    Orlo::Testing::ScratchDir outer("kordel-import");
    const fs::path grid = outer / "a" / "b";
    fs::create_directories(grid / "a");
    Write(outer / "x.GPS", "Trace #1\n");  // what "../../x" would reach
    Write(grid / "a" / "b.GPS", "Trace #1\n");
    Write(grid / "Line1.gps", "");
    fs::create_symlink(outer / "x.GPS", grid / "link.GPS");

    EXPECT_EQ(ResolveInFolder(grid, "LINE1", "GPS"), grid / "Line1.gps");
    // The import puts each line in a folder of its own, which the grid file names with either separator.
    EXPECT_EQ(ResolveInFolder(grid, "a/b", "GPS"), grid / "a" / "b.GPS");
    EXPECT_EQ(ResolveInFolder(grid, "A\\B", "gps"), grid / "a" / "b.GPS");
    for (const char* bad : {"../../x", "a/../../../x", "/a/b", "..", "", "a/", "link"})
        EXPECT_FALSE(ResolveInFolder(grid, bad, "GPS")) << bad;

    CGPSData gps;
    int mode = 2;
    const std::string report =
        ImportLinesGPSData(gps, {GpsLine(0, "../../x"), GpsLine(1, "c/d"), GpsLine(2, "a\\b")}, grid, mode);
    EXPECT_EQ(Count(report, "not found in the grid folder"), 2u) << report;
    EXPECT_NE(report.find("../../x"), std::string::npos);
    // The file that was read is named as the grid names it, not by its path.
    EXPECT_NE(report.find("Too few defined GPS points were found in the file a/b.GPS"), std::string::npos)
        << report;
    EXPECT_EQ(report.find(grid.string()), std::string::npos) << report;
    EXPECT_FALSE(gps.HasGPSData());
    EXPECT_EQ(mode, 0);  // nothing read: GPS stays off
}

TEST(GpsImport, TheReportListsTwentyErrorsOfEachKind) {
    Orlo::Testing::ScratchDir dir("kordel-import");
    std::vector<SImportLine> lines;
    for (int k = 0; k < 25; ++k) {
        const std::string name = "L" + std::to_string(k);
        Write(dir / (name + ".GPS"), "Trace #1\n");
        lines.push_back(GpsLine(k, name));
        lines.push_back(SImportLine{0, 100 + k, {{"T" + std::to_string(k), "DT1", 10}, {"T", "CTP", 10}}});
    }
    CGPSData gps;
    int mode = 1;
    const std::string report = ImportLinesGPSData(gps, lines, dir.path(), mode);
    EXPECT_EQ(Count(report, "Too few defined GPS points"), 20u);
    EXPECT_EQ(Count(report, "Topography file of"), 20u);
    EXPECT_EQ(Count(report, "\n...\nToo many GPS errors to continue recording."), 1u);
    EXPECT_EQ(Count(report, "\n...\nToo many Topo errors to continue recording."), 1u);
    EXPECT_EQ(mode, 1);
}

TEST(GpsImport, ASingleFileLineWithAGpsFileKeepsGpsOn) {
    Orlo::Testing::ScratchDir dir("kordel-import");
    Write(dir / "solo.gps", "");
    CGPSData gps;
    int mode = 2;
    EXPECT_EQ(ImportLinesGPSData(gps, {SImportLine{0, 0, {{"SOLO", "DT1", 10}}}}, dir.path(), mode), "");
    EXPECT_EQ(mode, 2);
}

TEST(GpsImport, EveryLineOfEverySetIsListed) {
    Orlo::Testing::ScratchDir dir("kordel-import");
    Orlo::Testing::GridFileOptions options;
    options.lines = 3;
    options.filesPerLine = 2;
    options.lineSets = {"A", "B"};
    Orlo::Testing::WriteSyntheticGrid(dir / "g.jql", options);
    CJQLXmlFile file;
    ASSERT_EQ(file.Initialize((dir / "g.jql").string()), 1);
    std::string messages;
    auto iface = CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
    auto* block = dynamic_cast<CJqlDataBlockInterface_V110*>(iface.get());
    ASSERT_NE(block, nullptr) << messages;
    const auto lines = ListImportLines(*block);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].grid, 0);
    EXPECT_EQ(lines[2].grid, 1);
    for (const auto& line : lines) {
        ASSERT_EQ(line.files.size(), 2u);
        EXPECT_TRUE(line.files[0].IsGpr());
        EXPECT_EQ(line.files[0].traces, options.traces);
    }
}

}  // namespace
}  // namespace Orlo::Kordel
