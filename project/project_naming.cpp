// Names, tests, look-ups, counts and listings of the project's items.

#include <climits>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lookup_seams.h"
#include "database/records/position_set.h"
#include "project/project.h"
#include "project/project_p.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Orlo {
namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareIgnoringAsciiCase(a, b) == 0;
}

/// The collection row that the statement stands on, or nothing when the query found no row.
std::shared_ptr<DB::CDBCollection> FoundCollection(DB::CInterpDatabase& db, DB::StmtPtr stmt) {
    // The status belongs to the database, not to the statement, so no other query may run on db
    // between the look-up and this test.
    if (db.Status() != DB::DB_ROW) return {};
    return std::make_shared<DB::CDBCollection>(db, std::move(stmt));
}

}  // namespace

// A given path that is not an existing folder comes back unchanged, even if something already lies
// there, and taken is not asked. A folder, or no path at all, gets the default name, which
// next_item_name works out against taken.
fs::path Project::DetermineFilename(const char* path, const IExists& taken) {
    const bool given = path && *path;
    std::error_code ec;
    const bool folder = given && fs::is_directory(fs::status(path, ec)) && !ec;
    if (given && !folder) return fs::path(path);
    const fs::path candidate = folder ? fs::path(path) / _new_project : fs::path(_new_project);
    return cfile::next_item_name(candidate, &taken, cfile::NIS_AFTER_HIGHEST);
}

bool Project::_exists(const fs::path& path) const {
    std::error_code ec;
    // Looks at the link itself rather than its target, so a dangling symbolic link counts as
    // existing; a status that cannot be read answers false.
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && fs::exists(status);
}

// Reads the database, not the collection cache. A null or empty line asks about the collection
// alone, and line names are compared without regard to case.
bool Project::Exists(const char* collection, const char* line) const {
    if (!db_ || !collection) return false;
    const auto row = FoundCollection(*db_, DB::CDBCollection::FindByName(*db_, collection));
    if (!row) return false;
    if (!line || !*line) return true;
    for (DB::record_iter<DB::CDBGprLine> it(*db_, row->Id()), end(*db_, 0); it != end; ++it)
        if (SameIgnoringCase(it->Name().string(), line)) return true;
    return false;
}

// The collection id is passed as stored, not negated as in FindItem; a lineId of 0 asks about the
// collection alone.
bool Project::Exists(int collectionId, int lineId) const {
    if (!db_) return false;
    const auto row = FoundCollection(*db_, DB::CDBCollection::FindById(*db_, collectionId));
    if (!row) return false;
    if (lineId == 0) return true;
    for (DB::record_iter<DB::CDBGprLine> it(*db_, row->Id()), end(*db_, 0); it != end; ++it)
        if (it->Id() == lineId) return true;
    return false;
}

// Gives the folder as the record holds it, without the work folder that List puts in front; an
// unknown collection gives an empty string.
std::string Project::CollectionLocation(const char* collection) const {
    if (!collection) return {};
    const auto found = Collection(std::string(collection));
    return found ? found->Folder().string() : std::string();
}

// The collection is the path's first element, while line receives the whole path: Grid1/a gives
// Grid1 and Grid1/a. An empty path leaves both outputs as they were.
CollectionType Project::LineAndCollectionNames(const std::string& path, std::string& collection,
                                               std::string& line) {
    const fs::path p(path);
    if (p.empty()) return COLLECTION_NONE;
    collection = p.begin()->string();
    line = p.string();
    return Type(fs::path(collection));
}

bool Project::FindItem(int& collectionId, int& lineId, int itemId) const {
    if (!db_) return false;
    // One look-up by key finds what walking every collection's lines would: a collection of this project,
    // and a line of it that has its header's file row, the rows the walk visits. The tree resolves every
    // item this way, so a walk per item made a large project's tree quadratic.
    if (itemId < 0) {
        DB::CDBCollection::FindById(*db_, -itemId);
        if (db_->Status() != DB::DB_ROW) return false;
        collectionId = -itemId;
        return true;
    }
    DB::StmtPtr stmt = db_->Prepare(
        "SELECT gpr_line.collection_id AS collection_id FROM gpr_line, file, collection "
        "WHERE gpr_line.gpr_line_id = ?1 AND gpr_line.gpr_file_id = file.file_id "
        "AND collection.collection_id = gpr_line.collection_id AND collection.project_id = 1;");
    db_->Bind(stmt, 1, static_cast<int32_t>(itemId));
    db_->Step(stmt);
    if (db_->Status() != DB::DB_ROW) return false;
    int32_t found = 0;
    db_->GetColumn(stmt, &found, "collection_id");
    collectionId = found;
    lineId = itemId;
    return true;
}

