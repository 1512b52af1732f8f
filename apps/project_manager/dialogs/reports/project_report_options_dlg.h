#pragma once
// The options of the project's CSV report: how far apart the points along polylines are written.

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

namespace Orlo::ProjectManager {

/// "Project Report Options": the point interval along polylines, in the display unit, from 0 (the
/// polylines' own points) to 10000. OK takes only a number in range; Cancel keeps the interval as set.
class CProjectReportOptionsDlg : public QDialog {
public:
    explicit CProjectReportOptionsDlg(QWidget* parent = nullptr);
    ~CProjectReportOptionsDlg() override;

    static constexpr double kMinInterval = 0.0;
    static constexpr double kMaxInterval = 10000.0;

    /// The interval: as set until OK accepts an entry.
    double Interval() const { return interval_; }
    /// Sets the interval and shows it.
    void SetInterval(double interval);
    /// Labels the field "Polyline Output Interval (<unit name>):".
    void SetLabel(const QString& unitName);
    QString Label() const;

    void accept() override;

    /// Runs the dialog on `interval` in the unit named: the interval accepted with OK, none on Cancel.
    static std::optional<double> Ask(double interval, const QString& unitName, QWidget* parent = nullptr);

    QLineEdit* IntervalField() const { return field_; }
    QLabel* LabelField() const { return label_; }

protected:
    /// Tells the user why OK refused the entry.
    virtual void ShowValidationMessage(const QString& text);

private:
    double interval_ = 0.0;
    QLabel* label_;
    QLineEdit* field_;
};

}  // namespace Orlo::ProjectManager
