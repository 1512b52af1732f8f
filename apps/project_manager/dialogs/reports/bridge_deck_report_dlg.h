#pragma once
// The options of the bridge-deck condition report: which interpretation, which processing type, which
// velocity and which interpolation limit; from here the interpretation's points go to a CSV file or the
// report is computed and shown in its preview.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "apps/project_manager/core/bridge_deck_report_data.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Orlo::ProjectManager {

/// What the dialog asks of the project's document.
class IBridgeDeckReportDocument {
public:
    virtual ~IBridgeDeckReportDocument() = default;
    /// The names of the reportable interpretations that hold point observations, in database order.
    virtual QStringList CollectObservationNames() = 0;
    /// The selected lines' average velocity in display length units per nanosecond (0 without lines);
    /// `label` gets their velocities as the report shows a "Local" velocity.
    virtual double SelectedLinesVelocityText(QString& label) = 0;
    /// Writes the interpretation's points as a CSV file; `velocity` in m/ns, 0 for each line's own.
    virtual void WriteInterpretationReport(const QString& interpretation, int amplitudeType,
                                           double velocity) = 0;
    /// Computes the report into `record` (its limit and north rotation already set); false when there
    /// is not enough data. `scale`, `length` and `lags` start the variogram fit.
    virtual bool GenerateBridgeDeckData(double& scale, const QString& interpretation,
                                        BridgeDeckReportData& record, double& length, int& lags,
                                        int amplitudeType, double velocity) = 0;
    /// The project's display unit (1 metres, 5 feet).
    virtual int DisplayUnits() = 0;
    /// The project's north rotation in radians, none when it has none.
    virtual std::optional<double> NorthRotation() = 0;
};

/// Shows the report preview on the data computed, modally. The report pages supply it; without one a
/// computed report is not shown.
using BridgeDeckPreviewOpener = std::function<void(BridgeDeckReportData data, const QString& velocityLabel,
                                                   int processType, QWidget* parent, bool automaticLimit)>;

/// "Bridge Deck Condition Report": the report's options over the selected lines. "Export CSV" and
/// "Generate Report" leave the dialog open for another run; Cancel closes it.
class CBridgeDeckReportDlg : public QDialog {
public:
    /// "Generate Report" shows the computed report through `preview` (none: it is not shown).
    CBridgeDeckReportDlg(IBridgeDeckReportDocument& document, QWidget* parent = nullptr,
                         BridgeDeckPreviewOpener preview = {});
    ~CBridgeDeckReportDlg() override;

    /// The velocity range the velocity field accepts and the velocity "Manual" proposes, in m/ns.
    static constexpr double kMinVelocity = 0.01;
    static constexpr double kMaxVelocity = 0.3;
    static constexpr double kManualVelocity = 0.1;

    /// The velocity handed on, in m/ns: 0 for "Local", else the field's number.
    double Velocity() const;
    /// The interpolation limit handed on, in metres: 0 for "Auto", else the field's number.
    double Limit() const;
    /// The velocity as the report shows it.
    QString VelocityLabel() const;
    /// The selected lines' average velocity as the "Average" choice shows it.
    const QString& AverageVelocityText() const { return averageVelocity_; }

    /// "Export CSV": the interpretation's points with the options chosen, into a CSV file.
    void OnExportCsv();
    /// "Generate Report": computes the report and shows its preview, or says why it cannot.
    void OnGenerateReport();

    QComboBox* InterpretationList() const { return interpretations_; }
    QComboBox* ProcessingTypeList() const { return processingTypes_; }
    QRadioButton* LocalButton() const { return local_; }
    QRadioButton* AverageButton() const { return average_; }
    QRadioButton* ManualVelocityButton() const { return manualVelocity_; }
    QLineEdit* VelocityField() const { return velocity_; }
    QLabel* VelocityUnitLabel() const { return velocityUnit_; }
    QRadioButton* AutoLimitButton() const { return autoLimit_; }
    QRadioButton* ManualLimitButton() const { return manualLimit_; }
    QLineEdit* LimitField() const { return limit_; }
    QLabel* LimitUnitLabel() const { return limitUnit_; }
    QPushButton* ExportCsvButton() const { return exportCsv_; }
    QPushButton* GenerateButton() const { return generate_; }

private:
    void OnLocal();
    void OnAverage();
    void OnManualVelocity();
    void OnVelocityFinished();
    void OnAutoLimit();
    void OnManualLimit();
    void OnLimitFinished();
    /// A velocity in m/ns in the display unit's speed, and back.
    double ToDisplay(double metresPerNs) const;
    double FromDisplay(double value) const;
    /// The selected interpretation's name and processing type.
    QString Interpretation() const;
    int ProcessingType() const;

    IBridgeDeckReportDocument& document_;
    int units_;
    QString averageVelocity_;
    QString localVelocity_;
    // The variogram fit's starting values: fixed, the user never sees them.
    double scale_ = 1.0;
    double length_ = 1.0;
    int lags_ = 20;
    bool automaticLimit_ = true;
    QString manualLimitText_ = QStringLiteral("1.0");

    QComboBox* interpretations_;
    QComboBox* processingTypes_;
    QRadioButton* local_;
    QRadioButton* average_;
    QRadioButton* manualVelocity_;
    QLineEdit* velocity_;
    QLabel* velocityUnit_;
    QRadioButton* autoLimit_;
    QRadioButton* manualLimit_;
    QLineEdit* limit_;
    QLabel* limitUnit_;
    QPushButton* exportCsv_;
    QPushButton* generate_;
    BridgeDeckPreviewOpener preview_;
};

}  // namespace Orlo::ProjectManager
