#include "utils/gps/position_set.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <istream>
#include <map>
#include <vector>

#include "utils/core/geometry/geometry.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/numeric.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps_file_v2.h"
#include "utils/gps/latency_walk_p.h"
#include "utils/gps/ll2utm.h"
#include "utils/gps/variogram.h"

namespace Orlo {

namespace {

const Enum<UNIT_TYPE> kMeter(UNIT_TYPE::METER);

}  // namespace

std::int32_t IPositionSet::GetPositionData(std::istream& gps_file, PositionList* out, bool valid_only,
                                           const double& latency, const double& offset_x,
                                           const double& offset_y, const double& offset_z,
                                           const double& width, int* rejected) {
    GpsFileV2 file;
    if (!file.Load(gps_file, true)) return -1;

    std::vector<const GPSRecord*> records;
    records.reserve(file.Size());
    for (auto it = file.Begin(); it != file.End(); ++it) records.push_back(&*it);

    // The sentence time of every record for the latency search. A record whose sentence is refused (a
    // failed checksum, broken fields) takes no part in it; any other sentence without a time of its own
    // keeps the time of the record before it.
    std::vector<std::size_t> walk_index(records.size(), SIZE_MAX);
    std::unique_ptr<LatencyWalk> walk;
    if (latency != 0.0) {
        CGps scratch;
        std::vector<double> traces, times;
        traces.reserve(records.size());
        times.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            scratch.ParseSentence(records[i]->sentence.c_str());
            if (scratch.Verdict() == CGps::SentenceVerdict::Refused) continue;
            walk_index[i] = traces.size();
            traces.push_back(static_cast<double>(records[i]->trace));
            times.push_back(scratch.GPSCollectedTime());
        }
        walk = std::make_unique<LatencyWalk>(std::move(traces), std::move(times), latency);
    }

    CGps fix;
    const std::string* last_sentence = nullptr;
    double last_trace = 0.0;
    std::int32_t count = 0;
    int bad = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const GPSRecord& record = *records[i];
        if (record.type != NMEA_GGA) continue;
        if (last_sentence && record.sentence == *last_sentence) continue;
        if (!fix.ParseSentence(record.sentence.c_str())) {
            // A sentence garbled on the way (failed checksum, missing or impossible fields) gives nothing.
            if (fix.Verdict() == CGps::SentenceVerdict::Refused) ++bad;
            continue;
        }
        last_sentence = &record.sentence;
        if (!(fix.Valid() || !valid_only) || fix.Quality() == GPS_FIX_INVALID) continue;
        fix.Trace(static_cast<double>(record.trace));
        if (!(fix.Trace() > last_trace)) continue;
        last_trace = fix.Trace();

        bool found = false;
        if (walk) {
            double trace = fix.Trace();
            found = walk->Trace(walk_index[i], trace);
            if (found) fix.Trace(trace);
        }
        if (out && (latency == 0.0 || found)) {
            fix.Z(fix.Z(kMeter) + offset_z, kMeter);
            out->push_back(std::make_shared<CGps>(fix));
        }
        ++count;
    }
    if (rejected) *rejected = bad;

    if (out) {
        if (width > 0.0) {
            FilterGPSPositionFile(out, width);
            FilterGPSPositionFile(out, width);
        }
        if (offset_x != 0.0 || offset_y != 0.0) OffsetPositionFile(out, offset_x, offset_y);
    }
    return count;
}

