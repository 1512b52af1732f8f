#pragma once
// The legend's text: up to twelve items about the line and the display (titles, collection date,
// frequency, velocity, gain and filters, sensitivity and contrast, the colour bar, the palette, the GPS
// start and end, the background-subtraction width), in the order the user gave them, as one line of
// tab-separated label/value cells that CLegend lays out. The caller hands over what the items show as
// plain values; the result tells it which switches to write back.

#include <QString>
#include <array>
#include <cstdint>

#include "utils/core/units/measure.h"

namespace Orlo {

/// The items, by index.
enum ELegendItem : int {
    LEGEND_TITLE = 0,
    LEGEND_PROJECT_TITLE = 1,
    LEGEND_LINE_TITLE = 2,
    LEGEND_COLLECTED = 3,
    LEGEND_FREQUENCY = 4,
    LEGEND_VELOCITY = 5,
    LEGEND_GAIN_FILTER = 6,
    LEGEND_SENSITIVITY_CONTRAST = 7,
    LEGEND_COLOUR_BAR = 8,
    LEGEND_PALETTE = 9,
    LEGEND_GPS = 10,
    LEGEND_BACKGROUND = 11,
    LEGEND_ITEM_COUNT = 12,
};

struct SLegendSwitch {
    bool on = false;
    int position = 0;  ///< 1 to 12: the order of the items
};

struct SLegendTextInput {
    bool legendDisplay = false;
    std::array<SLegendSwitch, LEGEND_ITEM_COUNT> items{};

    QString displayTitle;  ///< the title in the settings' title mode
    QString projectTitle;  ///< project name, backslash, line label
    QString lineTitle;     ///< line label
    QString collectionDate;
    double frequencyMHz = 0;
    SMeasure velocity;  ///< a speed unit
    bool dewow = false;
    QString gainDescription;
    int sensitivity = 0;
    int contrast = 0;
    QString paletteName;         ///< the colour map's file name without folder and extension
    bool linePositions = false;  ///< the line has GPS positions
    /// Formatted GPS start and end (empty: the view cannot format them, the item shows nothing).
    QString gpsStart, gpsEnd;
    bool backgroundSubtraction = false;
    double backgroundWidthMetres = 0;
    Enum<UNIT_TYPE> displayUnit = UNIT_TYPE::METER;
};

/// True when at least one item is switched on; with `store` that answer also becomes `legendDisplay`.
bool HasLegendItems(SLegendTextInput& input, bool store);

/// The legend's text. Switches it changes in `input` (the GPS item of a line without positions, the
/// legend display when no item is left) are for the caller to write back to its settings.
QString SetLegendString(SLegendTextInput& input);

}  // namespace Orlo
