#pragma once
// The gallery: every window, pane and dialog of the suite, made the way its program makes it and
// rendered offscreen to PNG, so that a change to what users see can be looked at at 100% and 200%.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Orlo::Testing {

struct GalleryEntry {
    /// The picture's file name without the scale and extension ("line_offset_dialog").
    std::string name;
    /// Makes the widget as its program would show it, filled with sample data.
    std::function<std::unique_ptr<QWidget>()> make;
};

/// Every registered entry, in the order the gallery renders them.
const std::vector<GalleryEntry>& GalleryEntries();

/// The project manager's entries (built where the program's library is).
std::vector<GalleryEntry> ProjectManagerGalleryEntries();
/// The line viewer's entries (built where its library is).
std::vector<GalleryEntry> LineViewerGalleryEntries();

/// The line viewer's windows and its small dialogs (built where the viewer's library is).
std::vector<GalleryEntry> LineViewerGalleryEntries();
std::vector<GalleryEntry> LineViewerDialogGalleryEntries();
/// The slice viewer's windows (built where its library is).
std::vector<GalleryEntry> SliceViewerGalleryEntries();

}  // namespace Orlo::Testing
