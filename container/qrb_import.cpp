// Moving lines and files between the outside world and the work folder: the line copy that everything
// else builds on, folder and file imports, line and collection exports, collection objects for folders of
// the work folder, and the conversion of version 1 containers.

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "container/qrb.h"
#include "container/qrb_collection.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/stored_path.h"
#include "utils/gps/wpt.h"

namespace Orlo {

namespace fs = std::filesystem;

namespace {

const char* const kSource = "qrb";

[[noreturn]] void Fail(const std::string& message, int level = 3, int code = -1600) {
    throw CError(code, message, level, kSource);
}

/// Filesystem and other foreign failures leave as the container's own error.
template <typename Body>
decltype(auto) Guarded(Body&& body) {
    return AsCErrorWithErrno(-1600, 6, kSource, std::forward<Body>(body));
}

bool PathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

/// The stem of a file name with surrounding white space removed: how line files are told apart.
std::string TrimmedStem(const fs::path& path) {
    fs::path stem = path.stem();
    cfile::RemoveWhitespacesFromFileName(stem, true, true);
    return stem.string();
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return CStr::ToLower(a) == CStr::ToLower(b);
}

/// The entries of a folder, one level, in name order, that `keep` accepts. Taken before anything is
/// copied or moved, since copies may land in the folder being listed.
template <typename Keep>
std::vector<fs::path> EntriesWhere(const fs::path& folder, Keep&& keep) {
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(folder))
        if (keep(e.path())) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

/// Every entry of a folder, one level, in name order.
std::vector<fs::path> Entries(const fs::path& folder) {
    return EntriesWhere(folder, [](const fs::path&) { return true; });
}

/// True when `text` holds `part` somewhere, letters compared without case.
bool ContainsNoCase(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
        if (EqualsIgnoringAsciiCase(text.substr(at, part.size()), part)) return true;
    return false;
}

/// Adds folder / name to `entries` when the name's stem without surrounding blanks is `match` in any letter
/// case. Names are sifted as they come: only a name that holds `match` at all becomes a path.
void KeepOwn(const fs::path& folder, std::string_view name, const std::string& match,
             std::vector<fs::path>& entries) {
    if (name == "." || name == ".." || !ContainsNoCase(name, match)) return;
    fs::path path = folder / name;
    if (EqualNoCase(TrimmedStem(path), match)) entries.push_back(std::move(path));
}

/// The entries of a folder, one level, in name order, whose stem without surrounding blanks is `match`
/// in any letter case, from the folder's listing.
std::vector<fs::path> OwnEntries(const fs::path& folder, const std::string& match) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        throw fs::filesystem_error("cannot list the folder", folder,
                                   std::error_code(errno, std::system_category()));
    std::vector<fs::path> entries;
    for (errno = 0; const dirent* entry = ::readdir(dir.get()); errno = 0)
        KeepOwn(folder, entry->d_name, match, entries);
    if (errno != 0)
        throw fs::filesystem_error("cannot list the folder", folder,
                                   std::error_code(errno, std::system_category()));
    std::sort(entries.begin(), entries.end());
    return entries;
}

/// The same from names a caller listed before: a folder of many lines is then listed once, not per line.
std::vector<fs::path> OwnEntries(const fs::path& folder, const std::vector<std::string>& names,
                                 const std::string& match) {
    std::vector<fs::path> entries;
    for (const std::string& name : names) KeepOwn(folder, name, match, entries);
    std::sort(entries.begin(), entries.end());
    return entries;
}

/// `name` below `base`, never outside it nor `base` itself; an empty or "." name is `base`.
fs::path JoinInside(const fs::path& base, const fs::path& name, const char* what) {
    if (name.empty() || name == ".") return base;
    const std::optional<fs::path> joined = CheckedJoin(base, name.string());
    if (!joined) Fail(std::string(what) + name.string());
    return *joined;
}

/// The trace file that goes with a header of the given stem: the trace extension in any letter case.
fs::path TraceFileOf(const fs::path& header, const std::string& trace_ext) {
    const fs::path folder = header.has_parent_path() ? header.parent_path() : fs::path(".");
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.stem() == header.stem() && EqualNoCase(p.extension().string(), trace_ext)) return p;
    }
    return header.parent_path() / (header.stem().string() + trace_ext);
}

