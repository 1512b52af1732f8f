/*
 * Runs a chart window on Qt Charts that can be filled in two ways: through SetAxis and AddSeries,
 * or with whole lines through AddLineData, of which it then plots one trace each at a time. Both
 * axes must exist before AddSeries, which otherwise refuses. Prepare does its work once, before
 * the first show; the text it puts in the trace field leads through OnTraceTextChanged to
 * PlotTrace, and later edits of that field take the same path. Export, clipboard copy and printing
 * all start from ChartImage, a grab of the view.
 */
#include "apps/project_manager/views/plots/chart_dlg.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLogValueAxis>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "apps/project_manager/dialogs/dialog_folders.h"
#include "apps/project_manager/views/plots/line_plots.h"
#include "apps/viewer_common/paint/gif_writer.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/num_spin_ctrl.h"
#include "dialogs/widgets/picker_buttons.h"
#include "processing/analysis/line_stats.h"
#include "utils/core/units/numeric.h"
#include "utils/gpr/gpr_processing_param.h"
#include "utils/gpr/gprparam.h"
#include "utils/gpr/i_gpr_line_data.h"

namespace Orlo {

namespace {

constexpr double kTightEpsilon = 2.220446049250313e-16;  // 2^-52

// The mask picks the bits of 0x11 and 0x44, so those codes are horizontal, while 0x22 and 0x88
// share no bit with it and are vertical.
bool IsHorizontalCode(int code) {
    return (code & 0x55) != 0;
}

/// The chart view of the dialog: it reports the cursor and the end of a zoom to the dialog.
class CChartView : public QChartView {
public:
    CChartView(QChart* chart, CChartDlg* dialog) : QChartView(chart), dialog_(dialog) {
        // Without tracking, Qt sends move events only while a button is held, and the read-outs
        // would stand still as the cursor hovers.
        setMouseTracking(true);
        setRenderHint(QPainter::Antialiasing);
        // With this rubber band a left drag zooms in and a right click zooms out, which is why the
        // release handler below looks at both buttons.
        setRubberBand(QChartView::RectangleRubberBand);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        dialog_->ShowCursorValues(event->position());
        QChartView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base class applies the zoom during the release, so it has to run before the dialog
        // asks the chart whether it is zoomed.
        QChartView::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            dialog_->UpdateDefaultLimitsButton();
    }

private:
    // Not owned; the layout makes the view a child of this dialog, which deletes it.
    CChartDlg* dialog_;
};

// "Amplitude" and "mV" give "Amplitude (mV)". With one part empty the other stands alone, without
// brackets, and two empty parts give an empty title.
QString AxisTitle(const std::string& label, const std::string& units) {
    const QString l = QString::fromStdString(label), u = QString::fromStdString(units);
    if (!l.isEmpty() && !u.isEmpty()) return l + QStringLiteral(" (") + u + QLatin1Char(')');
    return l.isEmpty() ? u : l;
}

}  // namespace

// The time range starts inverted, with the minimum at DBL_MAX and the maximum at -DBL_MAX, so the
// first line with samples replaces both ends.
CChartDlg::CChartDlg(const std::string& title, Enum<UNIT_TYPE> displayUnit, QWidget* parent)
    : QDialog(parent), timeMin_(DBL_MAX), timeMax_(-DBL_MAX), title_(title), displayUnit_(displayUnit) {
    setSizeGripEnabled(true);
    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    view_ = new CChartView(chart_, this);  // takes the chart

    auto* layout = new QVBoxLayout(this);
    // BuildMenu hangs its bar on layout(), which is null until the layout above is installed, so
    // the order of these two steps matters.
    BuildMenu();

    // Top left: the axis captions and the cursor values; top right: the trace controls.
    auto* top = new QHBoxLayout;
    auto* readouts = new QGridLayout;
    horizontalCaption_ = new QLabel(this);
    verticalCaption_ = new QLabel(this);
    horizontalValue_ = new QLabel(this);
    verticalValue_ = new QLabel(this);
    for (QLabel* value : {horizontalValue_, verticalValue_})
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readouts->addWidget(horizontalCaption_, 0, 0);
    readouts->addWidget(horizontalValue_, 0, 1);
    readouts->addWidget(verticalCaption_, 1, 0);
    readouts->addWidget(verticalValue_, 1, 1);
    // Reserves room for a value of typical length, so the columns do not shift as the digits
    // change under the cursor.
    readouts->setColumnMinimumWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("-00000.000")));
    top->addLayout(readouts);
    top->addStretch(1);

    // The trace widgets share one container, so that a single call shows or hides them together.
    traceControls_ = new QWidget(this);
    auto* trace = new QGridLayout(traceControls_);
    trace->setContentsMargins(0, 0, 0, 0);
    traceEdit_ = new QLineEdit(traceControls_);
    traceSpin_ = new CNumSpinCtrl(traceControls_);
    traceSpin_->SetFormat(QStringLiteral("%.0f"));
    traceCount_ = new QLabel(QStringLiteral("0"), traceControls_);
    position_ = new QLabel(QStringLiteral("Value"), traceControls_);
    positionUnit_ = new QLabel(QStringLiteral("Unit"), traceControls_);
    auto* editRow = new QHBoxLayout;
    editRow->setSpacing(0);
    editRow->addWidget(traceEdit_);
    editRow->addWidget(traceSpin_);
    trace->addWidget(new QLabel(QStringLiteral("Trace"), traceControls_), 0, 0);
    trace->addLayout(editRow, 0, 1);
    trace->addWidget(new QLabel(QStringLiteral("of"), traceControls_), 0, 2);
    trace->addWidget(traceCount_, 0, 3);
    trace->addWidget(new QLabel(QStringLiteral("Position:"), traceControls_), 1, 0);
    trace->addWidget(position_, 1, 1);
    trace->addWidget(positionUnit_, 1, 2, 1, 2);
    // Stays hidden until Prepare finds that AddLineData has supplied at least one line.
    traceControls_->hide();
    top->addWidget(traceControls_);
    layout->addLayout(top);

    // The stretch factor of 1 gives the plot the extra height when the dialog grows.
    layout->addWidget(view_, 1);
    defaultLimits_ = new QPushButton(QStringLiteral("Default View Limits"), this);
    defaultLimits_->setEnabled(false);
    // Push buttons in a dialog are auto-default in Qt, so without this Enter in the trace field
    // could press the button and undo the zoom.
    defaultLimits_->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(defaultLimits_);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    connect(defaultLimits_, &QPushButton::clicked, this, &CChartDlg::DefaultViewLimits);
    // textChanged also fires for setText, unlike textEdited; Prepare depends on that to get the
    // first trace drawn.
    connect(traceEdit_, &QLineEdit::textChanged, this, &CChartDlg::OnTraceTextChanged);
    setWindowTitle(QString::fromStdString(title_));
    // The plot needs room for its axis labels and the legend of a few lines, in the user's font.
    const int em = fontMetrics().height();
    view_->setMinimumSize(20 * em, 200);
    traceEdit_->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0,000,0000")));
}

