// Copies of lines and collections inside the open project: the files go into new folders of the
// destination, the records follow, and a grid takes its slice images and slice-viewer records along.
// Every stored path is joined below the folder it names a file of, so a crafted row never pulls a file
// from outside the work folder into the project.

#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/database.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "project/io/copy_ahead.h"
#include "project/project.h"
#include "utils/core/chelper.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

constexpr const char* kSource = "project";

/// The stem of a stored path's last part: the text before the extension.
std::string StoredStem(const std::string& stored) {
    const std::string name = StoredFileName(stored);
    return name.substr(0, name.size() - StoredExtension(name).size());
}

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

/// The existing regular file `stored` names below `base`, its case ignored where needed; nothing for a
/// name that is missing, is no plain file, or leads out of `base` (also through a link).
std::optional<fs::path> ExistingFileBelow(const ResolvedFolder& base, const std::string& stored) {
    const std::optional<fs::path> joined = base.Join(stored);
    if (!joined) return std::nullopt;
    std::optional<fs::path> found = FindExistingPath(*joined);
    if (!found || !IsRegularFile(*found) || !base.Holds(*found)) return std::nullopt;
    return found;
}

/// A line file recorded as `stored` (relative to the collection folder): looked for as folder/P, then
/// folder/stem/P and folder/stem/(stem and extension of P), so a line kept directly in the collection
/// folder by older projects is found as well as one in a line folder of its own.
std::optional<fs::path> FindLineFile(const ResolvedFolder& folder, const std::string& stored) {
    if (!IsStoredNameContained(stored)) return std::nullopt;
    if (auto found = ExistingFileBelow(folder, stored)) return found;
    const std::string stem = StoredStem(stored);
    if (stem.empty()) return std::nullopt;
    if (auto found = ExistingFileBelow(folder, StoredJoin(stem, stored))) return found;
    return ExistingFileBelow(folder, StoredJoin(stem, StoredFileName(stored)));
}

/// The collection's folder inside the work folder; CError for a stored folder that is empty, absolute
/// or leads out of it.
ResolvedFolder CollectionFolder(const ResolvedFolder& work, const DB::CDBCollection& collection) {
    const std::string stored = collection.Folder().string();
    std::optional<ResolvedFolder> folder = work.Below(stored);
    if (!folder)
        throw CError(-1600, "Collection folder is not a folder of the work folder: " + stored, 3, kSource);
    return std::move(*folder);
}

/// A processed line keeps its unprocessed pair as extension + "raw" (LINE01.DT1raw, LINE01.HDraw): any
/// case is found beside the source header, and the copy beside the new header keeps the case it was
/// found in. The copies made are added to `made`.
void CopyRawBackups(const ResolvedFolder& fromFolder, const fs::path& header, const fs::path& copy,
                    std::vector<fs::path>& made) {
    for (const char* extension : {".DT1raw", ".HDraw"}) {
        const std::optional<fs::path> backup =
            FindExistingPath(header.parent_path() / (header.stem().string() + extension));
        if (!backup || !IsRegularFile(*backup) || !fromFolder.Holds(*backup)) continue;
        fs::path target = copy;
        target.replace_extension(backup->extension());
        const fs::path backupCopy = cfile::copy_file(*backup, target, nullptr, CB_RENAME_NEW, false, false);
        if (!backupCopy.empty()) made.push_back(backupCopy);
    }
}

/// Lines whose files are copied while the line before them is recorded.
constexpr std::size_t kLinesAhead = 2;

}  // namespace

struct Project::LineCopy {
    // Read from the database before the copy starts.
    struct Row {
        std::string stored;  // relative to the source's collection folder
        bool header = false;
    };
    // Planned on the way to the copy; every path is absolute.
    struct File {
        fs::path from;
        fs::path to;
        bool header = false;
    };
    std::unique_ptr<DB::CDBGprLine> source;
    std::shared_ptr<DB::CDBCollection> from;
    std::shared_ptr<DB::CDBCollection> to;
    std::optional<ResolvedFolder> fromFolder;
    std::optional<ResolvedFolder> toFolder;
    std::string header;    // the source's stored header, for messages
    std::string lineStem;  // the stem of the source's header
    std::vector<Row> rows;
    fs::path lineFolder;  // made by the copy's first step, empty until then
    std::vector<File> files;
    bool keepRestorePoint = false;

    // What the copy made.
    std::list<fs::path> copied;          // relative to the collection folder, as the rows name them
    std::vector<fs::path> made;          // every file made, raw backups too
    std::vector<fs::path> headerCopies;  // none when the line's header was not copied
    fs::path newHeader;

