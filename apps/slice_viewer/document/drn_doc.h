#pragma once
// The slice viewer's document: one grid (line set) of a grid file, its processed lines, its GPS data
// and its settings record, with the settings' two stores, the changes the views and dialogs make to
// them, and the opening of a grid. It knows no window: it tells the views what changed through the
// document base's `updated` signal (the hint, with the slice or line index where the hint has one) and
// reaches the dialogs it needs through the program's services.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/slice_viewer/document/document_host.h"
#include "apps/slice_viewer/document/drn_settings_store.h"
#include "apps/slice_viewer/grid/gps_data.h"
#include "apps/slice_viewer/grid/gps_settings.h"
#include "apps/slice_viewer/grid/grid_lines.h"
#include "apps/slice_viewer/slices/processed_line_mng.h"
#include "apps/slice_viewer/slices/slice_document.h"
#include "gridfile/blocks/jql_settings_block.h"
#include "platform/ui/model/document.h"

class QImage;

namespace Orlo::Kordel {
class CDRNDoc;
class CManagerLineSource;
class ISettingsFile;
class CSlice;
}  // namespace Orlo::Kordel

namespace Orlo::Kordel {

/// The two kinds of window a document shows.
enum class EViewKind { CrossSection, Plan };

/// Update hints the document sends its views.
enum EDocHint : int {
    kHintViewSettings = 100,
    kHintProcessParams = 101,
    kHintSliceSelected = 102,
    kHintLineSelected = 103,
    kHintDataLimit = 107,
};

/// The main-frame command with which a grid without GPS settings has them reset.
inline constexpr int kResetGpsCommand = 1283;
/// The main-frame command that opens a plan window on the active grid and tiles the windows.
inline constexpr int kOpenPlanWindowCommand = 2306;

/// The suggested slice resolution for an extent: of the cell sizes that give the low, medium and high
/// cell counts (`counts`) along the longer side, each rounded up to a readable step and never finer than
/// the finest trace spacing allows, the one whose cell count is nearest the medium count. All results
/// are in the extent's unit; `out`, when given, gets the three candidates.
void CalculateSuggestedResolutions(const SRectMeasure& extent, const int counts[3], const SMeasure& finest,
                                   SMeasure& suggested, SMeasure* out);

/// The most lines a grid file may hold to be opened.
inline constexpr int kMaxGridLines = 20000;
/// Grid files from this size on are opened under the busy window.
inline constexpr long long kBusyGridFileBytes = 256 * 1024;
/// The line elements of a grid file, counted in its text without reading it as a whole; -1 when it
/// cannot be read.
int CountGridFileLines(const std::string& path);

/// Update hints of the document's commands.
enum EDocCommandHint : int {
    kHintCalibration = 0,
    kHintCalibrationFromDialog = 104,
    kHintGainChanged = 108,
    kHintGainChangedInCrossSection = 109,
};

/// The gain table row of a gain level (1 to 12): attenuation, start gain and maximum gain.
struct SGainLevel {
    double attenuation, startGain, maxGain;
};
SGainLevel GainLevelValues(int level);

class CDRNDoc : public Ui::CDocument, public ISliceDocument {
    Q_OBJECT
public:
    /// The line and slice the document's cursor is on.
    struct SCurrent {
        int currentLine = 0;
        int lineSet = 0;
        int currentSlice = -1;
        S2DMeasure currentSliceRange;
    };

    /// A document without the program's settings file: it takes the path and nothing else (the windows'
    /// tests use it).
    explicit CDRNDoc(int number);
    /// A document that asks `host` (none: a host without windows) what it needs of the program, reads
    /// and writes the program's settings file `ini` and signs the grid file's modified-by records with
    /// `author` (the program's name, version and part number).
    CDRNDoc(int number, IDocumentHost* host, ISettingsFile* ini, SCreatedBy author = {});
    ~CDRNDoc() override;

    /// Without services, takes the path only; with them, opens the grid (see the .cpp for the steps).
    bool OnOpenDocument(const std::string& path);
    /// The path and title as the document base holds them, in the program's own strings.
    const std::string& GetPathName() const { return path_; }
    const std::string& GetTitle() const { return title_; }
    /// The grid file's name; a proposal ending in ":<n>" (a second window) gives "<name, 40 at most>:<n>".
    void SetTitle(const std::string& title);
    void SetTitle(const char* title) { SetTitle(std::string(title)); }
    void SetTitle(const QString& title) override { SetTitle(title.toStdString()); }
    /// The number shown in the caption boxes of the document's windows (1 for the first document).
    int GetDocNumber() const { return number_; }
    const SCurrent& Current() const { return current_; }
    /// The toolbar's gain selector: 0 automatic, 1 to 12 a gain level (index - 1), 13 the user's gain.
    /// With a grid open, the selection is applied (see ApplyGainSelection).
    void SetGainSelection(int index);
    int GainSelection() const { return gainSelection_; }

