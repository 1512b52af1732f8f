// Processing a line and taking it back, pointing it at other data, renaming and deleting it: the line's
// files move on disk together with its rows. Every path comes from stored or typed names, so each is
// joined through the checked join and never leads out of the collection folder.

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/database.h"
#include "database/core/file.h"
#include "database/records/collections/collection.h"
#include "database/records/file_moves_p.h"
#include "database/records/lines/gpr_line.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/saves/group_commit.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const char* const kSource = "gpr_line";

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

/// `path` as it exists on disk (case ignored) when it does, still strictly inside `base`.
fs::path ExistingInside(const fs::path& base, const fs::path& path) {
    const fs::path resolved = ResolveExistingPath(path);
    if (!IsInsideFolder(base, resolved))
        throw CError(-1600, "Refusing a path outside its folder: " + resolved.string(), 3, kSource);
    return resolved;
}

fs::path Checked(const fs::path& base, const std::string& stored) {
    return ExistingInside(base, FileMoves::RequireInside(base, stored, kSource));
}

/// The trace file beside a header: the same path with ".dt1", as it exists on disk.
fs::path TraceBeside(const fs::path& base, const fs::path& header) {
    fs::path trace = header;
    trace.replace_extension(".dt1");
    return ExistingInside(base, trace);
}

/// Header and trace files (".hd", ".hd2", ".dt1", ".dt2", any case), which have raw backups once the
/// line was processed.
bool IsHeaderOrTrace(const std::string& extension) {
    const std::string e = CStr::ToLower(extension);
    return e == ".hd" || e == ".hd2" || e == ".dt1" || e == ".dt2";
}

/// Files that carry the line's name and follow it when it is renamed: its header and trace files and
/// its settings, GPS and topography files.
bool IsCompanion(const std::string& fileName, const std::string& lineStem) {
    const std::string stem = StoredReplaceExtension(fileName, "");
    const std::string extension = CStr::ToLower(StoredExtension(fileName));
    if (CStr::ToLower(stem) != CStr::ToLower(lineStem)) return false;
    return IsHeaderOrTrace(extension) || extension == ".ini" || extension == ".gp2" || extension == ".top";
}

/// Whether two regular files hold the same bytes; false when either cannot be read.
bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec)) return false;
    const auto size = fs::file_size(a, ec);
    if (ec || fs::file_size(b, ec) != size || ec) return false;
    std::ifstream inA(a, std::ios::binary), inB(b, std::ios::binary);
    if (!inA || !inB) return false;
    std::vector<char> blockA(std::size_t(1) << 20), blockB(blockA.size());
    while (inA && inB) {
        inA.read(blockA.data(), std::streamsize(blockA.size()));
        inB.read(blockB.data(), std::streamsize(blockB.size()));
        const std::streamsize got = inA.gcount();
        if (got != inB.gcount() || !std::equal(blockA.begin(), blockA.begin() + got, blockB.begin()))
            return false;
    }
    return !inA.bad() && !inB.bad() && inA.eof() && inB.eof();
}

/// Appends the bytes of `source` to `target`; false with `ec` set when a read fails (a failed write
/// leaves its error with `target`).
bool CopyInto(const fs::path& source, CAtomicFile& target, std::error_code& ec) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        ec = std::error_code(errno ? errno : EIO, std::generic_category());
        return false;
    }
    std::vector<char> buffer(std::size_t(1) << 20);
    while (in) {
        in.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got > 0 && !target.Write(buffer.data(), std::size_t(got))) return false;
    }
    if (in.bad()) {
        ec = std::make_error_code(std::errc::io_error);
        return false;
    }
    return true;
}

}  // namespace

fs::path CDBGprLine::CollectionFolder() const {
    CDBCollection collection(DB(), collection_id_);
    const std::string stored = collection.Folder().string();
    if (stored.empty()) throw CError(-1600, "The line's collection has no folder", 3, kSource);
    return FileMoves::RequireInside(fs::current_path(), stored, kSource);
}

