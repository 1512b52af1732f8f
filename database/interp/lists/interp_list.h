#pragma once
// The editing model of the interpretations shown on one GPR line: local copies of the project's
// interpretations that point at the observations on this line, kept in line with the project database
// through its watch list; activation, display and show levels, picking, deletion, joining and splitting of
// polylines, and the templates, shape types, colours and velocities the line viewer's editor offers.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/core/db_fwd.h"
#include "database/interp/shapes/scale_info.h"
#include "database/interp/shapes/shape.h"
#include "database/interp/shapes/shape_type.h"
#include "utils/core/geometry/screen_plane.h"
#include "utils/core/geometry/sd_rect.h"

namespace Orlo::DB {

/// How far down a selection reaches. One value per open database, shared by every list on it.
enum ESelectLevel : int32_t {
    /// Every observation is edited vertex by vertex.
    SELECT_VERTICES = 0,
    /// Whole observations are selected; polylines are still edited vertex by vertex.
    SELECT_OBSERVATIONS = 1,
    /// A hit activates the interpretation; nothing below it is selected.
    SELECT_INTERPRETATIONS = 2,
};

/// What a point or rectangle selection does.
enum EActiveMode : int32_t {
    ACTIVE_NONE = 0,
    ACTIVE_SELECT = 1,
    /// Selects; at `SELECT_INTERPRETATIONS` with clearing, deactivates everything first.
    ACTIVE_ACTIVATE = 2,
};

/// Which end of an observation takes part in a join.
enum EJoinDirection : int32_t {
    JOIN_AT_FIRST = 1,
    JOIN_AT_LAST = 2,
};

/// The interpretations of one line as the line viewer edits them. The project database owns every
/// interpretation and its observations; the list keeps local copies (one per interpretation with
/// observations on this line) holding plain pointers to those observations. Every edit goes to the
/// project's interpretation and is announced through the database's watch list; the watcher of each list
/// answers by calling the list's local members, so an observation leaves every local copy before it is
/// destroyed. Global indices index the database's interpretation list, local ones the local copies.
class CInterpList {
public:
    // ===================================================================================================
    // List: local copies, activation, display and show levels, drawing, writing
    // ===================================================================================================

    /// Fills the local copies of the line at `linePath` (relative to the work folder: a collection
    /// folder, optionally under "linesets" or "grids", then the line's path in it), registers the watcher
    /// (may be null) under that text, and finds or makes the line's row.
    CInterpList(CInterpDatabase& db, const char* linePath, IWatcher* watcher, int dpi);
    /// Throws the CError the constructor throws for a line path that names no collection and line, so
    /// that a caller can refuse such a line before it opens the project database.
    static void CheckLinePath(const std::string& linePath);
    CInterpList(const CInterpList&) = delete;
    CInterpList& operator=(const CInterpList&) = delete;
    /// Drops the watcher's registrations; the observations stay with the project.
    virtual ~CInterpList();

    /// Fills the local copies again from the project, registering `watcher` under the line's text.
    void Reload(IWatcher* watcher);
    CInterpDatabase* InterpDatabase() const { return database_; }
    CInterpDatabase* DB() const { return database_; }
    /// The number of global interpretations.
    int InterpCount() const;
    std::shared_ptr<CInterpretation> operator[](int index);
    const char* InterpNameAt(int index) const;
    CShapeType::EShapeType InterpShapeAt(int index);
    /// Position of that very object in the global list, -1 when absent.
    int GlobalInterpIdx(const std::shared_ptr<CInterpretation>& interp) const;
    /// The line's header path as stored with its collection.
    std::filesystem::path GprLinename();
    const SScaleInfo& GetScale() const { return scale_; }
    /// Maps the data window (traces across, times down) onto the screen rectangle; a right edge left of
    /// the left one mirrors the traces.
    void SetTranslation(const RECT& screen, const SDRect& data);
    /// Half of a width given in points, in whole pixels of this list's screen.
    int PointsToPixelsHalved(double points) const;
    ESelectLevel SelectionLevel() const;
    /// Sets the database's level; nobody is told.
    void SelectionLevel(ESelectLevel level);
    int ShowLevel() const { return show_level_; }
    /// Sets the show bits and asks the watchers with unsaved changes to redraw; returns the new bits.
    int ShowLevel(int bits);

