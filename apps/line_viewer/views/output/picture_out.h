#pragma once
// The line view's picture out: to an image file, the clipboard or a printer, and Save View into the
// project. Each takes the picture as the view paints it, without the cursor.

#include <string>

class QPrinter;

namespace Trevan {

class CGprTrevan;

/// What one line view sends its picture to.
class CPictureOut {
public:
    explicit CPictureOut(CGprTrevan& view) : v_(view) {}

    /// Saves the picture to `fileName` in the format its extension names (JPEG for another); false, with
    /// "Problem saving file" shown, when it cannot be written.
    bool Export(const std::string& fileName);
    /// Asks for the file (modal), then exports.
    void AskExport();
    /// Puts the picture on the clipboard.
    void Copy();
    /// Prints the picture on one page of `printer`, turned to the page's orientation and fitted within
    /// quarter-inch margins.
    bool Print(QPrinter& printer);
    /// Asks for the printer (modal), then prints.
    void AskPrint();
    /// Asks for a name (modal) and saves the picture among the project's saved views.
    void SaveView();

private:
    CGprTrevan& v_;
};

}  // namespace Trevan
