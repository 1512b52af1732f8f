#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/line_viewer/views/gpr_trevan_port.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include "apps/line_viewer/dialogs/splash_dlg.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/child_frame.h"
#include "apps/line_viewer/interp/interp_commands.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/settings/wiggle_traces.h"
#include "apps/line_viewer/views/cross_section.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/decorations/legend_text.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/paint/colour_ref.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "database/core/interp_database.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/edit_validation.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

namespace fs = std::filesystem;

/// A pair re-expressed in `unit`; one without a conversion (elevations never set) is only relabelled.
Orlo::S2DMeasure InUnit(const Orlo::S2DMeasure& pair, Orlo::Enum<Orlo::UNIT_TYPE> unit) {
    if (pair.units == unit) return pair;
    const double x = Orlo::SMeasure(pair.x, pair.units)(unit), y = Orlo::SMeasure(pair.y, pair.units)(unit);
    if (!std::isfinite(x) || !std::isfinite(y)) return Orlo::S2DMeasure(pair.x, pair.y, unit);
    return Orlo::S2DMeasure(x, y, unit);
}

/// The settings keep the velocity as a length (per ns); the axes and the legend take a speed unit.
Orlo::SMeasure SpeedOf(const Orlo::SMeasure& velocity) {
    return Orlo::SMeasure(velocity.value, Orlo::Enum<Orlo::UNIT_TYPE>((int(velocity.units) << 16) +
                                                                      int(Orlo::UNIT_TYPE::NANOSECOND)));
}

double RoundUp3(double value) {
    return std::ceil(value * 1000.0 - 1e-9) / 1000.0;
}

}  // namespace

CGprTrevan::CGprTrevan(CChildFrame& frame, CVadro_ViewDoc& document, SViewFileContext context)
    : frame_(frame),
      document_(document),
      context_(std::move(context)),
      display_(document.Display()),
      viewParam_(document.Settings()),
      conversions_(document.Conversions()),
      viewFile_(document.ViewFile()) {
    emptyImage_ = std::make_unique<Orlo::ORLOCBitmap>();
    image_ = emptyImage_.get();
    home_ = window_;
    viewport()->setMouseTracking(true);
    // The colour-step keys reach the view of the active line.
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted from the off-screen picture: nothing is erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    frame_.SetView(this);
    ConnectScrollBars();
    port_ = std::make_unique<CPort>(*this);
    commands_ = std::make_unique<CLineCommands>(document_, *port_);
    // The line's settings, its processing and its colour map are read as the line opens, before its
    // window is placed or shown (a move writes the window's place into the same file): the first paint
    // draws what is ready. The image itself is built at the first layout, for the size it is shown at.
    loaded_ = LoadSettings();
    buildRequested_ = loaded_;
    connect(&document_, &Orlo::Ui::CDocument::updated, this, &CGprTrevan::OnDocumentUpdate);
    // The line closes before its windows are gone (they are deleted once their events are through).
    connect(&document_, &QObject::destroyed, this, [this] { documentGone_ = true; });
}

CGprTrevan::~CGprTrevan() = default;

void CGprTrevan::OnFrameMoved() {
    rcClient_ = viewport()->rect();
    frame_.SaveViewState(false);
    viewport()->update();
}

void CGprTrevan::showEvent(QShowEvent* event) {
    CLineView::showEvent(event);
    if (!notice_ || noticeStarted_) return;
    noticeStarted_ = true;
    // Over the line once its window is up.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (notice_ && !notice_->Closed()) notice_->Start();
        },
        Qt::QueuedConnection);
}

void CGprTrevan::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    rcClient_ = viewport()->rect();
    // The picture for the new size (the first image among it) is prepared once the events of the resize
    // are through; the paints meanwhile show the last one.
    QueuePrepare();
}

bool CGprTrevan::event(QEvent* event) {
    // Another screen may have another pixel ratio: the picture is prepared for it.
    if (event->type() == QEvent::ScreenChangeInternal) QueuePrepare();
    return CLineView::event(event);
}

void CGprTrevan::QueuePrepare() {
    if (preparePending_) return;
    preparePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            preparePending_ = false;
            PreparePicture();
        },
        Qt::QueuedConnection);
}

void CGprTrevan::PreparePicture() {
    if (documentGone_) return;
    ComposePicture(viewport()->size());
    viewport()->update();
}

bool CGprTrevan::LoadSettings() {
    const bool first = !document_.SettingsLoaded();
    if (!document_.LoadSettings(context_)) return false;
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    font_.CreateFromLogFont(viewParam_.settings.font);
    calibration_.SetVelocityLimits(std::max(viewParam_.settings.minVelocity, 0.001),
                                   std::min(viewParam_.settings.maxVelocity, 0.3));
    ReloadColourMap();
    axis_.Init(&font_, &legend_, Orlo::ColourFromRef(viewParam_.settings.gridColor));
    // The notice is the line's, shown once as it is first displayed.
    if (first) notice_ = MakeLineNotice(LineNoticeFor(header->gainApplied, header->topographyShifted), this);
    commands_->Gain().RefreshGainList();
    return true;
}

