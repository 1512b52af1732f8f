/*
 * Turns one static table into the window's menu bar. BuildMenuBar takes each entry's action from
 * the frame's router and gives it its text and status tip, so that menu, toolbar and keys drive
 * the same action. The document commands' actions come from MakeDocumentCommandActions, which
 * belongs before the building of the menus. Each top menu brings the command states up to date as
 * it opens, and the keys that work in the whole window are bound last.
 */
#include "apps/slice_viewer/frame/menus.h"

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <map>
#include <string>

#include "apps/slice_viewer/document/commands/command_ids.h"
#include "apps/slice_viewer/document/commands/document_commands.h"
#include "apps/slice_viewer/frame/main_frame.h"
#include "apps/slice_viewer/views/drn_view.h"
#include "platform/ui/command_router.h"

namespace Orlo::Kordel {

// The actions get no text here; BuildMenuBar fills it in from the table for those that have a menu
// entry.
void MakeDocumentCommandActions(Orlo::Ui::CCommandRouter& router) {
    for (const int id : CDocumentCommands::kCommands) router.Action(id);
    router.Action(CDocumentCommands::kCheckedCommand, {}, {}, true);
}

namespace {

/// One entry of a menu: a command (0: a separator), in the named submenu when one is given. A text after
/// a tab names a key the views answer themselves; it is shown, not bound.
struct SItem {
    // Null puts the entry into the menu itself. Entries with equal text here share one submenu,
    // which appears where the first of them stands.
    const char* submenu;
    int id;
    // An ampersand marks the letter that picks the entry from the keyboard. For a separator this
    // and the status are null and are not read.
    const char* text;
    const char* status;
};

struct SMenu {
    const char* title;
    std::vector<SItem> items;
};

// The title shown is also the key that groups the entries, so rewording it here keeps them all in
// one submenu.
const char* const kExport = "Export Data";
const char* const kAdvanced = "Advanced File Options";

// Built on the first call and shared from then on. Two entries carry the same words,
// kIdRemoveProcessing and kIdRemoveSliceSettings; BuildMenuBar lets just one of them show.
const std::vector<SMenu>& Menus() {
    static const std::vector<SMenu> menus = {
        {"&File",
         {{kExport, kIdExportVolume, "&3D...",
           "Export the data-volume as a CSV (comma-separated-values) file of XYZ coordinate values."},
          {kExport, kIdExportAllSlices, "&All Slices...", "Export every slice as a KMZ, Surfer or CSV file."},
          {kExport, kIdExportCurrentSlice, "&Current Slice...",
           "Export the slice shown as a KMZ, Surfer or CSV file."},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdSaveAsFile, "&Save as File...", "Save the window's picture as an image file."},
          {nullptr, kIdSaveAllSlices, "Save all Slices...", "Save a picture of every slice."},
          {nullptr, kIdSaveView, "Save View...", "Attach the window's picture to the project."},
          {nullptr, kIdCopyImage, "&Copy to Clipboard", "Copy the window's picture to the clipboard."},
          {nullptr, kIdPrintImage, "&Print...", "Print the window's picture."},
          {nullptr, 0, nullptr, nullptr},
          {kAdvanced, kIdRestoreDefaults, "&Restore Default Application Settings",
           "Delete the program's settings file, so that the next start takes the defaults."},
          {kAdvanced, kIdRemoveProcessing, "Remove Kordel &Processing from JQL",
           "Remove Kordel processing settings from the JQL file"},
          {kAdvanced, kIdRemoveSliceSettings, "Remove Kordel &Processing from JQL",
           "Remove Kordel processing settings from a JQL file"},
          {kAdvanced, kIdCleanIntermediateFiles, "Clean Intermediate Files on &Exit",
           "Delete the intermediate files of the grids when the program ends."},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdAppExit, "E&xit", "Quit the program."}}},
        {"&View",
         {{nullptr, kIdViewToolbar, "&Toolbar", "Show or hide the toolbar"},
          {nullptr, kIdViewStatusBar, "&Status Bar", "Show or hide the status bar"},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdViewSettings, "&Settings...", "Change the display settings of the window."},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdShowScale, "S&how Scale", "Show or hide the distance scales."},
          {nullptr, kIdShowScaleGrid, "Show Scale &Grid", "Show or hide the scales' grid lines."},
          {nullptr, kIdShowLegend, "Show L&egend", "Show or hide the legend."},
          {nullptr, kIdShowLines, "Show Collected &Lines", "Show or hide the grid's lines on the plan."},
          {nullptr, kIdShowSlice, "Show Sl&ice", "Show or hide the slice on the plan."},
          {nullptr, kIdShowFiducials, "Show Flags/Fi&ducials", "Show or hide the fiducial marks."},
          {nullptr, kIdShowFiducialText, "Show Flag/Fiducial Te&xt", "Show or hide the fiducials' comments."},
          {nullptr, kIdSkipTraces, "Skip Traces", "Show or hide the traces marked to be skipped."},
          {nullptr, 0, nullptr, nullptr},
          // The keys as the line viewer has them: "." and "/" step the contrast, "[" and "]" the sensitivity.
          {nullptr, kIdContrastDecrease, "&Contrast Decrease\t[.]", "Lower the contrast of the window."},
          {nullptr, kIdContrastIncrease, "Contrast Inc&rease\t[/]", "Raise the contrast of the window."},
          {nullptr, kIdSensitivityDecrease, "Sensiti&vity Decrease\t[ [ ]",
           "Lower the sensitivity of the window."},
          {nullptr, kIdSensitivityIncrease, "Sensitivity I&ncrease\t[ ] ]",
           "Raise the sensitivity of the window."},
          {nullptr, kIdApplyDefaultContrast, "&Apply Default To Contrast/Sensitivity",
           "Take the default contrast and sensitivity."},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdGpsFormat, "GPS Format", "Edit GPS latitude-longitude and/or UTM display format"},
          {nullptr, kIdFont, "&Font...", "Choose the program's font."}}},
        {"&Zoom",
         {{nullptr, kIdZoomGrid, "&Fit to Window", "Show the whole grid."},
          {nullptr, kIdZoomSelect, "Select &Area", "Drag a rectangle to zoom into."},
          {nullptr, kIdZoomIn, "&In", "Zoom in."},
          {nullptr, kIdZoomOut, "&Out", "Zoom out."},
          {nullptr, kIdPan, "&Pan", "Drag the picture to move it."}}},
        {"&Navigation",
         {{nullptr, kIdLineUp, "Line: U&p\tUp", "Show the next line up."},
          {nullptr, kIdLineDown, "Line: D&own\tDown", "Show the next line down."},
          {nullptr, kIdLineLeft, "Line: &Left\tLeft", "Show the next line to the left."},
          {nullptr, kIdLineRight, "Line: &Right\tRight", "Show the next line to the right."},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdSliceUp, "Slice: &Up\tPgUp", "Show the slice above."},
          {nullptr, kIdSliceDown, "Slice: &Down\tPgDown", "Show the slice below."},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdMeasure, "&Measure", "Measure distances with the mouse."}}},
        {"&Tool",
         {{nullptr, kIdDataProcessing, "Data &Processing...", "Select data processing parameters."},
          {nullptr, kIdHyperbolaCalibration, "Hyperbola &Velocity Calibration",
           "Enter (press) or exit (un-depress) hyperbola velocity calibration mode."},
          {nullptr, kIdTieToGps, "&Tie Grid to GPS",
           "Place the grid in the world by fitting it to the GPS positions of its lines."}}},
        {"&Window",
         {{nullptr, kIdNewLineWindow, "New GPR &Line Window", "Open another window on the grid's lines."},
          {nullptr, kIdNewSliceWindow, "New &Depth Slice Window",
           "Open another window on the grid's slices."},
          {nullptr, kIdWindowTileHorz, "&Tile Horizontally", "Arrange the windows as tiles."},
          {nullptr, kIdWindowTileVert, "Tile &Vertically", "Arrange the windows side by side."}}},
        {"&Help",
         {{nullptr, kIdHelpFinder, "&Help Topics", "Open the user's manual."},
          {nullptr, kIdContactInformation, "&Contact information...", "How to reach us."},
          {nullptr, 0, nullptr, nullptr},
          {nullptr, kIdAppAbout, "&About Kordel...", "The program's name and version."}}},
    };
    return menus;
}

}  // namespace

