#pragma once
// The contact box: postal and telephone contacts of the software's maker or of a distributor, with web
// and e-mail links.

#include <QDialog>

namespace Orlo {

/// The contact box: the maker's contacts when `maker` is non-zero, else a distributor's.
class CContactDlg : public QDialog {
public:
    explicit CContactDlg(int maker, QWidget* parent = nullptr);
    ~CContactDlg() override;
};

/// Shows the contact box modally with no parent (the programs pass 1, the maker's box).
void ShowContactDlg(int maker);

}  // namespace Orlo
