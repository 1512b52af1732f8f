#pragma once
// What the line viewer asks its user, as data: the windowless parts describe a message box and get the
// answer back through a function the program (or a test) supplies, so that none of them shows a window.

#include <functional>
#include <string>

namespace Trevan {

enum class EBoxIcon { None, Information, Warning, Error, Question, Exclamation };
enum class EBoxButtons { Ok, YesNo };

/// The answers of a box, numbered as the system's message boxes number them.
enum EBoxAnswer : int { kBoxOk = 1, kBoxYes = 6, kBoxNo = 7 };

/// One message box: its text, the title after the program's caption, icon and buttons.
struct SBox {
    std::string text;
    std::string title;
    EBoxIcon icon = EBoxIcon::None;
    EBoxButtons buttons = EBoxButtons::Ok;
    /// No is the default button of a yes/no box.
    bool defaultNo = false;
};

/// Shows a box and returns the answer (an EBoxAnswer).
using BoxShower = std::function<int(const SBox&)>;

}  // namespace Trevan