// Unlike the overload with ids, this one searches the cache and hands out the cached collection
// itself. Both outputs are cleared first, so nothing from an earlier call survives a failure.
bool Project::FindItem(std::shared_ptr<DB::CDBCollection>& collection, std::shared_ptr<DB::CDBGprLine>& line,
                       int itemId) {
    collection.reset();
    line.reset();
    if (itemId < 0) {
        collection = Collection(-itemId);
        return true;
    }
    if (itemId == 0) return false;
    // An empty cache is taken as not yet filled, so a project without collections goes through the
    // filling on each call.
    if (collections_.empty()) FillCollectionCache();
    for (const auto& [id, cached] : collections_)
        if (auto found = cached->Line(itemId)) {
            collection = cached;
            line = std::move(found);
            return true;
        }
    return false;
}

std::shared_ptr<const DB::CDBCollection> Project::FindCollection(const fs::path& name) const {
    DB::NoteNameLookup();
    if (collections_.empty()) FillCollectionCache();
    for (const auto& [id, collection] : collections_)
        if (SameIgnoringCase(collection->Name().string(), name.string())) return collection;
    return {};
}

void Project::List(std::ostream& out) const {
    out << "Listing for project: " << QuotedPath(ProjectPath().string()) << std::endl;
    if (!db_) return;
    for (DB::record_iter<DB::CDBCollection> c(*db_, 1), end(*db_, 0); c != end; ++c) {
        // GRID is padded to the seven characters of LINESET so that the columns line up.
        out << (c->IsGrid() ? "GRID   " : "LINESET") << '\t' << QuotedPath(c->Name().string())
            << "\tLocation:\t" << (WorkDir() / c->Folder()).string() << std::endl;
        for (DB::record_iter<DB::CDBGprLine> l(*db_, c->Id()), lend(*db_, 0); l != lend; ++l)
            out << '\t' << l->twig_str() << ' ' << QuotedPath(l->FileName().string()) << std::endl;
    }
}

size_t Project::LineCount() const {
    if (!db_) return 0;
    size_t count = 0;
    for (DB::record_iter<DB::CDBCollection> c(*db_, 1), end(*db_, 0); c != end; ++c)
        count += static_cast<size_t>(c->LineCount());
    return count;
}

// The rows are counted by the database instead of being loaded; a null or unknown name, or no open
// database, counts 0.
size_t Project::LineCount(const char* collection) const {
    if (!db_ || !collection) return 0;
    const auto found = Collection(std::string(collection));
    if (!found) return 0;
    DB::StmtPtr stmt = db_->Prepare("SELECT COUNT(*) AS count FROM gpr_line WHERE collection_id = ?1;");
    db_->Bind(stmt, 1, static_cast<int32_t>(found->Id()));
    db_->Step(stmt);
    int32_t count = 0;
    if (db_->Status() == DB::DB_ROW) db_->GetColumn(stmt, &count, "count");
    return static_cast<size_t>(count);
}

// Appends the position set names of all lines, collection by collection, and returns the index of
// the first one equal to name, or INT_MAX for none. The index counts from this call's first entry,
// so it fits names only if the list came in empty. With sets a, b, b and name b, the result is 1
// and names grows by three.
int Project::GetLinePaths(std::list<std::string>& names, std::string name) {
    int result = INT_MAX;
    int n = 0;
    if (!db_) return result;
    for (DB::record_iter<DB::CDBCollection> c(*db_, 1), end(*db_, 0); c != end; ++c)
        for (DB::record_iter<DB::CDBGprLine> l(*db_, c->Id()), lend(*db_, 0); l != lend; ++l)
            for (auto s = l->PositionSetBegin(), send = l->PositionSetEnd(); s != send; ++s) {
                const std::string set = s->Name();
                names.push_back(set);
                // The INT_MAX test keeps a later duplicate from replacing the first match.
                if (result == INT_MAX && set == name)
                    result = n;
                else
                    ++n;
            }
    return result;
}

}  // namespace Orlo
