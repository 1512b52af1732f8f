// Adding files to a line: GPS and topography files read into the line's position sets (and, when asked,
// into the trace headers), older GPS files converted first, images and other attachments recorded, and
// the files a new one replaces kept under backup names.

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "database/core/database.h"
#include "database/core/file.h"
#include "database/records/collections/collection.h"
#include "database/records/image_file.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/my_dt1_file.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"
#include "utils/files/orlo_file.h"
#include "utils/files/path_lookup.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/gps_file_v2.h"

namespace fs = std::filesystem;

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
const char* const kSource = "Orlo::DB::CDBGprLine";

const char* TypeOf(EPosType kind) {
    return kind == POS_TOPO ? "TOPO" : "GPS";
}

/// Runs a file-system step; its errors leave as CError, so no library exception reaches the caller.
template <class F>
auto FileStep(const std::string& what, F&& step) {
    try {
        return step();
    } catch (const fs::filesystem_error& e) {
        throw CError(-1600, what + ": " + e.code().message(), 3, kSource);
    }
}

/// The folder currently made the line's base; relative item paths resolve against it.
fs::path CurrentFolder() {
    return FileStep("Cannot read the current folder", [] { return fs::current_path(); });
}

/// A path as a file row stores it: relative paths in the stored form with the line's separator,
/// absolute ones (files outside the project that were recorded where they lie) as they are.
std::string StoredForm(const fs::path& path, char separator) {
    if (path.is_absolute()) return path.string();
    return NativeToStored(path.lexically_normal(), separator);
}

/// Refuses a path below the current folder that a stored or typed name could lead elsewhere.
void RequireContained(const fs::path& path) {
    const std::optional<ResolvedFolder> current = ResolvedFolder::Current();
    if (!current) throw CError(-1600, "Cannot read the current folder", 3, kSource);
    if (path.is_absolute() || !current->Join(path.generic_string()))
        throw CError(-1600, "Not a path inside the collection folder: " + path.string(), 3, kSource);
}

/// The existing file that `path` names (any case), or the path itself.
fs::path Existing(const fs::path& path) {
    return FindExistingPath(path).value_or(path);
}

bool SameExistingFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec) && !ec;
}

/// Renames `from` to `to`, replacing it; across file systems the file is copied and the source removed.
void MoveReplacing(const fs::path& from, const fs::path& to) {
    FileStep("Cannot move " + from.string() + " to " + to.string(), [&] {
        std::error_code ec;
        fs::rename(from, to, ec);
        if (ec == std::errc::cross_device_link) {
            fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            fs::remove(from);
        } else if (ec) {
            throw fs::filesystem_error("rename", from, to, ec);
        }
    });
}

/// Trace-header topography in metres: the headers hold it in the line's position unit when that is a
/// length, else in metres.
double TopoMetres(float value, Enum<UNIT_TYPE> unit) {
    const double metres = Convert(static_cast<double>(value), unit, kMetres, -1);
    return std::isfinite(metres) ? metres : static_cast<double>(value);
}

}  // namespace

// ------------------------------------------------------------------------------------------ line folder

std::string CDBGprLine::LineFolder() const {
    return StoredParent(RequireHeaderFile("Orlo::DB::CDBGprLine::LineFolder").Get().pathname.value_or(""));
}

fs::path CDBGprLine::LineItemPath(const char* extension) const {
    const std::string name = Name().string() + "." + extension;
    const std::string folder = LineFolder();
    const std::string stored = folder.empty() ? name : StoredJoin(folder, name);
    const fs::path path = StoredToNative(stored);
    RequireContained(path);
    return path;
}

// ---------------------------------------------------------------------------------------------- import

