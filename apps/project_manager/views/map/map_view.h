#pragma once
// The plan map of the open project: every collection's lines, GPS tracks, interpretations, flags and the
// depth slices of grids, drawn by the project on the screen back end. The view owns the mapping between
// map coordinates and pixels: it keeps the map extent, fits it to the window's aspect, zooms, pans and
// fits to the data, feeds its rulers and status pane, shows the cursor, GPS and distance read-outs, draws
// the compass and optional scale lines, and prints a copy of its frame. Map coordinates are those of the
// view's coordinate system (normally the project system, in metres); y grows upwards on the screen.

#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "apps/project_manager/views/project_view.h"
#include "transform/coordinate_relationship.h"
#include "utils/core/geometry/sd_rect.h"
#include "utils/core/units/measure.h"

namespace Orlo {
class Project;
}

namespace Orlo::DB {
class ICoordinateSystem;
class CDBGprLine;
}  // namespace Orlo::DB

namespace Orlo::Gdc {
class IGdc;
class IGdcBitmap;
}  // namespace Orlo::Gdc

namespace Orlo::ProjectManager {

class CScaleView;
class CScaleTics;
class CStatusView;

class CMapView : public CVADRO_ProjectView {
    Q_OBJECT
public:
    /// The coordinate system the map shows: its relationship from map to project coordinates, the
    /// global record's id or the collection whose local system it is (never both), names and unit.
    class CoordSystem {
    public:
        CoordSystem() = default;
        CoordSystem(DB::ICoordinateSystem& system, Enum<UNIT_TYPE> unit);
        virtual ~CoordSystem() = default;

        Transform::SCoordinateRelationship relationship;
        int globalId = 0;
        int localId = 0;
        std::string name;
        std::string xAxisName;
        std::string yAxisName;
        Enum<UNIT_TYPE> unit;
    };

