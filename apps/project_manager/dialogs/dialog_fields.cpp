/*
 * Reads, writes and refuses entries for the project manager's small dialogs, and builds their
 * wrapped explanation labels.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/modal_run.h"
#include "dialogs/widgets/data_exchange.h"

namespace Orlo::ProjectManager {

double QuietNumber(QLineEdit* field, double fallback) {
    if (!field) return fallback;
    CDataExchange exchange(true);
    double value = fallback;
    // The result is ignored: `value` starts as the fallback, which is what a caller gets for a
    // text that is no number.
    DDX_Text_DblPrecision(exchange, field, value, kFieldDecimals, nullptr, true);
    return value;
}

QString NumberText(double value) {
    // The 'g' format drops trailing zeros, so 0.5 gives "0.5" and 0 gives "0"; from 1e15 up it
    // changes to exponent form.
    return QString::number(value, 'g', 15);
}

bool RefuseField(QLineEdit* field, const QString& text) {
    // A null field still gets the message, in a box without a parent.
    ShowMessageBox(field ? field->window() : nullptr, QMessageBox::Warning, {}, text);
    if (field) {
        field->setFocus();
        field->selectAll();
    }
    return false;
}

QLabel* Paragraph(const QString& text, QWidget* parent, int columns) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Wide enough for an explanation to read as a paragraph rather than a column of words.
    label->setMinimumWidth(label->fontMetrics().averageCharWidth() * columns);
    return label;
}

}  // namespace Orlo::ProjectManager
