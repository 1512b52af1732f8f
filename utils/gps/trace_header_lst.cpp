/*
 * Builds one entry per trace by walking the trace headers of a line until the reader returns null.
 * Times are made relative to the first trace, and positions become metres through a factor taken
 * from the line's parameters. FindTrc then searches the finished list and relies on its rising
 * trace numbers.
 */
#include "utils/gps/trace_header_lst.h"

#include <cmath>

#include "utils/gpr/raw_gpr_line.h"

namespace Orlo {

namespace {

constexpr double kDay = 86400.0;

// Truncation toward zero into 16 bits; values outside (or NaN) saturate instead of being undefined.
int16_t TruncateTo16(float v) {
    if (!(v == v)) return 0;
    if (v >= 32767.0f) return 32767;
    if (v <= -32768.0f) return -32768;
    return int16_t(v);
}

}  // namespace

TraceHeaderLst::TraceHeaderLst(const char* path) {
    GetLstFromHdDt1(path);
}

bool TraceHeaderLst::GetLstFromHdDt1(const char* path) {
    if (!path) return false;
    CRawGprLine line;
    if (line.LoadData(path, nullptr) != 0) return false;
    const std::shared_ptr<const SGprParam> record = line.GetHDFile().GetGprParam();
    if (!record) return false;
    date_ = record->DateLine.empty() ? record->LastPreLine : record->DateLine;
    meterFactor_ = SMeasure(1.0, record->StartPosition.Units()).Meters();

    list_.clear();
    CDT1File& traces = line.GetDT1File();
    double t0 = 0;
    for (int32_t i = 0;; ++i) {
        const SDT1TraceHeader* h = traces.GetTraceHdrPtr(i);
        if (!h) break;
        STraceHeader e;
        const double timeOfDay = h->TimeOfDay;
        if (i == 0) {
            t0 = timeOfDay;
            startTime_ = h->TimeOfDay;
        } else {
            e.Time = timeOfDay - t0;
            // A survey running past midnight keeps rising times.
            if (e.Time < 0) {
                // With t0 = 86390 and a reading of 5, Time is -86385; t0 becomes -10 and Time 15.
                // Moving t0 carries the new day over to later traces: a reading of 20 then gives
                // 30.
                t0 -= kDay;
                e.Time += kDay;
            }
        }
        e.TraceNumber = uint32_t(i) + 1;
        e.OdoTick = h->OdoTick;
        e.Position = double(h->Position) * meterFactor_;
        e.Flags = h->Flags;
        e.Stacks = TruncateTo16(h->Stacks);
        e.Marker = h->Comment[0] != '\0' ? 3 : 0;
        list_.push_back(e);
    }
    return true;
}

// The caller's iterator moves along, so lookups in rising order share one pass over the list. On a
// larger number it stays on that entry, ready for the next lookup; a number below the entry
// already reached is not found.
bool TraceHeaderLst::FindTrc(unsigned long trace, const_iterator& it) const {
    for (; it != list_.end(); ++it) {
        if (it->TraceNumber == trace) return true;
        if (it->TraceNumber > trace) return false;
    }
    return false;
}

}  // namespace Orlo
