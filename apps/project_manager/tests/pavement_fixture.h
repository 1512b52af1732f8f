#pragma once
// A stand-in for the document's pavement structure geometry: boundaries with fixed velocities, and per-line
// thicknesses built on the report step's grid, so the dialog, the preview and the gallery run on known
// results.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"

namespace Orlo::ProjectManager::UiTesting {

/// A line `length` long from `start`, with one boundary per name, points every `step` (display unit) and
/// thicknesses growing by boundary (0.05, 0.10, ... in the display unit, a little wavy along the line).
inline SPavementLine PavementLine(const std::string& name, double start, double length, double step,
                                  const std::vector<std::string>& boundaries) {
    SPavementLine line{name, {}, {}};
    const auto count = static_cast<int>(length / step + 0.5);
    for (std::size_t b = 0; b < boundaries.size(); ++b) {
        SPavementBoundary boundary{boundaries[b], {}};
        for (int i = 0; i <= count; ++i)
            boundary.points.push_back(
                {start + i * step, 0.05 * static_cast<double>(b + 1) + 0.01 * static_cast<double>(i % 5)});
        line.boundaries.push_back(std::move(boundary));
    }
    return line;
}

/// The document's answers, fixed; records what the dialog asked.
class FakePavementSource : public IPavementStructureSource {
public:
    int displayUnit = 1;
    std::vector<std::string> boundaries{"Asphalt", "Base"};
    std::vector<std::optional<double>> velocities{0.12, std::nullopt};
    double lineStep = 0.5;
    std::string projectName = "Road 7";
    std::optional<std::pair<int, char>> zone;
    std::vector<SPavementLine> lines;
    std::vector<std::uint32_t> colours{0xcc3300, 0x3366ff};
    std::vector<std::string> errors;  // a failure when not empty

    // What the dialog asked last.
    std::vector<std::string> askedNames;
    std::vector<double> askedVelocities;
    double askedStep = 0;
    bool askedReport = false;
    int calls = 0;

    int DisplayUnit() const override { return displayUnit; }
    std::vector<std::string> BoundaryNames() const override { return boundaries; }
    std::optional<double> BoundaryVelocity(const std::string& name) const override {
        for (std::size_t i = 0; i < boundaries.size(); ++i)
            if (boundaries[i] == name && i < velocities.size()) return velocities[i];
        return std::nullopt;
    }
    double LargestLineStep() const override { return lineStep; }
    std::string ProjectName() const override { return projectName; }
    std::optional<std::pair<int, char>> UtmZone() const override { return zone; }
    bool DeterminePavementStructure(std::vector<double>& v, std::vector<std::string>& names,
                                    double stepMetres, bool reportMode, std::vector<SPavementLine>& results,
                                    std::vector<std::uint32_t>& c) override {
        ++calls;
        askedNames = names;
        askedVelocities = v;
        askedStep = stepMetres;
        askedReport = reportMode;
        if (!errors.empty()) {
            names = errors;
            return false;
        }
        results = lines;
        c.clear();
        if (reportMode)
            for (std::size_t i = 0; i < names.size(); ++i) c.push_back(colours[i % colours.size()]);
        return true;
    }
};

}  // namespace Orlo::ProjectManager::UiTesting
