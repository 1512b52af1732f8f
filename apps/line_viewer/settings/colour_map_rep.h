#pragma once
// The colour image of a line view: the processed samples drawn through the colour map the line's
// settings name, one pixel per trace and sample. A range of more than 12,000 traces is first averaged
// down to between one and two times the display width, so the picture stays small.

#include <filesystem>
#include <memory>
#include <string>

#include "apps/line_viewer/core/box_request.h"
#include "apps/viewer_common/paint/colour_map.h"
#include "utils/gpr/clvr_data.h"

class QPaintDevice;

namespace Orlo {
class ORLOCBitmap;
}

namespace Trevan {

class CViewParam;
class SDisplayProcessing;

class CColourMapRep {
public:
    /// Traces drawn one for one; a wider range is reduced.
    static constexpr int kMaxDirectTraces = 12000;

    /// The processing is borrowed; colour maps are read from `dataFolder` / "COLMAP".
    CColourMapRep(SDisplayProcessing& processing, std::filesystem::path dataFolder, BoxShower boxes = {},
                  const QPaintDevice* device = nullptr);

    /// Prepares the map the settings name with their range, sensitivity and contrast; the file is read
    /// again only when the name or the file changed. True when there is no map to draw with (the name is
    /// not a bare ".cmp" name or its file is missing: said once per name).
    bool LoadColourSettings(const CViewParam& settings);
    /// Draws the traces rect.x .. rect.x + rect.width with all their samples into the bitmap (made with a
    /// column per drawn trace when it has no picture); rect.y is the width in pixels the image is shown
    /// in, which sets the reduction, and rect.x and rect.width become the reduced range. False when
    /// nothing could be drawn.
    bool GetImage(Orlo::ORLOCBitmap* bitmap, CViewParam* settings, SImageRect* rect);

    /// Traces a range of `traces` is reduced to for a display `pixels` wide: a quarter of them, kept
    /// between one and two times the width.
    static int ReducedWidth(int traces, int pixels);

    /// Averages the traces (axis 0) of `in` into those of `out`, group for group as the legacy chain's
    /// average reduction does, but reading each trace's samples side by side (samples on axis 1): a long
    /// line is read at memory speed. Its codes: 0, -1 a larger output than input, -2 no data or samples
    /// that differ, -3 not 16-bit samples, -6 sums that could overflow.
    static int AverageTraces(ClvrDataPtr& out, const ClvrDataPtr& in);

    const CColourMap* ColourMap() const { return map_.get(); }
    /// How often a colour-map file was read.
    int MapReads() const { return reads_; }

private:
    SDisplayProcessing& processing_;
    std::filesystem::path dataFolder_;
    BoxShower boxes_;
    const QPaintDevice* device_;
    std::unique_ptr<CColourMap> map_;
    std::filesystem::path loadedPath_;
    std::filesystem::file_time_type loadedTime_{};
    std::uintmax_t loadedSize_ = 0;
    std::string missing_;
    int reads_ = 0;
};

}  // namespace Trevan
