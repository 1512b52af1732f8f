#pragma once
// Reaches a line's point read-out from outside the line, as the project's point report does, for the
// tests and the benchmark of a line's report data.

#include "database/interp/report.h"
#include "database/records/gpr_line.h"

namespace Orlo::DB {

class LineReportTestPeer {
public:
    static bool DataAtPoint(const CDBGprLine& line, SReportDataAtPoint& out, double trace, double sample) {
        return line.DT1DataAtPoint(out, trace, sample);
    }
};

}  // namespace Orlo::DB