void IPositionSet::FilterGPSPositionFile(PositionList* positions, double width) {
    if (!positions || positions->empty()) return;
    struct Copy {
        SLatLong ll;
        SUTM utm;  // in the point's own zone
        bool usable;
    };
    std::vector<Copy> copies;
    copies.reserve(positions->size());
    for (const auto& p : *positions) {
        const CGps gps(*p, GPS_FORMAT_DD);
        Copy c{};
        c.ll.longitude = gps.X(kMeter);
        c.ll.latitude = gps.Y(kMeter);
        c.usable = std::isfinite(c.ll.longitude) && std::isfinite(c.ll.latitude);
        if (c.usable) GPS_LLtoUTM(&c.ll, &c.utm, kWgs84Ellipsoid);
        copies.push_back(c);
    }

    // Easting and northing of copy j in the zone of copy i.
    auto in_zone_of = [&](std::size_t j, const SUTM& zone) {
        if (copies[j].utm.zone == zone.zone && copies[j].utm.letter == zone.letter) return copies[j].utm;
        SUTM utm{};
        utm.zone = zone.zone;
        utm.letter = zone.letter;
        GPS_LLtoUTMZone(&copies[j].ll, &utm, kWgs84Ellipsoid);
        return utm;
    };

    const double half = width / 2.0;
    auto it = positions->begin();
    for (std::size_t i = 0; i < copies.size(); ++i, ++it) {
        if (!copies[i].usable) continue;  // a point without coordinates is left as it is
        const SUTM& own = copies[i].utm;
        double sum_e = own.easting, sum_n = own.northing;
        int n = 1;
        auto take = [&](std::size_t j) {
            if (!copies[j].usable) return false;  // it also ends the window
            const SUTM other = in_zone_of(j, own);
            const double d = std::hypot(other.easting - own.easting, other.northing - own.northing);
            if (d > half) return false;
            if (d > 0.0) {
                sum_e += other.easting;
                sum_n += other.northing;
                ++n;
            }
            return true;
        };
        for (std::size_t j = i; j-- > 0;)
            if (!take(j)) break;
        for (std::size_t j = i; j < copies.size(); ++j)
            if (!take(j)) break;

        SUTM mean{};
        mean.easting = sum_e / n;
        mean.northing = sum_n / n;
        mean.ellipsoid = kWgs84Ellipsoid;
        mean.zone = own.zone;
        mean.letter = own.letter;
        SLatLong ll{};
        if (GPS_UTMtoLL(&mean, &ll) != 1) continue;
        (*it)->X(ll.longitude, kMeter);
        (*it)->Y(ll.latitude, kMeter);
    }
}

void IPositionSet::OffsetPositionFile(PositionList* positions, double offset_x, double offset_y) {
    if (!positions) return;
    std::vector<double> lats, lons;
    double prev_x = 0.0, prev_y = 0.0;
    for (auto it = positions->begin(); it != positions->end();) {
        const double x = (*it)->X(kMeter), y = (*it)->Y(kMeter);
        if (ApproximatelyEqual(x, prev_x, DBL_EPSILON) && ApproximatelyEqual(y, prev_y, DBL_EPSILON)) {
            it = positions->erase(it);
            continue;
        }
        prev_x = x;
        prev_y = y;
        lats.push_back(y);
        lons.push_back(x);
        ++it;
    }
    if (lats.empty()) return;

    constexpr double kEarthRadius = 6378137.0;
    constexpr double kDegToRad = 0.017453292519943295;
    constexpr double kRadToDeg = 57.29577951308232;
    const double delta = std::hypot(offset_x, offset_y) / kEarthRadius;
    const double turn = std::atan2(-offset_x, -offset_y);
    const long last = static_cast<long>(lats.size()) - 1;

    // Points without usable coordinates (fixes accepted without the validity test) would make the fit
    // run without end; a window holding one leaves its point where it is.
    std::vector<long> bad_before(lats.size() + 1, 0);
    for (std::size_t k = 0; k < lats.size(); ++k)
        bad_before[k + 1] = bad_before[k] + (std::isfinite(lats[k]) && std::isfinite(lons[k]) ? 0 : 1);

    auto it = positions->begin();
    for (long i = 0; i <= last; ++i, ++it) {
        const long from = std::max(0L, i - 20), to = std::min(last, i + 19);
        if (bad_before[to + 1] != bad_before[from]) continue;
        std::map<double, double> lat_window, lon_window;
        for (long k = from; k <= to; ++k) {
            lat_window[static_cast<double>(k)] = lats[k];
            lon_window[static_cast<double>(k)] = lons[k];
        }
        double a_lat = 0, b_lat = 0, c_lat = 0, a_lon = 0, b_lon = 0, c_lon = 0;
        CGeoStat::AutoFitModel(lat_window, a_lat, b_lat, c_lat, CGeoStat::QUADRATIC);
        CGeoStat::AutoFitModel(lon_window, a_lon, b_lon, c_lon, CGeoStat::QUADRATIC);
        const double di = static_cast<double>(i);
        const double phi1 = lats[i] * kDegToRad, lambda1 = lons[i] * kDegToRad;
        // The direction of travel in metres on the sphere that the move below uses: a degree of longitude
        // is cos(latitude) of a degree of latitude. Taken in degrees it would be some 11 degrees off on a
        // diagonal track at latitude 48; north- and east-bound tracks come out as they always did.
        const double theta =
            std::atan2((2.0 * a_lon * di + b_lon) * std::cos(phi1), 2.0 * a_lat * di + b_lat) + turn;

        const double phi2 =
            std::asin(std::sin(phi1) * std::cos(delta) + std::cos(phi1) * std::sin(delta) * std::cos(theta));
        const double lambda2 = lambda1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                                    std::cos(delta) - std::sin(phi1) * std::sin(phi2));
        (*it)->X(lambda2 * kRadToDeg, kMeter);
        (*it)->Y(phi2 * kRadToDeg, kMeter);
    }
}

}  // namespace Orlo