/// The behaviour for one copy onto `target`. The free-name search also renumbers a name that already
/// carries a number ("L2 (2).HD" would become "L2.HD"), so a name that is free is taken as it is.
CopyBehaviour ForTarget(const fs::path& target, CopyBehaviour behaviour) {
    std::error_code ec;
    if (behaviour == CB_RENAME_NEW && !fs::exists(fs::symlink_status(target, ec))) return CB_DONT_OVERWRITE;
    return behaviour;
}

}  // namespace

// The line copy.

fs::path QRB::CopyLine(const fs::path& line, const fs::path& destination, const fs::path& sub_folder,
                       std::list<fs::path>* files, CopyBehaviour behaviour, bool all_files, bool move,
                       bool other_files, bool others_in_sub_folder, const std::vector<std::string>* names) {
    if (!PathExists(destination)) Fail("Destination collection does not exist: " + destination.string());
    if (!PathExists(line)) Fail("Line does not exist: " + line.string());

    const std::string match = TrimmedStem(line);
    std::string stem = match;
    const std::string ext = line.extension().string();

    // Without all files, only a header type with a known trace file can be copied: refuse the others
    // before any folder is made.
    std::string trace_ext;
    if (!all_files) {
        const std::string lower = CStr::ToLower(ext);
        if (lower == ".hd2")
            trace_ext = ".dt2";
        else if (lower == ".hd")
            trace_ext = ".dt1";
        else
            Fail("Sorry, we do not handle lines of that type: " + match, 3, -1);
    }

    // Names from the line's file name or the caller never lead out of the destination.
    fs::path folder = JoinInside(destination, sub_folder, "Not a folder inside the destination: ");
    bool made = false;
    Guarded([&] {
        if (!fs::exists(folder)) {
            fs::create_directories(folder);
            made = folder != destination;
        } else if (behaviour == CB_RENAME_NEW && folder != destination) {
            // A line folder of that name is taken: the copy gets the next free folder name and its files
            // are named after it. Lines copied flat into the destination keep their names and collide
            // file by file instead.
            folder = cfile::next_item_name(folder, nullptr, cfile::NIS_AFTER_HIGHEST);
            stem = folder.filename().string();
            fs::create_directories(folder);
            made = true;
        }
    });
    const auto copy_files = [&]() -> fs::path {
        fs::path result;
        if (all_files) {
            const fs::path source_folder = line.has_parent_path() ? line.parent_path() : fs::path(".");
            // Only the line's own files, or every file when the others travel too, are kept and asked for
            // their status: a flat folder of many lines would otherwise cost a sort and one call per entry
            // for every line.
            const auto own = [&](const fs::path& entry) { return EqualNoCase(TrimmedStem(entry), match); };
            const std::vector<fs::path> entries = Guarded([&] {
                if (other_files) return Entries(source_folder);
                return names ? OwnEntries(source_folder, *names, match) : OwnEntries(source_folder, match);
            });
            for (const fs::path& entry : entries) {
                const fs::file_status status = Guarded([&] { return fs::symlink_status(entry); });
                if (own(entry)) {
                    if (fs::is_regular_file(status)) {
                        const fs::path target = folder / (stem + entry.extension().string());
                        const fs::path copy =
                            ORLOCopyFile(entry, target, ForTarget(target, behaviour), false);
                        // A skipped copy (a taken name with CB_DONT_OVERWRITE) leaves the source where it is.
                        if (copy.empty()) continue;
                        const fs::path relative = cfile::RemovePrefixFromPath(copy, destination);
                        if (files) files->push_back(relative);
                        if (move && !SameFile(entry, copy)) Guarded([&] { fs::remove(entry); });
                        if (is_hd(entry)) result = relative;
                    } else if (fs::is_directory(status) && !SameFile(entry, folder) &&
                               !IsInsideFolder(entry, folder)) {
                        // A same-named folder holding the copy's own folder would be copied into itself.
                        // The folder copy names its files without the first part of their paths; they are
                        // named relative to the destination here, however the destination is written.
                        std::list<fs::path> copies;
                        Guarded([&] { cfile::copy_dir(entry, folder, true, files ? &copies : nullptr); });
                        for (const fs::path& c : copies)
                            files->push_back(cfile::RemovePrefixFromPath(*folder.begin() / c, destination));
                    }
                } else if (other_files && fs::is_regular_file(status)) {
                    fs::path target = folder;
                    if (others_in_sub_folder) {
                        target = JoinInside(folder, match, "Not a folder name: ");
                        Guarded([&] { fs::create_directories(target); });
                    }
                    ORLOCopyFile(entry, target, behaviour, false);
                }
            }
        } else {
            const fs::path trace = Guarded([&] { return TraceFileOf(line, trace_ext); });
            const fs::path target = folder / (stem + ext);
            const fs::path copy = ORLOCopyFile(line, target, ForTarget(target, behaviour), false);
            if (!copy.empty()) {
                result = cfile::RemovePrefixFromPath(copy, destination);
                if (files) files->push_back(result);
            }
            const fs::path trace_target = folder / (stem + trace.extension().string());
            const fs::path trace_copy =
                ORLOCopyFile(trace, trace_target, ForTarget(trace_target, behaviour), false);
            if (files && !trace_copy.empty())
                files->push_back(cfile::RemovePrefixFromPath(trace_copy, destination));
        }
        return result;
    };
    // A copy that fails part way takes the line folder it made with it: it holds only this copy's files,
    // and a half line left behind would be nobody's. Moved files are kept: their copies are all there is.
    try {
        return copy_files();
    } catch (...) {
        std::error_code ec;
        if (made && !move) fs::remove_all(folder, ec);
        throw;
    }
}

