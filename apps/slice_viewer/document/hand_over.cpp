#include "apps/slice_viewer/document/hand_over.h"

#include <sys/resource.h>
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

#include "apps/viewer_common/paint/orlo_bitmap.h"
#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/group_commit.h"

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

/// Whether `name` is one the hand-over writes: "slice_pcd.jpg" or "slice_" and a slice number and ".jpg",
/// in any case (Windows made them too).
bool IsSliceImageName(const std::string& name) {
    constexpr std::string_view kPrefix = "slice_", kSuffix = ".jpg";
    if (name.size() <= kPrefix.size() + kSuffix.size() ||
        !EqualsIgnoringAsciiCase(name.substr(0, kPrefix.size()), kPrefix) ||
        !EqualsIgnoringAsciiCase(name.substr(name.size() - kSuffix.size()), kSuffix))
        return false;
    const std::string middle = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    return EqualsIgnoringAsciiCase(middle, "pcd") ||
           (middle.size() <= 9 &&
            std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

/// The images an earlier close left, by the names the hand-over gives them; false when one of those names
/// is not a plain file (a link, a folder): the folder is then not the hand-over's alone.
bool ListOldImages(const fs::path& folder, std::vector<fs::path>& images) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsSliceImageName(it->path().filename().string())) continue;
        if (it->symlink_status(ec).type() != fs::file_type::regular) return false;
        images.push_back(it->path());
    }
    return !ec;
}

/// Every file of the group stays open until the group goes in: a grid of many slices may need more
/// descriptors than the soft limit a desktop session starts programs with.
void AllowOpenFiles(std::size_t files) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
    const rlim_t wanted = rlim_t(files) + 256;
    if (limit.rlim_cur >= wanted) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

bool IsRealFolder(const fs::path& folder) {
    std::error_code ec;
    return fs::symlink_status(folder, ec).type() == fs::file_type::directory;
}

}  // namespace

fs::path HandOverFolder(const fs::path& gridFile) {
    const fs::path folder = gridFile.parent_path() / "temp";
    // A folder the project manager or Windows made as "Temp" is the same folder.
    return FindExistingPath(folder).value_or(folder);
}

void SettleSliceHandOverFolder(const fs::path& gridFile) {
    const fs::path folder = HandOverFolder(gridFile);
    if (!IsRealFolder(folder)) return;
    FinishInterruptedSavesIn(folder, [](const std::string& name) {
        return IsSliceImageName(name) || EqualsIgnoringAsciiCase(name, kBoundsName);
    });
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
    // Only a real folder beside the grid: a link there would send the files wherever it leads.
    if (!IsRealFolder(folder)) return 0;
    const fs::path bounds = FindExistingPath(folder / kBoundsName).value_or(folder / kBoundsName);
    // What a close that was killed left is finished or rolled back first, so that the old hand-over the
    // new one replaces is a whole one.
    SettleSliceHandOverFolder(gridFile);
    const fs::file_type boundsType = fs::symlink_status(bounds, ec).type();
    std::vector<fs::path> oldImages;
    if ((boundsType != fs::file_type::not_found && boundsType != fs::file_type::regular) ||
        !ListOldImages(folder, oldImages))
        return 0;

    // The new hand-over goes in as one group with the removal of the old images it does not replace: a
    // kill at any moment leaves the folder wholly as the last close left it or wholly as this one does,
    // never a "bounds.txt" counting images that are not there.
    if (slices) AllowOpenFiles(std::size_t(std::max(slices->count, 0)) + oldImages.size() + 2);
    // The written files outlive the group that puts them in place.
    std::vector<std::unique_ptr<CAtomicFile>> files;
    CFileGroupCommit group;
    std::vector<fs::path> written;
    const auto add = [&](const fs::path& target, std::string_view bytes) {
        auto file = std::make_unique<CAtomicFile>(target);
        if (bytes.empty() || !file->Open() || !file->Write(bytes.data(), bytes.size())) return false;
        group.Add(*file);
        files.push_back(std::move(file));
        written.push_back(target);
        return true;
    };
    int images = 0;
    if (slices) {
        // A bounds file that cannot be written leaves none: the old one would describe other images.
        add(bounds, SliceBoundsText(slices->bounds, slices->count, slices->thickness));

        // Drawing stays on this thread: the drawing reads the grid's lines and may have to tell the
        // user something. Only the encoding of a drawn image runs beside the next drawings, in one of a
        // few slots taken in turn, so that memory stays bounded and the files are written in slice
        // order.
        const int most = std::max(1, tbb::this_task_arena::max_concurrency());
        const auto ring = std::make_unique<SEncodingSlot[]>(std::size_t(most));
        const auto save = [&](SEncodingSlot& slot) {
            if (!slot.busy) return;
            slot.encoding.wait();
            slot.busy = false;
            if (add(slot.file, std::string_view(slot.bytes.constData(), std::size_t(slot.bytes.size()))))
                ++images;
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
    }
    // Without slices (no grid was loaded) the old images go, and the bounds that describe them.
    const auto replaced = [&](const fs::path& old) {
        return std::find(written.begin(), written.end(), old) != written.end();
    };
    if (boundsType == fs::file_type::regular && !replaced(bounds)) group.AddRemove(bounds);
    for (const fs::path& old : oldImages)
        if (!replaced(old)) group.AddRemove(old);
    return group.Commit() ? images : 0;
}

}  // namespace Orlo::Kordel