bool CDBGprLine::ImportPositionSet(const fs::path& source, const fs::path& setName, EPosType kind, bool stuff,
                                   bool elevations, double latency, double offsetX, double offsetY,
                                   double offsetZ, double filterWidth, bool takeCorrections) {
    if (kind != POS_GPS && kind != POS_TOPO) return false;
    if (kind == POS_GPS && !takeCorrections) {
        latency = gps_latency_;
        offsetX = gps_offset_x_;
        offsetY = gps_offset_y_;
        offsetZ = gps_offset_z_;
        filterWidth = gps_filter_width_m_;
    }
    std::shared_ptr<GprParam> header;
    std::shared_ptr<const SGprParam> values;
    if (kind == POS_TOPO) {
        header = GetGprParam();
        if (header) values = std::as_const(*header).GetGprParam();
        if (!values) return false;
    }
    PositionList positions;
    const int count =
        CPositionSet::GetPositionData(FileName(), ResolveExistingPath(source), values.get(), &positions, true,
                                      latency, offsetX, offsetY, offsetZ, filterWidth);
    if (count <= 0 || positions.empty()) return false;

    // The old set goes and the new one comes in one step: a failure on the way keeps the old set.
    CDatabase& db = DB();
    const std::string type = TypeOf(kind);
    position_sets_.erase(type);
    CSavePoint replace(db, "import_position_set");
    int32_t oldSet = 0;
    if (id_ != 0) {
        for (auto stmt = CPositionSet::FindByParentId(db, id_); db.Status() == DB_ROW; db.Step(stmt)) {
            CPositionSet set(db, stmt);
            if (set.Type() == type) {
                oldSet = set.Id();
                break;
            }
        }
    }
    if (oldSet != 0) {
        // The rows go in one statement: a GPS set holds a row for every fix.
        auto clear = db.Prepare("DELETE FROM line_position WHERE position_set_id = ?1;");
        db.Bind(clear, 1, oldSet);
        db.Step(clear);
        CRecord::Delete(db, "position_set", oldSet);
    }
    CPositionSet set(db, id_, type, setName, "");
    set.Write();
    if (set.Id() != 0) {
        // One row object written as a new row for each position, so its insert is prepared once.
        CLinePosition<double> row(db, set.Id(), Position<double>(), 0.0);
        for (const auto& position : positions) {
            row.Id(0);
            row.Init(set.Id(), Position<double>(*position), position->Trace());
            row.Write();
        }
        // The trace headers are written last, so that a refused write leaves both the files and the old
        // set as they were. A trace file written here is read again for the line's status.
        if (stuff) setupTraceLoad_.reset();
        if (stuff &&
            !MyDT1File::StuffTraceHeaders(HeaderPath().string(), PositionIterator(positions.cbegin()),
                                          PositionIterator(positions.cend()), kind, elevations))
            return false;
    }
    replace.Release();
    if (kind == POS_GPS) {
        gps_latency_ = latency;
        gps_offset_x_ = offsetX;
        gps_offset_y_ = offsetY;
        gps_offset_z_ = offsetZ;
        gps_filter_width_m_ = filterWidth;
    }
    return true;
}

void CDBGprLine::CreateBackup(const fs::path& path, bool dropRow) {
    CDatabase& db = DB();
    RequireContained(path);
    fs::path backup = path;
    backup += ".BAK";
    if (ExistsIgnoringCase(backup)) backup = cfile::next_item_name(backup, nullptr, cfile::NIS_AFTER_HIGHEST);
    RequireContained(backup);
    const char separator = StoredSeparator(header_file_ ? header_file_->Get().pathname.value_or("") : "");

    // The row goes only when the file has moved: a failed move keeps both.
    CSavePoint keep(db, "create_backup");
    if (dropRow) {
        const int32_t owner = id_ != 0 ? id_ : 1;
        const EFileOwnerType ownerType = id_ != 0 ? FILE_OWNER_GPR_LINE : FILE_OWNER_PROJECT;
        int32_t dropped = 0;
        for (auto stmt = CFile::FindByType(db, owner, ownerType); db.Status() == DB_ROW; db.Step(stmt)) {
            CFile row(db, stmt);
            if (CFile::SameFile(StoredToNative(row.Get().pathname.value_or("")), path)) {
                dropped = row.Id();
                break;
            }
        }
        if (dropped != 0) {
            CRecord::Delete(db, "file", dropped);
            if (dropped == topo_file_id_) topo_file_id_ = 0;
            if (dropped == gps_file_id_) gps_file_id_ = 0;
        }
    }
    FileStep("Cannot back up " + path.string(), [&] { fs::rename(path, backup); });
    CFile(db, fs::path(StoredForm(backup, separator)), FILE_OWNER_GPR_LINE, id_).Write();
    keep.Release();
}

