// A collection's lines and files: importing lines from their headers with the files beside them, copying
// attachments into the folder, recording images and deleting single lines.

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "database/core/database.h"
#include "database/core/file.h"
#include "database/core/interp_database.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/image_file.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/gps/cgps.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

constexpr const char* kSource = "collection";

/// The collection's folder below the current folder (the work folder). The folder name is stored, so
/// it may only lead to a folder inside the work folder: files are copied, imported and written there.
fs::path CheckedFolder(const CDBCollection& collection) {
    const std::string stored = collection.Folder().string();
    const std::optional<ResolvedFolder> work = ResolvedFolder::Current();
    std::optional<fs::path> folder;
    if (work) folder = work->Join(stored);
    if (!folder)
        throw CError(-1600, "Collection folder is not a folder of the work folder: " + stored, 3, kSource);
    return *folder;
}

/// Lines and files are recorded under the collection's id: a collection not yet written has none.
void RequireRow(const CDBCollection& collection, const char* source) {
    if (collection.Id() == 0)
        throw CError(-1600, "The collection is not stored yet: " + collection.Name().string(), 3, source);
}

CInterpDatabase& ProjectDatabase(CDatabase& db, const char* source) {
    auto* project = dynamic_cast<CInterpDatabase*>(&db);
    if (!project) throw CError(-1600, "The collection's database is not a project database", 5, source);
    return *project;
}

}  // namespace

// ------------------------------------------------------------------------------------------ importing lines

std::shared_ptr<std::pair<int, char>> CDBCollection::ReadLines() const {
    auto zone = std::make_shared<std::pair<int, char>>(0, static_cast<char>(0));
    const fs::path folder = CheckedFolder(*this);

    // The headers and their files are listed before any import: an import adds files (copies, backups)
    // to the folder, and a listing that changes under its iterator may show them or not. Each import
    // makes the folder current by itself.
    std::vector<std::pair<std::string, std::list<fs::path>>> lines;
    {
        change_directory here(folder);
        std::error_code ec;
        for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code kind;
            if (!it->is_regular_file(kind) || kind) continue;
            const fs::path name = it->path().filename();
            if (CFile::IsType(name, "hd")) lines.emplace_back(name.string(), std::list<fs::path>());
        }
        if (ec) throw CError(-1600, "Cannot list the collection folder: " + ec.message(), 3, kSource);
        for (auto& [header, files] : lines) CFile::GetLikeFiles(header, files);
    }

    const ICollection& self = *this;
    for (auto& [header, files] : lines)
        self.AddLine(header, fs::path(header).stem().string(), files, nullptr, zone.get(), nullptr, nullptr,
                     true, false, Enum<UNIT_TYPE>(UNIT_TYPE::NONE));
    return zone;
}

int CDBCollection::AddLine(const fs::path& line, const std::string& name, std::list<fs::path>& files,
                           MessengerPtr messenger, std::pair<int, char>* zone, const IPosition* start,
                           const IPosition* end, bool copy, bool secondImport, Enum<UNIT_TYPE> unit) const {
    return AddLineFrom(line, name, files, std::move(messenger), zone, start, end, copy, secondImport, unit,
                       nullptr);
}

int CDBCollection::AddLineFrom(const fs::path& header, const std::string& name, std::list<fs::path>& files,
                               MessengerPtr messenger, std::pair<int, char>* zone, const IPosition* start,
                               const IPosition* end, bool copy, bool secondImport, Enum<UNIT_TYPE> unit,
                               const CDBGprLine* model) const {
    RequireRow(*this, "Orlo::DB::CDBCollection::AddLineFrom");
    const fs::path folder = CheckedFolder(*this);
    change_directory here(folder);

    CDatabase& db = DB();
    // The line's rows stand or fall together: a failure part way leaves none of them. Inside a copy's or
    // an import's batch this is a mark in its transaction; alone, it is the line's one commit.
    CSavePoint rows(db, "add_line");
    auto line = std::make_shared<CDBGprLine>(db, id_, header, model, name.c_str(), start, end, unit);
    line->Write();

    if (model)
        AddStuff(*line, files, copy, messenger, secondImport, model->GPSLatency(), model->GPSOffsetX(),
                 model->GPSOffsetY(), model->GPSOffsetZ(), model->GPSFilterWidthM());
    else
        AddStuff(*line, files, copy, messenger, secondImport, 0, 0, 0, 0, 0);

    if (zone) {
        auto gps = line->PositionSetByType("GPS");
        if (!gps) {
            *zone = {-1, static_cast<char>(255)};
        } else {
            record_iter<const CLinePosition<double>> first(db, gps->Id()), last(db, 0);
            if (first != last) {
                const CGps fix(*first, GPS_FORMAT_DD);
                *zone = {fix.ZoneNumber(kWgs84Ellipsoid), fix.ZoneLetter(kWgs84Ellipsoid)};
            }
        }
    }

    if (!line->LoadInterpFile() && messenger)
        messenger->ErrorMessage(
            "Failed to import interpretation from file into database, may due to the incorrect file format.");
    line->UpdateStatusAfterSetUp();
    rows.Release();
    // An empty cache is filled first: holding the new line alone, it would stand for the whole
    // collection to its readers.
    if (lines_.empty())
        fill_line_cache();
    else
        lines_[line->Id()] = line;
    return line->Id();
}

