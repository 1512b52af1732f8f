/*
 * Holds positions and elevations for the traces of each survey line, keyed by grid and line
 * number, and ties them to the local grid through the settings record. Loading comes first: the
 * loaders fill the samples with UTM positions, and the first fix read from a GPS text file can
 * settle the zone for those after it. ComputeExtents then works out the bounds, which
 * FitLocalWorldToGrid uses. Block 2 of a sample keeps what a non-raw file gave for that very
 * trace, while block 1 is the working position, which is also interpolated and is the one written
 * back to the DT1 file.
 */
#include "apps/slice_viewer/grid/gps_data.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/files/saves/atomic_file.h"
#include "utils/files/stored_path.h"
#include "utils/gpr/dt1_file.h"
#include "utils/gpr/gprparam.h"
#include "utils/gps/cgps.h"

namespace Orlo::Kordel {
namespace {

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        const size_t comma = s.find(',', at);
        parts.push_back(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) return parts;
        at = comma + 1;
    }
}

/// One text line without its line end.
bool NextLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

double Lerp(double a, double b, double share) {
    return a + (b - a) * share;
}

}  // namespace

void SGpsExtent::Add(double x, double y) {
    if (!set) {
        minX = maxX = x;
        minY = maxY = y;
        set = true;
        return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
}

void CGPSData::Clear() {
    grids_.clear();
    changed_ = gpsPresent_ = topoPresent_ = false;
}

std::map<int32_t, SGpsLine>& CGPSData::GetOrAddEntry(int grid) {
    return grids_[grid];
}

// Samples only grow, so a smaller count leaves the line as it is. Trace numbers start at 1 and
// trace t is at index t - 1. Growing may move the vector, so pointers from GetSample and
// GetSampleBlock do not outlive it; references to the line stay good, because map nodes do not
// move.
SGpsLine& CGPSData::GetLineSamples(int grid, int line, int traceCount) {
    SGpsLine& l = GetOrAddEntry(grid)[line];
    l.line = line;
    if (traceCount > int(l.samples.size())) {
        const size_t old = l.samples.size();
        l.samples.resize(size_t(traceCount));
        for (size_t i = old; i < l.samples.size(); ++i) l.samples[i].trace = int32_t(i + 1);
        l.traceCount = traceCount;
    }
    return l;
}

SGpsSample* CGPSData::GetSample(int grid, int line, int trace) {
    const auto g = grids_.find(grid);
    if (g == grids_.end()) return nullptr;
    const auto l = g->second.find(line);
    if (l == g->second.end() || trace < 1 || trace > int(l->second.samples.size())) return nullptr;
    return &l->second.samples[size_t(trace - 1)];
}

SGpsBlock* CGPSData::GetSampleBlock(int grid, int line, int trace, int block) {
    SGpsSample* s = GetSample(grid, line, trace);
    if (!s || block < 0 || block > 2 || s->trace != trace) return nullptr;
    return &s->blocks[block];
}

void CGPSData::AddGPSSample(int grid, int line, int traceCount, const std::string& dataFile) {
    GetLineSamples(grid, line, traceCount).dataFile = dataFile;
}

// Brings a fix into one common zone, since eastings of different zones cannot be compared. Zone -1
// means not settled yet, and the first fix settles it: if that lies in zone 31, a later one in
// zone 32 is recomputed in zone 31 coordinates. Kind 0 goes by the working zone, other kinds by
// the stated one.
void CGPSData::ProjectToFixedZone(const SLatLong& ll, SUTM& utm) {
    SLocalWorldSettings& r = Record();
    int zone = 0;
    char letter = 0;
    if (r.coordinateKind != 0) {
        if (r.workingZone == -1) {
            r.workingZone = utm.zone;
            r.workingZoneLetter = utm.letter;
        }
        if (r.statedZone == -1) {
            r.statedZone = utm.zone;
            r.statedZoneLetter = utm.letter;
        }
        zone = r.statedZone;
        letter = r.statedZoneLetter;
    } else {
        if (r.workingZone == -1) {
            r.workingZone = utm.zone;
            r.workingZoneLetter = utm.letter;
            if (r.statedZone == -1) {
                r.statedZone = utm.zone;
                r.statedZoneLetter = utm.letter;
            }
            return;
        }
        zone = r.workingZone;
        letter = r.workingZoneLetter;
    }
    SUTM fixed{};
    fixed.zone = zone;
    fixed.letter = letter;
    if (GPS_LLtoUTMZone(&ll, &fixed, r.ellipsoid)) utm = fixed;
}

// Reads a text in which a "Trace #n" line gives the trace for the $GPGGA sentences after it. The
// result is the number of usable fixes, or -1 when the file does not open; bad sentences are
// skipped and listed in `error`, so a text there does not by itself mean failure. Raw files write
// block 1 alone, others blocks 1 and 2.
int CGPSData::LoadGPSFile(int grid, int line, int traceCount, const std::filesystem::path& path,
                          std::string& error, bool raw, const std::string& shownName) {
    const std::string name = shownName.empty() ? path.string() : shownName;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Unable to open File: " + name;
        return -1;
    }
    const int target = raw ? 1 : 2;
    SGpsLine& l = GetLineSamples(grid, line, traceCount);
    const int count = std::min<int>(traceCount, int(l.samples.size()));
    int trace = -1, usable = 0, lastTrace = 0;
    bool reported = false, stored = false;
    SGpsBlock last;
    std::string text;
    while (NextLine(in, text)) {
        if (!StartsWith(text, "$GPGGA")) {
            if (StartsWith(text, "Trace #")) trace = int(std::strtol(text.c_str() + 7, nullptr, 10));
            continue;
        }
        if (trace < 0) continue;
        // A sentence with a field lost, or one garbled on the way (its checksum fails), is no fix.
        const bool malformed = std::count(text.begin(), text.end(), ',') != 14;
        // Fourteen commas make fifteen fields, which is what lets the code below read f[2] to f[9]
        // without further checks. The heading is added once, before the first bad sentence.
        if (malformed || !CGps::ValidChecksum(text.c_str())) {
            if (!reported)
                error +=
                    "The following errors occurred when attempting to load GPS data\n(erroneous data "
                    "ignored):\n";
            reported = true;
            error += std::string(malformed ? "\nMalformed GPS data for Trace"
                                           : "\nChecksum error in GPS data for Trace") +
                     std::to_string(trace) + " in " + name;
            continue;
        }
        // Traces are expected in rising order, so the first one past the line ends the reading.
        if (trace > count) break;
        const std::vector<std::string> f = SplitCommas(text);
        double lat = NumberText::ToDouble(f[2]), lon = NumberText::ToDouble(f[4]);
        if (f[3] == "S") lat = -lat;
        if (f[5] == "W") lon = -lon;
        if (lat == 0 && lon == 0) continue;
        const double altitude = NumberText::ToDouble(f[9]);
        SLatLong ll{lon, lat};
        // The sentence runs degrees and minutes together: 5130.0 is 51 degrees 30 minutes, which
        // is 51.5 degrees. The sign set above carries the hemisphere.
        GPS_ConvertArcToDecimal(&ll);
        SUTM utm{};
        GPS_LLtoUTM(&ll, &utm, Record().ellipsoid);
        ProjectToFixedZone(ll, utm);
        // A repeated position is not a new fix. With equal fixes at traces 10 and 20 and a
        // different one at 30, traces 11 to 29 are all interpolated between 10 and 30, so trace 20
        // gets the halfway position.
        if (stored && utm.easting == last.x && utm.northing == last.y && altitude == last.z) continue;
        // A "Trace #" line with 0 or without a number passes the test for -1 above but would index
        // before the first sample.
        if (trace < 1) continue;
        ++usable;
        SGpsSample& s = l.samples[size_t(trace - 1)];
        s.sentence = text;
        SGpsBlock fix = s.blocks[target];
        fix.x = utm.easting;
        fix.y = utm.northing;
        fix.z = altitude;
        fix.valid = 2;
        fix.zone = utm.zone;
        fix.letter = utm.letter;
        s.blocks[target] = fix;
        s.blocks[1] = fix;
        // The traces since the previous fix lie on the straight line between the two; the traces before
        // the first fix take its place.
        for (int t = stored ? lastTrace + 1 : 1; t < trace; ++t) {
            SGpsBlock& b = l.samples[size_t(t - 1)].blocks[1];
            // Fixes at traces 10 and 14 give trace 11 a share of 1/4, so eastings of 100 and 108
            // give it 102. Only block 1 is filled, which leaves block 2 with the fixes alone.
            const double share = stored ? double(t - lastTrace) / double(trace - lastTrace) : 1.0;
            b.x = stored ? Lerp(last.x, fix.x, share) : fix.x;
            b.y = stored ? Lerp(last.y, fix.y, share) : fix.y;
            b.z = stored ? Lerp(last.z, fix.z, share) : fix.z;
            b.zone = fix.zone;
            b.letter = Hemisphere(fix.letter) > 0 && b.y > 0 ? 'N' : fix.letter;
            b.valid = 2;
            l.samples[size_t(t - 1)].trace = t;
        }
        last = fix;
        lastTrace = trace;
        l.lastFixTrace = trace;
        stored = true;
    }
    if (stored) {
        for (int t = lastTrace + 1; t <= count; ++t) {
            l.samples[size_t(t - 1)].blocks[1] = l.samples[size_t(lastTrace - 1)].blocks[1];
            l.samples[size_t(t - 1)].trace = t;
        }
        // Raw data do not count as GPS being present; ComputeExtents goes by this flag when it
        // chooses the extent to return.
        if (target == 2) gpsPresent_ = true;
    }
    changed_ = true;
    if (usable < 2) error = "\nToo few defined GPS points were found in the file " + name;
    return usable;
}

