/*
 * Asks for a recipe name and closes with OK only when the text passes the file name check. The
 * constructor builds the prompt, edit field and buttons; the button box's signals lead to the
 * dialog's slots, so OK runs the overriding accept(). That method either ends the dialog or shows
 * a message and waits for another try.
 */
#include "apps/project_manager/dialogs/recipes/name_recipe_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/project_manager/dialogs/recipes/recipe_folder.h"
#include "apps/project_manager/document/app_strings.h"
#include "utils/files/orlo_file.h"

namespace Orlo::ProjectManager {

namespace {
constexpr int kIllegalNameMessage = 117;
}  // namespace

CNameRecipeDlg::CNameRecipeDlg(const QString& caption, const QString& currentName, QWidget* parent)
    : QDialog(parent),
      prompt_(new QLabel(this)),
      edit_(new QLineEdit(this)),
      ok_(nullptr),
      cancel_(nullptr),
      caption_(caption),
      currentName_(currentName) {
    setWindowTitle(caption_.isEmpty() ? QStringLiteral("Recipe") : caption_);
    // A current name replaces only the prompt; the edit field starts empty, so a rename is typed
    // in full.
    prompt_->setText(currentName_.isEmpty() ? QStringLiteral("Please enter name for your recipe...")
                                            : currentName_);
    prompt_->setObjectName(QStringLiteral("prompt"));
    edit_->setObjectName(QStringLiteral("name"));
    edit_->setMinimumWidth(edit_->fontMetrics().averageCharWidth() * 40);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNameRecipeDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNameRecipeDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    edit_->setFocus();
}

CNameRecipeDlg::~CNameRecipeDlg() = default;

void CNameRecipeDlg::accept() {
    // Stored before the check, so a refused text stays here even after Cancel: read Name() only
    // once the dialog was accepted.
    name_ = edit_->text();
    // The name becomes a file name in the recipe folder: nothing that names another folder or a device.
    if (!name_.isEmpty() && cfile::IsLegalFilename(name_.toStdString(), false)) {
        QDialog::accept();
        return;
    }
    // QDialog::accept() was not called on this path, so the typed text stays in the field for
    // correction.
    RecipeMessage(this, QString::fromUtf8(AppString(kIllegalNameMessage)), QMessageBox::Ok,
                  QMessageBox::NoIcon);
    edit_->setFocus();
}

}  // namespace Orlo::ProjectManager
