// Bringing survey data into the open project: one line into a collection, every line under a folder into
// a new lineset, a folder, grid file or project container as new collections, and a loose file as an
// attachment of the project. The container copies the files; the collection records make the rows; the
// project keeps its units, zone, survey date, flags, caches and layers in step.

#include <algorithm>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "container/qrb_collection.h"
#include "database/core/database.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/io/copy_ahead.h"
#include "project/project.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/files/work_folder.h"
#include "utils/files/zip/orlo_zip.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw CError(-1600, message, 3, "project");
}

/// Every line header below the folder, at any depth, in name order. Taken whole before anything is copied:
/// copies may land below the folder being walked. `names`, when given, receives the names in each folder
/// the walk passed, so that the lines' files are sifted from this one listing.
std::vector<fs::path> HeadersBelow(const fs::path& folder,
                                   std::map<fs::path, std::vector<std::string>>* names = nullptr) {
    std::vector<fs::path> headers;
    try {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            if (names) (*names)[entry.path().parent_path()].push_back(entry.path().filename().string());
            std::error_code ec;
            if (entry.is_regular_file(ec) && !entry.is_symlink(ec) && QRB::is_hd(entry.path()))
                headers.push_back(entry.path());
        }
    } catch (const fs::filesystem_error& e) {
        throw CError(-1600, std::string("Cannot read the folder: ") + e.what(), 3, "project");
    }
    std::sort(headers.begin(), headers.end());
    return headers;
}

}  // namespace

// --- lines ---

namespace {

/// Lines whose files are copied while the line before them is recorded.
constexpr std::size_t kLinesAhead = 2;

/// Where imported lines go: the collection and its folder inside the work folder, named absolutely (the
/// copies may run while the current folder changes). CError when the project has neither.
std::pair<std::shared_ptr<DB::CDBCollection>, ResolvedFolder> Destination(const Project& project,
                                                                          int collectionId) {
    std::shared_ptr<DB::CDBCollection> collection = project.Collection(collectionId);
    if (!collection)
        Refuse("Destination collection does not exist: collection " + std::to_string(collectionId));
    const fs::path folder = StoredToNative(collection->Folder().string());
    std::error_code ec;
    const fs::path work = fs::absolute(project.WorkDir(), ec);
    std::optional<ResolvedFolder> below = ec ? std::nullopt : ResolvedFolder(work).Below(folder.string());
    if (!below) Refuse("Destination collection does not exist: " + folder.string());
    return {std::move(collection), std::move(*below)};
}

/// What the copy of one line made: its header and files, relative to the collection folder.
struct CopiedLine {
    fs::path line;
    std::list<fs::path> files;
};

/// The key the container's line copy matches a line's files by: the stem without surrounding blanks,
/// lower-cased.
std::string OwnFileKey(const fs::path& name) {
    fs::path stem = name.stem();
    cfile::RemoveWhitespacesFromFileName(stem, true, true);
    return CStr::ToLower(stem.string());
}

/// A folder's names by the key of the line they may belong to: each line's copy sifts the names of its
/// own key rather than the whole listing, which for a flat folder of many lines would grow with the
/// square of its lines. The copy still sifts them by its own rule.
using NamesByKey = std::map<std::string, std::vector<std::string>>;
NamesByKey ByOwnFileKey(const std::vector<std::string>& names) {
    NamesByKey keyed;
    for (const std::string& name : names) keyed[OwnFileKey(name)].push_back(name);
    return keyed;
}

/// Removes the files of a copy that is not recorded, and the line folder they leave empty.
void RemoveCopiedLine(const fs::path& collectionFolder, const CopiedLine& copied) {
    std::vector<fs::path> made;
    for (const fs::path& file : copied.files) made.push_back(collectionFolder / file);
    RemoveCopies(collectionFolder, made);
}

}  // namespace

