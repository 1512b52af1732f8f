#pragma once
// What the band filters share: a number as "%g" writes it, a refused parameter, and the forward-backward
// Butterworth recursion of "Highpass" and "Lowpass".

#include <string>

#include "processing/framework/corvel_process.h"

namespace Orlo::Corvel4::BandFilter {

/// A number as "%g" writes it, whatever the user's locale.
std::string General(double value);

/// Fills `info` (when given) with the parameter, the text and an error severity.
void Refuse(ProcessParameterErrorInfo* info, const std::string& parameter, const std::string& text);

/// The five constants R, S, U, V and G of the low-pass recursion for cutoff P/10 of the Nyquist
/// frequency, P = 1 .. 9; null for any other P.
const float* ButterworthRow(int p);

/// The cutoff parameter, read the usual way; values outside 10 .. 90 % have no constants and are refused.
int ReadCutoff(IProcessDescriptor& descriptor, const ParameterDefinition* rows, const std::string& process,
               bool validateOnly, ProcessParameterErrorInfo* info, double& cutoff);

/// The zero-phase low-pass of x, or x less it; limited to the 16-bit range. 0, or 1 when the work buffer
/// cannot be had.
int Butterworth(const float* x, float* y, int n, double cutoff, bool high);

/// n samples of x filtered into y with the cutoff as a fraction of the Nyquist frequency; 0, or 1 when
/// the work buffer cannot be had.
using TraceFilter = int (*)(const float* x, float* y, int n, double cutoff);

/// Runs `filter` over every trace of the destination's extent. A trace whose work buffer cannot be had
/// keeps the source's samples, and the result becomes 0.
void FilterTraces(const IGprLineData& src, IGprLineData& dst, double cutoff, EResult& result,
                  TraceFilter filter);

}  // namespace Orlo::Corvel4::BandFilter
