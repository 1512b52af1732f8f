/*
 * Lists the grids of a file with marks for the unusable and partly usable ones, and returns the
 * row the user settles on. The list is filled once, in the constructor, and row numbers serve
 * throughout as indexes into the caller's names and flags. Accepting and cancelling both write the
 * caller's result, and ChooseGrid passes it on only after an accepted, usable choice.
 */
#include "apps/slice_viewer/dialogs/grid_selection_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "apps/slice_viewer/grid/line_set_checks.h"
#include "dialogs/modal_run.h"

namespace Orlo::Kordel {

CGridSelectionDlg::CGridSelectionDlg(const std::vector<std::string>* names,
                                     const std::vector<uint32_t>* flags, int* result, QWidget* parent)
    : QDialog(parent), names_(names), flags_(flags), result_(result), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("GridSelectionDlg"));
    setWindowTitle(QStringLiteral("Grid Selection"));
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("The JQL file has several GPR data Grids.\nPlease select the Grid to "
                                  "be loaded.\n\nGrids marked with:\n[!] do not contain usable GPR "
                                  "Lines of data.\n[-] contain some unusable GPR Lines of data,\nwhich "
                                  "will be ignored."),
                   this);
    layout->addWidget(text);
    list_->setObjectName(QStringLiteral("gridList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGridSelectionDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGridSelectionDlg::reject);
    // A double click chooses, as OK does.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    layout->addWidget(buttons);
    FillList();
}

CGridSelectionDlg::~CGridSelectionDlg() = default;

// With nothing listed no row can be selected, so OK is refused and only Cancel ends the dialog.
void CGridSelectionDlg::FillList() {
    // Names and flags that do not pair up cannot be shown truthfully: nothing is offered.
    if (!names_ || !flags_ || !result_ || names_->size() != flags_->size()) return;
    for (size_t i = 0; i < names_->size(); ++i) {
        const uint32_t f = (*flags_)[i];
        QString text = QString::fromStdString((*names_)[i]);
        // Unusable is tested first and wins: a grid with eSetHasLines, eSetPlaced and eSetOffAxis
        // gets "[!]", one with just eSetHasLines and eSetOffAxis gets "[-]", and one with
        // eSetHasLines alone stays unmarked.
        if (!(f & eSetHasLines) || (f & (eSetPlaced | eSetMixedSettings))) {
            text += QLatin1String(kUnusableMark);
            // The index equals the list row because each name adds exactly one item, in order;
            // accept() relies on this.
            unusableGrids_.push_back(int(i));
        } else if (f & eSetOffAxis) {
            text += QLatin1String(kPartlyUsableMark);
        }
        list_->addItem(text);
    }
}

int CGridSelectionDlg::GetCurSel() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.front());
}

void CGridSelectionDlg::accept() {
    const int chosen = GetCurSel();
    // Written before the check, so after a refusal the result holds the refused row, or -1, until
    // the next OK or Cancel.
    if (result_) *result_ = chosen;
    if (chosen < 0 ||
        std::find(unusableGrids_.begin(), unusableGrids_.end(), chosen) != unusableGrids_.end()) {
        ShowMessageBox(this, QMessageBox::Warning, {}, QString::fromLatin1(kSelectUsableText));
        return;
    }
    QDialog::accept();
}

void CGridSelectionDlg::reject() {
    if (result_) *result_ = -1;
    QDialog::reject();
}

bool ChooseGrid(QWidget* parent, const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                int& chosen) {
    // Works on a local result so that the caller's chosen stays untouched unless the dialog ends
    // with OK.
    int result = -1;
    CGridSelectionDlg dialog(&names, &flags, &result, parent);
    if (RunModal(dialog) != kDialogOk || result < 0) return false;
    chosen = result;
    return true;
}

}  // namespace Orlo::Kordel