    // ---- the settings' two stores ----
    void LoadViewDlgSettingsFromINI(SDRNSettings& settings);
    bool LoadProcessingDlgParamsFromINI(SDRNSettings& settings);
    bool LoadViewDlgSettingsFromJQL();
    bool LoadProcessingDlgParamsFromJQL(const CJqlSettingsBlock_V110* acquisition);
    /// 0 saved, -200 no grid file open, else the save's failure as a negative code (-202 read-only).
    int SaveViewDlgSettingsToJQL();
    int SaveProcessingDlgParamsToJQL();
    bool CalculateOptimumSliceThickness(const CJqlSettingsBlock_V110* acquisition);
    void SaveAutoProcessingDlgOpen();

    // ---- settings changes ----
    void SaveViewSettings(const SViewSettings& view);
    void SaveProcessParams(const SProcessParams& params);
    void SyncDepthUnits();
    SDRNSettings& GetSettings() { return settings_; }
    SProcessParams& GetProcessParams() { return settings_.process; }
    SViewSettings& GetViewSettings() { return settings_.view; }
    bool SettingsUnchanged() const { return settingsUnchanged_; }
    /// The grid opened: only such a document writes its hand-over and its settings when it closes.
    bool Opened() const { return opened_; }

    // ---- members and services ----
    CProcessedLineMng* GetProcessedLineMng() const { return mng_.get(); }
    CJqlGprDataFiles& DataFiles() { return files_; }
    CJqlGprLines& Lines() { return lines_; }
    CFocusEntryList& FocusList() { return focus_; }
    CGPSData& GpsData() { return gps_; }
    SGPSSettings& GpsSettings() { return gpsSettings_; }
    const CJqlSettingsBlock_V110* Acquisition() const { return acquisition_.get(); }
    /// Converts to the display distance unit in place: 1 converted (a speed keeps its time part), 0 when
    /// the display unit is a time unit, -1 when the unit is neither a distance nor a speed.
    int ConvertToViewUnit(double& value, Enum<UNIT_TYPE>& unit) const;
    int ConvertToViewUnit(SMeasure& measure) const { return ConvertToViewUnit(measure.value, measure.units); }
    int ConvertToViewUnit(S2DMeasure& measure) const;
    int ConvertRectToViewUnit(SRectMeasure& rect) const;
    /// The velocity in display units: -1 while calibrating (the velocity being fitted), 1 from the
    /// settings, 0 (unchanged) when it has no speed unit.
    int GetVelocity(SMeasure& velocity) const;
    /// The data-limit rectangle, or the line set's bounds for the data-limit type, in display units.
    bool GetDataBounds(SRectMeasure& bounds, int set);
    /// The depth (or time) the cross-section shows, from `settings` or the document's own.
    SMeasure GetMaxSliceDepth(const SDRNSettings* settings);
    int GetCurrentSlice() const { return current_.currentSlice; }
    void SetCurrentSlice(int index);
    void SetCurrentLine(int line, int set);
    /// The survey date "yyyy-mm-dd": the earlier valid one of the job's and the data's creation date;
    /// `text` stays as it was without one.
    void GetSiteInfoText(std::string& text);
    /// Imports the GPS and topography files of every line; a non-empty report is logged, and shown unless
    /// it is the one shown last (the files are read again when the grid is tied to GPS).
    void ImportLinesGPSData();
    int MaxNameLength() const { return maxNameLength_; }
    uint32_t HyperbolaColour() const { return hyperbolaColour_; }
    bool GridHasFiducials() const { return hasFiducials_; }
    double TimeZeroSpread() const { return timeZeroSpread_; }

    // ---- what the processed lines ask of the document ----
    SDRNSettings& Settings() override { return settings_; }
    int ReadIniInt(const std::string& section, const std::string& key, int fallback) override;
    bool ReadIniBool(const std::string& section, const std::string& key, bool fallback) override;
    void BeginBusy() override;
    void EndBusy(int levels) override;
    /// Whether the user cancelled the work the busy window shows; asked only of work that can stop (the
    /// exports), since asking lets the window system's events in.
    bool BusyCancelled() override;
    bool BusyCancellable() const { return busyCancellable_; }
    void BusyCancellable(bool cancellable) { busyCancellable_ = cancellable; }
    void SetLineAutoGain(double attenuation, double startGain, double maxGain) override;
    void SetSliceAutoGain(double attenuation, double startGain, double maxGain) override;
    void RestoreCurrentSlice() override;
    /// The line's PCD readings from its trace headers; empty when it has none.
    void LoadPcd(const std::string& path, std::vector<double>& values) override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;

