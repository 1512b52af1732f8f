#pragma once
// The Data Processing dialog: how the lines of the open grid are processed and how slices are cut from
// them. It edits a working copy of the document's settings and hands it over on Preview and OK; Cancel
// gives the document back the copy it was loaded with. What it needs of the grid comes through
// SProcessingGridAnswers, so that it can be shown over any source of those answers.

#include <QDialog>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "apps/slice_viewer/slices/settings_records.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace Orlo {
class INIAccess;
}

namespace Orlo::Kordel {

class CDRNDoc;

/// What the dialog asks of the grid and the document.
struct SProcessingGridAnswers {
    /// The finest trace spacing the data allow.
    std::function<SMeasure()> maxResolution;
    /// The greatest depth the data reach at a velocity in m/ns.
    std::function<SMeasure(double velocity)> maxDepth;
    /// The first line's two-way time (ns) of a depth (m) and back, at a velocity in m/ns; false when the
    /// grid has no line.
    std::function<bool(double depth, double velocity, double& time)> depthToTime;
    std::function<bool(double time, double velocity, double& depth)> timeToDepth;
    /// The lines' bounds for a data-limit type (0 outer, 1 clipped, 2 inner); false when there are none.
    std::function<bool(SRectMeasure& bounds, int type)> dataBounds;
    /// The average spacing of the lines; false (unchanged) when it cannot be had.
    std::function<bool(SMeasure& separation)> averageLineSeparation;
    /// The trace spacing and the sampling interval of the first line.
    std::function<SMeasure()> stepSize;
    std::function<SMeasure()> samplingInterval;
    /// Whether the lines carry PCD values.
    std::function<bool()> rangeAvailable;
    /// The document's settings of the moment (its automatic gains included).
    std::function<const SDRNSettings&()> current;
    /// Fills the processing part and the display unit from the program's settings file; false when the
    /// grid has no data block.
    std::function<bool(SDRNSettings& settings)> loadDefaults;
    /// Stores view and processing settings in the document (each only when it differs).
    std::function<void(const SDRNSettings& settings)> apply;
    /// Called when the display unit changes (the measuring tool is put away).
    std::function<void()> unitChanged;
    /// The program folder, where the velocity read-me lies.
    std::filesystem::path programFolder;
    /// The resolution sample counts (low, medium, high) and the velocity bounds in m/ns.
    std::array<int, 3> sampleCounts{250, 500, 1000};
    double minimumVelocity = 0.01;
    double maximumVelocity = 0.3;
};

/// The answers of an open document; the counts and velocity bounds are read from the program's settings
/// file when given.
SProcessingGridAnswers ProcessingAnswersFor(CDRNDoc& document, INIAccess* ini);

/// Where the dialog's state lives between its showings: first-break state, hyperbola request and the
/// working and loaded settings.
struct SDataProcessingState {
    /// 0 nothing known, 1 the lines' first breaks differ, 2 they differ and the dialog opens by itself.
    int firstBreakState = 0;
    bool hyperbolaRequested = false;
    SDRNSettings working;
    SDRNSettings loaded;
    /// The dialog ended for the velocity estimate and the views calibrate; the next showing takes the
    /// document's calibrated velocity into the working settings.
    bool calibrating = false;
};

/// The "Data Processing" dialog. Result 1 OK, 2 Cancel, kHyperbolaResult for the velocity estimate.
class CDataProcessingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHyperbolaResult = 20;
    static constexpr const char* kReadMeName = "VelocityChartReadMe.txt";
    static constexpr const char* kNoVelocityText =
        "The signal velocity is 0.\nSlicing and the switch between depth and time need a velocity above 0.";

    CDataProcessingDlg(SProcessingGridAnswers answers, SDataProcessingState& state,
                       QWidget* parent = nullptr);
    ~CDataProcessingDlg() override;

    /// The suggested resolution for an extent (see the document's function of the same name).
    static void CalculateSuggestedResolutions(const SRectMeasure& extent, const int counts[3],
                                              const SMeasure& finest, SMeasure& suggested, SMeasure* out);

    /// Copies the document's settings into the working and the loaded settings.
    void LoadSettings(const SDRNSettings& settings);
    void LoadVelocity(const SMeasure& velocity) { state_.working.process.gprVelocity = velocity; }

    QPushButton* PreviewButton() const { return preview_; }
    /// Controls by the ids of the dialog's layout (see the .cpp); null for an id it does not have.
    QWidget* Control(int id) const;
    QLineEdit* Edit(int id) const;
    QComboBox* ResolutionBox() const { return resolution_; }
    QLabel* SamplesLabel() const { return samples_; }

    void accept() override;
    void reject() override;
    /// Preview: the working settings go to the document now.
    bool Apply();
    /// Ends the dialog for the hyperbola velocity estimate.
    void RequestHyperbola();
    /// Shows the velocity read-me, or says it cannot be read.
    void ShowVelocityReadMe();
    /// Reloads the processing settings from the program's settings file.
    void Defaults() { Initialize(true); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct SShown;
    void Build();
    void Initialize(bool reset);
    void LoadDialogValuesFromStruct(const SDRNSettings& settings);
    void SaveDialogValuesToStruct(SDRNSettings& settings);
    void UpdateDialogControlsFromValues();
    void UpdateEditBoxes(bool toControls);
    void UpdateLabelUnits();
    void EnableControls();
    bool ValidateLocalBackground();
    bool Exchange();
    void CheckAvailableDataLimits();
    void PopulateResolutionOptions();
    void PopulateResolutionSamples();
    double GetMaxDepth() const;
    double MinimumThickness() const;
    double InterpolationAuto() const;
    void OnDataLimit(int type);
    void OnLimitEdited(int id);
    void OnUnit(Enum<UNIT_TYPE> unit);
    void OnSliceByTime(bool time);
    void OnSliceProcessing();
    void OnTotalBackground();
    void OnVelocityEdited();
    void OnPcdAuto(bool automatic);
    void OnAmpEqMode(int mode);
    void OnLevelChanged();
    void EnablePreview(bool enable = true);
    Enum<UNIT_TYPE> SpeedUnit() const;
    void Check(int id, bool checked);
    void Enable(int id, bool enabled);

    SProcessingGridAnswers answers_;
    SDataProcessingState& state_;
    std::unique_ptr<SShown> shown_;
    SRectMeasure inner_{0, 0, 0, 0, UNIT_TYPE::METER};
    SRectMeasure clipped_{0, 0, 0, 0, UNIT_TYPE::METER};
    SRectMeasure outer_{0, 0, 0, 0, UNIT_TYPE::METER};
    std::map<int, QWidget*> controls_;
    std::map<int, QLabel*> unitLabels_;
    QPushButton* preview_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QComboBox* level_ = nullptr;
    QLabel* samples_ = nullptr;
    bool initialized_ = false;
    bool loading_ = false;
};

/// The Data Processing command over a document: `startMode` 2 when the dialog opens by itself on a grid
/// whose first breaks differ. The state lives with the document. OK stores the working settings, Cancel
/// the loaded ones; result 20 hands the working velocity to `startCalibration` when given (the document
/// calibrates), and the calibration's end runs the command again, which then shows the document's
/// calibrated velocity with the other edits kept.
int RunDataProcessing(CDRNDoc& document, int startMode, QWidget* parent, INIAccess* ini,
                      const std::filesystem::path& programFolder,
                      const std::function<void(CDRNDoc&, const SMeasure&)>& startCalibration = {});
/// The dialog's state kept with the document (made on first use, gone with the document).
SDataProcessingState& DataProcessingState(CDRNDoc& document);

}  // namespace Orlo::Kordel
