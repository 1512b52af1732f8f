#pragma once
// The "Axes" page of the view settings: the display unit, the three axes (position, time, and the vertical
// axis as depth or elevation) with their titles, increments and grid lines, the reverse direction, and the
// velocity that turns time into depth. Refreshing the page never passes through its change handlers, so
// opening it changes nothing.

#include <array>

#include "apps/line_viewer/setup/setup_dlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Trevan {

class CSetupAxesDlg : public CSetupDlg {
    Q_OBJECT
public:
    CSetupAxesDlg(CEditSetup& host, CViewParam& working, QWidget* parent = nullptr);
    ~CSetupAxesDlg() override;

    void DisplayFields() override;
    void FocusVelocity();
    /// Refuses a zero increment of an axis, restoring the one the page opened with.
    void CheckZeroValueForInc(int axis);
    /// Whether switching the vertical axis (0 depth, 1 elevation) may go ahead.
    bool ConfirmVerticalAxisChange(int clicked);

    void OnBnClickedAxisEnable3();
    void OnBnClickedAxisEnable4();
    void OnEnChangeEditVelocity();
    void OnEnKillfocusEditVelocity();
    void OnBnClickedBtnVelocityHelp();

    QRadioButton* MetricRadio() const { return metric_; }
    QRadioButton* FeetRadio() const { return feet_; }
    QCheckBox* ReverseBox() const { return reverse_; }
    QCheckBox* DefaultTitleBox() const { return defaultTitle_; }
    /// Position, time, depth.
    QCheckBox* AxisBox(int axis) const { return axisBoxes_.at(static_cast<std::size_t>(axis)); }
    QCheckBox* ElevationBox() const { return elevation_; }
    QLineEdit* TitleEdit(int axis) const { return titles_.at(static_cast<std::size_t>(axis)); }
    QCheckBox* AutoBox(int axis) const { return autos_.at(static_cast<std::size_t>(axis)); }
    QLineEdit* IncrementEdit(int axis) const { return increments_.at(static_cast<std::size_t>(axis)); }
    QLabel* UnitLabel(int axis) const { return units_.at(static_cast<std::size_t>(axis)); }
    QCheckBox* GridBox(int axis) const { return grids_.at(static_cast<std::size_t>(axis)); }
    QLineEdit* VelocityEdit() const { return velocity_; }
    QLabel* VelocityLabel() const { return velocityLabel_; }
    QPushButton* VelocityHelpButton() const { return help_; }

private:
    bool HasElevations() const;
    bool TopographyShifted() const;
    bool Cmp() const;
    void SetUnit(Orlo::Enum<Orlo::UNIT_TYPE> unit);
    void ApplyBottomTimeRule();

    CViewParam opened_;
    bool refreshing_ = false;
    QRadioButton* metric_ = nullptr;
    QRadioButton* feet_ = nullptr;
    QCheckBox* reverse_ = nullptr;
    QCheckBox* defaultTitle_ = nullptr;
    std::array<QCheckBox*, kAxisCount> axisBoxes_{};
    QCheckBox* elevation_ = nullptr;
    std::array<QLineEdit*, kAxisCount> titles_{};
    std::array<QCheckBox*, kAxisCount> autos_{};
    std::array<QLineEdit*, kAxisCount> increments_{};
    std::array<QLabel*, kAxisCount> units_{};
    std::array<QCheckBox*, kAxisCount> grids_{};
    QLineEdit* velocity_ = nullptr;
    QLabel* velocityLabel_ = nullptr;
    QPushButton* help_ = nullptr;
};

}  // namespace Trevan
