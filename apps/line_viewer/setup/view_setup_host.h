#pragma once
// The view-settings dialog's host for a line view: the view's parameters, display processing and
// conversions, its forced render, and the hints to the other open views through the view's own hint
// signal (which the main window passes on). Writing the lineset's settings files and handing the ended
// dialog back to the view are the caller's, given as functions.

#include <functional>
#include <string>
#include <vector>

#include "apps/line_viewer/setup/setup_host.h"

namespace Orlo::DB {
class CInterpDatabase;
}

namespace Trevan {

/// The named velocities of `db` (the interpretation module's), in metres per nanosecond; none without a
/// database.
std::vector<SVelocityChoice> NamedVelocities(const Orlo::DB::CInterpDatabase* db);

class CGprTrevan;

class CViewSetupHost : public ISetupHost {
public:
    struct SCallbacks {
        /// Writes the settings into every other line of the view's lineset (none: nothing is written).
        std::function<void(const std::string& viewFile, const CViewParam& params)> saveLineset;
        /// Hands the ended dialog back to the view (an ESetupCommand; none: nothing is done).
        std::function<void(int command)> postCommand;
    };

    /// The view, the choices and the callbacks are borrowed and must outlive the host.
    CViewSetupHost(CGprTrevan& view, SViewFileContext context, SSetupChoices& choices, SCallbacks callbacks);

    CViewParam& ViewParams() override;
    IDisplaySource& DisplaySource() override;
    const SViewFileContext& FileContext() const override { return context_; }
    std::string ViewParamFile() const override;
    std::string LinePath() const override;
    std::string FrameTitle() const override;
    SSetupChoices& Choices() override { return choices_; }
    void ConvertDepthForVelocity(const Orlo::SMeasure& velocity) override;
    void CreateCrossSection(bool fit) override;
    void UpdateAllDocuments(int hint, const CViewParam& params) override;
    void SaveViewParamsForLine(const std::string& viewFile, const CViewParam& params) override;
    void PostCommand(int command) override;
    SDisplayProcessing* Processing() override;
    bool VisibleSamples(int& top, int& bottom) const override;
    bool HasObservations() const override;
    std::vector<SVelocityChoice> Velocities() const override;

private:
    CGprTrevan& view_;
    SViewFileContext context_;
    SSetupChoices& choices_;
    SCallbacks callbacks_;
};

}  // namespace Trevan
