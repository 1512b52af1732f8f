/*
 * Shows one trace of the line as curves of its raw samples, its processed samples and the gain,
 * with a read-out and an editable scale. Moving to another trace or sample goes through
 * SetTraceIdx, which has GetProcessingPoints fill the sample buffers before DrawGraph refreshes
 * the labels and schedules a repaint; Paint then draws from what is stored and reads no line data.
 * The buffers share one window: index i stands for sample first_ + i. The scale box serves two
 * values, and OnlyGain decides whether it holds the gain scale or the amplitude scale in mV.
 */
#include "apps/line_viewer/setup/setup_processing_graph.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "apps/line_viewer/settings/display_processing.h"
#include "apps/line_viewer/settings/view_conversions.h"
#include "apps/line_viewer/setup/edit_setup.h"
#include "apps/line_viewer/setup/setup_processing_dlg.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/linefiles/raw_gpr_line.h"
#include "apps/viewer_common/linefiles/test_icd.h"
#include "legacy_chain/cdp_process.h"
#include "legacy_chain/declaration_param.h"
#include "legacy_chain/process_chain.h"
#include "utils/core/file_type.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Trevan {

namespace {

constexpr int kMaxGainScale = 32767;
constexpr int kMaxAmplitudeScale = 50;
constexpr QRgb kRawColour = 0xFF000000;
constexpr QRgb kProcessedColour = 0xFFFF0000;
constexpr QRgb kGainColour = 0xFF0000FF;

/// The 16-bit element at (i0, i1) of a view, 0 outside it.
int16_t At(const ClvrDataView& v, int32_t i0, int32_t i1) {
    if (!v.data || i0 < v.axes[0].first || i0 > v.axes[0].last || i1 < v.axes[1].first || i1 > v.axes[1].last)
        return 0;
    // Strides count bytes, hence the char pointer, and data points at the element with the first
    // index of both axes. With first 100 and stride 2, index 103 lies 6 bytes in. Widening to
    // intptr_t before multiplying keeps large offsets from overflowing 32-bit arithmetic on a
    // 64-bit build.
    return *reinterpret_cast<const int16_t*>(static_cast<const char*>(v.data) +
                                             intptr_t(i0 - v.axes[0].first) * v.axes[0].stride +
                                             intptr_t(i1 - v.axes[1].first) * v.axes[1].stride);
}

/// The area the curves are drawn in.
class CGraphPlot : public QWidget {
public:
    CGraphPlot(CSetupProcessingGraph& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
        setMinimumSize(120, 160);
        setObjectName(QStringLiteral("graphPlot"));
    }

protected:
    void paintEvent(QPaintEvent*) override { graph_.Paint(*this); }

private:
    // The graph is also the Qt parent of the plot and deletes it, so the plot owns nothing here.
    CSetupProcessingGraph& graph_;
};

}  // namespace

