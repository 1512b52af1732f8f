#pragma once
// The programs' save-file question. Qt's own overwrite question would run outside RunModal, where tests
// cannot answer it, so the dialog is shown without it and the question is asked here.

#include <QString>

class QWidget;

namespace Orlo {

/// True when `path` may be written: no such file, or the user answered Yes to "<name> already
/// exists.\nDo you want to replace it?" (a warning box titled `title`).
bool ConfirmReplace(QWidget* parent, const QString& title, const QString& path);

/// What a No to the replace question does.
enum class EReplaceRefused { kCancel, kAskAgain };

/// The save-file dialog titled `title`, opening in `folder` with `proposed` selected, offering `filter` and
/// adding `suffix` to a name without one. The chosen absolute path, once ConfirmReplace (titled
/// `replaceTitle`) allows it; empty when the user cancelled, or refused to replace with kCancel. With
/// kAskAgain a refusal shows the dialog again on the chosen file.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filter,
                        const QString& suffix, const QString& proposed, const QString& replaceTitle,
                        EReplaceRefused refused = EReplaceRefused::kCancel);

}  // namespace Orlo
