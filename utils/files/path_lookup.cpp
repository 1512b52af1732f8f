#include "utils/files/path_lookup.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "utils/core/chelper.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) || fs::exists(p, ec);
}

// The entry of `folder` whose name equals `name` ignoring case; the first in byte order when several do.
std::optional<fs::path> MatchInFolder(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    if (ec) return std::nullopt;
    std::optional<std::string> best;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string candidate = it->path().filename().string();
        if (EqualsIgnoringAsciiCase(candidate, name) && (!best || candidate < *best))
            best = std::move(candidate);
    }
    if (!best) return std::nullopt;
    return folder / *best;
}

}  // namespace

std::optional<fs::path> FindExistingPath(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    if (Exists(path)) return path;

    fs::path found = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == "." || name == "..") {  // a trailing separator, or a dot folder
            found /= part;
            continue;
        }
        fs::path exact = found / part;
        if (Exists(exact)) {
            found = std::move(exact);
            continue;
        }
        std::optional<fs::path> match = MatchInFolder(found, name);
        if (!match) return std::nullopt;
        found = std::move(*match);
    }
    if (!Exists(found)) return std::nullopt;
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
