/*
 * Asks for one number of seconds and holds it for the caller. SetLatency writes latency_ and the
 * field together, while typing changes the field alone. accept carries the text back into latency_
 * once it has been read and its sign checked, so a refused or cancelled entry leaves the earlier
 * value.
 */
#include "apps/project_manager/dialogs/positions/gps_latency_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/widgets/data_exchange.h"

namespace Orlo {

using ProjectManager::NumberText;
using ProjectManager::Paragraph;
using ProjectManager::RefuseField;

CGPSLatencyDlg::CGPSLatencyDlg(QWidget* parent) : QDialog(parent), field_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("GPS Latency"));
    field_->setObjectName(QStringLiteral("latency"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Paragraph(QString::fromUtf8("The latency is the difference between when the GPS "
                                                  "receiver obtains its solution and when the data "
                                                  "logger records the information.\nLatency will have the "
                                                  "greatest effect when trying to determine the "
                                                  "position of a fast moving platform."),
                                this, 60));
    layout->addWidget(
        Paragraph(QString::fromUtf8(
                      "The latency time will likely vary based on the GPS receiver and recording device."),
                  this, 60));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Latency (s):"), field_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // Enter in the field then acts as OK.
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGPSLatencyDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGPSLatencyDlg::reject);
    layout->addWidget(buttons);
    // Fills the field at the start, so pressing OK without typing gives 0.
    SetLatency(0.0);
}

CGPSLatencyDlg::~CGPSLatencyDlg() = default;

// Takes the value as given: the range is checked only in accept. The field shows at most 15
// digits, so a third appears as 0.333333333333333.
void CGPSLatencyDlg::SetLatency(double seconds) {
    latency_ = seconds;
    field_->setText(NumberText(seconds));
}

void CGPSLatencyDlg::accept() {
    // The library's exchange says what is wrong with a text that is no number and keeps the dialog open.
    CDataExchange exchange(true);
    // Read into a local, so that latency_ does not change when the text or its sign is refused.
    double value = latency_;
    if (!DDX_Text_DblPrecision(exchange, field_, value, ProjectManager::kFieldDecimals)) return;
    // Zero passes and means no shift; -0.5 is refused, with the field made active for another try.
    if (value < 0) {
        RefuseField(field_, QStringLiteral("Please enter a number above 0"));
        return;
    }
    // Stored before the base call closes the dialog, so code that runs on its accepted signal
    // already finds the new value.
    latency_ = value;
    QDialog::accept();
}

}  // namespace Orlo
