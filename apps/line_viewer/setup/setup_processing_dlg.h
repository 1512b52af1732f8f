#pragma once
// "Gain/Filter": the page of the view-settings dialog that chooses the display processing of the line:
// dewow, background subtraction and its width, the gain process, its level and, for the "User" level,
// its parameters, each held within the range its process declares. It can find SEC2 gain parameters
// from the line itself and offers a recommended setting in one click.

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "apps/line_viewer/setup/setup_dlg.h"
#include "legacy_chain/process_toolbox.h"

class QCheckBox;
class QPushButton;

namespace Trevan {

class MyPCug;
class CSetupProcessingGraph;

class CSetupProcessing : public CSetupDlg {
    Q_OBJECT
public:
    CSetupProcessing(CEditSetup& host, CViewParam& working);
    ~CSetupProcessing() override;

    /// Fills the grid from the working copy; with `relayout` also its rows and geometry.
    void DisplayProcessing(bool relayout);
    /// Applies the edit of a row of the grid.
    void RowChanged(int row);
    /// The hint of a cell (empty: none).
    QString GetHint(int col, int row);
    void OnSettingsReloaded() override;
    void SetTraceIdx(double trace, double sample) override;
    /// "&Recommended Gain/Filter": dewow and the SEC2 gain with parameters found from the line.
    void OnBnClickedDefaults();
    void OnBnClickedTooltips();
    /// Finds SEC2 parameters from the line for the "Auto" level (see the source for when it works).
    void ComputeAutoSec2Params(bool force);

    /// The grid row of the gain type (2, or 3 with background subtraction).
    int GainRow() const { return gainRow_; }
    MyPCug* Grid() const { return grid_; }
    QPushButton* RecommendedButton() const { return recommended_; }
    QCheckBox* TipsBox() const { return tips_; }
    CSetupProcessingGraph* Graph() const { return graph_; }
    /// How often SEC2 parameters were computed from the line.
    int AutoSec2Runs() const { return autoRuns_; }

private:
    int AddBackgroundRows(const SHDHeader* header);
    bool IsCmpAnalysis() const;
    /// The trace interval in the display unit, sign kept.
    double TraceInterval() const;
    void ShowMessage(const std::string& text, const std::string& title);
    void BackgroundWidthChanged();
    void ParameterChanged(int k);
    void RerunViewProcessing();
    std::string GainCode() const { return Section().processEntry; }
    QString LevelText(int row) const;
    /// The page's stage of a type, for its declarations and defaults; null for an unknown type.
    CCdpProcess* Process(uint32_t uid);

    CCdpProcessToolbox toolbox_;
    std::map<uint32_t, CCdpProcess*> processes_;
    MyPCug* grid_ = nullptr;
    QPushButton* recommended_ = nullptr;
    QCheckBox* tips_ = nullptr;
    CSetupProcessingGraph* graph_ = nullptr;
    int gainRow_ = 2;
    bool updating_ = true;
    bool dewowChanged_ = false;
    int autoRuns_ = 0;
};

}  // namespace Trevan
