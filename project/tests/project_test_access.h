/*
 * Forwards calls from tests to members of Project through static functions that keep no state and
 * make no checks of their own. Results and output arguments come straight from the project, so a
 * test sees what the project's own callers would see. Two of the functions hand out the project's
 * internal maps instead of calling a step.
 */
#pragma once
// The project's private steps that tests call directly: the project declares this class its friend.

#include <list>
#include <map>
#include <memory>
#include <string>

#include "project/project.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/position.h"

namespace Orlo {

// Friendship in C++ is not passed on to the tests that use this class, so each further private
// step they need must get its own function here.
class ProjectTestAccess {
public:
    // Needs no project, since the step is static. The zone pointer is passed by reference, so the
    // step can replace the caller's pointer.
    static Position<double> LatLongToUtm(const Position<double>& latLong,
                                         std::shared_ptr<Project::UTMZonePair>& zone) {
        return Project::LatLongToUtm(latLong, zone);
    }
    // The relationship is the caller's object, passed on by reference for the step to fill; the
    // return value is the step's own.
    static bool GetDataToGPSRelationship(Project& project, std::shared_ptr<DB::CDBCollection> collection,
                                         Transform::CCoordinateRelationship& relationship) {
        return project.GetDataToGPSRelationship(std::move(collection), relationship);
    }
    static bool GPSRelationshipIntegrityCheck(Project& project) {
        return project.GPSRelationshipIntegrityCheck();
    }
    static void SetUnits(Project& project, const std::string& header) { project.SetUnits(header); }
    static bool RenderSlice(Project& project, std::shared_ptr<Gdc::IGdc> gdc, int gridId, bool pcd) {
        return project.RenderSlice(std::move(gdc), gridId, pcd);
    }
    static bool RenderLineset(Project& project, std::shared_ptr<Gdc::IGdc> gdc, int collection,
                              const DB::SLayer& layer, int currentCollection, int currentLine, bool screen,
                              CKmlDom* dom, bool projectCoordinates) {
        return project.RenderLineset(std::move(gdc), collection, layer, currentCollection, currentLine,
                                     screen, dom, projectCoordinates);
    }
    static bool RenderPositions(Project& project, std::shared_ptr<Gdc::IGdc> gdc, int collection,
                                const DB::SLayer& layer, int currentCollection, int currentLine, bool screen,
                                CKmlDom* dom, bool projectCoordinates) {
        return project.RenderPositions(std::move(gdc), collection, layer, currentCollection, currentLine,
                                       screen, dom, projectCoordinates);
    }
    // Takes a whole list and passes its two ends on, so the points are not copied and the list has
    // to live only until the call returns.
    static void KmlRenderPoints(Project& project, CKmlDom& dom, std::shared_ptr<Gdc::IGdc> gdc,
                                const std::string& style, const std::list<Position<double>>& points,
                                const std::string& folder, const std::string& name,
                                const std::string& description) {
        project.KmlRenderPoints(dom, std::move(gdc), style, points.cbegin(), points.cend(), folder, name,
                                description);
    }
    static void AutoOffsetOnGrids(Project& project, std::shared_ptr<Project::CollectionList> grids) {
        project.AutoOffsetOnGrids(std::move(grids));
    }
    // A reference to the live map, not a copy: what a test changes here the project sees at once,
    // and the reference must not outlive the project.
    static std::map<int, Project::_SLICE_INFO>& SliceInfo(Project& project) { return project.sliceInfo_; }
    // Live in the same way as the slice map above.
    static std::map<int, Project::SGridSettings>& GridSettings(Project& project) {
        return project.gridSettings_;
    }
    static void ImportAttachments(Project& project) { project.ImportAttachments(); }
};

}  // namespace Orlo
