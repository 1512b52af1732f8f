#pragma once
// The number fields of the project manager's small dialogs: how a field's text is read and written, and
// how a refused entry is answered.

#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace Orlo::ProjectManager {

/// The framework's prompts for a field that holds no number.
inline constexpr char kEnterNumber[] = "Please enter a number.";
inline constexpr char kEnterInteger[] = "Please enter an integer.";

/// The field's number: the plain form with a point, or the user's own number form; blanks around it are
/// ignored. Nothing for text that is not a finite number.
std::optional<double> ReadNumber(const QLineEdit* field);
/// The field's whole number, read as ReadNumber reads; nothing when it is not one.
std::optional<int> ReadInteger(const QLineEdit* field);
/// The shortest text (at most 15 significant digits) that reads back as `value`.
QString NumberText(double value);
/// Tells the user `text` in a box over the field's window, then makes the field active with its text
/// selected. Returns false, for the caller to return.
bool RefuseField(QLineEdit* field, const QString& text);
/// A label that wraps `text` as a paragraph about `columns` average characters wide.
QLabel* Paragraph(const QString& text, QWidget* parent, int columns);

}  // namespace Orlo::ProjectManager
