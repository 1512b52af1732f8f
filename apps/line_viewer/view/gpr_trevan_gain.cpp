// The line view's gain level and background subtraction: the level steps, the gain list's rows and the
// switch, each written to the line's settings file at once.

#include <strings.h>
#include <QString>
#include <cstdlib>

#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/view/gpr_trevan.h"

namespace Trevan {

namespace {

constexpr const char* kBackgroundCode = "BGSUB@";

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
}

void CGprTrevan::ToggleBackgroundSubtraction() {
    SProcessingSection& p = viewParam_.processing;
    if (p.backgroundSubtraction) {
        p.backgroundSubtraction = false;
    } else {
        p.backgroundSubtraction = true;
        const std::string first = GetProcessEntryParam(p, kBackgroundCode, 0);
        if (first.empty() || std::strtod(first.c_str(), nullptr) == 0) {
            // No window yet: one as long as the line, so the whole line's mean trace is removed.
            const SHDHeader* header = document_.RawLine().GetHDFile().GetHeader();
            const double length =
                header ? std::abs(header->stepSize.Meters()) * (header->numberOfTraces - 1) + 1e-6 : 1e-6;
            const std::string text = QString::asprintf("%f", length).toStdString();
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
    p.processingChanged = true;
    CreateCrossSection(false, false, true);
    if (!viewFile_.empty()) viewParam_.SaveProcessing(context_, viewFile_);
    viewport()->repaint();
}

}  // namespace Trevan