int Project::ImportLine(int collectionId, const fs::path& header, std::pair<int, char>& zone,
                        CopyBehaviour behaviour, bool allLikeFiles, bool move, bool clearRestorePoint,
                        const std::vector<std::string>* names) {
    if (!db_) Refuse("No project database to import the line into: " + header.string());
    // Nothing is copied for a collection the project does not have: the line would land in no record.
    const auto [collection, collectionDir] = Destination(*this, collectionId);
    const fs::path folder = StoredToNative(collection->Folder().string());
    std::error_code ec;
    change_directory inWork(WorkDir());
    // Lines and grids take a line the same way: the folder need not be listed to tell which it is.
    if (!fs::exists(collectionDir.Path(), ec))
        Refuse("Destination collection does not exist: " + folder.string());

    if (messenger_) {
        if (messenger_->UserCancelled()) return -1;
        messenger_->SetLine(2, header.filename().string());
        messenger_->IncrementProgress();
    }

    // The container names the copy and its files relative to the collection's folder.
    std::list<fs::path> files;
    const fs::path source = fs::absolute(header, ec);
    if (ec) Refuse("Line was not copied: " + header.string());
    const fs::path line =
        QRB::CopyLine(source, collectionDir.Path(), &files, behaviour, allLikeFiles, move, names);
    if (line.empty()) Refuse("Line was not copied: " + header.string());
    return AddImportedLine(collection, collectionDir, line, files, zone, clearRestorePoint);
}

int Project::AddImportedLine(const std::shared_ptr<DB::CDBCollection>& collection,
                             const ResolvedFolder& folder, const fs::path& line, std::list<fs::path>& files,
                             std::pair<int, char>& zone, bool clearRestorePoint) {
    const std::optional<fs::path> copied = folder.Join(line.string());
    if (!copied) Refuse("Line was not copied into its collection: " + line.string());

    if (clearRestorePoint) ClearRestorePoint(copied->string());

    // Rows keep the stored form, so that the project reads the same wherever it was made.
    const int id = collection->AddLine(NativeToStored(line), line.stem().string(), files, messenger_, &zone,
                                       nullptr, nullptr, false, true, UNIT_TYPE::NONE);

    if (ExistsIgnoringCase(fs::path(*copied).replace_extension(".int"))) SyncFlags(id, false);
    if (zone.first > 0 && !UTMZoneValid()) UTMZone(zone.first, zone.second);
    if (!unitsSet_) SetUnits(copied->string());
    UpdateSurveyDate(collection, id);
    return id;
}

bool Project::ImportLine(int collectionId, const fs::path& header, CopyBehaviour behaviour, bool allLikeFiles,
                         bool move, bool clearRestorePoint) {
    std::pair<int, char> zone(0, 0);
    return ImportLine(collectionId, header, zone, behaviour, allLikeFiles, move, clearRestorePoint) != -1;
}

std::size_t Project::ImportLines(const fs::path& collectionName, const fs::path& folder, CopyBehaviour,
                                 bool move, bool clearRestorePoint) {
    if (!db_) Refuse("No project database to import the lines into: " + folder.string());
    DB::CDBCollection record(*db_, 1, collectionName.string().c_str(), COLLECTION_LINESET);
    const bool placed = record.Id() != 0 && record.HasSetRelationship();
    record.Write();
    const int id = record.Id();

    // The lines' rows are written as one batch, which spares the database a commit for each of the
    // many rows of every line; an import that stops part way keeps the lines imported before, as it
    // would line by line.
    std::size_t count = 0;
    DB::CSavePoint batch(*db_, "import_lines");
    try {
        std::map<fs::path, std::vector<std::string>> names;
        const std::vector<fs::path> headers = HeadersBelow(folder, &names);
        if (!headers.empty()) count = ImportHeaders(id, headers, names, move, clearRestorePoint);
    } catch (...) {
        batch.Release();
        throw;
    }
    batch.Release();

    std::shared_ptr<DB::CDBCollection> collection = Collection(id);
    if (!collection) return count;
    std::pair<int, char> zone(0, 0);
    collection->Zone(&zone);
    CheckUTMZone(zone, CollectionsCount() == 1, nullptr);
    if (count > 0 && !placed) SetCoordRelationshipUsingGps(collection);
    return count;
}

