// The exports of the slice builder's grids: Surfer text grid, comma-separated slices and the HDF volume.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "apps/slice_viewer/render/hdf_volume_writer.h"
#include "apps/slice_viewer/render/slice.h"
#include "utils/files/saves/atomic_file.h"

namespace Orlo::Kordel {

namespace {

/// Files never follow the user's locale: numbers are formatted without it.
void Fixed(std::string& out, double v, int decimals) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so r.ptr is what marks the end of the digits.
    out.append(buffer, r.ptr);
}

/// What a stream's default formatting gives: six significant digits.
void General(std::string& out, double v) {
    char buffer[64];
    // Large or tiny values switch to an exponent: 0.25 stays 0.25, while 1234567 becomes
    // 1.23457e+06.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6);
    out.append(buffer, r.ptr);
}

void Integer(std::string& out, long long v) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
    // of room.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

/// Saves `text` whole or not at all, flushed.
bool SaveText(const std::string& fileName, const std::string& text) {
    CAtomicFile file(fileName);
    // The chain stops at the first failure, so Commit is reached only once the whole text is
    // written.
    return file.Open() && file.Write(text.data(), text.size()) && file.Commit();
}

double Convert(double metres, Enum<UNIT_TYPE> to) {
    return CMeasure::ConvertTo(metres, UNIT_TYPE::METER, to);
}

}  // namespace

Enum<UNIT_TYPE> CSlice::ExportUnit() const {
    const Enum<UNIT_TYPE> unit = settings_.view.displayUnit;
    // Only the call's success matters here; the factor itself is not used.
    double factor = 0;
    // A time or no unit cannot give positions: those are written in metres.
    if (unit == UNIT_TYPE::NONE || !CMeasure::GetConversionFactor(UNIT_TYPE::METER, unit, factor))
        return UNIT_TYPE::METER;
    return unit;
}

bool CSlice::WriteSurferGrid(std::string& text) {
    // Takes a fresh copy of the settings and builds the current slice; `text` is left untouched
    // when that fails.
    if (!CalculateSliceCDP()) return false;
    const SCellGrid* grid = ShownGrid();
    // A grid choice other than 0, 1 or 2 builds without error but has no grid to show, so this
    // needs its own check.
    if (!grid) return false;
    const Enum<UNIT_TYPE> unit = ExportUnit();
    const double half = res_ / 2;
    std::string rows;
    // Seven characters hold the longest cell, "-32768" and its tab; line ends come on top, and the
    // string grows for them if needed.
    rows.reserve(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) * 7);
    // The range starts empty so that an all-negative slice keeps its negative maximum.
    int smallest = 32767, largest = -32768;
    // Rows run from the smallest y upwards with x along each row, which is across the grid's
    // storage order.
    for (int j = 0; j < ny_; ++j) {
        for (int i = 0; i < nx_; ++i) {
            const int v = grid->At(i, j);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
            Integer(rows, v);
            rows += '\t';
        }
        rows += "\r\n";
    }
    // The header carries the value range, known only after every cell has been seen, so the rows
    // are gathered apart and appended last.
    text = "DSAA\r\n";
    Integer(text, nx_);
    text += '\t';
    Integer(text, ny_);
    text += "\r\n";
    // Node centres: the first and last cells' middles, in the unit of the other exports.
    General(text, Convert(xMin_ + half, unit));
    text += '\t';
    // With xMin_ 0, a cell size of 0.5 and 4 columns, the bounds are 0.25 and 1.75.
    General(text, Convert(xMin_ + (nx_ - 1) * res_ + half, unit));
    text += "\r\n";
    General(text, Convert(yMin_ + half, unit));
    text += '\t';
    General(text, Convert(yMin_ + (ny_ - 1) * res_ + half, unit));
    text += "\r\n";
    Integer(text, smallest);
    text += '\t';
    Integer(text, largest);
    text += "\r\n";
    text += rows;
    return true;
}

bool CSlice::SaveSurferGrid(const std::string& fileName) {
    std::string text;
    return WriteSurferGrid(text) && SaveText(fileName, text);
}

std::string CSlice::GetXYZHeader(double* cellX, double* cellY, double* step) const {
    // Reads the settings copy as it stands, so the caller must have taken it before.
    const SProcessParams& p = settings_.process;
    const Enum<UNIT_TYPE> unit = ExportUnit();
    const double cell = CMeasure::ConvertTo(p.sliceResolution.value, p.sliceResolution.units, unit);
    // The export unit is a length, so a thickness in time keeps its own unit and is labelled with
    // it below.
    const double thickness = p.sliceByTime
                                 ? p.sliceThickness.value
                                 : CMeasure::ConvertTo(p.sliceThickness.value, p.sliceThickness.units, unit);
    // The overlap is a percentage: for a thickness of 10, overlap 0 gives a step of 10 and overlap
    // 100 a step of 0.
    const double s = thickness * (1 - p.sliceOverlap / 100);
    if (cellX) *cellX = cell;
    if (cellY) *cellY = cell;
    if (step) *step = s;
    const std::string unitName = CMeasure::UnitToString(unit);
    const std::string sliceUnit = p.sliceByTime ? CMeasure::UnitToString(p.sliceThickness.units) : unitName;
    // 0xB1 is the plus-minus sign of the code page these files have always been read in.
    const std::string pm = " \xB1 ";
    std::string h = "X" + pm;
    Fixed(h, cell / 2, 4);
    h += unitName + ", Y" + pm;
    Fixed(h, cell / 2, 4);
    h += unitName + ", Z" + pm;
    Fixed(h, s / 2, 4);
    h += sliceUnit + ", " + (p.sliceByTime ? "Time" : "Depth") + pm;
    Fixed(h, s / 2, 4);
    h += sliceUnit + ", Amplitude A/D\r\n";
    return h;
}

