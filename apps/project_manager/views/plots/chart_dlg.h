#pragma once
// The chart window of the project manager: a modal XY plot that the line statistics plots fill through
// the plot interface, or a trace plot of whole lines that shows one trace of every line at a time.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "apps/project_manager/views/plots/xy_plot.h"
#include "utils/core/units/measure.h"

class QAbstractAxis;
class QAction;
class QActionGroup;
class QChart;
class QChartView;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Orlo {

namespace ProjectManager {
class CDialogFolders;
}

class CNumSpinCtrl;
class IGprLineData;

/// The chart dialog. Fill it through IXYPlot or AddLineData, then run it modally; the legend position
/// (0 hidden, 1 top, 2 right, 3 bottom, 4 left) may be set before and read after.
class CChartDlg : public QDialog, public IXYPlot {
    Q_OBJECT

public:
    CChartDlg(const std::string& title, Enum<UNIT_TYPE> displayUnit, QWidget* parent = nullptr);
    ~CChartDlg() override;

    void SetTitle(const std::string& title) override;
    bool SetAxis(int code, double minimum, double maximum, const std::string& label, const std::string& units,
                 bool logarithmic) override;
    bool AddSeries(const double* x, const double* y, int count, const std::string& name, int axes,
                   std::optional<int> penStyle = std::nullopt, std::optional<int> width = std::nullopt,
                   std::optional<std::uint32_t> colour = std::nullopt) override;

    /// Adds a line to the trace plot: it widens the time axis and the trace and sample counts.
    void AddLineData(const std::shared_ptr<IGprLineData>& line);

    int LegendPosition() const { return legendPosition_; }
    /// Shows and docks the legend on that side (0 hides it) and checks its menu item.
    void SetLegendPosition(int position);

    /// What showing the dialog does first, once: legend, trace controls, axis captions. Shown dialogs
    /// call it themselves.
    void Prepare();
    /// The chart as an image at its size on screen.
    QImage ChartImage() const;
    /// Saves the chart by the file's extension (.png, .jpg or .jpeg, .bmp, .gif, in any case); false,
    /// with nothing written, for another extension or a failed save.
    bool SaveImage(const QString& path, QString* why = nullptr) const;
    /// Where ExportImage's file dialog starts, and what it remembers; without them it starts in the home
    /// folder.
    void UseDialogFolders(ProjectManager::CDialogFolders& folders) { folders_ = &folders; }
    /// Asks for a file and saves the chart there, reporting what fails.
    void ExportImage();
    void CopyImageToClipboard() const;
    void Print();
    /// Pan and zoom undone on every axis.
    void DefaultViewLimits();
    /// The cursor read-outs for a point of the chart view (view coordinates).
    void ShowCursorValues(const QPointF& viewPoint);
    /// After a mouse release on the plot: the "Default View Limits" button is enabled while any axis is
    /// zoomed or panned.
    void UpdateDefaultLimitsButton();

    QChart* Chart() const { return chart_; }
    QChartView* ChartView() const { return view_; }
    QLineEdit* TraceEdit() const { return traceEdit_; }
    CNumSpinCtrl* TraceSpin() const { return traceSpin_; }
    QString TraceCountText() const;
    QString PositionText() const;
    QString HorizontalCaption() const;
    QString VerticalCaption() const;
    QString HorizontalValueText() const;
    QString VerticalValueText() const;
    QPushButton* DefaultLimitsButton() const { return defaultLimits_; }
    int CurrentTrace() const { return currentTrace_; }
    int SeriesCount() const { return seriesCount_; }
    bool TraceControlsVisible() const;
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildMenu();
    void OnTraceTextChanged(const QString& text);
    void PlotTrace(int trace);
    QAbstractAxis* MakeAxis(bool horizontal, Qt::Alignment side, bool logarithmic);
    double AxisValue(const QAbstractAxis* axis, double fraction) const;

    int legendPosition_ = 3;
    ProjectManager::CDialogFolders* folders_ = nullptr;
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QAbstractAxis* horizontal_ = nullptr;
    QAbstractAxis* vertical_ = nullptr;
    double timeMin_;
    double timeMax_;
    double amplitudeMin_ = -60.0;
    double amplitudeMax_ = 60.0;
    std::string title_;
    bool sameTraceSpacing_ = true;
    std::vector<std::shared_ptr<IGprLineData>> lines_;
    long long maxTraces_ = 0;
    long long maxSamples_ = 0;
    int currentTrace_ = 1;
    int seriesCount_ = 0;
    Enum<UNIT_TYPE> displayUnit_;
    bool prepared_ = false;

    QWidget* traceControls_ = nullptr;
    QLineEdit* traceEdit_ = nullptr;
    CNumSpinCtrl* traceSpin_ = nullptr;
    QLabel* traceCount_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* positionUnit_ = nullptr;
    QLabel* horizontalCaption_ = nullptr;
    QLabel* verticalCaption_ = nullptr;
    QLabel* horizontalValue_ = nullptr;
    QLabel* verticalValue_ = nullptr;
    QPushButton* defaultLimits_ = nullptr;
    QActionGroup* legendGroup_ = nullptr;
    std::vector<QAction*> legendActions_;  // by legend position 0..4
};

}  // namespace Orlo