    /// Turns a local index and an observation position in that copy into the global index and the
    /// position of the same object in the global interpretation; each is left alone where no match is
    /// found. Always returns -1.
    int InterpIdxLocal2Global(int& index, int& observation) const;
    /// Finds the local copy of that interpretation (by name, case ignored); when there is none and
    /// `create` is set, makes one. The observation, when given, is appended to the copy. True when the
    /// copy existed before.
    bool CheckAddLocalInterp(std::shared_ptr<CInterpretation> global, bool create, CObservation* observation);
    bool CheckAddLocalInterp(int index, bool create, CObservation* observation);
    /// Answers `IWatcher::InterpAdd`: adds the observation to its local copy when it lies on this line
    /// (or, with none, makes the copy).
    void AddLocalInterp(int index, CObservation* observation);
    void AddLocalInterp(int index, int observationIndex);
    /// Appends the observation to the first global interpretation of that name, which then owns it;
    /// false when there is none, and the observation stays the caller's.
    bool ObservationAddToGlobal(std::shared_ptr<CInterpretation> interp,
                                std::unique_ptr<CObservation>&& observation);
    /// Answers `IWatcher::InterpDelete`: drops the local copy of that interpretation.
    void DeleteLocalInterp(int index);
    /// Answers `IWatcher::ObservationDelete`: takes the observation's pointer out of the local copies of
    /// that interpretation; nothing is destroyed.
    void DeleteLocalObs(int index, int observationIndex);
    void DeleteLocalObs(std::shared_ptr<CInterpretation> interp, CObservation* observation);
    /// Deletes the observation's row and destroys it in the first global interpretation of that name
    /// that holds it. Callers announce the deletion first (change 0x08), so that other lists let go.
    void DeleteGlobalObs(std::shared_ptr<CInterpretation> interp, CObservation* observation);
    void DeleteGlobalObs(unsigned index, unsigned observationIndex);
    /// Answer `IWatcher::InterpActivate`, `InterpHide` and `InterpReport`: the local copy takes the
    /// global's flag.
    void LocalInterpActivate(int index);
    void LocalInterpHide(int index);
    void LocalInterpReport(int index);
    /// Answers `IWatcher::InterpSetLineSettings`.
    void LocalInterpSetLineSettings(int index);
    /// Answers `IWatcher::InterpSetInfo`: the copy still named `oldName` takes the new name, description
    /// and layer.
    void LocalInterpSetInfo(int index, const char* oldName);
    /// Sort by name, case ignored, names missing last.
    void SortGlobals();
    void SortLocal();
    /// The number of observation pointers in all local copies.
    int ObservationsCount() const;

    /// Deactivates all, then sets that interpretation's active flag.
    void InterpActivate(int index, bool active);
    void DeActivateAll();
    /// -1 with no active interpretation, its index with one, minus the count with several.
    int InterpActiveIdx() const;
    int InterpActivate(const POINT& point, bool clear, int tolerance) {
        return PointSelect(point, ACTIVE_ACTIVATE, tolerance, clear);
    }
    int InterpActivate(const RECT& rect, bool clear) { return RectSelect(rect, ACTIVE_ACTIVATE, clear); }
    void SetDisplay(int index, bool display);
    void SetReport(int index, bool report);
    void InterpSetLineSettings(int index, const SLineSettings& active, const SLineSettings* inactive);
    /// Announces the deletion, deletes the rows and drops the interpretation with its observations; false
    /// when it is not in the global list.
    bool InterpDelete(std::shared_ptr<CInterpretation> interp);

