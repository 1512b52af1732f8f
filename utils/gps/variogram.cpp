/*
 * Fits one of three curves to x-y samples with dlib's Levenberg-Marquardt solver. AutoFitModel
 * turns the samples into a list, and the solver calls ModelValue through the residual, adjusting
 * three parameters until the error hardly changes.
 */
#include "utils/gps/variogram.h"

#include <dlib/optimization.h>

#include <cmath>
#include <utility>
#include <vector>

namespace Orlo {

namespace {

using Params = dlib::matrix<double, 3, 1>;
using Sample = std::pair<double, double>;

double ModelValue(CGeoStat::EFittingModel model, double h, const Params& p) {
    switch (model) {
        case CGeoStat::EXPONENTIAL:
            return p(0) * (1.0 - std::exp(-h / p(1))) + p(2);
        case CGeoStat::SPHERICAL: {
            const double r = h / p(0);
            // At h = p(0) the bracket is 1.5 - 0.5 = 1, giving p(1) + p(2); at twice that it is 3
            // - 4 = -1, so the curve falls again.
            return p(1) * (1.5 * r - 0.5 * r * r * r) + p(2);
        }
        case CGeoStat::QUADRATIC:
            return p(0) * h * h + p(1) * h + p(2);
    }
    return 0.0;
}

}  // namespace

std::string CGeoStat::AmplitudeTypeName(EAmplitudeReport type) {
    switch (type) {
        case ABSOLUTE_AMPLITUDE:
            return "Absolute Amplitude";
        case ASTM_D6087_08:
            return "ASTM_D6087_08";
    }
    return {};
}

void CGeoStat::AutoFitModel(const std::map<double, double>& samples, double& p0, double& p1, double& p2,
                            EFittingModel model, bool verbose) {
    if (samples.empty()) return;
    const std::vector<Sample> list(samples.begin(), samples.end());
    Params p;
    p = 1.0, 1.0, 1.0;

    if (model == EXPONENTIAL || model == SPHERICAL || model == QUADRATIC) {
        const auto residual = [model](const Sample& s, const Params& x) {
            return ModelValue(model, s.first, x) - s.second;
        };
        dlib::objective_delta_stop_strategy stop(model == QUADRATIC ? 1e-9 : 1e-7);
        if (verbose) stop.be_verbose();
        // The derivative is approximated numerically with steps of 1e-7, so a new model needs only
        // its formula in ModelValue and its name in the test above. The result replaces the start
        // values in p.
        dlib::solve_least_squares_lm(stop, residual, dlib::derivative(residual, 1e-7), list, p, 1.0);
    }
    p0 = p(0);
    p1 = p(1);
    p2 = p(2);
}

}  // namespace Orlo
