/*
 * Collects the layers, step and chart size for a pavement structure report, then computes it for
 * the preview or writes one CSV table for each line. Both commands pass through SelectBoundaries,
 * which reads the step, raises it to the lines' own step if needed, gathers the ticked rows and
 * has the source compute the lines. Layer velocities are edited in a single line edit laid over
 * the table cell, and only accepted values reach the table. Step and width live in the kept
 * settings together with their units, so they can follow a changed display unit. The fields use
 * display units, and the step and velocities are converted to metres for the source.
 */
#include "apps/project_manager/dialogs/reports/pavement_structure_dlg.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "database/core/db_fwd.h"
#include "database/interp/report.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/data_exchange.h"
#include "dialogs/widgets/edit_validation.h"
#include "dialogs/win_messenger.h"
#include "platform/ui/wait_cursor.h"
#include "utils/core/units/measure.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"
#include "utils/files/orlo_file.h"
#include "utils/files/stored_path.h"

namespace Orlo::ProjectManager {

namespace {

// The limits are held in metres and converted to the display unit where a velocity is checked.
constexpr double kMinVelocity = 0.01;  // metres per nanosecond
constexpr double kMaxVelocity = 0.3;
constexpr double kTolerance = DBL_EPSILON;  // 2^-52
constexpr int kMetre = UNIT_TYPE::METER;
constexpr int kFoot = UNIT_TYPE::FOOT;
// A speed unit carries the length unit in its upper 16 bits and the time unit in its lower 16.
constexpr int kMetresPerNs = (UNIT_TYPE::METER << 16) | UNIT_TYPE::NANOSECOND;
constexpr int kFeetPerNs = (UNIT_TYPE::FOOT << 16) | UNIT_TYPE::NANOSECOND;

// The dialog's numbers are written with a point, as its fields read them.
QString FixedText(double value, int decimals) {
    return QString::fromStdString(NumberText::Fixed(value, decimals));
}

/// The boundary of `line` named `name`, or none.
const SPavementBoundary* FindBoundary(const SPavementLine& line, const std::string& name) {
    for (const SPavementBoundary& b : line.boundaries)
        if (b.name == name) return &b;
    return nullptr;
}

/// The file name a line's CSV table gets: its name made fit for a file name.
std::string CsvStem(const std::string& lineName) {
    std::string stem = lineName;
    if (!cfile::SanitizeName(stem, false) || stem.empty()) stem = "_";
    return stem;
}

void Message(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("Error"),
             QMessageBox::Icon icon = QMessageBox::Warning) {
    ShowMessageBox(parent, icon, caption, text);
}

}  // namespace

// Builds the table with all layers ticked and brings the kept step and width into the display unit
// before they are shown. The velocity edit is a child of the table's viewport, because
// StartVelocityEdit places it with coordinates of that viewport.
CPavementStructureReportDlg::CPavementStructureReportDlg(IPavementStructureSource& source, QWidget* parent,
                                                         PavementPreviewRunner preview,
                                                         CsvFolderOpener csvFolder,
                                                         SPavementReportSettings* settings)
    : QDialog(parent),
      source_(source),
      kept_(settings ? *settings : ownSettings_),
      layers_(new QTableWidget(0, 3, this)),
      velocityEdit_(new QLineEdit(layers_->viewport())),
      checkAll_(new QCheckBox(QStringLiteral("Check all"), this)),
      step_(new QLineEdit(this)),
      width_(new QLineEdit(this)),
      auto_(new QRadioButton(QStringLiteral("Auto"), this)),
      manual_(new QRadioButton(QStringLiteral("Manual"), this)),
      depth_(new QLineEdit(this)),
      preview_(std::move(preview)),
      csvFolder_(std::move(csvFolder)) {
    setWindowTitle(QStringLiteral("Pavement Structure Report"));
    const bool metric = Metric();
    unitName_ = QString::fromStdString(CMeasure::UnitToString(metric ? kMetre : kFoot));
    velocityUnit_ = QString::fromStdString(CMeasure::UnitToString(metric ? kMetresPerNs : kFeetPerNs));
    const int unit = metric ? kMetre : kFoot;

    // The kept step and width follow the display unit; the default width of 500 m is 1000 ft, not 1640.
    SPavementReportSettings& kept = kept_;
    // The unit is stored with the value, so a value already in the display unit is not converted
    // twice. A step of 1 m becomes about 3.281 ft once, and the unit then reads feet.
    if (kept.stepUnit != unit) {
        kept.step = Convert(kept.step, kept.stepUnit, unit);
        kept.stepUnit = unit;
    }
    if (kept.widthUnit != unit) {
        if (kept.width == 500.0)
            kept.width = 1000.0;
        else
            kept.width = Convert(kept.width, kept.widthUnit, unit);
        kept.widthUnit = unit;
    }
    step_->setObjectName(QStringLiteral("reportStep"));
    step_->setText(FixedText(kept.step, 3));
    width_->setObjectName(QStringLiteral("chartWidth"));
    width_->setText(FixedText(kept.width, 0));
    depth_->setObjectName(QStringLiteral("chartDepth"));

    layers_->setObjectName(QStringLiteral("layers"));
    layers_->setHorizontalHeaderLabels(
        {QStringLiteral(" "), QStringLiteral("Layer"), QStringLiteral("Velocity (%1)").arg(velocityUnit_)});
    layers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    layers_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table itself edits nothing: velocities change only through velocityEdit_, where the
    // range check cannot be passed by.
    layers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layers_->verticalHeader()->hide();
    layers_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layers_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layers_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // One row for each boundary: tick box, name, velocity. SelectBoundaries reads the same three
    // columns back, so their order must stay the same in both places.
    for (const std::string& name : source_.BoundaryNames()) {
        const int row = layers_->rowCount();
        layers_->insertRow(row);
        auto* check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        check->setCheckState(Qt::Checked);
        layers_->setItem(row, 0, check);
        auto* nameItem = new QTableWidgetItem(QString::fromStdString(name));
        nameItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        layers_->setItem(row, 1, nameItem);
        const auto velocity = source_.BoundaryVelocity(name);
        // A boundary without a velocity of its own starts with the default for the display unit.
        // The cell's text is the only place where the dialog holds the velocity.
        auto* velocityItem = new QTableWidgetItem(velocity ? FixedText(*velocity, 3) : DefaultVelocity());
        velocityItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        velocityItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layers_->setItem(row, 2, velocityItem);
    }
    checkAll_->setChecked(true);
    velocityEdit_->setObjectName(QStringLiteral("velocityEdit"));
    velocityEdit_->hide();
    // The filter lets the dialog see Enter before the line edit does.
    velocityEdit_->installEventFilter(this);

    connect(layers_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 2) StartVelocityEdit(row);
    });
    // A tick box or a velocity that changes closes the open edit. The connection is made after the
    // rows are filled, so filling them does not trigger it.
    connect(layers_, &QTableWidget::itemChanged, velocityEdit_, &QWidget::hide);
    connect(checkAll_, &QCheckBox::clicked, this, [this](bool checked) {
        for (int row = 0; row < layers_->rowCount(); ++row)
            layers_->item(row, 0)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    });
    // textEdited reports only the user's typing, so texts set by the dialog itself are not checked
    // here.
    connect(velocityEdit_, &QLineEdit::textEdited, this,
            [this] { ValidateEditNo(velocityEdit_, false, -1, -1, 3); });
    connect(velocityEdit_, &QLineEdit::editingFinished, this, [this] {
        // An edit that is already hidden has been dealt with, so a late signal must not read it
        // again.
        if (velocityEdit_->isVisible()) FinishVelocityEdit();
    });
    connect(step_, &QLineEdit::textEdited, this, [this] {
        // The kept step follows the typing as long as the text is valid; ReadStep still reads the
        // field again before a command uses it.
        if (ValidateEditNo(step_, true, -1, -1, 3)) kept_.step = QuietNumber(step_, kept_.step);
    });
    // The width is checked when the field is left, not at each key, since a number half typed may
    // still be below the minimum.
    connect(width_, &QLineEdit::editingFinished, this, &CPavementStructureReportDlg::CheckWidth);
    connect(auto_, &QRadioButton::toggled, depth_, [this](bool on) { depth_->setEnabled(!on); });
    auto_->setChecked(true);
    // The depth field is open only for "Manual"; with "Auto" its text is ignored and a depth of 0
    // is handed on.
    depth_->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Select layers to report:"), this), 1);
    top->addWidget(checkAll_);

    auto* stepRow = new QHBoxLayout;
    stepRow->addWidget(step_);
    stepRow->addWidget(new QLabel(unitName_, this));
    auto* options = new QFormLayout;
    options->addRow(QStringLiteral("Report step:"), stepRow);

    auto* chart = new QGroupBox(QStringLiteral("Chart"), this);
    auto* depthRow = new QHBoxLayout;
    depthRow->addWidget(auto_);
    depthRow->addWidget(manual_);
    depthRow->addWidget(depth_);
    // The depth is given in the small unit, mm or inches, while step and width use metres or feet.
    depthRow->addWidget(new QLabel(metric ? QStringLiteral("mm") : QStringLiteral("inches"), chart));
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(width_);
    widthRow->addWidget(new QLabel(unitName_, chart));
    auto* chartForm = new QFormLayout(chart);
    chartForm->addRow(QStringLiteral("Depth:"), depthRow);
    chartForm->addRow(QStringLiteral("Width:"), widthRow);

    auto* buttons = new QDialogButtonBox(this);
    // The action role keeps the dialog open after either command, so the options can be changed
    // and run again.
    QPushButton* generate =
        buttons->addButton(QStringLiteral("Generate Report"), QDialogButtonBox::ActionRole);
    QPushButton* csv = buttons->addButton(QStringLiteral("Export CSV"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    generate->setObjectName(QStringLiteral("generateReport"));
    csv->setObjectName(QStringLiteral("exportCsv"));
    // Enter in the dialog presses this button, which is why eventFilter has to keep Enter in the
    // velocity edit to itself.
    generate->setDefault(true);
    connect(generate, &QPushButton::clicked, this, &CPavementStructureReportDlg::OnGenerateReport);
    connect(csv, &QPushButton::clicked, this, &CPavementStructureReportDlg::OnExportCsv);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(layers_, 1);
    layout->addLayout(options);
    layout->addWidget(chart);
    layout->addWidget(buttons);
}

CPavementStructureReportDlg::~CPavementStructureReportDlg() = default;

// Both texts stand for the same speed: 0.1 m/ns divided by 0.3048 is 0.328 ft/ns.
QString CPavementStructureReportDlg::DefaultVelocity() const {
    return Metric() ? QStringLiteral("0.100") : QStringLiteral("0.328");
}

// Puts the shared line edit over the velocity cell of `row` and remembers the row, as
// FinishVelocityEdit needs it to know where the value goes. The edit starts with the cell's
// present text, all selected, so typing replaces it.
void CPavementStructureReportDlg::StartVelocityEdit(int row) {
    QTableWidgetItem* cell = layers_->item(row, 2);
    if (!cell) return;
    editRow_ = row;
    const QRect rect = layers_->visualItemRect(cell);
    // Three pixels less in width and four in height leave the cell's grid lines visible around the
    // edit.
    velocityEdit_->setGeometry(rect.adjusted(0, 0, -3, -4));
    velocityEdit_->setText(cell->text());
    velocityEdit_->show();
    velocityEdit_->raise();
    velocityEdit_->setFocus();
    velocityEdit_->selectAll();
}

// Ends the edit by Enter or by loss of focus. An accepted text goes into the cell as typed and
// hides the edit. A refused one leaves the cell as it was, and the edit stays open with the
// default velocity; the result tells which of the two happened.
bool CPavementStructureReportDlg::FinishVelocityEdit() {
    int error = 0;
    CDataExchange exchange(true);
    double read = 0;
    DDX_Text_DblPrecision(exchange, velocityEdit_, read, kFieldDecimals, &error, true);
    const std::optional<double> value = error == 0 ? std::optional<double>(read) : std::nullopt;
    const int unit = Metric() ? kMetresPerNs : kFeetPerNs;
    const double minimum = Convert(kMinVelocity, kMetresPerNs, unit);
    const double maximum = Convert(kMaxVelocity, kMetresPerNs, unit);
    // Both ends of the range are accepted. In feet the range 0.01 to 0.3 m/ns is about 0.0328 to
    // 0.9843, shown in the message as 0.033 and 0.984, and both of these pass.
    const bool accepted = value && *value != 0 &&
                          (DefinitelyGreaterThan(*value, minimum, kTolerance) ||
                           ApproximatelyEqual(*value, minimum, kTolerance)) &&
                          (!DefinitelyGreaterThan(*value, maximum, kTolerance));
    if (accepted) {
        if (QTableWidgetItem* cell = layers_->item(editRow_, 2)) cell->setText(velocityEdit_->text());
        // Writing an unchanged text raises no itemChanged, so the edit is hidden here as well.
        velocityEdit_->hide();
        return true;
    }
    // The box takes the focus: the edit must not answer its own focus loss a second time.
    velocityEdit_->blockSignals(true);
    Message(this, QStringLiteral("Please enter a velocity between %1 %2 and %3 %2")
                      .arg(FixedText(minimum, 3), velocityUnit_, FixedText(maximum, 3)));
    velocityEdit_->setText(DefaultVelocity());
    velocityEdit_->blockSignals(false);
    return false;
}

bool CPavementStructureReportDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the velocity edit ends the edit, not the dialog.
    if (watched == velocityEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            FinishVelocityEdit();
            // Reporting the key as handled keeps it from the line edit too, so Enter does not also
            // raise editingFinished and end the edit a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool CPavementStructureReportDlg::ReadStep() {
    // The step is shown with three decimals and taken as shown; a text that is no number is refused with
    // its reason, and the command goes no further.
    CDataExchange exchange(true);
    return DDX_Text_DblPrecision(exchange, step_, kept_.step, 3);
}

// Runs when the width field is left. A text that is no number, or a width below 1, is answered
// with a message and replaced by the default; the kept width is set only from an accepted value.
void CPavementStructureReportDlg::CheckWidth() {
    int error = 0;
    CDataExchange exchange(true);
    double read = 0;
    DDX_Text_DblPrecision(exchange, width_, read, kFieldDecimals, &error, true);
    const std::optional<double> value = error == 0 ? std::optional<double>(read) : std::nullopt;
    if (!value || *value == 0 || DefinitelyLessThan(*value, 1, kTolerance)) {
        // The message box takes the focus, and that must not raise editingFinished again for the
        // text being refused.
        width_->blockSignals(true);
        Message(this, QStringLiteral("Chart width should not be less than 1 (m/ft). "));
        width_->setText(Metric() ? QStringLiteral("500") : QStringLiteral("1000"));
        width_->blockSignals(false);
        return;
    }
    kept_.width = *value;
}

// Gathers what both commands need and has the source compute the lines. Returns none, after
// telling the user where there is an error, when the step cannot be read, the user declines the
// larger step, no layer is ticked or the source fails. `reportMode` is true for the report, which
// also needs the velocities; for the CSV export that list stays empty.
std::optional<CPavementStructureReportDlg::SSelection> CPavementStructureReportDlg::SelectBoundaries(
    bool reportMode) {
    SPavementReportSettings& kept = kept_;
    if (!ReadStep()) return std::nullopt;
    const double lineStep = source_.LargestLineStep();
    const double larger = std::max(kept.step, lineStep);
    // The step differs from the larger of the two only when it is smaller than the line step. A
    // step of 0.1 with lines at 0.25 asks and continues with 0.25; a step of 0.5 goes on without a
    // question.
    if (!ApproximatelyEqual(kept.step, larger, kTolerance)) {
        if (ShowMessageBox(
                this, QMessageBox::Warning, QStringLiteral("Warning"),
                QStringLiteral("The report step %1 is too small for the selected lines.\nLine step "
                               "size %2 will be used instead for the report. Do you want to "
                               "continue?")
                    .arg(FixedText(kept.step, 3), FixedText(lineStep, 3)),
                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return std::nullopt;
        // The raised step is kept and shown, so the next run does not ask again for the same
        // lines.
        kept.step = lineStep;
        step_->setText(FixedText(kept.step, 3));
    }
    const int unit = Metric() ? kMetre : kFoot;
    SSelection selection;
    selection.step = kept.step;
    // The source works in metres, while selection.step stays in the display unit for the preview
    // and the table.
    const double stepMetres = Convert(kept.step, unit, kMetre);
    for (int row = 0; row < layers_->rowCount(); ++row) {
        if (layers_->item(row, 0)->checkState() != Qt::Checked) continue;
        selection.names.push_back(layers_->item(row, 1)->text().toStdString());
        if (reportMode)
            selection.velocities.push_back(Convert(layers_->item(row, 2)->text().toDouble(), unit, kMetre));
    }
    if (selection.names.empty()) {
        Message(this, QStringLiteral("No boundary is selected!"));
        return std::nullopt;
    }
    // The call takes the names by reference and on failure leaves its error texts in them, so the
    // user's choice is copied first for the message.
    const std::vector<std::string> chosen = selection.names;
    bool determined = false;
    {
        // The block ends the wait cursor before a message box can open.
        const Ui::CWaitCursor wait;
        determined = source_.DeterminePavementStructure(selection.velocities, selection.names, stepMetres,
                                                        reportMode, selection.lines, selection.colours);
    }
    if (!determined) {
        QString text = QStringLiteral("You chose boundary(ies):\n");
        for (const std::string& name : chosen) text += QString::fromStdString(name) + QLatin1Char('\n');
        text += QStringLiteral("\nERROR:\n");
        for (const std::string& error : selection.names)
            text += QString::fromStdString(error) + QLatin1Char('\n');
        ShowMessageBox(this, QMessageBox::Critical, QString(QLatin1Char(' ')), text);
        return std::nullopt;
    }
    return selection;
}

// Checks the step against the chart width before the costly computation, then moves the result
// into the preview's input. The selection is empty afterwards, so nothing may read it once the
// input is filled.
void CPavementStructureReportDlg::OnGenerateReport() {
    SPavementReportSettings& kept = kept_;
    if (!ReadStep()) return;
    // The field is read again here because the kept width changes only when the field was left
    // with a valid value.
    kept.width = QuietNumber(width_, kept.width);
    // A step of 600 with a width of 500 is refused, while equal values pass.
    if (DefinitelyGreaterThan(kept.step, kept.width, kTolerance)) {
        Message(this, QStringLiteral("The report step should be less than, or equal to chart width."),
                QStringLiteral("Error"), QMessageBox::Critical);
        return;
    }
    auto selection = SelectBoundaries(true);
    if (!selection) return;
    SPavementReportInput input;
    input.lines = std::move(selection->lines);
    input.names = std::move(selection->names);
    input.colours = std::move(selection->colours);
    input.velocities = std::move(selection->velocities);
    input.step = selection->step;
    input.width = kept.width;
    // Zero tells the preview to choose the depth itself, as "Auto" asks.
    input.depth = manual_->isChecked() ? QuietNumber(depth_) : 0;
    input.projectName = source_.ProjectName();
    input.unitName = unitName_.toStdString();
    if (preview_) preview_(std::move(input), this);
}

// Builds one line's table as text: a heading row, then a row for each step from the first to the
// last point of the chosen boundaries, with position, thicknesses and GPS coordinates. Positions
// and `step` are in the display unit. A line without points, or a step that is not above zero,
// gives the heading row alone.
std::string CPavementStructureReportDlg::CsvTable(const SPavementLine& line,
                                                  const std::vector<std::string>& names, double step,
                                                  const std::string& unitName, bool metric,
                                                  const std::optional<std::pair<int, char>>& zone) {
    using DB::CSV;
    std::string out;
    // Each cell brings its own comma, so every row, the heading included, ends with one.
    auto cell = [&out](const char* text) {
        out += text;
        out += ',';
    };
    auto quoted = [&cell](const std::string& text) { cell(DB::WrapString(text.c_str(), CSV)); };
    quoted("Position(" + unitName + ")");
    for (const std::string& name : names) quoted(name + "(" + unitName + ")");
    // With zone 17 and letter T the heading reads "UTM Easting (17T)"; without a zone the plain
    // names are used.
    if (zone) {
        const std::string z = std::to_string(zone->first) + zone->second;
        for (const std::string& h : {std::string("Latitude"), std::string("Longitude"),
                                     "UTM Easting (" + z + ")", "UTM Northing (" + z + ")"})
            quoted(h);
    } else {
        for (const char* h : {"Latitude", "Longitude", "UTM Easting", "UTM Northing"}) quoted(h);
    }
    std::vector<const SPavementBoundary*> boundaries;
    double first = HUGE_VAL, last = -HUGE_VAL;
    for (const std::string& name : names) {
        const SPavementBoundary* b = FindBoundary(line, name);
        // A boundary the line does not have is stored as null, which keeps the columns in step
        // with the headings.
        boundaries.push_back(b);
        if (b && !b->points.empty()) {
            // Looking only at the first and last point requires the points to be sorted by
            // position.
            first = std::min(first, b->points.front().position);
            last = std::max(last, b->points.back().position);
        }
    }
    // Without points `first` stays at plus and `last` at minus infinity, so the comparison holds.
    // The test on `step` also catches NaN and keeps the loop below from running without end.
    if (!(step > 0) || first > last) return out;
    const int unit = metric ? kMetre : kFoot;
    for (long i = 0;; ++i) {
        // Multiplying instead of adding the step up keeps rounding errors from growing along the
        // line. From 0 to 1 with a step of 0.25 the rows are 0, 0.25, 0.5, 0.75 and 1.
        const double position = first + static_cast<double>(i) * step;
        // Compared at three decimals, so a last position missed by mere rounding still gets its
        // row.
        if (GreaterThan(position, last, 3)) break;
        // The line break comes before each row, so the text does not end with one.
        out += "\r\n";
        cell(DB::WrapReal(position, CSV, 3));
        for (const SPavementBoundary* b : boundaries) {
            const SPavementPoint* found = nullptr;
            if (b)
                for (const SPavementPoint& p : b->points)
                    if (DEquals(p.position, position, 3)) found = &p;
            // A missing point and a thickness of zero both give a blank cell, which keeps the
            // row's columns aligned.
            if (found && found->thickness > 0)
                cell(DB::WrapReal(found->thickness, CSV, 3));
            else
                cell(" ");
        }
        const SPavementGps* gps = nullptr;
        if (zone) {
            // GPS positions are in metres, so a row at 10 ft looks for the one at 3.048.
            const double metres = Convert(position, unit, kMetre);
            for (const auto& list : line.gps)
                for (const SPavementGps& g : list)
                    if (DEquals(g.position, metres, 3)) {
                        gps = &g;
                        break;
                    }
        }
        if (gps) {
            // Degrees need seven decimals, about a centimetre on the ground; eastings and
            // northings make do with three.
            cell(DB::WrapReal(gps->latitude, CSV, 7));
            cell(DB::WrapReal(gps->longitude, CSV, 7));
            cell(DB::WrapReal(gps->easting, CSV, 3));
            cell(DB::WrapReal(gps->northing, CSV, 3));
        } else {
            // Four cells, one for each coordinate heading, also when there is no zone and no
            // search was made.
            for (int k = 0; k < 4; ++k) quoted("N/A");
        }
    }
    return out;
}

// Computes the lines first, then asks for the folder, so a selection that fails never reaches the
// folder choice. Tables are written one after another; the first write error stops the export, and
// the files written before it remain.
void CPavementStructureReportDlg::OnExportCsv() {
    const auto selection = SelectBoundaries(false);
    if (!selection) return;
    std::string picked;
    if (!GetFolder("Select target folder for the CSV", picked, nullptr)) return;
    const std::filesystem::path folder(picked);
    std::error_code error;
    // The error code form reports an unreadable path as no folder instead of throwing.
    if (!std::filesystem::is_directory(folder, error)) {
        Message(this, QStringLiteral("That folder does not exist, please select another folder"));
        return;
    }
    // A file of the folder named like a line's table, whatever its extension, asks once.
    bool present = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        for (const SPavementLine& line : selection->lines)
            if (entry.path().stem().string() == CsvStem(line.name)) present = true;
    if (present) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("VADRO_Project"),
                        QStringLiteral("Some CSV files are already existing, overwrite anyway?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setDefaultButton(QMessageBox::No);
        RunModal(box);
        // Only a click on Yes goes on; No and closing the box both leave the folder as it is.
        if (box.clickedButton() != box.button(QMessageBox::Yes)) return;
    }
    const auto zone = source_.UtmZone();
    std::set<std::filesystem::path> taken;
    QStringList clashes;
    for (const SPavementLine& line : selection->lines) {
        // Line names come from the project: made fit for a file name and kept inside the chosen folder.
        const auto file = CheckedJoin(folder, CsvStem(line.name) + ".csv");
        // Two lines whose names become the same file name would write one table over the other: the first
        // keeps the file, the others are not written and are named afterwards.
        if (file && !taken.insert(*file).second) {
            clashes << QString::fromStdString(file->string() +
                                              ": another line of the report has the same file name");
            continue;
        }
        std::ofstream out;
        // Binary mode writes the table's "\r\n" unchanged, where text mode on Windows would add
        // another carriage return.
        if (file) out.open(*file, std::ios::binary | std::ios::trunc);
        if (out) {
            out << CsvTable(line, selection->names, selection->step, unitName_.toStdString(), Metric(), zone);
            // Closing flushes the last data, and a failure there, such as a full disk, marks the
            // stream, so the check below must come after it.
            out.close();
        }
        // A name that cannot be joined to the folder is treated like a failed write.
        if (!file || !out) {
            Message(this,
                    QStringLiteral("Could not write report file. Please close it if it's already opened."));
            return;
        }
    }
    // Clashes are reported together at the end, since they do not stop the other tables, and the
    // folder is still shown.
    if (!clashes.isEmpty())
        Message(this, QStringLiteral("Some report files could not be written:\n") +
                          clashes.join(QLatin1Char('\n')));
    const QString shown = QString::fromStdString(folder.string());
    // A supplied opener replaces the desktop's own way of showing the folder.
    if (csvFolder_)
        csvFolder_(shown);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(shown));
}

}  // namespace Orlo::ProjectManager
