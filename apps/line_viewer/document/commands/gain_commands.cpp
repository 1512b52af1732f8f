// The line's colour and gain commands: the sensitivity and contrast steps, the gain level and its list,
// background subtraction, each written to the line's settings file at once; and the display's return to
// full sensitivity without contrast; and the gain as the legend names it.

#include <strings.h>
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "apps/line_viewer/document/commands/line_commands.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/settings/display_processing.h"
#include "apps/viewer_common/core/general_helpers.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/process_toolbox.h"
#include "utils/core/file_type.h"
#include "utils/core/units/number_text.h"

namespace Trevan {

namespace {

// Both the lookup and the entry added by EnableBackgroundSubtraction use this code, and the match
// there ignores case.
constexpr const char* kBackgroundCode = "BGSUB@";

/// Line `n` (from 0) of a declaration; "" past its end.
std::string DeclarationLine(const std::string& declaration, int n) {
    std::istringstream in(declaration);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
        if (i == n) return line;
    // An empty line and a missing one give the same "", so a caller cannot tell them apart.
    return {};
}

}  // namespace

// Returns a distance that is always positive; StepColour adds or subtracts it. With Shift held,
// Control is ignored and the step is 10.
int StepValue(int value, bool increase, bool shift, bool control) {
    if (control && !shift) return 1;
    const int step = shift ? 10 : 5;
    // Adding `step` before the second % keeps the remainder from 0 to step - 1 for a negative
    // value too: -3 with step 5 gives 2, not -3.
    const int rest = ((value % step) + step) % step;
    // From 37 with step 5 the remainder is 2: up moves 3 to 40, down moves 2 to 35. From 40 the
    // remainder is 0, so both directions must move a whole 5; returning the bare remainder on the
    // way down would leave the value stuck.
    if (increase) return step - rest;
    return rest == 0 ? step : rest;
}

// True means the id belongs to this target, not that a setting changed: a colour step that is not
// enabled is dropped inside StepSensitivity or StepContrast and still counts as handled.
bool CGainCommands::OnCommand(int id) {
    switch (id) {
        case ID_SENSITIVITY_INCREASE:
        case ID_SENSITIVITY_DECREASE: {
            const auto [shift, control] = port_.ShiftAndControl();
            StepSensitivity(id == ID_SENSITIVITY_INCREASE, shift, control);
            return true;
        }
        case ID_CONTRAST_INCREASE:
        case ID_CONTRAST_DECREASE: {
            const auto [shift, control] = port_.ShiftAndControl();
            StepContrast(id == ID_CONTRAST_INCREASE, shift, control);
            return true;
        }
        case ID_GAIN_DECREASE:
        case ID_GAIN_INCREASE:
            StepGain(id == ID_GAIN_INCREASE);
            return true;
        case ID_BACKGROUND_SUBTRACTION:
            ToggleBackgroundSubtraction();
            return true;
        case ID_NORMAL_SETTINGS:
            ApplyNormalColours();
            return true;
        default:
            return false;
    }
}

bool CGainCommands::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case ID_SENSITIVITY_INCREASE:
        case ID_SENSITIVITY_DECREASE:
            state.enabled = CanStepSensitivity(id == ID_SENSITIVITY_INCREASE);
            return true;
        case ID_CONTRAST_INCREASE:
        case ID_CONTRAST_DECREASE:
            state.enabled = CanStepContrast(id == ID_CONTRAST_INCREASE);
            return true;
        case ID_GAIN_DECREASE:
        case ID_GAIN_INCREASE:
            state.enabled = CanStepGain(id == ID_GAIN_INCREASE);
            return true;
        // The list has a state here but no case in OnCommand: a chosen row arrives through
        // OnGainRow instead.
        case ID_GAIN_COMBO:
            state.enabled = !GainRows().empty() && !port_.SetupOpen();
            return true;
        case ID_BACKGROUND_SUBTRACTION: {
            const SHDHeader* header = doc_.RawLine().GetHDFile().GetHeader();
            // A line without a header keeps the command enabled; only a header marked
            // cmpVelocityAnalysis or an open settings dialog disables it.
            state.enabled = !(header && header->cmpVelocityAnalysis) && !port_.SetupOpen();
            state.checked = doc_.Settings().processing.backgroundSubtraction;
            return true;
        }
        case ID_NORMAL_SETTINGS:
            state.enabled = !port_.SetupOpen();
            return true;
        default:
            return false;
    }
}

bool CGainCommands::CanStepSensitivity(bool increase) const {
    const SViewParamSettings& s = doc_.Settings().settings;
    const int v = s.sensitivity;
    // The open settings dialog holds a copy of the settings that its OK or Cancel writes back.
    return doc_.SettingsLoaded() && s.colorMap && !port_.SetupOpen() && (increase ? v < 100 : v > 0);
}

