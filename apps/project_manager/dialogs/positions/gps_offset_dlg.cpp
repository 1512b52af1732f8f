/*
 * Collects three antenna distances, one per axis, and holds them for the caller. The captions,
 * fields, unit labels and offsets_ are parallel arrays indexed by EAxis, and the loops here rely
 * on that order. SetOffsets writes numbers to the fields, and accept reads them back, replacing
 * the three together or not at all.
 */
#include "apps/project_manager/dialogs/positions/gps_offset_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/widgets/data_exchange.h"

namespace Orlo {

using ProjectManager::NumberText;
using ProjectManager::Paragraph;

CGPSOffsetDlg::CGPSOffsetDlg(Enum<UNIT_TYPE> unit, QWidget* parent) : QDialog(parent), unit_(unit) {
    setWindowTitle(QStringLiteral("GPS Offset"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Paragraph(QString::fromUtf8("The Lateral, Survey Line and Height offsets define the "
                                                  "difference in position between the GPR and "
                                                  "the GPS antenna. The offset is measured from the center "
                                                  "of the GPR at (0, 0, 0) to the center of the "
                                                  "GPS antenna."),
                                this, 70));
    layout->addWidget(
        Paragraph(QStringLiteral("Standing at the GPR and looking along the survey line; towards "
                                 "the right is positive X, forward is positive Y, and up is "
                                 "positive Z."),
                  this, 70));

    // The unit labels carry the dialog's unit in place of a fixed "m": the offsets are taken in it.
    const QString unitName = QString::fromStdString(CMeasure::UnitToString(unit_));
    // Both arrays follow EAxis: X, Y, Z. Changing the order here alone would put a caption beside
    // another axis's value.
    const char* captions[] = {"Lateral (X):", "Survey Line (Y):", "Height (Z):"};
    const char* names[] = {"lateral", "surveyLine", "height"};
    auto* grid = new QGridLayout;
    for (int axis = 0; axis < 3; ++axis) {
        auto* caption = new QLabel(QString::fromLatin1(captions[axis]), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fields_[axis] = new QLineEdit(this);
        fields_[axis]->setObjectName(QString::fromLatin1(names[axis]));
        caption->setBuddy(fields_[axis]);
        units_[axis] = new QLabel(unitName, this);
        grid->addWidget(caption, axis, 0);
        grid->addWidget(fields_[axis], axis, 1);
        grid->addWidget(units_[axis], axis, 2);
    }
    // Column 3 is empty and takes the spare width, which keeps the unit labels next to their
    // fields.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGPSOffsetDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGPSOffsetDlg::reject);
    layout->addWidget(buttons);
    // Has to come after the loop above, since it writes to the fields made there.
    SetOffsets(0.0, 0.0, 0.0);
}

CGPSOffsetDlg::~CGPSOffsetDlg() = default;

void CGPSOffsetDlg::SetOffsets(double lateral, double surveyLine, double height) {
    // The argument order matches EAxis, so Lateral(), SurveyLine() and Height() each return their
    // own number.
    offsets_ = {lateral, surveyLine, height};
    for (int axis = 0; axis < 3; ++axis) fields_[axis]->setText(NumberText(offsets_[axis]));
}

void CGPSOffsetDlg::accept() {
    // Any number passes, negative or zero; the library's exchange refuses a text that is no number.
    std::array<double, 3> read = offsets_;
    // Reads into a copy that starts from the present offsets. With 1, 2 and "abc" entered, the
    // third field fails and the function returns with offsets_ untouched, not half replaced.
    for (int axis = 0; axis < 3; ++axis) {
        // A new exchange for each field, and a return at the first failure, so the user is told of
        // one field at a time.
        CDataExchange exchange(true);
        if (!DDX_Text_DblPrecision(exchange, fields_[axis], read[axis], ProjectManager::kFieldDecimals))
            return;
    }
    // All three fields were read, so the set is replaced as a whole, before the dialog closes and
    // the caller asks for it.
    offsets_ = read;
    QDialog::accept();
}

}  // namespace Orlo
