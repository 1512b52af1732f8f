#pragma once
// The per-trace values that tie GPS fixes to traces: trace number, odometer count, position along the
// line in metres and time since the first trace, gathered once from a line's .HD and .DT1 files.

#include <cstdint>
#include <string>
#include <vector>

namespace Orlo {

/// One trace's entry; compared by trace number only.
struct STraceHeader {
    uint32_t TraceNumber = 0;  ///< 1-based
    uint32_t OdoTick = 0;
    double Position = 0;  ///< metres
    double Time = 0;      ///< seconds since the first trace, rising across midnight
    uint32_t Flags = 0;
    int16_t Stacks = 0;
    int16_t Marker = 0;  ///< 3 when the trace carries a comment

    bool operator<(const STraceHeader& o) const { return TraceNumber < o.TraceNumber; }
    bool operator>(const STraceHeader& o) const { return TraceNumber > o.TraceNumber; }
    bool operator==(const STraceHeader& o) const { return TraceNumber == o.TraceNumber; }
};

/// The trace entries of one line, in trace order, with a forward search by trace number.
class TraceHeaderLst {
public:
    using const_iterator = std::vector<STraceHeader>::const_iterator;

    /// Builds the list from the line at path (null: an empty list).
    explicit TraceHeaderLst(const char* path = nullptr);
    TraceHeaderLst(const TraceHeaderLst&) = default;
    TraceHeaderLst& operator=(const TraceHeaderLst&) = default;
    virtual ~TraceHeaderLst() = default;

    /// Loads the line's .HD and .DT1 and rebuilds the list; false (nothing changed) when they do not load.
    bool GetLstFromHdDt1(const char* path);
    /// Walks forward from `it`: true on the entry with that number; false on the first larger one or the end.
    bool FindTrc(unsigned long trace, const_iterator& it) const;
    const_iterator Begin() const { return list_.begin(); }
    const_iterator End() const { return list_.end(); }
    float StartTime() const { return startTime_; }
    std::string Date() const { return date_; }
    /// Metres per position unit of the line.
    double HDDt1MeterFactor() const { return meterFactor_; }

private:
    std::vector<STraceHeader> list_;
    std::string date_;
    float startTime_ = 0;
    double meterFactor_ = 1.0;
};

}  // namespace Orlo
