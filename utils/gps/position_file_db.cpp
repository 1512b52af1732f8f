/*
 * Writes positions to a text table, one row for each one accepted. Initialize creates the table
 * the rows go into. A GPS record is parsed and then handed to the IPosition overload; both compare
 * against last_trace_, the highest trace accepted so far. ImportGP2 stays apart from this path and
 * only counts.
 */
#include "utils/gps/position_file_db.h"

#include <istream>
#include <list>
#include <vector>

#include <any>

#include "utils/core/units/measure.h"
#include "utils/gps/cgps.h"
#include "utils/gps/gps_file_v2.h"

namespace Orlo::DB {

namespace {
const Enum<UNIT_TYPE> kMeter(UNIT_TYPE::METER);
}

int PositionFileDB::Initialize(const std::string& path) {
    std::list<SColumnInfo> columns;
    for (const char* name : {"Trace", "X", "Y", "Z", "Yaw", "Pitch", "Roll"})
        columns.push_back(SColumnInfo{name, "double", 0});
    return Create(path, true, columns, {});
}

std::int32_t PositionFileDB::AddPosition(const IPosition& position) {
    const double trace = position.Trace();
    // Negated so that a NaN trace is dropped too; as last_trace_ starts at 0, so is trace 0.
    if (!(trace > last_trace_)) return 0;
    last_trace_ = trace;
    const CsvRow row{trace, position.X(kMeter), position.Y(kMeter), position.Z(kMeter)};
    return AppendRow(row);
}

std::int32_t PositionFileDB::AddPosition(const GPSRecord& record, bool valid_only) {
    if (!CGps::ValidChecksum(record.sentence.c_str())) return 0;
    CGps fix;
    // A sentence cut short or garbled gives no position, whatever fields it did carry.
    if (!fix.ParseSentence(record.sentence.c_str())) return 0;
    fix.Trace(static_cast<double>(record.trace));
    if (fix.Trace() > last_trace_ && (fix.Valid() || !valid_only) && fix.Quality() != GPS_FIX_INVALID) {
        AddPosition(static_cast<const IPosition&>(fix));
        return 1;
    }
    return 0;
}

std::int32_t PositionFileDB::ImportGP2(std::istream& gp2, IPositionSet* set) {
    const double latency = 1.0, zero = 0.0;
    // The latency does not change the count: a fix is counted whether or not its shifted trace is
    // found.
    return IPositionSet::GetPositionData(gp2, nullptr, set != nullptr, latency, zero, zero, zero, zero);
}

}  // namespace Orlo::DB
