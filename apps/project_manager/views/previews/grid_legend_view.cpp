/*
 * Draws a column of label and value rows, with the depth and the PCD layer's state cached from the
 * project and the other values pushed in through SetEntryValue. ShownRowIndices decides which rows
 * show, and painting, size hint and row rectangles all follow it, so a hidden row leaves no gap.
 * The document's updated signal refreshes the cached state before it asks for a repaint. RowRect
 * and ValueRect must agree with the positions paintEvent uses, or a partial repaint would miss
 * part of the text.
 */
#include "apps/project_manager/views/previews/grid_legend_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <vector>

#include "apps/project_manager/document/vadro_project_doc.h"
#include "apps/project_manager/views/previews/kordel.h"
#include "database/records/layer.h"
#include "project/project.h"

namespace Orlo::ProjectManager {

namespace {

// The gap in pixels around the rows, between a label and its value, and below each line of text.
constexpr int kMargin = 2;

}  // namespace

CGridLegendView::CGridLegendView(CVADRO_ProjectDoc& document, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName(QStringLiteral("gridLegend"));
    // The background is filled before each paint, which erases the old text. Without it a new
    // value would be drawn over the previous one.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    // The labels must stand in the order of ERow, since the enumerators index rows_ directly.
    for (const char* label :
         {"Depth", "X Line", "Y Line", "Drill Location", "Drill Diameter", "PCD Max", "Slice Velocity"})
        rows_.push_back(SRow{QString::fromLatin1(label), {}, true, QColor(128, 128, 128)});
    rows_[kPcdMax].valueColour = QColor(255, 0, 0);
    // The depth row shows the project's slice: another slice reads it again and repaints that row's value
    // alone. Any other change of the document (the PCD layer shown or hidden) may change which rows
    // show: the layer is asked again. A paint asks the project nothing.
    connect(&document, &Ui::CDocument::updated, this, [this](int hint) {
        ReadDepth();
        if (hint == kHintSlices) {
            update(ValueRect(kDepth));
        } else {
            ReadPcdShown();
            update();
        }
    });
    // The signal reports only later changes, so the first state is read here.
    ReadDepth();
    ReadPcdShown();
}

void CGridLegendView::ReadDepth() {
    const std::shared_ptr<Project> project = document_.GetProject();
    // Without a project the depth is empty, and its row still shows the label.
    depth_ = project ? QString::fromStdString(project->GetSliceDepthStr()) : QString();
}

void CGridLegendView::ReadPcdShown() {
    const std::shared_ptr<Project> project = document_.GetProject();
    pcdShown_ = project && ProjectLayerShown(*project, DB::LAYER_CONTENT_PCD_SLICE);
}

CGridLegendView::~CGridLegendView() = default;

// A row outside the table is ignored. A hidden row is processed even when its value is unchanged,
// because it still has to become visible. The whole widget is repainted, since a first PCD value
// inserts a row and moves the slice velocity down.
void CGridLegendView::SetEntryValue(int row, const QString& value) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    // The read-outs are set again after every change of the plan: a row that reads the same already is
    // not repainted.
    if (rows_[row].visible && rows_[row].value == value) return;
    rows_[row].value = value;
    rows_[row].visible = true;
    update();
}

int CGridLegendView::LineHeight() const {
    return QFontMetrics(font()).height() + kMargin;
}

// The position counts shown rows, not enumerators. With the drill and PCD rows hidden,
// kSliceVelocity (6) is at position 3, so with a line height of 16 its top is 2 + 3 * 16 = 50.
QRect CGridLegendView::RowRect(int row) const {
    const std::vector<int> shown = ShownRowIndices();
    const auto at = std::find(shown.begin(), shown.end(), row);
    if (at == shown.end()) return {};
    return {0, kMargin + static_cast<int>(at - shown.begin()) * LineHeight(), width(), LineHeight()};
}

