// The number exchanges of the dialogs: what a field shows, what it gives back, and how a refused text is
// answered; the same under a user's decimal-comma locale.

#include "dialogs/widgets/data_exchange.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>
#include <string>
#include <vector>

#include "dialogs/modal_run.h"
#include "testing/global_locale.h"

namespace Orlo {
namespace {

// Records the message boxes shown while it lives, each answered with OK.
struct Boxes {
    QStringList texts;
    std::vector<QMessageBox::Icon> icons;
    // Declared last because its handler writes to both lists: it is built after them and destroyed
    // before them. Clicking OK ends the box's modal loop, which would otherwise wait for a user.
    CScopedModalAnswer answer{[this](QDialog& d) {
        if (auto* box = qobject_cast<QMessageBox*>(&d)) {
            texts.push_back(box->text());
            icons.push_back(box->icon());
            box->button(QMessageBox::Ok)->click();
        }
    }};
};

// Each row reads one text with two decimals. Result 0 stores the rounded value, so " -0.126 "
// gives -0.13 with its blanks ignored; 1 refuses a text that is not a plain decimal number, 2 one
// that a double cannot hold, and 3 an empty field. A refusal leaves the 7 in place.
TEST(DataExchange, RealNumbersWithTheirDecimals) {
    // Four hundred nines are valid digits but exceed the largest double, about 1.8e308, hence
    // result 2 and not 1. The string must outlive the table, which holds only a pointer to it.
    const std::string tooLarge(400, '9');
    const struct {
        const char* text;
        int result;
        double value;  // the value after the exchange (it starts at 7)
        const char* message;
    } cases[] = {
        {"12.5", 0, 12.5, nullptr},
        {" -0.126 ", 0, -0.13, nullptr},
        {"3", 0, 3, nullptr},
        {"12,5", 1, 7, kRealOnlyNumeric},
        {"1e5", 1, 7, kRealOnlyNumeric},
        {"1.2.3", 1, 7, kRealOnlyNumeric},
        {tooLarge.c_str(), 2, 7, kNotRecognisable},
        {"", 3, 7, kRealUnknown},
    };
    // Both passes expect the same table: even where the user's locale writes a decimal comma,
    // "12,5" is refused and "12.5" accepted.
    for (const char* locale : {"C", Testing::kDecimalCommaLocale}) {
        Testing::GlobalLocale user(locale);
        ASSERT_TRUE(user.ok) << locale;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": \"" + c.text + "\"");
            Boxes boxes;
            QLineEdit field(QString::fromLatin1(c.text));
            CDataExchange save(true);
            double value = 7;
            // No row expects -1, so a 0 after the call shows that the exchange wrote it.
            int error = -1;
            EXPECT_EQ(DDX_Text_DblPrecision(save, &field, value, 2, &error), c.result == 0);
            EXPECT_EQ(error, c.result);
            EXPECT_DOUBLE_EQ(value, c.value);
            EXPECT_EQ(save.Failed(), c.message != nullptr);
            if (c.message) {
                ASSERT_EQ(boxes.texts.size(), 1);
                EXPECT_EQ(boxes.texts[0], QString::fromLatin1(c.message));
                EXPECT_EQ(boxes.icons[0], QMessageBox::Warning);
            } else {
                EXPECT_TRUE(boxes.texts.isEmpty());
            }
        }
        // Filling writes the value with the decimals asked for, with a point.
        QLineEdit field;
        CDataExchange fill(false);
        double value = 2.5;
        EXPECT_TRUE(DDX_Text_DblPrecision(fill, &field, value, 3));
        EXPECT_EQ(field.text(), "2.500");
        value = 0.126;
        DDX_Text_DblPrecision(fill, &field, value, 0);
        EXPECT_EQ(field.text(), "0");
    }
}

// Quiet: the result is stored, nothing is shown and the exchange goes on.
TEST(DataExchange, QuietRefusalShowsNothing) {
    Boxes boxes;
    QLineEdit field(QStringLiteral("abc"));
    CDataExchange save(true);
    double real = 1;
    int error = 0;
    EXPECT_FALSE(DDX_Text_DblPrecision(save, &field, real, 2, &error, true));
    EXPECT_EQ(error, 1);
    long whole = 4;
    EXPECT_FALSE(DDX_Text_WholeNegative(save, &field, whole, &error, true));
    EXPECT_EQ(error, 1);
    // The same exchange took both refusals, so this one check covers the real and the whole
    // number.
    EXPECT_FALSE(save.Failed());
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(real, 1);
    EXPECT_EQ(whole, 4);
}

// The result numbers mean the same as for real numbers, but the form is stricter: "007" has only
// digits and still gives 2. So does 99999999999, which would fit a 64-bit long but not 32 bits.
TEST(DataExchange, WholeNumbers) {
    const struct {
        const char* text;
        int result;
        long value;  // starts at 9
        const char* message;
    } cases[] = {
        {"-42", 0, -42, nullptr},
        {" 17 ", 0, 17, nullptr},
        {"2.5", 1, 9, kWholeOnlyNumeric},
        {"007", 2, 9, kNotRecognisable},
        {"99999999999", 2, 9, kNotRecognisable},
        {"", 3, 9, kWholeUnknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Boxes boxes;
        QLineEdit field(QString::fromLatin1(c.text));
        CDataExchange save(true);
        long value = 9;
        int error = -1;
        EXPECT_EQ(DDX_Text_WholeNegative(save, &field, value, &error), c.result == 0);
        EXPECT_EQ(error, c.result);
        EXPECT_EQ(value, c.value);
        // Comparing whole lists checks count and text at once: one box for a refusal, none for an
        // accepted number.
        EXPECT_EQ(boxes.texts, c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
    }
    QLineEdit field;
    CDataExchange fill(false);
    long value = -2147483648L;
    DDX_Text_WholeNegative(fill, &field, value);
    EXPECT_EQ(field.text(), "-2147483648");
}

// The given formats, in the "C" locale whatever the user's; text that does not match changes nothing.
TEST(DataExchange, FormattedNumbersUseTheirFormats) {
    // Under this locale a plain printf would write 1234,57, and a plain scanf would stop at the
    // point in "0.25" and give 0.
    Testing::GlobalLocale user(Testing::kDecimalCommaLocale);
    ASSERT_TRUE(user.ok) << "the locale is made by scripts/setup";
    QLineEdit field;
    double value = 1234.5678;
    CDataExchange fill(false);
    DDX_Text_Formatted(fill, &field, value, "%.2f m", "%lf");
    EXPECT_EQ(field.text(), "1234.57 m");
    CDataExchange save(true);
    field.setText(QStringLiteral("0.25"));
    DDX_Text_Formatted(save, &field, value, "%.2f", "%lf");
    EXPECT_EQ(value, 0.25);
    // "%lf" matches nothing in this text, so the 0.25 from the read before stays, and no failure
    // is flagged.
    field.setText(QStringLiteral("none"));
    DDX_Text_Formatted(save, &field, value, "%.2f", "%lf");
    EXPECT_EQ(value, 0.25);
    EXPECT_FALSE(save.Failed());
}

}  // namespace
}  // namespace Orlo
