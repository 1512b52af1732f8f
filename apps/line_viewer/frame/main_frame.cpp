/*
 * Runs the main window, which holds the line windows in an MDI area and sends each command to
 * whoever can carry it out. Menu entries and keys work through router_; the frame answers its own
 * ids and passes others to the active line's view. An opened document goes through AddLineWindow
 * to MakeLineWindow, and its last window's closing through LineWindowClosed back to the
 * application. Quitting asks PrepareToQuit, then runs CloseAllLines, with closing_ marking that
 * the question has been answered. The project manager's requests come in at OnChannelMessage.
 */
#include "apps/line_viewer/frame/main_frame.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "apps/line_viewer/app/app_commands.h"
#include "apps/line_viewer/app/vadro_view_app.h"
#include "apps/line_viewer/core/interp_command_line_info.h"
#include "apps/line_viewer/core/prj_list.h"
#include "apps/line_viewer/dialogs/about_dlg.h"
#include "apps/line_viewer/dialogs/dlg_recover.h"
#include "apps/line_viewer/dialogs/hd_file_list.h"
#include "apps/line_viewer/document/vadro_view_doc.h"
#include "apps/line_viewer/frame/frame_menus.h"
#include "apps/line_viewer/frame/interp_combo.h"
#include "apps/line_viewer/frame/mod_tool_bar.h"
#include "apps/line_viewer/frame/window_position.h"
#include "apps/line_viewer/interp/interp_view_link.h"
#include "apps/line_viewer/views/gpr_trevan.h"
#include "apps/viewer_common/core/file_version_info.h"
#include "apps/viewer_common/paint/drawn_icon.h"
#include "apps/viewer_common/widgets/tile_windows.h"
#include "container/qrb.h"
#include "database/core/interp_database.h"
#include "dialogs/modal_run.h"
#include "platform/ipc/message_channel.h"
#include "platform/ui/themed_icons.h"
#include "utils/core/chelper.h"
#include "utils/core/orlo_error.h"

namespace fs = std::filesystem;