bool CGprTrevan::PrepareLayout(QPainter& painter, const QRect& client) {
    rcClient_ = client;
    // A line whose settings could not be read as it opened shows nothing.
    if (!loaded_) return true;
    if (!image_->GetBitmap() && viewParam_.settings.colorMap && renders_ == 0) buildRequested_ = true;
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    if (!header) return true;

    Orlo::SLegendTextInput legend;
    legend.legendDisplay = viewParam_.settings.legendDisplay;
    for (int i = 0; i < Orlo::LEGEND_ITEM_COUNT; ++i)
        legend.items[std::size_t(i)] = {viewParam_.settings.legend[std::size_t(i)].shown,
                                        viewParam_.settings.legend[std::size_t(i)].order};
    legend.lineTitle = QString::fromStdString(document_.GetDisplayTitle(2));
    legend.projectTitle = QString::fromStdString(document_.GetDisplayTitle(1));
    legend.displayTitle = legend.lineTitle;
    legend.collectionDate = QString::fromStdString(header->date);
    legend.frequencyMHz = header->frequency;
    legend.velocity = SpeedOf(viewParam_.settings.currentVelocity);
    legend.sensitivity = viewParam_.settings.sensitivity;
    legend.contrast = viewParam_.settings.contrast;
    legend.dewow = viewParam_.processing.dewow != 0;
    legend.paletteName = QString::fromStdString(viewParam_.settings.colourMap).section('.', 0, 0);
    legend.displayUnit = viewParam_.settings.unitOfMeasure;
    legend.gainDescription = QString::fromStdString(commands_->Gain().Description());
    legend_ = Orlo::SetLegendString(legend);

    if (buildRequested_) {
        // The window must exist before the axes are laid out around it.
        buildRequested_ = false;
        Orlo::CGraphAxis::SParam param;
        FillAxisParams(param, client);
        axis_.SetParams(param, painter);
        const Orlo::SFrameRect& data = axis_.DataRect();
        rcImage_ = QRect(QPoint(data.left, data.top), QPoint(data.right - 1, data.bottom - 1));
        CreateCrossSection(true, true, false);
        // The gain is named from the processing, which the first image has only now set up.
        legend.gainDescription = QString::fromStdString(commands_->Gain().Description());
        legend_ = Orlo::SetLegendString(legend);
        // A view opened while linking is on starts at the linked range; every later layout publishes.
        SyncLinkedRange(true);
    } else {
        SyncLinkedRange(false);
    }
    MatchWindowDirection();
    Orlo::CGraphAxis::SParam param;
    FillAxisParams(param, client);
    axis_.SetParams(param, painter);
    pcdRead_ = true;
    const Orlo::SFrameRect& data = axis_.DataRect();
    rcImage_ = QRect(QPoint(data.left, data.top), QPoint(data.right - 1, data.bottom - 1));
    traceMarks_.SetFont(&font_);
    traceMarks_.SetFiles(&document_.RawLine().GetDT1File(), header);
    traceMarks_.SetRange(data.left, data.top, data.right, data.bottom, window_.position.x, window_.position.y,
                         window_.position.units);
    traceMarks_.SetFlags(viewParam_.settings.showFiducials, viewParam_.settings.skipTraces,
                         viewParam_.settings.showFiducialText);
    CCursor::SArea area;
    area.image = rcImage_;
    area.position = window_.position;
    area.timeTop = RoundUp3(window_.top.value);
    area.timeBottom = RoundUp3(WindowTime(window_.bottom));
    cursor_.SetArea(area);
    UpdateScrollBars();
    return rcImage_.isEmpty();
}

void CGprTrevan::FillAxisParams(Orlo::CGraphAxis::SParam& param, const QRect& client) const {
    const SViewParamSettings& s = viewParam_.settings;
    param = axis_.Params();
    param.rcClient = {client.left(), client.top(), client.right() + 1, client.bottom() + 1};
    param.positionRange = window_.position;
    param.windowTop = Orlo::SMeasure(window_.top.value, Orlo::UNIT_TYPE::NANOSECOND);
    param.windowBottom = window_.bottom;
    // The settings keep the velocity as a length (per ns); the axes take a speed unit.
    param.velocity = Orlo::SMeasure(
        s.currentVelocity.value,
        Orlo::Enum<Orlo::UNIT_TYPE>((int(s.currentVelocity.units) << 16) + int(Orlo::UNIT_TYPE::NANOSECOND)));
    if (const SHDHeader* header = display_.GetSourceLineHDHeader())
        param.antennaSep = header->antennaSeparation;
    param.nLayout = Orlo::CGraphAxis::LAYOUT_DEPTH;
    param.bAxesOn = s.scaleDisplay ? 1 : 0;
    param.bLegendOn = s.legendDisplay ? 1 : 0;
    auto section = [&](int axis) {
        Orlo::CGraphAxis::SAxisSection out;
        out.bShown = s.enableAxis[std::size_t(axis)];
        out.szTitle = QString::fromStdString(s.title[std::size_t(axis)]).left(34);
        out.bGrid = s.gridLinesDisplay && s.enableGrid[std::size_t(axis)] ? 1 : 0;
        out.dStep = s.autoInc[std::size_t(axis)] ? 0 : s.inc[std::size_t(axis)].value;
        out.nPrecision = s.incDecimals[std::size_t(axis)];
        return out;
    };
    param.position = section(0);
    param.time = section(1);
    if (s.timeShift != 0)
        if (const SHDHeader* header = display_.GetSourceLineHDHeader())
            param.time.szTitle =
                QString::asprintf("%s, Offset=%.2f (ns)", param.time.szTitle.toUtf8().constData(),
                                  s.timeShift * header->sampleInterval);
    param.depth = section(2);
    const bool elevation = viewParam_.processing.applyTopo && window_.elevation.x != window_.elevation.y;
    param.elevation = param.depth;
    if (elevation) {
        param.depth.bShown = false;
        param.depth.bGrid = 0;
        param.elevationRange = window_.elevation;
    } else {
        param.elevation.bShown = false;
        param.elevation.bGrid = 0;
    }
    // The line's PCD values are read at the first layout only: the axes keep what they read, and a line
    // without them is not read again at every layout (a paint among them).
    param.strPcdPath = pcdRead_ ? std::string() : document_.GetPathName();
}

