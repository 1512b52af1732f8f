// Writing the database's view of a grid back into its grid file, before the slice viewer reads it or the
// grid is exported: each line's header settings, fiducials and start and end, and the grid's tie to GPS.

#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/core/interp_database.h"
#include "database/core/record.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "gridfile/qrb_jql120.h"
#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "transform/transform_matrix_2d.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/jql_line_fid.h"

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMetres = UNIT_TYPE::METER;
using Rel = ICoordinateRelationship;

/// The transform of a stored coordinate system, in metres.
Transform::CTransformMatrix2D TransformOf(const DB::SCoordinateSystem& system) {
    Transform::CTransformMatrix2D transform;
    transform.SetTransform(Transform::CCoordinateRelationship(system));
    return transform;
}

/// Writes one line's header settings, fiducials and first and last "Straight" positions into its node of
/// the document; false when any write failed or the line has a single position.
bool UpdateLineNode(QrbJql120& document, DB::CDBGprLine& line, const SGprParam& header) {
    bool ok = document.SetGprParamSettings(header);

    std::list<JqlLineFid> fids;
    line.GetFids(fids);
    if (!fids.empty())
        ok = ok && document.SetFids(QrbJql::FidIterator(fids.begin()), QrbJql::FidIterator(fids.end()));

    // The start, and the latest position after it as the end.
    std::list<JqlLinePos> ends;
    for (auto it = line.PositionBegin("Straight"), end = line.PositionEnd(); it != end; ++it) {
        JqlLinePos position(it->X(kMetres), it->Y(kMetres), it->Z(kMetres), kMetres);
        position.normalized_file_pos = ends.empty() ? 0.0 : 1.0;
        if (ends.size() == 2) ends.pop_back();
        ends.push_back(position);
    }
    // One position cannot say where the line runs: the file keeps what it had.
    if (!ends.empty()) ok = ok && ends.size() == 2 && document.SetPos(ends.begin(), ends.end());
    return ok;
}

}  // namespace

bool Project::UpdateCollectionJQL(std::shared_ptr<DB::CDBCollection> grid, std::string* why) {
    // Logged, and told to the caller who asks.
    const auto fail = [this, why](const std::string& reason) {
        LogLine("UpdateCollectionJQL: " + reason);
        if (why) *why = reason;
        return false;
    };
    if (!grid || !db_ || !grid->IsGrid()) return fail("no grid is selected");
    const std::optional<std::filesystem::path> file = CheckedJoin(WorkDir(), grid->Filename().string());
    if (!file)
        return fail("the grid file " + grid->Filename().string() + " does not lie in the project's folder");
    QrbJql120 document;
    try {
        if (document.Load(*file) != 1)
            return fail("the grid file " + grid->Filename().string() + " cannot be read");
    } catch (const CError& e) {
        return fail(e.what());
    }

    // The collection's lines in their natural order; the last line that reaches its node decides.
    std::vector<int32_t> lines;
    for (DB::record_iter<const DB::CDBGprLine> it(*db_, grid->Id()), end(*db_, 0); it != end; ++it)
        lines.push_back(it->Id());
    bool result = false;
    std::size_t unreadable = 0;
    for (const int32_t id : lines) {
        const std::shared_ptr<DB::CDBGprLine> line = grid->Line(id);
        // A line without its header row has no name to look for (and no settings to write).
        if (!line || line->FileName().empty() || !document.GotoLineNode(nullptr, line->Name().string()))
            continue;
        const std::shared_ptr<GprParam> header = line->ReloadGprParam();
        const std::shared_ptr<SGprParam> values = header ? header->GetGprParam() : nullptr;
        // A header that could not be loaded gives no settings of the line: none are written for it.
        if (!values || (line->Status() &
                        (DB::CDBGprLine::STATUS_HD_UNREADABLE | DB::CDBGprLine::STATUS_HD_MISSING)) != 0) {
            ++unreadable;
            continue;
        }
        result = UpdateLineNode(document, *line, *values);
    }
    if (lines.empty()) return fail("the grid has no lines");
    if (unreadable == lines.size())
        return fail("none of the grid's " + std::to_string(lines.size()) +
                    " line(s) could be read; their files are missing or damaged");
    if (!result)
        return fail("the grid file " + grid->Filename().string() + " could not be brought up to date");

    // The grid's tie to GPS: grid points (0, 0) and (0, 10) in UTM, then in latitude and longitude. Only a
    // project tied to the earth has one to give; anything else in the file would tie the grid to a place
    // it is not.
    const auto gps = GetGlobalCoordinateSystem(1);
    const auto local = grid->CoordinateSystem();
    if (gps && local && gps->TransformDefined() && UTMZoneValid()) {
        Transform::CTransformMatrix2D toProject = TransformOf(local->GetTransformation(kMetres));
        Transform::CTransformMatrix2D toGps = TransformOf(gps->GetTransformation(kMetres));
        auto toUtm = [&](double x, double y) {
            toProject.Transform(x, y);
            toGps.ReverseTransform(x, y);
            return S2DPoint(x, y);
        };
        const Transform::CCoordinateRelationship utmToGrid(toUtm(0, 0), S2DPoint(0, 0), toUtm(0, 10),
                                                           S2DPoint(0, 10), 0, Rel::eDestinationOrientation);
        Transform::SCoordinateRelationship tie = utmToGrid.Get();
        tie.derived_parameter = Rel::eSecondarySource;
        for (S2DPoint* point : {&tie.primary_source, &tie.secondary_source}) {
            Position<double> place(point->x, point->y, 0.0, kMetres);
            if (UTMToLatLong(place)) *point = S2DPoint(place.X(kMetres), place.Y(kMetres));
        }
        document.SetGpsToDataRelationship(tie);
    } else if (!gps) {
        LogLine("UpdateCollectionJQL: the project has no GPS coordinate system; the grid's GPS tie stays");
    }
    // The import leaves the grid file read-only: it gets its write bit back now that there is something to
    // write, and is saved by name, since the document settled at loading that a read-only file stays as
    // it is.
    if (!cfile::chmod(*file, 128))
        return fail("the grid file " + file->string() + " cannot be made writable");
    if (!document.Save(file->string().c_str()))
        return fail("the grid file " + file->string() + " could not be saved");
    return true;
}

}  // namespace Orlo