// Reads lines of a trace number, a comma and an elevation. It gives 0 when read through, -1 when
// the file does not open, -2 for a malformed line and -3 for a trace below 1 or out of order. A
// bad line stops the reading, but the values before it stay and the last is carried on to the end
// of the line.
int CGPSData::LoadPositionFile(int grid, int line, int traceCount, const std::filesystem::path& path,
                               bool raw) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    const int target = raw ? 1 : 2;
    SGpsLine& l = GetLineSamples(grid, line, traceCount);
    const int count = std::min<int>(traceCount, int(l.samples.size()));
    // DBL_MAX marks a trace without an elevation; it is set on every sample so that nothing of an
    // earlier file survives.
    for (SGpsSample& s : l.samples) s.blocks[1].topo = s.blocks[2].topo = DBL_MAX;
    auto shown = [&](int t) -> double& { return l.samples[size_t(t - 1)].blocks[1].topo; };
    int lastTrace = 0;
    double lastValue = 0;
    std::string text;
    int result = 0;
    while (NextLine(in, text)) {
        if (std::count(text.begin(), text.end(), ',') != 1) {
            result = -2;
            break;
        }
        char* end = nullptr;
        const long trace = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != ',') {
            result = -2;
            break;
        }
        const double value = NumberText::ToDouble(end + 1);
        // An equal trace number is let through: the filling loop then runs zero times, so there is
        // no division by zero, and the new value is the start for the traces that follow.
        if (trace < 1 || trace < lastTrace) {
            result = -3;
            break;
        }
        if (trace > count) break;
        const int t = int(trace);
        l.samples[size_t(t - 1)].blocks[target].topo = value;
        if (lastTrace == 0) {
            for (int k = 1; k < t; ++k) shown(k) = value;
        } else {
            // An elevation of 5 at trace 10 and 7 at trace 14 gives 5.5 at trace 11.
            for (int k = lastTrace + 1; k <= t; ++k)
                shown(k) = Lerp(lastValue, value, double(k - lastTrace) / double(t - lastTrace));
        }
        lastTrace = t;
        lastValue = value;
        topoPresent_ = true;
    }
    if (lastTrace > 0)
        for (int k = lastTrace + 1; k <= count; ++k) shown(k) = lastValue;
    changed_ = true;
    return result;
}

