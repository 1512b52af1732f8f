#pragma once
// What a line window needs of the view inside it: the view's settings file, where the window keeps its
// place, and a repaint once the window moved. The cross-section view is one; so is the picture view the
// window benchmark measures the frame with.

#include <QAbstractScrollArea>
#include <string>

namespace Trevan {

class CLineView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using QAbstractScrollArea::QAbstractScrollArea;
    /// The view-settings file: the line's path followed by ".ini" (empty without a line).
    virtual const std::string& GetViewParamFile() const = 0;
    /// The window moved: its place is saved at once, and the view repainted.
    virtual void OnFrameMoved() = 0;
    /// Whether what the view shows or edits differs from what was last saved (a picture view has
    /// nothing to save).
    virtual bool HasUnsavedChanges() { return false; }
    /// The window closes: the view's settings are written to its settings file, each keeping the
    /// processing the file has.
    virtual void SaveSettingsOnClose() {}
};

}  // namespace Trevan
