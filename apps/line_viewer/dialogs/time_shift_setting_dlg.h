#pragma once
// "Time zero offset preference": which part of a target's response marks its top, so where time zero
// lies. The three responses are picture buttons; the offset is a fraction of one and a half periods of
// the antenna's nominal frequency, which the view turns into the line's time shift in samples.

#include <QDialog>
#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

namespace Trevan {

/// The responses' names, in the order of the buttons.
inline constexpr std::array<const char*, 3> TimeZeroResponseNames{
    "First Break (Traditional)", "Top of Brightest Band", "Middle of Brightest Band"};
/// Each response's offset.
inline constexpr std::array<double, 3> kTimeZeroResponseOffsets{0, 0.21, 0.349};

class CTimeShiftSettingDlg : public QDialog {
public:
    /// The response whose offset agrees with `offset` to 3 decimals starts checked (none when none does).
    explicit CTimeShiftSettingDlg(double offset, QWidget* parent = nullptr);
    ~CTimeShiftSettingDlg() override;

    /// The checked response's offset after OK; the offset given otherwise.
    double GetTimeShift() const { return offset_; }
    bool GetApplyToAll() const { return applyToAll_; }

    /// The picture button of response i (0..2), and the "Apply to all open lines" box.
    QAbstractButton* ResponseButton(int i) const;
    QCheckBox* ApplyToAllBox() const { return applyBox_; }

    void accept() override;

private:
    double offset_;
    bool applyToAll_ = false;
    QButtonGroup* responses_ = nullptr;
    QCheckBox* applyBox_ = nullptr;
};

}  // namespace Trevan