// The scale is derived and the box filled before the signals are connected, so neither runs
// OnEnChangeScale. The boxes use clicked rather than toggled, which Qt emits for the user's clicks
// but not for setChecked; DrawGraph relies on that when it unticks the gain box.
CSetupProcessingGraph::CSetupProcessingGraph(CSetupProcessing& page, QWidget* parent)
    : QWidget(parent), page_(page) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* boxes = new QHBoxLayout;
    original_ = new QCheckBox(tr("Raw"), this);
    current_ = new QCheckBox(tr("Processed"), this);
    gain_ = new QCheckBox(tr("Gain"), this);
    boxes->addWidget(original_);
    boxes->addWidget(current_);
    boxes->addWidget(gain_);
    layout->addLayout(boxes);
    // The amplitude axis ends above the plot, the gain axis ends below it; hidden until a curve needs them.
    auto axisRow = [this, layout](QLabel*& leftEnd, QLabel*& rightEnd, const QString& leftText, QRgb colour) {
        auto* row = new QHBoxLayout;
        leftEnd = new QLabel(leftText, this);
        rightEnd = new QLabel(tr(" + "), this);
        for (QLabel* end : {leftEnd, rightEnd}) {
            QPalette palette = end->palette();
            palette.setColor(QPalette::WindowText, QColor::fromRgb(colour));
            end->setPalette(palette);
            end->hide();
        }
        row->addWidget(leftEnd);
        row->addStretch(1);
        row->addWidget(rightEnd);
        layout->addLayout(row);
    };
    axisRow(amplitudeMinus_, amplitudePlus_, tr(" - "), kProcessedColour);
    plot_ = new CGraphPlot(*this, this);
    layout->addWidget(plot_, 1);
    axisRow(gainZero_, gainPlus_, tr(" 0 "), kGainColour);
    readOut_ = new QLabel(this);
    layout->addWidget(readOut_);
    auto* scaleRow = new QHBoxLayout;
    scaleCaption_ = new QLabel(tr("Scale+/-(mV):"), this);
    scale_ = new QLineEdit(this);
    scaleRow->addWidget(scaleCaption_);
    scaleRow->addWidget(scale_);
    layout->addLayout(scaleRow);

    original_->setChecked(true);
    current_->setChecked(true);
    gain_->setChecked(false);
    QPalette palette = current_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(kProcessedColour));
    current_->setPalette(palette);
    palette.setColor(QPalette::WindowText, QColor::fromRgb(kGainColour));
    gain_->setPalette(palette);

    // The page opens on the middle trace; without a header trace_ stays -1, and Paint then leaves
    // the plot blank.
    trace_ = -1;
    if (const SHDHeader* header = page_.Header()) trace_ = header->numberOfTraces / 2;
    SetGainScaleFromProcess();
    UpdateScaleBox();

    connect(original_, &QCheckBox::clicked, this, [this] { OnBoxClicked(false); });
    connect(current_, &QCheckBox::clicked, this, [this] { OnBoxClicked(false); });
    connect(gain_, &QCheckBox::clicked, this, [this] { OnBoxClicked(true); });
    connect(scale_, &QLineEdit::textChanged, this, &CSetupProcessingGraph::OnEnChangeScale);
    // Enter moves on as Tab does.
    connect(scale_, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
}

CSetupProcessingGraph::~CSetupProcessingGraph() = default;

// Decides which scale the box edits and which read-out is shown. With raw or processed samples
// also ticked, the amplitude scale takes the box and the gain curve keeps using gainScale_ unseen.
bool CSetupProcessingGraph::OnlyGain() const {
    return gain_->isChecked() && !current_->isChecked() && !original_->isChecked();
}

void CSetupProcessingGraph::UpdateScaleBox() {
    // setText emits textChanged, so the flag keeps the program's own text from being handled as an
    // edit.
    updatingBox_ = true;
    scale_->setText(QString::number(OnlyGain() ? gainScale_ : page_.Working().settings.reserved));
    updatingBox_ = false;
}

// Takes the leading digits of the text, limits them to the range of the scale being edited and
// writes a corrected number back. With the amplitude scale, "12a" quietly becomes 12, while 60
// becomes 50 and also brings up the message.
void CSetupProcessingGraph::OnEnChangeScale() {
    if (updatingBox_) return;
    const int maximum = OnlyGain() ? kMaxGainScale : kMaxAmplitudeScale;
    const QString text = scale_->text();
    // An emptied or partly typed box keeps the last scale until it holds a number again.
    QString digits;
    for (QChar c : text) {
        if (!c.isDigit()) break;
        digits += c;
    }
    if (digits.isEmpty()) return;
    int value = digits.toInt();
    if (value < 1 || value > maximum || digits != text) {
        const bool outside = value < 1 || value > maximum;
        value = std::clamp(value, 1, maximum);
        updatingBox_ = true;
        scale_->setText(QString::number(value));
        updatingBox_ = false;
        if (outside) {
            const BoxShower& boxes = page_.Host().SetupHost().FileContext().boxes;
            char message[64];
            std::snprintf(message, sizeof message, "Valid values are %d to %d", 1, maximum);
            if (boxes) boxes({message, "", EBoxIcon::kInformation});
        }
    }
    if (OnlyGain()) {
        if (value == gainScale_) return;
        // A typed gain scale sets userGainScale_, after which previews no longer replace it with
        // one derived from the process parameters.
        gainScale_ = value;
        userGainScale_ = true;
    } else {
        // The amplitude scale lives in the working settings, so this reference writes the edit
        // straight into them, while the gain scale is kept only in this widget.
        int& amplitude = page_.Working().settings.reserved;
        if (value == amplitude) return;
        amplitude = value;
    }
    // The trace and sample have not moved, so only a forced draw gets past the check in DrawGraph.
    // A new scale needs no new samples.
    DrawGraph(true);
}