// Fills block 1 from the first source that applies: the positions in the DT1 trace headers when
// the header names a GPS type, else the given GPS file read as raw, else the fixes already in
// block 2. The choice is not revisited, so DT1 headers without positions give 0 even with a GPS
// file at hand. The result counts the positions; -1 means a file that did not load.
int CGPSData::LoadLineGPS(const GprParam& header, int grid, int line, int traceCount,
                          const std::filesystem::path* gpsFile, std::string& error) {
    const auto p = header.GetGprParam();
    SGpsLine& l = GetLineSamples(grid, line, traceCount);
    const int count = std::min<int>(traceCount, int(l.samples.size()));
    if (p && p->GpsType != GPS_NONE) {
        std::filesystem::path dt1 = std::filesystem::path(header.FilePathName()).replace_extension(".DT1");
        std::error_code ec;
        if (!std::filesystem::exists(dt1, ec)) dt1.replace_extension(".dt1");
        CDT1File traces;
        if (traces.Load(dt1.string().c_str(), p->NumTraces, p->PtsPerTrace) != 0) {
            error = "Unable to load data " + dt1.string();
            return -1;
        }
        const SLocalWorldSettings& r = Record();
        int32_t headerZone = 0;
        char headerLetter = 0;
        if (p->GpsType == GPS_UTM && !p->UtmZone.empty()) {
            headerZone = int32_t(std::strtol(p->UtmZone.c_str(), nullptr, 10));
            // The letter follows the digits: "17T" has it at index 2, "9T" at index 1. A text that
            // ends with the digits gets 'T'.
            const size_t at = headerZone < 10 ? 1 : 2;
            headerLetter = p->UtmZone.size() > at ? p->UtmZone[at] : 'T';
        }
        int given = 0;
        for (int t = 1; t <= std::min<int>(count, int(p->NumTraces)); ++t) {
            const SDT1TraceHeader* h = traces.GetTraceHdrPtr(int32_t(t - 1));
            // Zero in both words means the trace has no position; its sample stays as it was, and
            // nothing is interpolated here.
            if (!h || (h->GpsX == 0 && h->GpsY == 0)) continue;
            SUTM utm{};
            if (p->GpsType == GPS_LATLONG) {
                // The header's first word is the latitude, its second the longitude.
                const SLatLong ll{h->GpsY, h->GpsX};
                bool projected = false;
                // With a working zone settled, every trace is projected into it; before that each
                // gets the zone it falls in, and this loop does not settle one.
                if (r.workingZone > 0) {
                    utm.zone = r.workingZone;
                    utm.letter = r.workingZoneLetter;
                    projected = GPS_LLtoUTMZone(&ll, &utm, r.ellipsoid) != 0;
                } else {
                    projected = GPS_LLtoUTM(&ll, &utm, r.ellipsoid) != 0;
                }
                if (!projected) continue;
            } else {
                utm.easting = h->GpsX;
                utm.northing = h->GpsY;
                utm.zone = headerZone;
                utm.letter = headerLetter;
            }
            SGpsSample& s = l.samples[size_t(t - 1)];
            s.blocks[1].x = utm.easting;
            s.blocks[1].y = utm.northing;
            s.blocks[1].z = h->GpsZ;
            s.blocks[1].valid = 2;
            s.blocks[1].zone = utm.zone;
            s.blocks[1].letter = utm.letter;
            ++given;
        }
        changed_ = true;
        return given;
    }
    if (gpsFile) return LoadGPSFile(grid, line, traceCount, *gpsFile, error, true);
    int given = 0;
    for (int t = 1; t <= count; ++t) {
        SGpsSample& s = l.samples[size_t(t - 1)];
        if (s.blocks[2].valid == 0) continue;
        s.blocks[1] = s.blocks[2];
        ++given;
    }
    changed_ = true;
    return given;
}