fs::path QRB::CopyLine(const fs::path& line, const fs::path& destination, std::list<fs::path>* files,
                       CopyBehaviour behaviour, bool all_files, bool move,
                       const std::vector<std::string>* names) {
    return CopyLine(line, destination, TrimmedStem(line), files, behaviour, all_files, move, false, true,
                    names);
}

// Exports.

bool QRB::ExportLine(const fs::path& collection, const fs::path& line, const fs::path& target,
                     const fs::path& line_folder, CopyBehaviour behaviour, bool all_files, bool sub_folder) {
    const fs::path t = Guarded([&] { return fs::absolute(target); });
    if (!PathExists(t)) Fail("Target directory does not exist: " + target.string());
    const std::optional<fs::path> c = CheckedJoin(work_dir_, collection.string());
    if (!c || !PathExists(*c)) Fail("Selected collection does not exist: " + collection.string());
    const std::optional<fs::path> s = CheckedJoin(*c, line.string());
    if (!s || !PathExists(*s))
        Fail("Selected line does not exist: " + (work_dir_ / collection / line).string());
    const fs::path r = t / c->filename();
    std::error_code ec;
    fs::create_directories(r, ec);
    if (!fs::is_directory(r, ec)) Fail("Could not create target directory: " + r.string(), 2);
    CopyLine(*s, r, line_folder, nullptr, behaviour, all_files, false, true, sub_folder);
    return true;
}

bool QRB::ExportCollection(const fs::path& collection, const fs::path& target, bool lines,
                           CopyBehaviour behaviour) {
    const std::optional<fs::path> c = CheckedJoin(work_dir_, collection.string());
    if (!c || !PathExists(*c)) Fail("Collection does not exist: " + collection.string());
    if (!PathExists(target)) Fail("Destination does not exist: " + target.string());
    fs::path d = Guarded([&] { return fs::absolute(target) / c->filename(); });
    if (!FixName(d, behaviour)) return false;
    Guarded([&] {
        if (!fs::exists(d)) fs::create_directory(d);
    });

    std::vector<fs::path> entries;
    Guarded([&] {
        for (const auto& e : fs::recursive_directory_iterator(*c))
            if (e.is_regular_file()) entries.push_back(e.path());
    });
    std::sort(entries.begin(), entries.end());
    for (const fs::path& e : entries) {
        if (lines && is_hd(e)) {
            // Lines leave without their per-line folders: a line folder directly in the collection gives
            // no sub-folder at all.
            const fs::path sub = DeletePrefixDir(*c, e.parent_path()).parent_path();
            CopyLine(e, d, sub, nullptr, behaviour, true, false, false, true);
        }
        if (e.parent_path() == *c) ORLOCopyFile(e, d, CB_OVERWRITE, false);
    }
    return true;
}

