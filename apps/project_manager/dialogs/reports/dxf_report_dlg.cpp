/*
 * Lets the user pick the coordinate system for a DXF export. Ask runs the whole exchange: it
 * selects the starting index, shows the dialog modally and returns the system confirmed with OK.
 * The stored system and the list's selection are separate, and accept() copies the selection into
 * the stored value.
 */
#include "apps/project_manager/dialogs/reports/dxf_report_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

CDXFReportDlg::CDXFReportDlg(QWidget* parent) : QDialog(parent), list_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("DXF Report Options"));
    list_->setObjectName(QStringLiteral("coordinateSystem"));
    // The order must match ECoordinateSystem, since the list index is used as its value.
    list_->addItems({QStringLiteral("Project"), QStringLiteral("UTM"), QStringLiteral("LatLong")});
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Coordinate System:"), list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDXFReportDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDXFReportDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    SetCoordinateSystem(coordinateSystem_);
}

CDXFReportDlg::~CDXFReportDlg() = default;

// An index such as 7 is stored unchanged but selects nothing, so OK is refused until the user
// picks an entry.
void CDXFReportDlg::SetCoordinateSystem(int index) {
    coordinateSystem_ = index;
    list_->setCurrentIndex(index >= kProjectCoordinates && index <= kLatLong ? index : -1);
}

void CDXFReportDlg::accept() {
    const int index = list_->currentIndex();
    // The stored system stays untouched on refusal; an empty selection has index -1.
    if (index < kProjectCoordinates || index > kLatLong) {
        ShowValidationMessage(QStringLiteral("Please choose a coordinate system."));
        list_->setFocus();
        return;
    }
    coordinateSystem_ = index;
    QDialog::accept();
}

void CDXFReportDlg::ShowValidationMessage(const QString& text) {
    ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
}

std::optional<int> CDXFReportDlg::Ask(int index, QWidget* parent) {
    CDXFReportDlg dialog(parent);
    dialog.SetCoordinateSystem(index);
    // Any result other than OK counts as a cancel.
    if (RunModal(dialog) != kDialogOk) return std::nullopt;
    return dialog.CoordinateSystem();
}

}  // namespace Orlo::ProjectManager
