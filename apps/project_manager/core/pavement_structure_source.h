#pragma once
// What the pavement-structure report asks of a project: its display unit, its boundaries and their
// velocities, and the geometry of the pavement structure over the selected lines. The project document
// answers it; the report dialog and tests ask it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/project_manager/core/pavement_structure.h"

namespace Orlo::ProjectManager {

/// The project as the pavement-structure report sees it.
class IPavementStructureSource {
public:
    virtual ~IPavementStructureSource() = default;
    /// The display length unit: 1 metres, anything else feet.
    virtual int DisplayUnit() const = 0;
    /// The names of the interpreted layer boundaries of the project.
    virtual std::vector<std::string> BoundaryNames() const = 0;
    /// The average velocity (display unit per nanosecond) of the selected lines carrying the boundary, or
    /// none.
    virtual std::optional<double> BoundaryVelocity(const std::string& name) const = 0;
    /// The largest trace step among the selected lines, in the display unit.
    virtual double LargestLineStep() const = 0;
    /// The project's name, the road name proposed by the report.
    virtual std::string ProjectName() const = 0;
    /// The project's UTM zone number and letter, none when it has no valid zone.
    virtual std::optional<std::pair<int, char>> UtmZone() const = 0;
    /// Turns the named boundaries into per-line thicknesses every `stepMetres`. On success the names (and,
    /// in report mode, the velocities) are in boundary order from the top, `lines` is filled, and in report
    /// mode `colours` holds one 0xRRGGBB per name. On failure `names` holds the error texts.
    virtual bool DeterminePavementStructure(std::vector<double>& velocities, std::vector<std::string>& names,
                                            double stepMetres, bool reportMode,
                                            std::vector<SPavementLine>& lines,
                                            std::vector<std::uint32_t>& colours) = 0;
};

}  // namespace Orlo::ProjectManager
