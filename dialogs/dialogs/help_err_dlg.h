#pragma once
// The box shown when a help file or an exported document cannot be opened: what failed, the system's
// reason, what the user needs to open it, and a button to the site that offers a reader.

#include <QDialog>

class QLabel;
class QPushButton;

namespace Orlo {

/// The error box. Each text that is null keeps the box's own text.
class CHelpErrDlg : public QDialog {
public:
    CHelpErrDlg(QWidget* parent, const char* title, const char* error, const char* explanation,
                const char* address);
    ~CHelpErrDlg() override;

    QLabel* TitleLabel() const { return title_; }
    QLabel* ErrorLabel() const { return error_; }
    QLabel* ExplanationLabel() const { return explanation_; }
    QPushButton* AddressButton() const { return address_; }

    /// Opens the address in the user's browser; "Unable to load web site" when that fails.
    void OnBnClickedLaunchadobe();

protected:
    /// Hands the address to the desktop; false when nothing could open it.
    virtual bool OpenAddress(const QString& address);

private:
    QLabel* title_;
    QLabel* error_;
    QLabel* explanation_;
    QPushButton* address_;
};

/// Shows the error box modally with no parent.
void DisplayErrorDlg(const char* title, const char* error, const char* explanation, const char* address);

}  // namespace Orlo