    /// Makes the new line folder, named after the line's stem or numbered when that name is taken, and
    /// finds the files of the rows. Touches files only, in the order the lines are planned: the folders
    /// are named one after the other.
    void Place() {
        std::optional<fs::path> folder = toFolder->Join(lineStem);
        if (!folder)
            throw CError(-1600, "The line's header does not name a line folder: " + header, 3, kSource);
        // Made at the first try unless the name is taken (by anything, a dangling link too): then numbered.
        std::error_code ec;
        bool madeFolder = fs::create_directory(*folder, ec) && !ec;
        if (!madeFolder && (!ec || ec == std::errc::file_exists)) {
            folder = cfile::next_item_name(*folder, nullptr, cfile::NIS_AFTER_HIGHEST);
            madeFolder = fs::create_directory(*folder, ec) && !ec;
        }
        if (!madeFolder) throw CError(-1600, "Cannot create the line folder " + folder->string(), 3, kSource);
        lineFolder = *folder;
        const std::string newStem = lineFolder.filename().string();
        const std::optional<ResolvedFolder> below = toFolder->Below(newStem);
        if (!below) throw CError(-1600, "Cannot create the line folder " + lineFolder.string(), 3, kSource);
        for (const Row& row : rows) {
            const std::optional<fs::path> file = FindLineFile(*fromFolder, row.stored);
            if (!file) continue;
            // Files named after the line take the new stem; others, a photograph beside the line say, keep
            // their names.
            const std::string name = StoredFileName(row.stored);
            const std::string target =
                StoredStem(row.stored) == lineStem ? newStem + StoredExtension(name) : name;
            const std::optional<fs::path> destination = below->Join(target);
            if (!destination) continue;
            files.push_back({*file, *destination, row.header});
        }
    }

    /// Places the line and copies its files. Touches files only: it may run on a thread of its own.
    void Copy() {
        Place();
        for (const File& file : files) {
            const fs::path copy = cfile::copy_file(file.from, file.to, nullptr, CB_RENAME_NEW, false, false);
            if (copy.empty()) continue;
            made.push_back(copy);
            const fs::path relative = cfile::RemovePrefixFromPath(copy, toFolder->Path());
            if (file.header) {
                newHeader = relative;
                headerCopies.push_back(copy);
                if (keepRestorePoint) CopyRawBackups(*fromFolder, file.from, copy, made);
            }
            copied.push_back(relative);
        }
    }

    /// Removes what the copy made, for a line that is not recorded.
    void Undo() const {
        RemoveCopies(toFolder->Path(), made);
        if (lineFolder.empty()) return;
        std::error_code ec;
        fs::remove(lineFolder, ec);  // only while it is empty
    }
};

std::shared_ptr<Project::LineCopy> Project::PlanLineCopy(int lineId, int collectionId, bool keepRestorePoint,
                                                         const LineCopy* sibling) {
    auto plan = std::make_shared<LineCopy>();
    plan->keepRestorePoint = keepRestorePoint;
    plan->source = std::make_unique<DB::CDBGprLine>(*db_, lineId);
    const DB::CDBGprLine& source = *plan->source;
    if (source.Id() == 0) throw CError(-1600, "Line not found: " + std::to_string(lineId), 3, kSource);
    const std::shared_ptr<DB::CDBCollection> from = Collection(source.CollectionID());
    plan->to = Collection(collectionId);
    if (!from)
        throw CError(-1600, "Collection not found: " + std::to_string(source.CollectionID()), 3, kSource);
    if (!plan->to) throw CError(-1600, "Collection not found: " + std::to_string(collectionId), 3, kSource);
    if (sibling && sibling->to == plan->to && sibling->from == from) {
        // A line of the same collections, planned just before: its folders are these.
        plan->fromFolder = sibling->fromFolder;
        plan->toFolder = sibling->toFolder;
    } else {
        // The work folder is resolved once for the line; the folders below it are checked part by part.
        const ResolvedFolder work(WorkDir());
        plan->fromFolder = CollectionFolder(work, *from);
        plan->toFolder = CollectionFolder(work, *plan->to);
    }
    plan->from = from;

    // A header recorded outside its collection's folder is refused before anything is made.
    const std::string header = source.FileName().string();
    plan->header = header;
    if (!IsStoredNameContained(header))
        throw CError(-1600, "The line's header is not a file of its collection: " + header, 3, kSource);
    plan->lineStem = StoredStem(header);
    if (plan->lineStem.empty() || StoredPathParts(plan->lineStem).size() != 1)
        throw CError(-1600, "The line's header does not name a line folder: " + header, 3, kSource);

    // The rows are read before anything is recorded: the copy's rows go into the same table.
    for (DB::record_iter<const DB::CFile> it(*db_, lineId), end(*db_, 0); it != end; ++it) {
        const DB::CFile& row = *it;
        plan->rows.push_back({row.Get().pathname.value_or(""), row.IsType("hd")});
    }
    return plan;
}

