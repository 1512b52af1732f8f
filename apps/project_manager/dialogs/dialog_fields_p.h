#pragma once
// The number fields of the project manager's small dialogs: how a field's text is read and written, and
// how a refused entry is answered.

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace Orlo::ProjectManager {

/// The decimals to which the dialogs' real-number fields are read through the dialog library's exchange
/// (DDX_Text_DblPrecision): fine enough that no value a user types or a conversion shows is changed.
inline constexpr int kFieldDecimals = 12;

/// The field's number as the dialog library's exchange reads it (to kFieldDecimals), without a message:
/// `fallback` when its text is no number. For reads that check or convert the value themselves.
double QuietNumber(QLineEdit* field, double fallback = 0);
/// The shortest text (at most 15 significant digits) that reads back as `value`.
QString NumberText(double value);
/// Tells the user `text` in a box over the field's window, then makes the field active with its text
/// selected. Returns false, for the caller to return.
bool RefuseField(QLineEdit* field, const QString& text);
/// A label that wraps `text` as a paragraph about `columns` average characters wide.
QLabel* Paragraph(const QString& text, QWidget* parent, int columns);

}  // namespace Orlo::ProjectManager