// Asks for at least 48 by 34 font heights, so the window follows the user's font: a height of 16
// pixels gives 768 by 544. A layout that needs more in either direction keeps its larger size.
QSize CChartDlg::sizeHint() const {
    const int em = fontMetrics().height();
    return QDialog::sizeHint().expandedTo(QSize(48 * em, 34 * em));
}

CChartDlg::~CChartDlg() = default;

void CChartDlg::BuildMenu() {
    auto* bar = new QMenuBar(this);
    layout()->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Print..."), this, &CChartDlg::Print);
    file->addAction(QStringLiteral("&Export Image..."), this, &CChartDlg::ExportImage);
    QAction* copy =
        file->addAction(QStringLiteral("Copy &Image to Clipboard"), this, &CChartDlg::CopyImageToClipboard);
    copy->setShortcut(QKeySequence::Copy);
    file->addSeparator();
    file->addAction(QStringLiteral("&Close"), this, &QDialog::reject);

    QMenu* legend = bar->addMenu(QStringLiteral("&Legend"));
    // An action group is exclusive by default: checking one legend item unchecks the others, so
    // SetLegendPosition needs to check only the new one.
    legendGroup_ = new QActionGroup(this);
    // One slot for each position 0 to 4. The slots are filled out of order, because the list below
    // follows the menu and not the numbers.
    legendActions_.assign(5, nullptr);
    // Menu order as users know it; the index is the legend position.
    const std::pair<int, const char*> items[] = {
        {1, "&Top"}, {3, "&Bottom"}, {2, "&Right"}, {4, "&Left"}, {0, "&Hide"}};
    for (const auto& [position, text] : items) {
        QAction* action = legend->addAction(QString::fromUtf8(text));
        action->setCheckable(true);
        legendGroup_->addAction(action);
        legendActions_[std::size_t(position)] = action;
        // The position is copied into a capture of its own, as capturing a structured binding
        // directly is not allowed before C++20. triggered fires for a user's choice but not for
        // setChecked, so SetLegendPosition can check the item without being called again.
        connect(action, &QAction::triggered, this, [this, p = position] { SetLegendPosition(p); });
    }
    legendActions_[std::size_t(legendPosition_)]->setChecked(true);
}

