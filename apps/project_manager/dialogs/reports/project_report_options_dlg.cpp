/*
 * Lets the user set the spacing of points along polylines as one number, taken only when OK is
 * pressed. Ask fills the dialog through SetInterval and SetLabel, runs it modally and returns the
 * accepted number or nothing. The held interval and the text in the field can differ while the
 * user types; accept brings them together, and a refused entry leaves the held interval as it was
 * and the dialog open.
 */
#include "apps/project_manager/dialogs/reports/project_report_options_dlg.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/data_exchange.h"

namespace Orlo::ProjectManager {

CProjectReportOptionsDlg::CProjectReportOptionsDlg(QWidget* parent)
    : QDialog(parent), label_(new QLabel(this)), field_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Project Report Options"));
    auto* text = new QLabel(
        QStringLiteral("Please specify the desired interval between outputted points along any polylines in "
                       "report. Setting the interval to 0 will output the raw points used to create the "
                       "polyline."),
        this);
    text->setWordWrap(true);
    // Wide enough that the explanation wraps to a few lines rather than a tall column.
    text->setMinimumWidth(text->fontMetrics().averageCharWidth() * 48);
    field_->setObjectName(QStringLiteral("interval"));
    // Keeps letters out while typing; OK still checks the whole entry and its range.
    field_->setValidator(new QDoubleValidator(field_));
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setBuddy(field_);

    auto* row = new QHBoxLayout;
    row->addWidget(label_);
    row->addWidget(field_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CProjectReportOptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CProjectReportOptionsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Shows the held default, so the field does not start empty. The label has no text until
    // SetLabel is called.
    SetInterval(interval_);
}

CProjectReportOptionsDlg::~CProjectReportOptionsDlg() = default;

// Takes the number without a range check: one outside the limits is shown as it is and refused at
// OK.
void CProjectReportOptionsDlg::SetInterval(double interval) {
    interval_ = interval;
    field_->setText(locale().toString(interval, 'g', 15));
}

void CProjectReportOptionsDlg::SetLabel(const QString& unitName) {
    label_->setText(QStringLiteral("Polyline Output Interval (") + unitName + QStringLiteral("):"));
}

QString CProjectReportOptionsDlg::Label() const {
    return label_->text();
}

void CProjectReportOptionsDlg::accept() {
    // Read through the dialog library's exchange, whose message says what is wrong with the text; told
    // here, so that the dialog's own message seam sees it.
    CDataExchange exchange(true);
    // A local copy takes the entry, so interval_ changes only after both checks have passed.
    double value = interval_;
    int error = 0;
    DDX_Text_DblPrecision(exchange, field_, value, kFieldDecimals, &error, true);
    QString refusal;
    if (error != 0)
        refusal = QString::fromLatin1(error == 1   ? kRealOnlyNumeric
                                      : error == 2 ? kNotRecognisable
                                                   : kRealUnknown);
    else if (value < kMinInterval || value > kMaxInterval)
        refusal = QStringLiteral("Please enter a number between 0 and 10000.");
    // Both limits are accepted: 10000 passes, 10000.5 is refused. Selecting the whole text lets
    // the next keystroke replace it.
    if (!refusal.isEmpty()) {
        ShowValidationMessage(refusal);
        field_->setFocus();
        field_->selectAll();
        return;
    }
    interval_ = value;
    QDialog::accept();
}

// Virtual, so that a subclass can receive the refusal text without a message box opening.
void CProjectReportOptionsDlg::ShowValidationMessage(const QString& text) {
    ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
}

// Nothing is converted here: the result is in the same unit as the interval passed in, and the
// unit name only goes into the label.
std::optional<double> CProjectReportOptionsDlg::Ask(double interval, const QString& unitName,
                                                    QWidget* parent) {
    CProjectReportOptionsDlg dialog(parent);
    dialog.SetInterval(interval);
    dialog.SetLabel(unitName);
    if (RunModal(dialog) != kDialogOk) return std::nullopt;
    return dialog.Interval();
}

}  // namespace Orlo::ProjectManager