Orlo::S2DMeasure CGprTrevan::LineExtent() const {
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = viewParam_.settings.unitOfMeasure;
    if (!header) return Orlo::S2DMeasure(0.0, 0.0, unit);
    const double start = header->startPosition(unit);
    const double step = header->stepSize(unit);
    const double end =
        header->numberOfTraces > 1 ? start + (header->numberOfTraces - 1) * step : start + step * 0.5;
    return Orlo::S2DMeasure(start, end, unit);
}

double CGprTrevan::TraceIndexAt(double position) const {
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    if (!header) return 0;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = window_.position.units;
    const double step = header->stepSize(unit);
    if (!(std::abs(step) > 0) || !std::isfinite(step)) return 0;
    return (position - header->startPosition(unit)) / step;
}

double CGprTrevan::PositionOfTrace(int trace) const {
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    if (!header) return 0;
    const Orlo::Enum<Orlo::UNIT_TYPE> unit = window_.position.units;
    return trace * header->stepSize(unit) + header->startPosition(unit);
}

void CGprTrevan::MatchWindowDirection() {
    // Positions run left to right in the line's direction, right to left when the data are shown reversed.
    auto order = [this](Orlo::S2DMeasure& range) {
        const bool ascending = range.x <= range.y;
        if (ascending == viewParam_.settings.reverseData) std::swap(range.x, range.y);
    };
    order(window_.position);
    order(home_.position);
}

double CGprTrevan::FirstSampleTime() const {
    return conversions_.SampleIdx2Time(0, viewParam_.processing.applyTopo);
}

double CGprTrevan::LastSampleTime() const {
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    const int samples = viewParam_.processing.applyTopo && viewParam_.processing.topoSamples != -1
                            ? viewParam_.processing.topoSamples
                        : header ? header->pointsPerTrace
                                 : 0;
    return conversions_.SampleIdx2Time(samples, viewParam_.processing.applyTopo);
}

double CGprTrevan::WindowTime(const Orlo::SMeasure& depthOrTime) const {
    if (depthOrTime.units == Orlo::UNIT_TYPE::NANOSECOND) return depthOrTime.value;
    return conversions_.Depth2Time(depthOrTime.Meters(), conversions_.VelocityInMeters(),
                                   viewParam_.processing.applyTopo);
}

void CGprTrevan::ReloadColourMap() {
    // One representation for the life of the view: it reads the map's file again only when the settings
    // name another map or the file changed, so a rebuild (the first one at the first paint among them)
    // reads no file the line read as it opened, and a missing map is said once.
    if (!colourMapRep_)
        colourMapRep_ = std::make_unique<CColourMapRep>(
            display_, context_.dataFolder, context_.mapBoxes ? context_.mapBoxes : context_.boxes, this);
    colourMapRep_->LoadColourSettings(viewParam_);
    // The legend's colour bar follows the map, made once per change rather than on every paint.
    if (const CColourMap* map = colourMapRep_->ColourMap())
        axis_.Legend().SetColourBar([map](Orlo::ORLOCBitmap* bar) { map->DrawColourBar(bar); }, this, 0, 0,
                                    256, 16);
}

void CGprTrevan::ClearCache(bool assisted) {
    std::unique_ptr<Orlo::ORLOCBitmap>& entry = assisted ? imageAssisted_ : imageNormal_;
    if (image_ == entry.get()) image_ = emptyImage_.get();
    entry.reset();
}

