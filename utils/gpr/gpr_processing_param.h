#pragma once
// The physical parameters of a line that processing reads and sets: one by one through the interface,
// or all at once through the record. The line keeps them in its header; nothing else stores them.

namespace Orlo {

/// The seven parameters at once; each field has the unit of the accessor of the same name.
struct SGprProcessingParam {
    double StepSize_m = 0;
    double TimeZeroIdx = 0;  ///< 0-based sample index of time zero
    double SampleDeltaT_ns = 0;
    double Freq_MHz = 0;
    double AntennaSeparation_m = 0;
    double TraceIdxZeroPos_m = 0;  ///< position of the first trace
    double LastTraceIdx = 0;
};

/// One accessor pair per parameter. Setters change only their own value.
class IGprProcessingParam {
public:
    virtual ~IGprProcessingParam() = default;

    virtual void StepSize_m(double metres) = 0;
    virtual double StepSize_m() const = 0;
    virtual void TimeZeroIdx(double index) = 0;
    virtual double TimeZeroIdx() const = 0;
    virtual void SampleDeltaT_ns(double ns) = 0;
    virtual double SampleDeltaT_ns() const = 0;
    virtual void Freq_MHz(double mhz) = 0;
    virtual double Freq_MHz() const = 0;
    virtual void AntennaSeparation_m(double metres) = 0;
    virtual double AntennaSeparation_m() const = 0;
    virtual void TraceIdxZeroPos_m(double metres) = 0;
    virtual double TraceIdxZeroPos_m() const = 0;
    virtual void LastTraceIdx(double index) = 0;
    virtual double LastTraceIdx() const = 0;
    virtual double TimeWindow_ns() const = 0;
    virtual void TimeWindow_ns(double ns) = 0;
};

}  // namespace Orlo