void CChartDlg::SetTitle(const std::string& title) {
    title_ = title;
    setWindowTitle(QString::fromStdString(title));
}

// Creates the axis, hands it to the chart, which owns it from then on, and records it as the
// horizontal or vertical axis that AddSeries attaches to. A second call for the same direction
// would replace the recorded pointer but leave the old axis in the chart, so SetAxis calls it only
// while the pointer is null.
QAbstractAxis* CChartDlg::MakeAxis(bool horizontal, Qt::Alignment side, bool logarithmic) {
    QAbstractAxis* axis = nullptr;
    if (logarithmic) {
        auto* log = new QLogValueAxis;
        log->setLabelFormat(QStringLiteral("%g"));
        // -1 lets Qt work out the number of minor ticks itself.
        log->setMinorTickCount(-1);
        axis = log;
    } else {
        auto* value = new QValueAxis;
        value->setLabelFormat(QStringLiteral("%g"));
        axis = value;
    }
    chart_->addAxis(axis, side);
    (horizontal ? horizontal_ : vertical_) = axis;
    return axis;
}

// The first call for a direction creates the axis; later calls change only its title, range and
// ticks. The side and the logarithmic flag of the first call therefore stay in force. This lets a
// caller widen the range line by line by repeating the call.
bool CChartDlg::SetAxis(int code, double minimum, double maximum, const std::string& label,
                        const std::string& units, bool logarithmic) {
    const bool horizontal = IsHorizontalCode(code);
    QAbstractAxis* axis = horizontal ? horizontal_ : vertical_;
    if (!axis) {
        const Qt::Alignment side = code == 0x44   ? Qt::AlignTop
                                   : code == 0x88 ? Qt::AlignRight
                                   : horizontal   ? Qt::AlignBottom
                                                  : Qt::AlignLeft;
        axis = MakeAxis(horizontal, side, logarithmic);
    }
    axis->setTitleText(AxisTitle(label, units));
    axis->setRange(minimum, maximum);
    // A logarithmic axis fails this cast and keeps the ticks Qt places for it.
    if (auto* value = qobject_cast<QValueAxis*>(axis)) {
        // Ticks at round values (1, 2 or 5 times a power of ten) rather than at fifths of the range.
        const double span = std::fabs(maximum - minimum);
        // A zero or infinite span has no usable logarithm, so such an axis keeps the tick settings
        // it already has.
        if (span > 0 && std::isfinite(span)) {
            const double raw = span / 5, power = std::pow(10.0, std::floor(std::log10(raw)));
            // For the range -60 to 60 the span is 120, raw is 24 and power is 10; the ratio 2.4
            // lies between 2 and 5, so the step is 20. A ratio below 2 gives the power itself, and
            // one of 5 or more gives five times the power.
            const double step = raw / power < 2 ? power : raw / power < 5 ? 2 * power : 5 * power;
            // Anchoring at 0 puts the ticks on multiples of the step, wherever the range begins.
            value->setTickAnchor(0);
            value->setTickInterval(step);
            // The anchor and the interval take effect only with dynamic ticks; fixed ticks would
            // divide the range by a count.
            value->setTickType(QValueAxis::TicksDynamic);
        }
    }
    return true;
}