    /// The global interpretation of that name and shape type (case ignored), or a new, active one added
    /// to the global list; no local copy is made and nobody is told.
    std::shared_ptr<CInterpretation> NewInterpretation(const char* shapeName, const SLineSettings& active,
                                                       const SLineSettings* inactive, const char* name,
                                                       const char* description);

    /// Draws the shown copies, inactive ones first, then the anchors.
    void Draw(IDrawContext& context);
    /// Writes the global interpretations that have copies here (with their observations on every
    /// line), then the project's anchor interpretation.
    void Write(bool notify);

    // ===================================================================================================
    // Selection and deletion
    // ===================================================================================================

    int PointSelect(const POINT& point, EActiveMode mode, int tolerance, bool clear);
    int RectSelect(const RECT& rect, EActiveMode mode, bool clear);
    void UnSelectAll();
    int CountSelected() const;
    int LinePointSelected(CObservation** observation) const;

    CObservation* GetNearestObs(const POINT& point, int* vertex, int tolerance) const;
    std::shared_ptr<CInterpretation> InterpGetNearest(const POINT& point, int tolerance);
    CObservation* GetObsInRect(const RECT& rect, int* vertex) const;
    CObservation* NearestPoint(int& interp, int& observation, int& pointIndex, const POINT& point,
                               int tolerance, int* second, CShapeType::EShapeType filter) const;
    double LineClosestSegment(POINT point, int& interp, int& observation, int& first, int& second,
                              int tolerance) const;
    int ObservationIndex(int index, CObservation* observation) const;
    bool IsPointValid(int index, const POINT& point) const;

    CObservation& AddObservation(int index, const POINT& point, const SScaleInfo& scale, const char* title,
                                 const char* comment, bool notify);
    CObservation& AddObservation(int index, const RECT& rect, const SScaleInfo& scale, const char* title,
                                 const char* comment, bool notify);
    CObservation& AddObservation(int index, const std::vector<POINT>& points, const SScaleInfo& scale,
                                 const char* title, const char* comment, bool notify);
    CObservation& AddObservation(int index, const POINT& start, const POINT& end, const SScaleInfo& scale,
                                 const char* text, bool notify);
    CObservation& AddAnchor(POINT point, SScaleInfo scale, const char* title, const char* comment,
                            bool notify);
    bool LineInsertPointXandT(int index, int observation, const POINT& point, const SScaleInfo& scale,
                              int vertex, bool notify, int minimum);

    int DeleteSelected();
    int DeleteNearest(const POINT& point, const SScaleInfo& scale, EActiveMode mode, int tolerance);
    void DeleteFromInterp(int index, int observation, int vertex);
    void DeleteAllObservationsInInterp(unsigned index, bool markChanged);
    int LineDeleteObs(bool notify);

    // ===================================================================================================
    // Joining and splitting
    // ===================================================================================================

    int LineSplitsPossible() const;
    int LineJoinsPossible() const;
    int LineGluePossible() const;
    bool LinePointIsJoinCandidate(const POINT& point, int tolerance) const;
    CObservation* LineClosestTwoPointsIn(const POINT& point, int& interp, int& observation, int& first,
                                         int& second);

    int LineSelectEnds();
    bool LineClickForJoin(const POINT& point, POINT& end, int& localIndex, int& observation, int& vertex,
                          int tolerance);
    void LineJoin(int localIndex, int observationA, int atEndOfA, int observationB, int fromEndOfB);
    int LineJoinSelected();
    void LineSplit(int index, int observation, int vertex);
    int LineSplitSelected();
    bool LineInsertPoint(const POINT& point, int index, int observation, int vertex, int minimum);

    // ===================================================================================================
    // Templates and styles
    // ===================================================================================================