// Imports.

std::shared_ptr<QRBCollection> QRB::ImportFolder(const fs::path& folder, fs::path name,
                                                 CopyBehaviour behaviour, bool move, bool flag_b) {
    if (name.empty()) name = folder.has_filename() ? folder.filename() : folder.parent_path().filename();
    std::shared_ptr<QRBCollection> collection;
    if (PathExists(folder) && SameFile(folder, name))
        collection = std::make_shared<QRBLineset>(*this, name, false);
    else
        collection = NewCollection(COLLECTION_LINESET, name, CB_RENAME_NEW);
    if (collection) ImportLines(collection->Name(), folder, behaviour, move, flag_b);
    return collection;
}

std::size_t QRB::ImportLines(const fs::path& collection, const fs::path& folder, CopyBehaviour, bool move,
                             bool) {
    const std::shared_ptr<QRBCollection> c = Collection(collection);
    if (!c) Fail("Collection does not exist: " + collection.string());
    return c->ImportLines(folder, move);
}

fs::path QRB::ImportFile(const fs::path& file) {
    return ImportFile(".", file, nullptr, CB_RENAME_NEW);
}

fs::path QRB::ImportFile(const fs::path& destination, const fs::path& source, const fs::path* second,
                         CopyBehaviour behaviour) {
    const fs::path s = source.has_root_directory() ? source : start_dir_ / source;
    if (!PathExists(s)) Fail(s.string() + " file does not exist.", 3, -1);
    fs::path target = JoinInside(work_dir_, destination, "Not a folder of the project: ");
    if (second) target = JoinInside(target, *second, "Not a folder of the project: ");
    const fs::path copy = ORLOCopyFile(s, target, behaviour, false);
    if (!copy.empty()) changed_ = true;
    return copy;
}

// Collections.

std::shared_ptr<QRBCollection> QRB::Collection(const fs::path& folder) {
    if (work_dir_.empty() || !CheckedJoin(work_dir_, folder.string())) return {};
    change_directory in_work(work_dir_);
    if (!PathExists(folder)) return {};
    try {
        if (Type(folder) == COLLECTION_GRID) return std::make_shared<QRBGrid>(*this, folder, false);
        return std::make_shared<QRBLineset>(*this, folder, false);
    } catch (const CError&) {
        // A folder that cannot be opened is no collection.
        return {};
    }
}

std::shared_ptr<QRBCollection> QRB::NewCollection(CollectionType, fs::path folder, CopyBehaviour behaviour) {
    if (!CheckedJoin(fs::path("."), folder.string())) return {};
    if (!cfile::FixName(folder, nullptr, behaviour) || PathExists(folder)) return {};
    Guarded([&] { fs::create_directories(folder); });
    return Collection(folder);
}

bool QRB::DeleteCollection(const fs::path& folder) {
    // Only one real folder directly below the work folder: never the work folder itself, anything above
    // it, or a link's target.
    if (work_dir_.empty() || StoredPathParts(folder.string()).size() != 1) return false;
    const std::optional<fs::path> path = CheckedJoin(work_dir_, folder.string());
    std::error_code ec;
    if (!path || path->parent_path() != work_dir_.lexically_normal() ||
        !fs::is_directory(fs::symlink_status(*path, ec)))
        return false;
    return cfile::Delete(*path);
}