    explicit CMapView(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CMapView() override;

    /// Called by the split window once its panes exist.
    void AttachRulers(CScaleView* verticalRuler, CScaleView* horizontalRuler, CStatusView* statusPane);
    /// Selects and applies a coordinate system; false (the project system taken) when not found.
    bool SetCoordSystem(int globalId, int localId);
    void SetExtent(const SDRect& extent);
    const SDRect& MapExtent() const { return mapExtent_; }
    const SDRect& DataExtent() const { return dataExtent_; }
    bool DataExtentValid() const { return dataExtentValid_; }
    bool NothingToShow() const { return nothingToShow_; }
    bool FitPending() const { return fitPending_; }
    const CoordSystem& GetCoordSystem() const { return coordSystem_; }
    double UnitFactor() const { return unitFactor_; }

    // Geometry, public for the frame and the tests.
    /// `extent` widened or heightened about its centre to the client's physical aspect ratio.
    SDRect FitExtentToClient(const SDRect& extent) const;
    static SDRect ScaleExtent(const SDRect& extent, double factor);
    /// The rectangle keeps the window's aspect ratio and the drag direction.
    DragRect AdjustToClientAspect(const DragRect& rect) const;
    void ApplyRelationship(const Transform::SCoordinateRelationship& relationship);
    void SetAxisTitles(const std::string& name, const std::string& xAxisName, const std::string& yAxisName,
                       bool force);
    bool FindCoordinateSystem(int globalId, int localId,
                              std::shared_ptr<DB::ICoordinateSystem>& system) const;

    // Zoom to the selection (hint 11) and its extents.
    void ZoomToSelection();
    bool TwoPointExtent(DB::CDBGprLine& line, SDRect& extent) const;
    void CollectionToProjectExtent(SDRect& extent) const;
    bool GpsExtent(DB::CDBGprLine& line, SDRect& extent) const;
    bool ObservationExtent(DB::CDBGprLine& line, bool fiducials, SDRect& extent) const;

    // CVADRO_ProjectView
    void ZoomIn() override;
    void ZoomOut() override;
    void ZoomToFit() override;
    void ZoomToRect(const DragRect& rect) override;
    bool CanZoomIn() const override { return !nothingToShow_; }
    bool CanZoomOut() const override { return !nothingToShow_; }
    bool CanZoomToFit() const override { return !nothingToShow_; }
    bool CanZoomWindow() const override { return !nothingToShow_; }
    bool CanPan() const override { return !nothingToShow_; }
    bool CanMeasure() const override { return !nothingToShow_; }
    void PointToPosition(int x, int y, Position<double>& position) const override;
    void OnCursorMove(int x, int y) override;
    void ShowReadout(int x, int y) override;
    void PanByDrag(const DragRect& rect) override;
    void DrawZoomRect(const DragRect& rect) override;
    QString GetExportName() const override;

    void ShowCursorPosition(int x, int y);
    void ShowGlobalPosition(int x, int y);
    void ShowMeasurement();
    /// Command 32870: scale lines on or off.
    void ToggleScaleLines();
    bool ScaleLinesShown() const { return showScaleLines_; }
    /// The document's update hints (its `updated` signal).
    void OnUpdate(int hint, const QVariant& hintObject);
    /// Activation returns the map to the project coordinate system.
    void OnActivateView(bool activate);

    /// Map coordinate of a pixel through the rulers' mapping (display units times the unit factor).
    double X(double pixel) const;
    double Y(double pixel) const;

    /// The texts of the read-outs at a client point and of the measuring line, as the status bar gets them.
    std::string CursorPositionText(int x, int y) const;
    std::string GlobalPositionText(int x, int y) const;
    std::string MeasurementText() const;
    /// The drawing is made again once control is back in the event loop; paints show the last one.
    void Invalidate();
    /// Draws the map at once into the frame the paints show.
    void RenderNow();
    /// Draws the map at once when the frame is out of date (invalidated, or of another size).
    void RenderPending() override;
    /// Whether the frame the paints show is older than the map (invalidated since, or of another size): a
    /// paint while it is not shows the map as it stands.
    bool FrameOutOfDate() const;
    /// Test seam: while it lives, `seam` runs just before the project draws in the map views of this
    /// thread (a seam that throws stands for a failing drawing); gone with the block that made it.
    class CScopedDrawSeam {
    public:
        explicit CScopedDrawSeam(std::function<void()> seam);
        ~CScopedDrawSeam();
        CScopedDrawSeam(const CScopedDrawSeam&) = delete;
        CScopedDrawSeam& operator=(const CScopedDrawSeam&) = delete;

    private:
        friend class CMapView;

        std::function<void()> seam_;
        CScopedDrawSeam* outer_;
    };

protected:
    /// Shows the last drawing with the tool overlay; it never draws the map.
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// The whole paint: project drawing, rulers, compass, status; false when nothing was drawn.
    void Draw(QPaintDevice& device);
    /// The drawing made again into the frame image.
    void RenderFrame();
    void UpdateRulers(const SDRect& viewRect);
    void DrawScaleLines(QPainter& painter);

    QColor gridLineColour_{128, 128, 128};
    bool showScaleLines_ = false;
    bool fitPending_ = true;
    SDRect mapExtent_{0, 10, 10, 0};
    CScaleView* horizontalRuler_ = nullptr;
    CScaleView* verticalRuler_ = nullptr;
    CScaleTics* xTics_ = nullptr;
    CScaleTics* yTics_ = nullptr;
    double unitFactor_ = 1.0;
    CStatusView* statusPane_ = nullptr;
    CoordSystem coordSystem_;
    std::shared_ptr<Gdc::IGdc> gdc_;
    std::shared_ptr<Gdc::IGdc> overlayGdc_;
    std::shared_ptr<Gdc::IGdcBitmap> compass_;
    SDRect dataExtent_{0, 10, 10, 0};
    bool dataExtentValid_ = false;
    bool fitRedrawRequested_ = false;
    bool nothingToShow_ = false;

    /// The project system the view made, kept so that the data extent stored in it lasts.
    std::shared_ptr<DB::ICoordinateSystem> projectSystem_;
    std::shared_ptr<DB::ICoordinateSystem> system_;
    QImage compassImage_;
    /// The last drawing; paints show it with the tool overlay on top.
    QImage frameImage_;
    bool dirty_ = true;
    bool drawFailureLogged_ = false;
};

/// Grows `r` to contain `s`; an `r` of zero width and height becomes `s`. y1 is the top (largest y).
void UniteExtent(SDRect& r, const SDRect& s);
/// Whether the project's map layer of that content type (2 lines, 4 slices, 5 GPS, ...) is hidden; a
/// missing layer is shown.
bool LayerHidden(Project& project, int contentType);

}  // namespace Orlo::ProjectManager
