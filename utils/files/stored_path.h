#pragma once
// Paths as stored in files and databases. Stored text keeps the form it was written in, backslashes
// included, so projects move between this suite and Windows-made ones; readers accept `\` and `/` alike.
// These are the only functions that take stored paths apart: convert to a native path for the file system
// and back, or work on the stored text itself while keeping its separator.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orlo {

/// True for the two separators of stored paths, `\` and `/`.
constexpr bool IsStoredSeparator(char c) {
    return c == '\\' || c == '/';
}

/// A stored path as a native one: both separators become `/`. A drive prefix ("C:") stays a plain name.
std::filesystem::path StoredToNative(std::string_view stored);

/// A native path as stored text, with `separator` between the parts (the Windows form by default).
std::string NativeToStored(const std::filesystem::path& native, char separator = '\\');

/// The separator a stored path uses (its first one), or `fallback` when it has none.
char StoredSeparator(std::string_view stored, char fallback = '\\');

/// True when the stored path is absolute on either system: it starts with a separator or a drive ("C:").
bool IsStoredPathAbsolute(std::string_view stored);

/// The non-empty parts between separators, in order.
std::vector<std::string> StoredPathParts(std::string_view stored);

/// The last part: the text after the last separator (all of it when there is none).
std::string StoredFileName(std::string_view stored);

/// The text before the last separator (without it); empty when there is none.
std::string StoredParent(std::string_view stored);

/// The extension of the last part with its dot (".hd"), or empty; a leading dot alone is no extension.
std::string StoredExtension(std::string_view stored);

/// The stored path with the extension of its last part replaced by `extension` (with or without its dot;
/// empty removes it).
std::string StoredReplaceExtension(std::string_view stored, std::string_view extension);

/// `name` appended to `base` with the separator `base` already uses (`\` when it has none).
std::string StoredJoin(std::string_view base, std::string_view name);

/// True for a stored name that can only lead below the folder it is joined to: not empty, not absolute on
/// either system, no ".." part, and at least one part other than ".".
bool IsStoredNameContained(std::string_view stored);

/// True when `path` lies strictly below `base`, both with links resolved as far as they exist, so a link
/// below `base` that points out of it counts as outside. `base` itself is not inside.
bool IsInsideFolder(const std::filesystem::path& base, const std::filesystem::path& path);

/// The one join for paths built from stored or typed names (collections, lines, attachments, report
/// files): `stored` below `base` as a native path, or nothing when the name is not contained (see
/// `IsStoredNameContained`) or the result, links resolved, does not lie strictly below `base`. Deleting,
/// moving or writing through the result therefore never reaches outside `base`, nor `base` itself.
std::optional<std::filesystem::path> CheckedJoin(const std::filesystem::path& base, std::string_view stored);

/// A folder whose links are resolved once, for many joins below it: `Join` means what `CheckedJoin` on
/// the folder means, but looks only at the joined parts (one status each) unless one of them is a link.
/// A folder replaced by a link after the resolution is not noticed: keep it only for one task.
class ResolvedFolder {
public:
    explicit ResolvedFolder(std::filesystem::path base);
    /// The current folder, which the system names with its links resolved already; nothing when it has
    /// no name (removed).
    static std::optional<ResolvedFolder> Current();
    const std::filesystem::path& Path() const { return base_; }
    /// `CheckedJoin(Path(), stored)`.
    std::optional<std::filesystem::path> Join(std::string_view stored) const;
    /// The folder `Join(stored)` gives, resolved as a folder of its own would be; nothing where it refuses.
    std::optional<ResolvedFolder> Below(std::string_view stored) const;
    /// `IsInsideFolder(Path(), path)`.
    bool Holds(const std::filesystem::path& path) const;

private:
    ResolvedFolder() = default;
    /// True when resolving `base_ / relative` gives the resolved folder with the parts of `relative`.
    bool PlainBelow(const std::filesystem::path& relative) const;

    std::filesystem::path base_;
    std::filesystem::path resolved_;
    bool exact_ = false;  // false when the folder could be resolved only lexically
};

}  // namespace Orlo
