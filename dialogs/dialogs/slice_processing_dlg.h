#pragma once
// How depth (or time) slices are cut from a grid of lines: thickness, overlap, depth limit and velocity.

#include <QDialog>

#include "utils/core/orlo_enum.h"
#include "utils/core/units/measure.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace Orlo {

/// The slice processing dialog. It works on the caller's variables: a unit switch and "Max" change the
/// thickness, depth limit and current unit at once (kept even when the dialog is then cancelled); OK
/// reads the four fields into them.
class CSliceProcessingDlg : public QDialog {
public:
    CSliceProcessingDlg(double& thickness, int& overlap, double& velocity, double& depthLimit,
                        Enum<UNIT_TYPE> distanceUnit, Enum<UNIT_TYPE>& currentUnit,
                        QWidget* parent = nullptr);
    ~CSliceProcessingDlg() override;

    /// 1 when the thickness reaches the maximum depth, else the slices needed to cover it with the overlap.
    static int SliceCount(double thickness, int overlap, double maximumDepth);

    int Slices() const { return slices_; }
    double MaximumDepth() const { return maximum_; }

    /// Switches thickness, depth limit and maximum to time (true) or distance (false).
    void SwitchToTime(bool time);
    /// "Max" (true): the depth limit is the maximum depth; "User": the field is editable.
    void UseMaximumDepth(bool maximum);
    void accept() override;

    QRadioButton* TimeRadio() const { return time_; }
    QRadioButton* DistanceRadio() const { return distance_; }
    QRadioButton* MaxRadio() const { return max_; }
    QRadioButton* UserRadio() const { return user_; }
    QLineEdit* ThicknessField() const { return thicknessField_; }
    QLineEdit* OverlapField() const { return overlapField_; }
    QLineEdit* DepthField() const { return depthField_; }
    QLineEdit* VelocityField() const { return velocityField_; }
    QLineEdit* SlicesField() const { return slicesField_; }

    /// The "?" text about the signal velocity.
    static QString VelocityHelp();

protected:
    /// Tells the user why OK refused a field.
    virtual void ShowValidationMessage(const QString& text);

private:
    void CompleteLabels();
    void WriteValues();
    void RefreshSlices();
    QString UnitName(Enum<UNIT_TYPE> unit) const;

    double& thickness_;
    int& overlap_;
    double& velocity_;
    double& depthLimit_;
    double maximum_;
    int slices_ = 1;
    Enum<UNIT_TYPE>& current_;
    Enum<UNIT_TYPE> distanceUnit_;

    QRadioButton* time_;
    QRadioButton* distance_;
    QLabel* thicknessLabel_;
    QLineEdit* thicknessField_;
    QLineEdit* overlapField_;
    QRadioButton* max_;
    QRadioButton* user_;
    QLabel* depthLabel_;
    QLineEdit* depthField_;
    QLineEdit* slicesField_;
    QLabel* velocityLabel_;
    QLineEdit* velocityField_;
};

/// Runs the dialog modally on the caller's variables: 1 for OK, 2 for Cancel.
int SliceProcessingDlg(double& thickness, int& overlap, double& velocity, double& depthLimit,
                       Enum<UNIT_TYPE>& distanceUnit, Enum<UNIT_TYPE>& currentUnit,
                       QWidget* parent = nullptr);

}  // namespace Orlo