fs::path CDBGprLine::HeaderIn(const fs::path& base) const {
    return Checked(base, RequireHeaderFile(kSource).Get().pathname.value_or(""));
}

// ------------------------------------------------------------------------------------------- processing

void CDBGprLine::ProcessLine(const fs::path& processed) {
    const fs::path base = CollectionFolder();
    const fs::path header = HeaderIn(base);
    const fs::path trace = TraceBeside(base, header);
    const fs::path newHeader = Checked(base, processed.string());
    const fs::path newTrace = TraceBeside(base, newHeader);
    // A move of an earlier processing that a kill cut short is settled before this one looks.
    for (const fs::path& file : {header, trace}) FinishInterruptedSaves(file);
    std::error_code ec;
    // Both processed files must be there before anything changes.
    for (const fs::path& file : {newHeader, newTrace})
        if (!fs::is_regular_file(file, ec))
            throw CError(-1600, "Processed file not found - " + file.string(), 3, kSource);

    // The first processing keeps the line's own pair as read-only raw backups; later ones only replace
    // the current (processed) pair. A line processed again after an undo holds the same bytes as its
    // backup, which stays the one backup: another copy under a free name would never be restored.
    if (!Processed()) {
        for (const fs::path& file : {header, trace}) {
            if (!Exists(file) || SameBytes(file, ExistingInside(base, file.string() + "raw"))) continue;
            if (!cfile::Backup(file, "raw", CB_RENAME_NEW))
                throw CError(-1600, "Cannot make the raw backup of " + file.string(), 3, kSource);
        }
    }

    // Both files move in as one group: after a failure or a kill the line holds its own pair or the
    // processed one, never the processed header beside its raw traces.
    CFileGroupCommit group;
    group.AddMove(newHeader, header);
    group.AddMove(newTrace, trace);
    if (!group.Commit()) {
        const bool traces = group.FailedMember() == 1;
        throw CError(-1600,
                     "Cannot move " + (traces ? newTrace : newHeader).string() + " to " +
                         (traces ? trace : header).string() + ": " + group.Error().message(),
                     3, kSource);
    }
    Write();
}

// ----------------------------------------------------------------------------------------- undoing

void CDBGprLine::UndoProcessing(const fs::path& folder) {
    if (!Processed()) return;
    const fs::path base = folder.empty() ? CollectionFolder() : folder;
    const fs::path header = HeaderIn(base);
    const fs::path trace = TraceBeside(base, header);
    // An earlier undo or processing that a kill cut short is settled before this one looks.
    for (const fs::path& file : {header, trace}) FinishInterruptedSaves(file);

    // Both raw files come back as one group: a copy of each backup is written beside the line's file, and
    // the two copies are put in place together, so that after a failure or a kill the line holds its
    // processed pair or its raw one, never a mix. The backups themselves stay.
    std::vector<std::unique_ptr<CAtomicFile>> copies;
    CFileGroupCommit group;
    for (const fs::path& file : {header, trace}) {
        const fs::path backup = ExistingInside(base, file.string() + "raw");
        if (!Exists(backup)) continue;  // a file without backup stays as it is
        // The processed file may have been made read-only; the undo replaces it all the same.
        cfile::chmod(file, 128);
        auto copy = std::make_unique<CAtomicFile>(file);
        std::error_code ec;
        if (!copy->Open() || !CopyInto(backup, *copy, ec))
            throw CError(-1600,
                         "Cannot restore " + file.string() + " from " + backup.string() + ": " +
                             (ec ? ec : copy->Error()).message(),
                         3, kSource);
        group.Add(*copy);
        copies.push_back(std::move(copy));
    }
    if (!copies.empty() && !group.Commit()) {
        const fs::path failed =
            group.FailedMember() < copies.size() ? copies[group.FailedMember()]->Target() : header;
        throw CError(-1600, "Cannot restore " + failed.string() + ": " + group.Error().message(), 3, kSource);
    }
    for (const auto& copy : copies) cfile::chmod(copy->Target(), 128);
    header_.reset();
    Write();

    // A restored header that cannot be read leaves the positions as they are (its status says why).
    if (const auto restored = GetGprParam())
        Reset2PointPositions(restored->StartPos(UNIT_TYPE::METER), restored->EndPos(UNIT_TYPE::METER));
    if (const auto set = PositionSetByType("GPS")) {
        // The line's GPS file as the collection keeps it: collection, line, line + ".GP2". The set keeps
        // its name, so that it stays the one the line's file row names.
        const std::string name = Name().string();
        const std::string collection = CDBCollection(DB(), collection_id_).Name().string();
        const fs::path gps = fs::path(collection) / name / (name + ".GP2");
        // A name that would lead elsewhere imports nothing; the line keeps the positions it has.
        if (const auto source = CheckedJoin(fs::current_path(), gps.string()))
            ImportPositionSet(ResolveExistingPath(*source), fs::path(set->Name()), POS_GPS, true, true,
                              gps_latency_, gps_offset_x_, gps_offset_y_, gps_offset_z_, gps_filter_width_m_,
                              false);
    }
    fid_count_ = ReloadFIDs();
}

