#pragma once
// The window filters: a symmetric moving weighted average across neighbouring traces ("Horizontal") or
// down each trace ("Vertical"), with a rectangular, triangular or Blackman-Nuttall window whose width the
// user gives in metres or in pulse widths. Ends are reflected, the edge value repeated.

#include <string>

#include "processing/framework/corvel_process.h"
#include "processing/primitives/filter_fir.h"

namespace Orlo::Corvel4 {

/// The common base: reads width and shape, sizes the window for the line and runs it in its direction.
class CWindowFilter : public ICorvelProcess {
public:
    enum EFilterDirection { ACROSS_TRACES = 0, DOWN_TRACES = 1 };

    CWindowFilter(EFilterDirection direction, double width, CFilterFIR::EType type);

    double Width() const { return width_; }
    CFilterFIR::EType Type() const { return type_; }
    EFilterDirection Direction() const { return direction_; }
    /// The taps built by the last FilterSetup.
    const CFilterFIR& Filter() const { return filter_; }

    /// Builds the taps for the line about to be written.
    virtual void FilterSetup(IGprLineData& dst) = 0;

    /// The number of taps for `count` positions and a window reaching `span` positions in total: the odd
    /// number floor(span + 1) (raised to odd), at most the odd part of `limit`; 0 for a limit of 0.
    static unsigned long long TapCount(unsigned long long limit, double span);

    /// Filters the positions a .. b of `src` (traces across, or samples down) into `dst` with the current
    /// taps. False, nothing written, when `dst` is not within `src` or the direction is unknown.
    bool FilterLine(const IGprLineData& src, IGprLineData& dst) const;

    /// Whether this filter's Blackman-Nuttall sums may run four or eight lanes to a register where an
    /// x86-64 processor has AVX or AVX-512 (the default). Every width gives the same bytes; tests turn it
    /// off to show that. Builds for other processors, and ORLO_PORTABLE_SIMD builds, have two lanes only
    /// and ignore it.
    void AllowWideSums(bool allow) { wideSums_ = allow; }

protected:
    int SetParams(IProcessDescriptor& descriptor, bool validateOnly,
                  ProcessParameterErrorInfo* info) override;
    /// Reads the width and shape rows into `width` and `type`; the count of rows taken, -2 for an unknown
    /// shape (described in `info` when given).
    int SetParams(double& width, CFilterFIR::EType& type, IProcessDescriptor& descriptor,
                  ProcessParameterErrorInfo* info) const;
    void ApplyProcess(IGprLineData& dst, EResult& result, IStats* stats, void* auxData,
                      unsigned auxSize) override;

    /// BAD_SOURCE_DATA described as a problem of the line's data.
    static int LineCannotBeFiltered(ProcessParameterErrorInfo* info, const std::string& text);
    /// The taps to each side of the centre of a window of `taps` taps.
    static unsigned HalfLength(unsigned long long taps);

    double width_;
    CFilterFIR::EType type_;
    CFilterFIR filter_;
    EFilterDirection direction_;
    double defaultWidth_;
    CFilterFIR::EType defaultType_;

private:
    bool wideSums_ = true;
};

}  // namespace Orlo::Corvel4
