#pragma once
// The image of a window as the view-image commands take it.

#include <filesystem>

class QWidget;

namespace Orlo::ProjectManager {

/// Captures the window as it draws itself, with a white frame 4 pixels wide along its edges: saved into
/// `file` in the format its extension names (".jpg", ".bmp", ".gif", ".png", ".tif", in any case), or put
/// on the clipboard when `file` is empty. False, leaving no file, for an empty window, another extension
/// or a failed save.
bool SaveWindowImage(QWidget& window, const std::filesystem::path& file);

}  // namespace Orlo::ProjectManager
