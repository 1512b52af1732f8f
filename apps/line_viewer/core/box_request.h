#pragma once
// What the line viewer asks its user, as data: the windowless parts describe a box of the programs' host
// and get the button pressed back through a function the program (or a test) supplies, so that none of
// them shows a window.

#include <functional>

#include "platform/ui/host/host.h"

namespace Trevan {

using Orlo::Ui::EBoxButton;
using Orlo::Ui::EBoxIcon;
using Orlo::Ui::kBoxNo;
using Orlo::Ui::kBoxOk;
using Orlo::Ui::kBoxYes;
using Orlo::Ui::SBox;

/// Shows a box and gives the button pressed.
using BoxShower = std::function<EBoxButton(const SBox&)>;

}  // namespace Trevan