bool CGprTrevan::CreateCrossSection(bool rebuild, bool resetWindow, bool force) {
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    if (!header || header->numberOfTraces <= 0) return true;
    const bool assisted = picking_.AssistedOn();
    std::unique_ptr<Orlo::ORLOCBitmap>& current = assisted ? imageAssisted_ : imageNormal_;
    bool missed = false;
    if (!force && !(rebuild && resetWindow)) {
        if (current && current->GetBitmap())
            image_ = current.get();
        else {
            ClearCache(assisted);
            force = true;
            missed = true;
        }
    }

    const Orlo::Enum<Orlo::UNIT_TYPE> unit = viewParam_.settings.unitOfMeasure;
    home_.position = LineExtent();
    home_.elevation = InUnit(home_.elevation, unit);
    MatchWindowDirection();
    font_.CreateFromLogFont(viewParam_.settings.font);

    if (rebuild) {
        ClearCache(assisted);
        ReloadColourMap();
        window_.top = Orlo::SMeasure(viewParam_.settings.timeRange.x, Orlo::UNIT_TYPE::NANOSECOND);
        window_.bottom =
            Orlo::SMeasure(viewParam_.settings.depthRange.y, viewParam_.settings.depthRange.units);
        window_.elevation =
            Orlo::S2DMeasure(viewParam_.settings.datumStart.value, viewParam_.settings.elevationRange.y,
                             viewParam_.settings.elevationRange.units);
        if (resetWindow) {
            window_.position = LineExtent();
            home_ = window_;
        } else {
            home_.top = window_.top;
            home_.bottom = window_.bottom;
        }
        home_.elevation = window_.elevation;
        SetToUserLimit();
        MatchWindowDirection();
    } else if (force) {
        ReloadColourMap();
    }
    window_.position = InUnit(window_.position, unit);

    const STraceRange range = WindowTraces(TraceIndexAt(window_.position.x), TraceIndexAt(window_.position.y),
                                           header->numberOfTraces);
    if (range.widened) force = true;
    const bool reuse = !force && image_->GetBitmap() && CanReuseImage(range, firstTrace_, lastTrace_);
    if (!reuse) {
        const STraceRange traces = RenderedTraces(range, header->numberOfTraces);
        if (header->numberOfTraces <= kRenderMargin) {
            rendered_ = Orlo::S2DMeasure(std::min(home_.position.x, home_.position.y),
                                         std::max(home_.position.x, home_.position.y), unit);
        } else {
            const Orlo::S2DMeasure extent = LineExtent();
            rendered_ = Orlo::S2DMeasure(
                traces.first == 0 ? extent.x : PositionOfTrace(traces.first),
                traces.last == header->numberOfTraces - 1 ? extent.y : PositionOfTrace(traces.last), unit);
        }
        firstTrace_ = traces.first;
        lastTrace_ = traces.last;
        firstSample_ = 0;
        lastSample_ = (viewParam_.processing.applyTopo && viewParam_.processing.topoSamples != -1
                           ? viewParam_.processing.topoSamples
                           : header->pointsPerTrace) -
                      1;

        auto fresh = std::make_unique<Orlo::ORLOCBitmap>();
        if (viewParam_.settings.colorMap && colourMapRep_) {
            SImageRect rect{firstTrace_, std::max(rcImage_.width(), 1), lastTrace_ - firstTrace_,
                            lastSample_};
            colourMapRep_->GetImage(fresh.get(), &viewParam_, &rect);
            if (QImage* bitmap = fresh->GetBitmap(); bitmap && viewParam_.settings.reverseData)
                *bitmap = bitmap->mirrored(true, false);
        }
        ++renders_;
        if (!missed) ClearCache(!assisted);
        ClearCache(assisted);
        current = std::move(fresh);
        image_ = current.get();
        viewParam_.settings.reverseChanged = false;
    } else if (viewParam_.settings.reverseChanged) {
        if (QImage* bitmap = image_->GetBitmap()) *bitmap = bitmap->mirrored(true, false);
        viewParam_.settings.reverseChanged = false;
    }
    MatchWindowDirection();
    ChopImage();
    viewport()->update();
    return true;
}

void CGprTrevan::ChopImage() {
    const QImage* source = image_ ? image_->GetBitmap() : nullptr;
    if (!source || source->width() == 0) return;
    const Orlo::Enum<Orlo::UNIT_TYPE> bottomUnit = home_.bottom.units;
    if (bottomUnit != Orlo::UNIT_TYPE::METER && bottomUnit != Orlo::UNIT_TYPE::FOOT &&
        bottomUnit != Orlo::UNIT_TYPE::NANOSECOND)
        return;
    stretch_ = StretchFactor(rcImage_.width(), source->width(), source->height());
    viewImage_ = StretchAndCut(*source, stretch_, viewParam_.settings.interpolationMode,
                               viewParam_.settings.timeRange.x, viewParam_.settings.timeRange.y,
                               FirstSampleTime(), LastSampleTime());
}

void CGprTrevan::SetToUserLimit() {
    window_.top = Orlo::SMeasure(viewParam_.settings.timeRange.x, Orlo::UNIT_TYPE::NANOSECOND);
    double depth =
        conversions_.Time2Depth(viewParam_.settings.timeRange.y, 0, true, viewParam_.processing.applyTopo);
    if (!std::isfinite(depth)) depth = 0;
    window_.bottom = Orlo::SMeasure(depth, Orlo::UNIT_TYPE::METER);
    ReinterpolateElevation();
}

bool CGprTrevan::CheckRenderedRange() {
    const double ws = std::min(window_.position.x, window_.position.y);
    const double we = std::max(window_.position.x, window_.position.y);
    const double hs = std::min(home_.position.x, home_.position.y);
    const double he = std::max(home_.position.x, home_.position.y);
    const double rs = std::min(rendered_.x, rendered_.y), re = std::max(rendered_.x, rendered_.y);
    if ((ws < rs && hs < rs) || (we > re && he > re)) {
        CreateCrossSection(false, false, false);
        return true;
    }
    return false;
}

