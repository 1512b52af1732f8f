// A view's command targets driven without a view: each command reaches the view's work through the
// port, and each enable rule follows the state the port and the document report.

#include "apps/slice_viewer/document/commands/view_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/slice_viewer/document/drn_doc.h"

namespace Orlo::Kordel::Testing {
namespace {

/// A port that records what was asked of the view and answers from its fields.
template <class Port>
class CRecordingPort : public Port {
public:
    // The port does not own the document. While it is null the colour steps come out disabled, so
    // a case that expects one enabled has to set it first.
    CDRNDoc* document = nullptr;
    EViewKind kind = EViewKind::Plan;
    // lastSlice is an index and not a count: the slices run from 0 to 3, and the navigation case
    // shows slice 3 and then 4 to go past the end.
    int shownSlice = 0, lastSlice = 3, mouseMode = kModeNone;
    bool zoomed = false, scale = true, scaleGrid = false, legend = true, sliceColours = true;
    bool lineStep = true;
    // One text for each request, in the order the requests came. The Toggle methods add a text and
    // leave the fields alone, so a state read afterwards is still the one the case set.
    std::vector<std::string> calls;

    CDRNDoc* Document() const override { return document; }
    // Both ports answer null here, which the navigation case uses to see the fiducials and the
    // skipped traces disabled. Their toggles are recorded all the same.
    const IViewSwitches* Switches() const override { return nullptr; }
    EViewKind Kind() const override { return kind; }
    int ShownSlice() const override { return shownSlice; }
    int LastSlice() const override { return lastSlice; }
    bool Zoomed() const override { return zoomed; }
    int MouseMode() const override { return mouseMode; }
    bool ShowScale() const override { return scale; }
    bool ShowScaleGrid() const override { return scaleGrid; }
    bool ShowLegend() const override { return legend; }
    bool SliceColours() const override { return sliceColours; }
    // The command id goes into the text, because several commands share this one method and the
    // test has to see that the right id was handed on.
    void StepLine(int command) override { Call("StepLine " + std::to_string(command)); }
    // One answer for every direction; the command id is ignored, so a case cannot allow one line
    // step and refuse another.
    bool LineStepAllowed(int /*command*/) const override { return lineStep; }
    void PreviousSlice() override { Call("PreviousSlice"); }
    void NextSlice() override { Call("NextSlice"); }
    void ZoomGrid() override { Call("ZoomGrid"); }
    void ZoomSelect() override { Call("ZoomSelect"); }
    void ZoomIn() override { Call("ZoomIn"); }
    void ZoomOut() override { Call("ZoomOut"); }
    void Pan() override { Call("Pan"); }
    void Measure() override { Call("Measure"); }
    void ZoomToRubberBand() override { Call("ZoomToRubberBand"); }
    void PanByDrag() override { Call("PanByDrag"); }
    void ToggleScale() override { Call("ToggleScale"); }
    void ToggleScaleGrid() override { Call("ToggleScaleGrid"); }
    void ToggleLegend() override { Call("ToggleLegend"); }
    void ToggleFiducials() override { Call("ToggleFiducials"); }
    void ToggleFiducialText() override { Call("ToggleFiducialText"); }
    void ToggleSkipTraces() override { Call("ToggleSkipTraces"); }
    void ShowSettings() override { Call("ShowSettings"); }
    void StepColour(int command) override { Call("StepColour " + std::to_string(command)); }
    void CopyImage() override { Call("CopyImage"); }
    void PrintImage() override { Call("PrintImage"); }
    // The number tells the two exports apart: 0 is recorded for kIdSaveAsFile and 1 for
    // kIdSaveAllSlices.
    void ExportImage(int extra) override { Call("ExportImage " + std::to_string(extra)); }
    void SaveView() override { Call("SaveView"); }

protected:
    // Protected, so that the ports derived below record their own requests in the same list as the
    // shared ones and the order between them is kept.
    void Call(const std::string& name) { calls.push_back(name); }
};

// Adds the queries and toggles found only in the plan's port. The kind inherited from the recorder
// is already Plan, so cases use this port as it is.
class CPlanPort final : public CRecordingPort<IPlanViewPort> {
public:
    bool lines = true, slice = true, pcd = false;
    bool ShowLines() const override { return lines; }
    bool ShowSlice() const override { return slice; }
    bool PcdMode() const override { return pcd; }
    void ToggleLines() override { Call("ToggleLines"); }
    void ToggleSlice() override { Call("ToggleSlice"); }
    void TogglePcd() override { Call("TogglePcd"); }
};

// The inherited kind is still Plan, so a case that depends on the kind sets it to CrossSection.
// EndCalibration is only recorded and leaves `calibrating` as it was.
class CCrossSectionPort final : public CRecordingPort<ICrossSectionViewPort> {
public:
    bool calibrating = false;
    bool Calibrating() const override { return calibrating; }
    void EndCalibration() override { Call("EndCalibration"); }
};

// One command with the single request expected from each port. An empty text also means that
// OnCommand must return false there. The texts are plain pointers, so whatever they point into has
// to outlive the table.
struct SRoute {
    int id;
    const char* plan;          ///< what the plan's port is asked; empty: the plan answers nothing
    const char* crossSection;  ///< what the cross-section's port is asked; empty: nothing
};

TEST(ViewCommands, EachCommandReachesItsWorkInTheViewOfItsKind) {
    const auto step = [](int id) { return "StepColour " + std::to_string(id); };
    // Named strings and not temporaries: the table below keeps their c_str() pointers, which would
    // dangle if the strings ended with the statement that made them.
    const std::string contrastUp = step(kIdContrastIncrease), fallback = step(kIdApplyDefaultContrast);
    // The line steps spell their ids as digits, so the port must be handed exactly 32843 and
    // 32846. The last three rows are the plan's alone: their cross-section text is empty.
    const SRoute routes[] = {
        {kIdLineUp, "StepLine 32843", "StepLine 32843"},
        {kIdLineRight, "StepLine 32846", "StepLine 32846"},
        {kIdSliceUp, "PreviousSlice", "PreviousSlice"},
        {kIdSliceDown, "NextSlice", "NextSlice"},
        {kIdZoomGrid, "ZoomGrid", "ZoomGrid"},
        {kIdZoomSelect, "ZoomSelect", "ZoomSelect"},
        {kIdZoomIn, "ZoomIn", "ZoomIn"},
        {kIdZoomOut, "ZoomOut", "ZoomOut"},
        {kIdPan, "Pan", "Pan"},
        {kIdMeasure, "Measure", "Measure"},
        {kIdZoomToRubberBand, "ZoomToRubberBand", "ZoomToRubberBand"},
        {kIdPanByDrag, "PanByDrag", "PanByDrag"},
        {kIdShowScale, "ToggleScale", "ToggleScale"},
        {kIdShowScaleGrid, "ToggleScaleGrid", "ToggleScaleGrid"},
        {kIdShowLegend, "ToggleLegend", "ToggleLegend"},
        {kIdShowFiducials, "ToggleFiducials", "ToggleFiducials"},
        {kIdShowFiducialText, "ToggleFiducialText", "ToggleFiducialText"},
        {kIdSkipTraces, "ToggleSkipTraces", "ToggleSkipTraces"},
        {kIdViewSettings, "ShowSettings", "ShowSettings"},
        {kIdContrastIncrease, contrastUp.c_str(), contrastUp.c_str()},
        {kIdApplyDefaultContrast, fallback.c_str(), fallback.c_str()},
        {kIdCopyImage, "CopyImage", "CopyImage"},
        {kIdPrintImage, "PrintImage", "PrintImage"},
        {kIdSaveAsFile, "ExportImage 0", "ExportImage 0"},
        {kIdSaveView, "SaveView", "SaveView"},
        {kIdShowLines, "ToggleLines", ""},
        {kIdShowSlice, "ToggleSlice", ""},
        {kIdTogglePcd, "TogglePcd", ""},
    };
    for (const SRoute& r : routes) {
        SCOPED_TRACE(r.id);
        // New ports for each row, so that `calls` holds what this one command caused and nothing
        // from the rows before.
        CPlanPort plan;
        CCrossSectionPort crossSection;
        crossSection.kind = EViewKind::CrossSection;
        CViewCommands planCommands(plan), crossSectionCommands(crossSection);
        // The first character decides what is expected: for kIdShowLines the plan's text starts
        // with 'T', so true is expected, while the cross-section's is empty, so false is.
        EXPECT_EQ(planCommands.OnCommand(r.id), *r.plan != '\0');
        EXPECT_EQ(crossSectionCommands.OnCommand(r.id), *r.crossSection != '\0');
        // The whole list is compared, so a request made twice, or a second request beside the
        // right one, fails as surely as a wrong one.
        EXPECT_EQ(plan.calls, *r.plan ? std::vector<std::string>{r.plan} : std::vector<std::string>{});
        EXPECT_EQ(crossSection.calls,
                  *r.crossSection ? std::vector<std::string>{r.crossSection} : std::vector<std::string>{});
    }
}

TEST(ViewCommands, SavingEverySliceIsThePlansAndTheCalibrationEndsOnlyWhileItRuns) {
    CPlanPort plan;
    CCrossSectionPort crossSection;
    crossSection.kind = EViewKind::CrossSection;
    CViewCommands planCommands(plan), crossSectionCommands(crossSection);
    CDRNDoc document(1);
    // Both ports get the same document, so the difference in the enabled states below comes from
    // the view and not from a missing document.
    plan.document = crossSection.document = &document;

    Orlo::Ui::SCommandState state;
    ASSERT_TRUE(planCommands.OnUpdateCommand(kIdSaveAllSlices, state));
    EXPECT_TRUE(state.enabled);
    // Reset between the two questions, so that the cross-section's answer cannot be the plan's
    // left over.
    state = {};
    ASSERT_TRUE(crossSectionCommands.OnUpdateCommand(kIdSaveAllSlices, state));
    EXPECT_FALSE(state.enabled);
    // The command is the views' still: the cross-section takes it and does nothing.
    EXPECT_TRUE(crossSectionCommands.OnCommand(kIdSaveAllSlices));
    EXPECT_TRUE(crossSection.calls.empty());
    EXPECT_TRUE(planCommands.OnCommand(kIdSaveAllSlices));
    // The 1 is what separates saving every slice from kIdSaveAsFile, which reaches the same method
    // with 0.
    EXPECT_EQ(plan.calls, std::vector<std::string>{"ExportImage 1"});

    // Not calibrating, the calibration command is left to the document's target after the view.
    state = {};
    EXPECT_FALSE(crossSectionCommands.OnUpdateCommand(kIdHyperbolaCalibration, state));
    EXPECT_FALSE(crossSectionCommands.OnCommand(kIdHyperbolaCalibration));
    // The command target is not rebuilt after this change, so it has to ask the port on each call
    // and must not remember the answer from its construction.
    crossSection.calibrating = true;
    ASSERT_TRUE(crossSectionCommands.OnUpdateCommand(kIdHyperbolaCalibration, state));
    EXPECT_TRUE(state.checked);
    EXPECT_TRUE(crossSectionCommands.OnCommand(kIdHyperbolaCalibration));
    // The list was empty up to here, so this is also the first request the cross-section's port
    // received.
    EXPECT_EQ(crossSection.calls.back(), "EndCalibration");
    // The plan leaves the command alone even while the cross-section is calibrating; its port has
    // no calibration to ask about.
    EXPECT_FALSE(planCommands.OnCommand(kIdHyperbolaCalibration));
}

TEST(ViewCommands, ColourStepsFollowTheSettingsOfTheColoursInUse) {
    CDRNDoc document(1);
    // A reference into the document: the values written below are the ones the commands read
    // through the port.
    SViewSettings& view = document.GetViewSettings();
    // Each setting sits at one end of its range, and the slice pair is the mirror of the
    // cross-section pair. Reading the wrong pair would therefore flip the expected answer in each
    // of the eight cases.
    view.sliceContrast = 0;
    view.sliceSensitivity = 100;
    view.xsContrast = 100;
    view.xsSensitivity = 0;
    struct Case {
        bool sliceColours;
        int id;
        bool enabled;
    };
    // With slice colours the contrast is 0, so it can only go up, and the sensitivity is 100, so
    // it can only go down. With cross-section colours it is the other way round: contrast 100 and
    // sensitivity 0.
    const Case cases[] = {
        {true, kIdContrastDecrease, false},     {true, kIdContrastIncrease, true},
        {true, kIdSensitivityDecrease, true},   {true, kIdSensitivityIncrease, false},
        {false, kIdContrastDecrease, true},     {false, kIdContrastIncrease, false},
        {false, kIdSensitivityDecrease, false}, {false, kIdSensitivityIncrease, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.sliceColours ? " slice" : " cross-section"));
        // The same type of port serves both halves of the table; only sliceColours changes, so
        // that flag alone has to choose the pair of settings.
        CCrossSectionPort port;
        port.document = &document;
        port.sliceColours = c.sliceColours;
        CViewCommands commands(port);
        Orlo::Ui::SCommandState state;
        ASSERT_TRUE(commands.OnUpdateCommand(c.id, state));
        EXPECT_EQ(state.enabled, c.enabled);
        // Without a document nothing can be stepped.
        port.document = nullptr;
        state = {};
        // The command is still taken, so the return value stays true; only the enabled flag says
        // that it cannot be used.
        ASSERT_TRUE(commands.OnUpdateCommand(c.id, state));
        EXPECT_FALSE(state.enabled);
    }
}

TEST(ViewCommands, NavigationStatesFollowTheView) {
    CPlanPort port;
    CViewCommands commands(port);
    // Each question starts from a new state, so no flag carries over. The check is an EXPECT
    // because ASSERT returns without a value, which does not compile in a lambda that returns the
    // state.
    const auto state = [&commands](int id) {
        Orlo::Ui::SCommandState s;
        EXPECT_TRUE(commands.OnUpdateCommand(id, s)) << id;
        return s;
    };
    port.shownSlice = 0;
    EXPECT_FALSE(state(kIdSliceUp).enabled);
    EXPECT_TRUE(state(kIdSliceDown).enabled);
    // The last index, 3: a step up is possible again, as it is on any slice but the first.
    port.shownSlice = port.lastSlice;
    EXPECT_TRUE(state(kIdSliceUp).enabled);
    // On the last slice the step stays enabled (the view stays on it); only past the last is it not.
    EXPECT_TRUE(state(kIdSliceDown).enabled);
    port.shownSlice = port.lastSlice + 1;
    EXPECT_FALSE(state(kIdSliceDown).enabled);

    EXPECT_FALSE(state(kIdZoomGrid).enabled);
    port.zoomed = true;
    EXPECT_TRUE(state(kIdZoomGrid).enabled);
    port.lineStep = false;
    EXPECT_FALSE(state(kIdLineDown).enabled);

    // One row for each mouse mode, with the command that has to show as checked in it.
    const struct {
        int mode, checked;
    } modes[] = {{kModeZoomSelect, kIdZoomSelect}, {kModePanArmed, kIdPan}, {kModeMeasure, kIdMeasure}};
    for (const auto& m : modes) {
        port.mouseMode = m.mode;
        // All three commands are asked in each mode, nine checks in all, so a command that stays
        // checked in another's mode is caught. In kModePanArmed only kIdPan may be checked.
        for (const int id : {kIdZoomSelect, kIdPan, kIdMeasure})
            EXPECT_EQ(state(id).checked, id == m.checked) << m.mode << " " << id;
    }

    // Scale off and grid on shows that the two flags are separate: the grid's command is disabled
    // for want of a scale, yet keeps the check mark of its own setting.
    port.scale = false;
    port.scaleGrid = true;
    EXPECT_FALSE(state(kIdShowScaleGrid).enabled) << "the grid follows the scale";
    EXPECT_TRUE(state(kIdShowScaleGrid).checked);
    // Without the application's switches the fiducials cannot be shown, and the plan skips no traces.
    EXPECT_FALSE(state(kIdShowFiducials).enabled);
    EXPECT_FALSE(state(kIdSkipTraces).enabled);
}

}  // namespace
}  // namespace Orlo::Kordel::Testing
