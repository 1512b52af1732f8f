#pragma once
// What the application asks of its two preview windows in the main window's MDI area: the line preview
// (one GPR line in detail) and the 3D preview (a grid's depth slices). The application's services hold a
// factory of each; without one, that preview does not open.
//
// A preview frame is its own MDI sub-window: the object that implements the interface is the
// QMdiSubWindow that SubWindow() returns, so the application finds the frame again from the sub-window it
// remembers (and forgets it when the sub-window goes).

#include <QMdiSubWindow>
#include <filesystem>
#include <functional>
#include <memory>

namespace Orlo::DB {
class CDBCollection;
class CDBGprLine;
}  // namespace Orlo::DB

namespace Orlo::ProjectManager {

class CVADRO_ProjectDoc;

/// What both preview frames have.
class IPreviewFrame {
public:
    virtual ~IPreviewFrame() = default;
    virtual void UpdateTitle() = 0;
    /// The frame as a sub-window: the frame object itself.
    virtual QMdiSubWindow* SubWindow() = 0;
};

/// The line preview.
class ILinePreviewFrame : public IPreviewFrame {
public:
    /// Shows `line` from now on.
    virtual void SetLine(std::shared_ptr<DB::CDBGprLine> line) = 0;
    /// The header file location (CDBGprLine::GprFileLocation) of the line shown; empty when none.
    virtual std::filesystem::path LineLocation() const = 0;
    /// Runs a zoom command (kZoomIn, kZoomOut, kZoomFit, kZoomWindow) on the frame's active pane; false
    /// when the frame leaves it to the active project view.
    virtual bool ForwardZoom(int /*commandId*/) { return false; }
};

/// The 3D preview.
class ISlicePreviewFrame : public IPreviewFrame {
public:
    /// Shows the grid `grid` from now on.
    virtual void SetCollection(std::shared_ptr<DB::CDBCollection> grid) = 0;
    /// The name (CDBCollection::Name) of the grid shown; empty while it shows none.
    virtual std::filesystem::path GridName() const = 0;
    /// Marks `line` among the grid's lines.
    virtual void SelectLine(std::shared_ptr<DB::CDBGprLine> line) = 0;
    /// Shows the frame's depth-slice slider (the slices may have changed).
    virtual void ShowSlider() = 0;
};

/// Make a new frame for the document, not yet in the MDI area (the application adds it), or none.
using LinePreviewFactory = std::function<ILinePreviewFrame*(CVADRO_ProjectDoc& document)>;
using SlicePreviewFactory = std::function<ISlicePreviewFrame*(CVADRO_ProjectDoc& document)>;

/// The frame a remembered sub-window is, or none.
inline ILinePreviewFrame* LinePreviewOf(QMdiSubWindow* window) {
    return dynamic_cast<ILinePreviewFrame*>(window);
}
inline ISlicePreviewFrame* SlicePreviewOf(QMdiSubWindow* window) {
    return dynamic_cast<ISlicePreviewFrame*>(window);
}

}  // namespace Orlo::ProjectManager
