#pragma once
// Latitude and longitude of what a renderer draws: its drawing coordinates through the context's
// data-to-project matrix, then back through the project's GPS system into UTM in the project's zone.

#include <optional>

#include "drawing/gdc/gdc_transform_matrix.h"
#include "transform/transform_matrix_2d.h"

namespace Orlo {

class CKmlDom;
class Project;
namespace Gdc {
class IGdc;
}  // namespace Gdc

/// The conversion for one collection: made once, after the renderer set the context's data-to-project
/// relationship, and used for each of its points.
class CKmlLatLong {
public:
    CKmlLatLong(Project& project, const Gdc::IGdc& gdc);

    /// False when the project has no UTM zone or no GPS system with a defined transform: there is no
    /// latitude and longitude then, and no placemark may be written.
    bool Valid() const { return zone_.has_value(); }
    /// Valid(); when not, says so through the project's messenger, once for each document.
    bool Usable(CKmlDom& dom) const;
    /// Drawing coordinates in metres to degrees; false, outputs unchanged, when not valid or the point
    /// has no geographic position.
    bool ToLatLong(double xMetres, double yMetres, double& lat, double& lon) const;

private:
    Project& project_;
    Gdc::CGdcTransformMatrix dataToProject_;
    Transform::CTransformMatrix2D projectToUtm_;
    std::optional<std::pair<int, char>> zone_;
};

}  // namespace Orlo