int CGridLegendView::LabelWidth(int row) const {
    // The first call measures all labels at once. The cache is mutable so that const callers can
    // fill it, and an empty cache means it must be measured again.
    if (labelWidths_.empty()) {
        const QFontMetrics metrics(font());
        for (const SRow& each : rows_)
            labelWidths_.push_back(metrics.horizontalAdvance(each.label + QStringLiteral(": ")));
    }
    return labelWidths_.at(static_cast<std::size_t>(row));
}

QRect CGridLegendView::ValueRect(int row) const {
    QRect area = RowRect(row);
    // Moving the left edge keeps the right one, so the area shrinks to the value's part. The
    // offset is the one paintEvent uses for the value.
    if (!area.isEmpty()) area.setLeft(kMargin + LabelWidth(row) + kMargin);
    return area;
}

void CGridLegendView::changeEvent(QEvent* event) {
    // Widths measured in the old font would misplace the values, so the next LabelWidth call
    // measures again.
    if (event->type() == QEvent::FontChange) labelWidths_.clear();
    QWidget::changeEvent(event);
}

void CGridLegendView::SetDrillShown(bool shown) {
    drillShown_ = shown;
    // Two rows come or go, which changes the size hint, so the layout has to be told as well as
    // the painter.
    updateGeometry();
    update();
}

std::vector<int> CGridLegendView::ShownRowIndices() const {
    std::vector<int> shown;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        bool visible = rows_[i].visible;
        // The PCD row ignores its own visible flag: it needs both a value and the layer switched
        // on.
        if (i == kPcdMax) visible = !rows_[i].value.isEmpty() && pcdShown_;
        if ((i == kDrillLocation || i == kDrillDiameter) && !drillShown_) visible = false;
        if (visible) shown.push_back(i);
    }
    return shown;
}

// The depth comes from the cached project text, so a value set for kDepth through SetEntryValue is
// not drawn.
QString CGridLegendView::ShownValue(int row) const {
    return row == kDepth ? depth_ : rows_.at(row).value;
}

std::vector<std::pair<QString, QString>> CGridLegendView::ShownRows() const {
    std::vector<std::pair<QString, QString>> shown;
    for (const int row : ShownRowIndices()) shown.emplace_back(rows_[row].label, ShownValue(row));
    return shown;
}

// With a font height of 14 and four shown rows the height is 2 + 4 * 16 = 66. The width is that of
// the widest row, label and value together, plus a margin on each side.
QSize CGridLegendView::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 0, height = kMargin;
    for (const auto& [label, value] : ShownRows()) {
        width = std::max(width, metrics.horizontalAdvance(label + QStringLiteral(": ")) + kMargin +
                                    metrics.horizontalAdvance(value));
        height += metrics.height() + kMargin;
    }
    return {width + 2 * kMargin, height};
}

QSize CGridLegendView::minimumSizeHint() const {
    // A zero minimum lets a layout make the legend smaller than its text.
    return {0, 0};
}

void CGridLegendView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect client = rect();
    const int line = LineHeight();
    // Starts one line above the first row because the loop advances y before its skip test. A
    // skipped row therefore still takes up its place.
    int y = client.top() + kMargin - line;
    for (const int row : ShownRowIndices()) {
        y += line;
        // Rows outside the part repainted stay as they are, and so does a label when only its value is.
        if (!QRect(client.left(), y, client.width(), line).intersects(event->rect())) continue;
        const int width = LabelWidth(row);
        const int x = client.left() + kMargin;
        if (QRect(x, y, width, line).intersects(event->rect())) {
            painter.setPen(Qt::black);
            painter.drawText(QRect(QPoint(x, y), client.bottomRight()), Qt::AlignLeft | Qt::AlignTop,
                             rows_[row].label + QStringLiteral(": "));
        }
        painter.setPen(rows_[row].valueColour);
        painter.drawText(QRect(QPoint(x + width + kMargin, y), client.bottomRight()),
                         Qt::AlignLeft | Qt::AlignTop, ShownValue(row));
    }
}

}  // namespace Orlo::ProjectManager
