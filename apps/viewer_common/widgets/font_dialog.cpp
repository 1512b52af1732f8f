/*
 * Runs the modal font dialog and hands back the chosen font as a description or puts it into a
 * program font.
 */
#include "apps/viewer_common/widgets/font_dialog.h"

#include <QFontDialog>

#include "apps/viewer_common/paint/prg_font.h"
#include "dialogs/modal_run.h"

namespace Orlo {

// On cancel `description` stays as it was.
bool ChooseFontDescription(SLogFont& description, QWidget* parent) {
    QFontDialog dialog(parent);
    if (RunModal(dialog) != kDialogOk) return false;
    description = LogFontFromFont(dialog.selectedFont());
    return true;
}

bool ChooseFont(CPrgFont& font, QWidget* parent) {
    SLogFont description;
    return ChooseFontDescription(description, parent) && font.CreateFromLogFont(description);
}

}  // namespace Orlo