int Project::AddCopiedLine(LineCopy& copy, bool& observations) {
    if (!copy.keepRestorePoint)
        for (const fs::path& header : copy.headerCopies) ClearRestorePoint(header.string());
    if (copy.copied.empty()) {
        copy.Undo();
        throw CError(-1600, "The line has no file to copy: " + copy.header, 3, kSource);
    }
    fs::path newHeader = copy.newHeader;
    if (copy.headerCopies.empty()) newHeader = fs::path(copy.copied.back()).replace_extension(".HD");

    // The copy follows the source's two-point path. The positions are read into copies of their own:
    // the source's rows stay as they are.
    const DB::CDBGprLine& source = *copy.source;
    std::optional<Position<double>> start, end;
    if (!copy.headerCopies.empty()) {
        auto it = source.PositionBegin("Straight");
        const auto stop = source.PositionEnd();
        if (it != stop) {
            const Position<double> first(*it);
            ++it;
            if (it != stop) {
                start.emplace(first);
                end.emplace(*it);
            }
        }
    }
    // Without two positions the copy takes the positions its header gives, as an imported line does.
    // A line whose rows could not be written (the collection writes all of them or none) leaves no files.
    int id = 0;
    try {
        id = copy.to->AddLineFrom(newHeader, StoredStem(newHeader.string()), copy.copied, messenger_, nullptr,
                                  start ? &*start : nullptr, end ? &*end : nullptr, false, true,
                                  Enum<UNIT_TYPE>(UNIT_TYPE::NONE), &source);
    } catch (...) {
        copy.Undo();
        throw;
    }
    if (const std::shared_ptr<DB::CDBGprLine> line = copy.to->Line(id))
        line->CopyObservations(source, observations);
    MarkChanged();
    return id;
}

int Project::CopyLine(int lineId, int collectionId, bool& observations, CopyBehaviour,
                      bool keepRestorePoint) {
    if (!db_) throw CError(-1600, "No project database is open", 3, kSource);
    change_directory here(WorkDir());
    const std::shared_ptr<LineCopy> copy = PlanLineCopy(lineId, collectionId, keepRestorePoint);
    try {
        copy->Copy();
    } catch (...) {
        copy->Undo();
        throw;
    }
    return AddCopiedLine(*copy, observations);
}