namespace Trevan {

namespace {

// Search keys, compared with the popup titles character for character, ampersand included. They
// have to match the texts in frame_menus.cpp, or the project's entries are left out without any
// message.
constexpr const char* kInterpretationMenu = "&Interpretation";
constexpr const char* kViewMenu = "&View";
constexpr const char* kEditMenu = "&Edit";
constexpr const char* kShowHideMenu = "&Show/Hide";
constexpr const char* kToolbarMenu = "&Toolbar";
/// The longest tip shown (the tip window's buffer of 80 characters less its terminator).
constexpr qsizetype kTipCharacters = 79;
/// The picture a line window shows until its view draws the line itself.

/// The toolbars: resource, title and the lists that replace buttons.
struct SToolBarSpec {
    int resource;
    const char* title;
};
// A row's number is also the bar's index: CreateToolBars reads row b and stores the bar in
// toolBars_[b], so the order here has to agree with kViewBar, kVelocityBar, kInterpretationBar and
// kProjectBar.
constexpr SToolBarSpec kToolBars[] = {
    {128, "View"}, {201, "Velocity"}, {256, "Interpretation"}, {215, "Project"}};

// A list that stands on a toolbar in the place of a button. `replaces` is the button's number as
// it appears in ToolbarButtons(); `id` is the list's own and becomes its object name.
struct SComboSpec {
    int id;
    int replaces;
    int width;
    bool wheelLocked;
};
constexpr SComboSpec kGainCombo{kIdComboGain, 32850, 88, false};
constexpr SComboSpec kInterpretationCombo{kIdComboInterpretation, 32979, 176, true};
constexpr SComboSpec kLineCombo{kIdComboProjectLine, 33016, 682, true};

/// The suite's drawn picture of each toolbar button that the icon theme has no image for
/// (apps/viewer_common/paint/toolbar_pictures/); the theme's buttons are in Orlo::Ui::kLineViewerIcons.
struct SPicture {
    int id;
    const char* picture;
};
constexpr SPicture kPictures[] = {
    {33134, "time-shift"},
    {32851, "gain-decrease"},
    {32831, "gain-increase"},
    {33129, "background-removal"},
    {32792, "sensitivity-decrease"},
    {32793, "sensitivity-increase"},
    {32794, "contrast-decrease"},
    {32795, "contrast-increase"},
    {32796, "scale-grid"},
    {32812, "legend"},
    {32807, "zoom-area"},
    {32784, "pan"},
    {57651, "tile-horizontal"},
    {57652, "tile-vertical"},
    {32786, "measure"},
    {1030, "units-metres"},
    {1029, "units-feet"},
    {33105, "velocity"},
    {32825, "hyperbola-calibration"},
    {33121, "open-all-lines"},
    {33120, "interpretation-new"},
    {33007, "interpretations-inactive"},
    {32978, "interpretation-pick"},
    {33131, "smart-point"},
    {33104, "polyline-join"},
};

/// The tips of the toolbar buttons whose commands have no menu text of their own until a line opens (the
/// interpretation commands) or at all (the toolbar's own commands).
struct STip {
    int id;
    const char* tip;
};
constexpr STip kToolbarTips[] = {
    {33134, "Configure time shift"},
    {33129, "Turn on/off background subtraction"},
    {33105, "Change Velocity"},
    {33120, "Create New Interpretation"},
    {33007, "Show or Hide Inactive Interpretations"},
    {32978, "Pick Active Interpretation"},
    {33102, "Add Observations"},
    {33131, "Add Smart Point"},
    {32997, "Properties"},
    {33103, "Delete Observations"},
    {33104, "Join PolyLines"},
};

// A text without a tab comes back whole, as indexOf gives -1 and left() returns the entire string
// for a negative length. "&Gain Increase" followed by a tab and "[ + ]" becomes "&Gain Increase".
QString WithoutShortcut(const char* text) {
    QString plain = QString::fromUtf8(text);
    return plain.left(plain.indexOf('\t'));
}

// The length is tested first, because the subtraction would wrap round for a text shorter than the
// ending. "Line1.HD" ends with ".hd"; the text "hd" does not.
bool EndsWithIgnoringCase(const std::string& text, const char* end) {
    const std::size_t n = std::strlen(end);
    return text.size() >= n && Orlo::EqualsIgnoringAsciiCase(text.substr(text.size() - n), end);
}

/// A tip as the tip window holds it: 79 characters at most.
QString TipText(const QString& text) {
    return text.left(kTipCharacters);
}

/// The position of the first item whose text is `text`; -1 when none.
int FindMenuItem(const QMenu& menu, const QString& text) {
    const QList<QAction*> actions = menu.actions();
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (actions[i]->text() == text) return static_cast<int>(i);
    return -1;
}

// The first popup with exactly this title, or null when the set has none, as with "&Edit" in the
// no-line menus.
QMenu* FindPopup(const std::vector<QMenu*>& menus, const QString& title) {
    for (QMenu* menu : menus)
        if (menu->title() == title) return menu;
    return nullptr;
}

// A null menu gives null, so searches can be chained: the no-line menus have no "&Show/Hide", and
// the search for "&Toolbar" below it then ends in null too. An entry that opens no submenu also
// gives null.
QMenu* FindSubmenu(QMenu* menu, const QString& title) {
    if (!menu) return nullptr;
    const int at = FindMenuItem(*menu, title);
    return at < 0 ? nullptr : menu->actions()[at]->menu();
}

/// Removes (and deletes) every item of the menu that runs command `id`.
void RemoveCommand(QMenu* menu, int id) {
    if (!menu) return;
    // actions() returns a list of its own, so taking an action out of the menu does not disturb
    // the loop.
    for (QAction* action : menu->actions())
        if (!action->menu() && !action->isSeparator() && action->data().toInt() == id) {
            menu->removeAction(action);
            delete action;
        }
}

// Popups and separators are passed over before the number is read, since unset data would read as
// 0.
bool HasCommand(const QMenu& menu, int id) {
    const QList<QAction*> actions = menu.actions();
    return std::any_of(actions.begin(), actions.end(), [id](const QAction* a) {
        return !a->menu() && !a->isSeparator() && a->data().toInt() == id;
    });
}

}  // namespace

// The order matters. The area comes first, as ShowMenus asks it for line windows; the router gets
// its targets before any command is made; and the menus come before the toolbars, whose buttons
// take tips from the texts the menus gave the commands.
CMainFrame::CMainFrame(CVadro_ViewApp& app, const std::string& channelName) : app_(app) {
    setAcceptDrops(true);
    setObjectName(QStringLiteral("trevanMainFrame"));
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    appCommands_ = std::make_unique<CAppCommands>(app_, *this);
    router_.SetTargets({this, appCommands_.get()});
    // A key's command is judged as the key is pressed (see eventFilter).
    qApp->installEventFilter(this);
    CreateMenus();
    CreateToolBars();
    CreateStatusBar();
    ShowMenus();

    // The title signal is also the cue to add or remove the project's menu entries, according to
    // whether a project is open at that moment.
    connect(&app_, &CVadro_ViewApp::titleChanged, this, [this](const QString& title) {
        setWindowTitle(title);
        UpdateInterpretationMenus();
    });
    connect(&app_, &CVadro_ViewApp::mainWindowEnabled, this, [this](bool enable) { setEnabled(enable); });
    connect(&app_, &CVadro_ViewApp::documentOpened, this,
            [this](CVadro_ViewDoc* document) { AddLineWindow(*document); });
    // The function handed over holds the frame's address, so the destructor takes it back. A line
    // without a window, or with a view of another class, gives null.
    app_.SetLineViewFinder([this](const CVadro_ViewDoc& document) -> CGprTrevan* {
        const CChildFrame* frame = ChildFrameOf(&document);
        return frame ? qobject_cast<CGprTrevan*>(frame->View()) : nullptr;
    });
    // Slots of one signal run in the order they were connected: on each activation the menus and
    // command states are renewed first, then the interpretation selector, then the gain list.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] {
        ShowMenus();
        router_.UpdateAll();
    });
    connect(&router_, &Orlo::Ui::CCommandRouter::executed, this, [this] { router_.UpdateAll(); });
    // The interpretation selector speaks for the active line.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this,
            [this] { ShowInterpretationsOf(ActiveLineView()); });
    if (interpretationCombo_)
        connect(interpretationCombo_, &QComboBox::activated, this,
                [this](int row) { OnInterpretationChosen(ActiveLineView(), row); });
    // The gain list speaks for the active line too: refilled as it becomes active, after every command
    // (a settings dialog may have come), and a chosen row sets the level it stands for.
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] {
        // Comes before UpdateGainCombo, which refills the list only when the line's gain state
        // asks for it.
        if (CGprTrevan* view = ActiveLineView()) view->Commands().Gain().ActivateGainList();
        UpdateGainCombo();
    });
    connect(&router_, &Orlo::Ui::CCommandRouter::executed, this, [this] { UpdateGainCombo(); });
    if (gainCombo_) {
        gainCombo_->setStatusTip(QStringLiteral("Current Gain Level"));
        gainCombo_->setToolTip(TipText(QStringLiteral("Current Gain Level")));
        // Qt sends activated for a choice of the user and not for setCurrentIndex, so filling the
        // list sets no level.
        connect(gainCombo_, &QComboBox::activated, this, [this](int row) {
            if (CGprTrevan* view = ActiveLineView()) view->Commands().Gain().OnGainRow(row);
            router_.UpdateAll();
        });
    }
    // The links were built on the database, so every line view drops its own before the database
    // closes. The selector then rests until AttachInterpretations enables it again.
    connect(&app_, &CVadro_ViewApp::interpDatabaseClosing, this, [this] {
        for (CChildFrame* frame : ChildFrames())
            if (auto* view = qobject_cast<CGprTrevan*>(frame->View())) view->SetInterpLink(nullptr);
        if (interpretationCombo_) interpretationCombo_->setEnabled(false);
    });
    // Posted, as start-up asks for it before the window's first show is done.
    connect(
        &app_, &CVadro_ViewApp::recoveryWanted, this, [this] { OnCommand(kIdRecoverProjects); },
        Qt::QueuedConnection);
    // An empty opener would switch the line properties off: OnUpdateCommand tests it before
    // enabling the command, and OnCommand and ShowLinePropertiesOnce test it before calling.
    linePropertiesOpener_ = [this](CVadro_ViewDoc& document) { ShowHeaderWindow(document); };
    setWindowTitle(app_.Title());
    // Lines opened before this frame existed sent their documentOpened signal too early to be
    // heard here, so they get their windows now.
    for (CVadro_ViewDoc* document : app_.GetAllDocuments()) AddLineWindow(*document);
    UpdateInterpretationMenus();
    router_.UpdateAll();
    UpdateGainCombo();

    // Comes last, when what a request can reach has been built. Without a channel name there is no
    // receiver, and ChannelPath() stays empty.
    if (!channelName.empty())
        receiver_ = std::make_unique<Orlo::Ipc::CChannelReceiver>(
            channelName, [this](const Orlo::Ipc::ChannelMessage& message, Orlo::Ipc::CChannelConnection& c) {
                OnChannelMessage(message, c);
            });
}

// What could call back into the frame is cut off first: the view finder, the channel's callback
// and the area's signals. The line windows are deleted after that, so an activation signal sent on
// the way does not reach a frame half taken down.
CMainFrame::~CMainFrame() {
    app_.SetLineViewFinder(nullptr);
    receiver_.reset();
    // The area and its line windows go while the frame's members they report to are still there.
    mdiArea_->disconnect(this);
    delete mdiArea_;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // A command's state is brought up to date when something the program does asks for it; an edit in
    // a line window (a click that adds an observation) asks nothing. A key of this window is therefore
    // matched against the state its command has now, not the one it had at the last update.
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sits on the whole application and sees the keys of dialogs and other windows as
    // well; those pass through untouched.
    if (!widget || widget->window() != this) return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const int id : router_.Commands()) {
        QAction* command = router_.Find(id);
        // Only the enabled state is renewed, and only for commands that answer to this key. Check
        // marks wait for the next UpdateAll.
        if (command->shortcuts().contains(pressed)) command->setEnabled(router_.State(id).enabled);
    }
    // The event is not swallowed: it goes on to Qt's shortcut handling, which then meets the state
    // just set.
    return false;
}

// The cast holds because CreateToolBars builds a CModToolBar for this one slot and plain toolbars
// for the others.
CModToolBar* CMainFrame::ProjectToolBar() const {
    return static_cast<CModToolBar*>(toolBars_[kProjectBar]);
}

CToolbarComboBox* CMainFrame::Combo(int id) const {
    switch (id) {
        case kIdComboGain:
            return gainCombo_;
        case kIdComboInterpretation:
            return interpretationCombo_;
        case kIdComboProjectLine:
            return lineCombo_;
        default:
            return nullptr;
    }
}

std::string CMainFrame::ChannelPath() const {
    return receiver_ ? receiver_->Path() : std::string();
}

