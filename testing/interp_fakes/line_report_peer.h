#pragma once
// Reaches a line's point read-out from outside the line, as the project's point report does, for the
// tests and the benchmark of a line's report data.

#include "database/interp/report.h"
#include "database/records/lines/gpr_line.h"
#include "utils/gpr/gprparam.h"

namespace Orlo::DB {

class LineReportTestPeer {
public:
    static bool DataAtPoint(const CDBGprLine& line, SReportDataAtPoint& out, double trace, double sample) {
        return line.DT1DataAtPoint(out, trace, sample);
    }

    /// The position of a trace along the line, in metres, from the header's start and step.
    static double Position(const GprParam& header, double trace) {
        const Enum<UNIT_TYPE> m = UNIT_TYPE::METER;
        return header.StartPos(m) + header.StepSize(m) * trace;
    }

    /// The line values of the point report from the line's header, at a velocity of 0.1 m/ns.
    static void LineData(const GprParam& header, const char* collection, const char* file,
                         SReportLineData& line, SReportViewData& view) {
        const Enum<UNIT_TYPE> m = UNIT_TYPE::METER;
        const auto& h = *header.GetGprParam();
        line.step = header.StepSize(m);
        line.sample_interval = h.SampleInterval_ns;
        line.start = SMeasure(header.StartPos(m), m);
        line.end = header.EndPos(m);
        line.collection = collection;
        line.line = file;
        view.time_zero = h.TimeZeroPt;
        view.velocity = 0.1;
    }
};

}  // namespace Orlo::DB
