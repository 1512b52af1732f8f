#pragma once
// The grid the slice viewer's settings fuzz targets read their settings against: a small grid of three
// X and two Y lines 0.5 m apart, 1.5 m deep, over a 20 m by 10 m area.

#include "apps/slice_viewer/document/drn_settings_store.h"
#include "utils/core/units/measure.h"

namespace Orlo::Testing {

inline Orlo::Kordel::SSettingsGrid FuzzSettingsGrid() {
    Orlo::Kordel::SSettingsGrid grid;
    grid.xLines = 3;
    grid.yLines = 2;
    grid.maxDepth = [](const Orlo::SMeasure&) { return Orlo::SMeasure(1.5, Orlo::UNIT_TYPE::METER); };
    grid.averageLineSeparation = [](Orlo::SMeasure& s) {
        s = Orlo::SMeasure(0.5, Orlo::UNIT_TYPE::METER);
        return true;
    };
    grid.dataBounds = [](Orlo::SRectMeasure& b, int type) {
        b = Orlo::SRectMeasure(0, 10.0 + type, 20.0, 0);
        return true;
    };
    return grid;
}

}  // namespace Orlo::Testing