bool CGainCommands::CanStepContrast(bool increase) const {
    const SViewParamSettings& s = doc_.Settings().settings;
    const int v = s.contrast;
    return doc_.SettingsLoaded() && s.colorMap && !port_.SetupOpen() && (increase ? v < 100 : v > 0);
}

// The check is repeated here because OnCommand calls this without asking whether the command is
// enabled.
void CGainCommands::StepSensitivity(bool increase, bool shift, bool control) {
    if (CanStepSensitivity(increase))
        StepColour(doc_.Settings().settings.sensitivity, increase, shift, control);
}

void CGainCommands::StepContrast(bool increase, bool shift, bool control) {
    if (CanStepContrast(increase)) StepColour(doc_.Settings().settings.contrast, increase, shift, control);
}

// `value` refers to the field inside the document's settings, so assigning it changes what
// SaveSettings and SettingsUpdated then work on.
void CGainCommands::StepColour(int& value, bool increase, bool shift, bool control) {
    const int step = StepValue(value, increase, shift, control);
    // The result stays from 0 to 100: 98 with Shift goes up by 2 to 100, and 3 without keys goes
    // down by 3 to 0.
    value = increase ? std::min(value + step, 100) : std::max(value - step, 0);
    // Written at once: the line's file always holds what is shown, "Normal Settings" stepped from too.
    doc_.Gain().fileColours.reset();
    // The kept pair must be gone before this save, since while it exists the file is given those
    // colours instead of the stepped ones.
    doc_.SaveSettings();
    doc_.Gain().colourAdjusted = true;
    doc_.SettingsUpdated(false, true);
}

bool CGainCommands::CanStepGain(bool increase) const {
    if (port_.SetupOpen()) return false;
    const SProcessingSection& p = doc_.Settings().processing;
    const int level = GetProcessEntryMode(nullptr, p);
    const int count = GetGainParamCount(nullptr, p);
    // Levels count from 0, so with 5 of them up is offered from 1 to 3 and down from 2 to 4. Level
    // 0 can be neither left nor reached by the step commands as enabled here.
    return increase ? level != 0 && level < count - 1 : level > 1 && level < count;
}

// Level and count are read afresh from the settings on each call. At either end nothing is saved
// and the list is not rebuilt, but the display update below still runs.
void CGainCommands::StepGain(bool increase) {
    const SProcessingSection& p = doc_.Settings().processing;
    const int level = GetProcessEntryMode(nullptr, p);
    const int count = GetGainParamCount(nullptr, p);
    if (increase && level < count - 1) {
        SetGainLevel(level + 1);
        RefreshGainList();
    } else if (!increase && level > 1) {
        SetGainLevel(level - 1);
        RefreshGainList();
    }
    doc_.SettingsUpdated(false, true);
}

void CGainCommands::OnGainRow(int row) {
    // The row is turned into a level by ClampGainParamIndex before use. The list's rows are left
    // as they are, unlike after StepGain, which has to move the selection itself.
    SetGainLevel(ClampGainParamIndex(doc_.Settings().processing, row));
    doc_.SettingsUpdated(false, true);
}

// Changes and saves the level only; the callers follow with SettingsUpdated to show it.
void CGainCommands::SetGainLevel(int level) {
    SetGainEntryMode(doc_.Settings().processing, level);
    doc_.SaveProcessing();
}

void CGainCommands::RefreshGainList() {
    SLineGainState& gain = doc_.Gain();
    gain.rows.clear();
    // The complement makes row 0 distinguishable from "nothing to select": row 0 is stored as -1
    // and row 2 as -3, both negative and so waiting for a refill.
    gain.listState = ~GetProcessingRows(gain.rows, doc_.Settings().processing);
    port_.GainListChanged();
}

bool CGainCommands::ColourAdjusted() const {
    return doc_.Gain().colourAdjusted;
}

// The reference leads to the document's own rows, which RefreshGainList clears and fills again;
// copy them if they are needed beyond that.
const std::vector<std::string>& CGainCommands::GainRows() const {
    return doc_.Gain().rows;
}

int CGainCommands::GainListState() const {
    return doc_.Gain().listState;
}

void CGainCommands::GainListFilled() {
    SLineGainState& gain = doc_.Gain();
    // Negating a pending -3 gives 3, the selected row 2 plus one, which no longer asks for a
    // refill. Call it once per refill: a second call would turn 3 back into -3 and mark the list
    // again.
    gain.listState = -gain.listState;
}

const std::optional<std::array<int, 2>>& CGainCommands::FileColours() const {
    return doc_.Gain().fileColours;
}

