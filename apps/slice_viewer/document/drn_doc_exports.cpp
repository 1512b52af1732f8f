// The document's exports of the slices the plan shows: the volume (HDF or XYZ-amplitude text), and all
// slices or the current one as a KMZ file for Google Earth, Surfer grids or comma-separated values.
// The KMZ's parts are made in a private temporary folder and packed into the chosen file, so nothing
// beside it is written or removed.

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
#include "utils/core/number_text.h"
#include "utils/files/atomic_file.h"
#include "utils/files/path_lookup.h"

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

bool CDRNDoc::CanExportSlices() const {
    return slice_ && mng_ && !mng_->Slices().empty();
}

S2DMeasure CDRNDoc::SliceRange(int index, std::string& unitText) const {
    S2DMeasure range;
    if (mng_ && index >= 0 && size_t(index) < mng_->Slices().size()) {
        const auto& slice = mng_->Slices()[size_t(index)];
        range = settings_.process.sliceByTime ? slice.time : slice.depth;
        if (!settings_.process.sliceByTime) ConvertToViewUnit(range);
    }
    unitText = CMeasure::UnitToString(range.units);
    return range;
}

std::string CDRNDoc::MakeSliceFileName(const std::string& path, int index, int kind) const {
    const fs::path chosen(path);
    std::string unit;
    const S2DMeasure range = SliceRange(index, unit);
    std::string name = chosen.stem().string() + "_" + std::to_string(index + 1) + "[" + Fixed3(range.x) +
                       " to " + Fixed3(range.y) + " " + unit + "]";
    std::replace(name.begin(), name.end(), '.', '_');
    return (chosen.parent_path() / (name + (kind == 0 ? ".grd" : ".csv"))).string();
}

void CDRNDoc::OnExportVoxler() {
    if (!CanExportSlices()) return;
    std::string proposed = fs::path(path_).stem().string() + " - ";
    CJqlDataBlockInterface::SLineSetInfo set;
    if (files_.Block() && files_.Block()->GetLineSet(set, current_.lineSet) > 0) proposed += set.name;
    const std::string chosen = host_->AskSavePath({"", kVolumeFilter, "hdf", proposed});
    if (chosen.empty()) return;
    const std::string extension = ExtensionOf(chosen);
    CExportBusy busy(*this);
    // A message of the writers is read with the busy window gone.
    slice_->SetMapMessage([this](const std::string& text) {
        EndBusy(-1);
        ShowMessage(text);
    });
    if (extension == "csv")
        slice_->ExportSlices(chosen);
    else if (extension == "hdf")
        slice_->ExportSlicesToHDF(chosen);
}

void CDRNDoc::OnExportSlices(bool currentOnly) {
    if (!CanExportSlices()) return;
    std::string proposed = fs::path(path_).stem().string();
    std::replace(proposed.begin(), proposed.end(), '#', '_');
    const bool tied = gpsSettings_.localWorld.mode != 0;
    const std::string defaultType = tied ? "kmz" : "grd";
    const std::string chosen =
        host_->AskSavePath({currentOnly ? "Export current slice" : "Export slices",
                            tied ? kSliceFilter : kUntiedSliceFilter, defaultType, proposed});
    if (chosen.empty()) return;
    // A name without an extension takes the dialog's default type.
    std::string extension = ExtensionOf(chosen);
    if (extension.empty()) extension = defaultType;
    CExportBusy busy(*this);
    if (extension == "kmz")
        ExportSliceKmz(chosen, currentOnly);
    else if (extension == "grd")
        ExportSliceText(chosen, currentOnly, 0);
    else if (extension == "csv")
        ExportSliceText(chosen, currentOnly, 1);
}