int Project::CopyCollection(int collectionId, const std::string&, bool& observations, CopyBehaviour,
                            bool keepRestorePoints) {
    if (!db_) throw CError(-1600, "No project database is open", 3, kSource);
    change_directory here(WorkDir());
    const std::shared_ptr<DB::CDBCollection> source = Collection(collectionId);
    if (!source) throw CError(-1600, "Collection not found: " + std::to_string(collectionId), 3, kSource);
    const ResolvedFolder work(WorkDir());
    const ResolvedFolder sourceFolder = CollectionFolder(work, *source);
    const bool grid = source->IsGrid();

    // The copy is named after the source, numbered: the name the caller passes is not used.
    const int copyId =
        NewCollection(grid ? COLLECTION_GRID : COLLECTION_LINESET, source->Name().string(), CB_RENAME_NEW);
    if (copyId == 0)
        throw CError(-1600, "Cannot make a collection named " + source->Name().string(), 3, kSource);
    const std::shared_ptr<DB::CDBCollection> copy = Collection(copyId);
    const fs::path copyFolder = CollectionFolder(work, *copy).Path();

    // The collection's own files (its grid file among them); its folder row names the folder itself.
    std::vector<std::string> attachments;
    {
        DB::StmtPtr stmt = source->AttachmentQuery();
        for (; db_->Status() == DB::DB_ROW; db_->Step(stmt))
            attachments.push_back(DB::CFile(*db_, stmt).Get().pathname.value_or(""));
    }
    for (const std::string& stored : attachments) {
        std::error_code ec;
        const std::optional<fs::path> named = work.Join(stored);
        if (named && fs::is_directory(*named, ec)) continue;
        // A file that is missing stops the copy with the copy's own error; one that lies outside the
        // source folder is never copied.
        std::optional<fs::path> file = ExistingFileBelow(sourceFolder, stored);
        if (!file) file = sourceFolder.Join(stored);
        if (!file) {
            LogLine("CopyCollection: the file " + stored + " of " + source->Name().string() +
                    " is not a file of its folder; not copied");
            continue;
        }
        copy->AddItem(*file, nullptr, nullptr);
    }

    // The slice viewer's images and bounds, not its sub-folders.
    if (grid) {
        const std::optional<fs::path> slices = FindExistingPath(sourceFolder.Path() / SLICE_FOLDER_NAME);
        std::error_code ec;
        if (slices && fs::is_directory(fs::symlink_status(*slices, ec)) && sourceFolder.Holds(*slices)) {
            const fs::path target = copyFolder / SLICE_FOLDER_NAME;
            fs::create_directory(target, ec);
            if (ec) throw CError(-1600, "Cannot create the folder " + target.string(), 3, kSource);
            std::vector<fs::path> images;
            for (fs::directory_iterator it(*slices, ec), stop; !ec && it != stop; it.increment(ec)) {
                const std::string extension = it->path().extension().string();
                if (IsRegularFile(it->path()) && (EqualsIgnoringAsciiCase(extension, ".txt") ||
                                                  EqualsIgnoringAsciiCase(extension, ".jpg")))
                    images.push_back(it->path());
            }
            if (ec) throw CError(-1600, "Cannot read the folder " + slices->string(), 3, kSource);
            for (const fs::path& image : images)
                cfile::copy_file(image, target, nullptr, CB_RENAME_NEW, false, true);
        }
    }

    // The lines, in the order of their rows.
    std::vector<std::pair<int32_t, std::string>> lines;
    {
        DB::StmtPtr stmt = DB::CDBGprLine::FindByParentId(*db_, collectionId);
        for (; stmt && db_->Status() == DB::DB_ROW; db_->Step(stmt)) {
            const DB::CDBGprLine line(*db_, stmt);
            lines.emplace_back(line.Id(), line.FileName().empty() ? std::string() : line.Name().string());
        }
    }
    // The lines' rows are written as one batch, which spares the database a commit for every row; a
    // copy that stops part way still keeps the lines copied before, as it would line by line.
    DB::CSavePoint batch(*db_, "copy_collection");
    try {
        // The next lines are planned in line order (their folders named and made as one by one) and
        // their files copied while this one is recorded. A line that could not be planned stops the
        // planning; its error comes at its own turn, after the lines before it are recorded.
        struct Planned {
            std::shared_ptr<LineCopy> copy;
            std::exception_ptr error;
        };
        std::deque<Planned> planned;
        std::shared_ptr<const LineCopy> sibling;  // the line planned last
        CopyAhead ahead(kLinesAhead);
        std::size_t next = 0;
        std::uint64_t done = 0;
        for (const auto& [lineId, name] : lines) {
            if (messenger_) {
                if (messenger_->UserCancelled()) break;
                messenger_->SetLine(1, name);
                messenger_->SetProgress(done, lines.size());
            }
            for (; next < lines.size() && ahead.HasRoom(); ++next) {
                Planned& plan = planned.emplace_back();
                try {
                    plan.copy = PlanLineCopy(lines[next].first, copyId, keepRestorePoints, sibling.get());
                    sibling = plan.copy;
                } catch (...) {
                    plan.error = std::current_exception();
                    ahead.Push([] {}, [] {});
                    next = lines.size();
                    break;
                }
                const std::shared_ptr<LineCopy> copy = plan.copy;
                ahead.Push([copy] { copy->Copy(); }, [copy] { copy->Undo(); });
            }
            ahead.Take();
            const Planned plan = std::move(planned.front());
            planned.pop_front();
            if (plan.error) std::rethrow_exception(plan.error);
            AddCopiedLine(*plan.copy, observations);
            ++done;
        }
    } catch (...) {
        batch.Release();
        throw;
    }
    batch.Release();

    // The slice viewer's records of the source go with the copy, also after a cancel.
    if (const auto info = sliceInfo_.find(collectionId); info != sliceInfo_.end())
        sliceInfo_[copyId] = info->second;
    if (const auto settings = gridSettings_.find(collectionId); settings != gridSettings_.end())
        gridSettings_[copyId] = settings->second;
    return copyId;
}

}  // namespace Orlo