void CMainFrame::CreateMenus() {
    // Menus show the program's own texts, which differ for the same command from menu to menu: each
    // entry is an item of its own that runs the command's action and mirrors its state.
    const auto item = [this](QMenu* menu, const SMenuItem& entry, auto& self) -> void {
        // Tested before the items and the id, as a separator has neither. The lambda gets itself
        // as its last argument, since it cannot call itself by name to go down into a popup.
        if (!entry.text) {
            menu->addSeparator();
            return;
        }
        if (!entry.items.empty()) {
            QMenu* popup = menu->addMenu(QString::fromUtf8(entry.text));
            for (const SMenuItem& child : entry.items) self(popup, child, self);
            return;
        }
        // Entries with the same id share this one action, whichever menu they stand in. It gets
        // the text without the shortcut part, which also serves the toolbar tips.
        QAction* command = router_.Action(entry.id, WithoutShortcut(entry.text));
        auto* shown = new QAction(QString::fromUtf8(entry.text), menu);
        shown->setData(entry.id);
        // Runs once for the state at the start, then on each change of the command. The item is
        // the context object of that connection, so the connection ends when the item is deleted.
        const auto mirror = [shown, command] {
            shown->setEnabled(command->isEnabled());
            shown->setCheckable(command->isCheckable());
            shown->setChecked(command->isChecked());
        };
        mirror();
        connect(command, &QAction::changed, shown, mirror);
        // The id is copied into the function, as `entry` is a reference that belongs to the walk
        // through the table.
        connect(shown, &QAction::triggered, this, [this, id = entry.id] { router_.Execute(id); });
        menu->addAction(shown);
    };
    const auto build = [this, &item](const std::vector<SMenuItem>& menus, std::vector<QMenu*>& out) {
        for (const SMenuItem& top : menus) {
            auto* menu = new QMenu(QString::fromUtf8(top.text), this);
            for (const SMenuItem& entry : top.items) item(menu, entry, item);
            // States are renewed each time a popup opens, so that its entries reflect what
            // happened since the last command.
            connect(menu, &QMenu::aboutToShow, this, [this] { router_.UpdateAll(); });
            out.push_back(menu);
        }
    };
    // These commands show an on or off state. They are made checkable before the menus are built,
    // so that their items copy it from the start.
    for (const int id : {kIdViewToolbar, kIdViewStatusBar, kIdVelocityToolbar, kIdInterpretationToolbar,
                         kIdProjectToolbar, kIdLineProperties})
        router_.Action(id)->setCheckable(true);
    build(NoLineMenus(), noLineMenus_);
    build(LineMenus(), linesMenus_);
    // Found in the line menus alone. The connection made in `build` is the older one, so the
    // command states are renewed before the list of windows is filled.
    if (QMenu* windows = FindPopup(linesMenus_, QStringLiteral("&Window")))
        connect(windows, &QMenu::aboutToShow, this, [this, windows] { FillWindowList(*windows); });
    // The next and the previous line window, as the keys of the platform's window lists go.
    auto* next = new QAction(this);
    next->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_F6)});
    connect(next, &QAction::triggered, this, [this] { mdiArea_->activateNextSubWindow(); });
    auto* previous = new QAction(this);
    // With Shift held, Qt reports the Tab key as Key_Backtab, so that form is listed beside the
    // plain one.
    previous->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6)});
    connect(previous, &QAction::triggered, this, [this] { mdiArea_->activatePreviousSubWindow(); });
    for (QAction* action : {next, previous}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // The keys work whichever menu is shown.
    std::map<int, QList<QKeySequence>> keys;
    // setShortcuts replaces an action's whole list, so the keys of each command are gathered
    // first: 32794 ends up with three.
    for (const SAccelerator& accelerator : Accelerators()) keys[accelerator.id].append(accelerator.key);
    for (const auto& [id, sequences] : keys) {
        QAction* command = router_.Action(id);
        command->setShortcuts(sequences);
        command->setShortcutContext(Qt::WindowShortcut);
        // A shortcut needs an action that belongs to a widget. The menu items are separate actions
        // without keys, so the command itself is added to the window.
        addAction(command);
    }
    // Covers the commands known so far; those that first appear on a toolbar get their number in
    // CreateToolBars.
    for (const int id : router_.Commands()) router_.Find(id)->setData(id);
}

void CMainFrame::CreateToolBars() {
    const auto combo = [this](QToolBar* bar, const SComboSpec& spec) {
        // In the place of the command's button, which leaves the bar.
        QAction* button = router_.Action(spec.replaces);
        bar->addAction(button);
        auto* list = new CToolbarComboBox(bar);
        list->setObjectName(QString::number(spec.id));
        list->CreateOnToolBar(bar, spec.width, spec.id, button);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Nothing can be chosen yet. UpdateGainCombo and AttachInterpretations enable their lists
        // once there is something in them, and the line list is enabled at the end of
        // CreateToolBars.
        list->setEnabled(false);
        list->SetWheelLocked(spec.wheelLocked);
        // A widget on a toolbar has an action that Qt made for it; this finds it and gives it the
        // list's id, as the buttons' actions carry theirs.
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == list) action->setData(spec.id);
        return list;
    };
    for (int b = 0; b < kToolBarCount; ++b) {
        const SToolBarSpec& spec = kToolBars[b];
        // The Project bar is the one ProjectToolBar() casts, so the class chosen here and that
        // cast have to change together.
        QToolBar* bar = b == kProjectBar ? new CModToolBar(QString::fromUtf8(spec.title), this)
                                         : new QToolBar(QString::fromUtf8(spec.title), this);
        bar->setObjectName(QString::fromUtf8(spec.title) + QStringLiteral("Bar"));
        bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        bar->setIconSize(QSize(22, 21));
        for (const int id : ToolbarButtons(spec.resource)) {
            if (id == 0) {
                bar->addSeparator();
            } else if (id == kGainCombo.replaces) {
                gainCombo_ = combo(bar, kGainCombo);
            } else if (id == kInterpretationCombo.replaces) {
                interpretationCombo_ = combo(bar, kInterpretationCombo);
            } else if (id == kLineCombo.replaces) {
                lineCombo_ = combo(bar, kLineCombo);
            } else {
                // A button is the router's own action and not a copy, so it follows the command's
                // state without the mirroring the menu items need.
                QAction* command = router_.Action(id);
                command->setData(id);
                const auto picture = std::find_if(std::begin(kPictures), std::end(kPictures),
                                                  [id](const SPicture& p) { return p.id == id; });
                // An icon that is there already stays. Otherwise the drawn picture goes along with
                // the theme's table, or an empty icon when kPictures has no row for the id.
                if (command->icon().isNull())
                    Orlo::Ui::SetToolbarImage(
                        *command, id, Orlo::Ui::kLineViewerIcons,
                        picture != std::end(kPictures) ? Orlo::DrawnIcon(picture->picture) : QIcon());
                // For a command with a menu text the tip is that text without its marks: "&Save
                // View..." gives "Save View". The table of tips below is used when the tip is
                // still empty.
                if (command->toolTip().isEmpty() || command->toolTip() == command->text())
                    command->setToolTip(TipText(command->text().remove('&').remove(QStringLiteral("..."))));
                const auto tip = std::find_if(std::begin(kToolbarTips), std::end(kToolbarTips),
                                              [id](const STip& t) { return t.id == id; });
                if (command->toolTip().isEmpty() && tip != std::end(kToolbarTips))
                    command->setToolTip(QString::fromUtf8(tip->tip));
                bar->addAction(command);
            }
        }
        toolBars_[b] = bar;
    }
    // The Project bar, with Velocity on its row after it; then View; then Interpretation.
    addToolBar(Qt::TopToolBarArea, toolBars_[kProjectBar]);
    addToolBar(Qt::TopToolBarArea, toolBars_[kVelocityBar]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, toolBars_[kViewBar]);
    addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, toolBars_[kInterpretationBar]);

    // The line list is the application's: it follows the project, and picking an entry opens its line.
    lineCombo_->setModel(&app_.LineModel());
    lineCombo_->setEnabled(true);
    lineCombo_->setCurrentIndex(app_.LineModel().Selection());
    // The model leads and the list follows. Setting the row here sends no activated signal, so a
    // selection made by the program does not open a line a second time.
    connect(&app_.LineModel(), &CProjectLineModel::selectionChanged, lineCombo_, [this](int row) {
        lineCombo_->setCurrentIndex(row);
        // The tip names the chosen line whole, where the list may show only its end.
        const std::shared_ptr<CPrj> project = app_.GetProject();
        QString tip;
        // No project, no selection (row -1) or a row past the project's lines leaves the tip
        // empty. The row is compared as unsigned only after it is known not to be negative.
        if (project && row >= 0 && static_cast<std::size_t>(row) < project->lines.size())
            tip = QString::fromStdString(app_.GetLineLabel(
                project->root + "/" + project->lines[static_cast<std::size_t>(row)]->Name()));
        lineCombo_->setToolTip(TipText(tip));
    });
    connect(lineCombo_, &QComboBox::activated, this, [this](int row) {
        // The model is told first, so that OnLineSelChange finds the new choice in it.
        app_.LineModel().Select(row);
        app_.OnLineSelChange();
    });
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    for (int pane = 0; pane < 3; ++pane) {
        panes_[pane] = new QLabel(bar);
        panes_[pane]->setObjectName(QStringLiteral("pane%1").arg(pane));
    }
    panes_[1]->setProperty("indicator", kIdCursorPane);
    panes_[2]->setProperty("indicator", kIdGpsPane);
    panes_[2]->setToolTip(QStringLiteral("GPS Information"));
    // The stretch of 1 gives the message pane the room that the read-outs leave. The other two are
    // permanent widgets, which sit at the right and are not covered by temporary messages.
    bar->addWidget(panes_[0], 1);
    bar->addPermanentWidget(panes_[1]);
    bar->addPermanentWidget(panes_[2]);
    // An empty text brings both read-outs to their resting form, without a border and with no
    // width.
    SetStatusPaneText(1, {});
    SetStatusPaneText(2, {});
}