void CGprTrevan::OnUpdate(CGprTrevan* sender, int hint, const CViewParam* settings) {
    if (sender == this && hint != HINT_INVALIDATE && hint != HINT_MARK_SAVED) return;
    switch (hint) {
        case HINT_PREVIEW_SETTINGS:
        case HINT_APPLY_SETTINGS:
        case HINT_WITHDRAW_PREVIEW:
        case HINT_SETTINGS_OF_SURVEY:
            setup_.OnSettingsHint(sender, hint, settings);
            break;
        case HINT_INVALIDATE:
            InvalidatePicture();
            break;
        case HINT_SYNC_LINKED_RANGE:
            SyncLinkedRange(true);
            break;
        case HINT_MARK_SAVED:
            MarkViewSaved();
            break;
        case HINT_RESET_TRACKING:
            if (interpLink_) interpLink_->Handler().CancelTracking(true);
            break;
        case HINT_UNSELECT_INTERPRETATIONS:
            if (interpLink_) {
                CInterpretationList& list = interpLink_->List();
                list.UnSelectAll();
                if (interpLink_->State().editMode == EDIT_JOIN) {
                    list.LineSelectEnds();
                } else {
                    interpLink_->Handler().SetToolType(EDIT_SELECT, true);
                }
                InvalidatePicture();
                viewport()->update();
            }
            break;
        case HINT_REFRESH_INTERPRETATIONS:
            if (interpLink_) interpLink_->Handler().RefreshTracking();
            break;
        case HINT_MEASURE_STARTED:
            measuring_.Drop();
            break;
        default:
            // Measuring, linked ranges and interpretations answer their hints once those tools exist here.
            break;
    }
}

void CGprTrevan::OnDocumentUpdate(int hint, const QVariant& hintObject) {
    // Whatever the document changed shows once the picture is prepared again.
    QueuePrepare();
    switch (hint) {
        case DOC_HINT_SETTINGS: {
            if (!loaded_) return;
            const int how = hintObject.toInt();
            CreateCrossSection((how & 1) != 0, false, (how & 2) != 0);
            return;
        }
        case DOC_HINT_PICTURE:
            font_.CreateFromLogFont(viewParam_.settings.font);
            viewport()->update();
            return;
        default:
            break;
    }
    // A hint of a view, of this line or another, passed on by the main window.
    auto* sender = qobject_cast<CGprTrevan*>(hintObject.value<QObject*>());
    const bool settingsHint = hint == HINT_PREVIEW_SETTINGS || hint == HINT_APPLY_SETTINGS ||
                              hint == HINT_WITHDRAW_PREVIEW || hint == HINT_SETTINGS_OF_SURVEY;
    // Another window on this line offers the settings it already shares with this one.
    if (settingsHint && sender && sender != this && &sender->Document() == &document_) return;
    OnUpdate(sender, hint, settingsHint && sender ? &sender->Document().OfferedSettings() : nullptr);
}

void CGprTrevan::ComposePicture(const QSize& size) {
    if (size.isEmpty()) return;
    // The picture is composed again only when something it shows has changed; otherwise the one
    // composed last is put on the screen as it is.
    std::string key = PictureKey(size);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (key != pictureKey_ || buffer_.size() != pixels || buffer_.devicePixelRatio() != ratio) {
        if (buffer_.size() != pixels || buffer_.devicePixelRatio() != ratio) {
            buffer_ = QImage(pixels, QImage::Format_RGB32);
            buffer_.setDevicePixelRatio(ratio);
        }
        ++composes_;
        QPainter painter(&buffer_);
        painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        pictureDrawn_ = !PrepareLayout(painter, QRect(QPoint(0, 0), size));
        if (pictureDrawn_) Draw(painter);
        painter.end();
        // The layout may have changed what the key covers (a first build, a linked range taken over).
        pictureKey_ = PictureKey(size);
    }
}

bool CGprTrevan::PictureCurrent(const QSize& size) const {
    return !buffer_.isNull() && buffer_.devicePixelRatio() == devicePixelRatioF() &&
           buffer_.size() == (QSizeF(size) * devicePixelRatioF()).toSize() && PictureKey(size) == pictureKey_;
}

void CGprTrevan::paintEvent(QPaintEvent* event) {
    const QSize size = viewport()->size();
    if (size.isEmpty() || documentGone_) return;
    // A paint only puts the prepared picture on the screen: one older than what the view shows now
    // (a window moved, a render, a new size or pixel ratio) is prepared again after the paint, which
    // shows the last one meanwhile.
    if (!PictureCurrent(size)) QueuePrepare();
    QPainter screen(viewport());
    if (buffer_.isNull()) {
        screen.fillRect(QRect(QPoint(0, 0), size), Qt::white);
        return;
    }
    screen.drawImage(QPointF(0, 0), buffer_);
    // The interpretations go over the composed picture on every paint, so an edit shows at once without
    // composing the picture again. Only what the paint asked for: a move of the marks or the cross-hair
    // repaints their strips, not every shape.
    if (pictureDrawn_) PaintInterpretations(screen, event->region());
    if (interpLink_) interpLink_->PaintOverlay(screen);
    // The calibration curve is an overlay: moving it never composes or renders the picture again.
    if (calibration_.mode == 1 && pictureDrawn_) {
        calibration_.Paint(screen);
        calibration_.ShowReadouts();
    }
    // The measuring line is an overlay too, under the cross-hair.
    measuring_.Paint(screen);
    // The cross-hair goes over the finished picture: moving it repaints, it never marks the picture.
    if (!noDecorations_) cursor_.Draw(screen, Orlo::ColourFromRef(viewParam_.settings.cursorColor));
    // The rubber band is an overlay too: redrawing it never leaves the old one behind.
    if (ViewMode() == VIEW_MODE_SELECT_AREA && dragOrigin_ && !rcDrag_.isNull()) {
        screen.setPen(QPen(Qt::white, 0, Qt::DashLine));
        screen.setBrush(Qt::NoBrush);
        const QRect band(
            QPoint(std::min(rcDrag_.left(), rcDrag_.right()), std::min(rcDrag_.top(), rcDrag_.bottom())),
            QPoint(std::max(rcDrag_.left(), rcDrag_.right()), std::max(rcDrag_.top(), rcDrag_.bottom())));
        screen.drawRect(band);
        screen.setPen(QPen(Qt::black, 0, Qt::DotLine));
        screen.drawRect(band);
    }
}

