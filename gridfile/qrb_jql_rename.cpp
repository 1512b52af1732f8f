// Reading one line of the grid into the index, with the renaming options of Modify: legal line names,
// data files moved into folders, and the rename log that keeps the disk in step with the document.

#include <system_error>

#include "gridfile/qrb_jql.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

// Modify packs its flags into one word and ReadLine tests them singly, so each value has to stay a
// separate power of two.
constexpr unsigned kLegalNames = 1;
constexpr unsigned kAbsoluteFolder = 2;
constexpr unsigned kLineFolder = 4;
constexpr unsigned kOverwrite = 8;

const std::string kRenameProblem = "JQL file problem: Unable to rename file ";

[[noreturn]] void Throw(int code, const std::string& message) {
    throw CError(code, message, 5, Detail::kQrbJqlSource);
}

bool IsDotName(const std::string& name) {
    return name.empty() || name == "." || name == "..";
}

// A name that climbs ("..") or stands for its own folder (".") in any of its parts.
bool HasDotPart(const std::string& name) {
    for (const std::string& part : StoredPathParts(name))
        if (part == "." || part == "..") return true;
    return false;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Unsupported(const std::string& name) {
    return "Malformed JQL file: Unsupported JQL file content <Line name=" + Quoted(name) + ">";
}

fs::path WithExtension(fs::path path, const char* extension) {
    return path.replace_extension(extension);
}

}  // namespace

// RebuildIndex does the work and the disk is settled afterwards: RestoreAll when it throws, Accept
// when it returns, even with false. With no option set the call returns true and touches nothing.
bool QrbJql::Modify(bool legal_names, bool absolute_folder, bool line_folder, bool overwrite) {
    const unsigned options = (legal_names ? kLegalNames : 0) | (absolute_folder ? kAbsoluteFolder : 0) |
                             (line_folder ? kLineFolder : 0) | (overwrite ? kOverwrite : 0);
    if (options == 0) return true;
    companion_logs_.clear();
    bool result = false;
    try {
        result = RebuildIndex(options);
    } catch (const CError& e) {
        // Whatever stopped the rebuild, the disk goes back to where it was before it.
        const std::string failure = RestoreAll();
        if (failure.empty()) throw;
        throw CError(e.Code(), e.what() + failure, e.Severity(), e.Source());
    } catch (const std::bad_alloc&) {
        RestoreAll();
        throw;
    } catch (const std::exception& e) {
        // A failure of a library underneath (the file system) leaves as ours, after the same restore.
        const std::string failure = RestoreAll();
        Throw(-14, kRenameProblem + "due to the following error.\r\n" + e.what() + failure);
    }
    // The disk and the document agree: the files that the moves replaced are not needed any more.
    for (RenameFiles& log : companion_logs_) log.Accept();
    // Accept deletes the files set aside under overwrite, after which Restore can no longer bring
    // them back, so it has to wait until the rebuild has returned.
    rename_log_.Accept();
    companion_logs_.clear();
    return result;
}