std::size_t Project::ImportHeaders(int collectionId, const std::vector<fs::path>& headers,
                                   const std::map<fs::path, std::vector<std::string>>& names, bool move,
                                   bool clearRestorePoint) {
    const auto [collection, collectionDir] = Destination(*this, collectionId);
    const fs::path destination = collectionDir.Path();
    change_directory inWork(WorkDir());

    // The copies are given everything as absolute paths, read here: the current folder is this thread's
    // to change while they run.
    struct Source {
        fs::path header;
        const std::vector<std::string>* names = nullptr;
    };
    std::vector<Source> sources;
    std::map<fs::path, NamesByKey> keyed;  // the folders' names, by line, as they are first asked for
    const std::vector<std::string> none;
    for (const fs::path& header : headers) {
        Source& source = sources.emplace_back();
        std::error_code ec;
        source.header = fs::absolute(header, ec);
        if (ec) source.header.clear();
        const fs::path folder = header.parent_path();
        if (const auto listed = names.find(folder); listed != names.end()) {
            auto known = keyed.find(folder);
            if (known == keyed.end()) known = keyed.emplace(folder, ByOwnFileKey(listed->second)).first;
            const auto own = known->second.find(OwnFileKey(header));
            source.names = own != known->second.end() ? &own->second : &none;
        }
    }

    // The next lines' files are copied while this one is recorded. Moved sources are copied only at
    // their own turn, after the cancel check, and what a move copied is never removed again: a cancel
    // must not lose a source file.
    std::size_t count = 0;
    std::deque<std::shared_ptr<CopiedLine>> copies;
    CopyAhead ahead(move ? 0 : kLinesAhead);
    std::size_t next = 0;
    for (const fs::path& header : headers) {
        if (messenger_) {
            if (messenger_->UserCancelled()) break;
            messenger_->SetLine(2, header.filename().string());
            messenger_->IncrementProgress();
        }
        for (; next < sources.size() && ahead.HasRoom(); ++next) {
            auto copied = std::make_shared<CopiedLine>();
            copies.push_back(copied);
            ahead.Push(
                [copied, destination, source = sources[next], move] {
                    if (source.header.empty()) return;
                    copied->line = QRB::CopyLine(source.header, destination, &copied->files, CB_RENAME_NEW,
                                                 true, move, source.names);
                },
                [copied, destination, move] {
                    if (!move) RemoveCopiedLine(destination, *copied);
                });
        }
        ahead.Take();
        const std::shared_ptr<CopiedLine> copied = std::move(copies.front());
        copies.pop_front();
        if (copied->line.empty()) Refuse("Line was not copied: " + header.string());
        std::pair<int, char> zone(0, 0);
        AddImportedLine(collection, collectionDir, copied->line, copied->files, zone, clearRestorePoint);
        ++count;
    }
    return count;
}

// --- folders and collections ---

std::shared_ptr<DB::CDBCollection> Project::ImportFolder(const fs::path& folder, const fs::path& name,
                                                         CopyBehaviour behaviour, bool, bool move,
                                                         bool clearRestorePoint) {
    if (messenger_) messenger_->SetLine(1, "Creating collection: " + name.string());
    const std::size_t lines = HeadersBelow(folder).size();
    if (lines == 0) return {};
    if (messenger_) {
        messenger_->ResetTimer();
        messenger_->SetProgress(0, lines);
    }

    change_directory inWork(WorkDir());
    const std::shared_ptr<QRBCollection> made =
        QRB::ImportFolder(folder, name, behaviour, move, clearRestorePoint);
    if (!made) {
        const int id = NewCollection(COLLECTION_LINESET, name.string(), behaviour);
        return id != 0 ? Collection(id) : nullptr;
    }
    std::shared_ptr<const DB::CDBCollection> found = FindCollection(made->Folder());
    if (!found) {
        // Cancelled before the first line: the record was written but never reached the cache.
        const DB::CDBCollection record(*db_, 1, made->Folder().string().c_str(), COLLECTION_LINESET);
        if (record.Id() == 0) return {};
        found = std::make_shared<const DB::CDBCollection>(record);
    }
    // The lines' registration has cached the collection with every line it added: filling its line
    // cache again would reload each line's files for nothing.
    if (const auto cached = collections_.find(found->Id()); cached != collections_.end())
        return cached->second;
    return AddToCache(*found);
}

