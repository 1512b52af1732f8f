#pragma once
// The plot interface: what a statistics plot needs of a chart, so that the plots do not depend on the
// chart window that draws them.

#include <cstdint>
#include <optional>
#include <string>

namespace Orlo {

/// An XY chart with one horizontal and one vertical axis and any number of line series. Axis codes:
/// 0x11 bottom, 0x44 top (horizontal); 0x22 left, 0x88 right (vertical); a series names both of its
/// axes (0x33: bottom and left).
class IXYPlot {
public:
    virtual ~IXYPlot() = default;

    virtual void SetTitle(const std::string& title) = 0;
    /// Makes the axis of that orientation at the side the code names when there is none yet (an
    /// existing one stays where it is), then sets its title ("label (units)", or either alone) and range.
    virtual bool SetAxis(int code, double minimum, double maximum, const std::string& label,
                         const std::string& units, bool logarithmic) = 0;
    /// Adds a line series of `count` points (none when either array is null). False, with no series,
    /// when the horizontal axis or the vertical axis on the side the codes name is missing. Pen styles:
    /// 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none; the width defaults to 2 and the colour
    /// (0xRRGGBB) to the chart's next one.
    virtual bool AddSeries(const double* x, const double* y, int count, const std::string& name, int axes,
                           std::optional<int> penStyle = std::nullopt,
                           std::optional<int> width = std::nullopt,
                           std::optional<std::uint32_t> colour = std::nullopt) = 0;
};

}  // namespace Orlo