// The order matters: the name is settled before the key is built from it, then each data file is
// renamed, moved, read again and indexed, and last come the companions of the pairs that were
// moved.
void QrbJql::ReadLine(LineMap& lines, unsigned options, bool& later_sequence) {
    std::string name;
    if (!GetNodeTxt(name, "name")) Throw(-11, "Malformed JQL file: Unable to read <Line name=?\?\?> entry.");
    const bool mode = (options & kOverwrite) != 0;

    if (options & kLegalNames) {
        std::string legal = name;
        if (!cfile::IsLegalFilename(name, false) && !cfile::SanitizeName(legal, true))
            Throw(-28, Unsupported(name));
        if (IsDotName(legal)) Throw(-28, Unsupported(name));
        if (legal != name) {
            if (!SetNodeTxt(legal, "name"))
                Throw(-29, "Malformed JQL file: Unable to update <Line name=" + Quoted(name) + " to " +
                               Quoted(legal));
            name = legal;
        }
    }
    // A line name that becomes a folder name is made a single legal folder name first; a name that
    // would climb out of its folder is refused.
    std::string folder_name;
    if ((options & kLineFolder) && !name.empty()) {
        // The whole name is checked before it is reduced to a single folder, since the reduced
        // form need not show a climbing part.
        if (HasDotPart(name)) Throw(-28, Unsupported(name));
        folder_name = cfile::SingleFolderFromPath(name);
        if (!cfile::SanitizeName(folder_name, true) || IsDotName(folder_name)) Throw(-28, Unsupported(name));
    }

    const LineKey key(name, "");
    lines[key];  // a line without data files is listed all the same
    RenameFiles line_log;
    // The companion search goes by file stem and would otherwise carry the grid file along if it
    // shared one with a data file.
    line_log.KeepInPlace(jql_path_);
    bool first = true;
    while (NextNode(first, "DataFile")) {
        // The rename comes before the move, and both read the entry from the document again, so
        // the move starts from the new name. The names_ map counts only when legal names are off.
        if (options & kLegalNames) {
            RenameFile(fs::path(name), &line_log, mode);
        } else if (names_) {
            auto it = names_->find(name);
            if (it != names_->end()) RenameFile(fs::path(it->second), &line_log, mode);
        }
        // For a line L1 and the entry raw/a.dt1, both folder options together give L1/a.dt1, the
        // absolute one alone gives a.dt1 and the line one alone gives raw/L1/a.dt1.
        if ((options & kAbsoluteFolder) || ((options & kLineFolder) && !name.empty()))
            RenameDirectory((options & kLineFolder) ? fs::path(folder_name) : fs::path(),
                            !(options & kAbsoluteFolder), &line_log, mode);

        fs::path relative;
        int seq = 0;
        if (!DataFileInfo(relative, seq)) Throw(-12, "Malformed JQL file: Unable to read <DataFile> entry.");
        fs::path file = DataDir() / relative;
        if (!InsideGridFolder(file)) Throw(-12, "Malformed JQL file: Unable to read <DataFile> entry.");
        file = file.lexically_normal();
        // Files with another sequence number have been renamed like the first by now but stay out
        // of the index; the flag tells the caller that there are some.
        if (seq != 1) {
            later_sequence = true;
            continue;
        }
        FileMap& files = lines[key];
        // One entry stands for two files: a.HD+DT1 is indexed as a.HD, which receives the
        // positions, and a.DT1.
        if (file.extension() != ".HD+DT1") {
            files[file];
            continue;
        }
        ReadPositions(files[WithExtension(file, ".HD")]);
        files[WithExtension(file, ".DT1")];
    }

    // The log has entries just for HD+DT1 pairs that moved, and its first source is an old path. A
    // pair that stood at /g/a.HD+DT1 therefore turns the key's empty second part into /g/a.
    if (!line_log.Empty()) {
        const LineKey moved(name, WithExtension(line_log.Entries().front().source, "").string());
        auto old = lines.find(key);
        if (old != lines.end()) {
            lines[moved] = std::move(old->second);
            lines.erase(old);
        }
        std::string text;
        bool renamed = false;
        try {
            renamed = line_log.RenameWithCompanions(&text, mode ? 1 : 0);
        } catch (const CError& e) {
            // Handed over before throwing, so that RestoreAll can undo the companions already
            // moved.
            companion_logs_.push_back(std::move(line_log));
            ThrowAfterRestore(-14, kRenameProblem + text + "\" due to the following error.\r\n" + e.what());
        }
        companion_logs_.push_back(std::move(line_log));
        if (!renamed) ThrowAfterRestore(-13, kRenameProblem + text + " file already exist.");
    }
    if (!first && !ParentNode(nullptr)) Throw(-15, "Malformed JQL file: XML file navigation failure.");
}

// Companion moves are undone first, newest log first, because a line's companions move after its
// data files. A log that fails adds its message and the others are still tried; an empty result
// means that no failure was reported.
std::string QrbJql::RestoreAll() {
    std::string failure;
    auto restore = [&failure](RenameFiles& log) {
        try {
            log.Restore();
        } catch (const CError& e) {
            failure += std::string("\r\nUndo failed: ") + e.what();
        }
    };
    for (auto it = companion_logs_.rbegin(); it != companion_logs_.rend(); ++it) restore(*it);
    companion_logs_.clear();
    restore(rename_log_);
    return failure;
}

