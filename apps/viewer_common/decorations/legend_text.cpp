/*
 * Builds the legend's one-line text from switches and plain values. SetLegendString walks the
 * positions in order, finds the item at each and appends what ItemText makes of it. The cells must
 * stay in label and value pairs, because CLegend skips empty fields and reads the rest two at a
 * time. On the way the input's switches may change.
 */
#include "apps/viewer_common/decorations/legend_text.h"

namespace Orlo {

namespace {

QString ItemText(SLegendTextInput& in, int index) {
    const auto unitName = [](Enum<UNIT_TYPE> unit) {
        return QString::fromStdString(CMeasure::UnitToString(unit));
    };
    switch (index) {
        case LEGEND_TITLE:
            return QStringLiteral("\t %1 \t").arg(in.displayTitle);
        case LEGEND_PROJECT_TITLE:
            return QStringLiteral("\t %1 \t").arg(in.projectTitle);
        case LEGEND_LINE_TITLE:
            return QStringLiteral("\t %1 \t").arg(in.lineTitle);
        case LEGEND_COLLECTED:
            return QStringLiteral("\tCol: \t") + in.collectionDate;
        case LEGEND_FREQUENCY:
            return QString::asprintf("\tFreq: \t%.0f MHz", in.frequencyMHz);
        case LEGEND_VELOCITY:
            // The value is printed as it stands, so it must already be per nanosecond; the upper
            // 16 bits of the unit give the distance.
            return QString::asprintf("\tVel: \t%.3f ", in.velocity.value) +
                   unitName(in.velocity.units >> 16) + QStringLiteral("/ns");
        case LEGEND_GAIN_FILTER: {
            QString text = QStringLiteral("\tGain/Filter: \t");
            if (in.dewow) text += QStringLiteral("Dewow");
            if (!in.gainDescription.isEmpty()) {
                if (in.dewow) text += QStringLiteral(" + ");
                text += in.gainDescription;
            }
            return text;
        }
        case LEGEND_SENSITIVITY_CONTRAST:
            return QString::asprintf("\tS%%: \t%d \tC%%: \t%d", in.sensitivity, in.contrast);
        case LEGEND_COLOUR_BAR:
            // The single space is the label. An empty field would be skipped, and colbar would
            // then be read as a label and drawn as text.
            return QStringLiteral("\t \tcolbar");
        case LEGEND_PALETTE:
            return QStringLiteral("\tPalette: \t") + in.paletteName;
        case LEGEND_GPS: {
            QString text;
            if (!in.gpsStart.isEmpty()) text += QStringLiteral("\tGPS Start: \t%1 ").arg(in.gpsStart);
            if (!in.gpsEnd.isEmpty()) text += QStringLiteral("\tGPS End: \t%1 ").arg(in.gpsEnd);
            return text;
        }
        case LEGEND_BACKGROUND: {
            if (!in.backgroundSubtraction) return {};
            const double width = CMeasure::ConvertTo(in.backgroundWidthMetres,
                                                     Enum<UNIT_TYPE>(UNIT_TYPE::METER), in.displayUnit);
            return QStringLiteral("\tBackground Subtraction \t(Filter Width(%1): %2)")
                .arg(unitName(in.displayUnit), QString::asprintf("%.3f", width));
        }
        default:
            return {};
    }
}

}  // namespace

bool HasLegendItems(SLegendTextInput& input, bool store) {
    bool any = false;
    for (const SLegendSwitch& item : input.items) any = any || item.on;
    if (store) input.legendDisplay = any;
    return any;
}

QString SetLegendString(SLegendTextInput& in) {
    QString legend;
    if (!in.legendDisplay || !HasLegendItems(in, true)) return legend;
    for (int position = 1; position <= LEGEND_ITEM_COUNT; ++position) {
        int index = -1;
        // When two items share a position the lower index wins, and the other is left out even if
        // the winner is off. An item with a position outside 1 to 12 is not reached.
        for (int i = 0; i < LEGEND_ITEM_COUNT && index < 0; ++i)
            if (in.items[std::size_t(i)].position == position) index = i;
        if (index < 0 || !in.items[std::size_t(index)].on) continue;
        if (index == LEGEND_GPS && !in.linePositions) {
            // A line without positions cannot show them: the item goes off for good.
            in.items[LEGEND_GPS].on = false;
            // legend is still empty at this return, since an item that had added text would still
            // be on.
            if (!HasLegendItems(in, true)) return legend;
            continue;
        }
        const QString text = ItemText(in, index);
        if (text.isEmpty()) continue;
        // After a title, which ends in a tab, this space becomes its value; without it the next
        // label would be taken for that value.
        if (!legend.isEmpty()) legend += QLatin1Char(' ');
        legend += text;
    }
    return legend;
}

}  // namespace Orlo
