/*
 * Counts processes by walking the numbered folders of /proc and comparing the first line of each
 * one's "comm" file with the wanted name.
 */
#include "apps/line_viewer/core/process_count.h"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace Trevan {

namespace {

constexpr std::size_t kCommandNameLength = 15;

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

int CountProcessesNamed(const std::string& name) {
    // "line_viewer_helper" is compared as "line_viewer_hel".
    const std::string wanted = name.substr(0, kCommandNameLength);
    int count = 0;
    std::error_code ec;
    // An error ends the walk and the count so far is returned, which is 0 when /proc cannot be
    // opened.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (!AllDigits(pid)) continue;
        // A process that ended since the listing has no file any more: it no longer counts.
        std::ifstream comm(it->path() / "comm");
        std::string command;
        if (comm && std::getline(comm, command) && command == wanted) ++count;
    }
    return count;
}

}  // namespace Trevan