void CGprTrevan::PaintInterpretations(QPainter& painter, const QRegion& region) {
    if (!interpLink_) return;
    // Their edges are the data area's, as traces from 1 and times.
    painter.save();
    painter.setClipRegion(region & rcImage_);
    interpLink_->Paint(painter,
                       {rcImage_, TraceIndexAt(window_.position.x) + 1, TraceIndexAt(window_.position.y) + 1,
                        WindowTime(window_.top), WindowTime(window_.bottom)});
    painter.restore();
}

namespace {

/// The bytes of the values a picture is drawn from, one after the other.
class CKey {
public:
    template <class T>
    requires std::is_trivially_copyable_v<T>
    void Add(const T& value) { bytes_.append(reinterpret_cast<const char*>(&value), sizeof(value)); }
    void Add(const std::string& text) {
        Add(text.size());
        bytes_ += text;
    }
    void Add(const Orlo::SMeasure& m) {
        Add(m.value);
        Add(int32_t(m.units));
    }
    void Add(const Orlo::S2DMeasure& m) {
        Add(m.x);
        Add(m.y);
        Add(int32_t(m.units));
    }
    template <class T, std::size_t N>
    void Add(const std::array<T, N>& values) {
        for (const T& value : values) Add(value);
    }
    void Add(const SLegendItem& item) {
        Add(item.shown);
        Add(item.order);
    }
    std::string Take() { return std::move(bytes_); }

private:
    std::string bytes_;
};

}  // namespace

std::string CGprTrevan::PictureKey(const QSize& size) const {
    CKey k;
    k.Add(size.width());
    k.Add(size.height());
    k.Add(pictureGeneration_);
    k.Add(renders_);
    k.Add(static_cast<const void*>(image_));
    k.Add(viewImage_.cacheKey());
    k.Add(loaded_);
    k.Add(buildRequested_);
    k.Add(noDecorations_);
    k.Add(window_.position);
    k.Add(window_.top);
    k.Add(window_.bottom);
    k.Add(window_.elevation);
    k.Add(rendered_);
    const SViewParamSettings& s = viewParam_.settings;
    k.Add(int32_t(s.unitOfMeasure));
    k.Add(s.gridColor);
    k.Add(s.wiggleColor);
    k.Add(s.scaleColor);
    k.Add(s.cursorColor);
    k.Add(s.enableAxis);
    k.Add(s.title);
    k.Add(s.incDecimals);
    k.Add(s.inc);
    k.Add(s.autoInc);
    k.Add(s.enableGrid);
    k.Add(s.contrast);
    k.Add(s.sensitivity);
    k.Add(s.depthRange);
    k.Add(s.timeRange);
    k.Add(s.currentVelocity);
    k.Add(s.interpolationMode);
    k.Add(s.scaleDisplay);
    k.Add(s.legendDisplay);
    k.Add(s.gridLinesDisplay);
    k.Add(s.timeShift);
    k.Add(s.datumStart);
    k.Add(s.elevationRange);
    k.Add(s.showFiducials);
    k.Add(s.showFiducialText);
    k.Add(s.skipTraces);
    k.Add(s.wiggleTraceFactor);
    k.Add(s.wiggleTraceShade);
    k.Add(s.wiggleTrace);
    k.Add(s.colorMap);
    k.Add(s.titleOption);
    k.Add(s.userTitle);
    k.Add(s.reverseData);
    k.Add(s.legend);
    k.Add(s.font.height);
    k.Add(s.font.weight);
    k.Add(s.font.italic);
    k.Add(s.font.underline);
    k.Add(s.font.strikeOut);
    k.Add(s.font.faceName);
    k.Add(s.colourMap);
    k.Add(viewParam_.processing.dewow);
    k.Add(viewParam_.processing.applyTopo);
    k.Add(viewParam_.processing.topoSamples);
    k.Add(viewParam_.processing.groundZeroSample);
    return k.Take();
}

void CGprTrevan::InvalidatePicture() {
    ++pictureGeneration_;
    viewport()->update();
}

void CGprTrevan::CPort::ZoomFit() {
    v_.SetViewMode(VIEW_MODE_NONE);
    v_.window_.position = v_.home_.position;
    v_.window_.top = v_.home_.top;
    v_.window_.bottom = v_.home_.bottom;
    v_.window_.elevation = v_.home_.elevation;
    v_.zoomed_ = false;
    v_.SetToUserLimit();
    v_.CreateCrossSection(false, false, false);
    v_.UpdateScrollBars();
    v_.viewport()->update();
}

