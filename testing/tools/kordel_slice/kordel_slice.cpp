// Usage: kordel_slice --grid GRID.jql --slice K [--set S] [--resolution METRES] [--limit METRES]
//                     [--xy 0|1|2] [--map NAME.cmp] [--png FILE] [--grd FILE] [--csv FILE] [--hdf FILE]
//                     [--kmz FILE]
//
// Opens the grid file as the slice viewer does (line set S, 0 by default) with the program's default
// processing, builds plan slice K (-1: the per-trace values) over the outer extent of the lines at the
// given cell size (the grid's coarsest trace spacing unless given) and interpolation limit (1 m unless
// given), from the X lines, the Y lines or both (--xy, 2 by default), and writes what is asked: the
// slice painted through the colour map (north up) as PNG, the Surfer grid of the slice, every slice as
// comma-separated cells, every slice as an HDF volume, every slice as an overlay of a KMZ placed through
// the grid's local-to-world settings. Prints "slice K: NX x NY cells" and one line per file written.
// Exit codes: 1 usage, 2 the grid cannot be opened, 3 a slice cannot be built, 4 a file cannot be
// written, 5 the grid has no place in the world for the KMZ.

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/grid/gps_data.h"
#include "apps/slice_viewer/grid/gps_settings.h"
#include "apps/slice_viewer/render/gps_overlay.h"
#include "apps/slice_viewer/render/kml_writer.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "gridfile/jql_xml_file.h"
#include "testing/tools/kordel_tool_document.h"

namespace {

using namespace Orlo::Kordel;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "kordel_slice: %s\n", message.c_str());
    return code;
}

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

