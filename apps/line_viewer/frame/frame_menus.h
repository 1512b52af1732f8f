#pragma once
// The main window's menus and accelerators as data: the menu shown while no line is open, the one of
// the line windows, the interpretation items that come with a project, and the keys.

#include <QKeyCombination>
#include <vector>

namespace Trevan {

/// One menu entry: a command (`id`), a separator (no text), or a popup (`items`).
struct SMenuItem {
    const char* text = nullptr;
    int id = 0;
    std::vector<SMenuItem> items;
};

/// The top-level menus without a line open, and with one.
const std::vector<SMenuItem>& NoLineMenus();
const std::vector<SMenuItem>& LineMenus();
/// The "&Interpretation" popup built while a project is open.
const SMenuItem& InterpretationMenu();

/// One accelerator: a key and its command.
struct SAccelerator {
    QKeyCombination key;
    int id;
};
const std::vector<SAccelerator>& Accelerators();

/// The buttons of a toolbar, 0 for a separator.
const std::vector<int>& ToolbarButtons(int resource);

}  // namespace Trevan
