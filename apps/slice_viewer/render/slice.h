#pragma once
// The plan slice of a grid: every line of the slice's depth faded out to both sides and interpolated
// to its neighbours within the interpolation limit, into 16-bit cell grids with a border around the area
// that takes what runs over its edges, and painted through the colour map. Each build starts afresh from
// the lines' stored levels; the grids stay until the next build, for the exports to read.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/slice_viewer/slices/settings_records.h"
#include "apps/viewer_common/paint/colour_map.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/clvr_data.h"

class QPaintDevice;

namespace Orlo {
class ORLOCBitmap;
}

namespace Orlo::Kordel {

class CProcessedLineMng;
class ISliceDocument;

/// One line at one slice: a value per reduced trace from `start` on, one cell size apart; `end` lies past
/// the last trace; `cross` is its position across. Metres.
struct SSliceLine {
    std::vector<int16_t> values;
    double start = 0;
    double end = 0;
    double cross = 0;
};

/// Where the builder reads its lines: the grid's processed lines, or a test's.
class ISliceLineSource {
public:
    virtual ~ISliceLineSource() = default;
    /// The lines of a type (2 X, 3 Y), in ascending position across.
    virtual int LineCount(int type) const = 0;
    /// Line `index` of `type` at `slice` (its per-trace values when `pcd`); false when its data cannot be
    /// had. `steps` counts the levels computed on the way.
    virtual bool GetLine(int index, int type, int slice, bool pcd, int& steps, SSliceLine& line) = 0;
    /// The work that computed `steps` levels is over.
    virtual void EndBusy(int steps) = 0;
    virtual int SliceCount() const = 0;
    /// The largest per-trace value of the grid.
    virtual int PcdMaximum() const = 0;
    /// Top and bottom of slice `k`: two-way times in ns with `time`, else depths in metres.
    virtual bool SliceBounds(int k, bool time, double& top, double& bottom) const = 0;
};

/// The grid's processed lines as a source.
class CManagerLineSource : public ISliceLineSource {
public:
    CManagerLineSource(CProcessedLineMng* manager, ISliceDocument* document)
        : manager_(manager), document_(document) {}
    int LineCount(int type) const override;
    bool GetLine(int index, int type, int slice, bool pcd, int& steps, SSliceLine& line) override;
    void EndBusy(int steps) override;
    int SliceCount() const override;
    int PcdMaximum() const override;
    bool SliceBounds(int k, bool time, double& top, double& bottom) const override;

private:
    CProcessedLineMng* manager_;
    ISliceDocument* document_;
};

/// A grid of cells with a border: x outer, y inner, both starting at -border.
struct SCellGrid {
    int nx = 0;
    int ny = 0;
    int border = 0;
    std::vector<int16_t> cells;

    int Height() const { return ny + 2 * border; }
    int16_t& At(int x, int y) {
        return cells[static_cast<std::size_t>(x + border) * static_cast<std::size_t>(Height()) +
                     static_cast<std::size_t>(y + border)];
    }
    int16_t At(int x, int y) const { return const_cast<SCellGrid*>(this)->At(x, y); }
};

class CSlice {
public:
    /// `colourFolder` holds the ".cmp" files the settings name.
    CSlice(ISliceLineSource* lines, const SDRNSettings* settings, std::string colourFolder);

    /// Builds slice `slice` (-1 the per-trace values) and paints the area's cells into the bitmap, x to
    /// the right and the smallest y in the top row. False for a slice below -1 or when it cannot be built.
    bool DrawSlice(int slice, Orlo::ORLOCBitmap* bitmap, const QPaintDevice* device);
    /// Builds the grid(s) of the current slice.
    bool CalculateSliceCDP();
    void SetupColorMap();
    bool RefreshProcessParameters();
    /// The settings the grid last built was built with: a copy taken as each build or export starts,
    /// so that the document's settings changing meanwhile (a dialog's preview) cannot mix into it.
    const SDRNSettings& BuiltSettings() const { return settings_; }

    int CurrentSlice() const { return currentSlice_; }
    void SetCurrentSlice(int slice) { currentSlice_ = slice; }
    int Nx() const { return nx_; }
    int Ny() const { return ny_; }
    int Border() const { return border_; }
    double XMinimum() const { return xMin_; }
    double YMinimum() const { return yMin_; }
    double XMaximum() const { return xMax_; }
    double YMaximum() const { return yMax_; }
    double Resolution() const { return res_; }
    /// The grid the settings show (X, Y or combined); null for another choice.
    const SCellGrid* ShownGrid() const;
    const Trevan::CColourMap& ColourMap() const { return colourMap_; }
    /// How a failed colour-map load and the exports' warnings are shown.
    void SetMapMessage(Trevan::MapMessage message) { mapMessage_ = std::move(message); }

    // Exports of the grid the settings show, over the area's cells. Coordinates are cell centres in the
    // export unit: the display unit when it is a length, else metres. Text files end lines with CR LF and
    // are saved whole or not at all.
    /// The current slice as a Surfer text grid: node centres as bounds, the value range as found.
    bool WriteSurferGrid(std::string& text);
    bool SaveSurferGrid(const std::string& fileName);
    /// The header line of the comma-separated slices; the cell sizes and the slice step in their units.
    std::string GetXYZHeader(double* cellX, double* cellY, double* step) const;
    /// The lines of the grid last built: x, y, -z, z and the value, cell by cell, columns outer.
    void WriteXYZSlice(std::string& out, double cellX, double cellY, double z) const;
    /// Every slice into one comma-separated file; false, and the old file kept, when a slice cannot be
    /// built or the file cannot be written. The current slice is kept.
    bool ExportSlices(const std::string& fileName);
    /// Every slice into one HDF volume, the deepest first; as many as stay below 2^31 bytes (with a
    /// warning when some are left out). False, and no file left, when a slice or a call fails.
    bool ExportSlicesToHDF(const std::string& fileName);
    /// The unit of the exported positions.
    Enum<UNIT_TYPE> ExportUnit() const;

private:
    void TakeSettings() { settings_ = *live_; }
    bool BuildCells();
    void ApplyColourMap();
    bool ApplyProcessParameters();
    void AllocateBuffers();
    bool ProcessSlice();
    bool InterpolateLineFading(int type, int& steps);
    bool InterpolateBetweenLines(int type, int& steps);
    SCellGrid& GridOf(int type) { return type == 2 ? xGrid_ : yGrid_; }
    /// The cells of a grid between two positions across (both rows included) and two along.
    struct SRegion {
        int along0, along1, across0, across1;
    };
    SRegion SliceRegion(double across1, double across2, double along1, double along2, int type) const;
    /// The traces of a line between two positions along.
    std::vector<int16_t> LineSegment(const SSliceLine& line, double from, double to) const;
    void FillLinear(const std::vector<int16_t>& a, const std::vector<int16_t>& b, SCellGrid& grid, int type,
                    const SRegion& region) const;

    ISliceLineSource* lines_;
    const SDRNSettings* live_;
    SDRNSettings settings_{};
    std::string colourFolder_;
    Trevan::CColourMap colourMap_;
    Trevan::MapMessage mapMessage_;
    std::string requestedMap_;
    bool mapTried_ = false;
    int appliedSensitivity_ = -1;
    int appliedContrast_ = -1;
    int currentSlice_ = 0;
    double xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0, res_ = 0, limit_ = 0;
    int nx_ = 0, ny_ = 0, border_ = 1;
    SCellGrid xGrid_, yGrid_, combined_;
};

}  // namespace Orlo::Kordel