// Any bit of 0x22 in the axes code asks for the left side, so 0x33 does too; otherwise the right
// side is meant. The call fails, adding nothing, if an axis is missing or the vertical one sits on
// the other side.
bool CChartDlg::AddSeries(const double* x, const double* y, int count, const std::string& name, int axes,
                          std::optional<int> penStyle, std::optional<int> width,
                          std::optional<std::uint32_t> colour) {
    const Qt::Alignment verticalSide = (axes & 0x22) ? Qt::AlignLeft : Qt::AlignRight;
    if (!horizontal_ || !vertical_ || vertical_->alignment() != verticalSide) return false;
    auto* series = new QLineSeries;
    series->setName(QString::fromStdString(name));
    // Missing data is no error: the series is still added, without points, and takes its place in
    // the legend.
    if (x && y && count > 0) {
        // A logarithmic axis cannot place zero or negative values; such points are left out.
        const bool logX = horizontal_->type() == QAbstractAxis::AxisTypeLogValue;
        const bool logY = vertical_->type() == QAbstractAxis::AxisTypeLogValue;
        QList<QPointF> points;
        points.reserve(count);
        for (int i = 0; i < count; ++i) {
            if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || (logX && x[i] <= 0) || (logY && y[i] <= 0))
                continue;
            points.append(QPointF(x[i], y[i]));
        }
        // Handing over the finished list at once avoids one change notice for each point.
        series->replace(points);
    }
    // The series must belong to the chart before axes can be attached to it, and joining the chart
    // is also what gives it its theme colour.
    chart_->addSeries(series);
    series->attachAxis(horizontal_);
    series->attachAxis(vertical_);
    // Starting from the series' own pen keeps the theme colour when the caller passes none.
    QPen pen = series->pen();
    pen.setStyle(Orlo::PenStyleOf(penStyle.value_or(0)));
    pen.setWidth(width.value_or(2));
    // The colour is read as 0xRRGGBB and made opaque: 0x0000ff becomes 0xff0000ff, a solid blue.
    if (colour) pen.setColor(QColor::fromRgb(QRgb(0xff000000u | *colour)));
    series->setPen(pen);
    ++seriesCount_;
    return true;
}

// Null lines are ignored. Lines are expected before Prepare runs, because that is where the trace
// count and the range of the trace field are taken over.
void CChartDlg::AddLineData(const std::shared_ptr<IGprLineData>& line) {
    if (!line) return;
    lines_.push_back(line);
    const SGprProcessingParam p = line->GprProcessingParam();
    // Each line is compared with the first one, and a single mismatch clears the flag for good.
    // One position then no longer fits all lines, so Prepare shows "n/a" and OnTraceTextChanged
    // leaves it alone.
    if (!ApproximatelyEqual(lines_.front()->GprProcessingParam().StepSize_m, p.StepSize_m, kTightEpsilon))
        sameTraceSpacing_ = false;
    // The time row of the line's statistics runs linearly over the samples; its ends give its range.
    const long long s0 = line->SampleIdxBegin(), samples = std::max(0LL, line->SampleCount());
    if (samples > 0) {
        // With first sample 0, time zero at index 10, 0.5 ns a sample and 101 samples, the ends
        // are -5 and 45 ns. Taking the smaller and larger end also covers a negative sample
        // interval.
        const double a = double(s0 - p.TimeZeroIdx) * p.SampleDeltaT_ns;
        const double b = double(s0 + samples - 1 - p.TimeZeroIdx) * p.SampleDeltaT_ns;
        const double low = std::min(a, b), high = std::max(a, b);
        if (DefinitelyLessThan(low, timeMin_, kTightEpsilon)) timeMin_ = low;
        if (DefinitelyGreaterThan(high, timeMax_, kTightEpsilon)) timeMax_ = high;
    }
    const auto& time = Corvel4::LineStats::_data_names[Corvel4::ILineStats::TIME];
    // Repeated for each line: the first call creates the axes, the later ones stretch the time
    // axis over all lines so far. The amplitude range is the same each time.
    SetAxis(0x11, timeMin_, timeMax_, time.first, time.second, false);
    SetAxis(0x22, amplitudeMin_, amplitudeMax_, "Amplitude", "mV", false);
    // The longest line sets the limit of the trace field, so shorter lines may lack the chosen
    // trace; PlotTrace allows for that.
    maxTraces_ = std::max(maxTraces_, line->TraceCount());
    maxSamples_ = std::max(maxSamples_, samples);
}