void CMainFrame::SetStatusText(const std::string& text) {
    statusText_ = text;
    SetStatusPaneText(1, text);
}

void CMainFrame::SetStatusPaneText(int pane, const std::string& text) {
    if (pane < 0 || pane > 2) return;
    paneTexts_[pane] = text;
    if (pane > 0) {
        QLabel* label = panes_[pane];
        const QString shown = QString::fromStdString(text);
        // The read-out panes are as wide as their text, without a border while empty.
        const int width = shown.isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(shown);
        // The border is set before the width is reckoned, as frameWidth() depends on it: a text 60
        // wide in a frame of 1 gives 60 + 2 + 4 = 66.
        label->setFrameShape(width == 0 ? QFrame::NoFrame : QFrame::StyledPanel);
        label->setFixedWidth(width == 0 ? 0 : width + 2 * label->frameWidth() + 4);
        label->setText(shown);
    }
    // An empty message leaves the last one standing in the pane, since the label is written only
    // when there is a text.
    if (!paneTexts_[0].empty()) panes_[0]->setText(QString::fromStdString(paneTexts_[0]));
}

std::vector<CChildFrame*> CMainFrame::ChildFrames() const {
    std::vector<CChildFrame*> frames;
    // The list comes in the order of creation, so the windows keep their numbers in the window
    // menu while none is opened or closed.
    for (QMdiSubWindow* window : mdiArea_->subWindowList())
        // A closing window has let its line go already.
        if (auto* frame = qobject_cast<CChildFrame*>(window); frame && frame->Document())
            frames.push_back(frame);
    return frames;
}

// Gives the first of the line's windows when there are several. Null matches nothing, as
// ChildFrames leaves out frames without a document.
CChildFrame* CMainFrame::ChildFrameOf(const CVadro_ViewDoc* document) const {
    for (CChildFrame* frame : ChildFrames())
        if (frame->Document() == document) return frame;
    return nullptr;
}

// The result is a list of its own, so CloseLine can close the windows while walking through it.
// Null gives an empty list.
std::vector<CChildFrame*> CMainFrame::ChildFramesOf(const CVadro_ViewDoc* document) const {
    std::vector<CChildFrame*> frames;
    for (CChildFrame* frame : ChildFrames())
        if (document && frame->Document() == document) frames.push_back(frame);
    return frames;
}

// However often a line is opened, this makes it one window; NewLineWindow makes the further ones.
// With no place kept, an area of 900 by 600 gives a window of 600 by 400.
void CMainFrame::AddLineWindow(CVadro_ViewDoc& document) {
    if (ChildFrameOf(&document)) return;
    CChildFrame* frame = MakeLineWindow(document);
    // Where the line's settings keep the window; two thirds of the area the first time.
    if (!frame->RestorePlacement(mdiArea_->viewport()->rect()) && !mdiArea_->viewport()->size().isEmpty())
        frame->resize(mdiArea_->viewport()->size() * 2 / 3);
    frame->show();
    ShowMenus();
}

CChildFrame* CMainFrame::NewLineWindow() {
    auto* active = qobject_cast<CChildFrame*>(mdiArea_->activeSubWindow());
    // Qt counts no subwindow as active while the focus is in another window, such as a dialog; the
    // current one then stands in.
    if (!active && !ChildFrames().empty()) active = qobject_cast<CChildFrame*>(mdiArea_->currentSubWindow());
    CVadro_ViewDoc* document = active ? active->Document() : nullptr;
    if (!document) return nullptr;
    CChildFrame* frame = MakeLineWindow(*document);
    // Beside the window it was opened from, the size it has.
    const QRect from =
        active->isMaximized() || active->isMinimized() ? active->NormalRect() : active->geometry();
    // A window at (10, 10) puts the new one at (34, 34). A maximised or minimised one lends its
    // normal rectangle, as its present geometry is not a size to copy.
    frame->setGeometry(from.translated(24, 24));
    frame->show();
    mdiArea_->setActiveSubWindow(frame);
    ShowMenus();
    return frame;
}

void CMainFrame::CloseLine(CVadro_ViewDoc* document) {
    for (CChildFrame* frame : ChildFramesOf(document)) frame->close();
}