void CSetupProcessingGraph::OnBoxClicked(bool gainBox) {
    // The preview has to come before UpdateScaleBox, because it may derive a new gainScale_ that
    // the box is about to show.
    if (gainBox && !userGainScale_) GetProcessingPoints(true);
    // Forgetting the last trace gets SetTraceIdx past its early return, so the data is read again
    // for the newly ticked curves. The sample argument of -1 leaves the cursor where it is.
    lastTrace_ = -1;
    UpdateScaleBox();
    SetTraceIdx(trace_, -1);
}

// Walks the declarations of the view's gain process up to the first empty one and takes the right
// end of the gain axis from the parameters that bound the gain. Values are rounded up so that the
// bound still fits on the axis. A code the toolbox does not know leaves the scale unchanged.
void CSetupProcessingGraph::SetGainScaleFromProcess() {
    CViewParam& view = page_.Host().SetupHost().ViewParams();
    const std::string code = view.processing.processEntry;
    CCdpProcessToolbox toolbox;
    CCdpProcess* process = toolbox.GetProcess(Orlo::Str2UID(code.c_str()));
    if (!process) return;
    const std::string set = GetProcessEntryParam(page_.Section(), code, -1);
    const int before = gainScale_;
    double alpha = 0;
    for (int i = 0;; ++i) {
        const std::string line = process->GetDeclaration(i);
        if (line.empty()) break;
        CDeclarationParam param;
        param.SetDefStr(line.c_str());
        const char* nameText = param.Get(eParamName);
        const char* key = param.Get(eParamKey);
        if (!nameText || !key) continue;
        const std::string name = nameText;
        const double v = Orlo::NumberText::ToDouble(Orlo::GetTokenAfter(set, "=\r\n", key));
        if ((code == "CONST@" && name == "Gain") ||
            ((code == "AGC@@@" || code == "SECCGN") && name == "Maximum Gain")) {
            gainScale_ = int(std::ceil(v));
        } else if (code == "KTQGN@" && name == "Alpha") {
            // Kept for the Beta branch, which therefore needs Alpha to be declared first;
            // otherwise it computes with 0.
            alpha = v;
        } else if (code == "KTQGN@" && name == "Beta") {
            const SHDHeader* header = page_.Header();
            if (!header) continue;
            const double t = CViewConversions(page_.Working(), page_.Host().SetupHost().DisplaySource())
                                 .SampleIdx2Time(header->pointsPerTrace - 1, false);
            // Evaluates the gain at the time of the last sample. With Alpha 0.1 and Beta times t
            // equal to 1, c is 2 and d about 0.000061, so the result is 2.2 / 0.100061, about
            // 21.99, and the scale becomes 22.
            const double c = v * t + 1;
            const double d = c / 32767;
            const double denominator = alpha + std::fabs(d);
            if (d != 0 && denominator != 0)
                gainScale_ = int(std::ceil((1 + alpha) * d / denominator / d * c));
        }
    }
    // Drawing never uses a scale outside the range the box accepts.
    gainScale_ = std::clamp(gainScale_, 1, kMaxGainScale);
    if (gainScale_ != before && OnlyGain()) UpdateScaleBox();
}

