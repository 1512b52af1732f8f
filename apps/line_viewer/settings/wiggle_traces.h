#pragma once
// The wiggle display of a line view: each trace a curve around its own vertical zero line, its lobes on
// one side filled. Traces closer than 3 pixels to the last one drawn are skipped, so the number of curves
// stays about a third of the width in pixels whatever the length of the line, and the amplitude scale
// follows the number of curves actually drawn.

#include <cstdint>
#include <vector>

#include "utils/core/units/measure.h"
#include "utils/gpr/clvr_data.h"

class QPainter;

namespace Trevan {

class CViewParam;
class CViewConversions;
class SDisplayProcessing;

/// What the wiggles of a range of traces are drawn from: the samples (traces on axis 0, samples on
/// axis 1), the pixel column of each trace and the pixel row of each sample.
struct SWigglePlot {
    const ClvrDataPtr* data = nullptr;
    int32_t firstTrace = 0;
    int32_t lastTrace = -1;
    int32_t firstSample = 0;
    int32_t lastSample = -1;
    std::vector<double> x;  ///< of traces firstTrace .. lastTrace
    std::vector<int> y;     ///< of samples firstSample .. lastSample
    int left = 0;
    int right = 0;
    double factor = 1.5;  ///< the full scale in multiples of half the space of a drawn trace
    int shade = 2;        ///< filled lobes: 0 left (negative), 1 right (positive), 2 none
    uint32_t colour = 0;  ///< red + green x 256 + blue x 65536
};

/// Draws the plot's wiggles; the number of traces drawn.
int DrawWigglePlot(QPainter& painter, const SWigglePlot& plot);

/// Where the section is drawn and what part of the line it shows.
struct SWiggleArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    Orlo::S2DMeasure horizontal;  ///< the displayed positions, first and last
    Orlo::S2DMeasure vertical;    ///< the displayed two-way times, ns
    Orlo::S2DMeasure line;        ///< the line's first and last position
    Orlo::S2DMeasure timeWindow;  ///< the displayed start and end time, ns
};

/// Draws the processed line (its reduced buffer after a reduced colour image) as wiggles in the settings'
/// colour, factor and shade; nothing where the ranges give no pixels (a zero time or position range).
/// The number of traces drawn.
int DrawWiggleTraces(QPainter& painter, CViewParam& settings, SDisplayProcessing& processing,
                     const CViewConversions& conversions, const SWiggleArea& area);

}  // namespace Trevan
