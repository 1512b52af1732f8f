// The line view's gain level and background subtraction: the level steps, the gain list's rows and the
// switch, each written to the line's settings file at once; the gain as the legend names it; and the
// display's return to full sensitivity without contrast.

#include <strings.h>
#include <QComboBox>
#include <QSignalBlocker>
#include <QString>
#include <cstdlib>
#include <sstream>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/view/gpr_trevan.h"
#include "apps/viewer_common/general_helpers.h"
#include "legacy_chain/process_chain.h"
#include "legacy_chain/process_toolbox.h"
#include "utils/core/file_type.h"
#include "utils/core/number_text.h"

namespace Trevan {

namespace {

constexpr const char* kBackgroundCode = "BGSUB@";

/// Line `n` (from 0) of a declaration; "" past its end.
std::string DeclarationLine(const std::string& declaration, int n) {
    std::istringstream in(declaration);
    std::string line;
    for (int i = 0; std::getline(in, line); ++i)
        if (i == n) return line;
    return {};
}

}  // namespace

bool CGprTrevan::CanStepGain(bool increase) const {
    if (setupDlg_) return false;
    const SProcessingSection& p = viewParam_.processing;
    const int level = GetProcessEntryMode(nullptr, p);
    const int count = GetGainParamCount(nullptr, p);
    return increase ? level != 0 && level < count - 1 : level > 1 && level < count;
}

void CGprTrevan::StepGain(bool increase) {
    const SProcessingSection& p = viewParam_.processing;
    const int level = GetProcessEntryMode(nullptr, p);
    const int count = GetGainParamCount(nullptr, p);
    if (increase && level < count - 1) {
        SetGainLevel(level + 1);
        RefreshGainList();
    } else if (!increase && level > 1) {
        SetGainLevel(level - 1);
        RefreshGainList();
    }
    CreateCrossSection(false, false, true);
}

void CGprTrevan::OnGainRow(int row) {
    SetGainLevel(ClampGainParamIndex(viewParam_.processing, row));
    CreateCrossSection(false, false, true);
}

void CGprTrevan::SetGainLevel(int level) {
    SetGainEntryMode(viewParam_.processing, level);
    if (!viewFile_.empty()) viewParam_.SaveProcessing(context_, viewFile_);
}

void CGprTrevan::RefreshGainList() {
    gainRows_.clear();
    gainListState_ = ~GetProcessingRows(gainRows_, viewParam_.processing);
    emit gainListChanged();
}

void CGprTrevan::ActivateGainList() {
    // A line whose settings could not be read has nothing to list: the list stays empty.
    if (loaded_) RefreshGainList();
}

void CGprTrevan::UpdateGainCombo(QComboBox& combo) {
    if (gainListState_ < 1) {
        // Filled by the view, not chosen by the user: no level is set from it.
        const QSignalBlocker quiet(combo);
        combo.clear();
        if (gainListState_ != 0) {
            for (const std::string& row : gainRows_) combo.addItem(QString::fromStdString(row));
            combo.setCurrentIndex(~gainListState_);
            gainListState_ = -gainListState_;
        }
    }
    combo.setEnabled(combo.count() > 0 && !setupDlg_);
}

std::string CGprTrevan::GainDescription() {
    const SProcessingSection& p = viewParam_.processing;
    CProcessChain* chain = display_.Chain();
    if (!chain || strcasecmp(p.processEntry.c_str(), "None") == 0) return {};
    const uint32_t type = Orlo::Str2UID(p.processEntry.c_str());
    const CCdpProcessToolbox& toolbox = *chain->GetToolboxPtr();
    const std::string name = toolbox.GetDeclaration(type, -1);
    // A code the toolbox does not know has no stage and so nothing to name.
    if (name.empty()) return {};
    const std::string values = GetProcessEntryParam(p, p.processEntry, -1);
    std::string text = name + " (";
    for (int i = 0;; ++i) {
        const std::string declaration = toolbox.GetDeclaration(type, i);
        if (declaration.empty()) break;
        // The key line carries the stage's own value after "=": the key is what comes before it.
        const std::string keyLine = DeclarationLine(declaration, 1);
        const std::string key = keyLine.substr(0, keyLine.find('=') + 1);
        if (i > 0) text += " ";
        text += "\t" + DeclarationLine(declaration, 7) + ": \t" + Orlo::GetTokenAfter(values, "=\n", key);
    }
    return text + ")";
}

void CGprTrevan::ApplyNormalColours() {
    // Shown only: the line's file keeps the sensitivity and contrast it had, whatever is written later.
    if (!fileColours_) fileColours_ = {viewParam_.settings.sensitivity, viewParam_.settings.contrast};
    viewParam_.settings.sensitivity = 100;
    if (colourMapRep_) colourMapRep_->LoadColourSettings(viewParam_);
    viewParam_.settings.contrast = 0;
    if (colourMapRep_) colourMapRep_->LoadColourSettings(viewParam_);
    CreateCrossSection(false, false, true);
}

void CGprTrevan::ToggleBackgroundSubtraction() {
    SProcessingSection& p = viewParam_.processing;
    if (p.backgroundSubtraction)
        p.backgroundSubtraction = false;
    else
        EnableBackgroundSubtraction();
    p.processingChanged = true;
    CreateCrossSection(false, false, true);
    if (!viewFile_.empty()) viewParam_.SaveProcessing(context_, viewFile_);
    viewport()->repaint();
}

void CGprTrevan::EnableBackgroundSubtraction() {
    SProcessingSection& p = viewParam_.processing;
    p.backgroundSubtraction = true;
    const std::string first = GetProcessEntryParam(p, kBackgroundCode, 0);
    if (first.empty() || Orlo::NumberText::ToDouble(first) == 0) {
        // No window yet: one as long as the line, so the whole line's mean trace is removed.
        const SHDHeader* header = document_.RawLine().GetHDFile().GetHeader();
        const double length =
            header ? std::abs(header->stepSize.Meters()) * (header->numberOfTraces - 1) + 1e-6 : 1e-6;
        const std::string text = Orlo::NumberText::Fixed(length, 6);
        bool found = false;
        for (SProcessEntry& entry : p.entries) {
            if (strcasecmp(entry.code.c_str(), kBackgroundCode) != 0) continue;
            entry.params = {text};
            entry.mode = 0;
            found = true;
        }
        if (!found) p.entries.push_back({kBackgroundCode, {text}, 0});
    }
}

}  // namespace Trevan
