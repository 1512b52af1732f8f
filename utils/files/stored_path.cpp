#include "utils/files/stored_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace Orlo {
namespace {

// Index just after the last separator (0 when there is none).
size_t FileNameStart(std::string_view stored) {
    const auto it = std::find_if(stored.rbegin(), stored.rend(), IsStoredSeparator);
    return static_cast<size_t>(stored.rend() - it);
}

// Index of the extension's dot inside the last part, or npos.
size_t ExtensionStart(std::string_view stored) {
    const size_t nameStart = FileNameStart(stored);
    const std::string_view name = stored.substr(nameStart);
    if (name == "." || name == "..") return std::string_view::npos;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string_view::npos;
    return nameStart + dot;
}

}  // namespace

std::filesystem::path StoredToNative(std::string_view stored) {
    std::string text(stored);
    std::replace(text.begin(), text.end(), '\\', '/');
    return std::filesystem::path(text);
}

std::string NativeToStored(const std::filesystem::path& native, char separator) {
    std::string text = native.generic_string();
    if (separator != '/') std::replace(text.begin(), text.end(), '/', separator);
    return text;
}

char StoredSeparator(std::string_view stored, char fallback) {
    const auto it = std::find_if(stored.begin(), stored.end(), IsStoredSeparator);
    return it == stored.end() ? fallback : *it;
}

bool IsStoredPathAbsolute(std::string_view stored) {
    if (stored.empty()) return false;
    if (IsStoredSeparator(stored[0])) return true;
    const char c = stored[0];
    return stored.size() >= 2 && stored[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

std::vector<std::string> StoredPathParts(std::string_view stored) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= stored.size()) {
        const auto it = std::find_if(stored.begin() + static_cast<std::ptrdiff_t>(start), stored.end(),
                                     IsStoredSeparator);
        const auto end = static_cast<size_t>(it - stored.begin());
        if (end > start) parts.emplace_back(stored.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string StoredFileName(std::string_view stored) {
    return std::string(stored.substr(FileNameStart(stored)));
}

std::string StoredParent(std::string_view stored) {
    const size_t start = FileNameStart(stored);
    return start == 0 ? std::string() : std::string(stored.substr(0, start - 1));
}

std::string StoredExtension(std::string_view stored) {
    const size_t dot = ExtensionStart(stored);
    return dot == std::string_view::npos ? std::string() : std::string(stored.substr(dot));
}

std::string StoredReplaceExtension(std::string_view stored, std::string_view extension) {
    std::string out(stored.substr(0, std::min(ExtensionStart(stored), stored.size())));
    if (!extension.empty() && extension[0] != '.') out += '.';
    out += extension;
    return out;
}

std::string StoredJoin(std::string_view base, std::string_view name) {
    std::string out(base);
    if (!out.empty() && !IsStoredSeparator(out.back())) out += StoredSeparator(base);
    out += name;
    return out;
}

bool IsStoredNameContained(std::string_view stored) {
    if (IsStoredPathAbsolute(stored)) return false;
    const auto parts = StoredPathParts(stored);
    if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".."; })) return false;
    return std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p != "."; });
}

namespace {

// The path with links resolved as far as it exists; the rest is only made lexically normal. `exact` tells
// whether the links could be resolved.
std::filesystem::path Resolved(const std::filesystem::path& path, bool* exact = nullptr) {
    std::error_code ec;
    std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (exact) *exact = !ec;
    return ec ? std::filesystem::absolute(path).lexically_normal() : resolved;
}

}  // namespace

bool IsInsideFolder(const std::filesystem::path& base, const std::filesystem::path& path) {
    const std::filesystem::path b = Resolved(base);
    const std::filesystem::path p = Resolved(path);
    auto bi = b.begin();
    auto pi = p.begin();
    for (; bi != b.end(); ++bi, ++pi) {
        if (bi->empty() && std::next(bi) == b.end()) break;  // a trailing separator
        if (pi == p.end() || *bi != *pi) return false;
    }
    // Something must follow the base, and it must not be only the empty part of a trailing separator.
    for (; pi != p.end(); ++pi)
        if (!pi->empty() && *pi != ".") return true;
    return false;
}

std::optional<std::filesystem::path> CheckedJoin(const std::filesystem::path& base, std::string_view stored) {
    return ResolvedFolder(base).Join(stored);
}

ResolvedFolder::ResolvedFolder(std::filesystem::path base) : base_(std::move(base)) {
    resolved_ = Resolved(base_, &exact_);
    // A ".." after a link climbs from the link's target, which the lexical join does not follow.
    for (const std::filesystem::path& part : base_)
        if (part == "..") exact_ = false;
}

std::optional<ResolvedFolder> ResolvedFolder::Current() {
    std::error_code ec;
    ResolvedFolder current;
    current.base_ = std::filesystem::current_path(ec);
    if (ec) return std::nullopt;
    current.resolved_ = current.base_;
    current.exact_ = true;
    return current;
}

bool ResolvedFolder::PlainBelow(const std::filesystem::path& relative) const {
    // A contained name adds plain parts to the folder. While none of them is a link, resolving the join
    // gives the resolved folder with those parts. The first part that does not exist ends the walk (the
    // rest cannot exist either); a link or any other answer needs the full resolution.
    if (!exact_) return false;
    std::filesystem::path walked = resolved_;
    for (const std::filesystem::path& part : relative) {
        if (part.empty() || part == ".") continue;
        walked /= part;
        struct stat info {};
        if (::lstat(walked.c_str(), &info) != 0) return errno == ENOENT;
        if (S_ISLNK(info.st_mode)) return false;
    }
    return true;
}

namespace {

// The path with a trailing separator dropped.
std::filesystem::path WithoutTrailingSeparator(std::filesystem::path path) {
    if (!path.has_filename()) path = path.parent_path();
    return path;
}

}  // namespace

std::optional<std::filesystem::path> ResolvedFolder::Join(std::string_view stored) const {
    std::optional<ResolvedFolder> below = Below(stored);
    if (!below) return std::nullopt;
    return std::move(below->base_);
}

bool ResolvedFolder::Holds(const std::filesystem::path& path) const {
    // A path named below the folder needs only its own parts looked at; any other form is resolved whole.
    const std::filesystem::path relative = path.lexically_relative(base_);
    if (!relative.empty() && IsStoredNameContained(relative.generic_string()) && PlainBelow(relative))
        return true;
    return IsInsideFolder(base_, path);
}

std::optional<ResolvedFolder> ResolvedFolder::Below(std::string_view stored) const {
    if (!IsStoredNameContained(stored)) return std::nullopt;
    const std::filesystem::path relative = StoredToNative(stored).lexically_normal();
    const std::filesystem::path joined = WithoutTrailingSeparator((base_ / relative).lexically_normal());
    if (PlainBelow(relative)) {
        ResolvedFolder below;
        below.base_ = joined;
        below.resolved_ = WithoutTrailingSeparator((resolved_ / relative).lexically_normal());
        below.exact_ = true;
        return below;
    }
    if (!IsInsideFolder(base_, joined)) return std::nullopt;
    return ResolvedFolder(joined);
}

}  // namespace Orlo