fs::path QRB::LineDir(const fs::path& collection, const fs::path& line, bool create) const {
    const fs::path base = work_dir_.empty() ? Guarded([] { return fs::current_path(); }) : work_dir_;
    const std::optional<fs::path> c = CheckedJoin(base, collection.string());
    if (!c) return {};
    const std::optional<fs::path> d = CheckedJoin(*c, fs::path(line).replace_extension().string());
    if (!d) return {};
    if (create) {
        Guarded([&] {
            if (!fs::exists(*c)) fs::create_directory(*c);
            if (!fs::exists(*d)) fs::create_directory(*d);
        });
    }
    return PathExists(*d) ? *d : fs::path();
}

fs::path QRB::CollectionDir(const fs::path& folder, bool create) const {
    const fs::path base = work_dir_.empty() ? Guarded([] { return fs::current_path(); }) : work_dir_;
    const std::optional<fs::path> c = CheckedJoin(base, folder.string());
    if (!c) return {};
    if (create) Guarded([&] { fs::create_directories(*c); });
    return PathExists(*c) ? folder : fs::path();
}

// Helpers.

bool QRB::CreateWaypointFile(const std::string& folder, const std::string& name,
                             const std::list<Wpt>& waypoints) {
    const fs::path dir = JoinInside(work_dir_, folder, "Not a folder of the project: ");
    const fs::path file = JoinInside(dir, name + ".wpt", "Not a file name: ");
    std::ostringstream text;
    for (const Wpt& w : waypoints) text << w;
    std::error_code ec;
    if (!WriteFileAtomically(file, text.str(), &ec))
        throw CError(-1600 - ec.value(), "Could not write " + file.string() + ": " + ec.message(), 3,
                     kSource);
    changed_ = true;
    return true;
}

void QRB::RawFileList(std::ostream& out) const {
    out << "\nRaw file listing for project: " << ProjectPath().string() << '\n';
    if (work_dir_.empty()) return;
    std::vector<fs::path> entries;
    Guarded([&] {
        for (const auto& e : fs::recursive_directory_iterator(work_dir_)) {
            // The folder's lock is this process's, not a file of the project.
            if (e.path().parent_path() == work_dir_ && e.path().filename() == CWorkFolder::kLockFile)
                continue;
            entries.push_back(fs::path(".") / fs::relative(e.path(), work_dir_));
        }
    });
    std::sort(entries.begin(), entries.end());
    for (const fs::path& e : entries) {
        std::string quoted = "\"";
        for (char ch : e.string()) {
            if (ch == '"' || ch == '&') quoted += '&';
            quoted += ch;
        }
        out << quoted << "\"\n";
    }
}

void QRB::UpgradeV1(const fs::path& destination) {
    change_directory in_work(work_dir_);
    const fs::path g = JoinInside(fs::path("."), destination, "Not a folder of the project: ");
    Guarded([&] { fs::create_directories(g); });
    const std::vector<fs::path> entries = Guarded([] { return Entries("."); });
    for (const fs::path& entry : entries) {
        const fs::file_status status = Guarded([&] { return fs::symlink_status(entry); });
        if (fs::is_regular_file(status)) {
            // A companion header moved with an earlier line of the same name is gone by now.
            if (is_hd(entry) && PathExists(entry)) CopyLine(entry, g, nullptr, CB_OVERWRITE, true, true);
            continue;
        }
        // The old linesets stay; the destination holds what was just moved.
        if (!fs::is_directory(status) || entry == "./Linesets" || SameFile(entry, g)) continue;
        std::vector<fs::path> line_files;
        Guarded([&] {
            for (const auto& e : fs::recursive_directory_iterator(entry))
                if (e.is_regular_file() && is_gpr(e.path())) line_files.push_back(e.path());
        });
        std::sort(line_files.begin(), line_files.end());
        for (const fs::path& file : line_files) {
            const std::string from = file.parent_path().string().substr(2);  // without "./"
            const fs::path to = fs::path("Linesets") / cfile::SingleFolderFromPath(from);
            Guarded([&] { fs::create_directories(to); });
            Guarded([&] { cfile::copy_file(file, to, nullptr, CB_RENAME_NEW, true, false); });
        }
    }
}

}  // namespace Orlo
