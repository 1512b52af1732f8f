#pragma once
// What the slice viewer's document command targets ask of the main window: the grid the active window
// shows and closing a grid's windows. The main window implements it (through the application's frame,
// app/app_frame.h); a target never sees a widget.

namespace Orlo::Kordel {

class CDRNDoc;

class IFrameController {
public:
    virtual ~IFrameController() = default;

    /// The document of the active window; none without one.
    virtual CDRNDoc* GetActiveDocument() const = 0;
    /// Closes every window of the document (which has closed itself).
    virtual void CloseWindowsOf(CDRNDoc& document) = 0;
};

}  // namespace Orlo::Kordel