/// Every slice as an overlay of a KMZ, placed through the grid file's local-to-world settings.
int WriteKmz(const std::filesystem::path& kmz, const std::filesystem::path& grid, Orlo::CJQLXmlFile& file,
             CSlice& slice, int count, const Orlo::SRectMeasure& bounds) {
    SGPSSettings settings = DefaultGPSSettings();
    LoadGPSSettingsFromJQL(settings, &file);
    CGPSData gps;
    gps.SetLocalWorldSettings(&settings.localWorld);
    CGPSOverlay overlay;
    overlay.SetGPSData(&gps);
    overlay.SetExtents(bounds, bounds, {}, {});
    overlay.UpdateTransform(true);
    SLocalWorldSettings& record = settings.localWorld;
    const bool stated = record.coordinateKind >= 2;
    const int zone = gps.GetUtmZone(stated);
    if (record.mode != 1 || zone < 1 || zone > 60)
        return Fail(5, "the grid has no place in the world: its GPS settings are off or name no UTM zone");

    // The images are packed beside the document and removed once the archive is whole.
    const std::filesystem::path folder = kmz.parent_path().empty() ? "." : kmz.parent_path();
    const std::filesystem::path kml = folder / (kmz.stem().string() + ".kml");
    CKmlWriter writer(record.ellipsoid, &overlay.GetMatrix(), zone, gps.GetUtmZoneLetter(stated));
    if (writer.Open(kml.string(), grid.stem().string()) != 0) return Fail(4, "cannot write " + kml.string());
    std::vector<std::string> images = {(folder / "logo.png").string()};
    std::vector<std::string> names;
    const auto removeImages = [&images] {
        std::error_code ignored;
        for (const std::string& f : images) std::filesystem::remove(f, ignored);
    };
    // The tool has no artwork of its own: the corner mark is a small blank square.
    QImage logo(16, 16, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    if (!Orlo::WriteImage(logo, images[0], "PNG")) return Fail(4, "cannot write " + images[0]);
    for (int i = 0; i < count; ++i) {
        Orlo::ORLOCBitmap bitmap;
        if (!slice.DrawSlice(i, &bitmap, nullptr) || !bitmap.GetBitmap()) {
            removeImages();
            return Fail(3, "slice " + std::to_string(i) + " cannot be built");
        }
        images.push_back((folder / ("PlanMap" + std::to_string(i + 1) + ".png")).string());
        if (!Orlo::WriteImage(bitmap.GetBitmap()->mirrored(false, true), images.back(), "PNG")) {
            removeImages();
            return Fail(4, "cannot write " + images.back());
        }
        names.push_back("Slice " + std::to_string(i + 1));
    }
    writer.AddSliceOverlays(false, count, 0, bounds, names);
    std::string error;
    if (!writer.Close() || writer.CreateKmz(kmz.string(), images, error) != 0) {
        removeImages();
        std::error_code ignored;
        std::filesystem::remove(kml, ignored);
        return Fail(4, "cannot write " + kmz.string() + (error.empty() ? "" : ": " + error));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int a = 1; a < argc; ++a) {
        const std::string key = argv[a];
        if (key.rfind("--", 0) != 0 || a + 1 >= argc)
            return Fail(
                1,
                "usage: kordel_slice --grid GRID.jql --slice K [--set S] [--resolution METRES] "
                "[--limit METRES] [--xy 0|1|2] [--map NAME.cmp] [--png FILE] [--grd FILE] [--csv FILE] "
                "[--hdf FILE] [--kmz FILE]");
        options[key] = argv[++a];
    }
    if (!options.count("--grid") || !options.count("--slice"))
        return Fail(1, "--grid and --slice are needed");
    const std::filesystem::path grid = options["--grid"];
    const int sliceIndex = std::atoi(options["--slice"].c_str());
    const int set = options.count("--set") ? std::atoi(options["--set"].c_str()) : 0;

    Tools::ToolDocument doc("kordel_slice");
    doc.settings.process = Tools::DefaultProcessing();
    Orlo::CJQLXmlFile file;
    if (file.Initialize(grid.string()) != 1) return Fail(2, "cannot read " + grid.string());
    std::string messages;
    auto iface = Orlo::CJqlDataBlockInterface::CreateAndInit(&file, 0, &messages);
    std::unique_ptr<Orlo::CJqlDataBlockInterface_V110> block(
        dynamic_cast<Orlo::CJqlDataBlockInterface_V110*>(iface.release()));
    if (!block) return Fail(2, "no data block in " + grid.string() + messages);
    CProcessedLineMng mng(&doc, block.get(), set);
    std::string error;
    if (!mng.LoadDataSet(grid, error)) return Fail(2, error);
    SProcessParams& p = doc.settings.process;
    p.sliceResolution =
        options.count("--resolution")
            ? Orlo::SMeasure(std::atof(options["--resolution"].c_str()), Orlo::UNIT_TYPE::METER)
            : mng.GetMaxResolution();
    p.interpolationLimit = Orlo::SMeasure(
        options.count("--limit") ? std::atof(options["--limit"].c_str()) : 1.0, Orlo::UNIT_TYPE::METER);
    if (options.count("--xy")) p.xySlice = std::atoi(options["--xy"].c_str());
    p.maxSliceDepth = mng.GetMaxDepth(0);
    mng.DoInitialSetup();
    doc.settings.view.displayUnit = Orlo::UNIT_TYPE::METER;
    doc.settings.view.sliceSensitivity = 100;
    const std::string map = options.count("--map") ? options["--map"] : "jet.cmp";
    std::copy_n(map.c_str(), std::min(map.size() + 1, doc.settings.view.sliceColourMap.size() - 1),
                doc.settings.view.sliceColourMap.data());

    // The outer extent of the lines: along each line from its start to its end, across at its position.
    double left = std::numeric_limits<double>::max(), bottom = left, right = -left, top = -left;
    for (const int type : {2, 3})
        for (int i = 0; i < mng.GetLineCount(type); ++i) {
            double start = 0, end = 0, cross = 0;
            mng.GetProcessedLine(i, type)->GetStartEndPositions(start, end, cross, true);
            double& a0 = type == 2 ? left : bottom;
            double& a1 = type == 2 ? right : top;
            double& c0 = type == 2 ? bottom : left;
            double& c1 = type == 2 ? top : right;
            a0 = std::min(a0, start);
            a1 = std::max(a1, end);
            c0 = std::min(c0, cross);
            c1 = std::max(c1, cross);
        }
    if (left > right || bottom > top) return Fail(2, "the grid has no lines");
    p.dataLimit = Orlo::SRectMeasure(left, top, right, bottom, Orlo::UNIT_TYPE::METER);

    CManagerLineSource source(&mng, &doc);
    CSlice slice(&source, &doc.settings, (ProgramFolder() / "COLMAP").string());
    slice.SetMapMessage(
        [](const std::string& text) { std::fprintf(stderr, "kordel_slice: %s\n", text.c_str()); });
    Orlo::ORLOCBitmap bitmap;
    if (!slice.DrawSlice(sliceIndex, &bitmap, nullptr)) return Fail(3, "slice cannot be built");
    std::printf("slice %d: %d x %d cells\n", sliceIndex, slice.Nx(), slice.Ny());
    if (options.count("--png")) {
        // The bitmap holds the smallest y in its top row; a picture of the ground has north up.
        if (!bitmap.GetBitmap() ||
            !Orlo::WriteImage(bitmap.GetBitmap()->mirrored(false, true), options["--png"], "PNG"))
            return Fail(4, "cannot write " + options["--png"]);
        std::printf("png %s\n", options["--png"].c_str());
    }
    if (options.count("--grd")) {
        if (!slice.SaveSurferGrid(options["--grd"])) return Fail(4, "cannot write " + options["--grd"]);
        std::printf("grd %s\n", options["--grd"].c_str());
    }
    if (options.count("--csv")) {
        if (!slice.ExportSlices(options["--csv"])) return Fail(4, "cannot write " + options["--csv"]);
        std::printf("csv %s\n", options["--csv"].c_str());
    }
    if (options.count("--hdf")) {
        if (!slice.ExportSlicesToHDF(options["--hdf"])) return Fail(4, "cannot write " + options["--hdf"]);
        std::printf("hdf %s\n", options["--hdf"].c_str());
    }
    if (options.count("--kmz")) {
        const int code = WriteKmz(options["--kmz"], grid, file, slice, source.SliceCount(), p.dataLimit);
        if (code) return code;
        std::printf("kmz %s\n", options["--kmz"].c_str());
    }
    return 0;
}