// The window enters the area last, so the view has its shared state, settings writer and
// interpretations by the time the first activation arrives. The frame is made without a parent;
// addSubWindow gives it one, and with it an owner.
CChildFrame* CMainFrame::MakeLineWindow(CVadro_ViewDoc& document) {
    auto* frame = new CChildFrame(document, *this);
    SViewFileContext context;
    context.ini = &app_.Ini();
    context.programIni = app_.GetIniPath();
    context.dataFolder = app_.GetDataFolder();
    context.boxes = app_.Services().boxes;
    // A colour map the view cannot use is said in the program's own boxes (a test's hook when it set
    // one), also in an unattended run, which names every box on the standard error.
    context.mapBoxes = [this](const SBox& box) { return app_.ShowBox(box); };
    auto* view = new CGprTrevan(*frame, document, std::move(context));
    view->SetShared(&app_.ViewShared());
    view->Setup().SetChoices(&app_.Services().setupChoices);
    // Settings that apply to more lines than this one go through the application; the view hands
    // over its settings file and the parameters.
    view->Setup().SetLinesetWriter([this](const std::string& viewFile, const CViewParam& params) {
        app_.SaveViewSettingsForLines(viewFile, params);
    });
    view->Clipboard().SetPointReports(&app_);
    if (interpretationCombo_) AttachInterpretations(*view, app_, *interpretationCombo_);
    // The toolbar has one gain list, which shows the active line. A change in another line is
    // picked up when that line is activated.
    connect(view, &CGprTrevan::gainListChanged, this, [this, view] {
        if (view == ActiveLineView()) UpdateGainCombo();
    });
    // The dialog ends by a posted command of its own, which the router does not see run.
    connect(view, &CGprTrevan::commandStatesChanged, this, [this] {
        router_.UpdateAll();
        UpdateGainCombo();
    });
    // A view's hints reach the open lines, each document telling its own windows.
    connect(view, &CGprTrevan::Hint, this, [this](CGprTrevan* sender, int hint) {
        // Each document is listed once: with two windows on line A and one on line B, A and B are
        // told once each. The list is complete before the first document is told, so the walk over
        // the windows is finished by then.
        std::vector<CVadro_ViewDoc*> documents;
        for (CChildFrame* other : ChildFrames())
            if (CVadro_ViewDoc* line = other->Document();
                line && std::find(documents.begin(), documents.end(), line) == documents.end())
                documents.push_back(line);
        for (CVadro_ViewDoc* line : documents)
            line->UpdateAllViews(hint, QVariant::fromValue(static_cast<QObject*>(sender)));
    });
    mdiArea_->addSubWindow(frame);
    return frame;
}

// Counts on the closing frame having let its document go before the call. ChildFrameOf then finds
// another window of the line or none, and not the one that is closing.
void CMainFrame::LineWindowClosed(CVadro_ViewDoc* document) {
    // The line stays open while another window shows it.
    if (document && ChildFrameOf(document)) {
        ShowMenus();
        return;
    }
    // The header window and its entry go before the document. The map is keyed by the document's
    // address, and a line opened later at the same address would otherwise meet the old entry.
    if (const auto window = headerWindows_.find(document); window != headerWindows_.end()) {
        delete window->second.data();
        headerWindows_.erase(window);
    }
    if (document) app_.CloseDocument(document);
    ShowMenus();
}

// Without an open project there is nothing to mark, and the call does nothing.
void CMainFrame::MarkProjectChanged() {
    if (app_.GetProject()) app_.ProjectList().modified = true;
}

void CMainFrame::RestorePlacement() {
    if (const std::optional<SWindowPlacement> placement =
            ReadWindowPosition(app_.GetIniPath().string(), app_.Ini())) {
        std::vector<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.push_back(screen->availableGeometry());
        // The normal rectangle is set for a maximised window too, so that it has a place to return
        // to. The screens count with their available areas, without panels and docks.
        setGeometry(PlaceOnScreens(placement->normal, screens));
        if (placement->maximised) {
            showMaximized();
            return;
        }
    }
    show();
}

// The line that the frame's own commands act on. The current window stands in for the active one
// as in NewLineWindow; the result is null without a line window and for one that is closing.
CVadro_ViewDoc* CMainFrame::ActiveDocument() const {
    auto* frame = qobject_cast<CChildFrame*>(mdiArea_->activeSubWindow());
    if (!frame && !ChildFrames().empty()) frame = qobject_cast<CChildFrame*>(mdiArea_->currentSubWindow());
    return frame ? frame->Document() : nullptr;
}

// Called at every activation, so it compares the bar with the wanted set entry by entry and leaves
// an equal bar alone.
void CMainFrame::ShowMenus() {
    const std::vector<QMenu*>& wanted = ChildFrames().empty() ? noLineMenus_ : linesMenus_;
    QMenuBar* bar = menuBar();
    const QList<QAction*> shown = bar->actions();
    bool same = static_cast<std::size_t>(shown.size()) == wanted.size();
    for (std::size_t i = 0; same && i < wanted.size(); ++i)
        same = shown[static_cast<qsizetype>(i)] == wanted[i]->menuAction();
    if (same) return;
    // clear() takes the menus off the bar without deleting them; both sets belong to the frame and
    // are put up again when needed.
    bar->clear();
    for (QMenu* menu : wanted) bar->addMenu(menu);
}

// Brings both menu sets in line with whether a project is open, and can be called repeatedly. With
// a project, the interpretation popup shows that its entries were added already; without one,
// removing again finds nothing, and HasCommand stops a second toolbar entry.
void CMainFrame::UpdateInterpretationMenus() {
    const bool open = app_.ProjectList().open;
    const auto commandItem = [this](QMenu* menu, const char* text, int id) {
        QAction* command = router_.Action(id, WithoutShortcut(text));
        auto* shown = new QAction(QString::fromUtf8(text), menu);
        shown->setData(id);
        const auto mirror = [shown, command] {
            shown->setEnabled(command->isEnabled());
            shown->setCheckable(command->isCheckable());
            shown->setChecked(command->isChecked());
        };
        mirror();
        connect(command, &QAction::changed, shown, mirror);
        connect(shown, &QAction::triggered, this, [this, id] { router_.Execute(id); });
        return shown;
    };
    // Both sets are changed, not just the one on the bar. A pointer is null where a set has no
    // such popup, as with "&Edit" in the no-line menus, and the steps below allow for that.
    for (std::vector<QMenu*>* menus : {&noLineMenus_, &linesMenus_}) {
        QMenu* view = FindPopup(*menus, kViewMenu);
        QMenu* edit = FindPopup(*menus, kEditMenu);
        QMenu* showHide = FindSubmenu(view, kShowHideMenu);
        QMenu* bars = FindSubmenu(showHide, kToolbarMenu);
        QMenu* interpretation = FindPopup(*menus, kInterpretationMenu);
        if (open) {
            // Everything the project brings is added once, with the popup.
            if (interpretation) continue;
            interpretation = new QMenu(kInterpretationMenu, this);
            // Walks the table as CreateMenus does, but has no branch for separators: a null text
            // would be taken for a command here, so InterpretationMenu() has to stay free of them.
            const auto fill = [&](QMenu* menu, const SMenuItem& entry, auto& self) -> void {
                for (const SMenuItem& child : entry.items) {
                    if (!child.items.empty()) {
                        QMenu* popup = menu->addMenu(QString::fromUtf8(child.text));
                        self(popup, child, self);
                    } else {
                        menu->addAction(commandItem(menu, child.text, child.id));
                    }
                }
            };
            fill(interpretation, InterpretationMenu(), fill);
            // The place is straight after "&View": index 3 in the line menus, behind File, Edit
            // and View, and index 2 in the no-line menus.
            const auto at = std::find(menus->begin(), menus->end(), view);
            menus->insert(at == menus->end() ? at : at + 1, interpretation);
            if (edit) edit->addAction(commandItem(edit, "Copy Interpretation to Clipboard", 33070));
            if (showHide) {
                // Lands at index 11, behind the eleven entries "&Show/Hide" has from the start;
                // the removal further down looks for it there.
                showHide->addSeparator();
                showHide->addAction(commandItem(showHide, "&Inactive Interpretations", 33007));
                showHide->addAction(commandItem(showHide, "&Hidden Interpretations", 33038));
                showHide->addAction(commandItem(showHide, "&Annotations", 33039));
            }
            if (bars) bars->addAction(commandItem(bars, "I&nterpretation", kIdInterpretationToolbar));
            continue;
        }
        if (interpretation) {
            // Leaves the set at once, so that ShowMenus no longer puts it up. The object itself is
            // deleted when control is back in the event loop.
            menus->erase(std::find(menus->begin(), menus->end(), interpretation));
            interpretation->deleteLater();
        }
        RemoveCommand(edit, 33070);
        for (const int id : {33007, 33038, 33039, static_cast<int>(kIdInterpretationToolbar)})
            RemoveCommand(showHide, id);
        RemoveCommand(bars, kIdInterpretationToolbar);
        // The commands behind it are gone by now, which leaves the project's separator last, at
        // index 11. Size and kind are both tested, so a menu that never had it loses nothing.
        if (showHide && showHide->actions().size() > 11 && showHide->actions()[11]->isSeparator()) {
            QAction* separator = showHide->actions()[11];
            showHide->removeAction(separator);
            delete separator;
        }
        // Without a project the entry stands in the view menu itself, in fourth place: before
        // items[3] in the line menus, and at the end in the no-line menus, which start with three.
        if (view && !HasCommand(*view, kIdInterpretationToolbar)) {
            QAction* entry = commandItem(view, "Interpretation Toolbar", kIdInterpretationToolbar);
            const QList<QAction*> items = view->actions();
            view->insertAction(items.size() > 3 ? items[3] : nullptr, entry);
        }
    }
    // The bar shows the new set at once.
    menuBar()->clear();
    ShowMenus();
    router_.UpdateAll();
}