// Both modes first work out the trace, the visible range and the data window. Without preview it
// then reads the raw trace and, if the gain box is ticked, calls itself once with preview. With
// preview it runs a test input through the view's gain process and stores input and output, from
// which UpdateReadOuts forms the gain. Without a line or a usable header it returns with the old
// buffers untouched.
void CSetupProcessingGraph::GetProcessingPoints(bool preview) {
    SDisplayProcessing* processing = page_.Host().SetupHost().Processing();
    const SHDHeader* header = page_.Header();
    CRawGprLine* line = processing ? processing->DataSource() : nullptr;
    if (!line || !header || header->pointsPerTrace <= 0 || header->numberOfTraces <= 0) return;
    CViewParam& working = page_.Working();
    CViewParam& view = page_.Host().SetupHost().ViewParams();
    const std::string code = view.processing.processEntry;
    const int traces = header->numberOfTraces;
    // A trace index at or past the count, or below 0, is taken as the middle of the line.
    if (trace_ < 0 || trace_ >= traces) trace_ = traces / 2;
    const int trace = int(trace_);

    CViewConversions conversions(working, page_.Host().SetupHost().DisplaySource());
    int top = 0;
    int bottom = header->pointsPerTrace - 1;
    if (!page_.Host().SetupHost().VisibleSamples(top, bottom)) {
        top = 0;
        bottom = header->pointsPerTrace - 1;
    }
    // The visible range sets the vertical axis of the plot. It is kept apart from the data window
    // below, which sets the samples the buffers hold.
    topVisible_ = top;
    bottomVisible_ = std::max(bottom, 0);

    // The data window from the working limits.
    int count = header->pointsPerTrace;
    // With topography applied a trace can have a different number of samples than the header says;
    // At supplies 0 for those the raw trace does not have.
    if (working.processing.applyTopo && working.processing.topoSamples != -1)
        count = working.processing.topoSamples;
    // A start limit of 0 begins at time zero, 1 at the first sample and other values at the start
    // of the time range. The header counts the time zero point from 1, so a point of 21 gives
    // index 20.
    const auto& s = working.settings;
    double first = 0;
    if (s.startLimit == 0)
        first = header->timeZeroPoint - 1;
    else if (s.startLimit != 1)
        first = conversions.Time2SampleIdx(s.timeRange.x);
    first_ = std::max(0, int(std::lround(IsUsableCoordinate(first) ? first : 0)));
    double lastSample = count - 1;
    // An end limit of 0 keeps the last sample, 2 converts a depth and other values a time. The
    // depth is stored in the user's unit and must be in metres before it becomes a sample index.
    if (s.endLimit == 2) {
        const double depth =
            Orlo::CMeasure::ConvertTo(s.depthRange.y, s.unitOfMeasure, Orlo::UNIT_TYPE::METER);
        lastSample = conversions.Depth2SampleIdx(depth, 0, working.processing.applyTopo);
    } else if (s.endLimit != 0) {
        lastSample = conversions.Time2SampleIdx(s.timeRange.y);
    }
    if (!IsUsableCoordinate(lastSample)) lastSample = count - 1;
    last_ = std::min(int(std::floor(lastSample)), count - 1);
    // Both ends belong to the window: 20 to 119 gives 100 samples. An end before the start gives
    // an empty window rather than a negative size.
    const int length = std::max(0, last_ - first_ + 1);

    if (!preview) {
        // One trace of the line, never the whole of it.
        ClvrDataPtr data;
        CdpClear(&data);
        Clvr3DDataAxis request[3] = {{0, 0, header->pointsPerTrace - 1}, {0, trace, trace}, {0, 0, 0}};
        // Zeroed before the read, so a failed read leaves a flat curve of the right length instead
        // of the previous trace.
        raw_.assign(size_t(length), 0);
        if (line->GetDataCdp(data, request, this) >= 0) {
            ++tracesRead_;
            for (int i = 0; i < length; ++i) raw_[size_t(i)] = At(data.view, first_ + i, trace);
        }
        CdpRelease(&data);
        if (gain_->isChecked()) GetProcessingPoints(true);
        return;
    }

    // Qt stacks override cursors, so each path from here must reach the restore at the end; an
    // early return would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget* focus = QApplication::focusWidget();
    // The constant input for SECCGN is chosen so that multiplying it by the gain scale stays
    // within 16 bits: a scale of 100 gives 327, and 327 times 100 is 32700.
    const int16_t value = code == "SECCGN" ? int16_t(32767 / std::max(gainScale_, 1)) : int16_t(1);
    TestICD source(*line, value);
    // Codes other than CONST@ and SECCGN are previewed on the real trace. It is copied into index
    // 0 of the test source, as that is where both preview buffers are read from.
    if (code != "CONST@" && code != "SECCGN") {
        ClvrDataPtr data;
        CdpClear(&data);
        Clvr3DDataAxis request[3] = {{0, 0, header->pointsPerTrace - 1}, {0, trace, trace}, {0, 0, 0}};
        if (line->GetDataCdp(data, request, this) >= 0) {
            ++tracesRead_;
            ClvrDataPtr& samples = source.Samples();
            for (int32_t k = samples.view.axes[0].first; k <= samples.view.axes[0].last; ++k)
                if (CdpSetPos(&samples, k, 0, 0))
                    *static_cast<int16_t*>(samples.cursor) = At(data.view, k, trace);
        }
        CdpRelease(&data);
    }
    previewIn_.assign(size_t(length), 0);
    previewOut_.assign(size_t(length), 0);
    {
        ClvrDataPtr in;
        CdpClear(&in);
        if (source.GetDataCdp(in, nullptr, this) == 0)
            for (int i = 0; i < length; ++i) previewIn_[size_t(i)] = At(in.view, first_ + i, 0);
        CdpRelease(&in);
    }
    // The chain holds a pointer to source, which is declared earlier and so is destroyed after it.
    CProcessChain chain(&source);
    const BoxShower& boxes = page_.Host().SetupHost().FileContext().boxes;
    if (code != "None" && code != "none" && chain.AddProcess(Orlo::Str2UID(code.c_str()), -1, false)) {
        CCdpProcess* process = chain.GetProcessPtr(chain.Size() - 1);
        const std::string set = GetProcessEntryParam(view.processing, code, -1);
        if (set.empty()) {
            char text[96];
            std::snprintf(text, sizeof text, "Process parameter not found: %s-%d", code.c_str(),
                          GetProcessEntryMode(code.c_str(), view.processing));
            if (boxes) boxes({text, "Error", EBoxIcon::kInformation});
        } else if (const int error = process->SetParams(set.c_str()); error != 0) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Incorrect parameter for process.\nApplying default parameters.\n\nProcess:%s had "
                          "problem %i on command:\n%s",
                          code.c_str(), error, set.c_str());
            if (boxes) boxes({text, "", EBoxIcon::kInformation});
            // Replaces the rejected text in the view's own settings, not just in this preview,
            // with the parameters the process now holds.
            SetSelectedEntryParam(process->GetParams(), code.c_str(), view.processing);
        }
        if (!userGainScale_) SetGainScaleFromProcess();
    }
    ClvrDataPtr out;
    CdpClear(&out);
    if (chain.ResultData() && chain.ResultData()->GetDataCdp(out, nullptr, this) >= 0)
        for (int i = 0; i < length; ++i) previewOut_[size_t(i)] = At(out.view, first_ + i, 0);
    CdpRelease(&out);
    if (focus) focus->setFocus();
    QApplication::restoreOverrideCursor();
}