void CGprTrevan::CPort::ZoomIn() {
    v_.SetViewMode(VIEW_MODE_NONE);
    const bool reversed = v_.window_.position.x > v_.window_.position.y;
    double start = std::min(v_.window_.position.x, v_.window_.position.y);
    double end = std::max(v_.window_.position.x, v_.window_.position.y);
    const double half = (end - start) / 2, quarter = half / 2;
    if (Orlo::SMeasure(quarter, v_.window_.position.units).Meters() >= 0.03) {
        start += quarter;
        end -= quarter;
    }
    v_.window_.position.x = reversed ? end : start;
    v_.window_.position.y = reversed ? start : end;
    // Only an image drawn from averaged traces gains detail from a narrower window.
    if (v_.display_.ReducedImage()) v_.CreateCrossSection(false, false, true);
    v_.zoomed_ = true;
    v_.UpdateScrollBars();
    v_.viewport()->update();
}

void CGprTrevan::CPort::ZoomOut() {
    v_.SetViewMode(VIEW_MODE_NONE);
    const double half = (v_.window_.position.y - v_.window_.position.x) / 2;
    v_.window_.position.x -= half;
    v_.window_.position.y += half;
    v_.CreateCrossSection(false, false, true);
    v_.zoomed_ = true;
    v_.UpdateScrollBars();
    v_.viewport()->update();
}

void CGprTrevan::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            commands_->Gain().StepSensitivity(true, shift, control);
            return;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            commands_->Gain().StepSensitivity(false, shift, control);
            return;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            commands_->Gain().StepContrast(true, shift, control);
            return;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            commands_->Gain().StepContrast(false, shift, control);
            return;
        case Qt::Key_Escape:
            SetViewMode(VIEW_MODE_NONE);
            dragOrigin_.reset();
            // The interpretation tool ends its mode and tracking too, and may take the view back.
            if (interpLink_ && interpLink_->Commands()) interpLink_->Commands()->OnKey(event->key());
            UpdateCursor();
            viewport()->update();
            return;
        case Qt::Key_Insert:
        case Qt::Key_Delete:
            if (interpLink_ && interpLink_->Commands()) interpLink_->Commands()->OnKey(event->key());
            return;
        case Qt::Key_PageUp:
            OnHScroll(SCROLL_PAGE_BACK);
            OnHScroll(SCROLL_END);
            return;
        case Qt::Key_PageDown:
            OnHScroll(SCROLL_PAGE_FORWARD);
            OnHScroll(SCROLL_END);
            return;
        case Qt::Key_Home:
            port_->ZoomFit();
            return;
        case Qt::Key_F8:
            clipboard_.CopyCoordinates(shift);
            return;
        case Qt::Key_F9:
            // Only for the place the mouse still points at.
            if (!rearmLeave_) readouts_.ExportPositionKml();
            return;
        case Qt::Key_Left:
            OnHScroll(SCROLL_LINE_BACK);
            OnHScroll(SCROLL_END);
            return;
        case Qt::Key_Right:
            OnHScroll(SCROLL_LINE_FORWARD);
            OnHScroll(SCROLL_END);
            return;
        case Qt::Key_Up:
            OnVScroll(SCROLL_LINE_BACK);
            return;
        case Qt::Key_Down:
            OnVScroll(SCROLL_LINE_FORWARD);
            return;
        default:
            QAbstractScrollArea::keyPressEvent(event);
    }
}

QImage CGprTrevan::RenderArea() {
    const QSize size = viewport()->size();
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_RGB32);
    noDecorations_ = true;
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        if (!PrepareLayout(painter, QRect(QPoint(0, 0), size))) {
            Draw(painter);
            // The picture as the view shows it: the interpretations and the curve belong to it.
            PaintInterpretations(painter, QRegion(image.rect()));
            if (calibration_.mode == 1) calibration_.Paint(painter);
        }
    }
    noDecorations_ = false;
    viewport()->update();
    return image;
}

void CGprTrevan::SetInterpLink(std::unique_ptr<CInterpViewLink> link) {
    interpLink_ = std::move(link);
    viewport()->update();
}

bool CGprTrevan::HasUnsavedChanges() {
    bool changed = document_.SettingsChanged();
    if (interpLink_ && interpLink_->List().InterpDatabase())
        changed = changed || interpLink_->List().InterpDatabase()->Changed();
    return changed;
}

const CViewParam& CGprTrevan::SavedSettings() const {
    return document_.SavedSettings();
}

void CGprTrevan::MarkViewSaved() {
    document_.MarkSettingsSaved();
    if (interpLink_ && interpLink_->List().InterpDatabase())
        interpLink_->List().InterpDatabase()->SetClean(interpLink_->Handler().Name().c_str());
}