// A position outside 0 to 4 becomes 3, the bottom, which keeps both lookups below within their
// five entries.
void CChartDlg::SetLegendPosition(int position) {
    if (position < 0 || position > 4) position = 3;
    legendPosition_ = position;
    QLegend* legend = chart_->legend();
    legend->setVisible(position != 0);
    // Indexed by legend position. Entry 0 only fills the place, since a hidden legend keeps the
    // side it had.
    static const Qt::Alignment sides[] = {Qt::AlignBottom, Qt::AlignTop, Qt::AlignRight, Qt::AlignBottom,
                                          Qt::AlignLeft};
    if (position != 0) legend->setAlignment(sides[position]);
    if (QAction* action = legendActions_[std::size_t(position)]) action->setChecked(true);
}

void CChartDlg::showEvent(QShowEvent* event) {
    // Runs before the base class shows the window, so captions, legend and first trace are there
    // when it appears.
    Prepare();
    QDialog::showEvent(event);
}

void CChartDlg::Prepare() {
    // A second run would set the trace field back to 1 and override a legend choice made since.
    if (prepared_) return;
    prepared_ = true;
    setWindowTitle(QString::fromStdString(title_));
    // From eleven lines on the legend starts hidden, whatever position was set before; the user
    // can still bring it back from the menu.
    if (lines_.size() > 10) legendPosition_ = 0;
    SetLegendPosition(legendPosition_);
    const bool tracePlot = !lines_.empty();
    if (tracePlot) {
        const QString count = QString::number(maxTraces_);
        traceSpin_->SetBuddy(traceEdit_);
        if (maxTraces_ > 1) traceSpin_->SetRangeAndDelta(1, double(maxTraces_), 1.0);
        // Room for the digits of the largest trace number and one thousands separator.
        traceEdit_->setMaxLength(int(count.size()) + (count.size() > 3 ? 1 : 0));
        // Changing the text calls OnTraceTextChanged, which draws the trace; the limits above must
        // be in place by then.
        traceEdit_->setText(QStringLiteral("1"));
        traceCount_->setText(count);
        if (displayUnit_ == UNIT_TYPE::METER || displayUnit_ == UNIT_TYPE::FOOT)
            positionUnit_->setText(QString::fromStdString(CMeasure::UnitToString(displayUnit_)));
        if (!sameTraceSpacing_) position_->setText(QStringLiteral("n/a"));
    }
    traceControls_->setVisible(tracePlot);
    if (horizontal_) horizontalCaption_->setText(horizontal_->titleText() + QLatin1Char(':'));
    if (vertical_) verticalCaption_->setText(vertical_->titleText() + QLatin1Char(':'));
}

void CChartDlg::OnTraceTextChanged(const QString& text) {
    QString digits = text;
    const qsizetype comma = digits.indexOf(QLatin1Char(','));
    // Drops a thousands separator, so "1,234" is read as 1234.
    if (comma >= 0) digits.remove(comma, 1);
    // Read as the C library would: leading digits, anything after them ignored.
    const std::string s = digits.trimmed().toStdString();
    long long n = std::strtoll(s.c_str(), nullptr, 10);
    if (n < 1) {
        // With signals blocked, setText does not call this slot again; the work goes on below with
        // trace 1. Empty text and plain letters arrive here as well, since both are read as 0.
        const QSignalBlocker block(traceEdit_);
        traceEdit_->setText(QStringLiteral("1"));
        n = 1;
    } else if (n > maxTraces_) {
        // Signals stay on here: with 50 traces, typing 80 sets the text to "50", the nested call
        // plots trace 50, and this outer call has nothing left to do.
        traceEdit_->setText(QString::number(maxTraces_));  // comes back here with the count
        return;
    }
    // Trace 1 lies at the start position: a start of 2 and a step of 0.5 put trace 5 at 4.0000.
    // The first line's header serves for all, as the trace spacing is the same.
    if (sameTraceSpacing_ && !lines_.empty()) {
        if (const std::shared_ptr<GprParam> header = lines_.front()->LegacyGprParam())
            position_->setText(QString::asprintf(
                "%.4f", header->StartPos(displayUnit_) + double(n - 1) * header->StepSize(displayUnit_)));
    }
    // Moves the text cursor behind the last digit without selecting anything, so typing can go on
    // there.
    traceEdit_->end(false);
    currentTrace_ = int(n);
    if (!lines_.empty()) PlotTrace(currentTrace_);
}

