#include "utils/files/path_lookup.h"

#include <dirent.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "utils/core/chelper.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

// One lstat: a link counts as existing whether or not its target does.
bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The entry of `folder` whose name equals `name` ignoring case; the first in byte order when several do.
// A grid or lineset keeps thousands of files in one folder and a lookup that misses reads all of them, so
// the entries are compared as the system lists them, with no path made for any but the match.
std::optional<fs::path> MatchInFolder(const fs::path& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        if (candidate == "." || candidate == "..") continue;
        if (EqualsIgnoringAsciiCase(candidate, name) && (!best || candidate < *best)) best.emplace(candidate);
    }
    ::closedir(dir);
    if (!best) return std::nullopt;
    return folder / *best;
}

}  // namespace

std::optional<fs::path> FindExistingPath(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    if (Exists(path)) return path;

    // Each name is looked up once: the exact spelling of the whole path was just refused, and an entry
    // found in its folder's listing exists, so neither is asked about again.
    fs::path found = path.root_path();
    bool asGiven = true;  // `found` is still the path's own prefix, spelled as given
    bool listed = false;  // the last name came from its folder's listing
    const fs::path relative = path.relative_path();
    for (auto it = relative.begin(); it != relative.end(); ++it) {
        const fs::path& part = *it;
        const std::string name = part.string();
        listed = false;
        if (name.empty() || name == "." || name == "..") {  // a trailing separator, or a dot folder
            found /= part;
            continue;
        }
        fs::path exact = found / part;
        const bool wholePath = asGiven && std::next(it) == relative.end();
        if (!wholePath && Exists(exact)) {
            found = std::move(exact);
            continue;
        }
        std::optional<fs::path> match = MatchInFolder(found, name);
        if (!match) return std::nullopt;
        found = std::move(*match);
        asGiven = false;
        listed = true;
    }
    if (!listed && !Exists(found)) return std::nullopt;
    return found;
}

fs::path ResolveExistingPath(const fs::path& path) {
    std::optional<fs::path> found = FindExistingPath(path);
    return found ? *found : path;
}

bool ExistsIgnoringCase(const fs::path& path) {
    return FindExistingPath(path).has_value();
}

}  // namespace Orlo