bool CDRNDoc::ExportSliceText(const std::string& path, bool currentOnly, int kind) {
    if (!CanExportSlices()) return false;
    const int remembered = GetCurrentSlice();
    const int count = int(mng_->Slices().size());
    // The plan views follow the document's slice.
    const auto show = [this](int slice) { SetCurrentSlice(slice); };
    bool ok = true, cancelled = false;
    for (int i = currentOnly ? remembered : 0; ok && i < (currentOnly ? remembered + 1 : count); ++i) {
        if ((cancelled = BusyCancelled())) break;
        if (!currentOnly) show(i);
        // The slice builder holds the cells of the slice it built last.
        std::string text;
        ok = slice_->DrawSlice(i, nullptr, nullptr);
        if (ok && kind == 0) {
            ok = slice_->WriteSurferGrid(text);
        } else if (ok) {
            double cellX = 0, cellY = 0, step = 0;
            text = slice_->GetXYZHeader(&cellX, &cellY, &step);
            slice_->WriteXYZSlice(text, cellX, cellY, i * step + step / 2);
        }
        ok = ok && WriteFileAtomically(MakeSliceFileName(path, i, kind), text);
    }
    // A slice whose building was cancelled is no failure to report.
    cancelled = cancelled || BusyCancelled();
    // The window goes with its cancel before the plan draws its slice again.
    if (cancelled) EndBusy(-1);
    if (!currentOnly) show(remembered);
    if (!ok && !cancelled) {
        EndBusy(-1);
        ShowMessage(kFileErrorText);
    }
    return ok && !cancelled;
}

void CDRNDoc::ExportSliceKmz(const std::string& path, bool currentOnly) {
    if (!CanExportSlices()) return;
    if (gpsSettings_.localWorld.mode == 0) {
        EndBusy(-1);
        ShowMessage(kNoGpsText);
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
        EndBusy(-1);
        ShowMessage(kFileErrorText);
        return;
    }
    const fs::path folder = work.path().toStdString();
    std::vector<std::string> files;
    const fs::path program = host_->ProgramFolder();
    if (const auto logo = FindExistingPath(program / "kml" / "images" / "ORLO_logo.png")) {
        std::error_code ec;
        if (fs::copy_file(*logo, folder / "logo.png", ec)) files.push_back((folder / "logo.png").string());
    }

    const int remembered = GetCurrentSlice();
    const int count = int(mng_->Slices().size());
    std::vector<std::string> names;
    bool cancelled = false;
    for (int i = currentOnly ? remembered : 0; i < (currentOnly ? remembered + 1 : count); ++i) {
        if ((cancelled = BusyCancelled())) break;
        // The plan views follow the document's slice.
        if (!currentOnly) SetCurrentSlice(i);
        QImage image;
        ORLOCBitmap drawn;
        if (!host_->PlanImage(*this, image)) {
            if (!slice_->DrawSlice(i, &drawn, nullptr) || !drawn.GetBitmap()) continue;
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
    cancelled = cancelled || BusyCancelled();
    if (cancelled) EndBusy(-1);
    if (!currentOnly) SetCurrentSlice(remembered);
    if (cancelled) return;

    SRectMeasure bounds;
    GetDataBounds(bounds, -1);
    // The grid is tied to the world as the plan view ties it: over the lines' outer bounds, with the
    // lines' ends taken from the data block.
    SRectMeasure outer;
    lines_.GetDataBounds(outer, files_.Block(), CJqlGprLines::eOuter, -1);
    CGPSOverlay overlay;
    overlay.SetGPSData(&gps_);
    overlay.SetExtents(outer, outer, {}, {});
    gps_.SetLocalWorldSettings(&gpsSettings_.localWorld);
    overlay.BuildLineRecords(files_.Block(), SMeasure(0.01, UNIT_TYPE::METER));
    gps_.Refresh();
    overlay.UpdateTransform(true);
    // The zone the overlay placed the grid in, so that the writer reads its UTM the same way.
    const bool stated = overlay.StatedZone();
    CKmlWriter writer(gps_.GetGPSFormatValue(), &overlay.GetMatrix(), gps_.GetUtmZone(stated),
                      gps_.GetUtmZoneLetter(stated));
    const fs::path kml = folder / (stem + ".kml");
    if (writer.Open(kml.string(), "Kordel") != 0) {
        EndBusy(-1);
        ShowMessage(kFileErrorText);
        return;
    }
    for (const SFiducialPlace& place : AllFiducialPlaces(files_.Block())) {
        SLatLong position{};
        writer.WritePosition(S2DMeasure(place.x, place.y, UNIT_TYPE::METER), &position);
        writer.AddFiducial(position, place.text);
    }
    writer.CloseFiducialFolder();
    const int sets = files_.Block() ? files_.Block()->GetSetCount() : 0;
    for (int set = 0; set < sets; ++set)
        for (const auto& [number, line] : gps_.GetOrAddEntry(set)) {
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
    EndBusy(-1);
    if (!error.empty()) {
        Box(error, Ui::EBoxIcon::kCritical);
        return;
    }
    host_->OpenKmz(kmz.string());
}

}  // namespace Orlo::Kordel
