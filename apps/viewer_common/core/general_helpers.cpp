/*
 * Gathers independent helpers for paths, delimited parameter texts, number formatting, folders,
 * process counting and anchor points. The two token functions share one tokenizer and one key
 * search, so they agree on which token belongs to a key. `CountProcessesNamed` first consults a
 * per-thread pointer that `CScopedProcessCount` sets and restores, and scans "/proc" only when it
 * is null.
 */
#include "apps/viewer_common/core/general_helpers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Changes ASCII letters only, so the result does not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

/// The tokens of `list` split at any of `delimiters`, each as its start and length.
std::vector<std::pair<std::size_t, std::size_t>> Tokens(const std::string& list,
                                                        const std::string& delimiters) {
    // Runs of delimiters yield no empty tokens: "A=1;;B=2" split at "=;" gives A, 1, B and 2.
    // Positions are kept rather than copies so that `SetTokenAfter` can replace a token in place.
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    std::size_t start = list.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const std::size_t end = std::min(list.find_first_of(delimiters, start), list.size());
        tokens.emplace_back(start, end - start);
        start = list.find_first_not_of(delimiters, end);
    }
    return tokens;
}

/// The index of the token after the key (the key without its last character), nothing when absent.
std::optional<std::size_t> TokenAfter(const std::vector<std::pair<std::size_t, std::size_t>>& tokens,
                                      const std::string& list, const std::string& key) {
    // Without this test, the length minus one below would wrap around for an empty key.
    if (key.empty()) return std::nullopt;
    const std::string_view name(key.data(), key.size() - 1);
    // The first match decides. If it is the last token there is nothing after it, and the search
    // does not go on.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (std::string_view(list).substr(tokens[i].first, tokens[i].second) == name)
            return i + 1 < tokens.size() ? std::optional<std::size_t>(i + 1) : std::nullopt;
    return std::nullopt;
}

}  // namespace

void SplitPath(const std::string& path, std::string* folder, std::string* fileName) {
    const auto cut = path.find_last_of("\\/");
    if (folder) *folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    if (fileName) *fileName = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string GetTokenAfter(const std::string& list, const std::string& delimiters, const std::string& key) {
    const auto tokens = Tokens(list, delimiters);
    const auto i = TokenAfter(tokens, list, key);
    return i ? list.substr(tokens[*i].first, tokens[*i].second) : std::string();
}

void SetTokenAfter(std::string& list, const std::string& delimiters, const std::string& key,
                   const std::string& value) {
    const auto tokens = Tokens(list, delimiters);
    // The new value may differ in length, which makes the later positions in `tokens` stale; only
    // one replacement is made, so none of them is used again.
    if (const auto i = TokenAfter(tokens, list, key))
        list.replace(tokens[*i].first, tokens[*i].second, value);
}

uint32_t ParseColourTriplet(const std::string& text) {
    uint32_t parts[3] = {0, 0, 0};
    std::size_t start = 0;
    // The test on `start` ends the loop once the text is used up and keeps `substr` in range. For
    // "10,20", `start` becomes 6 after the second part, past the size of 5, so blue stays 0 and
    // the result is 0x140A.
    for (int i = 0; i < 3 && start <= text.size(); ++i) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        // Only the low byte is kept, so 256 becomes 0 and -1 becomes 255.
        parts[i] = uint32_t(NumberText::ToInt32(text.substr(start, comma - start))) & 0xFFu;
        start = comma + 1;
    }
    return parts[0] | (parts[1] << 8) | (parts[2] << 16);
}

int CountDecimals(const std::string& text) {
    const auto dot = text.find('.');
    return dot == std::string::npos ? 0 : int(text.size() - dot - 1);
}

std::string WrapHintText(std::string text) {
    const std::size_t length = text.size();
    for (std::size_t pos = 40; pos < length; pos += 40) {
        while (pos < length && text[pos] != ' ') ++pos;
        // The blank stays, now behind the return, and the next search begins 40 characters after
        // the inserted return rather than at a fixed multiple of 40.
        text.insert(pos, 1, '\r');
    }
    return text;
}

