#pragma once
// The font dialog that chooses the program font.

#include "apps/viewer_common/paint/log_font.h"

class QWidget;

namespace Orlo {

class CPrgFont;

/// The font dialog (run through the modal hook); the chosen description on OK.
bool ChooseFontDescription(SLogFont& description, QWidget* parent = nullptr);
/// The font dialog; on OK the chosen font becomes `font`'s.
bool ChooseFont(CPrgFont& font, QWidget* parent = nullptr);

}  // namespace Orlo