void CGprTrevan::mouseMoveEvent(QMouseEvent* event) {
    if (calibration_.Mouse(CViewCalibration::kMove, event)) return;
    const QPoint point = event->position().toPoint();
    if (ViewMode() == VIEW_MODE_SELECT_AREA && dragOrigin_) {
        rcDrag_ = QRect(*dragOrigin_, ClampToImage(point));
        viewport()->update();
    } else if (ViewMode() == VIEW_MODE_PAN || ViewMode() == VIEW_MODE_PANNING) {
        UpdateCursor();
        return;
    }
    // While a measuring line is dragged the read-outs stay where they were.
    const bool measuring = ViewMode() == VIEW_MODE_MEASURE &&
                           measuring_.Move(ClampToImage(point), event->buttons() & Qt::LeftButton);
    // The pointer follows the tool on every move: a tool left since (an edit mode ended) gives the arrow
    // back.
    UpdateCursor();
    const QRegion before = cursor_.Strips();
    cursor_.MoveTo(point);
    rearmLeave_ = false;
    const std::string readout = readouts_.At(point);
    if (!measuring) frame_.Host().SetStatusText(readout);
    if (rcImage_.contains(point)) {
        const std::string& gps = readouts_.Keep(readout);
        if (!measuring) SetPane(2, gps);
        // An open settings dialog graphs the trace under the cursor.
        if (CEditSetup* dialog = setup_.Dialog(); dialog && dialog->IsActive())
            dialog->SetTraceIdx(TraceIndexAt(cursor_.PositionAt(point.x())),
                                conversions_.Time2SampleIdx(cursor_.TimeAt(point.y())));
    }
    // Only the strips of the old and the new cross-hair change on the screen.
    const QRegion after = cursor_.Strips();
    if (before != after) viewport()->update(before | after);
}

void CGprTrevan::leaveEvent(QEvent* event) {
    QAbstractScrollArea::leaveEvent(event);
    calibration_.Mouse(CViewCalibration::kLeave, nullptr);
    cursor_.Hide();
    rearmLeave_ = true;
    dragOrigin_.reset();
    rcDrag_ = QRect();
    frame_.Host().SetStatusText(std::string());
    viewport()->update();
}

void CGprTrevan::Draw(QPainter& painter) {
    const SHDHeader* header = display_.GetSourceLineHDHeader();
    if (!header) return;
    // The rendered range placed on the data area by the window.
    const double ws = window_.position.x, we = window_.position.y;
    double left = MapToPixel(viewParam_.settings.reverseData ? rendered_.y : rendered_.x, ws, we,
                             rcImage_.left(), rcImage_.width());
    double right = MapToPixel(viewParam_.settings.reverseData ? rendered_.x : rendered_.y, ws, we,
                              rcImage_.left(), rcImage_.width());
    if (left > right) std::swap(left, right);
    const double wTop = window_.top.value, wBottom = WindowTime(window_.bottom);
    const double t0 = FirstSampleTime(), tN = LastSampleTime();
    const double t1 = t0 > viewParam_.settings.timeRange.x ? t0 : RoundUp3(viewParam_.settings.timeRange.x);
    const double t2 =
        tN < viewParam_.settings.timeRange.y ? tN : std::round(viewParam_.settings.timeRange.y * 1000) / 1000;
    const double top = MapToPixel(t1, wTop, wBottom, rcImage_.top(), rcImage_.height());
    const double bottom = MapToPixel(t2, wTop, wBottom, rcImage_.top(), rcImage_.height() + 1);
    if (image_->GetBitmap() && !viewImage_.isNull() && std::isfinite(left) && std::isfinite(right) &&
        std::isfinite(top) && std::isfinite(bottom)) {
        painter.save();
        painter.setClipRect(rcImage_);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, viewParam_.settings.interpolationMode);
        // Without a stretch the last column is the line's end: it is left out of the source as it would
        // otherwise be spread over a whole trace step.
        const QRect source(0, 0, std::max(viewImage_.width() - (stretch_ == 1 ? 1 : 0), 1),
                           viewImage_.height());
        painter.drawImage(QRectF(QPointF(left, top), QPointF(right, bottom)), viewImage_, source);
        painter.restore();
    }
    if (viewParam_.settings.wiggleTrace) {
        // The wiggles go over the image (or the empty area), from the same rendered range.
        SWiggleArea area;
        area.left = rcImage_.left();
        area.top = rcImage_.top();
        area.right = rcImage_.left() + rcImage_.width();
        area.bottom = rcImage_.top() + rcImage_.height();
        area.horizontal = window_.position;
        area.vertical =
            Orlo::S2DMeasure(cursor_.Area().timeTop, cursor_.Area().timeBottom, Orlo::UNIT_TYPE::NANOSECOND);
        area.line = rendered_;
        area.timeWindow = Orlo::S2DMeasure(viewParam_.settings.timeRange.x, viewParam_.settings.timeRange.y,
                                           Orlo::UNIT_TYPE::NANOSECOND);
        painter.save();
        painter.setClipRect(rcImage_);
        DrawWiggleTraces(painter, viewParam_, display_, conversions_, area);
        painter.restore();
    }

    axis_.SetScaleColour(Orlo::ColourFromRef(viewParam_.settings.scaleColor));
    axis_.SetGridColour(Orlo::ColourFromRef(viewParam_.settings.gridColor));
    axis_.Draw(painter);
    painter.setPen(Qt::black);
    const QRect& r = rcImage_;
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.drawLine(r.topRight(), r.bottomRight());
    if (!viewParam_.settings.legendDisplay) painter.drawLine(r.bottomLeft(), r.bottomRight());
    traceMarks_.Draw(painter, Orlo::ColourFromRef(viewParam_.settings.cursorColor));
}

}  // namespace Trevan