    // ---- closing and the hand-over ----
    /// Writes the grid's hand-over folder (see hand_over.h) from the slice builder.
    void WriteSliceHandOverFiles();
    /// Ends a calibration's display, writes the hand-over folder and, when settings changed, writes them
    /// into the grid file, asking whether to retry while that fails. The caller then destroys the
    /// document. A document without services does nothing.
    void OnCloseDocument();
    /// Never asks: a modified document has its GPS settings put into the grid file, to be saved by the
    /// close. True: the document may close.
    bool SaveModified();
    /// The slice builder, once a grid is loaded.
    CSlice* GetSlice() const { return slice_.get(); }
    /// 0 off, 1 calibrating, -1 calibrating from the Data Processing dialog.
    int CalibrationState() const { return calibration_; }
    void SetCalibrationState(int state) { calibration_ = state; }
    /// Starting keeps the whole settings record and slices by time; ending takes back the way of
    /// slicing from before.
    void SwitchCalibrationDisplay(bool start);
    const SDRNSettings& CalibrationBackup() const { return backup_; }

    // ---- document commands ----
    // (The slices' exports are CSliceExports, slice_exports.h; the grid's tie to the world is the GPS
    // command target's, commands/document_commands.h.)
    /// Runs the Data Processing dialog through the application's services (32791).
    void OnToolDataprocessing();
    /// The Data Processing dialog ended for the hyperbola velocity estimate at `velocity`: calibration
    /// starts, and its end goes back to the dialog.
    void StartCalibrationFromDialog(const SMeasure& velocity);
    /// Starts hyperbola velocity calibration, or ends it asking whether to keep the velocity (32792).
    void OnToolHyperbolavelocitycalibration();
    /// Asks whether to fix the grid file with the editor, and has it edited on Yes (1281).
    void OnGridFileErrorPrompt();
    /// Removes the slice settings from the grid file after asking, and closes the document (32872).
    /// True when the document was closed.
    bool OnAdvancedfileoptionsRemovevadro();
    /// Applies a gain selection to the line gain (`crossSection`) or the slice equalisation.
    void ApplyGainSelection(int index, bool crossSection);
    double CalibratedVelocity() const { return calibratedVelocity_; }
    void SetCalibratedVelocity(double metresPerNs) { calibratedVelocity_ = metresPerNs; }
    const SMeasure& VelocityBeforeCalibration() const { return velocityBefore_; }
    IDocumentHost& Host() { return *host_; }
    /// Who signs the grid file's modified-by records.
    const SCreatedBy& Author() const { return author_; }
    ISettingsFile* Ini() const { return ini_; }

signals:
    /// A command for the main frame, handled after the current one.
    void commandPosted(int command);

private:
    /// Fails the opening with the message.
    bool Fail(const std::string& text);
    bool OpenSteps(const std::string& path);
    SSettingsGrid GridAnswers();
    int SaveGrid(bool view);
    /// Builds the slice builder over the processed lines, with the program's colour maps.
    void BuildSliceBuilder();
    Ui::EBoxButton Ask(const std::string& text, Ui::EBoxIcon icon, int buttons);
    void Box(const std::string& text, Ui::EBoxIcon icon);

    IDocumentHost* host_;
    ISettingsFile* ini_ = nullptr;
    SCreatedBy author_;
    CJqlGprLines lines_;
    CJqlGprDataFiles files_;
    std::string path_;
    std::string title_;
    std::string gpsReportShown_;
    CFocusEntryList focus_;
    CGPSData gps_{0};
    std::unique_ptr<CProcessedLineMng> mng_;
    SDRNSettings settings_{};
    SCurrent current_;
    uint32_t hyperbolaColour_ = 0xFFFFFF;
    double timeZeroSpread_ = 0.0;
    bool settingsUnchanged_ = true;
    SGPSSettings gpsSettings_;
    std::unique_ptr<CJqlSettingsBlock_V110> acquisition_;
    int number_;
    int gainSelection_ = 0;
    int maxNameLength_ = 25;
    bool hasFiducials_ = false;
    std::unique_ptr<CManagerLineSource> sliceLines_;
    std::unique_ptr<CSlice> slice_;
    SDRNSettings backup_{};
    int calibration_ = 0;
    bool busyCancellable_ = false;
    // Set once the opening succeeded. A file that was refused (missing, not a grid, unreadable lines)
    // keeps its bytes and its folder: nothing is removed, made or rewritten for it.
    bool opened_ = false;
    bool closed_ = false;
    double calibratedVelocity_ = 0.0;
    SMeasure velocityBefore_;
    void StartCalibration();
};

}  // namespace Orlo::Kordel
