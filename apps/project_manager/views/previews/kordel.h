#pragma once
// The plan view of the 3D preview: the grid's current depth slice (or its PCD slice while the "PCD
// Slice" layer shows), as the slice viewer left it in the grid's "temp" folder, stretched over the
// slice's bounds, with the red cross where the two selected grid lines meet, a dotted cross following
// the mouse, the yellow drill locator the user can drag, and the measuring line. It never zooms or pans.
// The slice image is decoded when the slice changes, or when the plan's size in pixels asks for a
// different resolution: the JPEG reader shrinks it while decoding to no less than the plan shows. It is
// decoded and scaled when the document changes, or in a step queued after a resize or a move to a screen
// of another pixel ratio; a paint only shows the last picture.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <filesystem>
#include <memory>

#include "apps/project_manager/views/project_view.h"
#include "utils/core/units/measure.h"

class QVariant;

namespace Orlo {
class Project;
}

namespace Orlo::DB {
class CDBCollection;
}

namespace Orlo::ProjectManager {

class CKordelSplitWnd;
class CKordelFrame;

/// The display unit of a project: feet when it says so, metres otherwise.
Enum<UNIT_TYPE> ProjectDisplayUnit(Project& project);
/// A project layer of that content type is shown (a project without that layer: shown, as on the map).
bool ProjectLayerShown(Project& project, int contentType);

class CKordel : public CVADRO_ProjectView {
    Q_OBJECT
public:
    /// The plan's extent in metres: x0 at the left edge, x1 at the right, y0 at the top, y1 at the bottom.
    struct SExtent {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };

    explicit CKordel(CVADRO_ProjectDoc& document, QWidget* parent = nullptr);
    ~CKordel() override;

    /// (Re)reads the grid's slice paths and extent, and decodes the image to show.
    void LoadSlice(std::shared_ptr<DB::CDBCollection> grid);
    /// The document's updates: 3 display unit, 10 slice changed, 12 drill locator; every hint repaints.
    void OnUpdate(int hint, const QVariant& hintObject);
    /// Stores x (which 0), y (which 1) or both (which < 0), converted from `from` to `to`, as the
    /// selected point.
    void ConvertSelection(Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to, double x, double y, int which);
    /// The drill locator's default place: a grid without a stored drill position (or a negative radius)
    /// gets one at the centre of the plan with the project's default radius.
    void PlaceDrill();

    void OnCursorMove(int x, int y) override;
    void ShowReadout(int x, int y) override;
    QString GetExportName() const override;
    bool CanPan() const override { return false; }

    const SExtent& Extent() const { return extent_; }
    const SExtent& FullExtent() const { return full_; }
    /// Where the selected lines meet, display unit.
    QPointF SelectedPoint() const { return selected_; }
    /// The image as decoded (shrunk by the reader to no less than the plan's pixels where it could be)
    /// and how many images were decoded so far.
    const QImage& SliceImage() const { return image_; }
    int Decodes() const { return decodes_; }
    /// How many times the image was scaled to the plan.
    int Scales() const { return scales_; }
    const std::filesystem::path& SlicePath() const { return slicePath_; }
    const std::filesystem::path& PcdPath() const { return pcdPath_; }
    /// Client pixel of a point of the plan in metres.
    QPoint ToPixel(double x, double y) const;
    /// The drill marker as last placed: centre and radius, pixels.
    QPoint DrillCentre() const { return drillCentre_; }
    int DrillRadius() const { return drillRadius_; }
    bool DraggingDrill() const { return drillDrag_; }
    /// Decodes and scales the slice at once when the plan's size or pixel ratio asks for it.
    void RenderPending() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Where the slice lands: the part of the image shown (fractions of its width and height) and the
    /// client pixels it covers.
    struct SPlacement {
        QRectF source;
        QRect target;
    };
    SPlacement Placement() const;
    /// The size the reader is asked to decode an image of `full` pixels at for the plan as it is now;
    /// invalid for the full size.
    QSize DecodeSize(QSize full) const;
    CKordelSplitWnd* Split() const;
    CKordelFrame* Frame() const;
    /// Decodes the image the plan shows now when it is another file than the one decoded, when the plan
    /// needs it at another size, or `force`.
    void RefreshImage(bool force);
    /// The plan's pixels now ask for the decoded image at another size.
    bool WantsOtherSize() const;
    /// The drill marker's pixels from the project's drill position, and the legend's read-outs.
    void UpdateDrillMarker();
    /// The picture of the slice as the plan shows it, scaled or shared from the image when the part shown,
    /// the plan's pixels or the image changed; returns the client pixels it covers.
    QRect ScaleToPlan();
    /// The picture the paints show is not the slice as the plan needs it now (another image, size or
    /// pixel ratio).
    bool PictureOutOfDate() const;
    /// The slice decoded again when the plan needs it at another size, and scaled to the plan.
    void Prepare();
    /// The ruler records to the plan's extent and size.
    void UpdateRulers();

    std::filesystem::path slicePath_;
    std::filesystem::path pcdPath_;
    std::filesystem::path decodedPath_;
    /// The "PCD Slice" layer shows, as the project said at the last change of the document: the plan
    /// shows the PCD slice then.
    bool pcdShown_ = false;
    /// The full size of that file, from its header, and the size it was decoded at (invalid: full).
    QSize fileSize_;
    QSize decodedSize_;
    QImage image_;
    int decodes_ = 0;
    /// The image as the plan shows it: scaled once to the part of the plan it covers, and again only
    /// when another image was decoded or that part or the screen's pixel ratio changed.
    QImage scaled_;
    int scaledDecode_ = -1;
    QRect scaledTarget_;
    QRectF scaledSource_;
    qreal scaledRatio_ = 0;
    int scales_ = 0;
    SExtent extent_;
    SExtent full_;
    QPointF selected_;
    QPoint cursor_{-100, -100};
    QPoint drillCentre_{-100, -100};
    int drillRadius_ = 0;
    bool drillDrag_ = false;
};

}  // namespace Orlo::ProjectManager
