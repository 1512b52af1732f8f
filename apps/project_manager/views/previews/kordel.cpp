#include "apps/project_manager/views/previews/kordel.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <system_error>
#include <vector>

#include "apps/project_manager/app/vadro_project_app.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/frame/main_frame.h"
#include "apps/project_manager/views/previews/kordel_frame.h"
#include "apps/project_manager/views/scale_view.h"
#include "database/records/collections/collection.h"
#include "database/records/layer.h"
#include "project/project.h"
#include "utils/core/geometry/position.h"

namespace fs = std::filesystem;

namespace Orlo::ProjectManager {

namespace {

const Enum<UNIT_TYPE> kMetres{UNIT_TYPE::METER};
const Enum<UNIT_TYPE> kFeet{UNIT_TYPE::FOOT};

/// The pixel of a value on a ruler's range record; -1000 (off the window) for an empty range.
int RulerPixel(const ScaleRange& range, double value) {
    if (range.max == range.min) return -1000;
    return static_cast<int>(std::floor(
        (range.pixelEnd - range.pixelStart) * (value - range.min) / (range.max - range.min) + 0.5));
}

}  // namespace

Enum<UNIT_TYPE> ProjectDisplayUnit(Project& project) {
    return project.DisplayUnits().Value() == UNIT_TYPE::FOOT ? kFeet : kMetres;
}

bool ProjectLayerShown(Project& project, int contentType) {
    const auto& layers = project.Layers();
    if (!layers) return true;
    const DB::LayerPtr layer = layers->GetLayer(0, static_cast<DB::ELayerContentType>(contentType));
    return !layer || !layer->LayerStyle().hidden;
}

CKordel::CKordel(CVADRO_ProjectDoc& document, QWidget* parent) : CVADRO_ProjectView(document, parent) {
    setObjectName(QStringLiteral("slicePlan"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(&document, &Ui::CDocument::updated, this, &CKordel::OnUpdate);
}

CKordel::~CKordel() = default;

CKordelSplitWnd* CKordel::Split() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* split = qobject_cast<CKordelSplitWnd*>(w)) return split;
    return nullptr;
}

CKordelFrame* CKordel::Frame() const {
    return CKordelFrame::Of(*this);
}

void CKordel::LoadSlice(std::shared_ptr<DB::CDBCollection> grid) {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    slicePath_.clear();
    pcdPath_.clear();
    if (!project || !grid) return;
    Project::_SLICE_INFO info;
    fs::path path;
    project->GetSliceInfo(grid, info, path, false);
    slicePath_ = path;
    if (info.count < 1) {
        // No slices, or a "bounds.txt" that could not be read: the lines' own bounds.
        SRectMeasure rect;
        if (grid->BoundRect(rect, kMetres, "Straight"))
            extent_ = {rect.left, rect.top, rect.right, rect.bottom};
    } else {
        extent_ = {info.left, info.top, info.right, info.bottom};
    }
    full_ = extent_;
    path.clear();
    project->GetSliceInfo(grid, info, path, true);
    pcdPath_ = path;
    pcdShown_ = ProjectLayerShown(*project, DB::LAYER_CONTENT_PCD_SLICE);
    RefreshImage(true);
    Prepare();
    UpdateRulers();
    PlaceDrill();
    UpdateDrillMarker();
    update();
}

CKordel::SPlacement CKordel::Placement() const {
    const QRect client = rect();
    const SDRect view{extent_.x0, extent_.y0, extent_.x1, extent_.y1};
    const SDRect image{full_.x0, full_.y0, full_.x1, full_.y1};
    const ImageInExtent placed = PlaceImageInExtent(view, false, image, client);
    return {QRectF(QPointF(placed.source[0], placed.source[1]), QPointF(placed.source[2], placed.source[3])),
            QRectF(QPointF(placed.destination[0], placed.destination[1]),
                   QPointF(placed.destination[2], placed.destination[3]))
                .toRect()};
}

QSize CKordel::DecodeSize(QSize full) const {
    const SPlacement placed = Placement();
    if (full.isEmpty() || !(placed.source.width() > 0) || !(placed.source.height() > 0)) return {};
    // The image's pixels across and down that the plan's pixels need.
    const qreal ratio = PixelRatio();
    const double across = placed.target.width() * ratio / placed.source.width();
    const double down = placed.target.height() * ratio / placed.source.height();
    // The JPEG reader shrinks by halves in the transform itself, far cheaper than decoding whole and
    // scaling. Only halves that divide both sides exactly: then the reader's own choice of scale is this
    // one and its output has the size asked for, with no scaling pass after it.
    for (int divisor = 8; divisor > 1; divisor /= 2) {
        if (full.width() % divisor != 0 || full.height() % divisor != 0) continue;
        const QSize size(full.width() / divisor, full.height() / divisor);
        if (size.width() >= across && size.height() >= down) return size;
    }
    return {};
}

namespace {

/// An image of `size` and `format` fits the reader's allocation limit, as a full decode would check it.
bool WithinAllocationLimit(QSize size, QImage::Format format) {
    const int limit = QImageReader::allocationLimit();
    if (limit <= 0) return true;
    const qint64 depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 line = (size.width() * (depth > 0 ? depth : 32) + 31) / 32 * 4;
    return line * size.height() <= qint64(limit) * 1024 * 1024;
}

/// Scales the part `source` (pixels) of an opaque 32-bit image over the whole of `target` (of that
/// format), taking for each pixel the image's pixel under its centre, as the raster engine does for a
/// painter without smooth scaling; a fraction of its cost, which matters once for every slice. False for
/// other images, left to a painter.
bool ScaleOpaque(const QImage& image, const QRectF& source, QImage& target) {
    if (image.format() != QImage::Format_RGB32 || target.format() != QImage::Format_RGB32 ||
        target.isNull() || !QRectF(image.rect()).contains(source) || source.isEmpty())
        return false;
    const int width = target.width(), height = target.height();
    // The image's column under each of the picture's columns, the same for every row.
    std::vector<int> columns(static_cast<std::size_t>(width));
    const double across = source.width() / width, down = source.height() / height;
    const auto pixel = [](double at, int size) {
        return std::clamp(static_cast<int>(std::floor(at)), 0, size - 1);
    };
    for (int x = 0; x < width; ++x)
        columns[static_cast<std::size_t>(x)] = pixel(source.left() + (x + 0.5) * across, image.width());
    const auto row = [&](int y) {
        return image.constScanLine(pixel(source.top() + (y + 0.5) * down, image.height()));
    };
    const qsizetype used = static_cast<qsizetype>(std::ceil(source.right())) * 4;
    for (int y = 0; y < height; ++y) {
        // The image's rows are a page apart and seldom in the cache: the next one is fetched while this
        // one is copied.
        if (y + 1 < height) {
            const uchar* next = row(y + 1);
            for (qsizetype at = 0; at < used; at += 64) __builtin_prefetch(next + at);
        }
        const auto* from = reinterpret_cast<const quint32*>(row(y));
        auto* to = reinterpret_cast<quint32*>(target.scanLine(y));
        for (int x = 0; x < width; ++x) to[x] = from[columns[static_cast<std::size_t>(x)]];
    }
    return true;
}

}  // namespace

bool CKordel::WantsOtherSize() const {
    return !image_.isNull() && DecodeSize(fileSize_) != decodedSize_;
}

void CKordel::RefreshImage(bool force) {
    const fs::path& wanted = pcdShown_ ? pcdPath_ : slicePath_;
    if (!force && wanted == decodedPath_ && !WantsOtherSize()) return;
    decodedPath_ = wanted;
    fileSize_ = decodedSize_ = QSize();
    std::error_code error;
    if (wanted.empty() || !fs::is_regular_file(wanted, error)) {
        image_ = QImage();
        scaled_ = QImage();
        return;
    }
    // The picture may share the pixels of the image: let go of them, so that the next slice goes into
    // the pixels of the one before when it has their size and a step of the slider allocates nothing.
    if (scaled_.constBits() == image_.constBits()) scaled_ = QImage();
    QImageReader reader(QString::fromStdString(wanted.string()));
    // The slices come with the project: a forged header asking for a huge image is refused as the
    // reader's allocation limit refuses it in a full decode, though the image is decoded smaller.
    fileSize_ = reader.size();
    if (fileSize_.isValid() && !WithinAllocationLimit(fileSize_, reader.imageFormat())) {
        image_ = QImage();
        ++decodes_;
        return;
    }
    decodedSize_ = DecodeSize(fileSize_);
    if (decodedSize_.isValid()) reader.setScaledSize(decodedSize_);
    if (!reader.read(&image_)) image_ = QImage();
    ++decodes_;
}

void CKordel::UpdateRulers() {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    if (CKordelSplitWnd* split = Split(); split && project)
        split->UpdateRulers(ProjectDisplayUnit(*project), extent_.x0, extent_.y0, extent_.x1, extent_.y1);
}

void CKordel::OnUpdate(int hint, const QVariant& hintObject) {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    CKordelFrame* frame = Frame();
    // The "PCD Slice" layer may have been switched by any change of the document but another slice.
    if (hint != kHintSlices) pcdShown_ = project && ProjectLayerShown(*project, DB::LAYER_CONTENT_PCD_SLICE);
    if (hint == kHintUnits) {
        const Enum<UNIT_TYPE> unit = hintObject.toInt() == 1 ? kMetres : kFeet;
        if (CKordelSplitWnd* split = Split())
            split->UpdateRulers(unit, extent_.x0, extent_.y0, extent_.x1, extent_.y1);
        ConvertSelection(unit == kMetres ? kFeet : kMetres, unit, selected_.x(), selected_.y(), -1);
    } else if (hint == kHintSlices && project && frame) {
        Project::_SLICE_INFO info;
        fs::path path;
        project->GetSliceInfo(frame->Collection(), info, path, false);
        slicePath_ = path;
        RefreshImage(true);
    } else if (hint == kHintDrill) {
        EraseMeasureLine();
        PlaceDrill();
    }
    RefreshImage(false);
    Prepare();
    // Another slice leaves the drill marker where it is.
    if (hint != kHintSlices) UpdateDrillMarker();
    update();
}

void CKordel::ConvertSelection(Enum<UNIT_TYPE> from, Enum<UNIT_TYPE> to, double x, double y, int which) {
    if (which != 1) selected_.setX(Convert(x, from, to));
    if (which != 0) selected_.setY(Convert(y, from, to));
}

void CKordel::PlaceDrill() {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    CKordelFrame* frame = Frame();
    if (!project || !frame || !frame->DrillLocatorOn() || !frame->Collection()) return;
    const int key = frame->Collection()->Id();
    Position<double> drill;
    project->GetDrillPos(key, drill);
    // Negative X and Y are places like any other in a grid's local coordinates: only a negative radius
    // (or no entry, which reads as one) means there is no drill position yet.
    if (drill.Z(kMetres) >= 0) return;
    Position<double> centre((extent_.x0 + extent_.x1) * 0.5, (extent_.y0 + extent_.y1) * 0.5, -1.0, kMetres);
    project->SetDrillPos(key, centre);
}

QPoint CKordel::ToPixel(double x, double y) const {
    const double w = width(), h = height();
    const double px = extent_.x1 != extent_.x0 ? (x - extent_.x0) * w / (extent_.x1 - extent_.x0) : 0;
    const double py = extent_.y0 != extent_.y1 ? (extent_.y0 - y) * h / (extent_.y0 - extent_.y1) : 0;
    return {static_cast<int>(px), static_cast<int>(py)};
}

void CKordel::UpdateDrillMarker() {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    CKordelFrame* frame = Frame();
    drillCentre_ = {-100, -100};
    drillRadius_ = 0;
    if (!project || !frame || !frame->Collection()) return;
    Position<double> drill;
    project->GetDrillPos(frame->Collection()->Id(), drill);
    if (drill.Z(kMetres) >= 0) {
        drillCentre_ = ToPixel(drill.X(kMetres), drill.Y(kMetres));
        const double across = std::fabs(extent_.x1 - extent_.x0);
        drillRadius_ = across > 0 ? static_cast<int>(drill.Z(kMetres) * width() / across) : 0;
    }
    if (CKordelSplitWnd* split = Split()) split->UpdateDrillReadout();
}

QRect CKordel::ScaleToPlan() {
    const SPlacement placed = Placement();
    const QRectF source(placed.source.left() * image_.width(), placed.source.top() * image_.height(),
                        placed.source.width() * image_.width(), placed.source.height() * image_.height());
    const QRect& target = placed.target;
    const qreal ratio = PixelRatio();
    if (scaledDecode_ == decodes_ && scaledTarget_ == target && scaledSource_ == source &&
        scaledRatio_ == ratio)
        return target;
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (pixels == image_.size() && source == QRectF(image_.rect())) {
        // Decoded at the plan's size: the image is the picture, shared, not copied.
        scaled_ = QImage();
        image_.setDevicePixelRatio(ratio);
        scaled_ = image_;
    } else {
        const QImage::Format format =
            image_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
        if (scaled_.size() != pixels || scaled_.format() != format ||
            scaled_.constBits() == image_.constBits())
            scaled_ = QImage(pixels, format);
        if (!scaled_.isNull() && !ScaleOpaque(image_, source, scaled_)) {
            scaled_.setDevicePixelRatio(1);
            QPainter scaler(&scaled_);
            // An opaque slice covers the picture whole: drawn over it, it takes the raster engine's fast
            // scaling; one with alpha replaces what the picture held.
            if (image_.hasAlphaChannel()) scaler.setCompositionMode(QPainter::CompositionMode_Source);
            scaler.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image_, source);
            scaler.end();
        }
        scaled_.setDevicePixelRatio(ratio);
    }
    scaledDecode_ = decodes_;
    scaledTarget_ = target;
    scaledSource_ = source;
    scaledRatio_ = ratio;
    ++scales_;
    CountPrepare();
    return target;
}