// Moves blocks 1 and 2 to another zone by way of latitude and longitude. Position and zone are
// written together, and only after both conversions succeed, so a sample that fails keeps a
// matching pair. The zones in the settings record are not changed here.
void CGPSData::ReprojectToZone(int zone, char letter) {
    bool any = false;
    for (auto& [g, lines] : grids_)
        for (auto& [n, l] : lines)
            for (SGpsSample& s : l.samples)
                for (int b : {1, 2}) {
                    SGpsBlock& p = s.blocks[b];
                    if (p.valid == 0 || p.valid == 3 || (p.zone == zone && p.letter == letter)) continue;
                    SUTM from{p.y, p.x, Record().ellipsoid, p.zone, p.letter};
                    SLatLong ll{};
                    if (!GPS_UTMtoLL(&from, &ll)) continue;
                    SUTM to{};
                    to.zone = zone;
                    to.letter = letter;
                    if (!GPS_LLtoUTMZone(&ll, &to, Record().ellipsoid)) continue;
                    p.x = to.easting;
                    p.y = to.northing;
                    p.zone = zone;
                    p.letter = letter;
                    any = true;
                }
    if (any) {
        changed_ = true;
        Refresh();
    }
}

// Works out the bounds of `block` from the included samples that have a position, per line and
// overall, along with the local bounds from the line ends and the means of both. This is no mere
// query: it can also fill in the record's control points.
SGpsExtent CGPSData::ComputeExtents(int block) {
    if (block < 0 || block > 2) return {};
    SLocalWorldSettings& r = Record();
    if (r.mode == 3) return extents_[block];
    SGpsExtent& extent = extents_[block];
    extent = {};
    SGpsExtent local;
    for (auto& [g, lines] : grids_)
        for (auto& [n, l] : lines) {
            local.Add(l.localStartX, l.localStartY);
            local.Add(l.localEndX, l.localEndY);
        }
    double sumX = 0, sumY = 0, sumLocalX = 0, sumLocalY = 0;
    long valid = 0;
    for (auto& [g, lines] : grids_)
        for (auto& [n, l] : lines) {
            l.extent = {};
            // The span is at least 1, so that a line of one trace does not divide by zero. With
            // 101 traces, trace 26 has a share of 25/100 and lies a quarter of the way along.
            const double span = l.traceCount > 1 ? double(l.traceCount - 1) : 1.0;
            for (const SGpsSample& s : l.samples) {
                if (s.excluded) continue;
                const double share = double(s.trace - 1) / span;
                const double lx = Lerp(l.localStartX, l.localEndX, share);
                const double ly = Lerp(l.localStartY, l.localEndY, share);
                const SGpsBlock& p = s.blocks[block];
                if (p.valid == 0) continue;
                extent.Add(p.x, p.y);
                l.extent.Add(p.x, p.y);
                sumX += p.x;
                sumY += p.y;
                sumLocalX += lx;
                sumLocalY += ly;
                ++valid;
            }
        }
    if (valid > 0) {
        meanX_ = sumX / double(valid);
        meanY_ = sumY / double(valid);
        meanLocalX_ = sumLocalX / double(valid);
        meanLocalY_ = sumLocalY / double(valid);
    }
    SControlPoint* p = r.points;
    // Two control points that are still zero locally count as not entered. The second is then put
    // at the far corner of the local bounds, converted from metres to the record's unit; local
    // bounds without any spread in y leave both alone.
    if (p[0].localX == 0 && p[0].localY == 0 && p[1].localX == 0 && p[1].localY == 0 && local.set &&
        local.maxY != local.minY) {
        double factor = 1.0;
        CMeasure::GetConversionFactor(UNIT_TYPE::METER, r.unit, factor);
        p[1].localX = local.maxX * factor;
        p[1].localY = local.maxY * factor;
        if (!gpsPresent_) {
            SLatLong ll{p[0].northingLongitude, p[0].eastingLatitude};
            SUTM utm{};
            GPS_LLtoUTM(&ll, &utm, r.ellipsoid);
            if (r.statedZone == -1) {
                r.statedZone = utm.zone;
                r.statedZoneLetter = utm.letter;
            }
            p[1].northingLongitude = p[1].eastingLatitude = 0;
            r.rotation = 0;
            r.twoPointDefinition = true;
        }
    }
    // `extent` refers to extents_[block], so for block 0 this also changes what is returned: the
    // local bounds, with or without GPS.
    if (block == 0) extents_[0] = local;
    localExtent_ = local;
    return gpsPresent_ ? extent : local;
}

