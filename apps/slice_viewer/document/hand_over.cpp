#include "apps/slice_viewer/document/hand_over.h"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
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

/// A slice image on its way to its file: the PNG data (empty when it could not be encoded) and the task
/// that encodes it, last so that it is waited for before the data it writes goes.
struct SEncodingSlot {
    fs::path file;
    QByteArray bytes;
    bool busy = false;
    tbb::task_group encoding;
};

QByteArray EncodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) bytes.clear();
    return bytes;
}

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

    // Drawing and saving stay on this thread: the drawing reads the grid's lines and may have to tell
    // the user something. Only the encoding of a drawn image runs beside the next drawings, in one of a
    // few slots taken in turn, so that memory stays bounded and the files are saved in slice order, the
    // same files as one after the other.
    const int most = std::max(1, tbb::this_task_arena::max_concurrency());
    const auto ring = std::make_unique<SEncodingSlot[]>(std::size_t(most));
    int written = 0;
    const auto save = [&written](SEncodingSlot& slot) {
        if (!slot.busy) return;
        slot.encoding.wait();
        slot.busy = false;
        const std::string_view bytes(slot.bytes.constData(), std::size_t(slot.bytes.size()));
        if (!bytes.empty() && WriteFileAtomically(slot.file, bytes)) ++written;
        slot.bytes.clear();
    };
    int next = 0;
    for (int slice = slices->pcd ? -1 : 0; slice < slices->count; ++slice) {
        ORLOCBitmap bitmap;
        if (!slices->draw || !slices->draw(slice, bitmap) || !bitmap.GetBitmap()) continue;
        // The drawing has the smallest y at the top; the image is north up, turned in its own buffer.
        const QImage image = std::move(*bitmap.GetBitmap()).mirrored(false, true);
        SEncodingSlot& slot = ring[std::size_t(next)];
        next = (next + 1) % most;
        save(slot);
        slot.file = folder / (slice < 0 ? "slice_pcd.jpg" : "slice_" + std::to_string(slice) + ".jpg");
        slot.busy = true;
        slot.encoding.run([image, &slot] { slot.bytes = EncodePng(image); });
    }
    for (int i = 0; i < most; ++i) save(ring[std::size_t((next + i) % most)]);
    return written;
}

}  // namespace Orlo::Kordel
