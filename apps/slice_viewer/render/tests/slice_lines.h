#pragma once
// Lines of a slice made up by a test: each a row of values from its start, one cell apart.

#include <map>
#include <vector>

#include "apps/slice_viewer/render/slice.h"

namespace Orlo::Kordel::Testing {

class CFakeLines : public ISliceLineSource {
public:
    /// Adds a line of `type` at `cross` from `start` with the values of every slice.
    void Add(int type, double start, double cross, double cell, std::vector<std::vector<int16_t>> slices) {
        SSliceLine line;
        line.start = start;
        line.cross = cross;
        line.end = start + cell * static_cast<double>(slices.at(0).size());
        lines_[type].push_back({line, std::move(slices)});
    }
    int LineCount(int type) const override {
        const auto it = lines_.find(type);
        return it == lines_.end() ? 0 : static_cast<int>(it->second.size());
    }
    bool GetLine(int index, int type, int slice, bool, int& steps, SSliceLine& line) override {
        const auto& [shape, slices] = lines_.at(type).at(static_cast<std::size_t>(index));
        if (slice >= static_cast<int>(slices.size())) return false;
        line = shape;
        line.values = slices[static_cast<std::size_t>(slice)];
        ++steps;
        return true;
    }
    void EndBusy(int steps) override { ended += steps; }
    int SliceCount() const override {
        for (const auto& [type, list] : lines_)
            if (!list.empty()) return static_cast<int>(list.front().second.size());
        return 0;
    }
    int PcdMaximum() const override { return 1000; }
    /// Slices 0.1 m (or 2 ns) thick from the surface down.
    bool SliceBounds(int k, bool time, double& top, double& bottom) const override {
        const double step = time ? 2.0 : 0.1;
        top = k * step;
        bottom = (k + 1) * step;
        return k >= 0 && k < SliceCount();
    }

    int ended = 0;

private:
    std::map<int, std::vector<std::pair<SSliceLine, std::vector<std::vector<int16_t>>>>> lines_;
};

/// Settings of a slice over [left, right] x [bottom, top] metres.
inline SDRNSettings SliceSettings(double left, double bottom, double right, double top, double cell,
                                  double limit) {
    SDRNSettings s;
    s.process.dataLimit = SRectMeasure(left, top, right, bottom, UNIT_TYPE::METER);
    s.process.sliceResolution = SMeasure(cell, UNIT_TYPE::METER);
    s.process.interpolationLimit = SMeasure(limit, UNIT_TYPE::METER);
    s.process.sliceThickness = SMeasure(0.1, UNIT_TYPE::METER);
    s.view.displayUnit = UNIT_TYPE::METER;
    s.view.sliceSensitivity = 100;
    s.view.sliceContrast = 0;
    return s;
}

}  // namespace Orlo::Kordel::Testing
