#pragma once
// What the slice viewer's application reaches beyond itself for. The application owns the one the
// program uses and hands it down; a test changes the one of the application it made, so nothing a test
// puts here outlives the test.

#include <QMessageBox>
#include <filesystem>
#include <functional>
#include <string>

namespace Orlo::Kordel {

struct SAppServices {
    /// Shows a message box captioned "Kordel" and gives the button pressed (none: the program's own,
    /// through the modal hook).
    std::function<QMessageBox::StandardButton(const std::string& text, QMessageBox::Icon icon)> boxes;
    /// The program folder, where the colour maps lie (empty: the running program's folder).
    std::filesystem::path programFolder;
};

}  // namespace Orlo::Kordel
