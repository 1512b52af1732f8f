/*
 * Turns a list of notices into message boxes, one for each notice that has something to show, in
 * the order of the list. The kind of a notice picks the icon, and an error goes to the error
 * display instead of the application's box.
 */
#include "apps/project_manager/commands/notices.h"

#include <QMessageBox>

#include "apps/project_manager/app/app_message_box.h"
#include "apps/project_manager/app/vadro_project_app.h"
#include "dialogs/win_messenger.h"

namespace Orlo::ProjectManager {

void ShowNotices(CVADRO_ProjectApp& app, const Notices& notices) {
    for (const SNotice& notice : notices) {
        switch (notice.kind) {
            case SNotice::EKind::kError:
                // An error notice that carries no error shows nothing, not even its text.
                if (notice.error) DisplayCErrorMsg(*notice.error);
                break;
            case SNotice::EKind::kInformation:
                AppMessageBox(app, notice.text, QMessageBox::Ok, QMessageBox::Information);
                break;
            case SNotice::EKind::kWarning:
                AppMessageBox(app, notice.text, QMessageBox::Ok, QMessageBox::Warning);
                break;
            case SNotice::EKind::kCritical:
                AppMessageBox(app, notice.text, QMessageBox::Ok, QMessageBox::Critical);
                break;
            case SNotice::EKind::kPlain:
                // No icon is passed, so the box takes AppMessageBox's own default.
                AppMessageBox(app, notice.text, QMessageBox::Ok);
                break;
        }
    }
}

}  // namespace Orlo::ProjectManager
