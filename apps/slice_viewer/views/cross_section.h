#pragma once
// The cross-section renderer: one processed line of the open grid, at one processing level, coloured
// through the colour map into a picture no larger than the area that shows it. Each pixel takes the
// sample nearest its centre, so the picture costs the view's pixels, never the line's samples times an
// enlargement; the view stretches it over its data area when it paints. The renderer also keeps each
// line's list of skipped traces (read once from the raw traces' headers) and the slice viewer's depth
// and time conversions, which the scales and the hyperbola tool share.

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "apps/slice_viewer/slices/processed_grid_line.h"
#include "apps/viewer_common/paint/colour_map.h"
#include "utils/core/units/measure.h"

namespace Orlo::Kordel {

class CProcessedLineMng;
class ISliceDocument;

/// Speed of the direct air wave between the antennas, m/ns; time zero of the data is its arrival.
inline constexpr double kAirWaveSpeed = 0.2997925;

/// Two-way time in ns, counted from transmission, to a reflector at `depth` m below the antenna centre.
double DepthToTime(double depth, double velocity, double separation);
/// Depth in m of a reflector whose echo comes `time` ns after transmission; the most negative double when
/// the time is negative or shorter than the direct path.
double TimeToDepth(double time, double velocity, double separation);
/// A time counted from transmission, counted from the air wave's arrival instead.
double TimeAfterAirWave(double time, double separation);
double TimeAfterTransmit(double time, double separation);
/// A distance becomes its time after the air wave (ns), a time its depth (m); 1 converted, 0 when the
/// time lies above depth zero (the value is then left in ns) or the unit is neither.
int ConvertDepthTime(SMeasure& value, SMeasure velocity, SMeasure separation);

/// Which part of a level a picture shows: edges in trace and sample coordinates, where trace i covers
/// [i, i + 1) and sample j covers [j, j + 1). A left edge beyond the right edge mirrors the picture.
struct SCrossSectionWindow {
    double leftTrace = 0;
    double rightTrace = 0;
    double topSample = 0;
    double bottomSample = 0;
    /// The area in pixels the picture will be drawn into.
    int width = 0;
    int height = 0;
};

/// What a view asks to see: the distances at its data area's left and right edges (m), the times at its
/// top and bottom (ns after the air wave), and the data area's size in pixels.
struct SCrossSectionRequest {
    double leftPosition = 0;
    double rightPosition = 0;
    double topTime = 0;
    double bottomTime = 0;
    int width = 0;
    int height = 0;
};

/// The renderer the document keeps for its grid; every cross-section view draws through it.
class CCrossSection {
public:
    /// `mapFolder` holds the colour maps; `message` shows a failed map load to the user.
    CCrossSection(CProcessedLineMng* lines, ISliceDocument* document, std::filesystem::path mapFolder,
                  Trevan::MapMessage message = {});

    /// The picture of the level of one line for `request`, into `image`, and the line's skipped traces
    /// into `skipped`. False, with `image` untouched, when the line or the level's data cannot be had.
    bool DrawCrossSection(int lineIndex, ELineType type, int level, const SCrossSectionRequest& request,
                          QImage& image, std::vector<int>& skipped);
    /// The same for a window given in trace and sample coordinates.
    bool DrawWindow(int lineIndex, ELineType type, int level, const SCrossSectionWindow& window,
                    QImage& image, std::vector<int>& skipped);

    /// The window of a request over a line that runs from `lineStart` to `lineEnd` (m) with `traces`
    /// traces of `samples` samples (a descending line gives a mirrored window); `line` maps the times.
    static SCrossSectionWindow WindowFor(const SCrossSectionRequest& request, double lineStart,
                                         double lineEnd, int traces, const CProcessedGridLine& line);
    /// Colours the level buffer's samples of `window` into a picture of at most the window's size.
    static void Paint(const ClvrDataPtr& level, const SCrossSectionWindow& window,
                      const std::vector<QRgb>& colours, QImage& image);

    const CProcessedGridLine::SGPRParam* GetGPRParam(int lineIndex, ELineType type) const;
    const Trevan::CColourMap& GetColourMap() const { return map_; }
    /// The line's trace and sample axes from trace 0 and sample 0 (without the trace headers).
    static void GetFullExtent(const ClvrDataPtr& level, Clvr3DDataAxis axes[3]);

    /// The trace indices whose raw header carries the skip flag, read once per line and kept.
    const std::vector<int>& SkippedTraces(CProcessedGridLine& line);
    /// Forgets every kept skip list (the grid's lines were loaded again).
    void ForgetSkipLists() { skipLists_.clear(); }

    /// How often the raw traces were read for skip flags, a colour map was loaded, and the colours were
    /// worked out again after a change of map, range or percentages.
    int SkipListReads() const { return skipReads_; }
    int MapLoads() const { return mapLoads_; }
    int ColourTableBuilds() const { return tableBuilds_; }
    /// The data range of the last drawing.
    int RangeMinimum() const { return rangeMin_; }
    int RangeMaximum() const { return rangeMax_; }

private:
    void UseMap(const std::string& wanted);
    void UseRange(int minimum, int maximum);
    void UsePercentages(int sensitivity, int contrast);
    const std::vector<QRgb>& Colours();

    Trevan::CColourMap map_;
    CProcessedLineMng* lines_;
    ISliceDocument* document_;
    std::filesystem::path mapFolder_;
    Trevan::MapMessage message_;
    std::string mapRequest_;
    int appliedContrast_ = 0;
    int appliedSensitivity_ = 0;
    int rangeMin_ = -32767;
    int rangeMax_ = 32767;
    std::vector<QRgb> colours_;
    bool coloursStale_ = true;
    /// Per line (type, index) the data it was read from and its skipped traces.
    std::map<std::tuple<int, int>, std::pair<std::string, std::vector<int>>> skipLists_;
    int skipReads_ = 0;
    int mapLoads_ = 0;
    int tableBuilds_ = 0;
};

}  // namespace Orlo::Kordel