void CSetupProcessingGraph::SetTraceIdx(double trace, double sample) {
    // Cursor positions arrive as fractions and are rounded to whole traces and samples. A sample
    // of -1 means the caller has none, and the previous one is kept.
    trace_ = std::round(trace);
    if (sample != -1) sample_ = std::round(sample);
    // The cursor on the trace and sample last drawn: nothing to read or draw.
    if (trace_ == lastTrace_ && sample_ == lastSample_) return;
    // Must come before the draw: it refills the buffers and may move an out-of-range trace_ to the
    // middle, and DrawGraph records the corrected value.
    GetProcessingPoints(false);
    DrawGraph(false);
}

void CSetupProcessingGraph::DrawGraph(bool force) {
    if (!force && trace_ == lastTrace_ && sample_ == lastSample_) return;
    const SHDHeader* header = page_.Header();
    const std::string workingGain = page_.Section().processEntry;
    const bool noGain =
        QString::fromStdString(workingGain).compare(QLatin1String("None"), Qt::CaseInsensitive) == 0;
    // Without a gain process, or on a line already shifted for topography, the gain curve is not
    // offered, and a ticked box is cleared before the read-outs look at it.
    if (noGain || (header && header->topographyShifted)) {
        gain_->setChecked(false);
        gain_->setEnabled(false);
    } else {
        gain_->setEnabled(true);
    }
    original_->setEnabled(true);
    current_->setEnabled(true);
    // Only an unforced draw follows a read by SetTraceIdx, so only that one records the position
    // as drawn.
    if (!force) {
        lastTrace_ = trace_;
        lastSample_ = sample_;
    }
    ++draws_;
    UpdateReadOuts();
    // The gain axis stays once shown; the amplitude axis follows the two sample curves.
    const bool amplitude = original_->isChecked() || current_->isChecked();
    amplitudeMinus_->setVisible(amplitude);
    amplitudePlus_->setVisible(amplitude);
    if (gain_->isChecked()) {
        gainZero_->show();
        gainPlus_->show();
    }
    // The read-out takes the colour of the first ticked curve in the order processed, raw, gain.
    const QRgb readOutColour = current_->isChecked()    ? kProcessedColour
                               : original_->isChecked() ? kRawColour
                               : gain_->isChecked()     ? kGainColour
                                                        : kRawColour;
    QPalette palette = readOut_->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(readOutColour));
    readOut_->setPalette(palette);
    plot_->update();
}

