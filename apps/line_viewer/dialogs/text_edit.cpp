#include "apps/line_viewer/dialogs/text_edit.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "apps/viewer_common/core/general_helpers.h"
#include "apps/viewer_common/widgets/message_box.h"

namespace Trevan {

CTextEdit::CTextEdit(QWidget* parent) : QDialog(parent), edit_(new QPlainTextEdit(this)) {
    setWindowTitle(QStringLiteral("Text Entry"));
    edit_->setObjectName(QStringLiteral("text"));
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setTabChangesFocus(true);
    // About 172 x 81 dialog units of the template: room for a few lines of some forty characters.
    const QFontMetrics metrics = edit_->fontMetrics();
    edit_->setMinimumSize(metrics.averageCharWidth() * 44, metrics.lineSpacing() * 6);
    connect(edit_, &QPlainTextEdit::textChanged, this, &CTextEdit::Limit);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The field takes Enter for a new line: OK is pressed only by itself.
    buttons->button(QDialogButtonBox::Ok)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTextEdit::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTextEdit::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    edit_->setFocus();
}

void CTextEdit::SetText(const QString& text) {
    text_ = text;
    edit_->setPlainText(text.left(kMaxLength));
}

void CTextEdit::Limit() {
    const QString text = edit_->toPlainText();
    if (text.size() <= kMaxLength) return;
    // The cut keeps the caret where typing left it, at most at the new end.
    QTextCursor cursor = edit_->textCursor();
    const int position = std::min(cursor.position(), static_cast<int>(kMaxLength));
    const QSignalBlocker block(edit_);
    edit_->setPlainText(text.left(kMaxLength));
    cursor = edit_->textCursor();
    cursor.setPosition(position);
    edit_->setTextCursor(cursor);
}

void CTextEdit::accept() {
    text_ = edit_->toPlainText();
    if (text_.isEmpty()) {
        AppMessageBox("Error", this, QStringLiteral("Cannot be blank."), QMessageBox::Information);
        return;
    }
    QDialog::accept();
}

}  // namespace Trevan
