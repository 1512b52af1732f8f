#pragma once
// Position sets along a line and the operations that turn a GPS file into positions: latency correction,
// vertical offset, smoothing and the horizontal antenna offset.

#include <cstdint>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>

#include "utils/core/geometry/position.h"
#include "utils/gps/interpolation.h"

namespace Orlo {

struct GPSRecord;

/// The positions derived from a GPS file.
using PositionList = std::list<std::shared_ptr<IPosition>>;

/// A named, typed set of positions along a line with its path. Implemented by the project database.
class IPositionSet {
public:
    IPositionSet() = default;
    IPositionSet(const IPositionSet&) = default;
    IPositionSet& operator=(const IPositionSet&) { return *this; }
    virtual ~IPositionSet() = default;

    virtual PositionIterator path_begin() const = 0;
    virtual PositionIterator path_end() const = 0;
    /// The set's positions expressed in UTM (metres).
    virtual PositionIterator utm_begin() const = 0;
    virtual PositionIterator utm_end() const = 0;
    virtual std::string Name() const = 0;
    virtual std::string Type() const = 0;
    virtual void AssignPath(PositionIterator begin, PositionIterator end) = 0;
    /// Places the path's position at `trace` (fractions allowed) into `out`; returns the distance along the
    /// path to it. `recompute` rebuilds the path instead of using a cached one.
    virtual double PositionAlongLine(double trace, Position<double>& out, bool recompute) = 0;
    virtual std::int32_t AddPosition(const IPosition& position) = 0;

    /// Reads the GGA fixes of a ".gp2" stream into positions (appended to `out` when given) with latency
    /// correction (seconds), vertical offset, smoothing over `width` metres and the antenna offset (metres).
    /// Returns the number of accepted fixes, or -1 when the file cannot be loaded. GGA sentences that are
    /// refused (a failed checksum, missing or impossible fields) give neither a position nor a time to the
    /// latency search, and are counted in `rejected` when given.
    static std::int32_t GetPositionData(std::istream& gps_file, PositionList* out, bool valid_only,
                                        const double& latency, const double& offset_x, const double& offset_y,
                                        const double& offset_z, const double& width, int* rejected = nullptr);
    /// Moves each position from the antenna, `offset_y` metres ahead and `offset_x` to the right in the
    /// direction of travel, to the reference point. Consecutive duplicates are removed first.
    static void OffsetPositionFile(PositionList* positions, double offset_x, double offset_y);
    /// Moving spatial average in UTM over `width` metres; neighbours are taken in the zone of the point
    /// being smoothed, so lines crossing a zone boundary stay continuous.
    static void FilterGPSPositionFile(PositionList* positions, double width);
};

/// A sink that positions are fed into.
class IAddPosition {
public:
    IAddPosition() = default;
    IAddPosition(const IAddPosition&) = default;
    IAddPosition& operator=(const IAddPosition&) { return *this; }
    virtual ~IAddPosition() = default;

    virtual std::int32_t AddPosition(const IPosition& position) = 0;
    /// 1 when the record gave a position that was passed on, 0 otherwise.
    virtual std::int32_t AddPosition(const GPSRecord& record, bool valid_only) = 0;
};

}  // namespace Orlo