// Rebuilds processed_ and gains_, which Paint draws, along with the captions and the minimum and
// maximum. It takes the window length from raw_, so GetProcessingPoints has to have run for the
// current trace.
void CSetupProcessingGraph::UpdateReadOuts() {
    // The processed samples are the view's own display data of the trace.
    processed_.clear();
    SDisplayProcessing* processing = page_.Host().SetupHost().Processing();
    const int length = int(raw_.size());
    const SHDHeader* header = page_.Header();
    if (processing && header && trace_ >= 0 && trace_ < header->numberOfTraces) {
        if (ClvrDataPtr* data = processing->GetDisplayData(page_.Host().SetupHost().ViewParams(), false);
            data && data->view.data) {
            processed_.resize(size_t(length));
            // The display data has the trace on its first axis and the sample on its second, the
            // reverse of the blocks read from the line, so the indices are swapped here.
            for (int i = 0; i < length; ++i) processed_[size_t(i)] = At(data->view, int(trace_), first_ + i);
        }
    }
    double minimum = 0;
    double maximum = 0;
    // Lets the first sample start both ends. Values from 5 to 9 then give a minimum of 5, not the
    // initial 0.
    bool any = false;
    auto take = [&](const std::vector<int16_t>& values) {
        for (int16_t v : values) {
            if (!any || v < minimum) minimum = v;
            if (!any || v > maximum) maximum = v;
            any = true;
        }
    };
    if (original_->isChecked()) take(raw_);
    if (current_->isChecked()) take(processed_);

    // Plain captions come first, so an old value disappears when the cursor leaves the window or
    // its curve is unticked.
    original_->setText(tr("Raw"));
    current_->setText(tr("Processed"));
    gain_->setText(tr("Gain"));
    // Turns the sample into a buffer index: sample 30 with first_ 20 reads entry 10. The "no
    // sample" value -1 gives a negative index and so no value in the captions.
    const int cursor = int(sample_) - first_;
    auto caption = [&](const std::vector<int16_t>& values, QCheckBox* box, const QString& text) {
        if (cursor >= 0 && cursor < int(values.size()))
            box->setText(text.arg(QString::fromStdString(
                Orlo::FormatPaddedNumber(false, Orlo::ad_to_mv(values[size_t(cursor)]), 3, 3))));
    };
    if (original_->isChecked()) caption(raw_, original_, tr("Raw (%1)"));
    if (current_->isChecked()) caption(processed_, current_, tr("Processed (%1)"));

    // The gain function: |out / in|; a sample whose input is 0 counts |out| towards the minimum only.
    gains_.clear();
    double gainMinimum = 0;
    double gainMaximum = 0;
    const int count = int(std::min(previewIn_.size(), previewOut_.size()));
    for (int i = 0; gain_->isChecked() && i < count; ++i) {
        const double in = previewIn_[size_t(i)];
        const double out = previewOut_[size_t(i)];
        const double g = in != 0 ? std::fabs(out / in) : std::fabs(out);
        if (i == 0) {
            gainMinimum = gainMaximum = g;
        } else {
            gainMinimum = std::min(gainMinimum, g);
            if (in != 0) gainMaximum = std::max(gainMaximum, g);
        }
        // Real gains are absolute values, so -1 can mark a sample without one; Paint puts it on
        // the left edge.
        gains_.push_back(in != 0 ? g : -1);
        if (i == cursor) gain_->setText(QString::asprintf("Gain(%.2f)", in != 0 ? g : 0.0));
    }

    // Traces are counted from 0 inside and from 1 on screen, so index 4 is shown as 5.
    const int traceNumber = int(std::floor(trace_ + 1));
    const std::string code = page_.Host().SetupHost().ViewParams().processing.processEntry;
    if (OnlyGain()) {
        scaleCaption_->setText(tr("Scale: 0 - "));
        // CONST@ and SECCGN are previewed on a constant input, so their range is not labelled with
        // a trace number.
        readOut_->setText(
            code == "CONST@" || code == "SECCGN"
                ? QString::asprintf("Gain function: Min=%.3f, Max=%.3f", gainMinimum, gainMaximum)
                : QString::asprintf("Trace=%d: Min=%.3f, Max=%.3f", traceNumber, gainMinimum, gainMaximum));
    } else {
        scaleCaption_->setText(tr("Scale+/-(mV):"));
        readOut_->setText(QString::asprintf("Trace=%d: Min=%.3f, Max=%.3f (mV)", traceNumber,
                                            Orlo::ad_to_mv(minimum), Orlo::ad_to_mv(maximum)));
    }
}

