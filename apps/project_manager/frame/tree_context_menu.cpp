// The project explorer's context menu: the program's own command actions (one action per command,
// shared with the menus and toolbars), laid out for the document's selection.

#include "apps/project_manager/frame/tree_context_menu.h"

#include <QAction>
#include <QMenu>
#include <QString>
#include <iterator>

#include "apps/project_manager/document/commands/commands.h"
#include "apps/project_manager/document/vadro_project_doc.h"
#include "platform/ui/command_router.h"

namespace Orlo::ProjectManager {

namespace {

struct SMenuItem {
    int command;  ///< 0 for a separator
    const char* text;
};

/// The project explorer's context menu in order, less its one popup (after "&Zoom To").
constexpr SMenuItem kTreeMenuHead[] = {
    {kOpenTrevan, "Tre&van...          [Enter]"},
    {kKordel, "&Kordel..."},
    {kPreview3D, "3D Preview"},
    {0, nullptr},
    {kRename, "Rena&me"},
    {kEditFlags, "Edit Flags/Fiducials..."},
    {0, nullptr},
    {kAddGrid, "Add &Grid..."},
    {kAddLineset, "Add L&ineset..."},
    {kNewLineset, "&New Lineset"},
    {kAddLines, "Add &Line(s) to Lineset..."},
    {0, nullptr},
    {kAttachFile, "Attach &File..."},
    {0, nullptr},
    {kZoomTo, "&Zoom To"},
};
constexpr SMenuItem kPositionRelationship[] = {
    {kItemRelationshipWizard, "&Wizard..."},
    {kItemRelationshipAuto, "&Auto (GPS Based)"},
};
constexpr SMenuItem kTreeMenuTail[] = {
    {0, nullptr},
    {kExportLine, "&Export Line..."},
    {0, nullptr},
    {kProcessTree, "P&rocess..."},
    {kUndoProcessTree, "&Undo Process"},
    {0, nullptr},
    {kAtaPlotTree, "Average Trace &Amplitude (ATA) Plot..."},
    {kAfsPlotTree, "Average Frequency &Spectrum (AFS) Plot.."},
    {kTracePlotTree, "&Trace Plot..."},
    {0, nullptr},
    {kTreeCut, "Cu&t"},
    {kTreeCopy, "&Copy"},
    {kEditPaste, "&Paste\t[Ctrl+V]"},
    {kTreeDelete, "&Delete"},
};
/// Where the grid's popup goes among the menu's entries (separators count): before "Edit Flags".
constexpr int kEditGridPosition = 5;

void AddItems(QMenu& menu, Ui::CCommandRouter& commands, const SMenuItem* begin, const SMenuItem* end) {
    for (const SMenuItem* item = begin; item != end; ++item) {
        if (item->command == 0) {
            menu.addSeparator();
            continue;
        }
        // The bracketed key is a reminder in the text, not a shortcut of its own.
        const QString text = QString::fromUtf8(item->text);
        if (text.contains(QLatin1Char('[')))
            menu.addAction(commands.Action(item->command, text.section(QLatin1Char('\t'), 0, 0).trimmed()));
        else
            menu.addAction(commands.Action(item->command, text));
    }
}

}  // namespace

std::unique_ptr<QMenu> TreeContextMenu(const CVADRO_ProjectDoc& document, Ui::CCommandRouter& commands) {
    auto menu = std::make_unique<QMenu>(QStringLiteral("Project popup"));
    AddItems(*menu, commands, std::begin(kTreeMenuHead), std::end(kTreeMenuHead));
    QMenu* relationship = menu->addMenu(QStringLiteral("P&osition Relationship"));
    AddItems(*relationship, commands, std::begin(kPositionRelationship), std::end(kPositionRelationship));
    AddItems(*menu, commands, std::begin(kTreeMenuTail), std::end(kTreeMenuTail));
    // The line viewer is what the Enter key and a double click run.
    menu->setDefaultAction(commands.Action(kOpenTrevan));

    if (document.CurrentCollection() && !document.CurrentLine() && document.CurrentIsGrid()) {
        QMenu* editGrid = menu->addMenu(QStringLiteral("Edit Grid"));
        editGrid->addAction(commands.Action(kSwapXYLines, QStringLiteral("Swap X/Y Lines")));
        QAction* popup = editGrid->menuAction();
        menu->removeAction(popup);
        menu->insertAction(menu->actions().at(kEditGridPosition), popup);
    }
    return menu;
}

void ShowTreeContextMenu(const CVADRO_ProjectDoc& document, Ui::CCommandRouter& commands, QWidget* parent,
                         const QPoint& screenPoint) {
    std::unique_ptr<QMenu> menu = TreeContextMenu(document, commands);
    commands.UpdateAll();
    if (parent) menu->setParent(parent, menu->windowFlags());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu.release()->popup(screenPoint);  // deletes itself when closed
}

}  // namespace Orlo::ProjectManager