int CDBGprLine::AddItemGP2(const fs::path& source, bool stuff, bool copy, bool move, bool elevations,
                           double latency, double offsetX, double offsetY, double offsetZ,
                           double filterWidth) {
    CDatabase& db = DB();
    const fs::path destination = LineItemPath("GP2");
    const fs::path from = ResolveExistingPath(source);
    const bool inPlace = SameExistingFile(from, Existing(destination));
    const bool rewrite = copy && !move && !inPlace && from.stem() != Name();
    // A file that is written under the line's name is read whole first: one that cannot be rewritten
    // changes nothing.
    GpsFileV2 rewritten;
    if (rewrite && !rewritten.Load(from.string().c_str(), true)) return -1;
    const char separator = StoredSeparator(header_file_->Get().pathname.value_or(""));
    // The set is named after the line's file in the stored form, as its file row names it.
    const fs::path setName = StoredForm(destination, separator);
    if (!ImportPositionSet(from, setName, POS_GPS, stuff, elevations, latency, offsetX, offsetY, offsetZ,
                           filterWidth, true))
        return -1;

    fs::path recorded = destination;
    if (copy) {
        if (inPlace) {
            recorded = Existing(destination);
        } else {
            if (ExistsIgnoringCase(destination)) CreateBackup(Existing(destination), false);
            if (move) {
                MoveReplacing(from, destination);
            } else if (rewrite) {
                if (!rewritten.Save(destination.string().c_str(), false))
                    throw CError(-1600, "Cannot write " + destination.string(), 3, kSource);
            } else {
                const fs::path target = destination.parent_path() / from.filename();
                RequireContained(target);
                recorded = cfile::copy_file(from, target, nullptr, CB_OVERWRITE, false, false);
            }
        }
        const fs::path topo = LineItemPath("TOP");
        if (elevations && ExistsIgnoringCase(topo)) CreateBackup(Existing(topo), true);
    } else if (move) {
        cfile::copy_file(from, destination, nullptr, CB_OVERWRITE, true, false);
    } else {
        // Nothing was written to the line's folder: the row names the file the positions came from.
        recorded = source;
    }
    CFile row(db, fs::path(StoredForm(recorded, separator)), FILE_OWNER_GPR_LINE, id_);
    row.Write();
    gps_file_id_ = row.Id();
    Write();
    return gps_file_id_;
}

int CDBGprLine::AddItemGPS(const fs::path& source, bool stuff, bool copy, bool elevations) {
    CDatabase& db = DB();
    const char separator = StoredSeparator(RequireHeaderFile(kSource).Get().pathname.value_or(""));
    CFile sourceRow(db, fs::path(StoredForm(source, separator)), FILE_OWNER_GPR_LINE, id_);
    GpsFileV2 converted;
    if (converted.LoadV1(source.string().c_str(), HeaderPath().string().c_str()) < 0) return -1;
    sourceRow.Write();
    // The converted file is ours alone: a file of that name that is already there stays untouched.
    fs::path temporary = source;
    temporary += ".gp2";
    if (ExistsIgnoringCase(temporary))
        temporary = cfile::next_item_name(temporary, nullptr, cfile::NIS_FIRST_FREE);
    if (!converted.Save(temporary.string().c_str(), false)) return -1;
    const auto removeTemporary = [&] {
        std::error_code ec;
        fs::remove(temporary, ec);
    };
    int result = -1;
    try {
        result = AddItemGP2(temporary, stuff, copy, true, elevations, 0.0, 0.0, 0.0, 0.0, 0.0);
    } catch (...) {
        removeTemporary();
        throw;
    }
    removeTemporary();
    return result;
}

int CDBGprLine::AddItemTOPO(const fs::path& source, bool stuff, bool copy) {
    CDatabase& db = DB();
    const fs::path destination = LineItemPath("TOP");
    const fs::path from = ResolveExistingPath(source);
    const bool inPlace = SameExistingFile(from, Existing(destination));
    const char separator = StoredSeparator(header_file_->Get().pathname.value_or(""));
    const fs::path setName = StoredForm(destination, separator);
    if (!ImportPositionSet(from, setName, POS_TOPO, stuff, true, 0.0, 0.0, 0.0, 0.0, 0.0, true)) return -1;
    fs::path recorded = destination;
    if (copy) {
        if (inPlace) {
            recorded = Existing(destination);
        } else {
            if (ExistsIgnoringCase(destination)) CreateBackup(Existing(destination), false);
            FileStep("Cannot copy " + from.string() + " to " + destination.string(),
                     [&] { fs::copy_file(from, destination); });
        }
    } else {
        recorded = source;
    }
    CFile row(db, fs::path(StoredForm(recorded, separator)), FILE_OWNER_GPR_LINE, id_);
    row.Write();
    topo_file_id_ = row.Id();
    Write();
    return topo_file_id_;
}

