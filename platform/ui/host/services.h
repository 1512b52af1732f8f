#pragma once
// What a program reaches beyond itself for, in one base for the three programs: the launcher that opens
// files and starts programs, the file dialogs and the way dialogs run modally. The application owns the
// one the program uses and hands it down; a test builds its own, so nothing a test puts here outlives the
// test. Each program extends it with its own few members.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/host/host.h"

class QDialog;

namespace Orlo {
class ILaunchManager;
}

namespace Orlo::Ui {

struct SServices {
    /// Opens files with the desktop's program for them and starts programs (none: the desktop's opener,
    /// programs started detached).
    std::shared_ptr<ILaunchManager> launcher;
    /// The file-open and save-file dialogs: the chosen path, empty when cancelled (none: the program's own
    /// dialogs).
    std::function<std::string(const SFileRequest& request)> openFileName;
    std::function<std::string(const SFileRequest& request)> saveFileName;
    /// Runs a dialog modally and gives its result (none: the dialog library's modal run and its scoped
    /// test hook).
    std::function<int(QDialog& dialog)> runModal;
};

}  // namespace Orlo::Ui