// True says that the id belongs to the frame or that the active view took it, even when there was
// nothing to act on, as with kIdWindowNew and no line. An id unknown here gives false when no line
// view is active.
bool CMainFrame::OnCommand(int id) {
    switch (id) {
        case kIdViewToolbar:
            // A bar that was hidden by other means still has its flag set. Clearing the flag first
            // makes the command show the bar at once instead of needing a second call.
            if (!toolBars_[kViewBar]->isVisible()) viewToolbarShown_ = false;
            viewToolbarShown_ = !viewToolbarShown_;
            toolBars_[kViewBar]->setVisible(viewToolbarShown_);
            return true;
        case kIdViewStatusBar:
            statusBarShown_ = !statusBarShown_;
            statusBar()->setVisible(statusBarShown_);
            return true;
        case kIdVelocityToolbar:
            ToggleBar(toolBars_[kVelocityBar]);
            return true;
        case kIdInterpretationToolbar:
            ToggleBar(toolBars_[kInterpretationBar]);
            return true;
        case kIdProjectToolbar:
            ToggleBar(toolBars_[kProjectBar]);
            return true;
        case kIdLineProperties:
            if (CVadro_ViewDoc* document = ActiveDocument(); document && linePropertiesOpener_)
                linePropertiesOpener_(*document);
            return true;
        case kIdRecoverProjects:
            RecoverTemporaryProjects(this, Orlo::QRB::BaseDir(), app_.GetAppName());
            return true;
        case kIdAppAbout:
            ShowAbout();
            return true;
        case kIdWindowCascade:
            mdiArea_->cascadeSubWindows();
            return true;
        case kIdWindowTileHorz:
        case kIdWindowTileVert:
            TileLineWindows(id == kIdWindowTileVert);
            return true;
        case kIdWindowArrange:
            ArrangeIcons();
            return true;
        case kIdWindowNew:
            NewLineWindow();
            return true;
        case kIdWindowCloseCurrent:
            // The line closes, every window on it.
            if (auto* window = qobject_cast<CChildFrame*>(mdiArea_->activeSubWindow()))
                CloseLine(window->Document());
            return true;
        case kIdAppExit:
            // Leads to closeEvent, where PrepareToQuit has to agree before anything is closed.
            close();
            return true;
        case kIdLinkPositions:
        case kIdLinkPositionsAndTimes: {
            // Linking starts from the active line's window, which the others then follow.
            SViewShared& shared = app_.ViewShared();
            const int mode = id == kIdLinkPositions ? LINK_POSITION : LINK_POSITION_AND_TIME;
            // Choosing the mode that is on switches linking off; choosing the other one goes
            // straight over to it. From LINK_POSITION, kIdLinkPositions gives LINK_NONE and
            // kIdLinkPositionsAndTimes gives LINK_POSITION_AND_TIME.
            shared.linkMode = shared.linkMode == mode ? LINK_NONE : mode;
            if (shared.linkMode != LINK_NONE) {
                // The range of an earlier link is dropped before the active view is asked for its
                // own.
                shared.linkedRange = SViewWindow{};
                if (CGprTrevan* view = ActiveLineView()) view->SyncLinkedRange(false);
            }
            return true;
        }
        default:
            // The active line's view handles its own commands.
            if (CGprTrevan* view = ActiveLineView()) return view->OnCommand(id);
            return false;
    }
}

// Each case sets what it knows and leaves the rest of the state as it came; kIdAppExit returns
// true without a change. Ids that are not the frame's go to the active view, as in OnCommand.
bool CMainFrame::OnUpdateCommand(int id, Orlo::Ui::SCommandState& state) {
    switch (id) {
        case kIdViewToolbar:
            // Read from the bar and not from viewToolbarShown_, so the mark is right for a bar
            // hidden by other means too.
            state.checked = toolBars_[kViewBar]->isVisible();
            return true;
        case kIdViewStatusBar:
            state.checked = statusBarShown_;
            return true;
        case kIdVelocityToolbar:
            state.checked = toolBars_[kVelocityBar]->isVisible();
            return true;
        case kIdInterpretationToolbar:
            state.checked = toolBars_[kInterpretationBar]->isVisible();
            return true;
        case kIdProjectToolbar:
            state.checked = toolBars_[kProjectBar]->isVisible();
            return true;
        case kIdLineProperties: {
            state.enabled = ActiveDocument() != nullptr && static_cast<bool>(linePropertiesOpener_);
            // Checked while the active line's header window is up.
            const auto window = headerWindows_.find(ActiveDocument());
            // Without an active line the search is for null, which is no key, so the mark is off.
            // The pointer is tested before use, as a QPointer turns null when its window is
            // deleted.
            state.checked = window != headerWindows_.end() && window->second && window->second->IsOpen() &&
                            window->second->isVisible();
            return true;
        }
        case kIdRecoverProjects:
        case kIdAppAbout:
            state.enabled = true;
            return true;
        case kIdWindowCascade:
        case kIdWindowTileHorz:
        case kIdWindowTileVert:
        case kIdWindowArrange:
        case kIdWindowCloseCurrent:
            state.enabled = !ChildFrames().empty();
            return true;
        case kIdWindowNew:
            state.enabled = ActiveDocument() != nullptr;
            return true;
        case kIdAppExit:
            return true;
        case kIdLinkPositions:
            state.checked = app_.LinkMode() == LINK_POSITION;
            return true;
        case kIdLinkPositionsAndTimes:
            state.checked = app_.LinkMode() == LINK_POSITION_AND_TIME;
            return true;
        default:
            if (CGprTrevan* view = ActiveLineView()) return view->OnUpdateCommand(id, state);
            return false;
    }
}

// Minimised windows take no share of the area; they are left where they are.
void CMainFrame::TileLineWindows(bool columns) {
    std::vector<QMdiSubWindow*> frames;
    for (CChildFrame* frame : ChildFrames())
        if (!frame->isMinimized()) frames.push_back(frame);
    Orlo::TileWindows(frames, mdiArea_->viewport()->size(), columns);
}