// ------------------------------------------------------------------------------------------ other data

fs::path CDBGprLine::ReplaceData(const fs::path& path) {
    const fs::path previous = FileName();
    const std::string stored = StoredReplaceExtension(path.string(), ".hd");
    const fs::path onDisk = FileMoves::RequireInside(CollectionFolder(), stored, kSource);
    if (!ExistsIgnoringCase(onDisk)) throw CError(-1600, "File not found - " + stored, 3, kSource);
    header_file_ = std::make_shared<CFile>(DB(), fs::path(stored), FILE_OWNER_COLLECTION, collection_id_);
    return previous;
}

// -------------------------------------------------------------------------------------------- renaming

void CDBGprLine::Rename(const fs::path& collectionFolder, const fs::path& name) {
    const std::string newName = FileMoves::CheckedNewName(name.string(), kSource);
    RequireHeaderFile(kSource);
    CDatabase& db = DB();
    const bool processed = Processed();

    change_directory here(collectionFolder);
    const fs::path base = fs::current_path();
    const std::string oldHeader = header_file_->Get().pathname.value_or("");
    const char separator = StoredSeparator(oldHeader);
    auto join = [separator](const std::string& a, const std::string& b) {
        return a.empty() ? b : a + separator + b;
    };
    const std::string oldFolderStored = StoredParent(oldHeader);
    if (oldFolderStored.empty())
        throw CError(-1600, "The line has no folder of its own: " + oldHeader, 3, kSource);
    const std::string lineStem = StoredReplaceExtension(StoredFileName(oldHeader), "");
    const fs::path oldFolder = Checked(base, oldFolderStored);
    const std::string newFolderStored = join(StoredParent(oldFolderStored), newName);
    const fs::path newFolder = FileMoves::RequireInside(base, newFolderStored, kSource);

    FileMoves::MoveJournal moves;  // taken back on every way out but success
    if (const std::error_code ec = moves.Move(oldFolder, newFolder))
        throw CError(-1600, ec.message(), 5, kSource);

    // Moves a file of the line inside the new folder to the new name with its own extension, and its raw
    // backup with it; a file whose new name is taken keeps its name. The path the file has afterwards.
    auto follow = [&](const fs::path& file) -> fs::path {
        const std::string extension = file.extension().string();
        const fs::path target = newFolder / (newName + extension);
        if (moves.Move(file, target)) return file;
        if (processed && IsHeaderOrTrace(extension)) {
            const fs::path raw = ExistingInside(base, file.string() + "raw");
            if (Exists(raw)) moves.Move(raw, newFolder / (newName + raw.extension().string()));
        }
        return target;
    };
    auto storedIn = [&](const std::string& folder, const fs::path& file) {
        return join(folder, file.filename().string());
    };

    const CFile headerBefore = *header_file_;
    try {
        CSavePoint savepoint(db, "line_rename");
        std::vector<CFile> rows;
        bool headerListed = false;
        for (record_iter<const CFile> it(db, id_), end(db, 0); it != end; ++it) {
            rows.push_back(*it);
            headerListed = headerListed || (it->Id() != 0 && it->Id() == header_file_->Id());
        }
        if (!headerListed) rows.push_back(*header_file_);
        std::string headerPath;
        for (CFile& row : rows) {
            const std::string old = row.Get().pathname.value_or("");
            const std::string fileName = StoredFileName(old);
            // The row points into the moved folder ...
            const std::string folder = join(StoredParent(StoredParent(old)), newName);
            std::string moved = join(folder, fileName);
            // ... and the files named after the line take the new name.
            if (IsCompanion(fileName, lineStem)) {
                const fs::path current = Checked(base, moved);
                if (Exists(current)) moved = storedIn(folder, follow(current));
            }
            if (row.Id() == header_file_->Id()) headerPath = moved;
            if (row.Id() != 0 && row.Get().pathname.value_or("") != moved) {
                row.SetPathname(moved);
                row.Write();
            }
        }
        // The trace, settings and fiducial files that have no row of their own follow as well.
        for (const char* extension : {".dt1", ".ini", ".fid"}) {
            const fs::path file = ExistingInside(base, newFolder / (lineStem + extension));
            if (Exists(file)) follow(file);
        }
        Name(fs::path(newName));
        header_file_->SetPathname(headerPath);
        Write();
        savepoint.Release();
    } catch (...) {
        *header_file_ = headerBefore;
        RethrowAsCError(-1600, 3, kSource, false, "Renaming the line failed: ");
    }
    moves.Keep();
    // The cached header was read from the old place; it is read again where it now is.
    header_.reset();
}

