#pragma once
// What the project's renderers share about the collections they draw, and what they keep of the
// database from one drawing to the next.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/interp/shapes/shape_type.h"
#include "database/records/collections/collection.h"
#include "database/records/coordinate_system.h"
#include "database/records/lines/gpr_line.h"
#include "database/records/lines/line_settings.h"
#include "drawing/gdc/gdc_drawable.h"
#include "utils/core/geometry/position.h"

namespace Orlo {

class Project;

namespace DB {
class CInterpDatabase;
}

/// Whether a line of the collection, as the collection holds it, has a GPS track: the lines and tracks a
/// map draws, without reading every line's row and sets again on each redraw.
inline bool AnyCachedLineHasGps(const DB::CDBCollection& collection) {
    for (auto it = collection.line_cbegin(); it != collection.line_cend(); ++it)
        if (it->second && it->second->HasGps()) return true;
    return false;
}

/// One point of a path as the screen strokes it, in metres.
using SPathPoint = Gdc::IGdcDrawable::DPoint;

/// One line's positions as the screen draws them: its GPS track or its two-point set, each point as
/// the set gives it in metres (a track's fixes already converted to UTM), read once for each version of
/// the project's contents, so a redraw only hands the array to the context, which transforms and strokes
/// it.
struct SLinePath {
    int32_t lineId = 0;
    /// False for a line without such a set: it takes its style, nothing is drawn.
    bool placed = true;
    /// A two-point set placed in the grid's own coordinates: drawn with its direction.
    bool local = false;
    std::vector<SPathPoint> points;
    /// What the screen's line kept of the points in device coordinates the last time they were drawn,
    /// made again when the view's transform is another; it goes with the points.
    mutable Gdc::GdcKeptRun kept;
};

/// An observation as a drawing takes it: its interpretation, line and title and the places of its
/// vertices that the read-out could place.
struct SObservationPath {
    int32_t interpId = 0;
    int32_t lineId = 0;
    std::string title;
    /// The trace of its first vertex, which the export describes it by.
    double firstTrace = 0.0;
    std::list<Position<double>> positions;
};

/// What an interpretation's row gives its observations' drawing; `found` false for a row that is gone.
struct SInterpStyle {
    bool found = false;
    DB::CShapeType::EShapeType shape = static_cast<DB::CShapeType::EShapeType>(0);
    std::string name;
    DB::SLineSettings settings;
    bool reportable = false;
};

/// What the screen draws of one collection.
struct SCollectionPaths {
    std::optional<int32_t> lineCount;
    std::optional<bool> anyGps;
    std::optional<std::vector<SLinePath>> tracks;
    std::optional<std::vector<SLinePath>> twoPoint;
    std::optional<std::vector<SObservationPath>> observations;
};

/// What drawings of a project read of its database, valid for one version of its contents: a redraw of
/// an unchanged project reads nothing again, and any change, this program's or another's, makes the next
/// drawing read afresh.
struct SDrawCache {
    const DB::CInterpDatabase* db = nullptr;
    std::optional<std::pair<int64_t, int64_t>> version;
    /// The ids of the project-level layers, in row order (whether each is hidden is its own state).
    std::optional<std::vector<int32_t>> projectLayers;
    std::optional<DB::SLineSettings> lineStyle;
    std::optional<DB::SLineSettings> trackStyle;
    /// The GPS system's transformation in metres, or nothing when it is missing or undefined.
    std::optional<std::optional<DB::SCoordinateSystem>> gps;
    std::map<int, SCollectionPaths> collections;
    std::map<int32_t, SInterpStyle> interps;
};

/// The transformation of the project's GPS system in metres; nothing when it is missing or undefined.
std::optional<DB::SCoordinateSystem> GpsTransformation(Project& project);

/// The value in `slot`, read by `read` the first time.
template <class T, class Read>
const T& Kept(std::optional<T>& slot, Read&& read) {
    if (!slot) slot.emplace(read());
    return *slot;
}

}  // namespace Orlo
