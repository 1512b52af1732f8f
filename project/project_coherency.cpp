// Keeping memory, disk and database in step: the check of the collection cache against the database (and
// the work folder), and the copy of a line's fiducial observations into its trace headers.

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/database.h"
#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/interp/observation.h"
#include "database/interp/shapes/shape.h"
#include "database/interp/shapes/shape_type.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "project/line_data/gpr_line_data.h"
#include "project/project.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"

namespace fs = std::filesystem;

namespace Orlo {

namespace {

/// Where the trace header keeps its flag and its comment.
constexpr std::size_t kFlagOffset = 96;
constexpr std::size_t kCommentOffset = 100;
// The comment field covers bytes 100 to 127. SyncFlags copies at most 27 characters into it, so
// its last byte stays zero and ends the text.
constexpr std::size_t kCommentBytes = 28;

/// Whether a stored name exists below the folder. A name that would lead out of it is not the project's
/// file, so it counts as missing.
bool ExistsBelow(const fs::path& base, const std::string& stored) {
    // An empty result means that the joined path would leave the base, and the disk is then not
    // looked at.
    const std::optional<fs::path> joined = CheckedJoin(base, stored);
    return joined && ExistsIgnoringCase(*joined);
}

std::string MissingAttachment(const std::string& path) {
    return "Attachment " + path + " is in the database but does not exists in the filesystem.";
}

/// The stored paths of the rows the statement yields (it comes stepped once).
std::vector<std::string> Pathnames(DB::CDatabase& db, DB::StmtPtr stmt) {
    // The status tested by the loop belongs to the database and not to the statement. Rows are
    // therefore gathered first, and callers do their own work on the finished list. A NULL
    // pathname becomes an empty string.
    std::vector<std::string> paths;
    for (; db.Status() == DB::DB_ROW; db.Step(stmt)) {
        const char* path = nullptr;
        db.GetColumn(stmt, &path, "pathname");
        paths.emplace_back(path ? path : "");
    }
    return paths;
}

void WriteFlag(char* header, float value) {
    // Copying the bytes avoids writing a float through a char pointer, which may not be aligned
    // for one. The four bytes, 96 to 99, end just before the comment field.
    std::memcpy(header + kFlagOffset, &value, sizeof value);
}

}  // namespace

// Compares in both directions: first each database collection and its lines against the cache,
// then each cached collection and its lines against the database. Only these differences make the
// result false. Missing files and folders are reported to the messenger but leave the result
// alone, so checkFiles has no visible effect without a messenger.
bool Project::CheckCacheCoherency(IMessenger* messenger, bool checkFiles) {
    // With no database to compare against, only an empty cache can agree.
    if (!db_) return collections_.empty();
    bool agree = true;
    const fs::path work = WorkDir();
    const auto report = [messenger](const std::string& text) {
        if (messenger) messenger->InfoMessage(text);
    };

    if (checkFiles) {
        std::vector<std::string> attachments;
        AttachmentQuery(attachments);
        for (const std::string& path : attachments)
            if (!ExistsBelow(work, path)) report(MissingAttachment(path));
    }

    for (DB::record_iter<DB::CDBCollection> c(*db_, 1), end(*db_, 0); c != end; ++c) {
        const std::string folder = c->Folder().string();
        const std::string name = c->Name().string();
        if (checkFiles) {
            if (!ExistsBelow(work, folder))
                report("Collection " + name + " is in the database but not in the filesystem.");
            const std::optional<fs::path> base = CheckedJoin(work, folder);
            DB::CDBCollection record(*c);
            for (const std::string& path : Pathnames(*db_, record.AttachmentQuery())) {
                // An attachment row that names the collection's own folder is not a file inside it
                // and is skipped. Both paths take the same conversions first, so that they are
                // compared in one form.
                if (sq_stricmp(NativeToStored(StoredToNative(path)).c_str(),
                               NativeToStored(StoredToNative(folder)).c_str()) == 0)
                    continue;
                if (!base || !ExistsBelow(*base, path)) report(MissingAttachment(path));
            }
        }
        const auto cached = collections_.find(c->Id());
        if (cached == collections_.end()) {
            agree = false;
            // Without a messenger only the result matters, and it is already false, so looking
            // further in this loop gains nothing. With one, the loop goes on to report every
            // difference.
            if (!messenger) break;
            report("Collection " + name + " is in the database but not in the cache.");
            continue;
        }
        const std::optional<fs::path> base = CheckedJoin(work, folder);
        // The cached ids are collected once per collection, so that each database line below needs
        // only a set lookup.
        std::set<int32_t> cachedLines;
        for (auto it = cached->second->line_cbegin(); it != cached->second->line_cend(); ++it)
            cachedLines.insert(it->first);
        for (DB::record_iter<DB::CDBGprLine> l(*db_, c->Id()), lend(*db_, 0); l != lend; ++l) {
            const std::string lineName = l->Name().string();
            if (checkFiles) {
                if (!base || !ExistsBelow(*base, l->FileName().string()))
                    report("Line " + lineName + " is in the database but not in the filesystem.");
                DB::CDBGprLine line(*l);
                for (const std::string& path : Pathnames(*db_, line.AttachmentQuery()))
                    if (!base || !ExistsBelow(*base, path)) report(MissingAttachment(path));
            }
            if (!cachedLines.count(l->Id())) {
                agree = false;
                if (!messenger) break;
                report("Line " + lineName + " is in the database but not in the line cache.");
            }
        }
    }

    for (const auto& [id, collection] : collections_) {
        DB::StmtPtr found = DB::CDBCollection::FindById(*db_, id);
        // The status is read while the lookup is still the last thing the database did, before the
        // statement is released and the line rows are read.
        const bool present = db_->Status() == DB::DB_ROW;
        found.reset();
        if (!present) {
            agree = false;
            report("Collection " + collection->Name().string() + " is in the cache but not in the database.");
            continue;
        }
        for (auto it = collection->line_cbegin(); it != collection->line_cend(); ++it) {
            const DB::CDBGprLine row(*db_, it->first);
            // A row that was not found reads back with id 0, which no stored line uses here.
            if (row.Id() != 0) continue;
            agree = false;
            report("Line " + it->second->Name().string() + " is in the cache but not in the database.");
        }
    }
    return agree;
}

// Loads the line's data, edits the trace headers in memory and saves the file once at the end. An
// unknown line, an empty location, or data or headers that cannot be had end the call quietly,
// while a failed save throws.
void Project::SyncFlags(int lineId, bool clearFirst) {
    if (lineId <= 0 || !db_) return;
    const DB::CDBGprLine row(*db_, lineId);
    if (row.Id() == 0) return;
    change_directory inWork(WorkDir());
    const fs::path location = row.GprFileLocation(false);
    if (location.empty()) return;
    // Locking the weak pointer gives a null pointer when no shared_ptr owns the project, where
    // shared_from_this would throw.
    const std::shared_ptr<IGprLineData> data = GprLineData::MakeGprLine(weak_from_this().lock(), location);
    if (!data) return;
    std::optional<TraceHeaderView> headers = data->TraceHeaders(nullptr);
    if (!headers) return;
    // Both bounds are inclusive, so the loop and the range test below accept the last index
    // itself.
    const long long first = data->TraceIdxBegin();
    const long long last = data->TraceIdxLast();

    if (clearFirst)
        for (long long trace = first; trace <= last; ++trace) WriteFlag(&(*headers)[trace][0], 0.0f);

    bool written = false;
    for (auto it = row.ObservationsBegin(), end = row.ObservationsEnd(); it != end; ++it) {
        const DB::CObservation& observation = *it;
        if (!observation.HasShape() || observation.GetShape().ShapeId() != DB::CShapeType::Fiducial) continue;
        // Positions and titles come from outside files: a flag lands only on a trace the line has, and the
        // title never runs past its field.
        const double position = std::floor(observation.Get().trace_num + 0.5) - 1.0;
        // Trace numbers count from 1 and are rounded to the nearest trace: 12.4 gives index 11 and
        // 12.5 gives index 12. The range is tested on the double, before the cast, because
        // converting NaN or a value too large for long long is undefined.
        if (!std::isfinite(position) || position < static_cast<double>(first) ||
            position > static_cast<double>(last))
            continue;
        char* header = &(*headers)[static_cast<long long>(position)][0];
        WriteFlag(header, 1.0f);
        const char* title = observation.Get().title.get();
        const std::size_t length = title ? ::strnlen(title, kCommentBytes - 1) : 0;
        // The whole field is zeroed even without a title, so that no tail of a longer earlier
        // comment survives. A 40-character title leaves 27 characters and a zero.
        std::memset(header + kCommentOffset, 0, kCommentBytes);
        if (length) std::memcpy(header + kCommentOffset, title, length);
        written = true;
    }
    if (!written) return;
    if (data->Save(location.string(), nullptr) != 0)
        throw CError(-1600, "Cannot save the flags of the line " + location.string(), 5, "project");
}

}  // namespace Orlo
