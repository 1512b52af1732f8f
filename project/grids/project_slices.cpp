// The slices the slice viewer leaves in a grid's "temp" folder: the per-grid records read from
// "bounds.txt", the one depth every grid shows, the depth text, forgetting and deleting slices, placing a
// grid's slice image on the map, and the slice viewer's settings of each grid.

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "drawing/codl/codl_composite.h"
#include "drawing/gdc/gdc.h"
#include "gridfile/qrb_jql120.h"
#include "project/project.h"
#include "project/project_p.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/chelper.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/group_commit.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

/// The slice viewer writes each value on a line of its own; a longer line is not one of its values.
constexpr std::size_t kMaxBoundsLine = 127;

/// The hand-over folder of a grid ("<work>/<grid folder>/temp"), or nothing when the grid's folder is
/// not a folder below the work folder: a row naming "", ".." or an absolute path has no slices. `found`
/// tells whether the folder exists (named as on disk) or is the name it would have.
std::optional<fs::path> SliceFolder(const fs::path& work, const fs::path& stored, bool* found = nullptr) {
    const std::optional<fs::path> folder = CheckedJoin(work, stored.generic_string());
    if (!folder) return std::nullopt;
    const fs::path temp = *folder / Project::SLICE_FOLDER_NAME;
    std::optional<fs::path> existing = FindExistingPath(temp);
    if (found) *found = existing.has_value();
    return existing ? std::move(*existing) : temp;
}

/// Reads the six values of "bounds.txt". Nothing when the file ends before the sixth read or holds an
/// overlong line; a record whose count or step is not above 0 is nothing too (it could place no slice
/// and its step would divide depths).
std::optional<Project::_SLICE_INFO> ReadBounds(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    double values[6] = {};
    int reads = 0;
    std::string line;
    while (reads < 6 && in.good()) {
        // A read that reaches the end of the file still counts: the writer ends the last value without
        // a line break.
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > kMaxBoundsLine) return std::nullopt;
        values[reads++] = NumberText::ToDouble(line);
    }
    if (reads < 6) return std::nullopt;
    const double count = std::trunc(values[4]);
    const double step = values[5];
    if (!(count >= 1 && count <= INT_MAX) || !(step > 0) || !std::isfinite(step)) return std::nullopt;
    Project::_SLICE_INFO info;
    info.left = values[0];
    info.top = values[1];
    info.right = values[2];
    info.bottom = values[3];
    info.count = static_cast<int>(count);
    info.step = step;
    return info;
}

/// The slice nearest to the depth on a grid whose slices are `step` apart.
int NearestSlice(double depth, double step) {
    const double index = std::floor(depth / step + 0.5);
    if (!(index >= 0)) return 0;
    return index >= INT_MAX ? INT_MAX : static_cast<int>(index);
}

}  // namespace

Enum<UNIT_TYPE> ShownUnits(Enum<UNIT_TYPE> units) {
    // A project whose units were never set shows lengths in metres, as they are stored.
    return units.Value() == 0 ? Enum<UNIT_TYPE>(UNIT_TYPE::METER) : units;
}

std::optional<fs::path> Project::KnownSliceFolder(const DB::CDBCollection& grid) {
    const fs::path& work = WorkDir();
    fs::path stored = grid.Folder();
    const auto known = sliceFolders_.find(grid.Id());
    // One look at the folder itself (no resolving of the path) tells whether it is still there: the
    // slice viewer may have made it again under another case of its name.
    std::error_code ec;
    if (known != sliceFolders_.end() && known->second.work == work && known->second.stored == stored &&
        fs::is_directory(known->second.folder, ec))
        return known->second.folder;
    bool found = false;
    std::optional<fs::path> folder = SliceFolder(work, stored, &found);
    // A folder that is not there yet is looked for again next time: the slice viewer makes it, and the
    // name it is given decides the path.
    if (folder && found)
        sliceFolders_[grid.Id()] = {work, std::move(stored), *folder};
    else
        sliceFolders_.erase(grid.Id());
    return folder;
}

