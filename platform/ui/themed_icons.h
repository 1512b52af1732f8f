#pragma once
// Toolbar images from the desktop's icon theme. A command with a standard freedesktop icon name (open,
// save, print, copy, zoom, help, ...) shows the theme's image, so the programs look like the rest of the
// desktop; the others keep the image their program draws. Each program has one small table of its
// toolbar commands and their standard names here.

#include <QIcon>
#include <span>

class QAction;

namespace Orlo::Ui {

/// A toolbar command and the standard (freedesktop naming) name of its image.
struct SThemedCommand {
    int id;
    const char* themeName;
};

/// The icon theme that suite installs (Debian's adwaita-icon-theme); used where the session names none,
/// as a window system without a desktop (offscreen, a bare X server) does, and where the user's theme
/// lacks an image.
inline constexpr char kSuiteIconTheme[] = "Adwaita";

/// The standard name of command `id` in `table`; null when the table does not list it.
const char* ThemeNameOf(int id, std::span<const SThemedCommand> table);

/// The theme's image called `themeName`; `drawn` when the theme has none or the name is null.
QIcon ThemedIcon(const char* themeName, const QIcon& drawn);

/// Gives a toolbar command its image (the theme's where `table` names one, else `drawn`) and, when it has
/// none of its own, the tooltip of its command: its menu text without the mnemonic and the ellipsis.
void SetToolbarImage(QAction& action, int id, std::span<const SThemedCommand> table, const QIcon& drawn);

// The toolbar commands of each program that have a standard image. Only commands whose meaning matches
// the standard name are listed: a button without a fitting name keeps its drawn image.

/// The project manager's.
inline constexpr SThemedCommand kProjectManagerIcons[] = {
    {57600, "document-new"},  {57601, "document-open"}, {57603, "document-save"}, {57635, "edit-cut"},
    {57634, "edit-copy"},     {57637, "edit-paste"},    {32897, "view-refresh"},  {57664, "help-about"},
    {32848, "zoom-fit-best"}, {32851, "zoom-in"},       {32850, "zoom-out"},      {32920, "document-save-as"},
    {32921, "edit-copy"},     {3408, "document-save"},
};

/// The line viewer's.
inline constexpr SThemedCommand kLineViewerIcons[] = {
    {32817, "document-save-as"},    // Export Image
    {33141, "document-save"},       // Save View
    {32816, "edit-copy"},           // Copy Image to Clipboard
    {32819, "document-print"},      // Print Image
    {32799, "preferences-system"},  // Settings
    {32797, "zoom-out"},
    {32782, "zoom-in"},
    {32783, "zoom-fit-best"},        // Fit to Window
    {32771, "help-contents"},        // Help Topics
    {33102, "list-add"},             // Add (an interpretation point)
    {33103, "edit-delete"},          // Delete
    {32997, "document-properties"},  // Properties
};

/// The slice viewer's.
inline constexpr SThemedCommand kSliceViewerIcons[] = {
    {32849, "document-save-as"},    // Save as File
    {32916, "document-save"},       // Save View
    {32837, "edit-copy"},           // Copy to Clipboard
    {32840, "document-print"},      // Print
    {32771, "preferences-system"},  // Settings
    {32774, "zoom-out"},
    {32775, "zoom-in"},
    {32773, "zoom-fit-best"},  // Fit to Window
    {32850, "go-up"},          // Slice: Up
    {32797, "go-down"},        // Slice: Down
    {32845, "go-previous"},    // Line: Left
    {32846, "go-next"},        // Line: Right
    {57667, "help-contents"},  // Help Topics
};

}  // namespace Orlo::Ui
