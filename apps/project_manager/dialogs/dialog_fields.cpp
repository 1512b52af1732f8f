#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <cmath>
#include <limits>

#include "apps/project_manager/dialogs/dialog_fields_p.h"
#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

std::optional<double> ReadNumber(const QLineEdit* field) {
    if (!field) return std::nullopt;
    const QString text = field->text().trimmed();
    bool ok = false;
    double value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> ReadInteger(const QLineEdit* field) {
    const std::optional<double> value = ReadNumber(field);
    if (!value || *value != std::trunc(*value) || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

QString NumberText(double value) {
    return QString::number(value, 'g', 15);
}

bool RefuseField(QLineEdit* field, const QString& text) {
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
