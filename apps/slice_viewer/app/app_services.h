#pragma once
// What the slice viewer's application reaches beyond itself for. The application owns the one the
// program uses and hands it down; a test changes the one of the application it made, so nothing a test
// puts here outlives the test.

#include <QMessageBox>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace Orlo {
class CJQLXmlFile;
}

namespace Orlo::Kordel {

class CDRNDoc;

struct SAppServices {
    /// Shows a message box captioned "Kordel" and gives the button pressed (none: the program's own,
    /// through the modal hook).
    std::function<QMessageBox::StandardButton(const std::string& text, QMessageBox::Icon icon)> boxes;
    /// The program folder, where the colour maps lie (empty: the running program's folder).
    std::filesystem::path programFolder;
    /// Saves an open grid file under its own path and gives the grid file library's result (none: the
    /// file saves itself).
    std::function<int(CJQLXmlFile& file)> saveGridFile;
    /// Lets the user choose one of a grid file's line sets (names and fault flags); false when cancelled.
    std::function<bool(const std::vector<std::string>& names, const std::vector<uint32_t>& flags,
                       int& chosen)>
        chooseGrid;
    /// Runs the document's Data Processing command, the dialog starting in `startMode`; after the
    /// dialog ended for the velocity estimate, the next run shows the document's calibrated velocity.
    std::function<void(CDRNDoc& document, int startMode)> dataProcessing;
    /// Builds the cross-section and slice objects of a document whose grid has just been read.
    std::function<void(CDRNDoc& document)> buildSliceObjects;
    /// Asks a question captioned "Kordel" with the given buttons and gives the answer (none: the
    /// program's own box, through the modal hook).
    std::function<QMessageBox::StandardButton(const std::string& text, QMessageBox::Icon icon,
                                              QMessageBox::StandardButtons buttons)>
        asks;
    /// The save-file dialog: title, filter (Qt form), default extension and proposed name; the chosen
    /// path, empty when cancelled (none: the program's own dialog).
    std::function<std::string(const std::string& title, const std::string& filter,
                              const std::string& extension, const std::string& proposed)>
        saveFileName;
    /// Opens a file with the desktop's program for it (none: the desktop's opener).
    std::function<void(const std::string& path)> openFile;
    /// Starts a program with its arguments without waiting for it; false when it did not start (none:
    /// started detached).
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments)> startProgram;
    /// The file-open dialog: title and filter (Qt form); the chosen path, empty when cancelled (none: the
    /// program's own dialog).
    std::function<std::string(const std::string& title, const std::string& filter)> openFileName;
    /// Whether the system has a default printer (none: the system is asked).
    std::function<bool()> hasDefaultPrinter;
};

}  // namespace Orlo::Kordel
