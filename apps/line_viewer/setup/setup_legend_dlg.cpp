/*
 * Lets the user show, hide and reorder the items of the legend. Row r of the grid shows the item
 * whose order is r + 1, so moving an item means swapping two order numbers in the working copy and
 * drawing the grid again with DisplayFields. The other way round, clicks and the space key arrive
 * as queued signals, and UpdateLegendSetting copies the check mark of the selected row into the
 * working copy. All of this relies on the orders being 1 to 12, each once, which
 * RenumberLegendOrders establishes when the page opens.
 */
#include "apps/line_viewer/setup/setup_legend_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/setup_grids.h"
#include "dialogs/dialogs/gps_config_dlg.h"

namespace Trevan {

namespace {

constexpr int kRows = kLegendItems;

}  // namespace

// Sorts item indices by their order and numbers them afresh from 1, leaving the items at their
// places in the array. The result tells whether any order had to change, so a second call returns
// false.
bool RenumberLegendOrders(std::array<SLegendItem, kLegendItems>& legend) {
    std::array<int, kLegendItems> items{};
    std::iota(items.begin(), items.end(), 0);
    const auto key = [&legend](int i) {
        const int order = legend[static_cast<std::size_t>(i)].order;
        // Orders out of range sort behind all valid ones.
        return order >= 1 && order <= kLegendItems ? order : kLegendItems + 1;
    };
    // The sort is stable, so items with equal orders keep their array sequence. If three items
    // hold 2, 2 and 1 and the rest come later, the third gets 1, the first 2 and the second 3.
    std::stable_sort(items.begin(), items.end(), [&key](int a, int b) { return key(a) < key(b); });
    bool changed = false;
    for (int rank = 0; rank < kLegendItems; ++rank) {
        SLegendItem& item = legend[static_cast<std::size_t>(items[static_cast<std::size_t>(rank)])];
        if (item.order != rank + 1) changed = true;
        item.order = rank + 1;
    }
    return changed;
}

CSetupLegendDlg::CSetupLegendDlg(CEditSetup& host, CViewParam& working, QWidget* parent)
    : CSetupDlg(host, working, parent) {
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    showLegend_ = new QCheckBox(QStringLiteral("Show Legend"), this);
    grid_ = new MyCug(this);
    left->addWidget(showLegend_);
    left->addWidget(grid_, 1);
    layout->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    auto* order = new QGroupBox(QStringLiteral("Order"), this);
    auto* orderLayout = new QVBoxLayout(order);
    up_ = new QPushButton(QStringLiteral("Up"), order);
    down_ = new QPushButton(QStringLiteral("Down"), order);
    orderLayout->addWidget(up_);
    orderLayout->addWidget(down_);
    gps_ = new QPushButton(QStringLiteral("GPS Configuration"), this);
    // Keeps the Enter key in the dialog from pressing one of these buttons.
    for (QPushButton* button : {up_, down_, gps_}) button->setAutoDefault(false);
    right->addWidget(order);
    right->addWidget(gps_);
    right->addStretch(1);
    layout->addLayout(right);

    connect(showLegend_, &QCheckBox::clicked, this, &CSetupLegendDlg::OnBnCheckboxLegend);
    connect(up_, &QPushButton::clicked, this, [this] { MoveRow(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveRow(+1); });
    connect(gps_, &QPushButton::clicked, this, &CSetupLegendDlg::OnBnClickedGPS);
    // Queued, so the page sees the cell after the grid toggled it; received by this page, so a
    // notification still queued when the page goes is dropped with it.
    connect(grid_, &MyCug::RowClicked, this, &CSetupLegendDlg::RowChanged, Qt::QueuedConnection);
    connect(grid_, &MyCug::KeyPressed, this, &CSetupLegendDlg::KeyPressed, Qt::QueuedConnection);

    // Opening.
    showLegend_->setChecked(Working().settings.legendDisplay);
    grid_->setRowCount(kRows);
    grid_->setColumnCount(1);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // All twelve rows in sight, each as high as a line of text with a margin, and wide enough for the
    // longest label.
    const QFontMetrics metrics = grid_->fontMetrics();
    const int rowHeight = metrics.height() + 6;
    grid_->verticalHeader()->setDefaultSectionSize(rowHeight);
    // With a font 15 pixels high a row takes 21, so twelve rows need 252 pixels, plus the frame at
    // top and bottom.
    grid_->setMinimumHeight(rowHeight * kRows + 2 * grid_->frameWidth());
    int widest = 0;
    for (const char* name : kLegendNames)
        widest = std::max(widest, metrics.horizontalAdvance(
                                      QStringLiteral("%1 (Not Available)").arg(QString::fromUtf8(name))));
    grid_->setMinimumWidth(widest + 4 * rowHeight);
    QPalette palette = grid_->palette();
    palette.setColor(QPalette::Highlight, QColor(128, 128, 128));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    grid_->setPalette(palette);
    // A hand-edited file may hold orders that are not 1 to 12 each once.
    RenumberLegendOrders(Working().settings.legend);
    // Has to come after the renumbering, because each row finds its item by order.
    DisplayFields(0);
}

CSetupLegendDlg::~CSetupLegendDlg() = default;

// The argument is an item's index in the legend array, not a row. Item 5 is ruled out by the
// source line flag or by a CMP survey, and without a header the flag alone decides. Item 10 needs
// a header with a position mode other than 0.
bool CSetupLegendDlg::Available(int item) const {
    const SHDHeader* header = Header();
    if (item == 5) {
        const bool velocityAnalysis = Host().SetupHost().DisplaySource().GetSourceLineHeaderFlag();
        return !(velocityAnalysis || (header && header->cmpSurvey));
    }
    if (item == 10) return header && header->positionMode != 0;
    return true;
}

// Returns the item with order row + 1, or -1 when there is none. Rows -1 and 12 look for orders 0
// and 13 and so give -1, which MoveRow relies on at both ends.
int CSetupLegendDlg::ItemOfRow(int row) const {
    const auto& legend = Working().settings.legend;
    for (int j = 0; j < kLegendItems; ++j)
        if (legend[static_cast<std::size_t>(j)].order == row + 1) return j;
    return -1;
}

// Rebuilds every cell from the working copy and leaves the given row as the selected one. While it
// runs, updating_ makes RowChanged return at once, so a half-filled grid is not read back.
void CSetupLegendDlg::DisplayFields(int row) {
    updating_ = true;
    // MoveRow may pass one row beyond either end.
    row = std::clamp(row, 0, kRows - 1);
    grid_->clearSelection();
    auto& legend = Working().settings.legend;
    for (int r = 0; r < kRows; ++r) {
        const int j = ItemOfRow(r);
        if (j < 0) {
            grid_->setItem(r, 0, MakeCheckCell(QString(), false, true));
            continue;
        }
        SLegendItem& item = legend[static_cast<std::size_t>(j)];
        const QString name = QString::fromUtf8(kLegendNames[static_cast<std::size_t>(j)]);
        if (Available(j)) {
            grid_->setItem(r, 0, MakeCheckCell(name, item.shown, false));
        } else {
            grid_->setItem(r, 0, MakeCheckCell(QStringLiteral("%1 (Not Available)").arg(name), false, true));
            // Item 10 also loses its stored choice here, whereas an unavailable item 5 is only
            // drawn unchecked and keeps its own.
            if (j == 10) item.shown = false;
        }
    }
    grid_->setCurrentCell(row, 0);
    grid_->viewport()->update();
    EnableOrderButtons(row);
    gps_->setEnabled(Available(10));
    updating_ = false;
}

void CSetupLegendDlg::RowChanged(int row) {
    if (updating_) return;
    // A click sends two notifications, one for the press and one for the release. With several
    // rows selected the first is only counted; the second rebuilds the grid, which narrows the
    // selection to the clicked row, and sets the count back to 0.
    if (grid_->SelectedRows().size() > 1) {
        const int taken = multipleClicks_++;
        if (taken != 1) return;
        DisplayFields(row);
        multipleClicks_ = 0;
    } else {
        EnableOrderButtons(row);
    }
    UpdateLegendSetting();
}

void CSetupLegendDlg::KeyPressed(int key) {
    // Space is the key that toggles a check box, and as the signal is queued the cell already
    // holds its new state.
    if (key == Qt::Key_Space) UpdateLegendSetting();
}

// Reads one row only, the topmost selected one, or row 0 when nothing is selected.
void CSetupLegendDlg::UpdateLegendSetting() {
    const std::vector<int> rows = grid_->SelectedRows();
    const int row = rows.empty() ? 0 : rows.front();
    const int j = ItemOfRow(row);
    // An item the line cannot give keeps its stored choice.
    if (j < 0 || !Available(j)) return;
    const QTableWidgetItem* cell = grid_->item(row, 0);
    Working().settings.legend[static_cast<std::size_t>(j)].shown = cell && cell->checkState() == Qt::Checked;
    IsHostModified();
}

// Moving row 2 down swaps orders 3 and 4, and row 3 is then selected, so pressing the button again
// moves the same item further. At an end one of the items is -1, nothing is swapped, and the row
// is clamped back.
void CSetupLegendDlg::MoveRow(int step) {
    const std::vector<int> rows = grid_->SelectedRows();
    const int b = rows.empty() ? 0 : rows.front();
    const int i = ItemOfRow(b);
    const int j = ItemOfRow(b + step);
    auto& legend = Working().settings.legend;
    if (i >= 0 && j >= 0 && b + step >= 0 && b + step < kRows)
        std::swap(legend[static_cast<std::size_t>(i)].order, legend[static_cast<std::size_t>(j)].order);
    DisplayFields(b + step);
    IsHostModified();
}

void CSetupLegendDlg::EnableOrderButtons(int row) {
    up_->setEnabled(row != 0);
    down_->setEnabled(row != kRows - 1);
}

void CSetupLegendDlg::OnBnCheckboxLegend() {
    Working().settings.legendDisplay = showLegend_->isChecked();
    DisplayFields(0);
    IsHostModified();
}

void CSetupLegendDlg::OnBnClickedGPS() {
    // The dialog edits a copy, so the working copy keeps its old record unless the call returns 1.
    std::string record = Working().processing.gpsConfiguration;
    if (Orlo::ChangeGPSFormat(record, this) == 1) Working().processing.gpsConfiguration = record;
}

}  // namespace Trevan