bool Project::GetSliceInfo(std::shared_ptr<DB::CDBCollection> grid, _SLICE_INFO& info, fs::path& image,
                           bool pcd) {
    if (!grid || !grid->IsGrid()) return false;
    _SLICE_INFO& record = sliceInfo_[grid->Id()];
    // Resolved once while the work folder and the grid's folder stay as they are: each step of the
    // depth slider asks again.
    const std::optional<fs::path> folder = KnownSliceFolder(*grid);
    if (!folder) return false;
    if (record.count < 1) {
        // The slice viewer puts its files in place as one group: one it was killed in the middle of is
        // finished (or rolled back) before anything of it is read.
        FinishInterruptedSavesIn(*folder, [](const std::string& name) {
            const std::string_view n(name);
            return EqualsIgnoringAsciiCase(n, "bounds.txt") ||
                   (n.size() > 10 && EqualsIgnoringAsciiCase(n.substr(0, 6), "slice_") &&
                    EqualsIgnoringAsciiCase(n.substr(n.size() - 4), ".jpg"));
        });
        const std::optional<fs::path> bounds = FindExistingPath(*folder / "bounds.txt");
        std::error_code ec;
        if (!bounds || !fs::is_regular_file(*bounds, ec)) return false;
        if (const std::optional<_SLICE_INFO> read = ReadBounds(*bounds)) {
            record = *read;
            SetSliceIdx(sliceIndex_, true);
        }
    }
    info = record;
    const std::string name = "slice_" + (pcd ? std::string("pcd") : std::to_string(info.index)) + ".jpg";
    image = FindExistingPath(*folder / name).value_or(*folder / name);
    return true;
}

bool Project::SetSliceIdx(int index, bool recompute) {
    if (sliceInfo_.empty()) return false;
    sliceIndex_ = index;
    if (collections_.empty()) FillCollectionCache();
    if (recompute) {
        sliceStep_ = 0.0;
        sliceDepthRange_ = 0.0;
        for (const auto& [id, collection] : collections_) {
            if (!collection->IsGrid()) continue;
            const _SLICE_INFO& r = sliceInfo_[id];
            if (r.count <= 0 || !(r.step > 0)) continue;
            if (sliceStep_ == 0.0 || DefinitelyLessThan(r.step, sliceStep_, 2.220446049250313e-16))
                sliceStep_ = r.step;
            sliceDepthRange_ = std::max(sliceDepthRange_, (r.count - 1) * r.step);
        }
    }
    double depth = sliceIndex_ * sliceStep_;
    // A negative index has no depth either: both start again at the top.
    if (depth > sliceDepthRange_ || depth < 0) {
        sliceIndex_ = 0;
        depth = 0.0;
    }
    for (const auto& [id, collection] : collections_) {
        if (!collection->IsGrid()) continue;
        _SLICE_INFO& r = sliceInfo_[id];
        if (r.count > 0 && r.step > 0) r.index = NearestSlice(depth, r.step);
    }
    return true;
}

int Project::GetSliceIdx(int& count) {
    if (sliceDepthRange_ != 0.0 && sliceStep_ > 0) {
        count = static_cast<int>(sliceDepthRange_ / sliceStep_ + 1);
        return sliceIndex_;
    }
    count = 0;
    return -1;
}

bool Project::SlicesByTime() const {
    bool any = false;
    for (const auto& [id, record] : sliceInfo_) {
        if (record.count < 1) continue;
        const SGridSettings* settings = GetGridSettings(id);
        if (!settings || !settings->slice_by_time) return false;
        any = true;
    }
    return any;
}

