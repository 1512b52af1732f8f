#pragma once
// The GPS latency a line's positions are shifted by: the time between the receiver's solution and the
// moment the data logger recorded it.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Orlo {

/// The GPS latency dialog: one field for the latency in seconds, zero or more. It only collects the
/// value; the caller applies it after OK.
class CGPSLatencyDlg : public QDialog {
public:
    explicit CGPSLatencyDlg(QWidget* parent = nullptr);
    ~CGPSLatencyDlg() override;

    /// The latency in seconds: 0 until OK accepts an entry.
    double Latency() const { return latency_; }
    /// Sets the latency and shows it in the field.
    void SetLatency(double seconds);

    /// OK: a number of zero or more becomes the latency and closes the dialog; anything else is answered
    /// with a message and the dialog stays open with the field active.
    void accept() override;

    QLineEdit* LatencyField() const { return field_; }
    QPushButton* OkButton() const { return ok_; }

private:
    QLineEdit* field_;
    QPushButton* ok_;
    double latency_ = 0.0;
};

}  // namespace Orlo
