#pragma once
// Where the GPS antenna sits relative to the radar: three distances in the project's display unit.

#include <QDialog>
#include <array>

#include "utils/core/orlo_enum.h"
#include "utils/core/units/measure.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Orlo {

/// The GPS antenna offset dialog: lateral (X, right of the survey direction positive), survey-line (Y,
/// forward positive) and height (Z, up positive) offsets from the centre of the radar to the antenna, in
/// the unit given at construction. Any finite number, negative and zero included, is accepted. It only
/// collects the values; the caller converts and applies them after OK.
class CGPSOffsetDlg : public QDialog {
public:
    explicit CGPSOffsetDlg(Enum<UNIT_TYPE> unit, QWidget* parent = nullptr);
    ~CGPSOffsetDlg() override;

    enum EAxis { kLateral = 0, kSurveyLine = 1, kHeight = 2 };

    double Lateral() const { return offsets_[kLateral]; }
    double SurveyLine() const { return offsets_[kSurveyLine]; }
    double Height() const { return offsets_[kHeight]; }
    /// The unit the three offsets are entered and returned in.
    Enum<UNIT_TYPE> Unit() const { return unit_; }
    /// Sets the three offsets and shows them.
    void SetOffsets(double lateral, double surveyLine, double height);

    /// OK: three finite numbers become the offsets and close the dialog; the first field that is not one
    /// is answered with a message and made active, and the dialog stays open.
    void accept() override;

    QLineEdit* Field(EAxis axis) const { return fields_[axis]; }
    QLabel* UnitLabel(EAxis axis) const { return units_[axis]; }
    QPushButton* OkButton() const { return ok_; }

private:
    Enum<UNIT_TYPE> unit_;
    std::array<QLineEdit*, 3> fields_{};
    std::array<QLabel*, 3> units_{};
    QPushButton* ok_ = nullptr;
    std::array<double, 3> offsets_{0.0, 0.0, 0.0};
};

}  // namespace Orlo
