/*
 * Steps a real number held as text in a line edit. A button click or an arrow key calls
 * OnSpinDelta, which reads the text with strtod, adds the step, applies the limits and writes the
 * result back through ShowValue. The integer position_ is kept alongside: a step moves it by its
 * own count, while SetPos and SetRangeAndDelta compute it from the value.
 */
#include "dialogs/widgets/num_spin_ctrl.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace Orlo {

namespace {

constexpr int kMaxPositions = 32767;

// printf into a string, the format checked by the caller to take one double.
std::string Print(const char* format, double value) {
    char buffer[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    // snprintf returned the full length, so a longer text is printed again into a string of that
    // size, with one more for the terminator.
    std::string large(static_cast<size_t>(n) + 1, '\0');
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(large.data(), large.size(), format, value);
#pragma GCC diagnostic pop
    large.resize(static_cast<size_t>(n));
    return large;
}

// Trailing zeros, then a trailing decimal point, off a number without an exponent.
void TrimZeros(std::string& text, char point) {
    // Without this test, 100 would be trimmed to 1.
    if (text.find(point) == std::string::npos) return;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == point) text.pop_back();
}

}  // namespace

// Walks each conversion through flags, width, precision, one 'l' and a real letter. In "%.3f mm"
// it takes 3 as the precision and f as the letter, counts one conversion and passes; "%*f" stops
// at the star and fails, since snprintf would expect an int argument there.
bool IsSingleRealFormat(const QString& format) {
    const std::string text = format.toStdString();
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // A lone % at the end matches nothing further on and is refused by the letter test.
        if (++i < text.size() && text[i] == '%') continue;
        while (i < text.size() && std::string_view("-+ #0").find(text[i]) != std::string_view::npos) ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        }
        if (i < text.size() && text[i] == 'l') ++i;  // no effect on a double
        if (i >= text.size() || std::string_view("eEfFgGaA").find(text[i]) == std::string_view::npos)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