// The restore runs while the message is built, so its failures become part of the error. Modify
// restores again on catching it, which passes over entries already undone and retries those still
// marked done in rename_log_.
void QrbJql::ThrowAfterRestore(int code, const std::string& message) {
    Throw(code, message + RestoreAll());
}

// A pair is logged as its two real files, while line_log gets the joined name to find companions
// by. A single file is not put there, so its companions stay where they are.
void QrbJql::AddPairs(const fs::path& old_path, const fs::path& new_path, RenameFiles* line_log) {
    if (old_path.extension() == ".HD+DT1") {
        if (line_log) line_log->Add(old_path, new_path);
        rename_log_.Add(WithExtension(old_path, ".HD"), WithExtension(new_path, ".HD"));
        rename_log_.Add(WithExtension(old_path, ".DT1"), WithExtension(new_path, ".DT1"));
    } else {
        rename_log_.Add(old_path, new_path);
    }
}

// Runs the whole rename log, but entries marked done are skipped, so earlier moves are not
// repeated. Without overwrite, a taken target gives false and leads to the collision code; a
// file-system failure leads to the other.
void QrbJql::CarryOut(bool mode, int collision_code, int error_code) {
    std::string text;
    bool renamed = false;
    try {
        renamed = rename_log_.Rename(&text, mode ? 1 : 0);
    } catch (const CError& e) {
        ThrowAfterRestore(error_code,
                          kRenameProblem + text + "\" due to the following error.\r\n" + e.what());
    }
    if (!renamed) ThrowAfterRestore(collision_code, kRenameProblem + text + " file already exist.");
}

void QrbJql::RenameFile(const fs::path& new_name, RenameFiles* line_log, bool mode) {
    fs::path relative;
    int seq = 0;
    if (!DataFileInfo(relative, seq)) return;
    const std::string stem = relative.stem().string();
    if (new_name.string() == stem) return;
    const fs::path old_path = (DataDir() / relative).lexically_normal();
    // The whole new name is kept before the extension: dropping a part after a dot would leave the
    // document naming a file that the disk does not hold.
    const fs::path new_path =
        (DataDir() / relative.parent_path() / (new_name.string() + relative.extension().string()))
            .lexically_normal();
    const std::string refused = "Malformed JQL file: Unable to update <Line name=" + Quoted(stem) + " to " +
                                Quoted(new_name.string());
    // Checked before anything is logged. The name must be a bare one, since sub/x would also move
    // the file to another folder.
    if (new_name.empty() || new_name.has_parent_path() || IsDotName(new_name.string()) ||
        !InsideGridFolder(old_path) || !InsideGridFolder(new_path))
        ThrowAfterRestore(-34, refused);
    AddPairs(old_path, new_path, line_log);
    CarryOut(mode, -32, -33);
    // The disk goes first; if the document then refuses the name, the move is undone.
    if (!SetNodeTxt(new_name.string(), "name")) ThrowAfterRestore(-34, refused);
}

void QrbJql::RenameDirectory(fs::path folder, bool relative, RenameFiles* line_log, bool mode) {
    fs::path entry;
    int seq = 0;
    if (!DataFileInfo(entry, seq))
        Throw(-38, "Malformed JQL file: Unable to modify <DataFile><DataFile> entry.");
    // A relative folder goes below the one that the file is in; otherwise it counts from the data
    // folder, which an empty one stands for.
    if (relative) folder = entry.parent_path() / folder;
    folder = folder.lexically_normal();
    if (folder == ".") folder.clear();
    const fs::path old_path = (DataDir() / entry).lexically_normal();
    const fs::path new_path = (DataDir() / folder / entry.filename()).lexically_normal();
    const std::string refused = "JQL file problem: Unable to change directory " +
                                Quoted(entry.parent_path().string()) + " to " + Quoted(folder.string());
    if (!InsideGridFolder(old_path) || !InsideGridFolder(new_path)) ThrowAfterRestore(-37, refused);
    // A file already in place needs no move, but its folder is still written to the document.
    if (old_path != new_path) {
        AddPairs(old_path, new_path, line_log);
        CarryOut(mode, -35, -36);
    }
    if (!ModifyFileDirPath(true, NativeToStored(folder))) ThrowAfterRestore(-37, refused);
}

}  // namespace Orlo