void CSlice::WriteXYZSlice(std::string& out, double cellX, double cellY, double z) const {
    const SCellGrid* grid = ShownGrid();
    // Before the first build the shown grid has its default empty cells, and At would index past
    // them.
    if (!grid || grid->cells.empty()) return;
    const Enum<UNIT_TYPE> unit = ExportUnit();
    const bool envelope = settings_.process.envelope;
    // The depth is the same for the whole slice, so its text is made once: z 0.5 gives ", -0.5000,
    // 0.5000, ".
    std::string zText = ", ";
    Fixed(zText, -z, 4);
    zText += ", ";
    Fixed(zText, z, 4);
    zText += ", ";
    // Starts at the first cell's centre; cellX and cellY must already be in the export unit, as
    // GetXYZHeader returns them.
    double x = Convert(xMin_, unit) + cellX / 2;
    for (int i = 0; i < nx_; ++i, x += cellX) {
        std::string xText;
        Fixed(xText, x, 4);
        xText += ", ";
        double y = Convert(yMin_, unit) + cellY / 2;
        for (int j = 0; j < ny_; ++j, y += cellY) {
            int v = grid->At(i, j);
            // Only the written value is raised to zero; the grid keeps the negative one.
            if (v < 0 && envelope) v = 0;
            out += xText;
            Fixed(out, y, 4);
            out += zText;
            Integer(out, v);
            out += "\r\n";
        }
    }
}

bool CSlice::ExportSlices(const std::string& fileName) {
    const int remembered = currentSlice_;
    const int n = lines_->SliceCount();
    // One copy of the settings for the header and every slice.
    TakeSettings();
    double cellX = 0, cellY = 0, step = 0;
    // Must come before the loop, since it also supplies the cell sizes and the step used for the
    // slices.
    std::string text = GetXYZHeader(&cellX, &cellY, &step);
    CAtomicFile file(fileName);
    bool ok = file.Open() && file.Write(text.data(), text.size());
    bool built = true;
    // Slices are placed by their centres: a step of 0.5 gives 0.25, 0.75, 1.25.
    double z = step / 2;
    for (int k = 0; ok && k < n; ++k, z += step) {
        currentSlice_ = k;
        // The buffer still holds what was last written, which would otherwise go into the file
        // again.
        text.clear();
        // BuildCells is used rather than CalculateSliceCDP, which would take the live settings
        // anew for each slice. `built` records this result alone, as later writes change only
        // `ok`.
        built = ok = BuildCells();
        if (!ok) break;
        WriteXYZSlice(text, cellX, cellY, z);
        ok = file.Write(text.data(), text.size());
    }
    ok = ok && file.Commit();
    if (!ok) {
        file.Abort();
        // A slice that cannot be built is the caller's to report; a file that cannot be written is ours.
        if (built && mapMessage_) mapMessage_("Error opening file " + fileName + "\n");
    }
    // Restored on failure too, but the grids are not rebuilt for it.
    currentSlice_ = remembered;
    return ok;
}

bool CSlice::ExportSlicesToHDF(const std::string& fileName) {
    const int requested = lines_->SliceCount();
    TakeSettings();
    // The cell counts are needed to size the volume before any slice is built; each BuildCells
    // derives the same ones from the same settings copy.
    if (!ApplyProcessParameters() || nx_ <= 0 || ny_ <= 0 || requested <= 0) return false;
    const Enum<UNIT_TYPE> unit = ExportUnit();
    const double cell = Convert(res_, unit);
    const double xOrigin = Convert(xMin_, unit) + cell / 2, yOrigin = Convert(yMin_, unit) + cell / 2;
    std::string name = std::filesystem::path(fileName).filename().string();
    // Only the last extension goes: "plan.v2.h5" names the volume "plan.v2".
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    const int nz = HdfSlicesWithinLimit(nx_, ny_, requested);
    if (nz < 1) {
        if (mapMessage_)
            mapMessage_(
                "There are too many data points to export to the HDF file; please try reducing the "
                "slice resolution or the data position limits and try again.");
        return false;
    }
    CHdfVolumeWriter writer;
    if (!writer.Open(fileName) || !writer.CreateVolume(name, nx_, ny_, nz, xOrigin, yOrigin, cell, cell))
        return false;
    const bool time = settings_.process.sliceByTime;
    // With nz 5, slice 4 goes to index 0 and slice 0 to index 4. When nz is below the requested
    // count, the slices with the highest numbers are the ones left out.
    for (int k = nz - 1; k >= 0; --k) {
        currentSlice_ = k;
        double top = 0, bottom = 0;
        if (!BuildCells() || !lines_->SliceBounds(k, time, top, bottom)) return false;
        // The middle of the slice, negated: bounds 1 and 2 give -1.5. Times stay in nanoseconds,
        // depths go from metres to the export unit.
        const double z = time ? -(top + bottom) / 2 : -Convert((top + bottom) / 2, unit);
        const SCellGrid* grid = ShownGrid();
        if (!grid || !writer.WriteSlice(nz - 1 - k, z, *grid)) return false;
    }
    currentSlice_ = 0;
    if (!writer.SetDimensions() || !writer.Commit()) return false;
    // Comes after the commit, so the warning is given only for a volume that was saved.
    if (nz < requested && mapMessage_)
        mapMessage_(
            "Kordel was unable to export all slices to the HDF file due to the large volume of data.\n"
            "Reducing the slice resolution or the data position limits will allow more slices to be "
            "exported to the HDF file.");
    return true;
}

}  // namespace Orlo::Kordel