int CDBCollection::AddStuff(CDBGprLine& line, std::list<fs::path>& files, bool copy, MessengerPtr messenger,
                            bool secondImport, double latency, double offsetX, double offsetY, double offsetZ,
                            double filterWidth) const {
    int result = 0;
    for (const fs::path& file : files) {
        // The header is the line itself; the interpretation file has an import of its own.
        if (CFile::IsType(file, "hd") || CFile::IsType(file, "int")) continue;
        result = line.AddItem(file, fs::path(), copy, messenger, secondImport, latency, offsetX, offsetY,
                              offsetZ, filterWidth);
    }
    CInterpDatabase& project = ProjectDatabase(DB(), "Orlo::DB::CDBCollection::AddStuff");
    if (!hasInterps_) hasInterps_ = project.LineHasInterps(line.Id());
    if (!hasFids_) hasFids_ = project.LineHasFIDs(line.Id());
    return result;
}

// ------------------------------------------------------------------------------------- files and images

std::shared_ptr<CFile> CDBCollection::AddItem(const fs::path& source, const char* title,
                                              const char* description) {
    RequireRow(*this, "Orlo::DB::CDBCollection::AddItem");
    fs::path target = CheckedFolder(*this);
    // A grid file is named after its grid.
    const std::string extension = source.extension().string();
    if (EqualsIgnoringAsciiCase(extension, ".jql") || EqualsIgnoringAsciiCase(extension, ".cv2"))
        target /= fs::path(target.filename()).replace_extension(extension);
    const fs::path written = cfile::copy_file(source, target, nullptr, CB_RENAME_NEW, false, true);
    if (written.empty()) throw CError(-1600, "File was not copied: " + source.string(), 3, kSource);

    auto file =
        std::make_shared<CFile>(DB(), written.filename(), FILE_OWNER_COLLECTION, id_, title, description);
    file->Write();
    return file;
}

std::shared_ptr<CFile> CDBCollection::AddImage(const char* image, const SCoordinateSystem& system) {
    RequireRow(*this, "Orlo::DB::CDBCollection::AddImage");
    auto file = std::make_shared<CDBImageFile>(DB(), fs::path(image ? image : ""), FILE_OWNER_COLLECTION, id_,
                                               system);
    file->Write();
    return file;
}

// -------------------------------------------------------------------------------------------- deleting

void CDBCollection::DeleteLine(int32_t id) {
    CDBGprLine line(DB(), id);
    if (line.Id() == 0) {  // no such row: nothing to delete
        lines_.erase(id);
        return;
    }
    // The line's files are found through this collection's folder: a line of another collection would
    // take the files of a namesake here with it.
    if (line.CollectionID() != id_)
        throw CError(-1600, "The line belongs to another collection: " + line.FileName().string(), 3,
                     "Orlo::DB::CDBCollection::DeleteLine");
    // A refused folder leaves the line where it was, in the cache too.
    const fs::path folder = CheckedFolder(*this);
    lines_.erase(id);
    line.Delete(folder);
}

void CDBCollection::DeleteLine(const std::string& name) {
    if (auto line = Line(name)) DeleteLine(line->Id());
}

// ------------------------------------------------------------------------------------------------ range

record_iter<CDBGprLine> CDBCollection::begin() const {
    return record_iter<CDBGprLine>(DB(), id_);
}

record_iter<CDBGprLine> CDBCollection::end() const {
    return record_iter<CDBGprLine>(DB(), 0);
}

}  // namespace Orlo::DB