// Rebuilds the series of all lines for one trace, counted from 1. Removing the series deletes them
// but leaves the axes in the chart, so the ranges, and with them any zoom, carry over to the next
// trace.
void CChartDlg::PlotTrace(int trace) {
    chart_->removeAllSeries();
    std::vector<double> x, y;
    for (const std::shared_ptr<IGprLineData>& line : lines_) {
        const long long traces = line->TraceCount(), samples = std::max(0LL, line->SampleCount());
        x.clear();
        y.clear();
        if (traces >= trace && samples > 0) {
            const SGprProcessingParam p = line->GprProcessingParam();
            const std::shared_ptr<const SampleArray> data = std::as_const(*line).data();
            // Turns the 1-based trace into the line's own index: a line that begins at trace index
            // 100 shows index 100 for trace 1. The sample index is shifted in the same way.
            const long long t = line->TraceIdxBegin() + trace - 1, s0 = line->SampleIdxBegin();
            x.resize(std::size_t(samples));
            y.resize(std::size_t(samples));
            for (long long c = 0; c < samples; ++c) {
                // The same time formula as in AddLineData, so the curve spans exactly the range
                // measured there.
                x[std::size_t(c)] = double(s0 + c - p.TimeZeroIdx) * p.SampleDeltaT_ns;
                y[std::size_t(c)] = (*data)[t][s0 + c];
            }
        }
        // A line too short for this trace keeps an empty series, so the others keep their colours.
        AddSeries(x.empty() ? nullptr : x.data(), y.empty() ? nullptr : y.data(), int(x.size()),
                  LineDisplayName(*line), 0x33, 0, 2);
    }
}

// Grabs the widget as it stands, so the image carries the current zoom, legend and window size.
QImage CChartDlg::ChartImage() const {
    return view_->grab().toImage();
}

// The extension alone selects the format, and an unknown one is refused before the chart is
// rendered or a file touched. The reason is written only on failure and only if the caller passes
// a string for it.
bool CChartDlg::SaveImage(const QString& path, QString* why) const {
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG"
                         : suffix == QLatin1String("bmp")                                  ? "BMP"
                         : suffix == QLatin1String("png")                                  ? "PNG"
                         : suffix == QLatin1String("gif")                                  ? "GIF"
                                                                                           : nullptr;
    if (!format) {
        if (why) *why = QStringLiteral("Images are saved as .png, .jpg, .bmp or .gif files.");
        return false;
    }
    // Drops the alpha channel, which JPG cannot store, so that each format gets the same pixels.
    const QImage image = ChartImage().convertToFormat(QImage::Format_RGB32);
    std::error_code error;
    const bool saved = WriteImage(image, std::filesystem::path(path.toStdString()), format, &error);
    if (!saved && why)
        *why = QStringLiteral("The image could not be saved to %1: %2")
                   .arg(path,
                        error ? QString::fromStdString(error.message()) : QStringLiteral("encoding failed"));
    return saved;
}

void CChartDlg::ExportImage() {
    QFileDialog dialog(this, QStringLiteral("Export Image"),
                       folders_ ? folders_->StartFolder() : QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("JPG file (*.jpg *.jpeg)"), QStringLiteral("BMP file (*.bmp)"),
                           QStringLiteral("GIF file (*.gif)"), QStringLiteral("PNG file (*.png)")});
    // Added by the file dialog when the user types a name without an extension; SaveImage would
    // refuse such a name.
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    dialog.selectFile(windowTitle() + QStringLiteral(".jpg"));
    if (RunModal(dialog) != kDialogOk || dialog.selectedFiles().isEmpty()) return;
    // Remembered before saving, so the folder is kept even if the save then fails.
    if (folders_) folders_->Remember(dialog.selectedFiles().front());
    QString why;
    if (!SaveImage(dialog.selectedFiles().front(), &why))
        ShowMessageBox(this, QMessageBox::Warning, QString(), why);
}