int CDBGprLine::AddItem(const fs::path& item, const fs::path& folder, bool copy,
                        const std::shared_ptr<IMessenger>& messenger, bool stuff, double latency,
                        double offsetX, double offsetY, double offsetZ, double filterWidth) {
    std::optional<change_directory> here;
    if (!folder.empty()) here.emplace(folder);
    const std::string extension = item.extension().string();
    const bool elevations = messenger != nullptr;
    if (EqualsIgnoringAsciiCase(extension, ".gp2"))
        return AddItemGP2(item, stuff, copy, false, elevations, latency, offsetX, offsetY, offsetZ,
                          filterWidth);
    if (EqualsIgnoringAsciiCase(extension, ".top")) return AddItemTOPO(item, stuff, copy);

    const char separator = StoredSeparator(RequireHeaderFile(kSource).Get().pathname.value_or(""));
    fs::path working = item;
    if (copy) {
        const std::string lineFolder = LineFolder();
        const fs::path target = StoredToNative(lineFolder) / ResolveExistingPath(item).filename();
        RequireContained(target);
        // A file copied over one of the line's own may be its trace file: that is read again.
        if (!SameExistingFile(ResolveExistingPath(item), target)) setupTraceLoad_.reset();
        working = cfile::copy_file(item, target, nullptr, CB_OVERWRITE, false, false);
        if (working.empty()) throw CError(-1600, "Cannot copy " + item.string(), 3, kSource);
    }
    fs::path converted = item;
    converted.replace_extension("GP2");
    if (EqualsIgnoringAsciiCase(extension, ".gps") && (copy || !ExistsIgnoringCase(converted)))
        return AddItemGPS(working, stuff, copy, elevations);
    CFile row(DB(), fs::path(StoredForm(working, separator)), FILE_OWNER_GPR_LINE, id_);
    row.Write();
    return row.Id();
}

// ------------------------------------------------------------------------------ sets, images and topo

std::shared_ptr<CPositionSet> CDBGprLine::AddPositionSet(const fs::path& name, const std::string& type,
                                                         const char* info) {
    return std::make_shared<CPositionSet>(DB(), id_, type, name, info);
}

std::shared_ptr<CDBImageFile> CDBGprLine::AddImage(const fs::path& image,
                                                   const SCoordinateSystem& placement) {
    auto file = std::make_shared<CDBImageFile>(DB(), image, FILE_OWNER_GPR_LINE, id_, placement);
    file->Write();
    return file;
}

void CDBGprLine::TopoFromTraceHeaders(const SGprParam& header, CDT1File& traces) {
    CDatabase& db = DB();
    // A second run replaces the rows of the first rather than adding a copy of each.
    CSavePoint replace(db, "trace_topo");
    CPositionSet set(db, id_, "topo", fs::path("Trace topo"), "");
    set.StorageUnits(header.StepSizeUsed.units);
    set.Write();
    auto clear = db.Prepare("DELETE FROM line_position WHERE position_set_id = ?1;");
    db.Bind(clear, 1, set.Id());
    db.Step(clear);
    double datum = 0.0;
    if (header.TopoShifted) {
        datum = header.TopoDatum(kMetres);
        if (!std::isfinite(datum)) datum = header.TopoDatum.value;
    }
    const Enum<UNIT_TYPE> unit = header.StepSizeUsed.units;
    for (uint32_t i = 0; i < header.NumTraces; ++i) {
        const SDT1TraceHeader* trace = traces.GetTraceHdrPtr(static_cast<int32_t>(i));
        if (!trace) break;
        Position<double> point(0.0, 0.0, TopoMetres(trace->TopoData, unit) + datum, kMetres);
        // Positions count traces from 1.
        point.Trace(i + 1.0);
        set.AddPosition(point);
    }
    replace.Release();
}

// --------------------------------------------------------------------------------------- GPS corrections

bool CDBGprLine::UpdateGPSOffsetLatency(double latency, double offsetX, double offsetY, double offsetZ,
                                        double filterWidth) {
    CDBCollection collection(DB(), collection_id_);
    const fs::path folder = collection.Folder();
    if (folder.empty() || !CheckedJoin(CurrentFolder(), folder.generic_string()))
        throw CError(-1600, "The line's collection has no folder inside the work folder", 3, kSource);
    change_directory here(folder);
    if (!HasGps()) return false;
    return AddItemGP2(LineItemPath("GP2"), true, false, false, offsetZ != 0.0, latency, offsetX, offsetY,
                      offsetZ, filterWidth) > 0;
}

}  // namespace Orlo::DB