std::string Project::GetSliceDepthStr() {
    if (sliceInfo_.empty()) return {};
    if (SlicesByTime()) {
        // The hand-over gives the spacing as depth at the grid's velocity: back to two-way time.
        double velocity = 0.0;
        for (const auto& [id, record] : sliceInfo_)
            if (const SGridSettings* settings = record.count > 0 ? GetGridSettings(id) : nullptr) {
                velocity = settings->velocity_m_per_ns;
                break;
            }
        if (velocity > 0) {
            const double value = std::floor(sliceIndex_ * sliceStep_ * 2 / velocity * 100 + 0.5) / 100;
            std::ostringstream text;
            text.imbue(std::locale::classic());
            text.precision(4);
            text << value << " ns";
            return text.str();
        }
    }
    const Enum<UNIT_TYPE> units = ShownUnits(DisplayUnits());
    const double step = Convert(sliceStep_, Enum<UNIT_TYPE>(UNIT_TYPE::METER), units);
    const double value = std::floor(sliceIndex_ * step * 100 + 0.5) / 100;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(4);
    text << value << ' ' << CMeasure::UnitToString(units);
    return text.str();
}

void Project::ClearSliceInfo(int gridId) {
    if (gridId > 0) {
        sliceInfo_.erase(gridId);
        sliceFolders_.erase(gridId);
    }
    if (sliceInfo_.empty()) {
        sliceIndex_ = 0;
        sliceDepthRange_ = 0.0;
        sliceStep_ = 0.0;
    }
}

void Project::DeleteSlices(std::shared_ptr<DB::CDBCollection> grid) {
    if (!grid) return;
    const fs::path work = WorkDir();
    // Resolved afresh: what is removed is never taken from an earlier look.
    sliceFolders_.erase(grid->Id());
    const std::optional<fs::path> folder = SliceFolder(work, grid->Folder());
    // Only a folder strictly inside the work folder is removed: a row naming "" or ".." must never take
    // the work folder or anything beside it with it.
    if (!folder || !IsInsideFolder(work, *folder)) {
        LogLine("Slices of \"" + grid->Name().string() +
                "\" not deleted: its folder is not inside the project");
    } else {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(*folder, ec))) {
            fs::remove_all(*folder, ec);
            if (ec)
                throw CError(-1600,
                             "Could not delete the slices in " + folder->string() + ": " + ec.message(), 5,
                             "project");
        }
    }
    sliceInfo_[grid->Id()].count = 0;
    sliceDepthRange_ = 0.0;
}

bool Project::RenderSlice(std::shared_ptr<Gdc::IGdc> gdc, int gridId, bool pcd) {
    if (!db_ || !gdc) return false;
    auto grid = std::make_shared<DB::CDBCollection>(*db_, gridId);
    _SLICE_INFO info;
    fs::path image;
    if (!GetSliceInfo(grid, info, image, pcd)) return false;
    std::error_code ec;
    if (info.index < info.count && fs::is_regular_file(image, ec)) {
        const std::shared_ptr<DB::ICoordinateSystem> system = grid->CoordinateSystem();
        if (!system) return true;
        const DB::SCoordinateSystem stored = system->GetTransformation(Enum<UNIT_TYPE>(UNIT_TYPE::METER));
        gdc->DataToProjectRelationship(Transform::CCoordinateRelationship(stored));
        // The grid's y grows towards the top of the image, the map's downwards.
        const Position<double> c1(info.left, -info.top, 0.0, UNIT_TYPE::METER);
        const Position<double> c2(info.right, -info.bottom, 0.0, UNIT_TYPE::METER);
        CODL::CODLComposite(gdc).DrawImage(image.string().c_str(), c1, c2);
    }
    return true;
}

bool Project::LoadGridSettings(std::shared_ptr<DB::CDBCollection> grid) {
    if (!grid) return false;
    const std::optional<fs::path> file = CheckedJoin(WorkDir(), grid->Filename().generic_string());
    return file && KeepGridSettings(grid->Id(), ResolveExistingPath(*file));
}

bool Project::KeepGridSettings(int gridId, const fs::path& file) {
    QrbJql120 document;
    if (!document.LoadSettings(file)) return false;
    gridSettings_[gridId] = document.slice_settings;
    return true;
}

const Project::SGridSettings* Project::GetGridSettings(int gridId) const {
    const auto found = gridSettings_.find(gridId);
    return found == gridSettings_.end() ? nullptr : &found->second;
}

}  // namespace Orlo
