#include "apps/slice_viewer/document/hand_over.h"

#include <QImage>
#include <string>
#include <system_error>
#include <vector>

#include "apps/viewer_common/orlo_bitmap.h"
#include "utils/core/chelper.h"
#include "utils/core/number_text.h"
#include "utils/files/atomic_file.h"
#include "utils/files/path_lookup.h"

namespace fs = std::filesystem;

namespace Orlo::Kordel {

namespace {

constexpr const char* kBoundsName = "bounds.txt";

const Enum<UNIT_TYPE> kMetresPerNs(int32_t(UNIT_TYPE::METER) << 16 | int32_t(UNIT_TYPE::NANOSECOND));

/// The images an earlier close left: every "*.jpg" of the folder, whatever the case of its extension.
void RemoveOldImages(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> images;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (EqualsIgnoringAsciiCase(it->path().extension().string(), ".jpg") && !it->is_directory(ec))
            images.push_back(it->path());
    for (const fs::path& image : images) fs::remove(image, ec);
}

}  // namespace

fs::path HandOverFolder(const fs::path& gridFile) {
    const fs::path folder = gridFile.parent_path() / "temp";
    // A folder the project manager or Windows made as "Temp" is the same folder.
    return FindExistingPath(folder).value_or(folder);
}

double EffectiveSliceThickness(const SProcessParams& params) {
    double thickness = params.sliceByTime
                           ? params.sliceThickness.value * params.gprVelocity(kMetresPerNs) / 2.0
                           : params.sliceThickness.Meters();
    if (params.sliceOverlap > 0) thickness *= 1.0 - params.sliceOverlap / 100.0;
    return thickness;
}

std::string SliceBoundsText(const SRectMeasure& metres, int count, double thickness) {
    std::string text;
    for (const double edge : {metres.left, metres.top, metres.right, metres.bottom})
        text += NumberText::Fixed(edge, 3) + "\r\n";
    text += std::to_string(count) + "\r\n";
    text += NumberText::Fixed(thickness, 3);
    return text;
}

int WriteSliceHandOverFolder(const fs::path& gridFile, const SHandOverSlices* slices) {
    const fs::path folder = HandOverFolder(gridFile);
    std::error_code ec;
    fs::create_directory(folder, ec);
    if (ec || !fs::is_directory(folder, ec)) return 0;
    RemoveOldImages(folder);
    const fs::path bounds = FindExistingPath(folder / kBoundsName).value_or(folder / kBoundsName);
    if (!slices) {
        fs::remove(bounds, ec);
        return 0;
    }
    if (!WriteFileAtomically(bounds, SliceBoundsText(slices->bounds, slices->count, slices->thickness)))
        fs::remove(bounds, ec);

    int written = 0;
    // One bitmap for every image, as the drawing reuses its buffer.
    ORLOCBitmap bitmap;
    for (int slice = slices->pcd ? -1 : 0; slice < slices->count; ++slice) {
        if (!slices->draw || !slices->draw(slice, bitmap) || !bitmap.GetBitmap()) continue;
        QImage& image = *bitmap.GetBitmap();
        // The drawing has the smallest y at the top; the image is north up.
        image = image.mirrored(false, true);
        const std::string name = slice < 0 ? "slice_pcd.jpg" : "slice_" + std::to_string(slice) + ".jpg";
        if (bitmap.SaveToFile((folder / name).string(), "image/png") >= 0) ++written;
    }
    return written;
}

}  // namespace Orlo::Kordel