// Lays the minimised windows in rows from the bottom upwards. In an area 500 wide and 300 high,
// icons of 200 by 30 go to (0, 270) and (200, 270); the third would reach 600, so it starts a new
// row at (0, 240).
void CMainFrame::ArrangeIcons() {
    const QRect area = mdiArea_->viewport()->rect();
    int x = 0;
    // bottom() is the last row inside the rectangle, so one more gives the height to count up
    // from.
    int y = area.bottom() + 1;
    for (CChildFrame* frame : ChildFrames()) {
        if (!frame->isMinimized()) continue;
        const QSize size = frame->size();
        // With x at 0 no new row is started, so an icon wider than the area still takes the row it
        // is on.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        frame->move(x, y - size.height());
        x += size.width();
    }
}

// Rebuilds the list each time the menu opens. windowListItems_ holds what was added last time, the
// separator included, so the fixed entries of the menu stay untouched.
void CMainFrame::FillWindowList(QMenu& menu) {
    for (QAction* item : windowListItems_) {
        menu.removeAction(item);
        delete item;
    }
    windowListItems_.clear();
    const std::vector<CChildFrame*> frames = ChildFrames();
    if (frames.empty()) return;
    windowListItems_.push_back(menu.addSeparator());
    int number = 1;
    for (CChildFrame* frame : frames) {
        const QString caption = frame->Document() ? QString::fromStdString(frame->Document()->GetCaption())
                                                  : frame->windowTitle();
        // The numbers 1 to 9 get an ampersand and work as menu keys; from 10 on it is left out,
        // since "&10" would claim the key 1 again.
        QAction* item = menu.addAction(number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(caption)
                                                   : QStringLiteral("%1 %2").arg(number).arg(caption));
        item->setCheckable(true);
        item->setChecked(frame == mdiArea_->activeSubWindow());
        // The window may be gone by the time the entry is chosen; the QPointer is null then and
        // the choice does nothing.
        connect(item, &QAction::triggered, this, [this, frame = QPointer<CChildFrame>(frame)] {
            if (!frame) return;
            if (frame->isMinimized()) frame->showNormal();
            mdiArea_->setActiveSubWindow(frame);
            // The keys of the line (F8 and the others) go to its view at once: a window manager may hand
            // the focus back to the window that had it before the menu opened.
            if (QWidget* view = frame->widget()) view->setFocus(Qt::OtherFocusReason);
        });
        windowListItems_.push_back(item);
        ++number;
    }
}

// Null also when the window holds a view of another class, so callers can use the result as a full
// cross-section view once they have tested it.
CGprTrevan* CMainFrame::ActiveLineView() const {
    auto* frame = qobject_cast<CChildFrame*>(mdiArea_->activeSubWindow());
    if (!frame && !ChildFrames().empty()) frame = qobject_cast<CChildFrame*>(mdiArea_->currentSubWindow());
    return frame && frame->Document() ? qobject_cast<CGprTrevan*>(frame->View()) : nullptr;
}

void CMainFrame::ToggleBar(QWidget* bar) {
    bar->setVisible(!bar->isVisible());
}

// Anything that comes with addresses is let in; dropEvent sorts out the local files and ignores a
// drop without any.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    OnDropFiles(paths);
}

// A project file among the dropped paths wins: the loop starts at the first one, opens it and
// stops, and the other files are ignored. Without one, each header or trace file opens its line,
// and files of other kinds are skipped.
void CMainFrame::OnDropFiles(const QStringList& paths) {
    activateWindow();
    int start = 0;
    bool project = false;
    for (qsizetype i = 0; i < paths.size(); ++i)
        if (EndsWithIgnoringCase(paths[i].toStdString(), ".qrb")) {
            start = static_cast<int>(i);
            project = true;
            break;
        }
    std::string remembered;
    for (qsizetype i = start; i < paths.size(); ++i) {
        std::string name = paths[i].toStdString();
        bool header = false;
        if (EndsWithIgnoringCase(name, ".hd")) {
            // Leaves the line's bare path: "A.hd" and "A.dt1" both give "A", and "A.DT1" is asked
            // for in either case.
            name.resize(name.size() - 3);
            header = true;
        } else if (EndsWithIgnoringCase(name, ".dt1")) {
            name.resize(name.size() - 4);
        } else {
            if (!project) continue;
            // The project file, where the loop starts: it alone is opened.
            app_.OpenDocumentFile(name);
            break;
        }
        std::string line;
        // A failure ends the loop, so the files after it are not taken; lines opened before it
        // stay open.
        if (!app_.CreateProjectForLine(name + ".DT1", true, &line)) break;
        // A document is known by its line's path without the trace file's extension.
        CVadro_ViewDoc* document = app_.OpenDocumentFile(
            EndsWithIgnoringCase(line, ".dt1") ? line.substr(0, line.size() - 4) : line);
        // A line dropped by its header file also gets its properties shown, once its window is up.
        if (document && header) {
            document->Dropped(true);
            ShowLinePropertiesOnce(document);
        }
        // Remembers a line only when it was the first path dropped, so that its window can be
        // brought forward at the end, whatever was opened after it.
        if (i == start) remembered = line;
    }
    app_.FillLineCombo(-1);
    if (!project && remembered.size() > 4) {
        const std::string wanted = remembered.substr(0, remembered.size() - 4);
        for (CChildFrame* frame : ChildFrames())
            if (frame->Document() && Orlo::EqualsIgnoringAsciiCase(frame->Document()->GetPathName(), wanted))
                mdiArea_->setActiveSubWindow(frame);
    }
}

void CMainFrame::ShowAbout() {
    Orlo::CFileVersionInfo info;
    std::optional<SAboutTexts> texts;
    // When Open() reports a failure the texts stay empty, and the box is shown all the same.
    if (info.Open() >= 0) texts = ReadAboutTexts(info);
    CAboutDlg about(texts, this);
    Orlo::RunModal(about);
}

