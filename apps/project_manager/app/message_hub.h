#pragma once
// The messages the project manager's own windows tell each other about changes: the document, the main
// frame, the panes and the views, all inside the one process, so plain signals of one hub object, which
// the application owns and hands down. (What the viewer programs answer arrives over the channel of the
// launch manager instead.)

#include <QObject>

namespace Orlo::ProjectManager {

class CMessageHub : public QObject {
    Q_OBJECT
public:
    CMessageHub() = default;

signals:
    /// "CVADRO_ProjectDoc::UWM_UPDATE": processing changed the acquisition pane's line.
    void update();
    /// "CVADRO_ProjectDoc::UNITS_CHANGED": the display unit changed.
    void unitsChanged();
    /// "UWM_REFRESH_TREE": refill the project explorer and the layer view for a collection (0 all).
    void refreshTree(int collection);
    /// "UWM_UPDATE_NAMES"
    void updateNames();
    /// "UWM_EDIT_LABEL": start editing the selected item's label.
    void editLabel();
    /// "UWM_CHECK_BOX": a check box of a tree was clicked.
    void checkBox(int item);
    /// "UWM_APP_LAUNCHED": a viewer run ended.
    void appLaunched();
    /// "UWM_REFRESH_PARAMETERS" and "UWM_REFRESH_RECIPES": the processing dialog's lists.
    void refreshParameters();
    void refreshRecipes();
};

/// Texts the program's panes and dialogs share.
inline constexpr const char* kRecipesFolderName = "Halvex/Recipes";
inline constexpr const char* kMyRecipes = "<My Recipes>";
inline constexpr const char* kDefaultRecipeMark = " (Default)";
inline constexpr const char* kPolylineOutputInterval = "Polyline Output Interval";
inline constexpr const char* kAddAFile = "Add a file";
inline constexpr const char* kPositioningFiles = "Positioning Files";

}  // namespace Orlo::ProjectManager