std::string FormatPaddedNumber(bool padRight, double value, int precision, int width) {
    // Padding happens in two stages. For 1.5 with precision 2 and width 6, "1.50" is first
    // right-aligned to 6 characters, then filled to 6 + 2 + 1 = 9 with three more blanks on the
    // side `padRight` selects.
    std::string text = NumberText::Fixed(value, std::clamp(precision, 0, 100));
    if (const std::size_t field = std::size_t(std::clamp(width, 0, 200)); text.size() < field)
        text.insert(0, field - text.size(), ' ');
    const std::size_t target = std::size_t(std::max(0, width + precision + 1));
    if (text.size() < target) {
        if (padRight)
            text.append(target - text.size(), ' ');
        else
            text.insert(0, target - text.size(), ' ');
    }
    return text;
}

bool DeleteFolderTree(const std::string& folder) {
    std::error_code error;
    // A folder that does not exist is no error for `remove_all`, so the function then returns
    // false, meaning success.
    std::filesystem::remove_all(folder, error);
    return bool(error) || std::filesystem::exists(folder, error);
}

bool CreateFolderPath(const std::string& path) {
    // Parents are made before their children: "/ab/cd/x" creates "/ab" and then "/ab/cd", but not
    // "x".
    for (std::size_t i = 3; i < path.size(); ++i) {
        if (!IsSeparator(path[i])) continue;
        const std::filesystem::path folder(path.substr(0, i));
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) continue;
        // The second look accepts a folder that something else created between the test above and
        // this call.
        if (!std::filesystem::create_directory(folder, error) &&
            !std::filesystem::is_directory(folder, error))
            return false;
    }
    return true;
}

std::string GetExistingFolder(std::string path) {
    while (!path.empty()) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) return path;
        const auto cut = path.find_last_of("\\/");
        if (cut == std::string::npos) return {};
        // Each pass drops the last separator and what follows it, so "/data/a/b" is tried next as
        // "/data/a" and then as "/data".
        path.resize(cut);
    }
    return {};
}

namespace {
// One pointer per thread, so a count set on one thread does not affect the others.
thread_local CScopedProcessCount* processCountSeam = nullptr;
}  // namespace

CScopedProcessCount::CScopedProcessCount(int count) : count_(count), outer_(processCountSeam) {
    processCountSeam = this;
}

// Puts back what the constructor found, which requires nested objects to be destroyed in reverse
// order and on the thread that made them.
CScopedProcessCount::~CScopedProcessCount() {
    processCountSeam = outer_;
}

int CountProcessesNamed(const std::string& name) {
    if (processCountSeam) return processCountSeam->count_;
    int count = 0;
    std::error_code error;
    // If "/proc" cannot be opened, the error code overload yields an empty range and the count is
    // 0.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        // Process folders have purely numeric names; other entries are passed over.
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::error_code e;
        std::string base = std::filesystem::read_symlink(entry.path() / "exe", e).filename().string();
        // The link cannot be read for kernel threads or, without the needed rights, for other
        // users' processes, so these are not counted.
        if (e) continue;
        // A program replaced while it runs is shown with " (deleted)" after its name.
        if (const auto mark = base.rfind(" (deleted)"); mark != std::string::npos) base.resize(mark);
        // The size test keeps the comparison inside `base`. Only the beginning has to match, so
        // "view" also counts "Viewer".
        if (base.size() >= name.size() && std::equal(name.begin(), name.end(), base.begin(),
                                                     [](char a, char b) { return Lower(a) == Lower(b); }))
            ++count;
    }
    return count;
}

QPoint GetAlignedPoint(unsigned flags, const QRect& rect) {
    // Computed from the width and height because `QRect::right()` and `QRect::bottom()` lie one
    // less than these edges.
    const int left = rect.x(), top = rect.y(), right = rect.x() + rect.width(),
              bottom = rect.y() + rect.height();
    int x = 0, y = 0;
    switch (flags & 6u) {
        case 0:
            x = left;
            break;
        case 2:
            x = right;
            break;
        default:
            // Halves round up: left 10 and width 5 give 13. `floor` matters for negative
            // coordinates: left -4 and width 4 give -2, where plain truncation of -1.5 would give
            // -1.
            x = int(std::floor(left + (right - left) * 0.5 + 0.5));
            break;
    }
    switch (flags & 24u) {
        case 0:
            y = top;
            break;
        case 8:
            y = bottom;
            break;
        default:
            y = int(std::floor(top + (bottom - top) * 0.5 + 0.5));
            break;
    }
    return {x, y};
}

std::string LastErrorText() {
    // Copied once, before building the text can change it. Callers need to ask right after the
    // failing call, since later library calls may overwrite `errno`.
    const int error = errno;
    return error == 0 ? std::string() : std::generic_category().message(error);
}

}  // namespace Orlo
