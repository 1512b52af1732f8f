#pragma once
// The parameters of a slice export: how thick each horizontal slice is, how much consecutive slices
// overlap, how deep they go and at which signal velocity, edited on the caller's slicer.

#include <QDialog>

#include "utils/core/orlo_enum.h"
#include "utils/core/units/measure.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Orlo {

class Slicer;

/// The slice export parameters dialog over a slicer the caller owns (and keeps alive while the dialog
/// lives). Thickness and depth limit are in nanoseconds or in the display unit, as the unit choice says;
/// the number of slices follows the fields whenever they are read. OK writes the values into the slicer;
/// a unit switch goes through the slicer at once, so that it converts and clamps them.
class CSliceDlg : public QDialog {
public:
    CSliceDlg(Slicer& slicer, Enum<UNIT_TYPE> distanceUnit, QWidget* parent = nullptr);
    ~CSliceDlg() override;

    enum EUnitChoice { kUnitTime = 0, kUnitDistance = 1 };
    enum EDepthLimitMode { kDepthMax = 0, kDepthUser = 1 };

    double Thickness() const { return thickness_; }
    int Overlap() const { return overlap_; }
    double DepthLimit() const { return depthLimit_; }
    double Velocity() const { return velocity_; }
    int UnitChoice() const { return unitChoice_; }
    int DepthLimitMode() const { return depthLimitMode_; }

    /// Moves values between the fields and the members: `save` reads the fields, checking each against
    /// its range (unless a unit switch is under way) and stopping at the first refused one with a
    /// message; then the depth limit (with "Max") and the number of slices are shown. False when a field
    /// was refused.
    bool UpdateData(bool save);

    /// OK: the fields are checked; when they pass, the slicer receives the values and the dialog closes.
    void accept() override;

    /// A field lost the focus: its entry is taken, or, when refused, the field shows the value held again.
    void OnEditKillFocus();
    /// "ns" or the display unit chosen: the values go through the slicer, which converts them.
    void OnUnitChanged(EUnitChoice choice);
    /// "Max" or "User" chosen.
    void OnDepthLimitMode(EDepthLimitMode mode);
    /// "?": what the signal velocity is for and which values are typical.
    void OnVelocityHelp();

    QRadioButton* TimeRadio() const { return time_; }
    QRadioButton* DistanceRadio() const { return distance_; }
    QRadioButton* MaxRadio() const { return max_; }
    QRadioButton* UserRadio() const { return user_; }
    QLineEdit* ThicknessField() const { return thicknessField_; }
    QLineEdit* OverlapField() const { return overlapField_; }
    QLineEdit* DepthField() const { return depthField_; }
    QLineEdit* SlicesField() const { return slicesField_; }
    QLineEdit* VelocityField() const { return velocityField_; }
    QLabel* ThicknessLabel() const { return thicknessLabel_; }
    QLabel* DepthLabel() const { return depthLabel_; }
    QLabel* VelocityLabel() const { return velocityLabel_; }
    QPushButton* HelpButton() const { return help_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReplaceUnitInLabels(const QString& from, const QString& to);
    void RecomputeFromSlicer();
    void WriteToSlicer();
    /// The speed of light in the display unit per ns: the fastest velocity there is.
    double LightSpeed() const;
    /// The deepest slice bottom the data allow, in the current unit.
    double Maximum() const;

    double thickness_ = 0;
    int overlap_ = 0;
    double depthLimit_ = 0;
    double velocity_ = 0;
    bool validate_ = true;
    int unitChoice_ = kUnitTime;
    int depthLimitMode_ = kDepthMax;
    Slicer& slicer_;
    Enum<UNIT_TYPE> distanceUnit_;
    // A refused entry's message takes the focus from its field; that loss must not check it again.
    bool exchanging_ = false;

    QRadioButton* time_;
    QRadioButton* distance_;
    QRadioButton* max_;
    QRadioButton* user_;
    QLabel* thicknessLabel_;
    QLabel* depthLabel_;
    QLabel* velocityLabel_;
    QLineEdit* thicknessField_;
    QLineEdit* overlapField_;
    QLineEdit* depthField_;
    QLineEdit* slicesField_;
    QLineEdit* velocityField_;
    QPushButton* help_;
};

}  // namespace Orlo
