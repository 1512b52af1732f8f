// Pieces of the KML export that its renderers share: the line style of lines and GPS tracks, a row of
// its own made from the map's GPS style the first time it is asked for, so the export's colour and width
// can differ from the map's; and the point placemarks of an observation's vertices.

#include "database/core/interp_database.h"
#include "database/records/lines/line_settings.h"
#include "drawing/gdc/gdc.h"
#include "project/kml/kml_dom.h"
#include "project/kml/kml_lat_long_p.h"
#include "project/project.h"
#include "utils/core/geometry/position.h"
#include "utils/core/orlo_error.h"

namespace Orlo {

namespace {

DB::CInterpDatabase& Database(const std::unique_ptr<DB::CInterpDatabase>& db) {
    if (!db) throw CError(-1600, "The project has no database", 3, "project");
    return *db;
}

}  // namespace

void Project::GetKmlGpsSetting(DB::SLineSettings& settings) {
    DB::CInterpDatabase& db = Database(db_);
    const DB::CLineSettings kml(db, _KML_GPS_DRAW_SETTINGS_ID, DB::FROM_PROJECT);
    if (kml.Id() > 0) {
        settings = kml.Get();
        return;
    }
    const DB::CLineSettings gps(db, _GPS_DRAW_SETTINGS_ID, DB::FROM_PROJECT);
    settings = gps.Get();
    const DB::CLineSettings made(db, _KML_GPS_DRAW_SETTINGS_ID, settings, DB::FROM_PROJECT);
}

void Project::SetKmlGpsSetting(const DB::SLineSettings& settings) {
    DB::CInterpDatabase& db = Database(db_);
    DB::CLineSettings kml(db, _KML_GPS_DRAW_SETTINGS_ID, DB::FROM_PROJECT);
    // Without the row, updating would insert a row under a new id and leave the export's style unset.
    if (kml.Id() > 0)
        kml.SetLineSettings(settings, DB::FROM_PROJECT);
    else
        DB::CLineSettings(db, _KML_GPS_DRAW_SETTINGS_ID, settings, DB::FROM_PROJECT);
}

void Project::KmlRenderPoints(CKmlDom& dom, std::shared_ptr<Gdc::IGdc> gdc, const std::string& style,
                              std::list<Position<double>>::const_iterator begin,
                              std::list<Position<double>>::const_iterator end, const std::string& folder,
                              const std::string& name, const std::string& description) {
    if (!gdc) return;
    KmlRenderPoints(dom, CKmlLatLong(*this, *gdc), style, begin, end, folder, name, description);
}

void Project::KmlRenderPoints(CKmlDom& dom, const CKmlLatLong& latLong, const std::string& style,
                              std::list<Position<double>>::const_iterator begin,
                              std::list<Position<double>>::const_iterator end, const std::string& folder,
                              const std::string& name, const std::string& description) {
    // Every vertex is a placemark of its own, all with the observation's name and description.
    if (!latLong.Usable(dom)) return;
    const Enum<UNIT_TYPE> metres(UNIT_TYPE::METER);
    for (; begin != end; ++begin) {
        double lat = 0.0, lon = 0.0;
        if (latLong.ToLatLong(begin->X(metres), begin->Y(metres), lat, lon))
            dom.Mark(lat, lon, style, folder, name, description);
    }
}

}  // namespace Orlo