std::shared_ptr<Project::CollectionList> Project::ImportCollection(const fs::path& source,
                                                                   CopyBehaviour behaviour,
                                                                   bool clearRestorePoint) {
    std::shared_ptr<CollectionList> list;
    std::error_code ec;
    if (fs::is_directory(source, ec)) {
        list = std::make_shared<CollectionList>();
        const fs::path given = source.has_filename() ? source : source.parent_path();
        fs::path name = given.filename();
        if (behaviour == CB_RENAME_NEW)
            name = cfile::next_item_name(WorkDir() / name, nullptr, cfile::NIS_AFTER_HIGHEST).stem();
        if (auto collection = ImportFolder(source, name, behaviour, true, false, clearRestorePoint))
            list->push_back(std::move(collection));
    } else if (is_jql(source)) {
        list = ImportJQL(source, behaviour);
    } else if (is_qrb(source)) {
        // The project's own container is opened without a pass phrase in practice.
        list = ImportQRB(source, std::string(), behaviour, false);
    } else {
        return {};
    }
    if (!list) list = std::make_shared<CollectionList>();
    AddLayersForCollections(list);
    return list;
}

// --- attachments ---

std::shared_ptr<DB::CFile> Project::AddItem(const std::string& source) {
    if (!db_) Refuse("No project database to attach the file to: " + source);
    const fs::path copy = cfile::copy_file(source, WorkDir(), nullptr, CB_RENAME_NEW, false, false);
    if (copy.empty()) Refuse("The file was not attached: " + source);
    cfile::chmod(copy, 128);
    auto row = std::make_shared<DB::CFile>(*db_, copy.filename(), DB::FILE_OWNER_PROJECT, 1);
    row->Write();
    return row;
}

// --- project containers ---

std::shared_ptr<Project::CollectionList> Project::ImportQRB(const fs::path& qrb, const std::string& password,
                                                            CopyBehaviour behaviour, bool fillCaches) {
    if (!db_) Refuse("No project database to merge the project into: " + qrb.string());
    std::error_code ec;
    if (!fs::is_regular_file(qrb, ec)) Refuse("Project file does not exist: " + qrb.string());
    // The other project is unpacked into a private folder of its own, which goes however the merge ends;
    // the unpacking refuses entries that would land outside it.
    CWorkFolder other = CWorkFolder::Make(_qrb_base_dir);
    const struct RemoveOther {
        CWorkFolder& folder;
        ~RemoveOther() { folder.Remove(); }
    } removeOther{other};
    Zip zip;
    if (zip.UnzipAll(qrb.c_str(), password.empty() ? nullptr : password.c_str(), messenger_,
                     other.Path().c_str()) != 0)
        throw CError(-1600, "Cannot unpack " + qrb.string() + ": " + zip.ErrorMessage(), 5, "project");

    auto result = std::make_shared<CollectionList>();
    change_directory inWork(WorkDir());
    if (messenger_) messenger_->SetTitle("Merging project file: " + qrb.string());

    std::vector<fs::directory_entry> entries;
    try {
        entries.assign(fs::directory_iterator(other.Path()), fs::directory_iterator{});
    } catch (const fs::filesystem_error& e) {
        throw CError(-1600, std::string("Cannot read the merged project: ") + e.what(), 5, "project");
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& entry : entries) {
        if (messenger_ && messenger_->UserCancelled()) break;
        // Files at the top (database, settings, manifest, log, attachments) are the other project's own.
        if (entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
        fs::path gridFile;
        std::vector<fs::directory_entry> inside(fs::directory_iterator(entry.path(), ec),
                                                fs::directory_iterator{});
        std::sort(inside.begin(), inside.end());
        for (const fs::directory_entry& file : inside) {
            std::error_code kind;
            // Only the lower-case extension marks a grid project file here; any other spelling is a lineset.
            if (!file.is_symlink(kind) && file.is_regular_file(kind) && file.path().extension() == ".jql") {
                gridFile = file.path();
                break;
            }
        }
        const std::shared_ptr<CollectionList> taken = gridFile.empty()
                                                          ? ImportCollection(entry.path(), behaviour, false)
                                                          : ImportJQL(gridFile, CB_RENAME_NEW);
        if (taken) result->insert(result->end(), taken->begin(), taken->end());
    }

    if (fillCaches)
        for (const auto& collection : *result) {
            collection->fill_line_cache();
            collection->fill_observation_cache(this);
        }
    return result;
}

}  // namespace Orlo