bool CKordel::PictureOutOfDate() const {
    if (image_.isNull() || !GetDocument().GetProject()) return false;
    if (WantsOtherSize() || scaledDecode_ != decodes_ || scaledRatio_ != PixelRatio()) return true;
    const SPlacement placed = Placement();
    const QRectF source(placed.source.left() * image_.width(), placed.source.top() * image_.height(),
                        placed.source.width() * image_.width(), placed.source.height() * image_.height());
    return scaledTarget_ != placed.target || scaledSource_ != source;
}

void CKordel::Prepare() {
    if (!GetDocument().GetProject()) return;
    // A move to a screen of another pixel ratio changes the pixels the plan needs without a resize.
    if (WantsOtherSize()) RefreshImage(true);
    if (!image_.isNull()) ScaleToPlan();
}

void CKordel::RenderPending() {
    if (!PictureOutOfDate()) return;
    Prepare();
    update();
}

void CKordel::paintEvent(QPaintEvent*) {
    BeginPaint();
    QPainter painter(this);
    const QRect client = rect();
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    CKordelSplitWnd* split = Split();
    CKordelFrame* frame = Frame();
    // A paint shows the slice as last scaled to the plan and asks nothing of the project or the slice's
    // file: a plan of another size or pixel ratio asks for the slice again and shows the last picture
    // meanwhile.
    if (PictureOutOfDate()) SchedulePending();
    const QRect target = project && !image_.isNull() ? scaledTarget_ : QRect();
    const bool shown = !target.isEmpty() && !scaled_.isNull();
    // White only where an opaque slice does not cover the plan.
    const QRect covered = shown && !scaled_.hasAlphaChannel() ? target : QRect();
    for (const QRect& part : QRegion(client).subtracted(covered)) painter.fillRect(part, Qt::white);
    if (shown) painter.drawImage(target.topLeft(), scaled_);
    if (!project) return;
    const int left = client.left(), top = client.top(), right = client.right(), bottom = client.bottom();
    if (split) {
        const int px = RulerPixel(split->XRuler()->Tics().GetRange(), selected_.x());
        const int py = RulerPixel(split->YRuler()->Tics().GetRange(), selected_.y());
        if (!((px < left || px > right) && (py < top || py > bottom))) {
            painter.setPen(QPen(QColor(255, 0, 0), 3));
            painter.drawLine(left + 1, py, right - 1, py);
            painter.drawLine(px, top + 1, px, bottom - 1);
        }
    }
    if (frame && frame->DrillLocatorOn() && drillRadius_ >= 0 && drillCentre_ != QPoint(-100, -100)) {
        painter.setPen(QPen(QColor(255, 255, 0), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(left + 1, drillCentre_.y(), right - 1, drillCentre_.y());
        painter.drawLine(drillCentre_.x(), top + 1, drillCentre_.x(), bottom - 1);
        painter.drawEllipse(drillCentre_, drillRadius_, drillRadius_);
    }
    if (client.contains(cursor_) && cursor_.x() > 0 && cursor_.y() > 0) {
        // The cursor cross stays visible over any colour of the slice.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(left + 1, cursor_.y(), right - 1, cursor_.y());
        painter.drawLine(cursor_.x(), top + 1, cursor_.x(), bottom - 1);
        if (drillDrag_) painter.drawEllipse(cursor_, drillRadius_, drillRadius_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    PaintToolOverlay(painter);
}

void CKordel::resizeEvent(QResizeEvent* event) {
    CVADRO_ProjectView::resizeEvent(event);
    SchedulePending();
    UpdateRulers();
    UpdateDrillMarker();
}

void CKordel::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && ToolMode() != kMeasureTool) {
        const QRect marker(drillCentre_ - QPoint(drillRadius_, drillRadius_),
                           drillCentre_ + QPoint(drillRadius_, drillRadius_));
        CKordelFrame* frame = Frame();
        if (frame && frame->DrillLocatorOn() && marker.contains(at)) {
            drillDrag_ = true;
            cursor_ = {-100, -100};
        } else if (CKordelSplitWnd* split = Split()) {
            split->SelectAt(at.x(), at.y());
        }
        update();
    }
    CVADRO_ProjectView::mousePressEvent(event);
}

void CKordel::mouseReleaseEvent(QMouseEvent* event) {
    if (drillDrag_) {
        const std::shared_ptr<Project> project = GetDocument().GetProject();
        CKordelSplitWnd* split = Split();
        CKordelFrame* frame = Frame();
        if (project && split && frame && frame->Collection()) {
            const QPoint at = event->position().toPoint();
            const QPointF world = split->SliceToWorld(at.x(), at.y());
            const Enum<UNIT_TYPE> unit = ProjectDisplayUnit(*project);
            // Radius 0: the project keeps the marker's radius.
            Position<double> moved(Convert(world.x(), unit, kMetres), Convert(world.y(), unit, kMetres), 0.0,
                                   kMetres);
            project->SetDrillPos(frame->Collection()->Id(), moved);
        }
        drillDrag_ = false;
        UpdateDrillMarker();
        update();
    }
    CVADRO_ProjectView::mouseReleaseEvent(event);
}

void CKordel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    cursor_ = at.x() > 0 && at.y() > 0 && rect().contains(at) ? at : QPoint(-1, -1);
    update();
    CVADRO_ProjectView::mouseMoveEvent(event);
}

void CKordel::leaveEvent(QEvent* event) {
    cursor_ = {-100, -100};
    drillDrag_ = false;
    update();
    CVADRO_ProjectView::leaveEvent(event);
}

void CKordel::OnCursorMove(int x, int y) {
    if (CKordelSplitWnd* split = Split()) split->ShowCursorMarks(this, x, y);
}

void CKordel::ShowReadout(int x, int y) {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    CKordelSplitWnd* split = Split();
    CVADRO_ProjectApp* app = &AppOf(GetDocument());
    CMainFrame* main = app ? app->MainFrame() : nullptr;
    if (!project || !split || !main) return;
    const QPointF at = split->SliceToWorld(x, y);
    const std::string unit = CMeasure::UnitToString(ProjectDisplayUnit(*project));
    main->SetCursorPositionText(
        QString::asprintf("X(%s): %.3f, Y(%s): %.3f", unit.c_str(), at.x(), unit.c_str(), at.y())
            .toStdString());
    main->SetCursorGpsText(std::string());
    std::string distance;
    if (ToolMode() == kMeasureTool) {
        const DragRect& m = MeasureLine();
        const QPointF a = split->PaneToWorld(this, m.x1, m.y1), b = split->PaneToWorld(this, m.x2, m.y2);
        const double dx = std::fabs(b.x() - a.x()), dy = std::fabs(b.y() - a.y());
        distance = QString::asprintf("Distance(%s): %.3f (X: %.3f,Y: %.3f)", unit.c_str(),
                                     std::sqrt(dx * dx + dy * dy), dx, dy)
                       .toStdString();
    }
    main->SetStatusPaneText(0, distance);
}

QString CKordel::GetExportName() const {
    const std::shared_ptr<Project> project = GetDocument().GetProject();
    CKordelFrame* frame = Frame();
    if (!project) return CVADRO_ProjectView::GetExportName();
    QString name = frame && frame->Collection() ? QString::fromStdString(frame->Collection()->Name().string())
                                                : QString();
    int count = 0;
    project->GetSliceIdx(count);
    // Any slice carries its depth, the first one too.
    if (count > 0) {
        if (ProjectLayerShown(*project, DB::LAYER_CONTENT_PCD_SLICE))
            name += QStringLiteral(" [PCD]");
        else if (ProjectLayerShown(*project, DB::LAYER_CONTENT_SLICES))
            name += QStringLiteral(" [") + SliceDepthText() + QLatin1Char(']');
    }
    return name;
}

}  // namespace Orlo::ProjectManager
