#pragma once
// The "Legend" page of the view settings: whether the view draws its legend, which of the twelve items
// it shows and in which order, and the format of the GPS read-out. Items the line cannot give (a velocity
// on a CMP line, positions on a line without them) are shown as not available and cannot be checked.

#include <array>

#include "apps/line_viewer/setup/setup_dlg.h"

class QCheckBox;
class QPushButton;

namespace Trevan {

class MyCug;

/// Makes the items' orders the numbers 1 to 12, each once, keeping the stored sequence: items are
/// numbered in the order of their stored values, ties and values outside 1..12 in item order. True when
/// an order changed.
bool RenumberLegendOrders(std::array<SLegendItem, kLegendItems>& legend);

class CSetupLegendDlg : public CSetupDlg {
    Q_OBJECT
public:
    CSetupLegendDlg(CEditSetup& host, CViewParam& working, QWidget* parent = nullptr);
    ~CSetupLegendDlg() override;

    using CSetupDlg::DisplayFields;
    /// Refills the grid with `row` as the current row.
    void DisplayFields(int row);
    /// A click on a row of the grid (the grid has finished with it).
    void RowChanged(int row);
    /// A key that went down in the grid.
    void KeyPressed(int key);
    /// Stores the check state of the selected row.
    void UpdateLegendSetting();
    void MoveRow(int step);
    void EnableOrderButtons(int row);
    void OnBnCheckboxLegend();
    void OnBnClickedGPS();

    /// Whether the item (by index) can be shown for this line.
    bool Available(int item) const;
    /// The item shown in a row (-1 for none).
    int ItemOfRow(int row) const;

    MyCug* Grid() const { return grid_; }
    QCheckBox* ShowLegendBox() const { return showLegend_; }
    QPushButton* UpButton() const { return up_; }
    QPushButton* DownButton() const { return down_; }
    QPushButton* GPSButton() const { return gps_; }

private:
    MyCug* grid_ = nullptr;
    QCheckBox* showLegend_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* gps_ = nullptr;
    bool updating_ = true;
    /// Counts the notifications of a click that selected several rows: the second one undoes it.
    int multipleClicks_ = 0;
};

}  // namespace Trevan
