#pragma once
// The "Limits" page of the view settings: where the shown part of the line begins (time zero, the first
// sample, or a typed time, depth or elevation) and ends (the last sample, or a typed time, depth or
// elevation), the line's available range, and whether the view is fitted to new limits. After each change
// the other forms of both limits are derived from the chosen one and shown.

#include <array>

#include "apps/line_viewer/setup/setup_dlg.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace Trevan {

class CSetupLimitsDlg : public CSetupDlg {
    Q_OBJECT
public:
    /// The top choices (StartLimit) and the bottom ones (EndLimit).
    enum ETop : int { kTopZero = 0, kTopMin = 1, kTopTime = 2, kTopDepth = 3, kTopElevation = 4 };
    enum EBottom : int { kBottomMax = 0, kBottomTime = 1, kBottomDepth = 2, kBottomElevation = 3 };

    CSetupLimitsDlg(CEditSetup& host, CViewParam& working, QWidget* parent = nullptr);
    ~CSetupLimitsDlg() override;

    /// Shows the settings; the box being typed in (none: null) keeps its text, except a time box whose
    /// value breaks the order of top and bottom.
    void ShowFields(QLineEdit* editing);
    void DisplayFields() override { ShowFields(nullptr); }
    /// Whether the limits differ from the view's; enables the fit box and sets Fit View from it.
    bool UpdateFitViewCheck();
    /// The line's available range as the page shows it.
    QString RangeText() const;

    QRadioButton* TopRadio(int choice) const { return top_.at(static_cast<std::size_t>(choice)); }
    QRadioButton* BottomRadio(int choice) const { return bottom_.at(static_cast<std::size_t>(choice)); }
    QLineEdit* TopTime() const { return topTime_; }
    QLineEdit* TopDepth() const { return topDepth_; }
    QLineEdit* TopElevation() const { return topElevation_; }
    QLineEdit* BottomTime() const { return bottomTime_; }
    QLineEdit* BottomDepth() const { return bottomDepth_; }
    QLineEdit* BottomElevation() const { return bottomElevation_; }
    QCheckBox* FitViewBox() const { return fitView_; }
    QPlainTextEdit* Range() const { return range_; }

private:
    void InitControls();
    bool Topography() const;
    bool VelocityAnalysis() const;
    void Choose(bool top, int choice);
    void Edited(QLineEdit* edit);
    void Left(QLineEdit* edit);
    static double Read(const QLineEdit* edit);

    std::array<QRadioButton*, 5> top_{};
    std::array<QRadioButton*, 4> bottom_{};
    QButtonGroup* topGroup_ = nullptr;
    QButtonGroup* bottomGroup_ = nullptr;
    QLineEdit* topTime_ = nullptr;
    QLineEdit* topDepth_ = nullptr;
    QLineEdit* topElevation_ = nullptr;
    QLineEdit* bottomTime_ = nullptr;
    QLineEdit* bottomDepth_ = nullptr;
    QLineEdit* bottomElevation_ = nullptr;
    QLabel* depthLabel_ = nullptr;
    QLabel* elevationLabel_ = nullptr;
    QCheckBox* fitView_ = nullptr;
    QPlainTextEdit* range_ = nullptr;
    bool updating_ = true;
};

}  // namespace Trevan