// A line has one header window at most. The reference points into the map, so the new window
// assigned below takes the place of the old one, and LineWindowClosed finds it under the
// document's address.
void CMainFrame::ShowHeaderWindow(CVadro_ViewDoc& document) {
    QPointer<CHDFileList>& window = headerWindows_[&document];
    if (window && window->IsOpen()) {
        if (window->isMinimized()) window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    // A window that was closed may still exist as an object. When it does not, the pointer is null
    // and delete does nothing.
    delete window.data();
    window = new CHDFileList(document.RawLine().GetHDFile().GetPath(), app_.ProgramFont().Font(), this);
    window->show();
}

void CMainFrame::UpdateGainCombo() {
    if (!gainCombo_) return;
    if (CGprTrevan* view = ActiveLineView()) {
        // Refilled and the level's row selected when the line marked its list for it; usable while it
        // has rows and no settings dialog is open.
        CGainCommands& gain = view->Commands().Gain();
        // A state of 1 or more leaves the rows as they are. With 0 the list is emptied and stays
        // so; a negative state asks for a refill and holds the row to select.
        if (gain.GainListState() < 1) {
            // Filled by the view, not chosen by the user: no level is set from it.
            const QSignalBlocker quiet(gainCombo_);
            gainCombo_->clear();
            if (gain.GainListState() != 0) {
                for (const std::string& row : gain.GainRows())
                    gainCombo_->addItem(QString::fromStdString(row));
                // The row is kept as its bitwise complement, which lets row 0 be told from the
                // state 0: -1 stands for row 0 and -3 for row 2.
                gainCombo_->setCurrentIndex(~gain.GainListState());
                gain.GainListFilled();
            }
        }
        gainCombo_->setEnabled(gainCombo_->count() > 0 && !view->Setup().Dialog());
        return;
    }
    const QSignalBlocker quiet(gainCombo_);
    gainCombo_->clear();
    gainCombo_->setEnabled(false);
}

void CMainFrame::ShowLinePropertiesOnce(CVadro_ViewDoc* document) {
    // As the line's view would post it to itself once it is set up: after the window is shown.
    QMetaObject::invokeMethod(
        this,
        [this, document] {
            // The line may have closed while the call was waiting. Until a window is found for it,
            // the pointer is only compared and not followed.
            CChildFrame* frame = ChildFrameOf(document);
            if (!frame || !document->Dropped()) return;
            // Cleared before the opener runs: of several calls waiting for the same line, the
            // first shows the properties and the others return.
            document->Dropped(false);
            mdiArea_->setActiveSubWindow(frame);
            if (frame->View()) frame->View()->viewport()->update();
            if (linePropertiesOpener_) linePropertiesOpener_(*document);
        },
        Qt::QueuedConnection);
}

// True for a path strictly below the project's root; the root itself does not count. No project,
// an empty root or a path that cannot be resolved gives false.
bool CMainFrame::InsideWorkFolder(const std::string& path) const {
    const std::optional<std::string> root = app_.ProjectRoot();
    if (!root || root->empty()) return false;
    std::error_code ec;
    // Links and ".." are resolved on both sides before the comparison, so a path that leaves the
    // folder through either is judged by where it ends up.
    const fs::path folder = fs::weakly_canonical(fs::path(*root), ec);
    if (ec) return false;
    const fs::path target = fs::weakly_canonical(fs::path(path), ec);
    if (ec) return false;
    // Compares whole path components and not characters: "/work/prj2/A" is not inside "/work/prj",
    // although its text begins the same. The four-iterator form stops at the end of the shorter
    // path.
    const auto mismatch = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    return mismatch.first == folder.end() && mismatch.second != target.end();
}

// Opens the line that a command line names and answers 1, or 0 when it does not parse, names
// nothing or names no line of the project.
int CMainFrame::OnCommandLine(const std::vector<std::string>& argv) {
    CInterpCommandLineInfo info(&app_);
    info.ActOnOptions(false);
    try {
        std::vector<const char*> pointers;
        pointers.reserve(argv.size());
        // These pointers lead into the strings of argv, which stay unchanged until the parsing is
        // done.
        for (const std::string& argument : argv) pointers.push_back(argument.c_str());
        info.ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    } catch (const Orlo::CError&) {
        return 0;
    }
    if (info.Param().empty()) return 0;
    const std::string path = info.Workdir() + "/" + info.Param();
    // Only a line of the open project: nothing outside its work folder is opened for anyone.
    if (!InsideWorkFolder(path)) return 0;
    std::error_code ec;
    std::string relative = fs::weakly_canonical(path, ec)
                               .lexically_relative(fs::weakly_canonical(*app_.ProjectRoot(), ec))
                               .string();
    if (ec) return 0;
    // The list names its lines without the file's extension: a header or trace file names its line.
    for (const char* extension : {".hd", ".hd2", ".dt1"})
        if (EndsWithIgnoringCase(relative, extension)) {
            // One ending is cut and the loop stops: "lines/A.hd" becomes "lines/A".
            relative.resize(relative.size() - std::strlen(extension));
            break;
        }
    CProjectLineModel& list = app_.LineModel();
    // The selection serves as the test for success. It is set to -1, and OpenProjectLine has to
    // bring it to a row; if it does not, the earlier choice is put back.
    const int before = list.Selection();
    list.Select(-1);
    app_.OpenProjectLine(*app_.ProjectRoot() + "/" + relative);
    if (list.Selection() < 0) {
        list.Select(before);
        return 0;
    }
    app_.OnLineSelChange();
    activateWindow();
    return 1;
}

// The project manager's requests reach the program here alone. A line view keeps no answer of its own to
// a quit request: one that only asked the user would report a No as done although nothing was written,
// and the answer that counts is the one given after the database is written.
void CMainFrame::OnChannelMessage(const Orlo::Ipc::ChannelMessage& message,
                                  Orlo::Ipc::CChannelConnection& connection) {
    // Goes into every answer, so that the receiver can tell which process it came from.
    const std::int64_t self = ::getpid();
    if (message.msg == Orlo::Ipc::kCopyData) {
        // Data of another kind than 1 is not read as a command line, but it is still answered,
        // with 0.
        const int taken = message.dwData == 1 ? OnCommandLine(message.argv) : 0;
        connection.Send({Orlo::Ipc::kCopyData, self, taken, 0, {}});
        return;
    }
    if (message.msg == Orlo::Ipc::kParentQuitting) {
        // Brought to the front first, as OnParentQuitting may put a question to the user.
        raise();
        activateWindow();
        const int answer = OnParentQuitting();
        connection.Send({Orlo::Ipc::kQuitResponse, self, answer, 0, {}});
        // The lines may be closed and the program on its way out by now, so the answer is pushed
        // out before the function returns.
        connection.Flush(5000);
        return;
    }
    if (message.msg == Orlo::Ipc::kParentSaving) {
        raise();
        activateWindow();
        connection.Send({Orlo::Ipc::kSaveResponse, self, OnParentSaving(), 0, {}});
        connection.Flush(5000);
    }
}

// The answer 1 is given after the lines have closed; with any reply but yes nothing is closed and
// the answer is 0.
int CMainFrame::OnParentQuitting() {
    if (app_.PrepareToQuit() != CVadro_ViewApp::kIdYes) return 0;
    CloseAllLines();
    return 1;
}

// Answers 1 for done, also without a database, when there is nothing to write. A failed write is
// shown to the user and answered with 0.
int CMainFrame::OnParentSaving() {
    // The project manager packs the database once every viewer has answered, so the answer "done" comes
    // only after the database is written. It is written whatever the marks say: an edit in a line window
    // marks the project changed only when the window is asked, and what the database's own caches hold
    // (a change left by a window closed after the last save, say) no window is marked for.
    if (!app_.GetInterpDatabase()) return 1;
    try {
        app_.WriteInterpDatabase();
    } catch (const Orlo::CError& e) {
        app_.ShowBox({e.what(), "Error", EBoxIcon::kWarning});
        return 0;
    }
    return 1;
}

// Closes without asking, so its callers get the consent from PrepareToQuit first. The window's
// position and the places of the line windows are saved while those windows still exist.
void CMainFrame::CloseAllLines() {
    // Set before close() is called below, so that closeEvent does not ask a second time.
    closing_ = true;
    SaveWindowPosition(app_.GetIniPath().string(), app_.Ini(), normalGeometry(), isMaximized(),
                       isMinimized());
    for (CChildFrame* frame : ChildFrames()) frame->SaveViewState(false);
    try {
        // A failed write is shown, and the closing goes on.
        app_.WriteInterpDatabase();
    } catch (const Orlo::CError& e) {
        app_.ShowBox({e.what(), "Error", EBoxIcon::kWarning});
    }
    mdiArea_->closeAllSubWindows();
    // Coming from OnParentQuitting, this starts the closing. Coming from closeEvent, the window is
    // closing already and Qt lets the second call pass without effect.
    close();
    std::error_code ec;
    // The process leaves whatever folder it was working in; an error here is ignored, as the
    // program is ending.
    fs::current_path(app_.GetDataFolder(), ec);
}

// An answer other than yes keeps the window open. With closing_ set the call comes from
// CloseAllLines, the question is settled, and the event is simply accepted.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        if (app_.PrepareToQuit() != CVadro_ViewApp::kIdYes) {
            event->ignore();
            return;
        }
        CloseAllLines();
    }
    event->accept();
}

}  // namespace Trevan
