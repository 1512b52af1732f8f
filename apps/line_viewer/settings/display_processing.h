#pragma once
// The processing a line view runs over the raw samples before it draws them: dewow, background removal,
// migration, envelope and one gain, each switched and parameterised by the view settings. One legacy
// chain over the line is kept and edited, never rebuilt, and it is rerun only when a stage was added,
// removed or given new parameters, so redraws, zooms and cursor moves reuse the display buffer.
// A stage that fails on the line (a migration without memory for its arrays) is reported once and
// left out, so the line is shown without it; it is tried again once it was switched off and on.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "apps/line_viewer/core/box_request.h"
#include "apps/line_viewer/settings/display_source.h"
#include "apps/line_viewer/settings/view_param.h"
#include "utils/core/units/measure.h"
#include "utils/gpr/clvr_data.h"

class CProcessChain;

namespace Trevan {

class CRawGprLine;

/// One per view: the chain over the view's raw line and the buffers the renderers and the cursor read.
class SDisplayProcessing : public IDisplaySource {
public:
    SDisplayProcessing();
    ~SDisplayProcessing() override;
    SDisplayProcessing(const SDisplayProcessing&) = delete;
    SDisplayProcessing& operator=(const SDisplayProcessing&) = delete;

    /// Sets the line (not owned) and enables the processing; null disables it.
    void SetDataSource(CRawGprLine* line);
    /// How messages are shown; none: they are not shown.
    void SetBoxes(BoxShower boxes) { boxes_ = std::move(boxes); }
    /// The line, null before one is set.
    CRawGprLine* DataSource() const { return source_; }
    /// Releases the buffers and the chain (with every stage it made).
    void FreeDisplayProcessing();

    /// The samples to draw, traces on axis 0 and samples on axis 1; null while disabled. With `process`
    /// the chain is first brought into line with the settings and rerun when that changed it, and the
    /// topography-shifted buffer is answered where topography applies.
    ClvrDataPtr* GetDisplayData(CViewParam& settings, bool process);
    /// Edits the chain to match the settings; true when a stage was added, removed or re-parameterised.
    bool BuildDisplayChain(CViewParam& settings);
    /// Pulls the whole line through the chain into the display buffer (traces on axis 0).
    void RunDisplayChain();
    /// True when the topography buffer holds the data to show (computed again on a change).
    bool ApplyTopography(CViewParam& settings, bool changed);
    /// The display buffer's sample nearest to (trace, sample); false outside it.
    bool GetDisplaySample(int16_t& value, CViewParam& settings, double trace, double sample);

    const SHDHeader* GetSourceLineHDHeader() const override;
    bool GetSourceLineHeaderFlag() const override;
    /// A shift in samples from the line's own time zero as loaded; a negative shift does nothing.
    void ApplyTimeZeroShift(double shift) override;
    /// The line's time-zero sample as loaded (0 before the first use); shifts count from it.
    double TimeZeroPoint() const { return timeZero_; }

    /// The smallest velocity (in the unit of `velocity`) for which the depth of the last sample is
    /// defined, kept within the settings' minimum and maximum velocity.
    static double GetMinimumVelocity(const CViewParam& settings, const SHDHeader& header,
                                     Orlo::SMeasure velocity);

    /// The trace-averaged copy the colour image makes of very long lines; its storage is reused.
    ClvrDataPtr& ReducedBuffer() { return reduced_; }
    /// Set by the colour image when it drew the reduced buffer, cleared when it drew trace for trace: the
    /// wiggles and the read-outs then read the reduced buffer.
    bool ReducedImage() const { return reducedImage_; }
    void SetReducedImage(bool reduced) { reducedImage_ = reduced; }
    /// How often the chain has been run: a rerun only on change.
    int RunCount() const { return runs_; }
    /// The chain, null before the first processing request.
    CProcessChain* Chain() { return chain_.get(); }
    /// The codes of the stages left out because they failed on this line.
    const std::vector<std::string>& FailedStages() const { return failed_; }

private:
    void Show(const std::string& text, const std::string& title) const;
    bool Failed(const std::string& code) const;
    bool SetGainParameters(CViewParam& settings, bool changed);
    int Pull();

    ClvrDataPtr display_;
    /// The gain stage's input as pulled for its automatic parameters, kept for the run that follows so the
    /// stages before the gain run once; empty otherwise. `pendingCode_` is the pull's code.
    ClvrDataPtr pending_;
    int pendingCode_ = 0;
    ClvrDataPtr topography_;
    ClvrDataPtr reduced_;
    CRawGprLine* source_ = nullptr;
    std::unique_ptr<CProcessChain> chain_;
    double timeZero_ = 0;
    bool enabled_ = false;
    bool reducedImage_ = false;
    BoxShower boxes_;
    int runs_ = 0;
    std::vector<std::string> failed_;
    /// The text last given to the gain stage: a stored text the stage prints in another form is not a
    /// change.
    std::string appliedGain_;
};

}  // namespace Trevan
