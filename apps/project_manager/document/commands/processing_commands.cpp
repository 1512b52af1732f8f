// Processing and its undo: which lines, the questions about them (asked of the document's host) and the
// processing dialog, which gives the recipe the user chose. The document runs the recipe and puts lines
// back to their raw files.

#include <QObject>
#include <QVariant>
#include <memory>
#include <string>
#include <utility>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/commands/document_commands.h"
#include "apps/project_manager/document/document_host.h"
#include "apps/project_manager/document/document_services.h"
#include "apps/project_manager/document/line_damage.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "database/records/lines/gpr_line.h"
#include "project/project.h"
#include "utils/core/orlo_error.h"
#include "utils/core/units/measure.h"

namespace Orlo::ProjectManager {

namespace {

constexpr const char* kCannotProcess = "The following line(s) cannot be processed:\n";

/// A warning with Yes and No, No the default; true for Yes.
bool AskYes(IDocumentHost& host, const QString& question) {
    return host.AskYesNo(question.toStdString(), Ui::EBoxIcon::kWarning, true);
}

/// Asks whether to undo the processing of the line, or of all checked lines without one; true for Yes.
bool ConfirmUndo(IDocumentHost& host, const DB::CDBGprLine* line) {
    return AskYes(host, line
                            ? QString("Are you sure you want to undo processing done to \"%1\"?")
                                  .arg(QString::fromStdString(line->Name().string()))
                            : QString("Are you sure you want to undo processing done to all checked lines?"));
}

}  // namespace

void CProcessingCommands::OnUndoProcess() {
    SLineSelection lines = Selection({});
    const bool checked = !lines.Empty();
    const std::shared_ptr<DB::CDBGprLine> current = doc_.CurrentLine();
    if (!checked) {
        if (!current) return;
        lines = doc_.CurrentLineSelection();
    }
    if (!ConfirmUndo(doc_.Host(), checked ? nullptr : current.get())) return;
    doc_.UndoProcessing(lines);
    Refresh();
}

void CProcessingCommands::OnTreeUndoProcess() {
    const std::shared_ptr<DB::CDBGprLine> current = doc_.CurrentLine();
    if (!ConfirmUndo(doc_.Host(), current.get())) return;
    if (current) {
        doc_.UndoProcessing(doc_.CurrentLineSelection());
        // With the document attached, the views that show a line read it again.
        doc_.UpdateAllViews(kHintContents, QVariant::fromValue(static_cast<QObject*>(&doc_)));
    } else {
        doc_.UndoProcessing(Selection({.fallBackOnSelection = true}));
        Refresh();
    }
}

void CProcessingCommands::OnProcessingCommand(int id) {
    // The two ways to the processing dialog differ only in which lines come first: the main menu's takes
    // the checked lines (else the selection's), the tree's the current line.
    try {
        // The current line alone, unless it is corrupted.
        const auto currentLine = [this]() -> SLineSelection {
            SLineSelection lines = doc_.CurrentLineSelection();
            std::string corrupted;
            if (!doc_.FindCorruptedLines(corrupted, lines)) {
                const std::shared_ptr<DB::CDBGprLine> current = doc_.CurrentLine();
                const std::string damage = current ? LineDamage(*current) : std::string();
                doc_.Host().ShowMessage(
                    "This line cannot be processed" + (damage.empty() ? std::string() : ": " + damage) + ".",
                    Ui::EBoxIcon::kWarning);
                return {};
            }
            return lines;
        };
        // The checked lines, else the selection's; corrupted ones left out once the user agreed.
        const auto checkedLines = [this](SLineSelection lines) -> SLineSelection {
            std::string corrupted;
            if (lines.Empty() || doc_.FindCorruptedLines(corrupted, lines)) return lines;
            lines = Selection({.skipCorruptedLines = true, .fallBackOnSelection = true});
            const QString text = QString::fromStdString(kCannotProcess + corrupted);
            if (lines.Empty()) {
                doc_.Host().ShowMessage(text.toStdString(), Ui::EBoxIcon::kWarning);
                return {};
            }
            return AskYes(doc_.Host(), text + "Proceed?") ? lines : SLineSelection{};
        };
        SLineSelection lines;
        if (id == kProcessTree && doc_.CurrentLine()) {
            lines = currentLine();
        } else if (lines = Selection({.fallBackOnSelection = true}); !lines.Empty() || id == kProcessTree) {
            lines = checkedLines(std::move(lines));
        } else {
            lines = currentLine();
        }
        const ProcessingDialogFactory& factory = doc_.Services().processingDialog;
        if (lines.Empty() || !factory) return;

        Project& project = doc_.ProjectPtr();
        const bool feet = static_cast<int32_t>(project.DisplayUnits()) == UNIT_TYPE::FOOT;
        const std::unique_ptr<IProcessingChoice> dialog =
            factory(doc_, feet, project.WorkDir().string(), lines);
        if (!dialog) return;
        // A run that did not go through (refused, or failed after its message) leaves the dialog for
        // another choice.
        while (const std::shared_ptr<Processing::IRecipe> recipe = dialog->Choose())
            if (doc_.RunProcessing(lines, recipe)) break;
        Refresh();
    } catch (const CError& error) {
        doc_.Host().ShowMessage(error.what(), Ui::EBoxIcon::kNone);
    }
}

bool CProcessingCommands::OnCommand(int id) {
    if (!Runs(id)) return false;
    if (!Open()) return true;
    switch (id) {
        case kProcess:
        case kProcessTree:
            OnProcessingCommand(id);
            break;
        case kUndoProcess:
            OnUndoProcess();
            break;
        default:
            OnTreeUndoProcess();
            break;
    }
    return true;
}

bool CProcessingCommands::OnUpdateCommand(int id, Ui::SCommandState& state) {
    if (!Runs(id)) return false;
    const std::shared_ptr<DB::CDBGprLine> currentLine = doc_.CurrentLine();
    const bool open = Open();
    const bool processed = currentLine && currentLine->Processed();
    switch (id) {
        case kProcess:
            state.enabled = open && (currentLine || !Selection({}).Empty());
            break;
        case kProcessTree:
            state.enabled = open && currentLine;
            break;
        case kUndoProcess:
            state.enabled = open && (processed || !Selection({.processedOnly = true}).Empty());
            break;
        default:
            state.enabled = open && processed;
            break;
    }
    return true;
}

bool CProcessingCommands::Runs(int id) {
    return id == kProcess || id == kProcessTree || id == kUndoProcess || id == kUndoProcessTree;
}

}  // namespace Orlo::ProjectManager