void CChartDlg::CopyImageToClipboard() const {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(ChartImage());
}

void CChartDlg::Print() {
    QPrinter printer;
    printer.setDocName(QStringLiteral("Printing Title"));
    QPrintDialog dialog(&printer, this);
    if (RunModal(dialog) != kDialogOk) return;
    // Opening a painter on the printer starts the print job, so it waits until the dialog has been
    // accepted.
    QPainter painter(&printer);
    const QImage image = ChartImage();
    const QRect page = painter.viewport();
    QSize size = image.size();
    // An 800 by 600 image on a page of 4000 by 6000 units is scaled to 4000 by 3000: it fills the
    // width and keeps its shape.
    size.scale(page.size(), Qt::KeepAspectRatio);
    painter.setViewport(page.x(), page.y(), size.width(), size.height());
    // Mapping the image's own pixel rectangle onto that viewport lets the image be drawn at 0, 0
    // in its own size, while the painter does the scaling.
    painter.setWindow(image.rect());
    painter.drawImage(0, 0, image);
}

void CChartDlg::DefaultViewLimits() {
    chart_->zoomReset();
    // A click on the button sends no mouse release to the plot, so the state has to be changed
    // here.
    defaultLimits_->setEnabled(false);
}

void CChartDlg::UpdateDefaultLimitsButton() {
    defaultLimits_->setEnabled(chart_->isZoomed());
}

// Fraction 0 is the axis minimum and 1 the maximum. A logarithmic axis is interpolated in
// logarithms: halfway between 1 and 100 is 10, not 50.5. A bound of zero or less has no logarithm,
// and the answer is then 0.
double CChartDlg::AxisValue(const QAbstractAxis* axis, double fraction) const {
    if (const auto* log = qobject_cast<const QLogValueAxis*>(axis)) {
        if (log->min() <= 0 || log->max() <= 0) return 0;
        return std::exp(std::log(log->min()) + fraction * (std::log(log->max()) - std::log(log->min())));
    }
    if (const auto* value = qobject_cast<const QValueAxis*>(axis))
        return value->min() + fraction * (value->max() - value->min());
    return 0;
}

void CChartDlg::ShowCursorValues(const QPointF& viewPoint) {
    const QRectF area = chart_->plotArea();
    if (!horizontal_ || !vertical_ || area.width() <= 0 || area.height() <= 0) return;
    // plotArea is in chart coordinates, so the point goes from view to scene to chart before the
    // two are compared.
    const QPointF p = chart_->mapFromScene(view_->mapToScene(viewPoint.toPoint()));
    const double fx = (p.x() - area.left()) / area.width();
    // Screen y grows downwards while the axis grows upwards, so the fraction is taken from the
    // bottom edge. Nothing is clamped: a cursor outside the plot area gives values beyond the axis
    // range.
    const double fy = (area.bottom() - p.y()) / area.height();
    horizontalValue_->setText(QString::asprintf("%.3f", AxisValue(horizontal_, fx)));
    verticalValue_->setText(QString::asprintf("%.3f", AxisValue(vertical_, fy)));
}

QString CChartDlg::TraceCountText() const {
    return traceCount_->text();
}
QString CChartDlg::PositionText() const {
    return position_->text();
}
QString CChartDlg::HorizontalCaption() const {
    return horizontalCaption_->text();
}
QString CChartDlg::VerticalCaption() const {
    return verticalCaption_->text();
}
QString CChartDlg::HorizontalValueText() const {
    return horizontalValue_->text();
}
QString CChartDlg::VerticalValueText() const {
    return verticalValue_->text();
}
bool CChartDlg::TraceControlsVisible() const {
    // isHidden tells whether the controls themselves were hidden, so the answer also holds before
    // the dialog is on screen, when isVisible would be false.
    return !traceControls_->isHidden();
}

}  // namespace Orlo
