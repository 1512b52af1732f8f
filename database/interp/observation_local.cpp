// The map points of an observation: its vertices placed along its line's draw position set, in the
// collection's local coordinates or in GPS coordinates.

#include <list>
#include <string>

#include "database/interp/observation.h"
#include "database/interp/report.h"
#include "database/records/collections/collection.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/position_set.h"
#include "utils/core/geometry/position.h"
#include "utils/gpr/gpr_desati.h"

namespace Orlo::DB {

namespace {

const Enum<UNIT_TYPE> kMetres(UNIT_TYPE::METER);

}  // namespace

Enum<UNIT_TYPE> CObservation::LocalCoordinatesFromTraces(const IPointReportable& points,
                                                         std::list<Position<double>>& out,
                                                         const CDBCollection& collection, bool utm) const {
    const Enum<UNIT_TYPE> none(UNIT_TYPE::NONE);
    // The observation's own line, read with it, is the collection's line of that id; a line of another
    // collection is not placed in this one.
    if (!line_ || line_->Id() == 0 || line_->CollectionID() != collection.Id() || !shape_) return none;
    const std::string drawSet = collection.DrawPositionSet();
    // The draw set is stored as a kind ("GPS", "2PT") or, as every new collection has it, as the name of
    // the two-point set ("Straight"): a set of that kind, else of that name.
    auto set = line_->PositionSetByType(drawSet);
    if (!set) set = line_->PositionSetByName(drawSet);
    if (!set || set->Id() == 0) return none;
    const bool gps = drawSet == "GPS";
    if (gps && set->utm_begin() == set->utm_end()) return none;

    const std::string folder = collection.Folder().string();
    const std::string file = line_->FileName().string();
    SReportLineData line;
    SReportViewData view;
    points.ReportDataAtLine(folder.c_str(), file.c_str(), line, view);
    if (!line_->GetGprParam()) return none;

    // A fiducial marks the gap after its trace. An observation read from its row does not hold its
    // interpretation; its shape tells the kind then.
    const CShapeType::EShapeType kind = interp_ ? ShapeType() : shape_->ShapeId();
    const double shift = kind == CShapeType::Fiducial ? 0.5 : 0.0;
    for (const auto& vertex : shape_->Vertices()) {
        double trace = vertex->X(kMetres) - 1.0;
        if (trace < 0.0) continue;
        const double sample = (view.time_zero - 1.0) + vertex->Z(kMetres) / line.sample_interval;
        const double depth = GPRDeSaTi::SampleIdx2Depth(sample, view.velocity, view.antenna_separation,
                                                        line.sample_interval, view.time_zero);
        trace += shift;
        SReportDataAtPoint at;
        if (!points.ReportDataAtPoint(folder.c_str(), file.c_str(), at, trace, sample, false)) continue;
        Position<double> p;
        p.Z(-depth, kMetres);
        if (!gps) {
            p.X(at.x, kMetres);
            p.Y(at.y, kMetres);
        } else if (utm) {
            p.X(at.easting, kMetres);
            p.Y(at.northing, kMetres);
        } else {
            p.X(at.longitude, kMetres);
            p.Y(at.latitude, kMetres);
        }
        out.push_back(p);
    }
    return none;
}

}  // namespace Orlo::DB
