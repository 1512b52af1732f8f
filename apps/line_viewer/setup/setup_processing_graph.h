#pragma once
// The graph of the processing page: one trace of the line, the one under the view's cursor, drawn
// downwards as its raw samples, as the view shows them after its processing, and as the gain function
// of the view's gain process. Only that trace is read; the gain function comes from running the gain
// over a one-trace test source, so a cursor move costs one trace however long the line is.

#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Trevan {

class CSetupProcessing;

class CSetupProcessingGraph : public QWidget {
    Q_OBJECT
public:
    CSetupProcessingGraph(CSetupProcessing& page, QWidget* parent);
    ~CSetupProcessingGraph() override;

    /// The trace and, unless it is -1, the sample under the cursor; redraws when either changed.
    void SetTraceIdx(double trace, double sample);
    /// Reads the current trace (or, with `preview`, runs the gain over the test source).
    void GetProcessingPoints(bool preview);
    /// Updates the read-outs and repaints; without `force` only for a new trace or sample.
    void DrawGraph(bool force);
    /// The next DrawGraph draws even for the same trace.
    void ForceRedraw() { lastTrace_ = -1; }

    QCheckBox* OriginalBox() const { return original_; }
    QCheckBox* CurrentBox() const { return current_; }
    QCheckBox* GainBox() const { return gain_; }
    QLineEdit* ScaleBox() const { return scale_; }
    QLabel* ReadOut() const { return readOut_; }
    QWidget* Plot() const { return plot_; }
    /// The amplitude axis ends (" - ", " + ") and the gain axis ends (" 0 ", " + ").
    QLabel* AmplitudeMinus() const { return amplitudeMinus_; }
    QLabel* GainZero() const { return gainZero_; }
    int GainScale() const { return gainScale_; }
    /// How often the graph was drawn, and how many traces were read from the line.
    int Draws() const { return draws_; }
    int TracesRead() const { return tracesRead_; }
    double Trace() const { return trace_; }

    /// Paints the plot area (the plot widget calls it).
    void Paint(QWidget& target);

private:
    bool OnlyGain() const;
    void UpdateScaleBox();
    void OnEnChangeScale();
    void OnBoxClicked(bool gainBox);
    void SetGainScaleFromProcess();
    void UpdateReadOuts();

    CSetupProcessing& page_;
    QCheckBox* original_ = nullptr;
    QCheckBox* current_ = nullptr;
    QCheckBox* gain_ = nullptr;
    QLineEdit* scale_ = nullptr;
    QLabel* readOut_ = nullptr;
    QLabel* scaleCaption_ = nullptr;
    QWidget* plot_ = nullptr;
    QLabel* amplitudeMinus_ = nullptr;
    QLabel* amplitudePlus_ = nullptr;
    QLabel* gainZero_ = nullptr;
    QLabel* gainPlus_ = nullptr;

    double trace_ = 0;
    double sample_ = 0;
    double lastTrace_ = -2;
    double lastSample_ = -2;
    int topVisible_ = 0;
    int bottomVisible_ = 0;
    int first_ = 0;
    int last_ = -1;
    std::vector<int16_t> raw_;
    std::vector<int16_t> previewIn_;
    std::vector<int16_t> previewOut_;
    std::vector<int16_t> processed_;
    std::vector<double> gains_;  ///< -1 where the preview input is 0
    int gainScale_ = 1;
    bool userGainScale_ = false;
    int draws_ = 0;
    int tracesRead_ = 0;
    bool updatingBox_ = false;
};

}  // namespace Trevan
