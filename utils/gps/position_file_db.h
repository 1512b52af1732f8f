#pragma once
// Position files: table files of trace, X, Y, Z rows under the tagged header, written as positions arrive
// in rising trace order.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "utils/files/text/csv_file.h"
#include "utils/gps/position_set.h"

namespace Orlo::DB {

/// A position file being written. Rows must come with rising trace numbers; others are dropped.
class PositionFileDB : public CSVFileDB, public IAddPosition {
public:
    PositionFileDB() = default;
    ~PositionFileDB() override = default;

    /// Parses the record's sentence and writes its fix when it advances the trace, has a fix and, with
    /// `valid_only`, valid coordinates (sentences with a failed checksum give nothing). 1 when written.
    std::int32_t AddPosition(const GPSRecord& record, bool valid_only) override;
    /// Writes one row (trace, X, Y, Z in metres as stored). 0 when dropped, else the stream state.
    std::int32_t AddPosition(const IPosition& position) override;
    std::int32_t AddPosition(const std::shared_ptr<IPosition>& position) { return AddPosition(*position); }

    /// Creates the file with the header block and the seven column descriptions; returns the stream state.
    int Initialize(const std::string& path);
    /// Counts the fixes that a ".gp2" stream would give (valid fixes only when `set` is given). Nothing is
    /// written and the set is not touched.
    std::int32_t ImportGP2(std::istream& gp2, IPositionSet* set);

private:
    double last_trace_ = 0.0;
};

}  // namespace Orlo::DB