// Keeps the pointer itself, so the record must stay alive while it is set here. Its values are not
// changed: a copy with UTM points and lengths in metres is compared with the previous copy, so
// setting the same record twice does not mark the data as changed.
void CGPSData::SetLocalWorldSettings(SLocalWorldSettings* record) {
    document_ = record;
    if (!record) return;
    SLocalWorldSettings c = *record;
    const bool stated = c.coordinateKind >= 2;
    const int zone = stated ? c.statedZone : c.workingZone;
    const char letter = stated ? c.statedZoneLetter : c.workingZoneLetter;
    double factor = 1.0;
    CMeasure::GetConversionFactor(c.unit, UNIT_TYPE::METER, factor);
    for (SControlPoint& p : c.points) {
        p.zoneNumber = zone;
        p.zoneLetter = letter;
        if (c.coordinateKind == 0) {
            const SLatLong ll{p.northingLongitude, p.eastingLatitude};
            SUTM utm{};
            utm.zone = zone > 0 ? zone : 0;
            utm.letter = zone > 0 ? letter : 0;
            if (GPS_LLtoUTMZone(&ll, &utm, record->ellipsoid)) {
                p.eastingLatitude = utm.easting;
                p.northingLongitude = utm.northing;
            }
        }
        p.localX *= factor;
        p.localY *= factor;
    }
    c.unit = UNIT_TYPE::METER;
    if (!(c == copy_)) changed_ = true;
    copy_ = c;
}

