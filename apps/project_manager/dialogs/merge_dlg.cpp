/*
 * Lets the user put lines in order and name the line they are merged into. The constructor fills
 * the list from the document, and from then on each move changes both the widget and, through
 * SwapEntries, the document's own list, so row numbers must stay equal to entry numbers. accept
 * therefore hands over only the name. Moves take effect at once and are not held back until OK.
 */
#include "apps/project_manager/dialogs/merge_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "dialogs/modal_run.h"

namespace Orlo::ProjectManager {

CMergeDlg::CMergeDlg(IMergeLines& document, QWidget* parent)
    : QDialog(parent),
      document_(document),
      output_(new QLineEdit(this)),
      list_(new QListWidget(this)),
      up_(new QPushButton(QStringLiteral("Up"), this)),
      down_(new QPushButton(QStringLiteral("Down"), this)) {
    setWindowTitle(QStringLiteral("Merge"));
    output_->setObjectName(QStringLiteral("outputLine"));
    list_->setObjectName(QStringLiteral("inputLines"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumWidth(list_->fontMetrics().averageCharWidth() * 40);
    // Push buttons in a dialog are auto-default, so Enter would press a focused Up or Down; with
    // this off, Enter goes to OK.
    up_->setAutoDefault(false);
    down_->setAutoDefault(false);
    up_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    down_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(up_, &QPushButton::clicked, this, &CMergeDlg::OnUp);
    connect(down_, &QPushButton::clicked, this, &CMergeDlg::OnDown);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMergeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMergeDlg::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Output Line:"), this), 0, 0);
    layout->addWidget(output_, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Input Lines:"), this), 1, 0, 1, 2);
    layout->addWidget(up_, 2, 0);
    layout->addWidget(down_, 3, 0);
    // The list spans the rows of both buttons, whose equal stretch and expanding height let each
    // button take half of it.
    layout->addWidget(list_, 2, 1, 2, 1);
    layout->setRowStretch(2, 1);
    layout->setRowStretch(3, 1);
    layout->addWidget(buttons, 4, 0, 1, 2);

    QStringList names;
    document_.SelectedLineNames(names);
    // Row i must be the document's entry i, so the names go in as they come, without sorting.
    list_->addItems(names);
    output_->setText(QStringLiteral("MergedLine"));
}

CMergeDlg::~CMergeDlg() = default;

void CMergeDlg::OnUp() {
    Move(-1);
}

void CMergeDlg::OnDown() {
    Move(+1);
}

void CMergeDlg::Move(int step) {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    const int row = list_->row(selected.front());
    const int to = row + step;
    // The first row cannot go up nor the last one down: with three rows, row 2 and step +1 give 3,
    // which is outside.
    if (to < 0 || to >= list_->count()) return;
    // Taking the item out first shortens the list, and `to` is still right: moving A down in A, B,
    // C leaves B, C, and inserting at 1 gives B, A, C.
    QListWidgetItem* moved = list_->takeItem(row);
    list_->insertItem(to, moved);  // the list owns it again
    list_->setFocus();
    // Selects the moved line again, so that repeated clicks carry the same line onward.
    list_->setCurrentItem(moved);
    // Up shows the row above the moved one too, so the next step up is in view.
    list_->scrollToItem(step < 0 ? list_->item(std::max(to - 1, 0)) : moved);
    // A move by one row is a swap of neighbours, which is why `step` must be -1 or +1. Row 2 going
    // up and row 1 going down both give SwapEntries(1, 2).
    document_.SwapEntries(std::min(row, to), std::max(row, to));
}

void CMergeDlg::accept() {
    const QString name = output_->text();
    // Only an empty name is refused here; what makes a line name valid is the merge's to judge.
    if (name.isEmpty()) {
        ShowMessageBox(this, QMessageBox::NoIcon, QStringLiteral("Error"),
                       QStringLiteral("Line name for merged line is missing."));
        output_->setFocus();
        return;
    }
    // MergeLines returns no result, so the dialog closes however the merge ended.
    document_.MergeLines(name);
    QDialog::accept();
}

}  // namespace Orlo::ProjectManager
