/*
 * Moves numbers between a dialog's variables and its text fields, in the direction held by the
 * CDataExchange object. When saving, the two checked functions read into a local, pass the check's
 * result through Answer, and assign the caller's value only on result 0. Answer reports a refusal
 * and marks the exchange failed; nothing here clears that mark. The formatted variant has no such
 * check and instead switches the thread's locale for the length of the call.
 */
#include "dialogs/widgets/data_exchange.h"

#include <locale.h>

#include <QLineEdit>
#include <QMessageBox>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogs/modal_run.h"
#include "utils/core/chelper.h"
#include "utils/core/units/number_text.h"

namespace Orlo {

namespace {

/// While it lives, this thread's printf and scanf work in the "C" locale; the thread's own comes back
/// afterwards. Other threads are not touched.
class CClassicThreadLocale {
public:
    CClassicThreadLocale() : classic_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        // A null from newlocale leaves the thread's locale as it was, and the destructor then has
        // nothing to undo.
        if (classic_) old_ = uselocale(classic_);
    }
    ~CClassicThreadLocale() {
        if (!classic_) return;
        // The old locale goes back first, since a locale still in use by a thread must not be
        // freed.
        uselocale(old_);
        freelocale(classic_);
    }
    CClassicThreadLocale(const CClassicThreadLocale&) = delete;
    CClassicThreadLocale& operator=(const CClassicThreadLocale&) = delete;

private:
    locale_t classic_;
    locale_t old_ = LC_GLOBAL_LOCALE;
};

/// Stores the check's result, and on a refusal tells the user (unless quiet) and fails the exchange.
bool Answer(CDataExchange& dx, QLineEdit* field, int result, const char* const messages[3], int* error,
            bool quiet) {
    if (error) *error = result;
    if (result == 0) return true;
    if (!quiet) {
        const char* message = result == 1 ? messages[0] : result == 2 ? messages[1] : messages[2];
        ShowMessageBox(field ? field->window() : nullptr, QMessageBox::Warning, {},
                       QString::fromLatin1(message));
        dx.Fail(field);
    }
    return false;
}

}  // namespace

void CDataExchange::Fail(QLineEdit* field) {
    // The mark is set even without a field. The DDX functions do not consult it, so later fields
    // are still read, and the last one to fail ends up with the focus.
    failed_ = true;
    if (!field) return;
    field->setFocus();
    field->selectAll();
}

bool DDX_Text_DblPrecision(CDataExchange& dx, QLineEdit* field, double& value, int decimals, int* error,
                           bool quiet) {
    if (!field) return false;
    decimals = std::max(decimals, 0);
    if (!dx.SaveAndValidate()) {
        field->setText(QString::fromStdString(NumberText::Fixed(value, decimals)));
        return true;
    }
    const std::string text = field->text().toStdString();
    double read = 0;
    static const char* const kMessages[3] = {kRealOnlyNumeric, kNotRecognisable, kRealUnknown};
    const int result = IsNotRealNumber(text.c_str(), true, true, &read, nullptr);
    if (!Answer(dx, field, result, kMessages, error, quiet)) return false;
    // With decimals at 2, a typed 1.2345 is stored as 1.23.
    value = NumberText::Rounded(read, decimals);
    return true;
}

bool DDX_Text_WholeNegative(CDataExchange& dx, QLineEdit* field, long& value, int* error, bool quiet) {
    if (!field) return false;
    if (!dx.SaveAndValidate()) {
        field->setText(QString::fromStdString(NumberText::Integer(value)));
        return true;
    }
    const std::string text = field->text().toStdString();
    std::int32_t read = 0;
    static const char* const kMessages[3] = {kWholeOnlyNumeric, kNotRecognisable, kWholeUnknown};
    const int result = IsNotWholeNumber(text.c_str(), true, true, &read, nullptr);
    if (!Answer(dx, field, result, kMessages, error, quiet)) return false;
    value = read;
    return true;
}

void DDX_Text_Formatted(CDataExchange& dx, QLineEdit* field, double& value, const char* printFormat,
                        const char* scanFormat) {
    if (!field) return;
    const CClassicThreadLocale classic;
    if (!dx.SaveAndValidate()) {
        if (!printFormat) return;
        char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        const int n = std::snprintf(buffer, sizeof buffer, printFormat, value);
#pragma GCC diagnostic pop
        if (n < 0) return;
        // snprintf returns the length the full text needs, so a result of 600 is cut to the 511
        // characters the buffer holds.
        field->setText(QString::fromLatin1(buffer, std::min<int>(n, int(sizeof buffer) - 1)));
        return;
    }
    if (!scanFormat) return;
    const std::string text = field->text().toStdString();
    double read = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Reading into a local keeps value untouched on a mismatch. Text after the number is not
    // looked at, so with "%lf" the text "2.5 mm" gives 2.5.
    if (std::sscanf(text.c_str(), scanFormat, &read) == 1) value = read;
#pragma GCC diagnostic pop
}

}  // namespace Orlo
