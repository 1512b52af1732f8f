#pragma once
// The line view's assisted picking: the display as the picking tool sees the data, the smart-point tool
// and the placing of a point above the strongest response near a click.

#include <QPoint>

#include "apps/line_viewer/settings/assisted_pick.h"

namespace Trevan {

class CGprTrevan;

/// The picking of one line view: the data processed for it and whether the display shows them.
class CViewPicking {
public:
    explicit CViewPicking(CGprTrevan& view) : v_(view) {}

    /// The display as the picking tool sees the data (migrated, background removed, the envelope, time
    /// zero at the first break), or back as it was.
    void ToggleAssistedPick();
    bool CanAssistedPick() const;
    bool AssistedOn() const { return assisted_; }
    /// The smart-point tool of the active point interpretation, on or off.
    void ToggleSmartPoint();
    bool CanSmartPoint() const;
    bool SmartPointOn() const;
    /// Processes the line for picking at `velocity` (m/ns; 0: the line's current one) with the settings'
    /// background window, unless the data kept were made with both.
    void Prepare(double velocity);
    const CPickData& Data() const { return data_; }
    /// The pick offset of this line in samples: where a reflection begins above its strongest sample.
    double Offset() const;
    /// Adds a point of the active interpretation above the strongest response near the client point.
    void AddSmartPoint(const QPoint& point);
    /// The client pixel at which the interpretations show a trace (from 0) and sample of the line.
    QPoint TraceSampleToPixel(double trace, double sample) const;

private:
    CGprTrevan& v_;
    CPickData data_;
    bool assisted_ = false;
    /// The background subtraction the line had before the assisted display switched it on.
    bool savedBgSub_ = false;
};

}  // namespace Trevan
