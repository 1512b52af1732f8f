/*
 * Asks for the distance between lines as one checked number. Ask presets the dialog, runs it and
 * reads the offset back, while accept is the step that lets a typed value replace the preset.
 * CLineOffsetDialogScope plugs Ask in as the provider of line offsets.
 */
#include "dialogs/dialogs/line_offset_dlg.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "gridfile/line_offset.h"

namespace Orlo {

namespace {
const char kNumberMessage[] = "Please enter a number.";
// The bounds are spelled out here, so this text must change together with kMinLineOffset and
// kMaxLineOffset.
const char kRangeMessage[] = "Please enter a number between 0 and 1000.";
}  // namespace

CLineOffsetDlg::CLineOffsetDlg(QWidget* parent)
    : QDialog(parent),
      field_(new QLineEdit(this)),
      unit_(new QLabel(QStringLiteral("m"), this)),
      ok_(new QPushButton(QStringLiteral("OK"), this)) {
    setWindowTitle(QStringLiteral("Enter Line Offset"));
    field_->setObjectName(QStringLiteral("offset"));
    // The validator keeps letters out while typing; OK still checks the whole entry.
    auto* validator = new QDoubleValidator(kMinLineOffset, kMaxLineOffset, 15, field_);
    field_->setValidator(validator);
    field_->setMinimumWidth(160);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &CLineOffsetDlg::accept);

    auto* row = new QHBoxLayout(this);
    row->addWidget(field_, 1);
    row->addWidget(unit_);
    row->addSpacing(24);
    row->addWidget(ok_);
    SetOffset(kDefaultLineOffset);
}

CLineOffsetDlg::~CLineOffsetDlg() = default;

// The value is not range checked here; only accept compares an entry with the limits.
void CLineOffsetDlg::SetOffset(double offset) {
    offset_ = offset;
    // The shortest form that gives the value back: 0.1 shows as "0.1".
    field_->setText(locale().toString(offset, 'g', 15));
}

void CLineOffsetDlg::accept() {
    const QString text = field_->text().trimmed();
    bool ok = false;
    // On screen the user's own number form; the plain form with a point is understood too.
    double value = locale().toDouble(text, &ok);
    if (!ok) value = QLocale::c().toDouble(text, &ok);
    // Parsing can yield infinity or NaN. NaN must be caught here, because both range comparisons
    // below are false for it.
    if (!ok || !std::isfinite(value)) {
        ShowValidationMessage(QString::fromLatin1(kNumberMessage));
        field_->setFocus();
        field_->selectAll();
        return;
    }
    if (value < kMinLineOffset || value > kMaxLineOffset) {
        ShowValidationMessage(QString::fromLatin1(kRangeMessage));
        field_->setFocus();
        field_->selectAll();
        return;
    }
    offset_ = value;
    QDialog::accept();
}

void CLineOffsetDlg::ShowValidationMessage(const QString& text) {
    QMessageBox::warning(this, windowTitle(), text);
}

double CLineOffsetDlg::Ask(double preset, QWidget* parent) {
    CLineOffsetDlg dialog(parent);
    dialog.SetOffset(preset);
    // The result of exec() is not needed: offset_ still holds the preset unless accept took a
    // valid entry.
    dialog.exec();
    return dialog.Offset();
}

// The QPointer turns null if the parent is destroyed before this scope; the dialog then opens
// without a parent.
CLineOffsetDialogScope::CLineOffsetDialogScope(QWidget* parent)
    : CScopedLineOffsetProvider([owner = QPointer<QWidget>(parent)](double preset) {
          return CLineOffsetDlg::Ask(preset, owner.data());
      }) {}

}  // namespace Orlo
