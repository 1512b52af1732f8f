// The exports of the slices the plan shows: the volume (HDF or XYZ-amplitude text), and all
// slices or the current one as a KMZ file for Google Earth, Surfer grids or comma-separated values.
// The KMZ's parts are made in a private temporary folder and packed into the chosen file, so nothing
// beside it is written or removed.

#include "apps/slice_viewer/document/slice_exports.h"

#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "apps/slice_viewer/document/drn_doc.h"
#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/slice_viewer/render/gps_overlay.h"
#include "apps/slice_viewer/render/kml_writer.h"
#include "apps/slice_viewer/render/slice.h"
#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"

namespace fs = std::filesystem;

namespace Orlo::Kordel {

namespace {

constexpr const char* kVolumeFilter = "Voxler HDF file (*.hdf);;XYZ-Amplitude pairs (*.csv)";
constexpr const char* kSliceFilter =
    "Google Earth (*.kmz);;Surfer ASCII grid (*.grd);;Comma Separated Values (*.csv)";
// Without a tie to the world no KMZ can be placed: the dialog does not offer one.
constexpr const char* kUntiedSliceFilter = "Surfer ASCII grid (*.grd);;Comma Separated Values (*.csv)";
constexpr const char* kFileErrorText = "Error creating file, file not written.";
constexpr const char* kNoGpsText =
    "A KMZ file cannot be exported because no relationship between the local and global coordinate "
    "system has been defined.\n";

/// The name `stem` proposed in the folder the document's host offers, else beside the grid file.
std::string ProposedPath(CDRNDoc& document, const std::string& stem) {
    fs::path folder = document.Host().SaveFolder();
    if (folder.empty()) folder = fs::path(document.GetPathName()).parent_path();
    return folder.empty() ? stem : (folder / stem).string();
}

/// The chosen file's extension without the dot, lower case.
std::string ExtensionOf(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

std::string Fixed3(double value) {
    return NumberText::Fixed(value, 3);
}

/// The busy window for the length of an export, ended early where a message is to be read. An export
/// may be cancelled between its slices and between the lines of a slice.
class CExportBusy {
public:
    explicit CExportBusy(CDRNDoc& document) : document_(document), cancellable_(document.BusyCancellable()) {
        document_.BeginBusy();
        document_.BusyCancellable(true);
    }
    ~CExportBusy() {
        End();
        document_.BusyCancellable(cancellable_);
    }
    CExportBusy(const CExportBusy&) = delete;
    CExportBusy& operator=(const CExportBusy&) = delete;
    void End() {
        if (on_) document_.EndBusy(1);
        on_ = false;
    }

private:
    CDRNDoc& document_;
    bool cancellable_;
    bool on_ = true;
};

}  // namespace

bool CSliceExports::CanExportSlices() const {
    return document_.GetSlice() && document_.GetProcessedLineMng() &&
           !document_.GetProcessedLineMng()->Slices().empty();
}

S2DMeasure CSliceExports::SliceRange(int index, std::string& unitText) const {
    S2DMeasure range;
    if (document_.GetProcessedLineMng() && index >= 0 &&
        size_t(index) < document_.GetProcessedLineMng()->Slices().size()) {
        const auto& slice = document_.GetProcessedLineMng()->Slices()[size_t(index)];
        range = document_.GetSettings().process.sliceByTime ? slice.time : slice.depth;
        if (!document_.GetSettings().process.sliceByTime) document_.ConvertToViewUnit(range);
    }
    unitText = CMeasure::UnitToString(range.units);
    return range;
}

std::string CSliceExports::MakeSliceFileName(const std::string& path, int index, int kind) const {
    const fs::path chosen(path);
    std::string unit;
    const S2DMeasure range = SliceRange(index, unit);
    std::string name = chosen.stem().string() + "_" + std::to_string(index + 1) + "[" + Fixed3(range.x) +
                       " to " + Fixed3(range.y) + " " + unit + "]";
    std::replace(name.begin(), name.end(), '.', '_');
    return (chosen.parent_path() / (name + (kind == 0 ? ".grd" : ".csv"))).string();
}

void CSliceExports::OnExportVoxler() {
    if (!CanExportSlices()) return;
    std::string proposed = fs::path(document_.GetPathName()).stem().string() + " - ";
    CJqlDataBlockInterface::SLineSetInfo set;
    if (document_.DataFiles().Block() &&
        document_.DataFiles().Block()->GetLineSet(set, document_.Current().lineSet) > 0)
        proposed += set.name;
    const std::string chosen =
        document_.Host().AskSavePath({"", kVolumeFilter, "hdf", ProposedPath(document_, proposed)});
    if (chosen.empty()) return;
    const std::string extension = ExtensionOf(chosen);
    CExportBusy busy(document_);
    // A message of the writers is read with the busy window gone.
    // The slice builder keeps the callback: it holds the document, which outlives these exports.
    document_.GetSlice()->SetMapMessage([&document = document_](const std::string& text) {
        document.EndBusy(-1);
        document.ShowMessage(text);
    });
    if (extension == "csv")
        document_.GetSlice()->ExportSlices(chosen);
    else if (extension == "hdf")
        document_.GetSlice()->ExportSlicesToHDF(chosen);
}

void CSliceExports::OnExportSlices(bool currentOnly) {
    if (!CanExportSlices()) return;
    std::string proposed = fs::path(document_.GetPathName()).stem().string();
    std::replace(proposed.begin(), proposed.end(), '#', '_');
    const bool tied = document_.GpsSettings().localWorld.mode != 0;
    const std::string defaultType = tied ? "kmz" : "grd";
    const std::string chosen = document_.Host().AskSavePath(
        {currentOnly ? "Export current slice" : "Export slices", tied ? kSliceFilter : kUntiedSliceFilter,
         defaultType, ProposedPath(document_, proposed)});
    if (chosen.empty()) return;
    // A name without an extension takes the dialog's default type.
    std::string extension = ExtensionOf(chosen);
    if (extension.empty()) extension = defaultType;
    CExportBusy busy(document_);
    if (extension == "kmz")
        ExportSliceKmz(chosen, currentOnly);
    else if (extension == "grd")
        ExportSliceText(chosen, currentOnly, 0);
    else if (extension == "csv")
        ExportSliceText(chosen, currentOnly, 1);
}

bool CSliceExports::ExportSliceText(const std::string& path, bool currentOnly, int kind) {
    if (!CanExportSlices()) return false;
    const int remembered = document_.GetCurrentSlice();
    const int count = int(document_.GetProcessedLineMng()->Slices().size());
    // The plan views follow the document's slice.
    const auto show = [this](int slice) { document_.SetCurrentSlice(slice); };
    bool ok = true, cancelled = false;
    for (int i = currentOnly ? remembered : 0; ok && i < (currentOnly ? remembered + 1 : count); ++i) {
        if ((cancelled = document_.BusyCancelled())) break;
        if (!currentOnly) show(i);
        // The slice builder holds the cells of the slice it built last.
        std::string text;
        ok = document_.GetSlice()->DrawSlice(i, nullptr, nullptr);
        if (ok && kind == 0) {
            ok = document_.GetSlice()->WriteSurferGrid(text);
        } else if (ok) {
            double cellX = 0, cellY = 0, step = 0;
            text = document_.GetSlice()->GetXYZHeader(&cellX, &cellY, &step);
            document_.GetSlice()->WriteXYZSlice(text, cellX, cellY, i * step + step / 2);
        }
        ok = ok && WriteFileAtomically(MakeSliceFileName(path, i, kind), text);
    }
    // A slice whose building was cancelled is no failure to report.
    cancelled = cancelled || document_.BusyCancelled();
    // The window goes with its cancel before the plan draws its slice again.
    if (cancelled) document_.EndBusy(-1);
    if (!currentOnly) show(remembered);
    if (!ok && !cancelled) {
        document_.EndBusy(-1);
        document_.ShowMessage(kFileErrorText);
    }
    return ok && !cancelled;
}

void CSliceExports::ExportSliceKmz(const std::string& path, bool currentOnly) {
    if (!CanExportSlices()) return;
    if (document_.GpsSettings().localWorld.mode == 0) {
        document_.EndBusy(-1);
        document_.ShowMessage(kNoGpsText);
        return;
    }
    const fs::path chosen(path);
    // A name without an extension is the KMZ's name with ".kmz" added.
    const bool bare = chosen.filename().string().find('.') == std::string::npos;
    const fs::path kmz = bare ? fs::path(path + ".kmz") : chosen;
    const std::string stem = bare ? chosen.filename().string() : chosen.stem().string();

    // The document, the images and the logo are made where no file of the user's can be.
    QTemporaryDir work;
    if (!work.isValid()) {
        document_.EndBusy(-1);
        document_.ShowMessage(kFileErrorText);
        return;
    }
    const fs::path folder = work.path().toStdString();
    std::vector<std::string> files;
    const fs::path program = document_.Host().ProgramFolder();
    if (const auto logo = FindExistingPath(program / "kml" / "images" / "ORLO_logo.png")) {
        std::error_code ec;
        if (fs::copy_file(*logo, folder / "logo.png", ec)) files.push_back((folder / "logo.png").string());
    }

    const int remembered = document_.GetCurrentSlice();
    const int count = int(document_.GetProcessedLineMng()->Slices().size());
    std::vector<std::string> names;
    bool cancelled = false;
    for (int i = currentOnly ? remembered : 0; i < (currentOnly ? remembered + 1 : count); ++i) {
        if ((cancelled = document_.BusyCancelled())) break;
        // The plan views follow the document's slice.
        if (!currentOnly) document_.SetCurrentSlice(i);
        QImage image;
        ORLOCBitmap drawn;
        if (!document_.Host().PlanImage(document_, image)) {
            if (!document_.GetSlice()->DrawSlice(i, &drawn, nullptr) || !drawn.GetBitmap()) continue;
            image = *drawn.GetBitmap();
        }
        // The drawing has the smallest y at the top; the overlay is north up.
        image = image.mirrored(false, true);
        // Named by the overlay that shows it: for the current slice alone, the first.
        const fs::path png = folder / ("PlanMap" + std::to_string(names.size() + 1) + ".png");
        if (!image.save(QString::fromStdString(png.string()), "PNG")) continue;
        files.push_back(png.string());
        std::string unit;
        const S2DMeasure range = SliceRange(i, unit);
        names.push_back("Slice " + std::to_string(i + 1) + " " + Fixed3(range.x) + "-" + Fixed3(range.y) +
                        " " + unit);
    }
    // Cancelled: no file is made, and the window goes with its cancel before the plan draws its slice
    // again.
    cancelled = cancelled || document_.BusyCancelled();
    if (cancelled) document_.EndBusy(-1);
    if (!currentOnly) document_.SetCurrentSlice(remembered);
    if (cancelled) return;

    SRectMeasure bounds;
    document_.GetDataBounds(bounds, -1);
    // The grid is tied to the world as the plan view ties it: over the lines' outer bounds, with the
    // lines' ends taken from the data block.
    SRectMeasure outer;
    document_.Lines().GetDataBounds(outer, document_.DataFiles().Block(), CJqlGprLines::eOuter, -1);
    CGPSOverlay overlay;
    overlay.SetGPSData(&document_.GpsData());
    overlay.SetExtents(outer, outer, {}, {});
    document_.GpsData().SetLocalWorldSettings(&document_.GpsSettings().localWorld);
    overlay.BuildLineRecords(document_.DataFiles().Block(), SMeasure(0.01, UNIT_TYPE::METER));
    document_.GpsData().Refresh();
    overlay.UpdateTransform(true);
    // The zone the overlay placed the grid in, so that the writer reads its UTM the same way.
    const bool stated = overlay.StatedZone();
    CKmlWriter writer(document_.GpsData().GetGPSFormatValue(), &overlay.GetMatrix(),
                      document_.GpsData().GetUtmZone(stated), document_.GpsData().GetUtmZoneLetter(stated));
    const fs::path kml = folder / (stem + ".kml");
    if (writer.Open(kml.string(), "Kordel") != 0) {
        document_.EndBusy(-1);
        document_.ShowMessage(kFileErrorText);
        return;
    }
    for (const SFiducialPlace& place : AllFiducialPlaces(document_.DataFiles().Block())) {
        SLatLong position{};
        writer.WritePosition(S2DMeasure(place.x, place.y, UNIT_TYPE::METER), &position);
        writer.AddFiducial(position, place.text);
    }
    writer.CloseFiducialFolder();
    const int sets = document_.DataFiles().Block() ? document_.DataFiles().Block()->GetSetCount() : 0;
    for (int set = 0; set < sets; ++set)
        for (const auto& [number, line] : document_.GpsData().GetOrAddEntry(set)) {
            const S2DMeasure x(line.localStartX, line.localEndX, UNIT_TYPE::METER);
            const S2DMeasure y(line.localStartY, line.localEndY, UNIT_TYPE::METER);
            writer.AddLinePlacemark("Collected Lines", fs::path(line.dataFile).stem().string(), x, y);
        }
    writer.CloseLineFolder();
    writer.AddSliceOverlays(false, int(names.size()), currentOnly ? 0 : remembered, bounds, names);
    std::string error;
    if (!writer.Close()) error = kFileErrorText;
    if (error.empty() && writer.CreateKmz(kmz.string(), files, error) != 0 && error.empty())
        error = kFileErrorText;
    // The work is over: the busy window goes before anything is shown.
    document_.EndBusy(-1);
    if (!error.empty()) {
        document_.Host().ShowBox({error, {}, Ui::EBoxIcon::kCritical, Ui::kBoxOk, Ui::kBoxOk});
        return;
    }
    document_.Host().OpenKmz(kmz.string());
}

}  // namespace Orlo::Kordel