void CGainCommands::ForgetFileColours() {
    doc_.Gain().fileColours.reset();
}

void CGainCommands::ActivateGainList() {
    // A line whose settings could not be read has nothing to list: the list stays empty.
    if (doc_.SettingsLoaded()) RefreshGainList();
}

void CGainCommands::ApplyNormalColours() {
    // Shown only: the line's file keeps the sensitivity and contrast it had, whatever is written later.
    CViewParam& param = doc_.Settings();
    std::optional<std::array<int, 2>>& fileColours = doc_.Gain().fileColours;
    // The pair is taken only the first time. With 60 and 20 in force, a repeated command would
    // otherwise replace them with the shown 100 and 0, and the user's own values would be lost to
    // the file.
    if (!fileColours) fileColours = {param.settings.sensitivity, param.settings.contrast};
    param.settings.sensitivity = 100;
    param.settings.contrast = 0;
    doc_.SettingsUpdated(false, true);
}

void CGainCommands::ToggleBackgroundSubtraction() {
    SProcessingSection& p = doc_.Settings().processing;
    // Switching off clears just the flag; the entry with its window stays in the list, so
    // switching on again finds the same length.
    if (p.backgroundSubtraction)
        p.backgroundSubtraction = false;
    else
        EnableBackgroundSubtraction();
    // Set for both directions and before SettingsUpdated, which takes the changed settings from
    // the document.
    p.processingChanged = true;
    doc_.SettingsUpdated(false, true);
    doc_.SaveProcessing();
    port_.Repaint(true);
}

void CGainCommands::EnableBackgroundSubtraction() {
    SProcessingSection& p = doc_.Settings().processing;
    p.backgroundSubtraction = true;
    const std::string first = GetProcessEntryParam(p, kBackgroundCode, 0);
    // A window already set to something other than zero is kept, and only the flag above changes.
    if (first.empty() || Orlo::NumberText::ToDouble(first) == 0) {
        // No window yet: one as long as the line, so the whole line's mean trace is removed.
        const SHDHeader* header = doc_.RawLine().GetHDFile().GetHeader();
        // A step of 0.05 m and 201 traces span 200 steps, giving 10.000001. The added 1e-6
        // survives the six decimals, so even a single trace yields "0.000001", which the test
        // above does not take for a missing window. The absolute value allows for a negative step.
        const double length =
            header ? std::abs(header->stepSize.Meters()) * (header->numberOfTraces - 1) + 1e-6 : 1e-6;
        const std::string text = Orlo::NumberText::Fixed(length, 6);
        bool found = false;
        // There is no early exit: every entry with this code gets the new window, and its other
        // parameters are dropped.
        for (SProcessEntry& entry : p.entries) {
            if (strcasecmp(entry.code.c_str(), kBackgroundCode) != 0) continue;
            entry.params = {text};
            entry.mode = 0;
            found = true;
        }
        if (!found) p.entries.push_back({kBackgroundCode, {text}, 0});
    }
}

CViewParam CGainCommands::SettingsToSave() const {
    return doc_.SettingsToSave();
}

// Builds the name followed by one label and value per parameter in brackets, with tabs before the
// label and the value. Names come from the toolbox's declarations, values from the settings.
std::string CGainCommands::Description() const {
    const SProcessingSection& p = doc_.Settings().processing;
    CProcessChain* chain = doc_.Display().Chain();
    if (!chain || strcasecmp(p.processEntry.c_str(), "None") == 0) return {};
    const uint32_t type = Orlo::Str2UID(p.processEntry.c_str());
    const CCdpProcessToolbox& toolbox = *chain->GetToolboxPtr();
    const std::string name = toolbox.GetDeclaration(type, -1);
    // A code the toolbox does not know has no stage and so nothing to name.
    if (name.empty()) return {};
    const std::string values = GetProcessEntryParam(p, p.processEntry, -1);
    std::string text = name + " (";
    // The number of parameters is not asked for: the first empty declaration ends the loop.
    for (int i = 0;; ++i) {
        const std::string declaration = toolbox.GetDeclaration(type, i);
        if (declaration.empty()) break;
        // The key line carries the stage's own value after "=": the key is what comes before it.
        const std::string keyLine = DeclarationLine(declaration, 1);
        // The "=" is kept as part of the key, so "A=5" gives "A=". A line without "=" gives an
        // empty key, because npos + 1 wraps to 0.
        const std::string key = keyLine.substr(0, keyLine.find('=') + 1);
        if (i > 0) text += " ";
        text += "\t" + DeclarationLine(declaration, 7) + ": \t" + Orlo::GetTokenAfter(values, "=\n", key);
    }
    return text + ")";
}

}  // namespace Trevan
