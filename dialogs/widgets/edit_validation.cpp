/*
 * Checks number fields, fits a picture into a rectangle and reports the default printer's name.
 * ValidateEditNo works in two stages, first the characters, then the range, and returns at the
 * first that changes the text. The printer function looks at a per-thread pointer to the innermost
 * CScopedPrinterLookup before it turns to Qt; those objects form a chain through outer_.
 */
#include "dialogs/widgets/edit_validation.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrinterInfo>
#include <cstring>
#include <utility>

#include "dialogs/modal_run.h"
#include "utils/core/units/number_text.h"
#include "utils/core/units/numeric.h"

namespace Orlo {

namespace {

// The box's numbers are written with a point, as they are read.
QString FixedText(double value, int decimals) {
    return QString::fromStdString(NumberText::Fixed(value, std::max(0, decimals)));
}

thread_local CScopedPrinterLookup* t_printer_lookup = nullptr;

std::optional<std::string> SystemDefaultPrinter() {
    const QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

}  // namespace

bool ValidateEditNo(QLineEdit* edit, bool negative, double minimum, double maximum, int decimals) {
    if (!edit) return false;
    const QString text = edit->text();
    bool point = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // isDigit also accepts the digits of other scripts, so the character is held to ASCII.
        bool allowed = c.isDigit() && c.unicode() < 128;
        if (c == QLatin1Char('.') && !point) allowed = point = true;
        if (c == QLatin1Char('-') && i == 0 && negative) allowed = true;
        if (!allowed) {
            // The text 1.2.3 becomes 1.2, and 12a4 becomes 12. setText emits textChanged, so a
            // slot on that signal that calls this function runs again, nested, with the shortened
            // text.
            edit->setText(text.left(i));
            edit->setCursorPosition(i);
            return false;
        }
    }
    const double value = NumberText::ToDouble(text.toStdString());
    if (minimum == -1 && maximum == -1) return true;
    // With one decimal and a maximum of 10, 10.04 rounds to 10.0 and passes.
    const double v = Round(value, decimals);
    const double lo = Round(minimum, decimals), hi = Round(maximum, decimals);
    if (v >= lo && v <= hi) return true;
    if (text.isEmpty()) return true;
    const double clamped = v < lo ? minimum : maximum;
    edit->setText(FixedText(clamped, decimals));
    ShowMessageBox(edit, QMessageBox::NoIcon, {},
                   QStringLiteral("Valid values are %1 to %2")
                       .arg(FixedText(minimum, decimals), FixedText(maximum, decimals)));
    edit->selectAll();
    return false;
}

QRect ScaleImage(int width, int height, const QRect& into) {
    const float W = float(into.width()), H = float(into.height());
    float w = float(width), h = float(height);
    // Without area on either side no step ever changes the answer, and growing would never end.
    if (!(w > 0 && h > 0 && W > 0 && H > 0)) return QRect(into.center(), QSize(0, 0));
    const bool growing = W > w && H > h;
    // Growth runs one step past the fit and the 0.99 below takes it back: 100 x 50 into 200 x 200
    // reaches about 200.7 x 100.3 after 70 steps and ends as 198 x 99 at offset 0, 50.
    if (growing) {
        while (w <= W && h <= H) w *= 1.01f, h *= 1.01f;
    } else {
        while (w > W || h > H) w *= 0.99f, h *= 0.99f;
    }
    if (w < W && h < H)
        w *= 1.01f, h *= 1.01f;
    else if (w > W || h > H)
        w *= 0.99f, h *= 0.99f;
    return QRect(into.x() + int((W - w) * 0.5f), into.y() + int((H - h) * 0.5f), int(w), int(h));
}

bool ORLOGetDefaultPrinter(char* name, uint32_t* size, QWidget* owner) {
    CScopedPrinterLookup* const seam = t_printer_lookup;
    const std::optional<std::string> printer =
        seam && seam->lookup_ ? seam->lookup_() : SystemDefaultPrinter();
    if (!printer) {
        // Nothing is started to set one up: the user is told a printer is missing, no more.
        const QString title = QApplication::applicationDisplayName() + QStringLiteral(": Warning");
        ShowMessageBox(owner, QMessageBox::Information, title,
                       QStringLiteral("No Default Printer configured\n"));
        return false;
    }
    if (!size) return false;
    const auto needed = uint32_t(printer->size() + 1);
    // Decided before *size is overwritten, as it arrives holding the buffer's capacity; a
    // five-letter name needs 6 with its terminator. A null name just asks for the size.
    const bool fits = name && *size >= needed;
    if (fits) std::memcpy(name, printer->c_str(), needed);
    *size = needed;  // on a short buffer, the size the caller needs
    return fits;
}

CScopedPrinterLookup::CScopedPrinterLookup(DefaultPrinterLookup lookup)
    : lookup_(std::move(lookup)), outer_(t_printer_lookup) {
    t_printer_lookup = this;
}

// Puts back the pointer saved at construction, so nested scopes must end in reverse order and on
// the thread that made them.
CScopedPrinterLookup::~CScopedPrinterLookup() {
    t_printer_lookup = outer_;
}

}  // namespace Orlo