// None of these ids has an entry in Menus(); a command that is given one there has to leave this
// list for the two to agree.
const std::vector<int>& CommandsLeftOut() {
    static const std::vector<int> ids = {kIdHelpReportForm, kIdDiagnosticMode, kIdPrintPreview};
    return ids;
}

// Sets only text, status tip, visibility and keys. Whatever else an action needs, such as being
// checkable, is up to its owner, as the frame's constructor does for the two bar commands.
void BuildMenuBar(CMainFrame& frame) {
    Orlo::Ui::CCommandRouter& router = frame.Commands();
    QMenuBar* bar = frame.menuBar();
    // Starts from an empty bar, so that building again does not repeat the titles.
    bar->clear();
    for (const SMenu& m : Menus()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(m.title));
        // One map for each top menu, so the same submenu title in two menus would give two
        // submenus. The std::string key matches titles by their text and not by pointer.
        std::map<std::string, QMenu*> submenus;
        for (const SItem& item : m.items) {
            QMenu* into = menu;
            if (item.submenu) {
                // A reference into the map: a title met for the first time yields null, and the
                // submenu made then is stored through it. In the File menu the "&3D..." entry
                // makes "Export Data", and the next two entries find it.
                QMenu*& sub = submenus[item.submenu];
                if (!sub) sub = menu->addMenu(QString::fromUtf8(item.submenu));
                into = sub;
            }
            // Tested before the strings are used, since a separator has none. It goes to `into`,
            // so an entry with id 0 and a submenu name would put the line inside that submenu.
            if (item.id == 0) {
                into->addSeparator();
                continue;
            }
            // For a command that is also on the toolbar this is the same action, so the new text
            // applies in both places; the toolbar's tip was set separately and stays.
            QAction* action = router.Action(item.id);
            action->setText(QString::fromUtf8(item.text));
            action->setStatusTip(QString::fromUtf8(item.status));
            into->addAction(action);
        }
        // Runs just before the menu is shown, since the active window may have changed after the
        // last time. The frame is the context object, so the connection ends with it and the
        // captured references do not outlive their use.
        QObject::connect(menu, &QMenu::aboutToShow, &frame, [&frame, &router] {
            // One item removes the slice settings: from the open grid, or from a grid file chosen.
            const bool open = frame.GetActiveDocument() != nullptr;
            // Both lines go by the same `open`, so exactly one of the pair is visible: the first
            // with a document active, the second without.
            router.Action(kIdRemoveProcessing)->setVisible(open);
            router.Action(kIdRemoveSliceSettings)->setVisible(!open);
            router.UpdateAll();
        });
    }
    // Decided once here as well, so that the pair is right before any menu has been opened.
    const bool open = frame.GetActiveDocument() != nullptr;
    router.Action(kIdRemoveProcessing)->setVisible(open);
    router.Action(kIdRemoveSliceSettings)->setVisible(!open);

    // Keys of the whole window; the arrows and the page keys belong to the views.
    const std::pair<int, QList<QKeySequence>> keys[] = {
        {kIdContrastDecrease, {QKeySequence(Qt::Key_Period)}},
        {kIdContrastIncrease, {QKeySequence(Qt::Key_Slash)}},
        {kIdSensitivityDecrease, {QKeySequence(Qt::Key_BracketLeft)}},
        {kIdSensitivityIncrease, {QKeySequence(Qt::Key_BracketRight)}},
        {kIdCopyImage, {QKeySequence(QKeySequence::Copy)}},
        {kIdPrintImage, {QKeySequence(QKeySequence::Print)}},
        {kIdHelpFinder, {QKeySequence(QKeySequence::HelpContents), QKeySequence(Qt::SHIFT | Qt::Key_F1)}},
    };
    // A menu shows the text after a tab in place of the bound key. The contrast and sensitivity
    // entries have such texts, so a key changed in this list has to be changed in the table too.
    for (const auto& [id, sequences] : keys) {
        QAction* action = router.Action(id);
        // Replaces the shortcuts the action had. It takes a list, so that one command can answer
        // to several keys, as the help topics do.
        action->setShortcuts(sequences);
        // The key works while the focus is anywhere in the frame's window, unless the focused
        // widget claims it first.
        action->setShortcutContext(Qt::WindowShortcut);
        // A key reaches its action only when the action belongs to the window.
        if (!frame.actions().contains(action)) frame.addAction(action);
    }
    // Actions may have been added after the frame's constructor last updated the states, so all of
    // them are asked again now that the menus are complete.
    router.UpdateAll();
}

}  // namespace Orlo::Kordel