void CGPSData::ResetLocalWorldSettings(int mode) {
    SLocalWorldSettings& r = Record();
    r.mode = mode;
    r.twoPointDefinition = false;
    // Zone -1 lets the next fix settle the zones anew in ProjectToFixedZone.
    r.workingZone = -1;
    r.statedZone = -1;
    r.fitGrid = true;
    for (SControlPoint& p : r.points) {
        p = {};
        p.zoneNumber = -1;
    }
    changed_ = true;
}

// Rewrites `r` so that its two points are the local origin and the far corner of the grid, with
// their world positions taken from the transform. The local extent is the one ComputeExtents
// stored, so that has to run first.
void CGPSData::FitLocalWorldToGrid(SLocalWorldSettings& r, const SGridTransform& transform) const {
    r.statedZone = r.workingZone;
    r.statedZoneLetter = r.workingZoneLetter;
    r.rotation = transform.angle * 180.0 / 3.141592653589793;
    r.shiftX = -transform.offsetX;
    r.shiftY = -transform.offsetY;
    double toRecord = 1.0;
    CMeasure::GetConversionFactor(UNIT_TYPE::METER, r.unit, toRecord);
    const double local[2][2] = {{0, 0}, {localExtent_.maxX, localExtent_.maxY}};
    for (int k = 0; k < 2; ++k) {
        SControlPoint& p = r.points[k];
        p.zoneNumber = r.statedZone;
        p.zoneLetter = r.statedZoneLetter;
        p.localX = local[k][0] * toRecord;
        p.localY = local[k][1] * toRecord;
        double wx = 0, wy = 0;
        if (transform.inverse) transform.inverse(local[k][0], local[k][1], wx, wy);
        p.eastingLatitude = wx;
        p.northingLongitude = wy;
        // For kind 0 the two fields hold latitude and longitude instead of easting and northing,
        // so the UTM position is converted back.
        if (r.coordinateKind == 0) {
            const SUTM utm{wy, wx, r.ellipsoid, r.statedZone, r.statedZoneLetter};
            SLatLong ll{};
            if (GPS_UTMtoLLEQFix(&utm, &ll, 1)) {
                p.eastingLatitude = ll.latitude;
                p.northingLongitude = ll.longitude;
            }
            p.ellipsoid = r.ellipsoid;
        }
    }
}

bool CGPSData::WritePositionsToDT1(const std::filesystem::path& gridFolder, const std::string& name,
                                   int64_t samples, int grid, int line, std::string& error) {
    const auto path = CheckedJoin(gridFolder, name);
    SGpsLine& l = GetLineSamples(grid, line);
    CDT1File dt1;
    // Only a file of exactly the line's traces is rewritten: the whole file goes back, and traces past
    // the line's count would otherwise be cut off.
    std::error_code ec;
    // A trace takes a 128-byte header and 2 bytes per sample, so 100 traces of 512 samples must
    // come to 115200 bytes. `path` is tested first because it is dereferenced next.
    const bool whole =
        path && samples > 0 &&
        std::filesystem::file_size(*path, ec) == uint64_t(l.traceCount) * uint64_t(128 + 2 * samples) && !ec;
    if (!whole || dt1.Load(path->string().c_str(), l.traceCount, samples) != 0) {
        error = "Unable to load data " + name;
        return false;
    }
    for (int t = 1; t <= l.traceCount; ++t) {
        SDT1TraceHeader* h = dt1.GetTraceHdrPtr(int32_t(t - 1));
        const SGpsBlock& p = l.samples[size_t(t - 1)].blocks[1];
        // Traces without a position keep what their header already holds.
        if (!h || p.valid == 0) continue;
        h->GpsX = p.x;
        h->GpsY = p.y;
        h->GpsZ = p.z;
    }
    const ClvrDataPtr* buffer = dt1.GetRawDataCdpPtr();
    CAtomicFile out(*path);
    // The chain stops at the first step that fails, so Commit is reached only after a complete
    // write, and any failure ends in Abort.
    if (!buffer->block || !out.Open() || !out.Write(buffer->block->memory, size_t(buffer->block->size)) ||
        !out.Commit()) {
        out.Abort();
        error = "Error saving to File " + path->string() + ".\n";
        return false;
    }
    return true;
}

}  // namespace Orlo::Kordel
