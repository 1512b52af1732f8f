// The line and slice viewers (the main window hidden while one runs) and the line preview.

#include <string>

#include "apps/project_manager/document/app_strings.h"
#include "apps/project_manager/document/commands/command_windows.h"
#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/items/doc_viewers.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "utils/core/orlo_error.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kLineViewer = "VQ_Trevan";
constexpr const char* kSliceViewer = "VQ_Kordel";
constexpr int kGridNotPreparedText = 126;

}  // namespace

// The braces fill the options by position, so the four flags must stay in the order of the
// struct's fields. They are all bool, and two swapped ones would still compile.
std::vector<std::string> CViewerCommands::LineArguments(bool refusePartlyCheckedGrids,
                                                        bool skipCorruptedLines, bool fallBackOnSelection,
                                                        bool processedOnly) const {
    return windows_.viewers->ArgumentsOf(
        Selection({refusePartlyCheckedGrids, skipCorruptedLines, fallBackOnSelection, processedOnly}));
}

// Runs the viewer and returns whether it started; on failure the text filled in by RunViewer is
// shown here, so callers need not report it.
bool CViewerCommands::LaunchViewer(const std::vector<std::string>& arguments, const std::string& program) {
    std::string failure;
    bool launched = false;
    {
        // Both guards end with this block, in reverse order: the main window comes back first,
        // then the busy sign goes. The failure box must wait for that.
        const Ui::CBusy busy = doc_.Host().ShowBusy();
        const Ui::CBusy hidden = windows_.viewers->HideMainWindow();
        launched = doc_.Viewers().RunViewer(arguments, program, failure);
    }
    // Why the viewer did not start, in a box over the main window.
    if (!launched) Tell(failure, Ui::EBoxIcon::kWarning);
    return launched;
}

void CViewerCommands::OnTrevan() {
    // Of the four flags only the third, fallBackOnSelection, is set: with nothing checked the
    // selection's lines are used.
    LaunchViewer(doc_.Viewers().TrevanArguments(false, LineArguments(false, false, true, false)),
                 kLineViewer);
}

void CViewerCommands::OnOpenTrevan() {
    // Takes the same lines as OnTrevan; only the first argument differs, being true when there is
    // a current line.
    LaunchViewer(doc_.Viewers().TrevanArguments(doc_.CurrentLine() != nullptr,
                                                LineArguments(false, false, true, false)),
                 kLineViewer);
}

void CViewerCommands::OnKordel() {
    std::vector<std::string> arguments;
    std::string why;
    // On failure the reason is put on a line of its own: "no slices" becomes "No slices." below
    // the general text, and an empty reason adds nothing. The cast to unsigned char is needed
    // because toupper is undefined for negative char values.
    if (!doc_.Viewers().PrepareSliceViewer(arguments, why)) {
        // What stood in the way, as a sentence of its own.
        if (!why.empty()) why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        Tell(std::string(AppString(kGridNotPreparedText)) + (why.empty() ? "" : "\n" + why + "."));
        return;
    }
    LaunchViewer(arguments, kSliceViewer);
    // These steps follow whether or not the viewer started. The settings are reloaded before the
    // views get the hint, so a view that answers it finds the reloaded ones.
    doc_.Viewers().ReloadGridSettings();
    windows_.viewers->ShowSliceTools();
    doc_.UpdateAllViews(kHintSlices);
}

// The Runs test comes first, so the switch's default can only mean kOpenLinePreview. With Open()
// false the id is still claimed but nothing happens.
bool CViewerCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    try {
        switch (id) {
            case kTrevan:
                OnTrevan();
                break;
            case kOpenTrevan:
                OnOpenTrevan();
                break;
            case kKordel:
                OnKordel();
                break;
            default:
                doc_.OpenLinePreview();
                break;
        }
    } catch (const CError& e) {
        // A viewer refused before it started (a path leaving the work folder, say).
        Tell(e.what(), Ui::EBoxIcon::kWarning);
    }
    return true;
}

bool CViewerCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    const bool open = Open();
    switch (id) {
        case kTrevan:
            // A current line is enough; otherwise there must be checked lines, as no fallback on
            // the selection is asked for here.
            state.enabled =
                open && (doc_.CurrentLine() || !Selection({.refusePartlyCheckedGrids = true}).Empty());
            return true;
        case kOpenTrevan:
            state.enabled = open && doc_.CurrentLine() != nullptr;
            return true;
        case kKordel:
            // Needs a grid itself as the current item: a current line, even one within a grid,
            // disables the command.
            state.enabled = open && doc_.CurrentCollection() && !doc_.CurrentLine() && doc_.CurrentIsGrid();
            return true;
        case kOpenLinePreview:
            // Nothing to open while the program has no line preview window.
            state.enabled = open && doc_.Host().CanShowLinePreview();
            return true;
        default:
            return false;
    }
}

// A new viewer command must be added here and get its own case in OnCommand, or it would open the
// line preview.
bool CViewerCommands::Runs(int id) {
    return id == kTrevan || id == kOpenTrevan || id == kKordel || id == kOpenLinePreview;
}

}  // namespace Orlo::ProjectManager