// -------------------------------------------------------------------------------------------- deletion

void CDBGprLine::Delete(const fs::path& folder) {
    CDatabase& db = DB();
    // The line's folder is checked before anything goes: it must lie inside the collection folder. A
    // header kept directly in the collection folder has no folder of its own to remove.
    const std::string stored = header_file_ ? header_file_->Get().pathname.value_or("") : std::string();
    std::string lineFolder = StoredParent(stored);
    const auto parts = StoredPathParts(lineFolder);
    if (std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return p == "."; }))
        lineFolder.clear();
    const fs::path lineFolderPath =
        lineFolder.empty() ? fs::path() : FileMoves::RequireInside(folder, lineFolder, kSource);
    std::vector<fs::path> ownFiles;
    if (lineFolder.empty() && header_file_) {
        // Its own pair and their raw backups go one by one.
        const fs::path header = HeaderIn(folder);
        const fs::path trace = TraceBeside(folder, header);
        for (const fs::path& file : {header, trace})
            for (const char* suffix : {"", "raw"})
                ownFiles.push_back(ExistingInside(folder, file.string() + suffix));
    }

    // A processed line gets its raw data back first.
    UndoProcessing(folder);
    DeleteObservations(true);

    std::vector<CFile> rows;
    for (record_iter<const CFile> it(db, id_), end(db, 0); it != end; ++it) rows.push_back(*it);
    for (CFile& row : rows) row.Delete(folder);

    // The sets are gathered by id first: each deletion changes the table the walk reads.
    std::vector<int32_t> sets;
    for (auto it = PositionSetBegin(), end = PositionSetEnd(); it != end; ++it) sets.push_back(it->Id());
    for (const int32_t set : sets) {
        auto stmt = CPositionSet::Find(db, set);
        if (db.Status() == DB_ROW) CPositionSet(db, stmt).Delete();
    }
    position_sets_.clear();

    if (!lineFolderPath.empty() && Exists(lineFolderPath)) cfile::Delete(lineFolderPath);
    for (const fs::path& file : ownFiles)
        if (Exists(file)) cfile::Delete(file);
    CRecord::Delete(db, "gpr_line", id_);
}

}  // namespace Orlo::DB
