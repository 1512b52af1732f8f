#pragma once
// The display Settings dialog of the slice viewer's views: colour maps, sensitivity and contrast of the
// plan (slice) display and of the cross-section, the colours of cursor, scale and lines, the lines that
// build the slices, the level and depth the cross-section shows and its SEC gain. It keeps three copies
// of the document's settings (as opened, being edited, last handed over); a 200 ms tick compares them
// and, with "Auto Preview", hands every change over at once. Cancel hands the opening copy back.

#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "apps/slice_viewer/slices/settings_records.h"
#include "apps/viewer_common/paint/colour_map.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace Orlo::Kordel {

class CDRNDoc;

/// What the dialog needs of the view that opened it and of the document's cross-section view.
struct SSettingsViewSeam {
    /// The level the document's cross-section view shows; none (or -1): there is no such view.
    std::function<int()> crossSectionLevel;
    /// Shows a level in the cross-section view and keeps it as the opening view's level.
    std::function<void(int level)> setLevel;
};

/// The "Settings" dialog.
class CSettingsDlg : public QDialog {
public:
    static constexpr const char* kNegativeText = "Invalid Field.\nValue cannot be negative.\nPlease correct.";
    static constexpr const char* kTooLargeText =
        "Invalid Field.\nValue must be less than 32767.\nPlease correct.";
    /// Ids of the controls, for the tests and the gallery.
    enum EId : int {
        kSlicePage = 1051,
        kCrossSectionPage = 1052,
        kLevelList = 1074,
        kMixed = 1070,
        kX = 1071,
        kY = 1072,
        kColourList = 1017,
        kColourBar = 1054,
        kSensitivitySlider = 1018,
        kSensitivity = 1019,
        kContrastSlider = 1020,
        kContrast = 1021,
        kCursor = 1057,
        kScale = 1058,
        kLines = 1059,
        kDepthMax = 1075,
        kDepthUser = 1076,
        kDepthEdit = 1060,
        kDepthUnit = 1121,
        kDepthFactorRadio = 1077,
        kDepthFactor = 1061,
        kGain = 1062,
        kGainAuto = 1049,
        kGainLevel = 1053,
        kGainUser = 1050,
        kGainLevelList = 1131,
        kAttenuation = 1063,
        kStartGain = 1065,
        kMaxGain = 1066,
        kDefaults = 1024,
        kPreview = 1078,
        kAutoPreview = 1079,
    };

    explicit CSettingsDlg(QWidget* parent = nullptr);
    ~CSettingsDlg() override;

    /// Takes the document's settings (three copies), the page to open on and the colour-map folder
    /// (empty: the program folder's colour maps).
    void Init(CDRNDoc* document, SSettingsViewSeam seam, bool crossSectionPage,
              const std::filesystem::path& folder);

    QWidget* Control(int id) const;
    QLineEdit* Edit(int id) const;
    bool CrossSectionPage() const { return crossSectionPage_; }
    const SDRNSettings& Working() const { return working_; }
    /// One tick of the timer: the working values are read and, when they differ from those handed over,
    /// Preview is enabled (and, with Auto Preview, they are handed over).
    bool ApplyIfChanged();
    /// How many ticks found a change (the tests' and the benchmark's count).
    int ChangedTicks() const { return changedTicks_; }

    void accept() override;
    void reject() override;
    void Preview();
    void Defaults();
    /// Shows the slice page (false) or the cross-section page.
    void ShowPage(bool crossSection);
    /// The colour chooser for the cursor, scale or lines colour (kCursor, kScale, kLines).
    void ChooseColour(int id);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void LoadControls();
    void UpdateValues();
    void SaveSettings();
    bool IsGainChanged() const;
    bool ValidateFields();
    int InitCMList();
    void OnColourList();
    void SyncColourPercentages();
    void RedrawColourBar();
    void PaintColourSwatches();
    int GetPrecision() const;
    bool SlicePercentsShown() const;
    Trevan::CColourMap& GetCurrentColourMap();
    void OnDepthRadio(int id);
    void OnGainMode(int mode);
    void OnGainCheck();
    void OnPercentEdit(int id);
    void SaveProcessingType(int level);
    double MaxSliceDepthShown() const;
    void Check(int id, bool on);

    CDRNDoc* document_ = nullptr;
    SSettingsViewSeam seam_;
    bool crossSectionPage_ = false;
    std::filesystem::path folder_;
    SDRNSettings initial_;
    SDRNSettings working_;
    SDRNSettings applied_;
    int shownLevel_ = 8;
    int initialLevel_ = 8;
    int appliedLevel_ = 8;
    Trevan::CColourMap sliceMap_;
    Trevan::CColourMap xsMap_;
    std::map<int, QWidget*> controls_;
    QLabel* bar_ = nullptr;
    QTimer timer_;
    bool loading_ = false;
    bool started_ = false;
    int changedTicks_ = 0;
};

/// The views' Settings command: runs the dialog over the document on the page of the view that asks.
void RunSettingsDialog(CDRNDoc& document, QWidget* parent, bool crossSectionPage, SSettingsViewSeam seam,
                       const std::filesystem::path& colourMapFolder);

/// The program folder's colour-map folder, found without regard to case ("COLMAP" as installed);
/// empty when there is none.
std::filesystem::path ColourMapFolder(const std::filesystem::path& programFolder);

}  // namespace Orlo::Kordel
