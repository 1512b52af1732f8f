#pragma once
// An up-down control that steps a real number shown in its buddy edit box, rather than the control's own
// integer position.

#include <QPointer>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace Orlo {

/// The numeric spin control. The value lives in the buddy's text; the control's integer position
/// (0 to a count of at most 32767) only mirrors it for the arrows. Text goes through the C library's
/// formatting and conversion, both in the current C locale, so what it shows it reads back.
class CNumSpinCtrl : public QWidget {
public:
    explicit CNumSpinCtrl(QWidget* parent = nullptr);
    ~CNumSpinCtrl() override;

    /// The edit box that holds the value (none at first); setting one applies the range to it.
    void SetBuddy(QLineEdit* buddy);
    QLineEdit* Buddy() const;
    /// Wrapping: a step past one limit gives the other.
    void SetWrap(bool wrap) { wrap_ = wrap; }
    bool Wraps() const { return wrap_; }

    /// Shows the value and moves the control's position to it.
    void SetPos(double value);
    /// The buddy's text as a number (0 without a buddy or a number).
    double GetPos() const;
    /// Stores the limits and the step; a step of 0 stops there. Otherwise the control's range becomes
    /// 0 to |(maximum - minimum) / step| (at most 32767) and its position follows the buddy's value.
    void SetRangeAndDelta(double minimum, double maximum, double step);
    /// Writes the value into the buddy: with the format when one is set, else FormatNumber.
    void ShowValue(double value);
    /// The value as text: "%g" with decimals -1, else that many decimals in the fixed or (where "%g"
    /// would use one) the exponent form, trailing zeros trimmed when asked.
    QString FormatNumber(double value) const;
    /// Moves the control's position to where the value lies in the limits (not when they are equal).
    void SetSpinPosition(double value);
    /// SetRangeAndDelta with the stored limits and step.
    void ApplyRange();
    /// One arrow step of `delta` (positive up): the value moves by delta * step, held at or wrapped
    /// past a limit it passes by more than a relative 1e-9, and the control's position moves by delta.
    void OnSpinDelta(int delta);

    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double Step() const { return step_; }
    int Decimals() const { return decimals_; }
    void SetDecimals(int decimals) { decimals_ = decimals; }
    /// A printf format taking one floating-point value (such as "%.3f mm"); empty: FormatNumber. A
    /// format with any other conversion, or more than one, is not used.
    void SetFormat(const QString& format) { format_ = format; }
    const QString& Format() const { return format_; }
    void SetTrimTrailingZeros(bool trim) { trimZeros_ = trim; }
    bool TrimsTrailingZeros() const { return trimZeros_; }

    /// The control's own integer range and position.
    int RangeLower() const { return 0; }
    int RangeUpper() const { return positionCount_; }
    int Position() const { return position_; }

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetPosition(int position);

    double minimum_ = 0.0;
    double maximum_ = 100.0;
    double step_ = 1.0;
    int positionCount_ = 100;
    int decimals_ = -1;
    QString format_;
    bool trimZeros_ = true;
    char decimalPoint_;
    bool wrap_ = false;
    int position_ = 0;
    // Held as an object: while the edit box is being destroyed it is no longer a QLineEdit.
    QPointer<QObject> buddy_;
    QToolButton* up_;
    QToolButton* down_;
};

/// True when `format` holds exactly one conversion and it takes a double (%e, %f, %g or %a, any case,
/// with flags, width, precision and 'l', but no other length modifier and no '*'); "%%" is text.
bool IsSingleRealFormat(const QString& format);

}  // namespace Orlo