    std::vector<const char*> TemplateNames() const;
    const char* TemplateNameAt(unsigned index) const;
    CTemplate* TemplateAt(unsigned index);
    const SLineSettings* TemplateLineSettingsAt(unsigned index);
    CShapeType::EShapeType TemplateShapeTypeAt(unsigned index);
    int TemplateIdx(const char* name) const;
    int TemplateIdx(const STemplate* pattern) const;
    const STemplate* GetTemplateByName(const char* name) const;
    bool TemplateIsAuto(unsigned index) const;
    bool TemplateSetAuto(unsigned index, bool value);
    std::vector<const char*> GetShapeNames() const;
    const char* ShapeNameAt(unsigned index) const;
    CShapeType::EShapeType ShapeTypeAt(unsigned index);

    std::shared_ptr<CInterpretation> NewInterpretation(unsigned templateIndex);
    void TemplateApply(unsigned index, unsigned templateIndex);
    void SetShapeType(unsigned index, unsigned shapeIndex);

    int TemplateNew(unsigned index, bool markChanged);
    int TemplateNew(const char* name, const char* shapeName, const SLineSettings& settings,
                    const char* description, bool hide, bool report, bool markChanged);
    void TemplateUpdate(unsigned templateIndex, unsigned index, bool markChanged);
    void TemplateUpdate(unsigned templateIndex, const SLineSettings& settings, bool markChanged);
    void TemplateUpdate(unsigned templateIndex, const char* name, bool markChanged);
    void TemplateDelete(unsigned templateIndex, bool markChanged);

    uint32_t NextColour(const char* mapName);
    uint32_t NextColourPreview(const char* mapName) const;
    bool ColourIncrement(const uint32_t& colour, const char* mapName);
    std::vector<const SVelocity*> Velocities() const;
    double GetVelocity(unsigned index) const;

protected:
    // --- list: helpers shared by every part of the class ---

    /// Whether the interpretation is drawn (and may be picked) under the show level; `filter` 0 means any
    /// shape type.
    bool MeetsShowCriterion(const CInterpretation& interp, CShapeType::EShapeType filter) const;
    /// Whether the observation lies on this list's line: the same line row, not merely a line file of
    /// the same name in another collection.
    bool IsOnLine(const CObservation& observation) const;
    /// The first global interpretation of that name (case ignored), -1 when none.
    int GlobalIdxByName(const char* name) const;
    /// The first local copy of that name (case ignored), -1 when none.
    int LocalIdxByName(const char* name) const;
    /// Appends the observation to a local copy, which shares it with the interpretation that lists it;
    /// it stays linked to that one.
    static void LocalAppend(CInterpretation& copy, CObservation* observation);
    /// Takes every pointer to the observation out of a local copy; true when one was there.
    static bool LocalRemove(CInterpretation& copy, const CObservation* observation);

    SScaleInfo scale_;
    int dpi_ = 96;
    IWatcher* watcher_;  // not owned
    std::unique_ptr<CDBGprLine> line_;
    std::vector<std::shared_ptr<CInterpretation>> local_interps_;
    CInterpDatabase* database_;  // not owned
    std::shared_ptr<CInterpretation> local_anchors_;
    int show_level_ = 6;

private:
    // --- list ---
    void DeleteLocalInterp(const std::shared_ptr<CInterpretation>& interp);
    /// The text under which the watcher is registered; the local copies were matched to this file.
    std::string line_path_;

    // --- selection and deletion ---
    /// Deletes the observation at that position of the local copy by the protocol: announced (change
    /// 0x08) so that every list lets go of it, then destroyed through its global interpretation.
    void DeleteByProtocol(int localIndex, int position);

    // --- joining and splitting ---
    /// The vertices of an observation's shape, to be changed in place.
    static CShape::VertexList& EditableVertices(CObservation& observation);
    void JoinDirections(EJoinDirection& directionA, EJoinDirection& directionB, const CObservation& a,
                        const CObservation& b) const;

    // --- templates and styles ---
    int TemplateNew(std::shared_ptr<CTemplate> pattern, bool markChanged);
};

}  // namespace Orlo::DB
