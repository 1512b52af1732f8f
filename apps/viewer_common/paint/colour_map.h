#pragma once
// The viewers' colour map: a ".cmp" file expanded into a table of colours, and the mapping of 16-bit
// sample values onto it with two percentages, sensitivity (the band around zero drawn in the centre colour
// narrows as it grows) and contrast (the ramps steepen as it grows), over a bipolar or a unipolar range.
// Colours are red + green x 256 + blue x 65536.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "utils/gpr/clvr_data.h"

class QPaintDevice;

namespace Orlo {
class ORLOCBitmap;
}

namespace Trevan {

/// A rectangle given as its left, top, width and height.
struct SImageRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// Shows the text of a failed load to the user; the caller chooses the box.
using MapMessage = std::function<void(const std::string& text)>;

class CColourMap {
public:
    /// Entries the table gets from a file of fewer colour lines.
    static constexpr int kDefaultEntries = 64;

    CColourMap() = default;

    /// Loads the file at `path` into a table of at least `entries` (0: 64) entries: the file's colours
    /// spread evenly, the entries between them blended. 0, or -201 (cannot open, or no regular file),
    /// -202 (read error), -203 (no colour line), -204 (more colours than a map may hold, see
    /// `Orlo::kMaxColourLines`), -9999 (no memory). A failure appends its text to `errorText` when given,
    /// shows it through `message` when given, and empties the name.
    int LoadColourMap(const std::string& path, int entries = 0, std::string* errorText = nullptr,
                      const MapMessage& message = {});
    /// Loads the map `name` of `folder` for a view whose settings name it: `name` counts only as a bare
    /// file name ending in ".cmp" that the folder holds, found without regard to case, so a name from a
    /// settings file never reads outside the folder. When the folder holds no such file, `fallback`
    /// (found the same way) is loaded, else the first ".cmp" file of the folder by name; the name then
    /// gives the file actually read. A file of a single colour has no ramp to draw and fails with -203,
    /// like a file without colours, keeping the table it had. -201 when the folder cannot be listed or
    /// holds no map.
    int LoadColourMapFrom(const std::string& folder, const std::string& name, const std::string& fallback,
                          int entries = 0, std::string* errorText = nullptr, const MapMessage& message = {});
    void Flush();

    /// The data range mapped onto the table, and the percentages; each recomputes the mapping.
    void SetDataValueRange(int minimum, int maximum);
    /// Each given value becomes the new percentage (or is added to it when `relative`), clamped to
    /// 0..100, and the stored value is written back.
    void AdjustPercentages(int* sensitivity, int* contrast, bool relative);
    void AdjustPercentages(int sensitivity, int contrast, bool relative) {
        AdjustPercentages(&sensitivity, &contrast, relative);
    }

    /// The file last loaded; empty after a failure.
    const std::string& GetMapName() const { return path_; }
    const std::string& Description() const { return description_; }
    int LastIndex() const { return static_cast<int>(table_.size()) - 1; }
    const std::vector<uint32_t>& Table() const { return table_; }
    /// The entry of data value 0, -1 when no mapping is computed (no table, or a single entry).
    int ZeroIndex() const { return zeroIndex_; }
    int Sensitivity() const { return sensitivity_; }
    int Contrast() const { return contrast_; }

    /// The table entry of a value; -1 without a table. A one-entry table maps everything to it.
    int MapIndex(int value) const;
    /// The colour of a value; black without a table.
    uint32_t MapColour(int value) const;
    /// Draws 16-bit data (traces on axis 0, samples on axis 1) into the bitmap, one pixel per sample and
    /// the first sample in row 0: the `columns->width + 1` traces from `columns->x` on (counted from the
    /// first trace of `axes`), or every trace of `axes` without `columns`. `axes` (null: the data's own)
    /// choose the traces and samples; what lies outside the data is left alone. A bitmap without a
    /// picture gets one of a column per trace and a row per sample.
    void DrawData(const SImageRect* columns, const Clvr3DDataAxis* axes, Orlo::ORLOCBitmap* bitmap,
                  const ClvrDataPtr& data, const QPaintDevice* device) const;
    /// Fills the bitmap with the colours of the range, minimum at the left (or, `vertical`, in the top row,
    /// every column alike); a bitmap shorter than two pixels along the scale, or none, is left alone.
    void DrawColourBar(Orlo::ORLOCBitmap* bitmap, bool vertical = false) const;

    /// One channel of a colour line's value: floor(v x 255 + 0.5) on 0..255.
    static uint32_t Channel(double value);

private:
    int Load(const std::string& path, int entries, std::string* errorText, const MapMessage& message,
             int leastColours);
    int AllocateColourMap(int count);
    void InterpolateCol(int from, int to);
    void CalcParam();

    int maximum_ = 2147483647;
    int minimum_ = -2147483647;
    int sensitivity_ = 100;
    int contrast_ = 0;
    std::vector<uint32_t> table_;
    int zeroIndex_ = -1;
    int lowStart_ = 0;
    int lowEnd_ = 0;
    int highStart_ = 0;
    int highEnd_ = 0;
    double lowSlope_ = 0;
    double highSlope_ = 0;
    std::string path_;
    std::string description_;
};

}  // namespace Trevan
