#pragma once
// Depth, sample and time conversions for a transmitter and receiver a known distance apart. Units are
// fixed and never converted: samples are 0-based indices, times ns, distances m, velocities m/ns; the
// time-zero point is 1-based like the line header's.

namespace Orlo::GPRDeSaTi {

/// Speed of light in air, m/ns: time zero is the arrival of the direct air wave.
inline constexpr double kLightSpeed_m_per_ns = 0.299792458;

/// (index + 1 - time-zero point) x interval + separation / c.
double SampleIdx2FlightTime(double sampleIdx, double separation, double interval, double timeZeroPt);
/// Inverse of SampleIdx2FlightTime.
double FlightTime2SampleIdx(double flightTime, double separation, double interval, double timeZeroPt);
/// Depth of a reflector from its two-way time: 0 within the direct wave, -DBL_MAX for an impossible
/// geometry, negative for a negative time.
double FlightTime2Depth(double flightTime, double velocity, double separation);
/// Two-way time to a reflector at that depth (its sign is lost).
double Depth2FlightTime(double depth, double velocity, double separation);
double SampleIdx2Depth(double sampleIdx, double velocity, double separation, double interval,
                       double timeZeroPt);
double Depth2SampleIdx(double depth, double velocity, double separation, double interval, double timeZeroPt);

}  // namespace Orlo::GPRDeSaTi
