#pragma once
// Small geostatistics helpers: the names of the amplitude report kinds and a least-squares fit of the
// three curve models used by the variogram report and by the GPS antenna offset.

#include <map>
#include <string>

namespace Orlo {

/// Static geostatistics operations; holds no data.
class CGeoStat {
public:
    enum EAmplitudeReport { ABSOLUTE_AMPLITUDE = 0, ASTM_D6087_08 = 1 };

    /// The curve models. h is a sample's x value, p0..p2 the parameters:
    /// exponential p0*(1-exp(-h/p1))+p2 (partial sill, range, nugget);
    /// spherical p1*(1.5*h/p0-0.5*h^3/p0^3)+p2 (range, partial sill, nugget), not clamped past the range;
    /// quadratic p0*h^2+p1*h+p2.
    enum EFittingModel { EXPONENTIAL = 0, SPHERICAL = 1, QUADRATIC = 2 };

    CGeoStat& operator=(const CGeoStat&) { return *this; }

    /// Display name of a report kind; an empty text for values outside the enumeration.
    static std::string AmplitudeTypeName(EAmplitudeReport type);

    /// Fits `model` to the samples (x -> y) by Levenberg-Marquardt least squares from the start (1, 1, 1)
    /// and writes the parameters. An empty map leaves p0..p2 untouched; an unknown model writes 1, 1, 1.
    /// With `verbose` every solver iteration is written to standard output ("iteration: ...").
    static void AutoFitModel(const std::map<double, double>& samples, double& p0, double& p1, double& p2,
                             EFittingModel model, bool verbose = false);
};

}  // namespace Orlo
