#pragma once
// What the slice viewer leaves for the project manager when a grid closes: the "temp" folder beside the
// grid file with one image per slice ("slice_<n>.jpg"), the image of the lines' average traces
// ("slice_pcd.jpg") and "bounds.txt". The project library reads the images by these names and sniffs
// their content, which is PNG: lossless, and what the slice images have always held.

#include <filesystem>
#include <functional>
#include <string>

#include "apps/slice_viewer/slices/settings_records.h"
#include "utils/core/units/measure.h"

namespace Orlo {
class ORLOCBitmap;
}

namespace Orlo::Kordel {

/// The hand-over folder of a grid file: "temp" beside it.
std::filesystem::path HandOverFolder(const std::filesystem::path& gridFile);

/// Finishes or rolls back a close of the grid whose hand-over was killed on the way, and removes what it
/// left (temporaries, old files kept aside, commit records) under the hand-over's own names, so that the
/// folder is wholly the last close's or the one before. Called before anything of the folder is shown or
/// rewritten; only a real folder is looked at.
void SettleSliceHandOverFolder(const std::filesystem::path& gridFile);

/// The thickness one slice stands for, in metres: a time thickness turned into depth with the velocity
/// (two-way), less the overlap when there is one.
double EffectiveSliceThickness(const SProcessParams& params);

/// "bounds.txt": left, top, right and bottom in metres, the slice count and the thickness, one value a
/// line, CR LF between them and none after the last.
std::string SliceBoundsText(const SRectMeasure& metres, int count, double thickness);

/// The slices of a closing grid. `draw` draws slice n (-1 the average traces) into the bitmap, the
/// smallest y in the top row; false when it cannot.
struct SHandOverSlices {
    SRectMeasure bounds;  ///< in metres
    int count = 0;
    double thickness = 0.0;
    bool pcd = false;  ///< the average-trace image is written too
    std::function<bool(int slice, ORLOCBitmap& bitmap)> draw;
};

/// Writes the hand-over folder of `gridFile`: makes the folder (only a real one: a link there writes
/// nothing), then puts "bounds.txt" and the images of `slices` in place as one group with the removal of
/// the images of an earlier close that they do not replace, so that a kill leaves the folder wholly old
/// or wholly new. Only the hand-over's own names are touched ("bounds.txt", "slice_<n>.jpg",
/// "slice_pcd.jpg"); one of them that is not a plain file writes nothing. Without slices (no grid was
/// loaded) the old images and their "bounds.txt" go. Failures are silent: a bounds file that cannot be
/// written leaves none, a slice that cannot be drawn or saved has no image, and a failed commit leaves the
/// old folder. The number of images written.
int WriteSliceHandOverFolder(const std::filesystem::path& gridFile, const SHandOverSlices* slices);

}  // namespace Orlo::Kordel
