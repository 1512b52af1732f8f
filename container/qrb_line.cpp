/*
 * Keeps a line's files in a multimap keyed by item type and answers from it which kinds of data
 * the line has. Header values and the two end waypoints are not cached: each request loads the
 * header at the line's own location through a new reader. Deletion walks the same map, resolving
 * and checking every entry before it removes the first file. Filesystem exceptions from listing
 * and deleting are turned into the container's own error type.
 */
#include "container/qrb_line.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/wpt.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

const char* const kSource = "qrb_line";

/// The absolute, lexically normal form of a path (links are not followed).
fs::path Normal(const fs::path& p) {
    return fs::absolute(p).lexically_normal();
}

/// Whether `path` lies strictly inside `root` (both in normal form).
bool Inside(const fs::path& root, const fs::path& path) {
    // Compares whole path components, so /p2/x is not inside /p. For root /p, the path /p/a/b.HD
    // gives a/b.HD and passes, /q/x gives ../q/x and fails, and /p itself gives a single dot and
    // fails.
    const fs::path rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

/// Filesystem failures leave the line's calls as the container's error, never as the standard library's.
[[noreturn]] void Rethrow(const fs::filesystem_error& e) {
    throw CError(-1600, e.what(), 5, kSource);
}

bool StartsWithLineY(const std::string& name) {
    if (name.size() < 5) return false;
    return CStr::ToLower(name.substr(0, 5)) == "liney";
}

}  // namespace

// The order must follow the values of EPosType, because has_item uses the enum value as the index.
const char* const QRBLine::_pos_types[4] = {"GPS", "TOPO", "WPT", "XYZ"};

// A null or empty item name falls back to the file's stem. A file with an unrecognized extension
// is still kept, under "unknown", so iteration and deletion include it.
void QRBLine::AddItem(const std::string& file, const char* item_name) {
    QRBItem item = (item_name && *item_name) ? QRBItem(item_name, file) : QRBItem(file);
    items_.emplace(ItemType(file), std::move(item));
}

bool QRBLine::has_item(EPosType kind) const {
    const int index = static_cast<int>(kind);
    return index >= 0 && index < 4 && has_type(_pos_types[index]);
}

// The pointer refers into the line's own map, so it must not outlive the line or an assignment to
// it.
const QRBItem* QRBLine::first_item_of_type(const std::string& type) const {
    const auto it = items_.find(type);
    return it == items_.end() ? nullptr : &it->second;
}

std::string QRBLine::hd_path() const {
    const QRBItem* hd = first_item_of_type("HD");
    return hd ? hd->FileLocation() : std::string();
}

// Each kind has a fixed position, so a line with topography and GPS alone gives "t--g-".
std::string QRBLine::twig_str() const {
    std::string s = "-----";
    if (has_topo()) s[0] = 't';
    if (has_wpt()) s[1] = 'w';
    if (has_interps()) s[2] = 'i';
    if (has_gps()) s[3] = 'g';
    if (has_xyz()) s[4] = 'z';
    return s;
}

std::uint64_t QRBLine::GetLineFiles(const fs::path& path, std::list<fs::path>& files, const fs::path* base) {
    try {
        return cfile::GetLikeFiles(path, files, base);
    } catch (const fs::filesystem_error& e) {
        Rethrow(e);
    }
}

std::shared_ptr<SGprParam> QRBLine::AcquisitionParams(const std::string& folder) const {
    const fs::path file =
        fs::path(location_).is_absolute() ? fs::path(location_) : fs::path(folder) / location_;
    // A reader of its own per call: callers keep what they got, whatever later calls read.
    GprParam reader;
    if (reader.Load(file.string(), STORAGE_FILE) != 0) return {};
    const auto record = reader.GetGprParam();
    if (!record) return {};
    return std::make_shared<SGprParam>(*record);
}

bool QRBLine::DeduceWaypoints(std::list<Wpt>& waypoints) const {
    if (!ExistsIgnoringCase(location_)) return false;
    GprParam reader;
    reader.Load(location_, STORAGE_FILE);
    const double step = reader.StepSize(UNIT_TYPE::METER);
    const double start = reader.StartPos(UNIT_TYPE::METER);
    // The count is unsigned, so it is converted to double before 1 is subtracted; zero traces put
    // the end at the start. With start 2, step 0.5 and 11 traces the end is 2 + 0.5 x 10 = 7.
    const std::uint32_t traces = reader.GetGprParam() ? reader.GetGprParam()->NumTraces : 0;
    // Trace n lies n - 1 steps after the first one.
    const double end = start + step * (traces == 0 ? 0.0 : double(traces) - 1.0);

    Wpt first, last;
    first.Trace(1);
    last.Trace(traces);
    const bool along_y = StartsWithLineY(name_);
    // The pairs hold pointers so that the loop writes to first and last themselves, before the
    // list takes its copies.
    for (auto [w, value] : {std::pair<Wpt*, double>{&first, start}, {&last, end}}) {
        w->X(along_y ? 0.0 : value, UNIT_TYPE::METER);
        w->Y(along_y ? value : 0.0, UNIT_TYPE::METER);
    }
    waypoints.push_back(first);
    waypoints.push_back(last);
    return true;
}

int QRBLine::DeleteLineData(const char* folder) const try {
    std::vector<fs::path> files;
    const fs::path here = Normal(fs::current_path());
    const fs::path base = folder ? Normal(folder) : here;
    for (const auto& [type, item] : items_) {
        const std::string& loc = item.FileLocation();
        const fs::path file = (folder && !fs::path(loc).is_absolute())
                                  ? fs::path(std::string(folder) + "/" + loc)
                                  : fs::path(loc);
        // The path that the lookup returns, not the stored one, is what gets checked and later
        // deleted.
        const auto found = FindExistingPath(file);
        if (!found) {
            throw CError(-1600, "File \"" + file.string() + "\" does not exist in the project.", 5, kSource);
        }
        const fs::path normal = Normal(*found);
        // Both sides are normalized first, so a location that climbs out through ".." is judged by
        // where it ends up. Lying below either the given folder or the current one is enough.
        if (!Inside(base, normal) && !Inside(here, normal)) {
            throw CError(-1600, "File \"" + file.string() + "\" lies outside the project.", 5, kSource);
        }
        files.push_back(*found);
    }
    // Deletion starts once every item has passed, so a rejected file leaves the whole line on
    // disk.
    int count = 0;
    for (const auto& file : files) {
        fs::remove(file);
        ++count;
    }
    return count;
} catch (const fs::filesystem_error& e) {
    Rethrow(e);
}

}  // namespace Orlo
