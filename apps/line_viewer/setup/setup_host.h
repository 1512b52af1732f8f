#pragma once
// What the view-settings dialog needs of the view that opened it and of the program: the view's own
// applied parameters and display processing, the settings files, the redraw of the view, the hints to
// the other open views, the writer of the lineset's settings, and the commands that hand the dialog back
// to the view once it is finished. The view (or a test's stand-in) implements it; the dialog never
// includes the view.

#include <string>
#include <vector>

#include "apps/line_viewer/settings/display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "apps/line_viewer/setup/velocity_help_dlg.h"
#include "utils/core/units/measure.h"

namespace Trevan {

/// The commands the dialog hands back to its view when it ends.
enum ESetupCommand : int {
    kSetupApplied = 1152,    ///< after OK: save the view's parameters, redraw, delete the dialog
    kSetupRestored = 1153,   ///< after Cancel when the view had been changed: redraw, delete the dialog
    kSetupUnchanged = 1154,  ///< after Cancel without changes: delete the dialog
};

/// Two choices of the dialog that last for the program run and reach every dialog opened later; the
/// application owns them.
struct SSetupChoices {
    bool advanced = false;
    bool applyToAll = false;
};

class SDisplayProcessing;

class ISetupHost {
public:
    virtual ~ISetupHost() = default;

    /// The view's own applied parameters, which Preview, OK and Cancel replace.
    virtual CViewParam& ViewParams() = 0;
    /// The view's display processing (the line's header, its CMP flag).
    virtual IDisplaySource& DisplaySource() = 0;
    /// Where the settings files are and how boxes are shown.
    virtual const SViewFileContext& FileContext() const = 0;
    /// The line's settings file.
    virtual std::string ViewParamFile() const = 0;
    /// The raw line's file path and the title of the view's window (for the caption).
    virtual std::string LinePath() const = 0;
    virtual std::string FrameTitle() const = 0;
    /// The program-run choices.
    virtual SSetupChoices& Choices() = 0;

    /// Re-expresses the view's stored vertical position for the new velocity.
    virtual void ConvertDepthForVelocity(const Orlo::SMeasure& velocity) = 0;
    /// Rebuilds the view's display from its parameters (fitted to the limits with `fit`), forcing a
    /// render, and enables the view's "fit to window" command.
    virtual void CreateCrossSection(bool fit) = 0;
    /// Sends the hint with the parameters to every other open view.
    virtual void UpdateAllDocuments(int hint, const CViewParam& params) = 0;
    /// Writes the parameters into the settings file of every other line of this line's lineset.
    virtual void SaveViewParamsForLine(const std::string& viewFile, const CViewParam& params) = 0;
    /// Hands the ended dialog back to the view (an ESetupCommand), after the current event.
    virtual void PostCommand(int command) = 0;
    /// Whether any interpretation of the view's line holds an observation.
    virtual bool HasObservations() const = 0;
    /// The named velocities of the project's interpretation database (none open: empty).
    virtual std::vector<SVelocityChoice> Velocities() const = 0;
    /// The view's display processing over its raw line (null: none), and the samples the view shows
    /// from top to bottom (false: the whole trace).
    virtual SDisplayProcessing* Processing() = 0;
    virtual bool VisibleSamples(int& top, int& bottom) const = 0;
};

}  // namespace Trevan