// Can run at any time Qt asks for a repaint, so it uses only stored state and limits both scales
// again before dividing by them.
void CSetupProcessingGraph::Paint(QWidget& target) {
    QPainter painter(&target);
    painter.fillRect(target.rect(), Qt::white);
    if (trace_ < 0) return;
    const QRect client = target.rect();
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    const double left = client.left() + 1;
    const double top = client.top() + 1;
    const double right = client.right() - 1;
    const double bottom = client.bottom() - 1;

    const double amplitudeScale = std::clamp(page_.Working().settings.reserved, 1, kMaxAmplitudeScale);
    // Converts the scale from mV to sample counts. A scale equal to ad_to_mv(32767) gives 32767,
    // and half of it 16383.5.
    const double full = amplitudeScale * 32767 / Orlo::ad_to_mv(32767);
    // A window of one sample still has a height to draw in.
    const double span = bottomVisible_ > topVisible_ ? double(bottomVisible_ - topVisible_) : 1.0;
    // Places a buffer entry by its sample number within the visible range. With first_ 20 and
    // samples 10 to 110 visible, entry 0 lies a tenth of the way down.
    auto y = [&](int i) { return top + double(i + first_ - topVisible_) * (bottom - top) / span; };

    auto curve = [&](const std::vector<int16_t>& values, QRgb colour) {
        QPolygonF line;
        for (int i = 0; i < int(values.size()); ++i) {
            // Samples beyond the scale are held at the edge. Zero falls in the middle, and a value
            // of half the full scale three quarters of the way across.
            const double v = std::clamp(double(values[size_t(i)]), -full, full);
            line << QPointF(left + (right - left) * (full + v) / (2 * full), y(i));
        }
        painter.setPen(QPen(QColor::fromRgb(colour), 1));
        painter.drawPolyline(line);
    };
    if (original_->isChecked()) curve(raw_, kRawColour);
    if (current_->isChecked() && !processed_.empty()) curve(processed_, kProcessedColour);
    if (gain_->isChecked() && !gains_.empty()) {
        const double scale = std::clamp(gainScale_, 1, kMaxGainScale);
        QPolygonF line;
        for (int i = 0; i < int(gains_.size()); ++i) {
            const double g = gains_[size_t(i)];
            // The gain axis starts at 0 on the left. With a scale of 200 a gain of 50 lies a
            // quarter of the way across, and gains above 200 stay on the right edge.
            line << QPointF(g >= 0 ? left + (right - left) * std::min(g, scale) / scale : left, y(i));
        }
        painter.setPen(QPen(QColor::fromRgb(kGainColour), 1));
        painter.drawPolyline(line);
    }

    QPen dashed(Qt::black, 1);
    dashed.setDashPattern({1, 4, 1, 4});
    painter.setPen(dashed);
    // The centre line marks zero amplitude, which means nothing to the gain curve, so it is left
    // out when only that is shown.
    if (current_->isChecked() || original_->isChecked())
        painter.drawLine(QPointF(left + (right - left) / 2, top), QPointF(left + (right - left) / 2, bottom));
    if (sample_ != -1) {
        // sample_ is already a sample number of the trace, so unlike a buffer index it needs no
        // first_ added.
        const double cy = top + (bottom - top) * (sample_ - topVisible_) / span;
        painter.drawLine(QPointF(left, cy), QPointF(right, cy));
    }
}

}  // namespace Trevan