CNumSpinCtrl::CNumSpinCtrl(QWidget* parent)
    : QWidget(parent),
      decimalPoint_(std::localeconv()->decimal_point[0]),
      up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {up_, down_}) {
        // A held button repeats its clicked signal, and so the step. Without a focus policy of
        // their own the buttons leave the cursor in the edit box.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    connect(up_, &QToolButton::clicked, this, [this] { OnSpinDelta(1); });
    connect(down_, &QToolButton::clicked, this, [this] { OnSpinDelta(-1); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(up_);
    column->addWidget(down_);
    ApplyRange();
}

CNumSpinCtrl::~CNumSpinCtrl() {
    if (buddy_) buddy_->removeEventFilter(this);
}

void CNumSpinCtrl::SetBuddy(QLineEdit* buddy) {
    // The old box must stop sending its events here before the pointer to it is replaced.
    if (buddy_) buddy_->removeEventFilter(this);
    buddy_ = buddy;
    // The arrow keys in the edit box step the value as the arrows do.
    if (buddy_) buddy_->installEventFilter(this);
    ApplyRange();
}

QLineEdit* CNumSpinCtrl::Buddy() const {
    return qobject_cast<QLineEdit*>(buddy_.data());
}

bool CNumSpinCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy_ && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            OnSpinDelta(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CNumSpinCtrl::SetPos(double value) {
    ShowValue(value);
    SetSpinPosition(value);
}

double CNumSpinCtrl::GetPos() const {
    QLineEdit* buddy = Buddy();
    if (!buddy) return 0.0;
    const QByteArray text = buddy->text().toLocal8Bit();
    // strtod stops at the first character it cannot use: "2.5 mm" gives 2.5, and text without a
    // number gives 0.
    return std::strtod(text.constData(), nullptr);
}

void CNumSpinCtrl::SetRangeAndDelta(double minimum, double maximum, double step) {
    minimum_ = minimum;
    maximum_ = maximum;
    step_ = step;
    if (step == 0) return;
    // From 0 to 1 in steps of 0.25 this is 4, so the positions run from 0 to 4; fabs allows for a
    // negative step.
    const double count = std::fabs((maximum - minimum) / step);
    // A span too wide (or not a number) for the control is held at its largest range.
    positionCount_ = count < kMaxPositions ? static_cast<int>(count) : kMaxPositions;
    SetSpinPosition(GetPos());
}

void CNumSpinCtrl::ApplyRange() {
    SetRangeAndDelta(minimum_, maximum_, step_);
}

void CNumSpinCtrl::ShowValue(double value) {
    QLineEdit* buddy = Buddy();
    if (!buddy) return;
    QString text;
    // A format with another conversion would make snprintf read an argument that was not passed,
    // so such a format gives way to FormatNumber.
    if (!format_.isEmpty() && IsSingleRealFormat(format_))
        text = QString::fromLocal8Bit(Print(format_.toLocal8Bit().constData(), value));
    else
        text = FormatNumber(value);
    buddy->setText(text);
}

QString CNumSpinCtrl::FormatNumber(double value) const {
    const std::string general = Print("%g", value);
    if (decimals_ == -1) return QString::fromLocal8Bit(general);
    // The "%g" text decides the form. With 3 decimals, 2.5 prints as 2.500 and is trimmed back to
    // 2.5; with 2 decimals, 1e-7 prints as 1.00e-07 and only its mantissa is trimmed, giving
    // 1e-07.
    const bool exponent = general.find('e') != std::string::npos;
    const int decimals = std::clamp(decimals_, 0, 99);
    const std::string format = (exponent ? "%." : "%.") + std::to_string(decimals) + (exponent ? "e" : "f");
    std::string text = Print(format.c_str(), value);
    if (trimZeros_ && text.find(decimalPoint_) != std::string::npos) {
        if (exponent) {
            const size_t e = text.find('e');
            std::string mantissa = text.substr(0, e);
            TrimZeros(mantissa, decimalPoint_);
            text = mantissa + text.substr(e);
        } else {
            TrimZeros(text, decimalPoint_);
        }
    }
    return QString::fromLocal8Bit(text);
}

void CNumSpinCtrl::SetSpinPosition(double value) {
    // Equal limits would divide by zero below, and NaN cannot be converted to an int.
    if (minimum_ == maximum_ || std::isnan(value)) return;
    int position;
    if (value < minimum_)
        position = 0;
    else if (value > maximum_)
        position = positionCount_;
    else
        position =
            static_cast<int>(std::floor((value - minimum_) / (maximum_ - minimum_) * positionCount_ + 0.5));
    SetPosition(position);
}

void CNumSpinCtrl::OnSpinDelta(int delta) {
    double v = GetPos() + delta * step_;
    // Text that reads as no number or an infinity ("nan", "inf") steps to a limit, not past it.
    if (std::isnan(v)) v = delta < 0 ? maximum_ : minimum_;
    if (std::isinf(v)) v = v > 0 ? maximum_ : minimum_;
    const double limit = delta < 0 ? minimum_ : maximum_;
    // Rounding errors in a step must not trigger a wrap: with a maximum of 1, a result of
    // 1.0000000002 is within 1e-9 and stays as it is. The fixed 1e-9 serves limits near zero,
    // where a relative tolerance would vanish.
    const double tolerance = std::max(std::fabs(std::max(v, limit)) * 1e-9, 1e-9);
    if (delta < 0) {
        if (minimum_ - v > tolerance) v = wrap_ ? maximum_ : minimum_;
    } else {
        // At 100 in a range of 0 to 100, a step of 1 upwards gives 101, hence 0 with wrapping and
        // 100 without.
        if (v - maximum_ > tolerance) v = wrap_ ? minimum_ : maximum_;
    }
    ShowValue(v);
    // The control then moves its own position, as the up-down control does after the notification.
    int position = position_ + delta;
    if (position > positionCount_)
        position = wrap_ ? 0 : positionCount_;
    else if (position < 0)
        position = wrap_ ? positionCount_ : 0;
    SetPosition(position);
}

void CNumSpinCtrl::SetPosition(int position) {
    position_ = position;
}

}  // namespace Orlo
