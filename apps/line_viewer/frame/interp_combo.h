#pragma once
// Joins a line window to the project's interpretations: the view gets its interpretation link and
// commands, driven by the main window's active-interpretation selector and the application's shared
// edit state.

class QComboBox;

namespace Trevan {

class CGprTrevan;
class CInterpCommands;
class CVadro_ViewApp;

/// What the interpretation commands of `view` need of it: its view mode, hints, cursor, and whether a
/// settings dialog or the calibration keeps them resting.
void ConnectInterpCommands(CInterpCommands& commands, CGprTrevan& view);

/// Gives `view` its interpretation editing when the project database is open; an error opening the
/// line's interpretations is shown and the view goes on without them. True when the view has them.
bool AttachInterpretations(CGprTrevan& view, CVadro_ViewApp& app, QComboBox& combo);

/// The selector shows the interpretations of `view` (none: it is left alone).
void ShowInterpretationsOf(CGprTrevan* view);

/// The user chose `row` of the selector for the line of `view`.
void OnInterpretationChosen(CGprTrevan* view, int row);

}  // namespace Trevan
